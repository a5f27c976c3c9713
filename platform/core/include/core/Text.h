// Text conversions and C-locale number texts.
//
// Wide text is UTF-16 in char16_t; 8-bit text of the game is Windows-1252 where
// it must be converted. Conversions never fail: an invalid UTF-8 sequence or an
// unpaired surrogate becomes U+FFFD, and a character 8-bit text cannot hold
// becomes the replacement byte.
//
// Numbers are formatted and parsed in the C locale whatever the process locale
// (a program that calls setlocale still writes "3.14", never "3,14").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace core {

std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

std::u16string Cp1252ToUtf16(std::string_view text);
std::string Utf16ToCp1252(std::u16string_view text, char replacement = '?');
// One character: 0..255 except the Windows-1252 specials; 0 when it has none.
uint8_t Utf16ToCp1252Char(char16_t ch);

std::string Cp1252ToUtf8(std::string_view text);
std::string Utf8ToCp1252(std::string_view text, char replacement = '?');

// printf-style formatting in the C locale.
[[gnu::format(printf, 1, 2)]] std::string FormatC(const char* format, ...);

// "%d" and "%u".
std::string FormatInt(int64_t value);
std::string FormatUInt(uint64_t value);
// "%*.*f": the value with precision digits after the point, padded on the left
// with blanks to width characters.
std::string FormatFixed(double value, int width, int precision);

// As atoi in the C locale: leading blanks, then an optional sign and decimal
// digits, stopping at the first other character; 0 when there are none. Values
// beyond the 32-bit range are clamped to it. consumed (optional) receives the
// number of characters used, 0 when no digit was found.
int32_t ParseInt(std::string_view text, size_t* consumed = nullptr);
int32_t ParseInt(std::u16string_view text, size_t* consumed = nullptr);
// As atof in the C locale (leading blanks, decimal or exponent form, "inf",
// "nan"); 0 when no number starts the text.
double ParseDouble(std::string_view text, size_t* consumed = nullptr);

// ASCII letters lowered, everything else kept: the case folding of file and
// key names, which must not depend on the process locale. Null gives "".
inline std::string AsciiLower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}
inline std::string AsciiLower(const char* text) { return text ? AsciiLower(std::string_view(text)) : std::string(); }

} // namespace core
