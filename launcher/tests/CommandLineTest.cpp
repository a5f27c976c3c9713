// The command line, run as operators run it: the program as a subprocess, its
// exit code and its standard output compared with the texts they rely on.
#include "CorvaneBuildPaths.h"
#include "RunProgram.h"
#include "launcher/CLauncher.h"
#include "LauncherFakes.h"

#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <regex>

namespace {
// Every run of the Argv table is expected to begin with this text, whatever its arguments; the
// rows hold what follows it.
const std::string kBanner =
    "\nSentrel v1.4.2  Dedicated game server launcher\nRegisters a dedicated game session and runs the game's "
    "server.\n\n";
const std::string kUsage = "\nUsage: Sentrel -g <UGLY GAME NAME> {optional arguments}\n\n\n"
                           "Optionals arguments description\n"
                           "-------------------------------\n\n"
                           "-s, --session  id=[session id] name=[session name] password=[password]\n"
                           "               maxplayers=[max players in session]\n"
                           "               maxvisitors=[max visitors in session]\n"
                           "               version=[game version]\n"
                           "-u, --username [player's username]\n"
                           "-p, --password [player's password]\n"
                           "-e, --execute  \"[server executable]\"\n"
                           "-i, --useip    [local|internet|<your ip address>]\n"
                           "-h, --help     Print this help.\n\n";
// Frames a message as the launcher prints an error, with two line ends on either side, so the
// table names just the message.
std::string Report(const char* text) { return std::string("\n\nSentrel: Error\n - ") + text + "\n\n"; }
// The lines end in a carriage return and a line feed here, unlike the usage text. The build line
// that closes the real output is left out because it differs from build to build; the test checks
// it by pattern and cuts it.
const std::string kVersion = "\n\n--- Begin Module Version Output ---\r\n\r\n"
                             " - library: libtqconnect  -> version: 1018\r\n"
                             " - library: libtqlauncher  -> version: 1017\r\n"
                             " - library: libtqsocket  -> version: 1018\r\n"
                             " - library: libtqutility  -> version: 1017\r\n"
                             "\r\n--- End Module Version Output ---\r\n\r\n";
const std::string kStar = "***************************************************************************\n";
const std::string kNotice = "********************************** NOTICE *********************************\n";
const std::string kDeprecated = "*  The -l and --lan command line option are supported but deprecated,     *\n"
                                "*  please read the readme file.                                           *\n";
const std::string kInit = "\nInitializing...\n";
const std::string kNoData = Report("Could not download game information file properly.");
const std::string kNoClient = Report("No game-service client was detected.");

struct ArgvCase {
    std::vector<std::string> args;
    int code;
    std::string out; // after the banner; "<VERSION>" stands for the version output
};
// GoogleTest prints a failing parameter with this; the brackets keep empty words and words with
// blanks apart.
std::ostream& operator<<(std::ostream& os, const ArgvCase& c)
{
    for (const std::string& a : c.args) os << '[' << a << ']';
    return os;
}

class Argv : public ::testing::TestWithParam<ArgvCase> {};

TEST_P(Argv, ExitCodeAndStandardOutput)
{
    // A new empty folder as CORVANE_HOME gives each run an empty registry store, so a client
    // installed for the person running the tests cannot change the output.
    testsupport::TempFolder home("sentrel-argv");
    const ProgramResult r =
        RunProgram(SENTREL_PROGRAM, GetParam().args, {"CORVANE_HOME=" + home.path, "PATH=/usr/bin:/bin"});
    EXPECT_EQ(r.code, GetParam().code);
    // An ASSERT, because the cut below makes sense only after a matching banner.
    ASSERT_EQ(r.out.substr(0, kBanner.size()), kBanner);
    std::string rest = r.out.substr(std::min(r.out.size(), kBanner.size()));
    std::string want = GetParam().out;
    if (const size_t at = want.find("<VERSION>"); at != std::string::npos) {
        // The build's date and time end the version output.
        static const std::regex built("Last build : [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4} at [0-9]{2}:[0-9]{2}:[0-9]{2}\n");
        // Cuts the build line, its line end included, out of the real output after matching it;
        // then the fixed version text takes the place of the 9 characters of the mark. What is
        // left can be compared whole.
        const size_t cut = rest.find("Last build : ");
        ASSERT_NE(cut, std::string::npos) << rest;
        const size_t end = rest.find('\n', cut);
        EXPECT_TRUE(std::regex_match(rest.substr(cut, end - cut + 1), built)) << rest;
        rest.erase(cut, end - cut + 1);
        want.replace(at, 9, kVersion);
    }
    EXPECT_EQ(rest, want);
}

// The codes tell the refusals apart: 61 for the number of words, 72 for no game option, 60 for a
// word that does not fit. One word passes the count when it asks for the version; sixteen are too
// many. When help and version are both asked for, help wins. Rows that get past the command line
// print the Initializing line and still exit with 0 when the configuration then fails, so the text
// alone shows that failure.
INSTANTIATE_TEST_SUITE_P(
    Table, Argv,
    ::testing::Values(
        ArgvCase{{}, 61, kUsage + Report("Invalid number of arguments.")},
        ArgvCase{{"-h"}, 61, kUsage + Report("Invalid number of arguments.")},
        ArgvCase{{"-g"}, 61, kUsage + Report("Invalid number of arguments.")},
        ArgvCase{{"-v"}, 0, "<VERSION>"}, ArgvCase{{"--version"}, 0, "<VERSION>"},
        ArgvCase{{"-g", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o"},
                 61,
                 kUsage + Report("Invalid number of arguments.")},
        ArgvCase{{"-u", "alice"}, 72, kUsage + Report("You must specify the game name with the -g or --game option.")},
        ArgvCase{{"-g", "Kelvra", "-h"}, 0, kUsage}, ArgvCase{{"--game", "Kelvra", "--help"}, 0, kUsage},
        ArgvCase{{"-g", "Kelvra", "-v", "-h"}, 0, kUsage}, ArgvCase{{"-g", "Kelvra", "-v"}, 0, "<VERSION>"},
        ArgvCase{{"-g", "Kelvra", "extra"}, 60, Report("Invalid argument was supplied.")},
        ArgvCase{{"-g", "Kelvra", "-s", "name=x", "maxplayers=4", "-h"}, 0, kUsage},
        ArgvCase{{"-s", "1", "2", "3", "4", "5", "6", "7", "-g", "Kelvra"}, 60, Report("Invalid argument was supplied.")},
        // The pending count is replaced by the next option's: "-g" leaves no
        // room for "name=x".
        ArgvCase{{"-s", "-g", "Kelvra", "name=x", "-h"}, 60, Report("Invalid argument was supplied.")},
        ArgvCase{{"-s", "name=x", "-g", "Kelvra", "-h"}, 0, kUsage},
        // "-g" as another option's word satisfies the check, and names no game.
        ArgvCase{{"-s", "-g"}, 60, Report("Invalid argument was supplied.")},
        ArgvCase{{"-g", "../../etc"}, 60, Report("Invalid argument was supplied.")},
        ArgvCase{{"-g", "Kel vra"}, 60, Report("Invalid argument was supplied.")},
        // Past the command line: neither APPDATA nor an installed client
        // here, so no profile root.
        ArgvCase{{"-g", "Kelvra"}, 0, kInit + kNoClient},
        ArgvCase{{"-g", "Kelvra", "-u", "alice", "-p", "x", "-n"}, 0, kInit + kNoClient},
        ArgvCase{{"-g", "Kelvra", "-l", "10.1.2.3"}, 0, "\n" + kNotice + kDeprecated + kStar + "\n" + kInit + kNoClient},
        ArgvCase{{"-g", "Kelvra", "-l", "-n"}, 0, "\n" + kNotice + kDeprecated + kStar + "\n" + kInit + kNoClient},
        ArgvCase{{"-g", "Kelvra", "-l", "lan", "-i", "local"},
                 0,
                 "\n" + kNotice +
                     "*  You specified the \"LAN\" command line option with the \"IP\" command      *\n"
                     "*  line option. The -i and --useip command line option supersede the      *\n"
                     "*  -l and --lan command line option.                                      *\n"
                     "*                                                                         *\n" +
                     kDeprecated + kStar + "\n" + kInit + kNoClient}));

// The profile root from APPDATA alone: the configuration goes on and finds
// no service files there.
TEST(CommandLine, AppDataAloneIsAProfileRoot)
{
    // The same folder serves as registry store and as APPDATA. It is empty, so the run gets one
    // step further than with neither and reports the missing data, still with code 0.
    testsupport::TempFolder home("sentrel-appdata");
    const ProgramResult r = RunProgram(SENTREL_PROGRAM, {"-g", "Kelvra"},
                                       {"CORVANE_HOME=" + home.path, "PATH=/usr/bin:/bin", "APPDATA=" + home.path});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, kBanner + kInit + kNoData);
}

// The password word is blanked in the process's own argument memory.
TEST(CommandLine, PasswordWordIsBlanked)
{
    // In process, since a subprocess's argument memory could not be looked at afterwards.
    FakeHost host;
    FakeServices services;
    std::vector<std::string> words{"Sentrel", "-g", "Kelvra", "-p", "hunter2", "-h"};
    std::vector<char*> argv;
    // Main gets pointers into the strings themselves, so what it overwrites shows in words.
    for (std::string& w : words) argv.push_back(w.data());
    EXPECT_EQ(CLauncher::Main(int(argv.size()), argv.data(), host, services), 0);
    // c_str() stops at the first zero, so this line would pass with just the first letter cleared;
    // the next one compares all seven characters, as the string keeps its length.
    EXPECT_EQ(std::string(words[4].c_str()), "");
    EXPECT_EQ(words[4], std::string(7, '\0'));
    EXPECT_EQ(host.out.find("hunter2"), std::string::npos);
    EXPECT_EQ(host.pauses, 1);
}
} // namespace

