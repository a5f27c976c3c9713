// The server command line: the first line is the template, the next ones the
// session name, the player name and the game name. A template without "%"
// stays as it is; no word of the result holds a blank that neither the
// template's quotes nor a value brought.
#include "launcher/ServerCommandLine.h"

#include <cstdlib>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096) return 0;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::string templ;
    TokenValues v;
    std::getline(in, templ);
    std::getline(in, v.sessionName);
    std::getline(in, v.playerName);
    std::getline(in, v.gameName);
    v.gamePort = 27015;
    v.sessionId = -3;
    const std::string out = ReplaceTokens(templ, v);
    if (templ.find('%') == std::string::npos && out != templ) std::abort();
    const std::vector<std::string> words = ServerArguments(templ, v);
    const bool quotes = templ.find('"') != std::string::npos;
    const bool blankValues = (v.sessionName + v.playerName + v.gameName).find_first_of(" \t") != std::string::npos;
    if (!quotes && !blankValues)
        for (const std::string& w : words)
            if (w.find_first_of(" \t") != std::string::npos) std::abort();
    return 0;
}
