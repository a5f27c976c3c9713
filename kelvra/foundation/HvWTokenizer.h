// HvWTokenizer: splits one wide string into tokens at a set of delimiter
// characters (default blank, tab, line feed, carriage return).
//
// With quotes on (always, from construction) a token that starts with a double
// quote runs to the closing quote; inside it a backslash escapes a backslash or
// a double quote, and other backslashes are dropped. A quote that is never
// closed gives the rest of the text as the token.
#pragma once

#include "foundation/HvWString.h"

#include <cstdint>

class HvWTokenizer {
public:
    explicit HvWTokenizer(const HvWString& text);
    HvWTokenizer(const HvWString& text, const HvWString& delimiters);

    // Skips delimiters; true when characters remain.
    bool HasMoreTokens();
    // The next token; empty at the end.
    HvWString NextToken();
    // Tokens from the current position to the end, without moving.
    int32_t CountTokens() const;

private:
    bool IsDelimiter(char16_t c) const;
    // The token starting at pos (after delimiters); pos is left after it.
    HvWString Scan(int32_t& pos, bool build) const;

    int32_t position_ = 0;
    int32_t length_ = 0;
    HvWString text_;
    HvWString delimiters_;
    bool quotes_ = true;
};
