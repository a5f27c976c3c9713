#include "data/DataFileFields.h"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <istream>
#include <utility>

#include "foundation/HvFileName.h"
#include "foundation/HvXMLTag.h"
#include "foundation/HvStringRead.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

const char* SkipBlanks(const char* p)
{
    while (*p && IsBlank(*p)) ++p;
    return p;
}

std::string Chars(double value, std::chars_format form, int precision)
{
    char buffer[512];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value, form, precision);
    return std::string(buffer, r.ptr);
}

} // namespace

int32_t TextToInt(const char* text)
{
    if (!text) return 0;
    const char* p = SkipBlanks(text);
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    uint32_t v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) v = v * 10u + static_cast<uint32_t>(*p - '0');
    if (negative) v = 0u - v;
    return static_cast<int32_t>(v);
}

namespace {

// The plain decimals data files hold ("-12.50", "3", "0.25"): an optional '-',
// digits, an optional '.' and digits, then anything but a digit, '.', 'e', 'E',
// 'x' or 'X'. At most 20 characters of number, so the value lies far inside the
// float range (no overflow, no subnormal result but from zero digits). For
// these from_chars gives the correctly rounded float, as strtof does, without
// its locale and general-case machinery. Anything else takes strtof.
bool PlainDecimal(const char* text, float& out)
{
    const char* p = text;
    if (*p == '-') ++p;
    const char* digits = p;
    while (*p >= '0' && *p <= '9') ++p;
    const bool intDigits = p != digits;
    if (*p == '.') {
        ++p;
        const char* fraction = p;
        while (*p >= '0' && *p <= '9') ++p;
        if (!intDigits && p == fraction) return false; // "." or "-.": strtof reads no number
    } else if (!intDigits) {
        return false;
    }
    const char c = *p;
    if (c == 'e' || c == 'E' || c == 'x' || c == 'X' || p - text > 20) return false;
    const auto r = std::from_chars(text, p, out, std::chars_format::fixed);
    return r.ec == std::errc() && r.ptr == p;
}

} // namespace

float TextToFloat(const char* text)
{
    // The C library's own rule, in the C locale whatever the process has set.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    if (!text) return 0.0f;
    if (float v; PlainDecimal(text, v)) return v;
    // Rounded to float once, from the text: a value just above the largest
    // float that rounds to it is the largest float, beyond that infinity.
    return c ? strtof_l(text, nullptr, c) : std::strtof(text, nullptr);
}

std::string FormatF(double value) { return Chars(value, std::chars_format::fixed, 6); }

std::string FormatG(double value) { return Chars(value, std::chars_format::general, 6); }

std::string FormatF2(double value) { return Chars(value, std::chars_format::fixed, 2); }

std::string FormatInt(int64_t value)
{
    char buffer[24];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, r.ptr);
}

void AddText(HvXMLTag& parent, const char* name, const HvString& text)
{
    parent.AddChild(HvXMLTag::CreateWithText(name, text.CStr()));
}

void AddInt(HvXMLTag& parent, const char* name, int64_t value)
{
    parent.AddChild(HvXMLTag::CreateWithText(name, FormatInt(value).c_str()));
}

void AddF(HvXMLTag& parent, const char* name, float value)
{
    parent.AddChild(HvXMLTag::CreateWithText(name, FormatF(value).c_str()));
}

void AddG(HvXMLTag& parent, const char* name, float value)
{
    parent.AddChild(HvXMLTag::CreateWithText(name, FormatG(value).c_str()));
}

const char* AttributeText(const HvXMLTag& tag, const char* name)
{
    const HvString* v = tag.FindAttribute(name);
    return v ? v->CStr() : "";
}

int64_t StreamBytesLeft(std::istream& in)
{
    if (!in) return 0;
    const std::streampos here = in.tellg();
    if (here < 0) {
        in.clear(in.rdstate() & ~std::ios::failbit);
        return -1;
    }
    in.seekg(0, std::ios::end);
    const std::streampos end = in.tellg();
    in.seekg(here);
    if (end < 0 || !in) {
        in.clear();
        in.seekg(here);
        return -1;
    }
    return static_cast<int64_t>(end - here);
}

bool StreamCountFits(std::istream& in, uint64_t count, uint32_t minBytes)
{
    const int64_t left = StreamBytesLeft(in);
    if (left < 0) return count <= (1u << 20);
    return count * (minBytes ? minBytes : 1) <= static_cast<uint64_t>(left);
}

bool ReadFileName(std::istream& in, HvFileName& name)
{
    HvString text;
    if (!HvString::Read(in, text)) return false;
    // As it stands (no lower-casing), by the engine string's read rule: a
    // larger buffer the name already has is kept.
    HvTakeReadString(name, std::move(text));
    return true;
}
