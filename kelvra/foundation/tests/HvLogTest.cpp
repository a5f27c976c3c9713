#include "foundation/HvLog.h"

#include "core/DebugOutput.h"
#include "foundation/HvString.h"
#include "foundation/HvWString.h"
#include "LogCapture.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <locale>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<std::string>* g_callbackTexts = nullptr;

void RecordCallback(const char* text)
{
    if (g_callbackTexts) g_callbackTexts->push_back(text);
}

void RecordDebug(const char* text, void* context)
{
    static_cast<std::vector<std::string>*>(context)->push_back(text);
}

std::string FileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// Captures the debugger output and the callback, and gives each test its own folder.
class HvLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousSink_ = core::SetDebugOutputSink(RecordDebug, &debug_);
        g_callbackTexts = &callback_;
    }
    void TearDown() override
    {
        core::SetDebugOutputSink(previousSink_, nullptr);
        g_callbackTexts = nullptr;
    }
    std::string LogPath() const { return (dir_ / "Game.log").string(); }

    testsupport::TempFolder folder_{"hvlog"};
    fs::path dir_ = folder_.path;
    std::vector<std::string> debug_;
    std::vector<std::string> callback_;
    core::DebugOutputSink previousSink_ = nullptr;
};

} // namespace

TEST_F(HvLogTest, PiecesFlushedApartReadAsOneLineInTheFile)
{
    HvLog log;
    log.SetCallback(RecordCallback);
    ASSERT_TRUE(log.Open(LogPath().c_str()));
    log << 'A';
    log.Flush();
    log << "B";
    log.Flush();
    log << std::endl;
    log.Flush();

    EXPECT_EQ(FileText(LogPath()), "AB\n");
    EXPECT_EQ(debug_, (std::vector<std::string>{"A", "B", "\n"}));
    EXPECT_EQ(callback_, (std::vector<std::string>{"A", "B", "\n"}));
}

TEST_F(HvLogTest, AShortMessageAfterALongOneLeavesNothingBehind)
{
    HvLog log;
    ASSERT_TRUE(log.Open(LogPath().c_str()));
    log << "a rather long first message\n";
    log.Flush();
    log << "short\n";
    log.Flush();
    EXPECT_EQ(FileText(LogPath()), "a rather long first message\nshort\n");
    EXPECT_EQ(debug_.back(), "short\n");

    // No fixed limit: a message far beyond any one buffer arrives whole.
    const std::string big(100000, 'x');
    log << big;
    log.Flush();
    EXPECT_EQ(FileText(LogPath()).size(), 28u + 6u + big.size());
}

TEST_F(HvLogTest, InsertsEngineStringsAndNumbersInTheCLocale)
{
    struct Comma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        std::string do_grouping() const override { return "\3"; }
        char do_thousands_sep() const override { return '.'; }
    };
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new Comma));
    HvLog log;
    std::locale::global(previous);

    log << HvString("name") << HvString() << ' ' << HvWString(u"w\u00E9") << HvWString() << ' ' << 1234567 << ' '
        << 2.5 << '\n';
    log.Flush();
    ASSERT_EQ(debug_.size(), 1u);
    EXPECT_EQ(debug_[0], "name w\xE9 1234567 2.5\n");
}

TEST_F(HvLogTest, OpeningTwiceIsRefusedAndTheFirstFileKeepsLogging)
{
    HvLog log;
    log.SetCallback(RecordCallback);
    ASSERT_TRUE(log.Open(LogPath().c_str()));
    EXPECT_FALSE(log.Open(LogPath().c_str()));
    const std::string refusal = "Unable to open the file [" + LogPath() + "]: a log file is already open\n";
    ASSERT_EQ(callback_.size(), 1u);
    EXPECT_EQ(callback_[0], refusal);
    EXPECT_EQ(debug_.back(), refusal);
    EXPECT_TRUE(log.IsOpen());

    log << "still here\n";
    log.Flush();
    EXPECT_EQ(FileText(LogPath()), refusal + "still here\n");
}

