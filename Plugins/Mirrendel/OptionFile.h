// A game option file ("<game>.gsc"): plain text read whole, with a small
// tokenizer over it and the file's own texts looked up as in a private
// profile (section = the text's token, key = the language code, else "en").
//
// Tokens are separated by blanks; a token that begins with ';' starts a
// comment to the end of its line; '|' stands for a space inside a token. A
// number is a token of decimal digits only, anything else reads 0.
// Rectangles are clamped to 0..4096: the files come with games.
//
// An option file is a few kilobytes of text: one larger than
// kOptionFileLimit, or holding a byte no text holds (a control byte other
// than tab, line feed, vertical tab, form feed, carriage return or the
// end-of-file mark 0x1A), is refused by name and not read, as the profile
// reader does; the bound is this reader's own choice (the sample is 3 KB).
#pragma once

#include "win/WindowTree.h"

#include <cstddef>
#include <string>

namespace mirrendel {

inline constexpr int kOptionCoordinateLimit = 4096;
inline constexpr size_t kOptionFileLimit = 1u << 20;

// A line about an option file to the debug output, each text once a process:
// the list's tooltips read the file again at every hover.
void ReportOptionFile(const std::string& line);

class COptionFile {
public:
    enum Kind { KindText = 0, KindEdit, KindCheckBox, KindComboBox, KindOption, KindBad = -1 };

    // False (and the file named in a line when it is there but refused)
    // when it cannot be read as an option file.
    bool Open(const std::string& path, const std::string& language, bool scrambled = false);
    // The contents given directly (tests, the fuzz target).
    void OpenText(const std::string& contents, const std::string& language);
    void Close();
    bool FindSection(const std::string& name);
    std::string NextToken();
    int NextNumber();
    RECT NextRect();
    Kind NextKind();
    // The file's text for the token: the language's, else English, else empty;
    // at most 511 characters, '|' read as a space.
    std::string LookUpText(const std::string& token) const;
    bool AtEnd() const { return m_position >= m_contents.size(); }
    const std::string& Language() const { return m_language; }

private:
    std::string ProfileValue(const std::string& section, const std::string& key) const;

    std::string m_path, m_language, m_contents;
    size_t m_position = 0;
};

} // namespace mirrendel