#include "ConfigFixture.h"

namespace {
// The command line's words reach the configuration: in process, over the
// sample files, stopped before the router is contacted.
struct ReachCase {
    std::vector<std::string> args;
    std::string printed; // after "Initializing...\n"
};
std::ostream& operator<<(std::ostream& os, const ReachCase& c)
{
    for (const std::string& a : c.args) os << '[' << a << ']';
    return os;
}
// Joins the sample files with a table parameter; SetUp runs anew for each row.
class CommandLineReaches : public ConfigFixture, public ::testing::WithParamInterface<ReachCase> {};
TEST_P(CommandLineReaches, TheConfiguration)
{
    // Without a stored nick, a row that gives no -u runs as the guest, who needs no password.
    Write("Core/Tq.cfg", "");
    host.stop = true;
    std::vector<std::string> words{"Sentrel"};
    words.insert(words.end(), GetParam().args.begin(), GetParam().args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    EXPECT_EQ(CLauncher::Main(int(argv.size()), argv.data(), host, services), 0);
    // Searched for, not expected at the start, because the banner and, for -l, the notice come
    // before it; 17 is the length of the marker with its two line ends.
    const size_t at = host.out.find("\nInitializing...\n");
    ASSERT_NE(at, std::string::npos) << host.out;
    EXPECT_EQ(host.out.substr(at + 17), GetParam().printed);
}
const std::string kError = "\n\nSentrel: Error\n - ";
// The address line comes before the error in the refused rows: the address mode is settled before
// user name, session words and router address are refused. An option followed by another option
// has no word, so -u before -g gives an empty name, and -l alone gives the local address. With
// both -l and -i, the mode of -i is taken.
INSTANTIATE_TEST_SUITE_P(
    Words, CommandLineReaches,
    ::testing::Values(
        ReachCase{{"-u", "-g", "Kelvra"}, "Using external ip address.\n" + kError + "Invalid username was supplied.\n\n"},
        ReachCase{{"-g", "Kelvra", "-u", "bob", "-p", "pw", "-u", "alice"}, "Using external ip address.\n"},
        ReachCase{{"-g", "Kelvra", "-l", "10.0.0.5", "-p", "pw"}, "Using specified ip address: 10.0.0.5\n"},
        ReachCase{{"-g", "Kelvra", "-l", "-p", "pw"}, "Using local ip address: 192.168.1.20\n"},
        ReachCase{{"-g", "Kelvra", "-l", "10.0.0.5", "-i", "internet", "-p", "pw"}, "Using external ip address.\n"},
        ReachCase{{"-g", "Kelvra", "-p", "pw", "-s", "name=x", "colour=red"},
                  "Using external ip address.\n" + kError + "Invalid argument was supplied.\n\n"},
        ReachCase{{"-g", "Kelvra", "---routerdebug", "127.0.0.1"},
                  "Using external ip address.\n" + kError +
                      "Could not understand specified router address...try <ip>:<port>.\n\n"}));

TEST_F(ConfigFixture, UserGivenTwiceKeepsTheSecond)
{
    // The nick found at the end can then only have been written by this run.
    Write("Core/Tq.cfg", "");
    host.stop = true;
    std::vector<std::string> words{"Sentrel", "-g", "Kelvra", "-u", "bob", "-p", "pw", "-u", "alice"};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    EXPECT_EQ(CLauncher::Main(int(argv.size()), argv.data(), host, services), 0);
    // The stored nick shows which name won: had bob been kept, LastUserNick would read bob.
    std::ifstream cfg(root + "/Core/Tq.cfg");
    const std::string all((std::istreambuf_iterator<char>(cfg)), {});
    EXPECT_NE(all.find("LastUserNick=alice"), std::string::npos) << all;
}
} // namespace
