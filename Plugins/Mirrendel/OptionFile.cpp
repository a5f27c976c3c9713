#include "Mirrendel/OptionFile.h"

#include "Brasswick/StringScrambler.h"

#include <algorithm>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include "core/DebugOutput.h"
#include "core/PathMapper.h"

namespace mirrendel {

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; }

bool SameText(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string Trimmed(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t\r") + 1 - a);
}

int Clamp(int v) { return std::clamp(v, 0, kOptionCoordinateLimit); }
} // namespace

void ReportOptionFile(const std::string& line)
{
    static std::mutex lock;
    static std::set<std::string> said;
    {
        std::lock_guard lk(lock);
        if (!said.insert(line).second) return;
    }
    OutputDebugStringA(("Lobby: " + line + "\n").c_str());
}

bool COptionFile::Open(const std::string& path, const std::string& language, bool scrambled)
{
    const std::string host = core::ToHostPath(path);
    std::ifstream in(host, std::ios::binary);
    if (!in) return false;
    // One byte past the bound tells a file that is larger.
    std::string contents(kOptionFileLimit + 1, '\0');
    in.read(contents.data(), static_cast<std::streamsize>(contents.size()));
    contents.resize(static_cast<size_t>(in.gcount()));
    if (contents.size() > kOptionFileLimit) {
        ReportOptionFile("option file " + host + " is larger than " + std::to_string(kOptionFileLimit >> 20) +
                         " MiB; it is not read");
        return false;
    }
    if (scrambled) scrambler::ScrambleBytes(contents);
    const auto bad = std::find_if(contents.begin(), contents.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c < 0x20 && (c < 0x09 || c > 0x0D) && c != 0x1A;
    });
    if (bad != contents.end()) {
        ReportOptionFile("option file " + host + " is damaged (a byte no text holds at offset " +
                         std::to_string(bad - contents.begin()) + "); it is not read");
        return false;
    }
    m_path = path;
    OpenText(contents, language);
    return true;
}

void COptionFile::OpenText(const std::string& contents, const std::string& language)
{
    m_contents = contents + " ";
    m_language = language;
    m_position = 0;
}

void COptionFile::Close()
{
    m_contents.clear();
    m_position = 0;
}

bool COptionFile::FindSection(const std::string& name)
{
    const size_t at = m_contents.find("[" + name + "]");
    if (at == std::string::npos) {
        m_position = m_contents.size();
        return false;
    }
    m_position = at + name.size() + 2;
    return true;
}

std::string COptionFile::NextToken()
{
    for (;;) {
        while (m_position < m_contents.size() && IsBlank(m_contents[m_position])) ++m_position;
        if (m_position >= m_contents.size()) return {};
        if (m_contents[m_position] != ';') break;
        while (m_position < m_contents.size() && m_contents[m_position] != '\n') ++m_position;
    }
    const size_t start = m_position;
    while (m_position < m_contents.size() && !IsBlank(m_contents[m_position])) ++m_position;
    std::string token = m_contents.substr(start, m_position - start);
    std::replace(token.begin(), token.end(), '|', ' ');
    return token;
}

int COptionFile::NextNumber()
{
    const std::string token = NextToken();
    if (token.empty()) return 0;
    long long value = 0;
    for (char c : token) {
        if (c < '0' || c > '9') return 0;
        value = std::min<long long>(value * 10 + (c - '0'), 0x7FFFFFFF);
    }
    return static_cast<int>(value);
}

RECT COptionFile::NextRect()
{
    RECT r;
    r.left = Clamp(NextNumber());
    r.top = Clamp(NextNumber());
    r.right = Clamp(NextNumber());
    r.bottom = Clamp(NextNumber());
    return r;
}

COptionFile::Kind COptionFile::NextKind()
{
    const std::string token = NextToken();
    static const char* const names[] = {"TEXT", "EDIT", "CHECKBOX", "COMBOBOX", "OPTION"};
    for (int i = 0; i < 5; ++i)
        if (token == names[i]) return static_cast<Kind>(i);
    return KindBad;
}

std::string COptionFile::ProfileValue(const std::string& section, const std::string& key) const
{
    std::istringstream lines(m_contents);
    std::string line;
    bool inSection = false;
    while (std::getline(lines, line)) {
        const std::string t = Trimmed(line);
        if (!t.empty() && t.front() == '[') {
            const size_t close = t.find(']');
            inSection = close != std::string::npos && SameText(t.substr(1, close - 1), section);
            continue;
        }
        if (!inSection) continue;
        const size_t eq = t.find('=');
        if (eq != std::string::npos && SameText(Trimmed(t.substr(0, eq)), key)) return Trimmed(t.substr(eq + 1));
    }
    return {};
}

std::string COptionFile::LookUpText(const std::string& token) const
{
    if (token.empty()) return {};
    // The token came through the tokenizer: its spaces were '|' in the file.
    std::string section = token;
    std::replace(section.begin(), section.end(), ' ', '|');
    std::string text = ProfileValue(section, m_language);
    if (text.empty()) text = ProfileValue(section, "en");
    if (text.size() > 511) text.resize(511);
    std::replace(text.begin(), text.end(), '|', ' ');
    return text;
}

} // namespace mirrendel
