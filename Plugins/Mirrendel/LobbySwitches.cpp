#include "Mirrendel/LobbySwitches.h"

namespace mirrendel {

namespace {
bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && Blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && Blank(s.back())) s.remove_suffix(1);
    return s;
}
} // namespace

std::vector<LobbySwitch> SplitLobbySwitches(std::string_view text)
{
    std::vector<LobbySwitch> out;
    size_t from = 0;
    while (from <= text.size()) {
        size_t plus = text.find('+', from);
        if (plus == std::string_view::npos) plus = text.size();
        const std::string_view piece = Trim(text.substr(from, plus - from));
        from = plus + 1;
        if (piece.empty()) continue;
        size_t blank = 0;
        while (blank < piece.size() && !Blank(piece[blank])) ++blank;
        if (blank == piece.size()) continue; // a switch without a value matches nothing
        std::string_view value = Trim(piece.substr(blank));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        out.emplace_back(std::string(piece.substr(0, blank)), std::string(value));
    }
    return out;
}

} // namespace mirrendel