TEST_F(HvLogTest, AFileThatCannotBeCreatedIsReportedThroughTheLog)
{
    HvLog log;
    log.SetCallback(RecordCallback);
    const std::string bad = (dir_ / "no" / "such" / "folder" / "Game.log").string();
    EXPECT_FALSE(log.Open(bad.c_str()));
    EXPECT_FALSE(log.IsOpen());
    EXPECT_EQ(callback_,
              (std::vector<std::string>{"Unable to open the file [" + bad + "]: No such file or directory\n"}));
    log << "after\n";
    log.Flush(); // no file: the text still reaches the echo
    EXPECT_EQ(debug_.back(), "after\n");
    EXPECT_FALSE(fs::exists(bad));
}

TEST_F(HvLogTest, ThePreviousRunsLogIsKeptAsDotOne)
{
    {
        HvLog first;
        ASSERT_TRUE(first.Open(LogPath().c_str()));
        first << "first run\n";
        first.Flush();
    }
    {
        HvLog second;
        ASSERT_TRUE(second.Open(LogPath().c_str()));
        second << "second run\n";
        second.Flush();
        EXPECT_EQ(FileText(LogPath()), "second run\n");
        EXPECT_EQ(FileText(LogPath() + ".1"), "first run\n");
    }
    HvLog third;
    ASSERT_TRUE(third.Open(LogPath().c_str()));
    EXPECT_EQ(FileText(LogPath()), "");
    EXPECT_EQ(FileText(LogPath() + ".1"), "second run\n") << "only the last run is kept";
}

TEST_F(HvLogTest, EchoSwitches)
{
    HvLog log;
    log.Flush(); // an empty message is not sent to the debugger output
    EXPECT_TRUE(debug_.empty());

    log.SetEchoToStdout(true);
    ::testing::internal::CaptureStdout();
    log << "to stdout %s %d\n"; // a message is never used as a format
    log.Flush();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "to stdout %s %d\n");
    EXPECT_TRUE(debug_.empty());

    log.SetEcho(false);
    log << "silent";
    log.Flush();
    EXPECT_TRUE(debug_.empty());
}

TEST_F(HvLogTest, AFailedInsertionDoesNotSilenceTheLog)
{
    HvLog log;
    ASSERT_TRUE(log.Open(LogPath().c_str()));
    log << "first message, long\n";
    log.Flush();
    log << "cut" << static_cast<const char*>(nullptr) << " lost";
    EXPECT_FALSE(log.good());
    log.Flush();
    log << "after\n";
    log.Flush();
    EXPECT_EQ(FileText(LogPath()), "first message, long\ncutafter\n");
    EXPECT_EQ(debug_, (std::vector<std::string>{"first message, long\n", "cut", "after\n"}));
}

TEST(HvLogGlobal, ExistsOnlyBetweenCreateAndDestroy)
{
    HvLog::DestroyGlobal(); // whatever an earlier test in this process left
    EXPECT_EQ(HvLog::Get(), nullptr);
    HvLog* log = HvLog::CreateGlobal();
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(HvLog::Get(), log);
    EXPECT_EQ(HvLog::CreateGlobal(), log); // one global log
    HvLog::DestroyGlobal();
    EXPECT_EQ(HvLog::Get(), nullptr);
    HvLog::DestroyGlobal();
}

TEST_F(HvLogTest, LineEndsATextOnceEvenWhenItEndsInALineEnd)
{
    HvLog::DestroyGlobal();
    HvLog* log = HvLog::CreateGlobal();
    ASSERT_NE(log, nullptr);
    ASSERT_TRUE(log->Open(LogPath().c_str()));
    HvLog::Line("plain ", 1);
    HvLog::Line("ended ", 2, "\n");
    HvLog::Line("");
    HvLog::Line("two\n\n");
    EXPECT_EQ(FileText(LogPath()), "plain 1\nended 2\n\ntwo\n\n");
    HvLog::DestroyGlobal();
}

// A capture kept for a whole process keeps the newest text and stays bounded.
TEST(LogCaptureBound, DropsTheOldestTextPastTheBound)
{
    LogCapture capture;
    const std::string line(1000, 'x');
    for (size_t i = 0; i < 2 * LogCapture::kMaxText / line.size(); ++i) HvLog::Line(line);
    HvLog::Line("last line");
    EXPECT_LE(LogCapture::Text().size(), LogCapture::kMaxText);
    EXPECT_GE(LogCapture::Text().size(), LogCapture::kMaxText / 2);
    EXPECT_EQ(LogCapture::Text().substr(LogCapture::Text().size() - 10), "last line\n");
}
