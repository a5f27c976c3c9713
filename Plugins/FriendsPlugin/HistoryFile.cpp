/*
 * Encodes and decodes the history format byte by byte. The Put functions append to a string, with
 * PutRecord and HeaderBytes built on the number and text writers. Reader walks a caller's buffer
 * in file order: Header, then Count, then Next for the records. Its first failure sticks, so later
 * reads fail too.
 */
#include "FriendsPlugin/HistoryFile.h"

#include <cstring>

namespace history {

void PutU32(std::string& out, uint32_t v)
{
    const char bytes[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 24)};
    out.append(bytes, 4);
}

namespace {
void PutU16(std::string& out, uint16_t v)
{
    out += static_cast<char>(v);
    out += static_cast<char>(v >> 8);
}
} // namespace

// A length of 254 takes one byte, 300 is written FF 2C 01, and 65534 already uses the 32-bit form
// because the reader rejects FFFE as a 16-bit length.
void PutText(std::string& out, std::string_view text)
{
    const size_t n = text.size();
    if (n < 0xFF) {
        out += static_cast<char>(n);
    } else if (n < 0xFFFE) {
        out += '\xFF';
        PutU16(out, static_cast<uint16_t>(n));
    } else {
        out += '\xFF';
        PutU16(out, 0xFFFF);
        PutU32(out, static_cast<uint32_t>(n));
    }
    out.append(text);
}

void PutRecord(std::string& out, const Record& r)
{
    PutU32(out, static_cast<uint32_t>(r.id));
    PutU32(out, r.time);
    PutU32(out, r.direction);
    PutU32(out, r.kind);
    PutText(out, r.friendName);
    PutText(out, r.text);
}

// One length byte and the 22 characters of the header text put the count at offset 23 and the
// records at 27, matching the constants.
std::string HeaderBytes(int32_t count)
{
    std::string out;
    PutText(out, kHeader);
    PutU32(out, static_cast<uint32_t>(count));
    return out;
}

bool Reader::U8(uint8_t& v)
{
    // The position never passes the size, so the unsigned subtraction cannot wrap.
    if (failed_ || size_ - at_ < 1) return failed_ = true, false;
    v = static_cast<uint8_t>(data_[at_++]);
    return true;
}

bool Reader::U16(uint16_t& v)
{
    if (failed_ || size_ - at_ < 2) return failed_ = true, false;
    v = static_cast<uint16_t>(static_cast<uint8_t>(data_[at_]) | static_cast<uint8_t>(data_[at_ + 1]) << 8);
    at_ += 2;
    return true;
}

bool Reader::U32(uint32_t& v)
{
    if (failed_ || size_ - at_ < 4) return failed_ = true, false;
    v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(data_[at_ + i]);
    at_ += 4;
    return true;
}

// The view points into the reader's data, which must outlive it.
bool Reader::Text(std::string_view& out)
{
    uint8_t first = 0;
    if (!U8(first)) return false;
    size_t n = first;
    if (first == 0xFF) {
        uint16_t wide = 0;
        if (!U16(wide)) return false;
        n = wide;
        if (wide == 0xFFFF) {
            uint32_t big = 0;
            if (!U32(big)) return false;
            n = big;
        } else if (wide == 0xFFFE) {
            return failed_ = true, false; // a wide-character text: not this file's
        }
    }
    if (size_ - at_ < n) return failed_ = true, false;
    out = std::string_view(data_ + at_, n);
    at_ += n;
    return true;
}

bool Reader::Header()
{
    std::string_view text;
    return Text(text) && text == kHeader;
}

bool Reader::Count(int32_t& count)
{
    uint32_t v = 0;
    if (!U32(v)) return false;
    count = static_cast<int32_t>(v);
    return true;
}

// On failure the record may be partly filled.
bool Reader::Next(RecordView& r)
{
    uint32_t id = 0;
    if (!U32(id) || !U32(r.time) || !U32(r.direction) || !U32(r.kind) || !Text(r.friendName) || !Text(r.text))
        return false;
    r.id = static_cast<int32_t>(id);
    return true;
}

// The caller's record changes only after a whole one was read.
bool Reader::Next(Record& r)
{
    RecordView v;
    if (!Next(v)) return false;
    r.id = v.id;
    r.time = v.time;
    r.direction = v.direction;
    r.kind = v.kind;
    r.friendName.assign(v.friendName);
    r.text.assign(v.text);
    return true;
}

} // namespace history
