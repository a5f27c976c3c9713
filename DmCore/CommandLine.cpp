#include "DmCore/CommandLine.h"

#include <unistd.h>

namespace client {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Quoted(const std::string& a)
{
    if (!a.empty() && a.find_first_of(" \t\"") == std::string::npos) return a;
    std::string q = "\"";
    for (char c : a) {
        if (c == '"') q += '\\';
        q += c;
    }
    return q + "\"";
}

} // namespace

bool SplitCommandLine(std::string_view text, std::vector<std::string>& tokens)
{
    tokens.clear();
    constexpr auto npos = std::string_view::npos;
    // A line that starts with a quoted program path (the form the client
    // builds, and Windows' own) looks for its first switch after the path:
    // a '-' or '+' in an install folder ("/opt/my-games/") would otherwise
    // start a token whose quotes pair with the next switch's, failing the line.
    size_t from = text.find_first_not_of(" \t");
    if (from != npos && text[from] == '"') {
        const size_t pathEnd = text.find('"', from + 1);
        from = pathEnd == npos ? 0 : pathEnd + 1;
    } else {
        from = 0;
    }
    size_t pos = text.find_first_of("+-", from);
    if (pos == npos) return false;
    bool first = true;
    while (pos != npos) {
        const size_t open = first ? text.find('"') : text.find('"', pos);
        size_t close = npos;
        if (open != npos) {
            close = text.find('"', open + 1);
            if (close == npos) {
                tokens.clear();
                return false;
            }
        }
        auto quoted = [&](size_t i) { return open != npos && i > open && i < close; };
        const char kind = text[pos];
        size_t end = pos + 1;
        for (; end < text.size(); ++end) {
            const char c = text[end];
            const bool ends = kind == '-' ? c == '-' : (c == '+' || c == '-');
            if (ends && !quoted(end)) break;
        }
        tokens.emplace_back(text.substr(pos, end - pos));
        pos = end < text.size() ? end : npos;
        first = false;
    }
    return true;
}

std::string TokenName(std::string_view token)
{
    if (token.empty()) return {};
    std::string_view rest = token.substr(1);
    size_t blank = 0;
    while (blank < rest.size() && !IsBlank(rest[blank])) ++blank;
    return std::string(rest.substr(0, blank));
}

std::string TokenArguments(std::string_view token)
{
    size_t blank = 0;
    while (blank < token.size() && !IsBlank(token[blank])) ++blank;
    if (blank >= token.size()) return {};
    size_t a = blank, b = token.size();
    while (a < b && IsBlank(token[a])) ++a;
    while (b > a && IsBlank(token[b - 1])) --b;
    return std::string(token.substr(a, b - a));
}

bool HandOffLineAcceptable(std::string_view text)
{
    std::vector<std::string> tokens;
    if (!SplitCommandLine(text, tokens)) return true; // no switch of it would be handled
    bool user = false, password = false;
    for (const std::string& t : tokens) {
        if (t[0] != '+') continue;
        const std::string key = "+" + TokenName(t);
        user = user || key == "+user";
        password = password || key == "+pswd";
    }
    return !password || user;
}

std::string ProgramHostPath(const char* fallback)
{
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string(fallback ? fallback : "");
}

std::string WindowsProgramPath(const std::string& host)
{
    std::string windows = "C:" + host;
    for (char& c : windows)
        if (c == '/') c = '\\';
    return windows;
}

std::string ProgramCommandLine(const std::string& host, const std::vector<std::string>& arguments)
{
    std::string line = "\"" + host + "\"";
    for (const std::string& a : arguments) line += " " + Quoted(a);
    return line;
}

} // namespace client
