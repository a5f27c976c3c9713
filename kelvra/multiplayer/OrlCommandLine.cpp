/*
 * Turns the start-up text into one OrlCommandLine value in a single pass over its tokens. Parse
 * drives the parser, and the helpers above it pull a keyword's arguments from that same parser, so
 * reading an argument also moves the token that the following keyword tests look at. A missing
 * argument is thrown as an exception out of the helpers and becomes the failed flag in Parse,
 * which does not let that exception reach its caller.
 */
#include "multiplayer/OrlCommandLine.h"

#include <charconv>
#include <cstdlib>
#include <sstream>
#include <strings.h>

#include "foundation/HvParser.h"
#include "framework/HvGameStateMgr.h"

namespace {

// The next token, or ReadException at the end of the text.
std::string Argument(HvParser& parser)
{
    // Throwing lets one catch in Parse end the whole scan, however deep in a keyword's arguments
    // the text runs out.
    if (!parser.NextToken()) throw HvParser::ReadException();
    return std::string(parser.GetToken(), parser.GetTokenLength());
}

// A file name typed the Linux way ("mission/yard.mis") in the Windows form
// every other name of the game takes, so the path mapper and the data tables
// see one spelling.
std::string FileArgument(HvParser& parser)
{
    std::string name = Argument(parser);
    for (char& c : name)
        if (c == '/') c = '\\';
    return name;
}

} // namespace

OrlCommandLine OrlCommandLine::Parse(const char* text)
{
    OrlCommandLine out;
    // Null and empty text both give the defaults, with failed still false.
    if (!text || !*text) return out;
    // The parser is handed a pointer to this stream, so the stream is declared first and is
    // destroyed last.
    std::istringstream stream{std::string(text)};
    HvParser parser(&stream);
    // Looks at the parser's current token on each call, so its answer can change within one pass
    // once an argument has been read.
    auto is = [&parser](const char* keyword) { return strcasecmp(parser.GetToken(), keyword) == 0; };
    try {
        while (parser.NextToken()) {
            if (is("-mission")) {
                out.missionName = FileArgument(parser);
                out.flags |= HvGameStateMgr::kFlagMission;
            }
            if (is("-toe")) {
                out.toeName = FileArgument(parser);
                out.flags |= HvGameStateMgr::kFlagToe;
            }
            if (is("-server")) out.flags |= HvGameStateMgr::kFlagServer;
            if (is("-client")) {
                // A trailing "-client" leaves this flag set with an empty clientHost and failed
                // true, so test failed before acting on the flags.
                out.flags |= HvGameStateMgr::kFlagClient;
                out.clientHost = Argument(parser);
            }
            if (is("-password")) {
                std::string password = Argument(parser);
                out.password.swap(password);
                out.hasPassword = true;
            }
            // Read without the slash change, since this path is opened as typed and not looked up
            // as a game name.
            if (is("-passwordfile")) out.passwordFile = Argument(parser);
            if (is("-buildbinary")) out.flags |= HvGameStateMgr::kFlagBuildBinary;
            if (is("voxeltest")) {
                // All seven are read before any is kept: a short list sets nothing.
                std::string v[7];
                for (std::string& s : v) s = Argument(parser);
                for (int i = 0; i < 4; ++i) out.voxelFloats[i] = static_cast<float>(std::atof(v[i].c_str()));
                out.voxelSteps = std::atoi(v[4].c_str());
                out.voxelLineChecks = std::atoi(v[5].c_str());
                out.voxelWrite = std::atoi(v[6].c_str()) != 0;
                out.flags |= HvGameStateMgr::kFlagVoxelTest;
            }
            if (is("replay")) {
                out.replayFile = FileArgument(parser);
                out.flags |= HvGameStateMgr::kFlagReplay;
            }
            if (is("+stencil")) out.flags |= HvGameStateMgr::kFlagStencil;
            if (is("-exit-at-end")) out.exitAtEnd = true;
            if (is("-port")) {
                const std::string text = Argument(parser);
                unsigned value = 0;
                const char* end = text.data() + text.size();
                const auto [at, error] = std::from_chars(text.data(), end, value);
                // The whole word must be a number in range: "7777" gives port 7777, while "7777x"
                // stops before the end, "70000" is above kMaxPort and a number too large for
                // unsigned reports an error. These last three give port 0 and badPort true. A
                // later valid "-port" clears badPort again.
                const bool ok = error == std::errc() && at == end && value >= 1 && value <= kMaxPort;
                out.port = ok ? static_cast<uint16_t>(value) : 0;
                out.badPort = !ok;
            }
        }
    } catch (const HvParser::ReadException&) {
        out.failed = true;
    }
    return out;
}

void OrlCommandLine::ForgetPassword()
{
    // The bytes are overwritten before clear(), because afterwards the string has length zero and
    // the loop would visit nothing.
    for (char& c : password) c = '\0';
    password.clear();
    hasPassword = false;
}
