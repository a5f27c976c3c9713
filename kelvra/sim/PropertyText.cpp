/*
 * FindPropertyLine jumps to each match of the key's first character, confirms the whole key with a
 * byte comparison and cuts out the rest of that line; PropertyValue then strips the key from it.
 */
#include "sim/PropertyText.h"

#include <cstring>
#include <string>

bool FindPropertyLine(const HvString& key, const HvString& text, HvString& line, int32_t n)
{
    const int32_t keyLength = key.Length();
    const int32_t textLength = text.Length();
    if (keyLength <= 0 || textLength <= 0 || n < 0) return false;
    const char* k = key.CStr();
    const char* t = text.CStr();
    int32_t matches = 0;
    for (int32_t p = 0; p < textLength; ++p) {
        if (t[p] != k[0]) continue;
        // Ending the whole search is right because p only grows, so no later start has more room.
        // It also keeps memcmp inside the text.
        if (p + keyLength >= textLength) return false;
        if (std::memcmp(t + p, k, size_t(keyLength)) != 0) continue;
        if (matches++ != n) continue;
        int32_t end = p + keyLength;
        while (end < textLength && t[end] != '\n') ++end;
        line = HvString(std::string(t + p, size_t(end - p)).c_str());
        return true;
    }
    return false;
}

HvString PropertyValue(int32_t keyLength, const HvString& line)
{
    const int32_t length = line.Length();
    if (keyLength < 0) keyLength = 0;
    if (length <= keyLength) return HvString("");
    const char* s = line.CStr() + keyLength;
    const char* cr = std::strchr(s, '\r');
    return HvString(std::string(s, cr ? size_t(cr - s) : std::strlen(s)).c_str());
}
