#include "foundation/HvString.h"

#include "foundation/HvStreamIO.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <istream>
#include <ostream>
#include <vector>

namespace {

uint32_t ScanLength(const char* s)
{
    return s ? static_cast<uint32_t>(std::strlen(s)) : 0;
}

char AsciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Reads exactly n bytes. A seekable stream is checked against what it holds
// before anything is allocated; any other stream is read in bounded chunks, so
// a forged size costs at most what the stream really delivers.
bool ReadExact(std::istream& in, uint32_t n, std::vector<char>& out)
{
    out.clear();
    const int64_t left = HvStreamBytesLeft(in);
    if (left >= 0) {
        if (uint64_t(n) > uint64_t(left)) return false;
        out.resize(n);
        in.read(out.data(), n);
        return in.gcount() == std::streamsize(n);
    }
    constexpr uint32_t kChunk = 64 * 1024;
    uint32_t done = 0;
    while (done < n) {
        const uint32_t step = std::min(kChunk, n - done);
        out.resize(size_t(done) + step);
        in.read(out.data() + done, step);
        if (in.gcount() != std::streamsize(step)) return false;
        done += step;
    }
    return true;
}

} // namespace

HvString::HvString(const char* text)
{
    if (text) Assign(text);
}

HvString::HvString(const HvString& other)
{
    Assign(other.buffer_);
}

HvString::HvString(HvString&& other) noexcept
{
    TakeFrom(other);
}

void HvString::TakeFrom(HvString& other) noexcept
{
    if (other.borrowed_) {
        // The owner of the borrowed bytes may go before this string: copy them,
        // capacity kept as a move keeps it. Allocation failure ends the program
        // as any failed allocation in a noexcept move would.
        buffer_ = new char[other.capacity_];
        capacity_ = other.capacity_;
        std::memcpy(buffer_, other.buffer_, ScanLength(other.buffer_) + 1);
    } else {
        capacity_ = other.capacity_;
        buffer_ = other.buffer_;
    }
    borrowed_ = false;
    other.capacity_ = 0;
    other.buffer_ = nullptr;
    other.borrowed_ = false;
}

HvString::~HvString()
{
    FreeBuffer();
}

char* HvString::AllocBuffer(uint32_t n)
{
    FreeBuffer();
    if (n == 0) return nullptr;
    buffer_ = new char[n];
    capacity_ = n;
    buffer_[0] = '\0';
    return buffer_;
}

void HvString::Assign(const char* text)
{
    if (!text) {
        FreeBuffer();
        return;
    }
    const uint32_t n = ScanLength(text) + 1;
    if (!buffer_ || n > capacity_) {
        // text cannot lie inside a buffer shorter than itself, so freeing first is safe.
        AllocBuffer(n);
    }
    // memmove: text may be a tail of our own buffer.
    std::memmove(buffer_, text, n);
}

HvString& HvString::operator=(const char* text)
{
    if (text != buffer_) Assign(text);
    return *this;
}

HvString& HvString::operator=(const HvString& other)
{
    if (this != &other) Assign(other.buffer_);
    return *this;
}

HvString& HvString::operator=(HvString&& other) noexcept
{
    if (this != &other) {
        FreeBuffer();
        TakeFrom(other);
    }
    return *this;
}

HvString& HvString::operator+=(const char* text)
{
    const uint32_t added = ScanLength(text);
    if (added == 0) return *this;
    const uint32_t length = Length();
    assert(uint64_t(length) + added + 1 <= UINT32_MAX);
    const uint32_t need = length + added + 1;
    if (need < capacity_) {
        std::memmove(buffer_ + length, text, added);
        buffer_[length + added] = '\0';
        return *this;
    }
    char* grown = new char[need];
    if (length) std::memcpy(grown, buffer_, length);
    std::memcpy(grown + length, text, added); // text may be our old buffer: copy before freeing
    grown[length + added] = '\0';
    FreeBuffer();
    buffer_ = grown;
    capacity_ = need;
    return *this;
}

HvString& HvString::operator+=(const HvString& other)
{
    return *this += other.buffer_;
}

bool HvString::operator==(const HvString& other) const
{
    return *this == other.buffer_;
}

bool HvString::operator<(const HvString& other) const
{
    if (!other.buffer_) return false;
    if (!buffer_) return true;
    return std::strcmp(buffer_, other.buffer_) < 0; // strcmp compares unsigned bytes
}

bool HvString::operator>(const HvString& other) const
{
    if (!buffer_) return false;
    if (!other.buffer_) return true;
    return std::strcmp(buffer_, other.buffer_) > 0;
}

void HvString::Clear()
{
    if (buffer_) buffer_[0] = '\0';
}

