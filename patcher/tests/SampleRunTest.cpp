// The real Mendrel over the real patch library, on the sample: the install
// at version 1 in a temporary folder, the signed step served on loopback.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CorvaneBuildPaths.h"
#include "registry/Registry.h"
#include "testsupport/LoopbackHttp.h"
#include "testsupport/TempFolder.h"

namespace {

namespace fs = std::filesystem;

struct Ran {
    int code = -1;
    std::string out;
};

// The program with its words, its standard output (and with `withErrors`
// its standard error too) read back.
Ran RunProgram(const std::vector<std::string>& argv, bool withErrors = false)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeFds[1], 1);
        if (withErrors) dup2(pipeFds[1], 2);
        close(pipeFds[0]);
        close(pipeFds[1]);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        std::vector<char*> words;
        for (const std::string& a : argv) words.push_back(const_cast<char*>(a.c_str()));
        words.push_back(nullptr);
        execv(words[0], words.data());
        _exit(127);
    }
    close(pipeFds[1]);
    Ran r;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) r.out.append(buffer, size_t(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

long long UpdateAnswer(HKEY root)
{
    HKEY k = nullptr;
    if (RegOpenKeyExA(root, "SOFTWARE\\Oberane\\DadeVAZuzud\\", 0, KEY_READ, &k) != ERROR_SUCCESS) return -1;
    DWORD value = 0, size = sizeof value, type = 0;
    const LONG r = RegQueryValueExA(k, "CurrentUpdate", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(k);
    return r == ERROR_SUCCESS ? value : -1;
}

std::string Version()
{
    HKEY k = nullptr;
    std::string v;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                      "SOFTWARE\\pocketsoft\\rtpatch\\DadeVAZuzud\\client\\{AEDDF5A3-29CE-11D5-A8C2-000102246AAE}", 0,
                      KEY_READ, &k) != ERROR_SUCCESS)
        return "(none)";
    registry::ReadString(k, "CurrentVersion", v);
    RegCloseKey(k);
    return v;
}

class SampleRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::copy(sample / "install", install, fs::copy_options::recursive);
        for (const auto& e : fs::recursive_directory_iterator(sample / "update"))
            if (e.is_regular_file())
                http.Set("/update/" + fs::relative(e.path(), sample / "update").string(), {200, "", ReadAll(e.path())});
        ASSERT_EQ(RunProgram({MENDREL_WRITE_SAMPLE, "register", install.string(), http.Url("/update/")}).code, 0);
    }

    testsupport::TempHome home;
    testsupport::TempFolder folder;
    const fs::path sample = MENDREL_SAMPLE_DIR;
    const fs::path install = fs::path(folder.path) / "install";
    testsupport::LoopbackHttp http;
};

TEST_F(SampleRunTest, PeekThenUpdateThenTheClientStartsAgain)
{
    const std::string readme1 = ReadAll(install / "readme.txt");
    const std::string table1 = ReadAll(install / "data" / "table.dat");

    // The peek: an update waits, nothing is touched, the client is not started.
    Ran peek = RunProgram({MENDREL_PROGRAM, "-peek"});
    EXPECT_EQ(peek.code, 0);
    EXPECT_EQ(peek.out, "");
    EXPECT_EQ(UpdateAnswer(HKEY_CURRENT_USER), 1638);
    EXPECT_EQ(UpdateAnswer(HKEY_LOCAL_MACHINE), 1638);
    EXPECT_EQ(ReadAll(install / "readme.txt"), readme1);
    EXPECT_EQ(Version(), "1");
    for (const std::string& r : http.Requests()) EXPECT_NE(r.find(".manifest"), std::string::npos) << r;

    // The update: both files replaced, the version recorded, the client
    // started in the patcher's place with its arguments and "-nopatch".
    Ran update = RunProgram({MENDREL_PROGRAM, "+user", "bob smith"});
    EXPECT_EQ(update.code, 0);
    EXPECT_EQ(update.out, "Vantor started with: +user bob smith -nopatch\n");
    EXPECT_EQ(ReadAll(install / "readme.txt"), ReadAll(sample / "update" / "2" / "readme.txt"));
    EXPECT_EQ(ReadAll(install / "data" / "table.dat"), ReadAll(sample / "update" / "2" / "table.dat"));
    EXPECT_NE(ReadAll(install / "data" / "table.dat"), table1);
    EXPECT_EQ(Version(), "2");

    // Current now: the next peek finds nothing waiting.
    peek = RunProgram({MENDREL_PROGRAM, "-peek"});
    EXPECT_EQ(peek.code, 0);
    EXPECT_EQ(UpdateAnswer(HKEY_CURRENT_USER), 257);
}

// Headless, an error box is told on standard error and counts as answered:
// the client's peek ends, with nothing waiting as far as it knows.
TEST_F(SampleRunTest, ABoxNobodySeesDoesNotHoldThePeek)
{
    std::string signature = ReadAll(sample / "update" / "1.manifest.sig");
    signature[0] ^= 1;
    http.Set("/update/1.manifest.sig", {200, "", signature});
    const std::string readme = ReadAll(install / "readme.txt");
    const Ran peek = RunProgram({MENDREL_PROGRAM, "-peek"}, true);
    EXPECT_EQ(peek.code, 1) << "the question failed";
    EXPECT_NE(peek.out.find("Vantor (sample) : Download not trusted. Update aborted"), std::string::npos) << peek.out;
    EXPECT_EQ(UpdateAnswer(HKEY_CURRENT_USER), 257);
    EXPECT_EQ(ReadAll(install / "readme.txt"), readme);
}

