// COptionTable: the launcher's command-line options, in the order they were
// added. Each entry writes its text into a destination buffer owned by the
// caller, never more than the buffer's width minus its terminating zero.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

struct COption {
    char* buffer = nullptr;
    std::string shortName; // up to 30 characters
    std::string longName;
    int words = 0; // argument words: 0, 1 or 6
    size_t width = 0; // of the buffer, terminating zero included
    uint32_t flag = 0;
};

class COptionTable {
public:
    // Copies the default text into the buffer (cut to fit).
    void Add(char* buffer, const char* shortName, const char* longName, const char* defaultText, int words,
             size_t width, uint32_t flag);
    // The number of argument words of the first entry named word; -1 for no
    // entry or a null word.
    int ArgumentCount(const char* word) const;
    // The first entry named word takes text (none: no argument): a non-empty
    // text loses its last character (the blank the collector added), then is
    // copied, cut to the buffer. The entry's flag, 0 when none matches.
    uint32_t Parse(const char* word, const char* text);
    size_t Size() const { return m_entries.size(); }

private:
    const COption* Find(const char* word) const;
    std::map<int, std::unique_ptr<COption>> m_entries;
};

// Copies text into a buffer of width characters, cut so that it stays
// terminated.
void CopyCut(char* buffer, size_t width, const std::string& text);
