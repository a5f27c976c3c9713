/*
 * Implements a reference-counted 16-bit text whose copies share one Rep until one of them changes.
 * Most changes build a complete new Rep and pass it to Take, which drops the old one; the in-place
 * changes call Detach first so other holders keep their text. The count is a plain integer, so
 * strings sharing a text must not be used from several threads at once without a lock. A text with
 * no buffer and a text holding only a terminator are different values, though both have length 0.
 */
#include "foundation/HvWString.h"

#include "foundation/HvStreamIO.h"

#include "core/Text.h"
#include "foundation/HvString.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <istream>
#include <ostream>
#include <string>
#include <utility>

// The shared text. The count lives only in memory and is 32 bits, so no number
// of holders can wrap it round and free a text still in use.
struct HvWString::Rep {
    uint16_t capacity = 0; // characters allocated, terminator included
    // Starts at 1 for the creator, which is why Take does not raise it.
    uint32_t refs = 1;
    char16_t* buffer = nullptr;
};

namespace {

// Callers pass kMaxLength + 1 as the limit, enough to notice an overlong text without walking all
// of it.
uint32_t ScanLength(const char16_t* s, uint32_t limit = UINT32_MAX)
{
    if (!s) return 0;
    uint32_t n = 0;
    while (n < limit && s[n]) ++n;
    return n;
}

// Units up to 0xFF keep their value, so bytes widened by the char constructor come back unchanged.
// Higher ones go through code page 1252, where the euro sign U+20AC is 0x80; those with no match
// become '?'.
char Narrow(char16_t c)
{
    if (c <= 0xFF) return char(c);
    const uint8_t b = core::Utf16ToCp1252Char(c);
    return b ? char(b) : '?';
}

// Takes 64 bits so that the sum of two lengths cannot wrap before it is cut.
uint32_t Clamp(uint64_t length)
{
    return length > HvWString::kMaxLength ? HvWString::kMaxLength : uint32_t(length);
}

// Orders by code unit value, not by language rules; both texts must be non-null and terminated.
int Compare(const char16_t* a, const char16_t* b)
{
    for (;; ++a, ++b) {
        if (*a != *b) return *a < *b ? -1 : 1;
        if (!*a) return 0;
    }
}

} // namespace

HvWString::Rep* HvWString::NewRep(uint32_t capacity)
{
    Rep* rep = new Rep;
    capacity = std::min<uint32_t>(capacity, kMaxLength + 1);
    if (capacity) {
        rep->capacity = uint16_t(capacity);
        // The parentheses zero the buffer, so callers that copy in fewer characters than the
        // capacity already have a terminator.
        rep->buffer = new char16_t[capacity]();
    }
    return rep;
}

HvWString::Rep* HvWString::EmptyRep()
{
    return new Rep;
}

HvWString::Rep* HvWString::RepFrom(const char16_t* text, uint32_t length)
{
    length = Clamp(length);
    Rep* rep = NewRep(length + 1);
    if (length) std::memcpy(rep->buffer, text, length * sizeof(char16_t));
    rep->buffer[length] = 0;
    return rep;
}

// Leaves rep_ null, so the caller must set it again at once unless the string is being destroyed.
void HvWString::Release()
{
    assert(rep_->refs > 0);
    if (--rep_->refs == 0) {
        delete[] rep_->buffer;
        delete rep_;
    }
    rep_ = nullptr;
}

// Takes over one count the caller already holds. The new Rep must be finished beforehand, because
// the release may free the buffer it was copied from.
void HvWString::Take(Rep* rep)
{
    Release();
    rep_ = rep;
}

void HvWString::Detach()
{
    if (rep_->refs <= 1) return;
    Rep* copy = NewRep(rep_->capacity);
    if (rep_->buffer) std::memcpy(copy->buffer, rep_->buffer, rep_->capacity * sizeof(char16_t));
    // Another holder remains, as the count was above 1, so nothing is freed here: a count of 3
    // leaves 2 on the old text and 1 on the copy.
    --rep_->refs;
    rep_ = copy;
}

HvWString::HvWString() : rep_(EmptyRep()) {}

