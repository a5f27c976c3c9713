/*
 * Stores texts in a map ordered by id and moves them to and from streams as little-endian words
 * and raw bytes. Walks remember the next id to try rather than an iterator, so entries can be
 * added or removed between steps. Reading by text and reading by id advance the same position,
 * while the rewriting walk has its own. Stream errors are reported through the stream's state,
 * which callers must check after saving or loading.
 */
#include "quillon/LiteralTable.h"

#include <algorithm>

namespace quillon {

LiteralTable& GetLiteralTable()
{
    static LiteralTable table;
    return table;
}

// Words go straight through the stream's buffer (a sentry per word costs more
// than the word); a short transfer sets the state a read or write would.
void WriteWord(std::ostream& out, uint32_t word)
{
    // The lowest byte goes first whatever the machine's own order: 0x12345678 is written as 78 56
    // 34 12.
    const char bytes[4] = {char(word & 0xFF), char(word >> 8 & 0xFF), char(word >> 16 & 0xFF), char(word >> 24)};
    // A stream that has already failed gives no buffer, so after one short write the later words
    // are not written either.
    std::streambuf* buffer = out ? out.rdbuf() : nullptr;
    if (!buffer || buffer->sputn(bytes, 4) != 4) out.setstate(std::ios::badbit);
}

bool ReadWord(std::istream& in, uint32_t& word)
{
    // Unsigned bytes keep values from 0x80 up from being sign-extended when they are widened and
    // shifted.
    unsigned char b[4];
    std::streambuf* buffer = in ? in.rdbuf() : nullptr;
    if (!buffer || buffer->sgetn(reinterpret_cast<char*>(b), 4) != 4) {
        in.setstate(std::ios::failbit | std::ios::eofbit);
        return false;
    }
    word = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
}

bool ReadInt(std::istream& in, int32_t& value)
{
    uint32_t w;
    if (!ReadWord(in, w)) return false;
    value = static_cast<int32_t>(w);
    return true;
}

bool ReadText(std::istream& in, uint32_t length, std::string& text)
{
    text.clear();
    char piece[4096];
    while (length > 0) {
        // A length of 10000 is read as 4096, 4096 and 1808 bytes; if the stream ends early, the
        // text holds just the full pieces read so far.
        const uint32_t n = std::min<uint32_t>(length, sizeof piece);
        if (!in.read(piece, n)) return false;
        text.append(piece, n);
        length -= n;
    }
    return true;
}

int32_t LiteralTable::Add(const std::string& text)
{
    const int32_t id = nextId_;
    entries_[id] = text;
    if (nextId_ < INT32_MAX) ++nextId_;
    return id;
}

std::optional<std::string> LiteralTable::GetText(int32_t id) const
{
    auto it = entries_.find(id);
    if (it == entries_.end()) return std::nullopt;
    return it->second;
}

const std::string* LiteralTable::FindText(int32_t id) const
{
    auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : &it->second;
}

bool LiteralTable::SetText(int32_t id, const std::string& text)
{
    auto it = entries_.find(id);
    if (it == entries_.end()) return false;
    it->second = text;
    return true;
}

bool LiteralTable::Remove(int32_t id) { return entries_.erase(id) > 0; }

std::optional<std::string> LiteralTable::FirstText()
{
    // Starting at the lowest 32-bit value lets the walk begin at the smallest id present, negative
    // ones included.
    readAt_ = INT32_MIN;
    return NextText();
}

std::optional<std::string> LiteralTable::NextText()
{
    if (readAt_ < INT32_MIN || readAt_ > INT32_MAX) return std::nullopt;
    // The lower bound finds the first id at or above the position. With ids 2, 5 and 9, visiting 2
    // leaves 3; if 5 is then removed, the next step lands on 9.
    auto it = entries_.lower_bound(static_cast<int32_t>(readAt_));
    if (it == entries_.end()) {
        readAt_ = kNoWalk;
        return std::nullopt;
    }
    // The sum is made in 64 bits: after id 2147483647 the position is 2147483648, which the range
    // test above takes as the end instead of wrapping round.
    readAt_ = int64_t(it->first) + 1;
    return it->second;
}

int32_t LiteralTable::FirstId()
{
    readAt_ = INT32_MIN;
    return NextId();
}

int32_t LiteralTable::NextId()
{
    if (readAt_ < INT32_MIN || readAt_ > INT32_MAX) return -1;
    auto it = entries_.lower_bound(static_cast<int32_t>(readAt_));
    if (it == entries_.end()) {
        readAt_ = kNoWalk;
        return -1;
    }
    readAt_ = int64_t(it->first) + 1;
    return it->first;
}

bool LiteralTable::SetFirstText(const std::string& text)
{
    writeAt_ = INT32_MIN;
    return SetNextText(text);
}

bool LiteralTable::SetNextText(const std::string& text)
{
    if (writeAt_ < INT32_MIN || writeAt_ > INT32_MAX) return false;
    auto it = entries_.lower_bound(static_cast<int32_t>(writeAt_));
    if (it == entries_.end()) {
        writeAt_ = kNoWalk;
        return false;
    }
    // Only the text changes, so the id, the map's order and the reading walk are unaffected.
    it->second = text;
    writeAt_ = int64_t(it->first) + 1;
    return true;
}

void LiteralTable::Save(std::ostream& out, bool withTexts) const
{
    WriteWord(out, static_cast<uint32_t>(entries_.size()));
    for (const auto& [id, text] : entries_) {
        WriteWord(out, static_cast<uint32_t>(id));
        if (!withTexts) {
            // A zero length keeps the section's form, so the same loader reads it back, with empty
            // texts under the same ids.
            WriteWord(out, 0);
            continue;
        }
        WriteWord(out, static_cast<uint32_t>(text.size()));
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
}

bool LiteralTable::Load(std::istream& in)
{
    int32_t count;
    // The result is true on every path; a failed read shows in the stream alone, and entries taken
    // in before it stay in the table.
    if (!ReadInt(in, count)) return true;
    if (count < 0) {
        in.setstate(std::ios::failbit);
        return true;
    }
    std::string text;
    for (int32_t i = 0; i < count; ++i) {
        int32_t id;
        uint32_t length;
        if (!ReadInt(in, id) || !ReadWord(in, length) || !ReadText(in, length, text)) return true;
        // Any signed id but the top one, above which no next id exists.
        if (id == INT32_MAX) {
            in.setstate(std::ios::failbit);
            return true;
        }
        entries_.try_emplace(id, text);
        // Keeps the next id above the loaded ones: if it stands at 5, loading id 3 leaves it and
        // loading id 7 moves it to 8.
        if (id >= nextId_) nextId_ = id + 1;
    }
    return true;
}

void LiteralTable::Clear()
{
    entries_.clear();
    nextId_ = 0;
    readAt_ = writeAt_ = kNoWalk;
}

} // namespace quillon
