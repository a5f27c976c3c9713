// Writes string files ("strings.res") as the string manager reads them:
// u32 table count; per table u32 entry count, per entry a text (i32 count and
// that many 8-bit characters) and a u16 value, then u32 extra count and the
// extra texts; then u32 keyed-text count and key, text pairs. Header only.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/ByteStream.h"

namespace stringsres {

struct Table {
    std::vector<std::pair<std::string, uint16_t>> entries;
    std::vector<std::string> extra;
};

struct File {
    std::vector<Table> tables;
    std::vector<std::pair<std::string, std::string>> keys;
};

inline void Text(core::ByteWriter& w, const std::string& s)
{
    w.I32(static_cast<int32_t>(s.size()));
    w.Bytes(s.data(), s.size());
}

inline std::vector<uint8_t> Write(const File& f)
{
    core::ByteWriter w;
    w.U32(static_cast<uint32_t>(f.tables.size()));
    for (const Table& t : f.tables) {
        w.U32(static_cast<uint32_t>(t.entries.size()));
        for (const auto& [text, value] : t.entries) {
            Text(w, text);
            w.U16(value);
        }
        w.U32(static_cast<uint32_t>(t.extra.size()));
        for (const std::string& s : t.extra) Text(w, s);
    }
    w.U32(static_cast<uint32_t>(f.keys.size()));
    for (const auto& [key, text] : f.keys) {
        Text(w, key);
        Text(w, text);
    }
    return w.Data();
}

} // namespace stringsres
