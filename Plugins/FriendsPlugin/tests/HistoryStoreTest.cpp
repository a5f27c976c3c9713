// The event history store, on files built byte by byte: appends and the
// count, event ids, time stamps, what the filler shows, deletion, damaged
// files, sharing with a reader and names that need escaping.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <filesystem>
#include <random>

#include "FriendsPlugin/FriendsModule.h"
#include "FriendsPlugin/HistoryStore.h"
#include "FriendsTestSupport.h"
#include "ScopedZone.h"
#include "Limner/Limner.h"
#include "Ossary/Messages.h"
#include "Ossary/OssaryModule.h"
#include "core/DebugOutput.h"
#include "core/PathMapper.h"
#include "registry/Registry.h"
#include "testsupport/KilledSave.h"

namespace {

using friendstest::ReadAll;
using friendstest::WriteAll;

std::string Le32(uint32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
    return s;
}

// "\x16ListCtrl - StoreObject" and the count.
std::string Header(int32_t count) { return std::string("\x16ListCtrl - StoreObject", 23) + Le32(static_cast<uint32_t>(count)); }

std::string Rec(int32_t id, uint32_t time, uint32_t direction, uint32_t kind, const std::string& friendName,
                const std::string& text)
{
    return Le32(static_cast<uint32_t>(id)) + Le32(time) + Le32(direction) + Le32(kind) +
           static_cast<char>(friendName.size()) + friendName + static_cast<char>(text.size()) + text;
}

struct tm LocalOf(time_t t)
{
    struct tm local {};
    localtime_r(&t, &local);
    return local;
}

void LoadLanguage()
{
    // Every time: another test (start-up) may have loaded other files.
    LimnerStringTableInit(CORDELINE_SAMPLE_DIR "/friends_english.xml", cordeline::ResourceModule());
    GetTranslator(cordeline::ResourceModule())->SetLanguage("English");
}

class HistoryStoreTest : public ::testing::Test {
protected:
    explicit HistoryStoreTest() : cfg_(NextUser()) {}
    static std::string NextUser()
    {
        static int n = 0;
        return "hist" + std::to_string(++n);
    }
    void SetUp() override
    {
        LoadLanguage();
        store_.Configure();
        store_.SetReceivedColour(0x0000FF);
        store_.SetSentColour(0x00FF00);
        store_.SetNoEventsColour(0x808080);
        store_.SetClock([this] { return now_; });
        folder_ = core::ToHostPath((cfg_.ProfileFolder() + "Core\\q").c_str());
        std::filesystem::create_directories(folder_);
        user_ = cfg_.ProfileFile().empty() ? "" : UserName();
    }
    std::string UserName() const
    {
        BSTR b = nullptr;
        cfg_.app->GetCurrentUser(&b);
        std::string s = com::AnsiFromBstr(b);
        SysFreeString(b);
        return s;
    }
    std::string FileOf(const std::string& friendName) const
    {
        return core::ToHostPath(store_.HistoryPath(friendName.c_str()).GetString());
    }
    HistoryLines Fill(const std::vector<CString>& friends, bool stopFirst = false)
    {
        HistoryLines lines;
        HANDLE stop = CreateEventA(nullptr, TRUE, stopFirst, nullptr);
        HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        CHistoryFillerThread filler;
        filler.Setup(friends, &lines, store_, stop, done, nullptr);
        filler.Run();
        EXPECT_EQ(WaitForSingleObject(done, 0), WAIT_OBJECT_0);
        CloseHandle(stop);
        CloseHandle(done);
        return lines;
    }
    static std::vector<std::string> Texts(const HistoryLines& lines)
    {
        std::vector<std::string> out;
        for (const auto& l : lines) out.emplace_back(l.text);
        return out;
    }