// The exit code says whether the update went in, as a script that runs the
// patcher by hand sees it (no client to start in its place here).
TEST_F(SampleRunTest, TheExitCodeSaysWhetherTheUpdateWasApplied)
{
    HKEY client = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Oberane\\Tessary\\", 0, KEY_READ | KEY_WRITE, &client),
              ERROR_SUCCESS);
    RegDeleteValueA(client, "Exe");
    RegCloseKey(client);
    const std::string readme = ReadAll(install / "readme.txt");
    const std::string step = ReadAll(sample / "update" / "2" / "readme.txt");
    struct Row {
        const char* what;
        std::string path, body; // served instead of the sample's
        int code;
        std::string readme; // afterwards
    } rows[] = {
        {"a signature that does not verify", "/update/1.manifest.sig", "x", 1, readme},
        {"a step that is missing", "/update/2/readme.txt", "", 1, readme},
        {"the whole update", "", "", 0, step},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        for (const auto& e : fs::recursive_directory_iterator(sample / "update"))
            if (e.is_regular_file())
                http.Set("/update/" + fs::relative(e.path(), sample / "update").string(), {200, "", ReadAll(e.path())});
        if (!r.path.empty()) http.Set(r.path, {r.body.empty() ? 404 : 200, "", r.body});
        const Ran run = RunProgram({MENDREL_PROGRAM}, true);
        EXPECT_EQ(run.code, r.code) << run.out;
        EXPECT_EQ(ReadAll(install / "readme.txt"), r.readme);
    }
}

// Files the patcher stages while a step downloads, left behind.
std::vector<std::string> Staged(const fs::path& folder)
{
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.path().filename().string().find(".patching") != std::string::npos) out.push_back(e.path().string());
    return out;
}

// The run as the client's start meets it when the update server is silent or
// trickles: Mendrel ends within its waits, says why in its box (told on
// standard error, headless), and starts the client without the update (the
// client takes the process: the exit code is the stand-in client's).
struct StallRun {
    Ran run;
    double seconds = 0;
};

StallRun RunAgainstAStall(const char* lowSpeedSeconds)
{
    if (lowSpeedSeconds) setenv("MENDREL_LOW_SPEED_SECONDS", lowSpeedSeconds, 1);
    const auto start = std::chrono::steady_clock::now();
    StallRun r;
    r.run = RunProgram({MENDREL_PROGRAM, "+user", "bob"}, true);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    unsetenv("MENDREL_LOW_SPEED_SECONDS");
    return r;
}

constexpr const char* kTooSlow =
    "Vantor (sample) : The update server did not answer, or sent too little, in time. Update aborted.";

} // namespace

// A server that takes the connection and answers nothing, or trickles four
// bytes a second, for the manifest or for a step's file. The wait for too
// little is shortened to 2 s here (MENDREL_LOW_SPEED_SECONDS); the shipped
// 30 s is the next test's.
TEST_F(SampleRunTest, ASilentOrTricklingServerDoesNotHoldTheClientsStart)
{
    using Delivery = testsupport::LoopbackHttp::Delivery;
    const std::string readme = ReadAll(install / "readme.txt");
    const std::string table = ReadAll(install / "data" / "table.dat");
    struct Row {
        const char* what;
        std::string path;
        Delivery delivery;
    } rows[] = {
        {"a manifest never answered", "1.manifest", Delivery::kSilent},
        {"a manifest trickled", "1.manifest", Delivery::kTrickle},
        {"a step's file never answered", "2/table.dat", Delivery::kSilent},
        {"a step's file trickled", "2/table.dat", Delivery::kTrickle},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The real bytes: trickled, 31 of them would take some 8 s.
        http.Set("/update/" + r.path, {200, "", ReadAll(sample / "update" / r.path), r.delivery});
        const StallRun stall = RunAgainstAStall("2");
        EXPECT_NE(stall.run.out.find(kTooSlow), std::string::npos) << stall.run.out;
        EXPECT_NE(stall.run.out.find("Vantor started with: +user bob -nopatch\n"), std::string::npos) << stall.run.out;
        EXPECT_GE(stall.seconds, 2.0);
        EXPECT_LT(stall.seconds, 30.0) << "not the shipped wait, nor the half hour of the whole";
        EXPECT_EQ(ReadAll(install / "readme.txt"), readme);
        EXPECT_EQ(ReadAll(install / "data" / "table.dat"), table);
        EXPECT_EQ(Staged(install), std::vector<std::string>{});
        EXPECT_EQ(Version(), "1");
        http.Set("/update/" + r.path, {200, "", ReadAll(sample / "update" / r.path)});
    }
}

// As it ships: a silent manifest server is left after 30 s of too little.
TEST_F(SampleRunTest, ASilentServerIsLeftAfterHalfAMinute)
{
    http.Set("/update/1.manifest", {200, "", ReadAll(sample / "update" / "1.manifest"),
                                    testsupport::LoopbackHttp::Delivery::kSilent});
    const StallRun stall = RunAgainstAStall(nullptr);
    EXPECT_NE(stall.run.out.find(kTooSlow), std::string::npos) << stall.run.out;
    EXPECT_NE(stall.run.out.find("Vantor started with: +user bob -nopatch\n"), std::string::npos) << stall.run.out;
    EXPECT_GE(stall.seconds, 30.0);
    EXPECT_LT(stall.seconds, 60.0);
    EXPECT_EQ(Version(), "1");
}
