// OrlCommandLine: the game's start-up switches read from the command line.
//
// The text is cut into tokens by HvParser (blanks separate, a double-quoted
// token may hold blanks, // and /* */ comments are skipped). Each token is
// tested against the keywords below in this fixed order, without regard to
// case; a keyword's arguments are further tokens, and the tests after it in
// the same pass compare its last argument, not the keyword ("-toe -server"
// names the organisation file "-server" and also sets the server flag).
//
//   -mission <name>   mission name, flag 0x1
//   -toe <file>       organisation file, flag 0x2
//   -server           flag 0x80
//   -client <host>    flag 0x100 (set before the host is read)
//   -password <text>  the join password
//   -passwordfile <path>  the join password from the first line of a file,
//                     for a password that must not stand on a command line
//                     every user of the machine can read
//   -buildbinary      flag 0x800
//   voxeltest a b c d m n w   four decimals, three whole numbers (atof/atoi:
//                     no number gives 0), w non-zero is on; flag 0x8
//   replay <file>     the replay to play, flag 0x4
//   +stencil          flag 0x10
//   -port <number>    the game port a host takes (1 to 65533; the TCP port
//                     is two above it, HvGameInfoMgr::TcpPortFor); a word
//                     that is no such number is ignored with badPort set
//   -exit-at-end      a command-line mission ends the program at its end,
//                     with the mission's result code (for scripts and tests)
//
// The file names of -mission, -toe and replay take '\' for every '/'.
// A keyword whose argument is missing ends the parse with an error; what was
// stored before stays. Tokens that match nothing are ignored.
#pragma once

#include <cstdint>
#include <string>

struct OrlCommandLine {
    // The highest "-port": its TCP port, two above, must still be a port.
    static constexpr unsigned kMaxPort = 65533;
    uint32_t flags = 0;
    std::string missionName;
    std::string toeName;
    std::string clientHost;
    bool hasPassword = false;
    std::string password;
    std::string passwordFile;
    std::string replayFile;
    float voxelFloats[4] = {0, 0, 0, 0};
    int32_t voxelSteps = 0;
    int32_t voxelLineChecks = 0;
    bool voxelWrite = false;
    bool exitAtEnd = false;
    // "-port": 0 when none was given (or it was no port).
    uint16_t port = 0;
    bool badPort = false;
    // True when a missing argument ended the parse.
    bool failed = false;

    static OrlCommandLine Parse(const char* text);

    // Wipes the password's bytes.
    void ForgetPassword();
};
