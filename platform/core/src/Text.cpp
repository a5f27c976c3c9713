/*
 * Converts text between UTF-8, UTF-16 and Windows-1252, and formats and parses numbers, using the
 * "C" locale where the C library would otherwise follow the program's locale. String conversions
 * from UTF-8 or UTF-16 loop over a decoder that takes the index by reference and moves it on; the
 * code point then goes to an appender or to the Windows-1252 lookup. Malformed input becomes
 * U+FFFD or the caller's replacement character and does not stop a conversion. The decoders read a
 * first unit without a check, so the index must be below the size on entry.
 */
#include "core/Text.h"

#include <charconv>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace core {
namespace {

// Windows-1252 bytes 0x80..0x9F; the five unassigned bytes keep their value.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr char32_t kReplacement = 0xFFFD;

// Created on the first call and kept for the life of the process. newlocale can fail and give
// null, so callers test the handle before using it.
locale_t CLocale()
{
    static locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    return c;
}

// RAII switch of this thread's locale to "C".
class CLocaleScope {
public:
    // uselocale returns the locale it replaces. Without a "C" locale nothing is switched, and the
    // null kept here tells the destructor to leave the thread alone.
    CLocaleScope() : previous_(CLocale() ? uselocale(CLocale()) : nullptr) {}
    ~CLocaleScope()
    {
        if (previous_) uselocale(previous_);
    }
    // A copy would restore the old locale a second time, perhaps in the middle of another scope.
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t previous_;
};

// One code point from UTF-8 at text[i]; advances i. Invalid input gives U+FFFD
// and consumes one byte.
char32_t DecodeUtf8(std::string_view text, size_t& i)
{
    auto b0 = static_cast<uint8_t>(text[i++]);
    if (b0 < 0x80) return b0;
    int extra;
    char32_t cp;
    // Smallest code point that needs this many bytes. It exposes overlong forms: C0 80 decodes to
    // 0, which is below 0x80 and so is refused.
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3, cp = b0 & 0x07, min = 0x10000;
    } else {
        return kReplacement;
    }
    // The index already stands after the lead byte and cannot exceed the size, so the subtraction
    // does not wrap.
    if (text.size() - i < size_t(extra)) return kReplacement;
    for (int k = 0; k < extra; ++k) {
        auto b = static_cast<uint8_t>(text[i + k]);
        // The index has not moved past the lead byte, so the offending byte is decoded afresh: E2
        // 41 gives U+FFFD and then "A".
        if ((b & 0xC0) != 0x80) return kReplacement;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
    i += extra;
    return cp;
}

// One code point from UTF-16 at text[i]; advances i. An unpaired surrogate gives U+FFFD.
char32_t DecodeUtf16(std::u16string_view text, size_t& i)
{
    char16_t c = text[i++];
    if (c < 0xD800 || c > 0xDFFF) return c;
    // A low surrogate cannot come first, and a high one at the end has no partner.
    if (c >= 0xDC00 || i >= text.size()) return kReplacement;
    char16_t d = text[i];
    // The second unit is left unread, because it may be a valid character of its own.
    if (d < 0xDC00 || d > 0xDFFF) return kReplacement;
    ++i;
    // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10 | 0x200) = 0x1F600.
    return 0x10000 + ((char32_t(c - 0xD800) << 10) | char32_t(d - 0xDC00));
}

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

void AppendUtf16(std::u16string& out, char32_t cp)
{
    if (cp < 0x10000) {
        out += char16_t(cp);
    } else {
        cp -= 0x10000;
        out += char16_t(0xD800 + (cp >> 10));
        out += char16_t(0xDC00 + (cp & 0x3FF));
    }
}

char16_t Cp1252ToUtf16Char(uint8_t b)
{
    return b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char16_t(b);
}

// Returns 0 when there is no matching byte, but also for U+0000, so callers must look at the code
// point to tell the two apart.
uint8_t Cp1252FromCodePoint(char32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return uint8_t(cp);
    for (int k = 0; k < 32; ++k)
        if (kCp1252High[k] == cp) return uint8_t(0x80 + k);
    return 0;
}

bool IsBlank(char32_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// One parser for both string widths. Leading blanks and one sign are accepted, parsing stops at
// the first other character, and results outside the 32-bit range are clamped.
template <class View>
int32_t ParseIntImpl(View text, size_t* consumed)
{
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    size_t digitsStart = i;
    int64_t value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        // Growth stops once the value is above 2147483648, so it stays below 2^35 however many
        // digits follow; those digits are still consumed. The limit is one above INT32_MAX so that
        // "-2147483648" is kept exactly.
        if (value <= int64_t(INT32_MAX) + 1) value = value * 10 + (text[i] - '0');
        ++i;
    }
    // Without a digit nothing counts as consumed, not even blanks or a sign already passed.
    if (i == digitsStart) {
        if (consumed) *consumed = 0;
        return 0;
    }
    // The count includes blanks and sign: " -12x" gives -12 with 4 consumed.
    if (consumed) *consumed = i;
    if (negative) value = -value;
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return int32_t(value);
}

} // namespace

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) AppendUtf8(out, DecodeUtf16(text, i));
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) AppendUtf16(out, DecodeUtf8(text, i));
    return out;
}

