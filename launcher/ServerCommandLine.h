// The server's command line from a template ("-e" text, the game's
// "dedicated" configuration or its "cmdline" key). The template is first split
// into words, then the tokens are replaced in each word: a value holding
// blanks (a session name) stays one argument, and no shell ever reads it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TokenValues {
    std::string ipAddress;
    int32_t gamePort = 0;
    std::string sessionName;
    int32_t sessionId = 0;
    std::string gameName;
    std::string playerName;
    std::string roomPassword;
    int32_t maxPlayers = 0;
};

// Words are separated by blanks and tabs; a double-quoted part keeps its
// blanks and loses its quotes ("a b"c is the word a bc). An unclosed quote
// runs to the end.
std::vector<std::string> SplitWords(const std::string& text);
// Replaces the nine tokens in one text. The template is scanned, never the
// result, so a value holding "%" is not expanded again; a "%" without a
// closing one ends the scan.
std::string ReplaceTokens(const std::string& text, const TokenValues& values);
// Both: split, then replace in each word.
std::vector<std::string> ServerArguments(const std::string& text, const TokenValues& values);
// "-e": the executable up to the first blank and the argument text from it.
void SplitExecute(const std::string& text, std::string& path, std::string& arguments);
