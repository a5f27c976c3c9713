/*
 * Cuts two kinds of text into their parts with string views and copies only the parts that are
 * kept. Neither parser reports an error: SplitLobbySwitches drops the pieces it cannot use, while
 * ParseJoinText fills a request whose keysValid the caller has to look at before using the keys.
 */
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
    // A text ending in '+' brings from to text.size(), where substr is still allowed and gives an
    // empty piece; the next round's from is past the end and stops the loop.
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

JoinRequest ParseJoinText(std::string_view text)
{
    JoinRequest out;
    std::vector<std::string_view> pieces;
    size_t from = 0;
    while (true) {
        const size_t bar = text.find('|', from);
        pieces.push_back(text.substr(from, bar == std::string_view::npos ? std::string_view::npos : bar - from));
        if (bar == std::string_view::npos) break;
        from = bar + 1;
    }
    // A lone number stays a game key, since an id needs a key before it. A tail such as "12x" is
    // still removed from the keys, with id 0.
    if (pieces.size() > 1 && !pieces.back().empty() && pieces.back()[0] >= '0' && pieces.back()[0] <= '9') {
        long id = 0;
        for (char c : pieces.back()) {
            if (c < '0' || c > '9') {
                id = 0;
                break;
            }
            // Tested before multiplying, so id cannot overflow: with id 214748364 a final 7 is
            // accepted (2147483647), a final 8 is not.
            if (id > (0x7FFFFFFFL - (c - '0')) / 10) {
                id = 0;
                break;
            }
            id = id * 10 + (c - '0');
        }
        out.sessionId = id;
        pieces.pop_back();
    }
    out.chain = pieces.size() > 1;
    out.keysValid = true;
    for (std::string_view p : pieces) {
        std::string key(p);
        if (key.empty()) out.keysValid = false;
        for (char& c : key) {
            const bool word = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
            if (!word) out.keysValid = false;
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        out.gameKeys.push_back(std::move(key));
    }
    return out;
}

} // namespace mirrendel