std::u16string Cp1252ToUtf16(std::string_view text)
{
    std::u16string out(text.size(), u'\0');
    for (size_t i = 0; i < text.size(); ++i) out[i] = Cp1252ToUtf16Char(uint8_t(text[i]));
    return out;
}

uint8_t Utf16ToCp1252Char(char16_t ch)
{
    return Cp1252FromCodePoint(ch);
}

std::string Utf16ToCp1252(std::u16string_view text, char replacement)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t cp = DecodeUtf16(text, i);
        uint8_t b = Cp1252FromCodePoint(cp);
        // A zero byte is genuine only for U+0000. A surrogate pair is one code point, so it yields
        // one replacement character, not two.
        out += (b || cp == 0) ? char(b) : replacement;
    }
    return out;
}

std::string Cp1252ToUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) AppendUtf8(out, Cp1252ToUtf16Char(uint8_t(c)));
    return out;
}

std::string Utf8ToCp1252(std::string_view text, char replacement)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t cp = DecodeUtf8(text, i);
        uint8_t b = Cp1252FromCodePoint(cp);
        out += (b || cp == 0) ? char(b) : replacement;
    }
    return out;
}

std::string FormatC(const char* format, ...)
{
    if (!format) return {};
    CLocaleScope scope;
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up its argument list, so a second pass needs its own copy.
    va_copy(again, args);
    char small[256];
    int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    std::string out;
    if (n < 0) {
        out.clear();
    } else if (size_t(n) < sizeof small) {
        out.assign(small, size_t(n));
    } else {
        // The length excludes the terminator, so a 256-character result already comes here. Room
        // is made for the terminator and trimmed off afterwards.
        out.resize(size_t(n) + 1);
        std::vsnprintf(out.data(), out.size(), format, again);
        out.resize(size_t(n));
    }
    va_end(again);
    return out;
}

std::string FormatInt(int64_t value)
{
    // The longest value, sign included, takes 20 characters. to_chars writes no terminator, hence
    // the string is built from the end pointer.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

std::string FormatUInt(uint64_t value)
{
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

// Pads on the left to the width: 1.5 with width 6 and precision 2 gives "  1.50".
std::string FormatFixed(double value, int width, int precision)
{
    return FormatC("%*.*f", width, precision, value);
}

int32_t ParseInt(std::string_view text, size_t* consumed)
{
    return ParseIntImpl(text, consumed);
}

int32_t ParseInt(std::u16string_view text, size_t* consumed)
{
    return ParseIntImpl(text, consumed);
}

double ParseDouble(std::string_view text, size_t* consumed)
{
    std::string copy(text); // strtod needs the terminating zero
    char* end = nullptr;
    // With a decimal-comma locale, plain strtod would stop after the "1" of "1.5".
    double v = CLocale() ? strtod_l(copy.c_str(), &end, CLocale()) : std::strtod(copy.c_str(), &end);
    size_t used = size_t(end - copy.c_str());
    if (consumed) *consumed = used;
    return used ? v : 0.0;
}

} // namespace core
