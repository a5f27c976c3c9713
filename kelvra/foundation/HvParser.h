// HvParser: line-buffered tokenizer for the game's plain-text formats (the mods
// files, the command line, the character and animation text files).
//
// Tokens are separated by blanks and tabs; a carriage return ends a line just as
// a line feed does, so CR/LF and LF files give the same tokens. "//" starts a
// line comment and "/*" a block comment that may span lines, but only where a
// token could begin ("a//b" is one token). A token that starts with a double
// quote runs to the next double quote or the end of its line; there are no
// escapes, and "" is an empty token. Lines are read whole, however long.
//
// The tokenizer never throws. ReadException is the one exception of the readers
// built on it, thrown when a token does not fit (a missing value, a bad number).
// The source stream is not owned.
#pragma once

#include <istream>
#include <string>

class HvParser {
public:
    class ReadException {};

    explicit HvParser(std::istream* source = nullptr);

    // Starts over on a new source: empty line, end flag cleared.
    void Reset(std::istream* source);
    // The next token into GetToken(); false with an empty token at the end of
    // the source (and at once on every later call).
    bool NextToken();

    const char* GetToken() const { return token_.c_str(); }
    size_t GetTokenLength() const { return token_.size(); }
    bool AtEnd() const { return end_; }
    // Number of the line the cursor is in (1 for the first), for messages.
    int GetLineNumber() const { return lineNumber_; }

private:
    bool ReadLine();
    char Current() const { return cursor_ < line_.size() ? line_[cursor_] : '\0'; }
    bool SkipBlockComment();

    std::istream* source_ = nullptr;
    bool end_ = false;
    std::string line_;
    size_t cursor_ = 0;
    std::string token_;
    int lineNumber_ = 0;
};
