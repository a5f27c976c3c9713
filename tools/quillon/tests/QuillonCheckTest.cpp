// quillon_check as a user runs it on a definition file: a file that declares
// nothing and one that holds a NUL byte are each named with one line and
// fail; a plain file passes with what it declares.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "CorvaneBuildPaths.h"
#include "testsupport/TempFolder.h"

namespace {

using namespace std::string_literals;

struct Ran {
    int code = -1;
    std::string out; // standard output and error together
};

// Runs the tool in a child process and collects what it prints through a pipe. If no pipe can be
// made, the code stays -1, which no case expects.
Ran Check(const std::string& sdf, const std::string& tmp)
{
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        // Both outputs go to the same pipe, so messages and declarations are compared as one text.
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        // Set in the child only, so the test program's own environment is unchanged.
        setenv("TMPDIR", tmp.c_str(), 1);
        execl(QUILLON_CHECK, QUILLON_CHECK, sdf.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit leaves without running the test program's exit
        // handlers or flushing its copied buffers a second time.
        _exit(127);
    }
    // The parent's write end must be closed before reading, or read would never see the end of the
    // output.
    close(fds[1]);
    Ran r;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) r.out.append(buffer, size_t(n));
    close(fds[0]);
    int status = 0;
    // Waits only after the pipe is drained; a child blocked on a full pipe would otherwise never
    // exit.
    waitpid(child, &status, 0);
    // A child ended by a signal gets 128 plus its number, so signal 11 gives 139 and cannot pass
    // for the expected 0 or 1.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

struct CheckCase {
    const char* what;
    std::string bytes;
    int code;
    std::string out; // "@" stands for the file's path
};

class QuillonCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(QuillonCheck, NamesWhatItRefuses)
{
    testsupport::TempFolder folder("quillon_check");
    const std::string sdf = folder.path + "/t.sdf";
    std::ofstream(sdf, std::ios::binary) << GetParam().bytes;
    const Ran r = Check(sdf, folder.path);
    std::string expected = GetParam().out;
    for (size_t at; (at = expected.find('@')) != std::string::npos;) expected.replace(at, 1, sdf);
    EXPECT_EQ(r.code, GetParam().code) << GetParam().what;
    EXPECT_EQ(r.out, expected) << GetParam().what;
    // The log went to the temporary folder and was removed.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path), {}), 1) << GetParam().what;
}

const std::string kNul = "File holds a NUL byte; it is not a text file.\n";

// Inputs with a NUL use the s suffix or an explicit length, because a plain literal would be cut
// at the NUL. A NUL fails the run, yet the declarations around it are still printed.
INSTANTIATE_TEST_SUITE_P(
    Table, QuillonCheck,
    ::testing::Values(
        CheckCase{"an empty file", "", 1, "quillon_check: @ declares nothing\n"},
        CheckCase{"comments and blanks alone", "/* a */\r\n// b\n \t\n", 1, "quillon_check: @ declares nothing\n"},
        CheckCase{"a file of NUL bytes, as a crash leaves one", std::string(64, '\0'), 1,
                  "Error in @ line 1: " + kNul},
        CheckCase{"a NUL in a comment", "tag A;\n// x\n/* \0 */\ntag B;\n"s, 1,
                  "Error in @ line 3: " + kNul + "tag A\ntag B\n"},
        CheckCase{"a NUL in a string", "event E() \"When\0\";\n"s, 1,
                  "Error in @ line 1: " + kNul + "event E() \"When\0\"\n"s},
        CheckCase{"NULs on two lines name the first", "tag A;\n\0\n\0tag B;"s, 1,
                  "Error in @ line 2: " + kNul + "tag A\ntag B\n"},
        CheckCase{"a NUL after other errors comes last", "\n\0tag Group;\n"s, 1,
                  "Error in @ line 2: Built-in type Group cannot be redeclared.\nError in @ line 2: " + kNul},
        CheckCase{"a plain file", "tag A;\n", 0, "tag A\n"}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so "a plain file" becomes
        // "a_plain_file". Two descriptions must not become equal this way, as names within a suite
        // have to be unique.
        std::string s = info.param.what;
        for (char& c : s)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return s;
    });

} // namespace
