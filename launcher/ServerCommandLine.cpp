#include "launcher/ServerCommandLine.h"

#include <string_view>

std::vector<std::string> SplitWords(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

std::string ReplaceTokens(const std::string& text, const TokenValues& v)
{
    const std::pair<std::string_view, std::string> tokens[] = {
        {"%IPADDRESS%", v.ipAddress},
        {"%GAMEPORT%", std::to_string(v.gamePort)},
        {"%SESSIONNAME%", v.sessionName},
        {"%SESSIONID%", std::to_string(v.sessionId)},
        {"%GAMENAME%", v.gameName},
        {"%PLAYERNAME%", v.playerName},
        {"%ROOMNAME%", v.sessionName},
        {"%ROOMPASSWORD%", v.roomPassword},
        {"%MAXPLAYERS%", std::to_string(v.maxPlayers)},
    };
    // Each token's occurrences are found in the template and replaced in the
    // result at once, so the result is built from the template left to right:
    // a value is never scanned. Candidates come from the template's scan.
    std::vector<bool> wanted(std::size(tokens), false);
    for (size_t pos = 0;;) {
        const size_t a = text.find('%', pos);
        if (a == std::string::npos) break;
        const size_t b = text.find('%', a + 1);
        if (b == std::string::npos) break;
        const std::string_view cand(text.data() + a, b - a + 1);
        for (size_t i = 0; i < std::size(tokens); ++i)
            if (tokens[i].first == cand) wanted[i] = true;
        pos = b + 1;
    }
    std::string out;
    for (size_t i = 0; i < text.size();) {
        bool hit = false;
        if (text[i] == '%')
            for (size_t t = 0; t < std::size(tokens); ++t)
                if (wanted[t] && std::string_view(text).substr(i, tokens[t].first.size()) == tokens[t].first) {
                    out += tokens[t].second;
                    i += tokens[t].first.size();
                    hit = true;
                    break;
                }
        if (!hit) out += text[i++];
    }
    return out;
}

std::vector<std::string> ServerArguments(const std::string& text, const TokenValues& values)
{
    std::vector<std::string> words = SplitWords(text);
    for (std::string& w : words) w = ReplaceTokens(w, values);
    return words;
}

void SplitExecute(const std::string& text, std::string& path, std::string& arguments)
{
    const size_t blank = text.find(' ');
    path = text.substr(0, blank).substr(0, 254);
    arguments = blank == std::string::npos ? std::string() : text.substr(blank).substr(0, 254);
}