    friendstest::Config cfg_;
    CHistoryStore store_;
    std::string folder_, user_;
    time_t now_ = 1017253805; // 27 March 2002 18:30:05 UTC
};

TEST_F(HistoryStoreTest, TheFirstAppendMakesTheFileAndTheNextRaisesTheCount)
{
    cfg_.DeleteLong("LastEventId");
    ASSERT_TRUE(store_.AppendEvent("bob", "hello", 31, 0, LocalOf(1017253805)));
    EXPECT_EQ(cfg_.ReadLong("LastEventId"), 1);
    const std::string first = Header(1) + Rec(1, 1017253805, 0, 31, "bob", "hello");
    EXPECT_EQ(ReadAll(FileOf("bob")), first);

    ASSERT_TRUE(store_.AppendEvent("bob", "back", 57, 1, LocalOf(1017253900)));
    EXPECT_EQ(cfg_.ReadLong("LastEventId"), 2);
    EXPECT_EQ(ReadAll(FileOf("bob")), Header(2) + Rec(1, 1017253805, 0, 31, "bob", "hello") +
                                          Rec(2, 1017253900, 1, 57, "bob", "back"));
    // Ids grow across the user's friends.
    ASSERT_TRUE(store_.AppendEvent("carol", "hi", 31, 0, LocalOf(1017254000)));
    EXPECT_EQ(ReadAll(FileOf("carol")), Header(1) + Rec(3, 1017254000, 0, 31, "carol", "hi"));
}

TEST_F(HistoryStoreTest, LongTextsTakeTheWideLengthForms)
{
    const std::string medium(300, 'm'), large(70000, 'L');
    ASSERT_TRUE(store_.AppendEvent("bob", medium.c_str(), 31, 0, LocalOf(now_)));
    ASSERT_TRUE(store_.AppendEvent("bob", large.c_str(), 31, 0, LocalOf(now_)));
    const std::string bytes = ReadAll(FileOf("bob"));
    const LONG id = cfg_.ReadLong("LastEventId");
    const std::string expected = Header(2) + Le32(static_cast<uint32_t>(id - 1)) + Le32(static_cast<uint32_t>(now_)) +
                                 Le32(0) + Le32(31) + "\x03" "bob" + std::string("\xFF\x2C\x01", 3) + medium +
                                 Le32(static_cast<uint32_t>(id)) + Le32(static_cast<uint32_t>(now_)) + Le32(0) +
                                 Le32(31) + "\x03" "bob" + std::string("\xFF\xFF\xFF\x70\x11\x01\x00", 7) + large;
    EXPECT_EQ(bytes, expected);
    const auto lines = Texts(Fill({"bob"}));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].substr(lines[1].size() - 70000), large);
}

TEST_F(HistoryStoreTest, IncomingEventsAreRecordedWithTheirKindsAndTimes)
{
    // A page stamped 102 02 27 18:30:05 is 27 March 2002, 18:30:05 UTC.
    const CMessageTqNetInPager page("bob", "see you", "1020227183005");
    store_.RecordIncoming(31, &page);
    const CMessagePeerReqXFer offer("{guid}", user_.c_str(), "bob", "a.zip", "maps", 1234);
    now_ = 1017260000;
    store_.RecordIncoming(8, &offer);
    const CMessageTqNetInSystemPage system(3, "maintenance at noon");
    store_.RecordIncoming(35, &system);
    const CMessageTqNetInPagePlayer ignored(1, 0, "bob");
    store_.RecordIncoming(32, &ignored);

    const LONG last = cfg_.ReadLong("LastEventId");
    EXPECT_EQ(ReadAll(FileOf("bob")), Header(2) + Rec(last - 2, 1017253805, 0, 31, "bob", "see you") +
                                          Rec(last - 1, 1017260000, 0, 8, "bob", "a.zip (1234 bytes)"));
    // A system page goes to the file without a friend part, and is never shown.
    EXPECT_EQ(ReadAll(FileOf("")), Header(1) + Rec(last, 1017260000, 0, 35, "", "maintenance at noon"));
    EXPECT_EQ(std::filesystem::path(FileOf("")).filename().string(), user_ + "%.his");
    EXPECT_EQ(Texts(Fill({""})), std::vector<std::string>{"No events recorded"});
}

