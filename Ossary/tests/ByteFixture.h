// Builds expected byte forms by hand, field by field, for the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mfc/Collections.h"

class ByteFixture {
public:
    ByteFixture& U8(uint32_t v)
    {
        b_.push_back(uint8_t(v));
        return *this;
    }
    ByteFixture& U16(uint32_t v) { return U8(v).U8(v >> 8); }
    ByteFixture& U32(uint32_t v) { return U16(v).U16(v >> 16); }
    // A counted text with a 1-byte length (the texts of these fixtures are short).
    ByteFixture& Text(const std::string& s)
    {
        U8(uint32_t(s.size()));
        for (char c : s) U8(uint8_t(c));
        return *this;
    }
    ByteFixture& Raw(std::initializer_list<int> bytes)
    {
        for (int v : bytes) U8(uint32_t(v));
        return *this;
    }
    const std::vector<uint8_t>& Data() const { return b_; }
    size_t Size() const { return b_.size(); }
    CByteArray Array() const
    {
        CByteArray a;
        a.Vector().assign(b_.begin(), b_.end());
        return a;
    }

private:
    std::vector<uint8_t> b_;
};

inline std::vector<uint8_t> BytesOf(CByteArray& a) { return a.Vector(); }
