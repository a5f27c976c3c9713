/*
 * Walks one position through the text: HasMoreTokens and NextToken move it, while CountTokens runs
 * the same Scan on a copy, so count and tokens follow the same rules.
 */
#include "foundation/HvWTokenizer.h"

#include <vector>

HvWTokenizer::HvWTokenizer(const HvWString& text) : HvWTokenizer(text, HvWString(u" \t\n\r")) {}

HvWTokenizer::HvWTokenizer(const HvWString& text, const HvWString& delimiters)
    : length_(int32_t(text.Length())), text_(text), delimiters_(delimiters)
{
}

bool HvWTokenizer::IsDelimiter(char16_t c) const
{
    const char16_t* d = delimiters_.GetBuffer();
    if (!d) return false;
    for (; *d; ++d)
        if (*d == c) return true;
    return false;
}

bool HvWTokenizer::HasMoreTokens()
{
    // Null for an empty text, but length_ is then 0 and it is never read.
    const char16_t* t = text_.GetBuffer();
    while (position_ < length_ && IsDelimiter(t[position_])) ++position_;
    return position_ < length_;
}

HvWString HvWTokenizer::Scan(int32_t& pos, bool build) const
{
    const char16_t* t = text_.GetBuffer();
    while (pos < length_ && IsDelimiter(t[pos])) ++pos;
    // A quoted "" gives an empty string too, so only HasMoreTokens tells it from the end.
    if (pos >= length_) return HvWString();
    std::vector<char16_t> out;
    // A quote counts only at the token's start: ab"c d" gives ab"c and d".
    if (quotes_ && t[pos] == u'"') {
        ++pos;
        while (pos < length_) {
            char16_t c = t[pos++];
            if (c == u'\\') {
                if (pos < length_ && (t[pos] == u'\\' || t[pos] == u'"')) {
                    if (build) out.push_back(t[pos]);
                    ++pos;
                }
                continue; // a lone backslash is dropped
            }
            // No delimiter is needed after the closing quote: "a"b gives a, then b.
            if (c == u'"') break;
            if (build) out.push_back(c);
        }
    } else {
        while (pos < length_ && !IsDelimiter(t[pos])) {
            if (build) out.push_back(t[pos]);
            ++pos;
        }
    }
    if (!build) return HvWString();
    out.push_back(0);
    return HvWString(out.data());
}

HvWString HvWTokenizer::NextToken() { return Scan(position_, true); }

int32_t HvWTokenizer::CountTokens() const
{
    int32_t pos = position_;
    int32_t n = 0;
    const char16_t* t = text_.GetBuffer();
    for (;;) {
        while (pos < length_ && IsDelimiter(t[pos])) ++pos;
        if (pos >= length_) return n;
        // pos stands on a non-delimiter, so Scan moves it and the loop ends.
        Scan(pos, false);
        ++n;
    }
}
