// CLauncherError: the launcher's current error code and the table from code
// to the text printed for it. Router failure answers bring codes of the
// service that are looked up in the same table. Operators' scripts read these
// texts: they stay exactly as written.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class CLauncherError {
public:
    // The text of a code the table does not know (also 0).
    static constexpr const char* NotRegistered = "ERR_CODE_NOTREGISTERED";

    // Empty; Fill adds the launcher's table.
    CLauncherError() = default;
    void Fill();
    // Keeps the first text given for a code.
    void Add(int32_t code, const char* text) { m_texts.emplace(code, text); }
    const char* Text(int32_t code) const;
    const char* CurrentText() const { return Text(m_code); }
    int32_t Code() const { return m_code; }
    void SetCode(int32_t code) { m_code = code; }
    // A non-zero code becomes the current one; the report of the current code,
    // "\n\nSentrel: Error\n - <text>\n\n"; gives back the current code.
    int32_t Report(int32_t code, std::string& out);
    size_t Size() const { return m_texts.size(); }

private:
    int32_t m_code = 0;
    std::map<int32_t, const char*> m_texts;
};