HvWString::HvWString(const char* text)
{
    if (!text) {
        rep_ = EmptyRep();
        return;
    }
    const uint32_t length = Clamp(std::strlen(text));
    rep_ = NewRep(length + 1);
    // Without the unsigned cast, a byte such as 0xE9 would become 0xFFE9 where char is signed.
    for (uint32_t i = 0; i < length; ++i) rep_->buffer[i] = static_cast<unsigned char>(text[i]);
}

HvWString::HvWString(const char16_t* text)
    : rep_(text ? RepFrom(text, Clamp(ScanLength(text, kMaxLength + 1))) : EmptyRep())
{
}

// Reserves room for n characters, all zero, so Length stays 0 until they are written. Zero or a
// negative n gives no buffer.
HvWString::HvWString(int n) : rep_(n > 0 ? NewRep(Clamp(uint32_t(n)) + 1) : EmptyRep()) {}

HvWString::HvWString(const HvWString& other) : rep_(other.rep_)
{
    assert(rep_->refs < UINT32_MAX);
    ++rep_->refs;
}

HvWString::~HvWString()
{
    Release();
}

void HvWString::Clear()
{
    Take(EmptyRep());
}

HvWString& HvWString::operator=(const char* text)
{
    HvWString fresh(text);
    // The old text leaves with fresh and is released by its destructor.
    std::swap(rep_, fresh.rep_);
    return *this;
}

HvWString& HvWString::operator=(const char16_t* text)
{
    if (*this == text) return *this;
    // Built before releasing: text may point into our own buffer.
    Take(text ? RepFrom(text, Clamp(ScanLength(text, kMaxLength + 1))) : EmptyRep());
    return *this;
}

HvWString& HvWString::operator=(const HvWString& other)
{
    // Compares content, so self-assignment ends here, and equal texts held in separate buffers
    // stay separate.
    if (*this == other) return *this;
    assert(other.rep_->refs < UINT32_MAX);
    ++other.rep_->refs;
    Take(other.rep_);
    return *this;
}

HvWString& HvWString::operator+=(char16_t ch)
{
    const char16_t text[2] = {ch, 0};
    const uint32_t length = Length();
    // A full string ignores the character without reporting it.
    if (length >= kMaxLength) return *this;
    Rep* rep = NewRep(length + 2);
    if (length) std::memcpy(rep->buffer, rep_->buffer, length * sizeof(char16_t));
    rep->buffer[length] = text[0];
    rep->buffer[length + 1] = 0;
    Take(rep);
    return *this;
}

HvWString& HvWString::operator+=(const char* text)
{
    if (!text) return *this;
    return *this += HvWString(text);
}

HvWString& HvWString::operator+=(const char16_t* text)
{
    if (!text) return *this;
    const uint32_t length = Length();
    const uint32_t added = ScanLength(text, kMaxLength + 1);
    // What does not fit within kMaxLength is dropped from the end of the added text.
    const uint32_t total = Clamp(uint64_t(length) + added);
    Rep* rep = NewRep(total + 1);
    if (length) std::memcpy(rep->buffer, rep_->buffer, length * sizeof(char16_t));
    if (total > length) std::memcpy(rep->buffer + length, text, (total - length) * sizeof(char16_t));
    rep->buffer[total] = 0;
    Take(rep); // text may be our own buffer: released only after the copy
    return *this;
}

HvWString& HvWString::operator+=(const HvWString& other)
{
    if (!other.rep_->buffer) return *this;
    HvWString keep(other); // other may be *this
    return *this += keep.rep_->buffer;
}

bool HvWString::operator==(const char16_t* text) const
{
    // Also makes two missing buffers equal; a missing buffer and "" are not.
    if (rep_->buffer == text) return true;
    if (!rep_->buffer || !text) return false;
    return Compare(rep_->buffer, text) == 0;
}

bool HvWString::operator==(const HvWString& other) const
{
    return *this == other.rep_->buffer;
}

// A missing buffer sorts before any text that has one, even "".
bool HvWString::operator<(const HvWString& other) const
{
    if (!other.rep_->buffer) return false;
    if (!rep_->buffer) return true;
    return Compare(rep_->buffer, other.rep_->buffer) < 0;
}