// The hidden window hands what arrives to the store's writer thread, so its
// own thread (the notice's and the tray tip's) never waits on an append,
// here one held up by a reader. The events take consecutive ids in their
// order, what the user sends behind what arrived before; "LastEventId" is on the disk as a whole file before their records,
// a store made afresh (as after a crash) goes on from it, and what was
// queued before the stop is appended, not lost.
TEST_F(HistoryStoreTest, IncomingEventsAreAppendedByTheWriterOffTheWindowsThread)
{
    cfg_.WriteLong("LastEventId", 40);
    const std::string profile = core::ToHostPath(cfg_.ProfileFile().c_str());
    ASSERT_FALSE(cfg_.ProfileFile().empty());
    ASSERT_TRUE(store_.AppendEvent("bob", "first", 57, 1, LocalOf(now_))); // 41
    store_.SetLockWait(10000);
    store_.Start();
    const HWND hidden = store_.ObserverWindow();
    ASSERT_TRUE(hidden);
    const int reader = open(FileOf("bob").c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(flock(reader, LOCK_SH), 0);
    const std::string held = ReadAll(FileOf("bob"));
    const UINT posted = OssaryWindowMessage();
    const char* senders[] = {"bob", "carol", "bob"};
    for (const char* from : senders)
        PostMessageA(hidden, posted, 31, reinterpret_cast<LPARAM>(new CMessageTqNetInPager(from, "hi", "1020227183005")));
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    // The reply goes behind the pages it answers, not before them.
    const CMessageTqNetOutFriendsPagePlayer reply("bob", "back");
    store_.RecordOutgoing(&reply, 57);
    EXPECT_EQ(ReadAll(FileOf("bob")), held); // the writer waits on the reader; this thread did not
    flock(reader, LOCK_UN);
    close(reader);
    store_.FlushIncoming();
    EXPECT_EQ(ReadAll(FileOf("bob")), Header(4) + Rec(41, static_cast<uint32_t>(now_), 1, 57, "bob", "first") +
                                          Rec(42, 1017253805, 0, 31, "bob", "hi") +
                                          Rec(44, 1017253805, 0, 31, "bob", "hi") +
                                          Rec(45, static_cast<uint32_t>(now_), 1, 57, "bob", "back"));
    EXPECT_EQ(ReadAll(FileOf("carol")), Header(1) + Rec(43, 1017253805, 0, 31, "carol", "hi"));

    // On the disk as a whole file, nothing left beside it.
    EXPECT_NE(ReadAll(profile).find("LastEventId=45"), std::string::npos);
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(profile).parent_path()))
        EXPECT_EQ(entry.path().string().find(profile + "."), std::string::npos) << entry.path();
    const std::string dave = FileOf("dave"); // the stop forgets the folder
    SendMessageA(hidden, posted, 31, reinterpret_cast<LPARAM>(new CMessageTqNetInPager("dave", "now", "1020227183005")));
    store_.Stop();
    EXPECT_EQ(ReadAll(dave), Header(1) + Rec(46, 1017253805, 0, 31, "dave", "now"));

    CHistoryStore again;
    again.Configure();
    ASSERT_TRUE(again.AppendEvent("bob", "after", 57, 1, LocalOf(now_)));
    EXPECT_EQ(cfg_.ReadLong("LastEventId"), 47);
}

TEST_F(HistoryStoreTest, OutgoingEventsAreRecordedAsSent)
{
    const CMessageTransferFile file("bob", user_.c_str(), "big.iso", "", 4000000000u);
    store_.RecordOutgoing(&file, 16);
    const CMessageTqNetOutFriendsPagePlayer page("bob", "on my way");
    store_.RecordOutgoing(&page, 57);
    store_.RecordOutgoing(&page, 31); // not a kind the senders report
    const LONG last = cfg_.ReadLong("LastEventId");
    // Sizes are unsigned.
    EXPECT_EQ(ReadAll(FileOf("bob")), Header(2) +
                                          Rec(last - 1, static_cast<uint32_t>(now_), 1, 16, "bob",
                                              "big.iso (4000000000 bytes)") +
                                          Rec(last, static_cast<uint32_t>(now_), 1, 57, "bob", "on my way"));
}

TEST_F(HistoryStoreTest, TheFillerShowsLinesInIdOrderWithTheirColours)
{
    WriteAll(FileOf("bob"), Header(2) + Rec(5, 1017253805, 0, 31, "bob", "first") +
                                Rec(9, 1017253865, 1, 16, "bob", "f.zip (10 bytes)"));
    WriteAll(FileOf("carol"), Header(2) + Rec(7, 1017253835, 1, 57, "carol", "second") +
                                  Rec(8, 1017253845, 0, 8, "carol", "g.zip (20 bytes)"));
    const auto lines = Fill({"bob", "carol"});
    const std::vector<std::string> expected = {
        "5 " + std::string(HistoryDateText(LocalOf(1017253805)).GetString()) + " Page from bob\nfirst",
        "7 " + std::string(HistoryDateText(LocalOf(1017253835)).GetString()) + " Page to carol\nsecond",
        "8 " + std::string(HistoryDateText(LocalOf(1017253845)).GetString()) + " File from carol\ng.zip (20 bytes)",
        "9 " + std::string(HistoryDateText(LocalOf(1017253865)).GetString()) + " File to bob\nf.zip (10 bytes)",
    };
    EXPECT_EQ(Texts(lines), expected);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].colour, 0x0000FFu);
    EXPECT_EQ(lines[1].colour, 0x00FF00u);
    EXPECT_EQ(lines[2].colour, 0x0000FFu);
    EXPECT_EQ(lines[3].colour, 0x00FF00u);
    // A later record of the same id replaces the earlier one.
    WriteAll(FileOf("dave"), Header(1) + Rec(5, 1017253805, 0, 31, "dave", "again"));
    const auto replaced = Texts(Fill({"bob", "dave"}));
    ASSERT_EQ(replaced.size(), 2u);
    EXPECT_EQ(replaced[0].substr(replaced[0].size() - 5), "again");
}

