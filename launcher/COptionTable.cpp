#include "launcher/COptionTable.h"

#include <cstring>

void CopyCut(char* buffer, size_t width, const std::string& text)
{
    if (!buffer || width == 0) return;
    const size_t n = std::min(text.size(), width - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

void COptionTable::Add(char* buffer, const char* shortName, const char* longName, const char* defaultText, int words,
                       size_t width, uint32_t flag)
{
    auto e = std::make_unique<COption>();
    e->buffer = buffer;
    e->shortName = std::string(shortName).substr(0, 30);
    e->longName = std::string(longName).substr(0, 30);
    e->words = words;
    e->width = width;
    e->flag = flag;
    CopyCut(buffer, width, defaultText ? defaultText : "");
    const int number = static_cast<int>(m_entries.size()) + 1;
    m_entries.emplace(number, std::move(e));
}

const COption* COptionTable::Find(const char* word) const
{
    if (!word) return nullptr;
    for (const auto& [number, e] : m_entries)
        if (e->shortName == word || e->longName == word) return e.get();
    return nullptr;
}

int COptionTable::ArgumentCount(const char* word) const
{
    const COption* e = Find(word);
    return e ? e->words : -1;
}

uint32_t COptionTable::Parse(const char* word, const char* text)
{
    const COption* e = Find(word);
    if (!e) return 0;
    if (text) {
        std::string t(text);
        if (!t.empty()) t.pop_back();
        CopyCut(e->buffer, e->width, t);
    }
    return e->flag;
}