bool HvWString::operator>(const HvWString& other) const
{
    if (!rep_->buffer) return false;
    if (!other.rep_->buffer) return true;
    return Compare(rep_->buffer, other.rep_->buffer) > 0;
}

// Detaches even for a read, since the caller may write through the reference. With "abc" in
// capacity 4, index 3 gives the scratch slot, which is shared by the whole thread and zeroed on
// each such call.
char16_t& HvWString::operator[](uint32_t i)
{
    Detach();
    // The last slot keeps the terminator, so no write through here can unend the
    // text; reading it (or anything past it) gives a zero.
    if (!rep_->buffer || i + 1 >= rep_->capacity) {
        static thread_local char16_t scratch;
        scratch = 0;
        return scratch;
    }
    return rep_->buffer[i];
}

char16_t HvWString::operator[](uint32_t i) const
{
    if (!rep_->buffer || i >= rep_->capacity) return 0;
    return rep_->buffer[i];
}

HvWString HvWString::Substring(uint32_t from, uint32_t to) const
{
    const uint32_t length = Length();
    assert(from <= to && to <= length);
    // Where asserts are compiled out, a bad range is clamped: length 5 with 3 to 9 yields the last
    // two characters. An empty range gives a string with no buffer.
    to = std::min(to, length);
    from = std::min(from, to);
    if (from == to) return HvWString();
    HvWString part(int(to - from));
    std::memcpy(part.rep_->buffer, rep_->buffer + from, (to - from) * sizeof(char16_t));
    return part;
}

HvWString HvWString::Mid(uint32_t from) const
{
    return Substring(from, Length());
}

HvWString HvWString::Mid(uint32_t from, uint32_t count) const
{
    // Added in 64 bits, so a huge count means the rest of the text rather than wrapping to a small
    // end.
    return Substring(from, uint32_t(std::min<uint64_t>(uint64_t(from) + count, Length())));
}

HvWString HvWString::Left(uint32_t n) const
{
    return Substring(0, n);
}

HvWString HvWString::Right(uint32_t n) const
{
    const uint32_t length = Length();
    assert(n <= length);
    return Substring(length - std::min(n, length), length);
}

int HvWString::Find(char16_t ch, uint32_t from) const
{
    const uint32_t length = Length();
    for (uint32_t i = from; i < length; ++i)
        if (rep_->buffer[i] == ch) return int(i);
    return -1;
}

bool HvWString::Find(char16_t ch, uint32_t from, int& index) const
{
    const int at = Find(ch, from);
    if (at < 0) return false;
    index = at;
    return true;
}

bool HvWString::StartsWith(const char16_t* other) const
{
    const uint32_t n = ScanLength(other);
    // Comes before memcmp so the compare stays inside our buffer; it also covers a string with no
    // buffer. A null or empty prefix always matches.
    if (n > Length()) return false;
    if (n == 0) return true;
    return std::memcmp(rep_->buffer, other, n * sizeof(char16_t)) == 0;
}

HvWString HvWString::FromInt(int value)
{
    return HvWString(core::FormatInt(value).c_str());
}

HvWString HvWString::FromFloat(double value, int width, int precision)
{
    return HvWString(core::FormatFixed(value, width, precision).c_str());
}

int32_t HvWString::ToInt() const
{
    return core::ParseInt(std::u16string_view(rep_->buffer ? rep_->buffer : u"", Length()));
}

// Changes only a to z, whatever the locale; accented letters stay as they are.
void HvWString::ToUpper()
{
    Detach();
    const uint32_t length = Length();
    for (uint32_t i = 0; i < length; ++i) {
        char16_t& c = rep_->buffer[i];
        if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
    }
}

void HvWString::Grow(uint32_t extra, bool onlyIfFull)
{
    const uint32_t length = Length();
    // Does nothing while a slot is free beyond the terminator.
    if (onlyIfFull && length + 1 < rep_->capacity) return;
    Rep* rep = NewRep(uint32_t(std::min<uint64_t>(uint64_t(length) + extra + 1, kMaxLength + 1)));
    if (length) std::memcpy(rep->buffer, rep_->buffer, length * sizeof(char16_t));
    Take(rep);
}

