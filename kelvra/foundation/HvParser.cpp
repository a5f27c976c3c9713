/*
 * Splits a text stream into tokens while holding one line in memory. NextToken skips blanks and
 * comments from cursor_, then copies a quoted or plain token out of line_, and ReadLine refills
 * line_ when it is used up. Reset leaves the line empty, so the first NextToken call does the
 * first read.
 */
#include "foundation/HvParser.h"

#include <cstring>

HvParser::HvParser(std::istream* source) { Reset(source); }

void HvParser::Reset(std::istream* source)
{
    source_ = source;
    end_ = false;
    line_.clear();
    cursor_ = 0;
    token_.clear();
    lineNumber_ = 0;
}

bool HvParser::ReadLine()
{
    line_.clear();
    cursor_ = 0;
    // A line feed that ends the source starts no further empty line, since peek already sees the
    // end here.
    if (!source_ || source_->peek() == std::char_traits<char>::eof()) return false;
    std::getline(*source_, line_);
    // An embedded zero ends the line, as the rest could never be seen.
    size_t zero = line_.find('\0');
    if (zero != std::string::npos) line_.resize(zero);
    ++lineNumber_;
    return true;
}

// Called with the cursor just after "/*"; true after the closing "*/".
bool HvParser::SkipBlockComment()
{
    for (;;) {
        // The search starts behind the opening pair, so its star cannot also serve as the closing
        // one.
        size_t close = line_.find("*/", cursor_);
        if (close != std::string::npos) {
            cursor_ = close + 2;
            return true;
        }
        if (!ReadLine()) return false;
    }
}

bool HvParser::NextToken()
{
    token_.clear();
    if (end_) return false;
    char c;
    for (;;) {
        c = Current();
        ++cursor_;
        // Current gives zero past the end of line_, so empty and used-up lines both lead to the
        // next read.
        if (c == '\0' || c == '\r') {
            if (!ReadLine()) {
                end_ = true;
                return false;
            }
            continue;
        }
        if (c == ' ' || c == '\t') continue;
        if (c == '/' && Current() == '/') {
            if (!ReadLine()) {
                end_ = true;
                return false;
            }
            continue;
        }
        if (c == '/' && Current() == '*') {
            ++cursor_;
            if (!SkipBlockComment()) {
                end_ = true;
                return false;
            }
            continue;
        }
        break;
    }

    if (c == '"') {
        size_t start = cursor_;
        while (cursor_ < line_.size() && line_[cursor_] != '"' && line_[cursor_] != '\r') ++cursor_;
        token_.assign(line_, start, cursor_ - start);
        if (cursor_ < line_.size()) ++cursor_; // the closing quote, or the carriage return
        return true;
    }

    size_t start = cursor_ - 1;
    while (cursor_ < line_.size() && line_[cursor_] != ' ' && line_[cursor_] != '\t' && line_[cursor_] != '\r')
        ++cursor_;
    token_.assign(line_, start, cursor_ - start);
    // Reads ahead when the token ends its line. A failed read leaves end_ unset, because this
    // token is still valid; the next call reports the end.
    if (cursor_ >= line_.size() || line_[cursor_] == '\r') {
        // The rest of a line after a carriage return is dropped.
        if (!ReadLine()) {
            line_.clear();
            cursor_ = 0;
        }
    }
    return true;
}