uint32_t HvString::Length() const
{
    return ScanLength(buffer_);
}

HvString HvString::Left(uint32_t n) const
{
    return Mid(0, n);
}

HvString HvString::Right(uint32_t n) const
{
    return Mid(Length() - n, n); // wraps round for n > length: the empty text
}

HvString HvString::Mid(uint32_t start, uint32_t count) const
{
    const uint32_t length = Length();
    if (start < length && count != 0) {
        // 64-bit sum: a huge count must not wrap round to a short range.
        if (uint64_t(start) + count <= length) {
            HvString part;
            part.AllocBuffer(count + 1);
            std::memcpy(part.buffer_, buffer_ + start, count);
            part.buffer_[count] = '\0';
            return part;
        }
        return *this;
    }
    HvString empty(*this);
    empty.Clear();
    return empty;
}

bool HvString::FindChar(uint32_t start, char ch, uint32_t& index) const
{
    const uint32_t length = Length();
    if (start >= length) return false;
    const void* hit = std::memchr(buffer_ + start, ch, length - start);
    if (!hit) return false;
    index = static_cast<uint32_t>(static_cast<const char*>(hit) - buffer_);
    return true;
}

void HvString::ReplaceChar(char from, char to)
{
    if (!buffer_ || from == '\0') return;
    for (char* p = buffer_; *p; ++p)
        if (*p == from) *p = to;
}

bool HvString::StartsWith(const char* other) const
{
    if (!buffer_) return false;
    const uint32_t n = ScanLength(other);
    if (n > Length()) return false;
    if (n == 0) return true;
    return std::memcmp(buffer_, other, n) == 0;
}

bool HvString::EndsWith(const char* other) const
{
    if (!buffer_) return false;
    const uint32_t n = ScanLength(other);
    const uint32_t length = Length();
    if (n > length) return false;
    if (n == 0) return true;
    return std::memcmp(buffer_ + length - n, other, n) == 0;
}

bool HvString::Contains(const char* other) const
{
    if (!buffer_) return false;
    return std::strstr(buffer_, other ? other : "") != nullptr;
}

void HvString::ToUpper()
{
    if (!buffer_) return;
    for (char* p = buffer_; *p; ++p) *p = AsciiUpper(*p);
}

void HvString::ToLower()
{
    if (!buffer_) return;
    for (char* p = buffer_; *p; ++p) *p = AsciiLower(*p);
}

uint32_t HvString::Hash(uint32_t bucketCount) const
{
    if (bucketCount == 0 || !buffer_) return 0;
    // Characters count as signed bytes whatever the platform's char, so hashes
    // stored by a signed-char build agree. Unsigned sums wrap without UB.
    uint32_t sum = 0;
    uint32_t length = 0;
    for (const char* p = buffer_; *p; ++p, ++length)
        sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(*p)));
    return (length * sum) % bucketCount;
}

bool HvString::Read(std::istream& in, HvString& s)
{
    uint32_t n = 0;
    if (!ReadLE(in, n)) {
        s.Clear();
        return false;
    }
    if (n == 0) {
        s.Clear();
        return true;
    }
    std::vector<char> bytes;
    if (!ReadExact(in, n, bytes)) {
        in.setstate(std::ios::failbit);
        s.Clear();
        return false;
    }
    if (n > s.capacity_ || !s.buffer_) s.AllocBuffer(n);
    std::memcpy(s.buffer_, bytes.data(), n);
    // A damaged record may hold no zero: the text ends at the last byte then.
    if (!std::memchr(s.buffer_, 0, n)) s.buffer_[n - 1] = '\0';
    return true;
}

bool HvString::Write(std::ostream& out, const HvString& s)
{
    const uint32_t n = s.capacity_;
    WriteLE(out, n);
    if (n) {
        // The slack behind the text is written as zeros: it carries no meaning,
        // and old text left there must not leak into files.
        const uint32_t used = s.Length() + 1;
        out.write(s.buffer_, used);
        static const char zeros[256] = {};
        for (uint32_t left = n - used; left > 0;) {
            const uint32_t step = std::min<uint32_t>(left, sizeof zeros);
            out.write(zeros, step);
            left -= step;
        }
    }
    return bool(out);
}

HvString operator+(const HvString& a, const char* b)
{
    HvString r(a);
    r += b;
    return r;
}

HvString operator+(const char* a, const HvString& b)
{
    HvString r(a);
    r += b;
    return r;
}

HvString operator+(const HvString& a, const HvString& b)
{
    HvString r(a);
    r += b;
    return r;
}

std::ostream& operator<<(std::ostream& out, const HvString& s)
{
    if (s.GetBuffer()) out << s.GetBuffer();
    return out;
}