// Appends with spare room, so that repeated small additions do not each allocate. "abc" in
// capacity 4 plus "de" needs regrowth: Grow makes 3 + 3 + 1 = 7 slots, and the last step finds one
// still free. Adding "f" then fits in place but fills the buffer, so that step enlarges it to 6 +
// 32 + 1 = 39.
void HvWString::AppendInPlace(const char16_t* text)
{
    if (!text) return;
    // Writing in place into a shared text would change the other holders' copy.
    Detach();
    uint32_t length = Length();
    const uint32_t added = std::min(ScanLength(text, kMaxLength + 1), kMaxLength - length);
    // A string with no buffer has capacity 0 and so takes this branch, which gives it one before
    // the terminator is written.
    if (length + added >= rep_->capacity) {
        // text may lie in our buffer: keep it alive across the regrowth.
        std::u16string keep(text, added);
        Grow(added + 1, false);
        std::memcpy(rep_->buffer + length, keep.data(), added * sizeof(char16_t));
    } else {
        // memmove, because text may overlap our own buffer.
        std::memmove(rep_->buffer + length, text, added * sizeof(char16_t));
    }
    length += added;
    rep_->buffer[length] = 0;
    Grow(32, true);
}

void HvWString::AppendInPlace(char16_t ch)
{
    const char16_t text[2] = {ch, 0};
    AppendInPlace(text);
}

// Counted afresh on each call, as no length is stored, so loops should keep the result. The
// capacity bounds the scan.
uint32_t HvWString::Length() const
{
    return ScanLength(rep_->buffer, rep_->capacity);
}

uint32_t HvWString::Capacity() const
{
    return rep_->capacity;
}

const char16_t* HvWString::GetBuffer() const
{
    return rep_->buffer;
}

uint32_t HvWString::ShareCount() const
{
    return rep_->refs;
}

HvString HvWString::ToHvString() const
{
    const uint32_t length = Length();
    std::string narrow(length, '\0');
    for (uint32_t i = 0; i < length; ++i) narrow[i] = Narrow(rep_->buffer[i]);
    return HvString(narrow.c_str());
}

// Each failure leaves s cleared, not with its former text. A count of zero or less is a valid
// empty record.
bool HvWString::Read(std::istream& in, HvWString& s)
{
    int32_t n = 0;
    if (!ReadLE(in, n)) {
        s.Clear();
        return false;
    }
    if (n < 1) {
        s.Clear();
        return true;
    }
    // Checked before allocating, so a corrupt count cannot demand a huge buffer.
    if (uint32_t(n) > kMaxLength) {
        in.setstate(std::ios::failbit);
        s.Clear();
        return false;
    }
    // At most 64 KiB: bounded whatever the stream claims.
    std::string bytes(size_t(n), '\0');
    in.read(bytes.data(), n);
    if (in.gcount() != n) {
        in.setstate(std::ios::failbit);
        s.Clear();
        return false;
    }
    // All n bytes are consumed even so: a count of 5 over "ab", a zero and "cd" gives "ab", and
    // the stream stands after the "d".
    s = bytes.c_str(); // widened up to the first zero byte
    return true;
}

// A missing buffer and "" both write a count of 0, so both read back with no buffer. Characters
// turned into '?' are not recovered.
bool HvWString::Write(std::ostream& out, const HvWString& s)
{
    const uint32_t n = s.Length();
    WriteLE(out, n);
    if (n >= 1) {
        std::string narrow(n, '\0');
        for (uint32_t i = 0; i < n; ++i) narrow[i] = Narrow(s.rep_->buffer[i]);
        out.write(narrow.data(), n);
    }
    return bool(out);
}

HvWString operator+(const HvWString& a, const char* b)
{
    HvWString r(a);
    r += b;
    return r;
}

HvWString operator+(const char* a, const HvWString& b)
{
    HvWString r(a);
    r += b;
    return r;
}

// The copy only shares a's text; the append builds a new Rep, so a is untouched.
HvWString operator+(const HvWString& a, const HvWString& b)
{
    HvWString r(a);
    r += b;
    return r;
}

std::ostream& operator<<(std::ostream& out, const HvWString& s)
{
    if (s.GetBuffer()) out << s.ToHvString();
    return out;
}
