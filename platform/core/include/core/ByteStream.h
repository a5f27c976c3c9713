// Little-endian byte forms, field by field.
//
// ByteReader is the one reader for files, streams and packets: every read checks
// the bytes left first, and a short read latches the error flag instead of
// reading past the end. Once failed, every later read returns zero values, so a
// caller may read a whole record and test Ok() once at the end.
// ByteWriter appends to a growable buffer.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace core {

class ByteReader {
public:
    ByteReader() = default;
    ByteReader(const void* data, size_t size)
        : data_(static_cast<const uint8_t*>(data)), size_(data ? size : 0) {}
    explicit ByteReader(std::span<const uint8_t> bytes) : ByteReader(bytes.data(), bytes.size()) {}

    bool Ok() const { return !failed_; }
    bool Failed() const { return failed_; }
    void Fail() { failed_ = true; }
    size_t Remaining() const { return failed_ ? 0 : size_ - pos_; }
    size_t Position() const { return pos_; }
    size_t Size() const { return size_; }
    const uint8_t* Current() const { return data_ + pos_; }

    // True when n more bytes can be read; otherwise latches the error.
    bool Need(size_t n)
    {
        if (failed_ || n > size_ - pos_) {
            failed_ = true;
            return false;
        }
        return true;
    }

    bool ReadBytes(void* out, size_t n)
    {
        if (!Need(n)) {
            if (out && n) std::memset(out, 0, n);
            return false;
        }
        if (n) std::memcpy(out, data_ + pos_, n);
        pos_ += n;
        return true;
    }
    bool Skip(size_t n)
    {
        if (!Need(n)) return false;
        pos_ += n;
        return true;
    }

    uint8_t U8() { return static_cast<uint8_t>(ReadLE(1)); }
    uint16_t U16() { return static_cast<uint16_t>(ReadLE(2)); }
    uint32_t U32() { return static_cast<uint32_t>(ReadLE(4)); }
    uint64_t U64() { return ReadLE(8); }
    int8_t I8() { return static_cast<int8_t>(U8()); }
    int16_t I16() { return static_cast<int16_t>(U16()); }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    int64_t I64() { return static_cast<int64_t>(U64()); }
    float F32()
    {
        uint32_t bits = U32();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    double F64()
    {
        uint64_t bits = U64();
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }

private:
    uint64_t ReadLE(size_t n)
    {
        if (!Need(n)) return 0;
        uint64_t v = 0;
        for (size_t i = 0; i < n; ++i) v |= uint64_t(data_[pos_ + i]) << (8 * i);
        pos_ += n;
        return v;
    }

    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t pos_ = 0;
    bool failed_ = false;
};

class ByteWriter {
public:
    void U8(uint8_t v) { bytes_.push_back(v); }
    void U16(uint16_t v) { WriteLE(v, 2); }
    void U32(uint32_t v) { WriteLE(v, 4); }
    void U64(uint64_t v) { WriteLE(v, 8); }
    void I8(int8_t v) { U8(static_cast<uint8_t>(v)); }
    void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void I64(int64_t v) { U64(static_cast<uint64_t>(v)); }
    void F32(float f)
    {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        U32(bits);
    }
    void F64(double d)
    {
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        U64(bits);
    }
    void Bytes(const void* data, size_t n)
    {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes_.insert(bytes_.end(), p, p + n);
    }

    const std::vector<uint8_t>& Data() const { return bytes_; }
    std::vector<uint8_t>& Data() { return bytes_; }
    size_t Size() const { return bytes_.size(); }
    void Clear() { bytes_.clear(); }

private:
    void WriteLE(uint64_t v, size_t n)
    {
        for (size_t i = 0; i < n; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }

    std::vector<uint8_t> bytes_;
};

} // namespace core
