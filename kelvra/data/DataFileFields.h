// The value rules every data-file record shares: numbers read from and written
// to XML text, and the count checks of the byte stream forms.
//
// Rules:
// - Text to integer is the C library's rule (leading blanks, an optional sign,
//   digits up to the first other character, no digits give 0), with the digits
//   taken modulo 2^32: "4294967295" reads as -1, "4294967296" as 0.
// - Text to float is the C library's text-to-float rule: the text rounded once
//   to a 32-bit float ("3.4028235e38" is the largest float, not infinity); no
//   number gives 0.
// - Numbers are read and written in the C locale whatever the process locale:
//   "%f" has six decimals, "%g" six significant digits without trailing zeros.
// - A stream count is believable only when the bytes left could hold that many
//   records of at least minBytes each.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "foundation/HvString.h"

class HvXMLTag;

int32_t TextToInt(const char* text);
inline int32_t TextToInt(const HvString& text) { return TextToInt(text.CStr()); }
float TextToFloat(const char* text);
inline float TextToFloat(const HvString& text) { return TextToFloat(text.CStr()); }

std::string FormatF(double value); // "%f"
std::string FormatG(double value); // "%g"
std::string FormatF2(double value); // "%.2f"
std::string FormatInt(int64_t value); // "%d", "%u"

// Child elements for a record's save: a text, an integer, or a float in the
// "%f" or "%g" form.
void AddText(HvXMLTag& parent, const char* name, const HvString& text);
void AddInt(HvXMLTag& parent, const char* name, int64_t value);
void AddF(HvXMLTag& parent, const char* name, float value);
void AddG(HvXMLTag& parent, const char* name, float value);

// The value of the first attribute of that name, or "".
const char* AttributeText(const HvXMLTag& tag, const char* name);

// Bytes the stream still holds from its read position, or -1 when it cannot say.
int64_t StreamBytesLeft(std::istream& in);
// True when count records of at least minBytes each fit in what is left.
bool StreamCountFits(std::istream& in, uint64_t count, uint32_t minBytes);

class HvFileName;
// A file name in HvString stream form, taken as it stands (no lower-casing).
bool ReadFileName(std::istream& in, HvFileName& name);
// The size of a string's stream form: its capacity word and buffer.
inline uint32_t StreamSizeOf(const HvString& s) { return 4 + s.Capacity(); }