struct AgeCase {
    const char* name;
    LONG keep;     // "HistoryEvents"
    LONG days;     // "HistoryDays", -1 missing
    time_t age;    // seconds before now
    bool shown;
};

class HistoryAgeTest : public HistoryStoreTest, public ::testing::WithParamInterface<AgeCase> {};

TEST_P(HistoryAgeTest, TheAgeLimitCountsWholeDays)
{
    const AgeCase& c = GetParam();
    cfg_.WriteLong("HistoryEvents", c.keep);
    if (c.days < 0) cfg_.DeleteLong("HistoryDays");
    else cfg_.WriteLong("HistoryDays", c.days);
    WriteAll(FileOf("bob"), Header(1) + Rec(1, static_cast<uint32_t>(now_ - c.age), 0, 31, "bob", "x"));
    const auto lines = Texts(Fill({"bob"}));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0] != "No events recorded", c.shown);
}

const AgeCase kAgeCases[] = {
    {"ExactlySevenDays", 1, 7, 7 * 86400, false},
    {"SixDays23Hours", 1, 7, 6 * 86400 + 23 * 3600, true},
    {"OldButKeepAll", 0, 7, 400 * 86400, true},
    {"DaysUnreadable", 1, -1, 400 * 86400, true},
    {"FromTheFuture", 1, 1, -3600, true},
};
INSTANTIATE_TEST_SUITE_P(Cases, HistoryAgeTest, ::testing::ValuesIn(kAgeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HistoryStoreTest, ShowFlagsHidePagesOrFilesAndMissingFlagsAreWrittenAsOne)
{
    WriteAll(FileOf("bob"), Header(4) + Rec(1, 1017253805, 0, 31, "bob", "p in") + Rec(2, 1017253805, 1, 57, "bob", "p out") +
                                Rec(3, 1017253805, 0, 8, "bob", "f in") + Rec(4, 1017253805, 1, 16, "bob", "f out"));
    const struct {
        LONG pages, files;
        std::vector<char> ids;
    } cases[] = {{0, 1, {'3', '4'}}, {1, 0, {'1', '2'}}, {1, 1, {'1', '2', '3', '4'}}};
    for (const auto& c : cases) {
        cfg_.WriteLong("HistoryPage", c.pages);
        cfg_.WriteLong("HistoryFile", c.files);
        std::vector<char> ids;
        for (const auto& line : Texts(Fill({"bob"}))) ids.push_back(line[0]);
        EXPECT_EQ(ids, c.ids) << c.pages << c.files;
    }
    cfg_.DeleteLong("HistoryPage");
    cfg_.DeleteLong("HistoryFile");
    EXPECT_EQ(Texts(Fill({"bob"})).size(), 4u);
    EXPECT_EQ(cfg_.ReadLong("HistoryPage"), 1);
    EXPECT_EQ(cfg_.ReadLong("HistoryFile"), 1);
}

TEST_F(HistoryStoreTest, AStopEventEndsTheFillWithoutLinesAndDoneIsSet)
{
    WriteAll(FileOf("bob"), Header(1) + Rec(1, 1017253805, 0, 31, "bob", "x"));
    EXPECT_TRUE(Fill({"bob"}, true).empty());
    // Through a thread, the window hears of the end.
    HistoryLines lines;
    HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(store_.LoadInto({"bob"}, &lines, stop, done, nullptr));
    ASSERT_EQ(WaitForSingleObject(done, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(lines.size(), 1u);
    CloseHandle(stop);
    CloseHandle(done);
}

TEST_F(HistoryStoreTest, DeletionTakesEachFriendsOwnEntriesAndKeepsTheRest)
{
    WriteAll(FileOf("bob"), Header(3) + Rec(1, 10, 0, 31, "bob", "a") + Rec(4, 40, 1, 57, "bob", "d") +
                                Rec(6, 60, 0, 8, "bob", "f"));
    WriteAll(FileOf("carol"), Header(2) + Rec(2, 20, 0, 31, "carol", "b") + Rec(5, 50, 0, 31, "carol", "e"));
    EXPECT_FALSE(store_.DeleteEvents({}, {"bob"}));
    EXPECT_FALSE(store_.DeleteEvents({4}, {}));
    ASSERT_TRUE(store_.DeleteEvents({4, 5, 4}, {"bob", "carol", "bob"}));
    EXPECT_EQ(ReadAll(FileOf("bob")), Header(2) + Rec(1, 10, 0, 31, "bob", "a") + Rec(6, 60, 0, 8, "bob", "f"));
    EXPECT_EQ(ReadAll(FileOf("carol")), Header(1) + Rec(2, 20, 0, 31, "carol", "b"));
    ASSERT_TRUE(store_.DeleteEvents({1, 6, 2}, {"bob", "carol"}));
    EXPECT_EQ(ReadAll(FileOf("bob")), Header(0));
    EXPECT_EQ(ReadAll(FileOf("carol")), Header(0));
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/" + user_ + "%bob.tmp"));
    // An id the file does not hold leaves the file's bytes as they were.
    WriteAll(FileOf("bob"), Header(1) + Rec(3, 30, 0, 31, "bob", "c"));
    ASSERT_TRUE(store_.DeleteEvents({99}, {"bob"}));
    EXPECT_EQ(ReadAll(FileOf("bob")), Header(1) + Rec(3, 30, 0, 31, "bob", "c"));
}

TEST_F(HistoryStoreTest, AFileOfAnotherFormIsNotReadNorDeletedFromAndAnAppendSetsItAside)
{
    const std::string foreign = std::string("\x16ListCtrl - StoreObjecX", 23) + Le32(1) + Rec(1, 10, 0, 31, "bob", "a");
    WriteAll(FileOf("bob"), foreign);
    EXPECT_EQ(Texts(Fill({"bob"})), std::vector<std::string>{"No events recorded"});
    store_.DeleteEvents({1}, {"bob"});
    EXPECT_EQ(ReadAll(FileOf("bob")), foreign);
    // An event for bob keeps the foreign bytes aside and starts his history anew.
    cfg_.DeleteLong("LastEventId");
    EXPECT_TRUE(store_.AppendEvent("bob", "new", 31, 0, LocalOf(now_)));
    EXPECT_EQ(ReadAll(FileOf("bob") + ".damaged"), foreign);
    EXPECT_EQ(ReadAll(FileOf("bob")), Header(1) + Rec(1, static_cast<uint32_t>(now_), 0, 31, "bob", "new"));
}

// Appends to a file its reader cannot read to the end: the file is named in
// the log, its bytes kept in "<file>.damaged", and the appended event is read
// behind the records that were readable. A record written whole but not yet
// counted (an append killed between its two writes) is counted, not damage.
std::vector<std::string> g_debugLines;
void KeepDebugLine(const char* text, void*) { g_debugLines.emplace_back(text); }

TEST_F(HistoryStoreTest, AppendsBehindDamageNameTheFileKeepItsBytesAndAreRead)
{
    const std::string a = Rec(1, 10, 0, 31, "bob", "a"), bb = Rec(2, 20, 0, 31, "bob", "bb");
    const struct {
        const char* name;
        std::string bytes;
        std::string kept; // the records that read, in the file after the append
        bool damaged;
    } cases[] = {
        {"a torn last record", Header(2) + a + bb.substr(0, bb.size() - 1), a, true},
        {"a count beyond the records", Header(3) + a + bb, a + bb, true},
        {"bytes after the last record", Header(2) + a + bb + std::string(40, '\x7F'), a + bb, true},
        {"another header", std::string("\x16ListCtrl - StoreObjecX", 23) + Le32(1) + a, "", true},
        {"a header cut short", Header(1).substr(0, 20), "", true},
        {"a negative count", Header(-1) + a, "", true},
        {"a record not yet counted", Header(1) + a + bb, a + bb, false},
        {"a whole file", Header(2) + a + bb, a + bb, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(FileOf("bob") + ".damaged");
        WriteAll(FileOf("bob"), c.bytes);
        cfg_.WriteLong("LastEventId", 40);
        g_debugLines.clear();
        const core::DebugOutputSink before = core::SetDebugOutputSink(&KeepDebugLine, nullptr);
        const bool appended = store_.AppendEvent("bob", "new", 31, 0, LocalOf(now_));
        core::SetDebugOutputSink(before, nullptr);
        EXPECT_TRUE(appended);
        const std::string added = Rec(41, static_cast<uint32_t>(now_), 0, 31, "bob", "new");
        const int32_t records = static_cast<int32_t>(c.kept.size() == 0 ? 0 : c.kept == a ? 1 : 2) + 1;
        EXPECT_EQ(ReadAll(FileOf("bob")), Header(records) + c.kept + added);
        const std::vector<std::string> lines = Texts(Fill({"bob"}));
        ASSERT_EQ(lines.size(), static_cast<size_t>(records));
        EXPECT_NE(lines.back().find("new"), std::string::npos);
        const std::string line = "CHistoryStore: history file " + FileOf("bob") + " is damaged";
        if (c.damaged) {
            ASSERT_EQ(g_debugLines.size(), 1u);
            EXPECT_EQ(g_debugLines[0].rfind(line, 0), 0u) << g_debugLines[0];
            EXPECT_NE(g_debugLines[0].find("its bytes are kept in " + FileOf("bob") + ".damaged"), std::string::npos)
                << g_debugLines[0];
            EXPECT_EQ(ReadAll(FileOf("bob") + ".damaged"), c.bytes);
        } else {
            EXPECT_TRUE(g_debugLines.empty()) << g_debugLines[0];
            EXPECT_FALSE(std::filesystem::exists(FileOf("bob") + ".damaged"));
        }
        // The next append goes behind it.
        g_debugLines.clear();
        core::SetDebugOutputSink(&KeepDebugLine, nullptr);
        EXPECT_TRUE(store_.AppendEvent("bob", "more", 31, 0, LocalOf(now_)));
        core::SetDebugOutputSink(before, nullptr);
        EXPECT_TRUE(g_debugLines.empty());
        EXPECT_EQ(Texts(Fill({"bob"})).size(), static_cast<size_t>(records + 1));
    }
}

TEST_F(HistoryStoreTest, AFileCutShortKeepsTheRecordsBeforeTheCut)
{
    const std::string whole = Header(3) + Rec(1, 10, 0, 31, "bob", "a") + Rec(2, 20, 0, 31, "bob", "bb");
    const struct {
        std::string bytes;
        size_t lines;
    } cases[] = {
        {whole, 2},                                      // the count promises one more
        {whole.substr(0, whole.size() - 1), 1},          // the second text cut
        {Header(2).substr(0, 25), 0},                    // the count cut
        {Header(1) + Le32(1) + "\x03" "bo", 0},           // inside the friend's name
        {Header(1) + Rec(1, 10, 0, 31, "bob", "") + std::string("\xFF\xFF", 2), 1},
        {Header(-5) + Rec(1, 10, 0, 31, "bob", "a"), 0}, // a negative count
    };
    for (const auto& c : cases) {
        WriteAll(FileOf("bob"), c.bytes);
        const auto lines = Texts(Fill({"bob"}));
        if (c.lines == 0) {
            EXPECT_EQ(lines, std::vector<std::string>{"No events recorded"});
        } else {
            EXPECT_EQ(lines.size(), c.lines);
        }
    }
    // Deleting from a file cut short writes the records that were there, with their true count.
    WriteAll(FileOf("bob"), whole);
    ASSERT_TRUE(store_.DeleteEvents({1}, {"bob"}));
    EXPECT_EQ(ReadAll(FileOf("bob")), Header(1) + Rec(2, 20, 0, 31, "bob", "bb"));
}

// Appends killed (SIGKILL) at random moments, 20 times: the file reads to
// its count, and what may follow is one record written whole before its
// count was raised; the next append counts that record, goes behind it and
// names no damage.
TEST_F(HistoryStoreTest, AKilledAppendLeavesAFileTheNextAppendReadsOn)
{
    std::mt19937 random{std::random_device{}()};
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE(run);
        std::filesystem::remove(FileOf("bob"));
        const std::string after = killedsave::KilledWhileSaving(
            [&] { return ReadAll(FileOf("bob")); },
            [&](int i) { store_.AppendEvent("bob", CString(("event " + std::to_string(i)).c_str()), 31, 0, LocalOf(now_)); },
            random);
        history::Reader reader(after);
        int32_t count = 0;
        ASSERT_TRUE(reader.Header() && reader.Count(count)) << after.size() << " bytes";
        history::Record r;
        for (int32_t i = 0; i < count; ++i) ASSERT_TRUE(reader.Next(r)) << i << " of " << count;
        size_t at = reader.Offset();
        int32_t uncounted = 0;
        if (at < after.size()) {
            ASSERT_TRUE(reader.Next(r)) << after.size() - at << " bytes after the counted records";
            at = reader.Offset();
            uncounted = 1;
        }
        // A record written in part is none: the kill came inside its write.
        EXPECT_EQ(at, after.size());
        g_debugLines.clear();
        const core::DebugOutputSink before = core::SetDebugOutputSink(&KeepDebugLine, nullptr);
        const bool appended = store_.AppendEvent("bob", "after", 31, 0, LocalOf(now_));
        core::SetDebugOutputSink(before, nullptr);
        ASSERT_TRUE(appended);
        EXPECT_TRUE(g_debugLines.empty()) << g_debugLines[0];
        const std::vector<std::string> lines = Texts(Fill({"bob"}));
        ASSERT_EQ(lines.size(), static_cast<size_t>(count + uncounted + 1));
        EXPECT_NE(lines.back().find("\nafter"), std::string::npos) << lines.back();
    }
}

TEST_F(HistoryStoreTest, AnAppendWaitsForAReaderAndFailsOnlyWhenItHoldsOn)
{
    ASSERT_TRUE(store_.AppendEvent("bob", "one", 31, 0, LocalOf(now_)));
    const std::string before = ReadAll(FileOf("bob"));
    store_.SetLockWait(50);
    const int reader = open(FileOf("bob").c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(flock(reader, LOCK_SH), 0);
    const LONG id = cfg_.ReadLong("LastEventId");
    EXPECT_FALSE(store_.AppendEvent("bob", "two", 31, 0, LocalOf(now_)));
    EXPECT_EQ(ReadAll(FileOf("bob")), before);
    EXPECT_EQ(cfg_.ReadLong("LastEventId"), id); // no id was taken
    // A reader that lets go within the wait costs nothing.
    store_.SetLockWait(2000);
    std::thread release([reader] {
        usleep(100 * 1000);
        flock(reader, LOCK_UN);
    });
    EXPECT_TRUE(store_.AppendEvent("bob", "two", 31, 0, LocalOf(now_)));
    release.join();
    close(reader);
    const auto lines = Texts(Fill({"bob"}));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].substr(lines[1].size() - 3), "two");
}

TEST_F(HistoryStoreTest, NamesNeedingEscapeStayInTheQueueFolder)
{
    const struct {
        const char* friendName;
        std::string file; // expected name after "<user>%"
    } cases[] = {
        {"bob", "bob.his"},
        {"../../evil", "..%2F..%2Fevil.his"},
        {"a/b", "a%2Fb.his"},
        {"x\\y", "x%5Cy.his"},
        {"50%", "50%25.his"},
        {"..", "...his"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(store_.AppendEvent(c.friendName, "t", 31, 0, LocalOf(now_))) << c.friendName;
        const std::filesystem::path path(FileOf(c.friendName));
        EXPECT_EQ(path.parent_path().string(), std::filesystem::path(folder_).string()) << c.friendName;
        const std::string name = path.filename().string();
        EXPECT_EQ(name, user_ + "%" + c.file);
        EXPECT_EQ(Texts(Fill({c.friendName})).size(), 1u);
    }
    EXPECT_STREQ(CHistoryStore::EscapedName("alice").GetString(), "alice");
}

TEST(HistoryStorePaths, WithoutTheApplicationObjectThePathsAreTheDefaults)
{
    friendstest::Config cfg;
    const std::string key = "CLSID\\" + GuidToString(CLSID_CoAppInfo);
    ASSERT_TRUE(com::DeleteKeyTree(HKEY_CLASSES_ROOT, key));
    CHistoryStore store;
    store.Configure();
    friendstest::RegisterServer(CORDELINE_CENRICK);
    EXPECT_STREQ(store.Prefix().GetString(), "default%");
    EXPECT_STREQ(store.ProfileFile().GetString(), "default.cfg");
    EXPECT_STREQ(store.HistoryPath("bob").GetString(), "default%bob.his");
}

// The stamp is UTC; the result is local, under a zone with daylight saving.
class PagerStampTest : public ::testing::Test {
protected:
    friendstest::ScopedZone zone_{"CET-1CEST,M3.5.0,M10.5.0/3"};
};

TEST_F(PagerStampTest, FieldsAreUtcAndTheResultIsLocalTime)
{
    const struct {
        const char* stamp;
        time_t utc;
        int hour; // local
        int isdst;
    } cases[] = {
        {"1020227183005", 1017253805, 19, 0}, // 27 March 2002 18:30:05 UTC, winter time
        {"1020601120000", 1025524800, 14, 1}, // 1 July 2002 12:00 UTC, summer time
        {"10206011200", 1025524800, 14, 1},   // no seconds: 0
        {"1020601x2a000", 1025481600, 2, 1},  // "x2" reads 0, "a0" reads 0
    };
    for (const auto& c : cases) {
        struct tm local = ParsePagerTimeStamp(c.stamp);
        EXPECT_EQ(local.tm_hour, c.hour) << c.stamp;
        EXPECT_EQ(local.tm_isdst, c.isdst) << c.stamp;
        local.tm_isdst = -1;
        EXPECT_EQ(mktime(&local), c.utc) << c.stamp;
    }
    // The way back gives the same stamp.
    EXPECT_STREQ(MakePagerTimeStamp(ParsePagerTimeStamp("1020227183005")).GetString(), "1020227183005");
    EXPECT_STREQ(MakePagerTimeStamp(ParsePagerTimeStamp("1020601120000")).GetString(), "1020601120000");
    struct tm empty = ParsePagerTimeStamp("");
    empty.tm_isdst = -1;
    EXPECT_EQ(mktime(&empty), timegm(std::array<struct tm, 1>{}.data()));
}

} // namespace

// Lines made by the fill, each date against snprintf of localtime_r, across
// hours, days, years and a daylight-saving change (the fill keeps a date's
// text up to the hour and counts minutes on), with ids of every width.
TEST_F(HistoryStoreTest, FilledDatesAreThoseOfLocaltimeAcrossHoursAndAChange)
{
    friendstest::ScopedZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    std::string bytes;
    std::vector<std::pair<int32_t, time_t>> events;
    const time_t starts[] = {1017536400 - 5400, 1035680400 - 5400, 946681200 - 5400, 0, 4294967295u - 5400};
    int32_t n = 0;
    for (const time_t start : starts)
        for (time_t t = start; t <= start + 10800 && t <= 4294967295u; t += 599, ++n)
            events.emplace_back(1 + n * n * n * 7, t); // ids of 1 to 7 digits
    for (const auto& [i, t] : events) bytes += Rec(i, static_cast<uint32_t>(t), 0, 31, "bob", "x");
    WriteAll(FileOf("bob"), Header(static_cast<int32_t>(events.size())) + bytes);
    const HistoryLines lines = Fill({"bob"});
    ASSERT_EQ(lines.size(), events.size());
    for (size_t e = 0; e < events.size(); ++e) {
        const struct tm local = LocalOf(events[e].second);
        char want[96];
        std::snprintf(want, sizeof want, "%d %d/%02d/%02d %02d:%02d:%02d Page from bob\nx", events[e].first,
                      local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                      local.tm_sec);
        EXPECT_EQ(lines[e].text, want) << events[e].second;
        EXPECT_EQ(lines[e].Text()[lines[e].text.size()], '\0');
        EXPECT_EQ(lines[e].friendName, "bob");
        EXPECT_EQ(lines[e].id, events[e].first);
    }
}

// Lines moved keep their texts; copied lines are zero-terminated; blocks of
// every size (the large ones mapped and kept for reuse) hold what was written.
TEST(HistoryLines, MovedLinesKeepTheirTextsAndBlocksHoldWhatIsWritten)
{
    HistoryLines lines;
    lines.AddCopy("No events recorded", 0x808080, 0, {});
    lines.AddCopy("1 2002/03/27 19:30:05 Page from bob\nhi", 0xFF, 1, "bob");
    for (const size_t size : {size_t{1}, size_t{4096}, size_t{300000}, size_t{3u << 20}}) {
        char* block = lines.NewBlock(size);
        std::memset(block, 'a', size);
        block[size - 1] = '\0';
        lines.Add({std::string_view(block, size - 1), 1, static_cast<int32_t>(size), {}});
    }
    HistoryLines moved = std::move(lines);
    ASSERT_EQ(moved.size(), 6u);
    EXPECT_STREQ(moved[0].Text(), "No events recorded");
    EXPECT_TRUE(moved[0].friendName.empty());
    EXPECT_EQ(moved[1].friendName, "bob");
    EXPECT_STREQ(moved[1].Text(), "1 2002/03/27 19:30:05 Page from bob\nhi");
    EXPECT_EQ(moved.back().text, std::string((3u << 20) - 1, 'a'));
    moved.clear();
    EXPECT_TRUE(moved.empty());
    // A block freed and asked for again is whole (possibly the same pages).
    HistoryLines again;
    char* block = again.NewBlock(3u << 20);
    std::memset(block, 'b', 3u << 20);
    EXPECT_EQ(block[(3u << 20) - 1], 'b');
    EXPECT_STREQ(HistoryListItem{}.Text(), "");
}
