/*
 * Holds the texts of one table by index, fills in their numbered placeholders and reads them from
 * a binary stream. FormatText builds on GetText, so an index past the end yields the visible
 * missing-text marker in both. Read appends entries and then a second list of strings, and checks
 * each count against the bytes left before it reads that list.
 */
#include "foundation/HvStringTable.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Bytes left in a binary stream; 0 when it cannot tell (no seeking).
uint64_t BytesLeft(std::istream& in)
{
    std::streampos here = in.tellg();
    if (here < 0) return 0;
    in.seekg(0, std::ios::end);
    std::streampos end = in.tellg();
    // Measuring moves the read position, so it is put back before the caller goes on reading.
    in.seekg(here);
    return end > here ? uint64_t(end - here) : 0;
}

bool ReadU32(std::istream& in, uint32_t& v)
{
    unsigned char b[4];
    if (!in.read(reinterpret_cast<char*>(b), 4)) return false;
    v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
}

bool ReadU16(std::istream& in, uint16_t& v)
{
    unsigned char b[2];
    if (!in.read(reinterpret_cast<char*>(b), 2)) return false;
    v = uint16_t(b[0] | b[1] << 8);
    return true;
}

} // namespace

HvStringTable::HvStringTable() : entries_(1), name_(u"String"), extra_(1) {}

HvWString HvStringTable::MissingText(const HvWString& name, uint32_t index)
{
    return HvWString(u"NULL table=") + name + ", idx=" + HvWString::FromInt(int(index));
}

bool HvStringTable::HoldsMissingText(const char16_t* text)
{
    if (!text) return false;
    static constexpr std::u16string_view kMark = u"NULL table=";
    // Searches the whole text, so a marker built into a longer message is found too.
    return std::u16string_view(text).find(kMark) != std::u16string_view::npos;
}

bool HvStringTable::IsValidIndex(uint32_t id) const { return (id & 0xFFFFF) < uint32_t(entries_.Count()); }

HvWString HvStringTable::GetText(uint32_t id) const
{
    uint32_t index = id & 0xFFFFF;
    if (index >= uint32_t(entries_.Count())) return MissingText(name_, index);
    return entries_[int32_t(index)].text;
}

// One pass over the source: inserted arguments are not scanned again, so a percent sign inside one
// stays as it is. "%0 of %1, 50%%" with "3" and "8" gives "3 of 8, 50%", and "%12" gives argument
// 1 followed by a 2.
HvWString HvStringTable::FormatText(uint32_t id, const char16_t* const args[10]) const
{
    HvWString source = GetText(id);
    const char16_t* s = source.GetBuffer();
    HvWString result(int(source.Length()));
    if (!s) return result;
    for (; *s; ++s) {
        if (*s != u'%') {
            result.AppendInPlace(*s);
            continue;
        }
        char16_t next = s[1];
        if (next == 0) break; // a '%' at the very end is dropped
        // Both characters are consumed together; otherwise the second sign of "%%1" would start a
        // placeholder.
        ++s;
        if (next >= u'0' && next <= u'9') {
            if (args && args[next - u'0']) result.AppendInPlace(args[next - u'0']);
        } else if (next == u'%') {
            result.AppendInPlace(u'%');
        } else {
            result.AppendInPlace(u'%');
            result.AppendInPlace(next);
        }
    }
    return result;
}

bool HvStringTable::Read(std::istream& in)
{
    uint32_t count = 0;
    if (!ReadU32(in, count)) return false;
    // Every entry takes at least 6 bytes: refuse counts the stream cannot hold.
    if (uint64_t(count) * 6 > BytesLeft(in)) {
        in.setstate(std::ios::failbit);
        return false;
    }
    // Read first and added in one growth: appended one by one, an array of
    // grow step 1 moved every entry again for each new one. What was read
    // whole is kept, as before, when the stream ends early.
    std::vector<HvStringTableEntry> read;
    read.reserve(count);
    bool whole = true;
    for (uint32_t i = 0; i < count && whole; ++i) {
        HvStringTableEntry e;
        whole = HvWString::Read(in, e.text) && ReadU16(in, e.value);
        if (whole) read.push_back(std::move(e));
    }
    // New entries go behind those present: with 5 held and 3 read, the new ones get indices 5 to
    // 7.
    const int32_t first = entries_.Count();
    if (!read.empty() && !entries_.SetSize(first + int32_t(read.size()))) return false;
    for (size_t i = 0; i < read.size(); ++i) entries_[first + int32_t(i)] = std::move(read[i]);
    // Checked only after the complete entries are stored, so a short stream still leaves them in
    // the table.
    if (!whole) return false;
    uint32_t extra = 0;
    if (!ReadU32(in, extra)) return false;
    // At 4 bytes a string, 40 bytes left admit at most 10.
    if (uint64_t(extra) * 4 > BytesLeft(in)) {
        in.setstate(std::ios::failbit);
        return false;
    }
    for (uint32_t i = 0; i < extra; ++i) {
        HvWString s;
        if (!HvWString::Read(in, s)) return false;
        if (extra_.Append(s) < 0) return false;
    }
    return true;
}
