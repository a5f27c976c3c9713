// Saved games and replay journals of the game-state manager.
#include "framework/HvGameStateMgr.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/PathMapper.h"
#include "framework/HvGameDirectories.h"
#include "GameStateTestEnv.h"
#include "LogCapture.h"

namespace {

// Appends v low byte first whatever the host's byte order, so 0x3F87AE14 becomes 14 AE 87 3F. The
// expected blocks are built with it by hand, independently of the code under test.
void Put32(std::string& s, uint32_t v)
{
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}

// An HvString stream form: capacity, then the buffer with its zero.
void PutString(std::string& s, const std::string& text)
{
    // The capacity counts the closing zero, so "a.env" is stored as 6 followed by 6 bytes.
    Put32(s, static_cast<uint32_t>(text.size() + 1));
    s += text;
    s.push_back('\0');
}

// The engine block laid out field by field, followed by the fake game manager.
std::string EngineBlock(uint32_t versionBits, const std::string& env, const std::string& map, int32_t a, int32_t b,
                        uint8_t playback, int32_t gameValue)
{
    std::string s;
    Put32(s, versionBits);
    PutString(s, env);
    PutString(s, map);
    // A tracked object of -1 is stored as FF FF FF FF.
    Put32(s, static_cast<uint32_t>(a));
    Put32(s, static_cast<uint32_t>(b));
    s.push_back(static_cast<char>(playback));
    // These last 8 bytes, marker then value, stand in for all the managers' states. Tests that cut
    // a block count back from its end by this size.
    Put32(s, FakeGameMgr::kMarker);
    Put32(s, static_cast<uint32_t>(gameValue));
    return s;
}

// Versions are kept as raw float bits, so that the comparison with a written save is exact to the
// byte and involves no float conversion in the test.
constexpr uint32_t kBits106 = 0x3F87AE14; // 1.06f
constexpr uint32_t kBits100 = 0x3F800000; // 1.0f
constexpr uint32_t kBits099 = 0x3F7D70A4; // 0.99f
const char* kSaveDir = "data/save/game/";

TEST(HvGameStateMgrSave, WritesTheEngineBlockFieldByField)
{
    StateFixture f;
    // Message 117 carries the environment file and 120 the map file. The two names differ in case
    // from each other, and the save must keep each as it was sent.
    f.Send(117, HvStr::Create("maps\\Harbor.env"));
    f.Send(120, HvStr::Create("maps\\harbor.map"));
    f.Send(23, HvInt::Create(12));
    f.Send(24, HvInt::Create(-1));
    f.game.value = 99;
    std::ostringstream out;
    ASSERT_TRUE(f.state.SaveGame(out, false));
    // The playback byte is 0 because nothing has switched playback on.
    EXPECT_EQ(out.str(), EngineBlock(kBits106, "maps\\Harbor.env", "maps\\harbor.map", 12, -1, 0, 99));
}

// A shorter name after a longer one keeps the longer buffer, and the save carries
// that capacity (the slack behind the text written as zeros).
TEST(HvGameStateMgrSave, AShorterFileNameKeepsTheLargerCapacity)
{
    StateFixture f;
    // "maps\harbor.env" has 15 characters, so its buffer takes 16 bytes with the zero. "a.env"
    // would need only 6, but the buffer does not shrink.
    f.Send(117, HvStr::Create("maps\\harbor.env"));
    f.Send(117, HvStr::Create("a.env"));
    f.Send(120, HvStr::Create("maps\\harbor.map"));
    f.Send(120, HvStr::Create("b.map"));
    f.Send(23, HvInt::Create(-1));
    f.Send(24, HvInt::Create(-1));
    f.game.value = 1;
    std::ostringstream out;
    ASSERT_TRUE(f.state.SaveGame(out, false));

    std::string want;
    Put32(want, kBits106);
    Put32(want, 16);
    // Five characters and eleven zeros fill the 16 bytes. A save that wrote the leftover buffer
    // would show the tail of the longer name here.
    want += std::string("a.env") + std::string(11, '\0');
    Put32(want, 16);
    want += std::string("b.map") + std::string(11, '\0');
    Put32(want, static_cast<uint32_t>(-1));
    Put32(want, static_cast<uint32_t>(-1));
    want.push_back('\0');
    Put32(want, FakeGameMgr::kMarker);
    Put32(want, 1);
    EXPECT_EQ(out.str(), want);

    std::istringstream in(out.str());
    // Created only now, so the two 117 messages that set up the names are not recorded and the one
    // expected below must come from the load.
    Recorder rec({117});
    ASSERT_TRUE(f.state.LoadGameFromStream(in, false));
    ASSERT_EQ(rec.Ids(), (std::vector<uint16_t>{117}));
    EXPECT_EQ(rec.seen[0].text, "a.env");
    // The reset flag is true when the saved map equals the current one. "b.map" read from a padded
    // 16-byte buffer must therefore still compare equal to the current name.
    EXPECT_EQ(f.game.resets, (std::vector<bool>{true})) << "the map read stops at its zero";
}

TEST(HvGameStateMgrSave, LoadsAHandBuiltSaveAndPostsWhatItRead)
{
    StateFixture f;
    Recorder rec({117, 23, 24});
    // The current map is set to the one in the save, which makes the load pass true to the
    // managers' reset.
    f.Send(120, HvStr::Create("maps\\harbor.map"));
    // Version 1.0 is the lowest that is accepted, so this also covers the edge of the version
    // check.
    f.folder.Write(std::string(kSaveDir) + "hand.sav",
                   EngineBlock(kBits100, "maps\\harbor.env", "maps\\harbor.map", 7, 8, 1, 1234));

    ASSERT_TRUE(f.state.LoadGame(HvFileName("hand.sav")));
    EXPECT_FLOAT_EQ(f.state.GetLoadedSaveVersion(), 1.0f);
    EXPECT_EQ(f.game.value, 1234);
    EXPECT_EQ(f.game.resets, (std::vector<bool>{true})) << "same map as the one loaded";
    EXPECT_EQ(f.game.starts, 1);
    EXPECT_EQ(f.game.unpauses, 1);
    // The playback byte in the file was 1, and the load takes it over.
    EXPECT_TRUE(f.state.IsPlaybackActive());
    EXPECT_FALSE(f.state.IsLoading());
    // The order matters: the environment is announced first, then the two tracked objects.
    ASSERT_EQ(rec.Ids(), (std::vector<uint16_t>{117, 23, 24}));
    EXPECT_EQ(rec.seen[0].text, "maps\\harbor.env");
    EXPECT_EQ(f.state.GetTrackedObjectA(), 7);
    EXPECT_EQ(f.state.GetTrackedObjectB(), 8);
}

TEST(HvGameStateMgrSave, SaveThenLoadRoundTrips)
{
    StateFixture f;
    f.Send(120, HvStr::Create("maps\\a.map"));
    f.Send(23, HvInt::Create(3));
    f.game.value = -5;
    ASSERT_TRUE(f.state.SaveGame(HvFileName("slot1.sav")));
    EXPECT_EQ(f.state.GetCurrentSaveName(), "slot1.sav");
    // A save goes through a .tmp file beside the target. None may be left behind once it has
    // succeeded.
    EXPECT_FALSE(f.folder.Exists(std::string(kSaveDir) + "slot1.sav.tmp"));

    // Everything the save holds is changed first, so the checks after the load can pass only if
    // the values come from the file.
    f.game.value = 0;
    f.Send(120, HvStr::Create("maps\\b.map"));
    f.Send(23, HvInt::Create(0));
    ASSERT_TRUE(f.state.LoadGame(HvFileName("slot1.sav")));
    EXPECT_EQ(f.game.value, -5);
    EXPECT_EQ(f.state.GetTrackedObjectA(), 3);
    EXPECT_EQ(f.game.resets, (std::vector<bool>{false})) << "another map is loaded now";
}

TEST(HvGameStateMgrSave, AFailedSaveKeepsThePreviousFile)
{
    LogCapture log;
    StateFixture f;
    // Recording starts before the direct SaveGame below, so the single 66 expected later also
    // shows that a direct save does not post that message.
    Recorder rec({66});
    f.game.value = 1;
    ASSERT_TRUE(f.state.SaveGame(HvFileName("quick_save.sav")));
    const std::string before = f.folder.Read(std::string(kSaveDir) + "quick_save.sav");
    // Without this, the comparison after the failed save could pass on two empty strings.
    ASSERT_FALSE(before.empty());

    f.game.failWrite = true; // throws after part of the managers' states
    f.game.value = 2;
    // Message 61 is the quick save, which writes to the same quick_save.sav. The exception must
    // stay inside it and come out as message 66 with 0.
    f.Send(61, HvBool::Create(true));
    ASSERT_EQ(rec.seen.size(), 1u);
    EXPECT_EQ(rec.seen[0].ints, (std::vector<uint32_t>{0})) << "the quick save reports the failure";
    EXPECT_EQ(f.folder.Read(std::string(kSaveDir) + "quick_save.sav"), before);
    EXPECT_FALSE(f.folder.Exists(std::string(kSaveDir) + "quick_save.sav.tmp"));
    // The saving flag has to be cleared on the failure path too, although the write was left by an
    // exception.
    EXPECT_FALSE(f.state.IsSaving());
    EXPECT_NE(LogCapture::Text().find("HvGameStateMgr::SaveGame( std::ofstream ) Could not save game to stream"),
              std::string::npos);
}

TEST(HvGameStateMgrSave, RefusesVersionsBelowOne)
{
    LogCapture log;
    StateFixture f;
    Recorder rec({157});
    f.folder.Write(std::string(kSaveDir) + "old.sav", EngineBlock(kBits099, "e", "m", 1, 2, 0, 5));
    EXPECT_FALSE(f.state.LoadGame(HvFileName("old.sav")));
    EXPECT_NE(LogCapture::Text().find(" HvGameStateMgr: Cannot load save game version # 0.99, min version is 1.0"),
              std::string::npos);
    EXPECT_NE(LogCapture::Text().find("HvGameStateMgr::LoadGameFromStream( std::ifstream ) Could not read stream"),
              std::string::npos);
    // The version is kept even when it leads to a refusal, so a caller can still ask which one was
    // found.
    EXPECT_FLOAT_EQ(f.state.GetLoadedSaveVersion(), 0.99f);
    // The version is checked before the managers are reset. In the other order a refused file
    // would already have torn down the running game.
    EXPECT_TRUE(f.game.resets.empty()) << "nothing was touched";
    EXPECT_TRUE(rec.seen.empty()) << "no need to leave the game";
    EXPECT_FALSE(f.state.IsLoading());
}

TEST(HvGameStateMgrSave, ALoadThatBreaksInsideTheManagersGoesBackToTheMenu)
{
    StateFixture f;
    Recorder rec({157});
    // With one-letter names the engine block takes 4 + 6 + 6 + 4 + 4 + 1 = 25 bytes, and the
    // managers' 8 bytes bring the whole to 33.
    std::string bytes = EngineBlock(kBits106, "e", "m", 1, 2, 0, 5);
    // Message 157, the way back to the menu, is due only once the managers have been touched.
    // Keeping 12 bytes ends inside the map name's capacity, so the game stays as it was. Keeping
    // 33 - 3 = 30 leaves the marker and one byte of the value, so the managers fail halfway.
    struct Case {
        const char* what;
        size_t keep;
        bool menu;
    } cases[] = {
        {"cut inside the version", 2, false},
        {"cut inside the map name", 12, false},
        {"cut inside the managers", bytes.size() - 3, true},
    };
    for (const Case& c : cases) {
        rec.seen.clear();
        std::istringstream in(bytes.substr(0, c.keep));
        EXPECT_FALSE(f.state.LoadGameFromStream(in, false)) << c.what;
        EXPECT_EQ(rec.seen.size(), c.menu ? 1u : 0u) << c.what;
    }
    EXPECT_EQ(f.game.starts, 0) << "a broken load never starts the managers";
}

TEST(HvGameStateMgrSave, RequestNamesStayInsideTheSaveFolder)
{
    StateFixture f;
    // A real, loadable save lies just outside the folder. A name that escaped would therefore load
    // 42 rather than fail for want of a file.
    f.folder.Write("outside.sav", EngineBlock(kBits106, "e", "m", 1, 2, 0, 42));
    f.folder.Write(std::string(kSaveDir) + "inside.sav", EngineBlock(kBits106, "e", "m", 1, 2, 0, 43));
    // The save folder is three levels deep, so three steps up reach outside.sav. The others are a
    // drive path, rooted paths in both slash styles, a climb hidden behind a sub-folder, and an
    // empty name.
    const char* refused[] = {"..\\..\\..\\outside.sav", "C:\\outside.sav", "\\outside.sav", "/tmp/x.sav",
                             "sub\\..\\..\\x.sav", ""};
    for (const char* name : refused) {
        f.Send(60, HvStr::Create(name));
        // The count of manager reads stays 0 as long as no load gets as far as the managers.
        EXPECT_EQ(f.game.reads, 0) << name;
        f.Send(59, HvStr::Create(name));
    }
    EXPECT_FALSE(f.folder.Exists("outside.sav.tmp"));
    EXPECT_FALSE(f.folder.Exists("x.sav"));

    // The same name loads further down when the request is local, so here it is only the routed
    // mark that stops it.
    f.Send(60, HvStr::Create("inside.sav"), /*routed=*/true);
    EXPECT_EQ(f.game.reads, 0) << "a peer cannot load a game here";
    f.Send(59, HvStr::Create("peer.sav"), /*routed=*/true);
    EXPECT_FALSE(f.folder.Exists(std::string(kSaveDir) + "peer.sav"));

    f.Send(60, HvStr::Create("inside.sav"));
    EXPECT_EQ(f.game.value, 43);
    f.Send(59, HvStr::Create("campaign\\mine.sav"));
    EXPECT_TRUE(f.folder.Exists(std::string(kSaveDir) + "campaign/mine.sav")) << "a sub-folder is created";
    // The current save name drops the sub-folder and keeps only the last part.
    EXPECT_EQ(f.state.GetCurrentSaveName(), "mine.sav");
}

// The saved-games list names the file it found by its full path: a file
// directly in the current or the default save folder loads, any other does not.
TEST(HvGameStateMgrSave, ALoadMayNameAFileOfEitherSaveFolderByItsPath)
{
    StateFixture f;
    f.folder.Write(std::string(kSaveDir) + "listed.sav", EngineBlock(kBits106, "e", "m", 1, 2, 0, 44));
    f.folder.Write("mod/save/moved.sav", EngineBlock(kBits106, "e", "m", 1, 2, 0, 45));
    f.folder.Write("outside.sav", EngineBlock(kBits106, "e", "m", 1, 2, 0, 46));
    HvGameDirectories& dirs = *f.state.GetDirectories();
    const std::string defaults = core::ToHostPath(dirs.saveFolder.CStr());
    // The current save folder is moved away from the default one, so that the two are different
    // places and each can be tried by itself.
    dirs.currentSaveFolder = dirs.root + "\\mod\\save";
    const std::string current = core::ToHostPath(dirs.currentSaveFolder.CStr());
    // In turn: a climb out of the folder, a file one level below it, the folder's parent, and a
    // file in the root. The match is on the direct folder, so a plain prefix comparison would
    // wrongly let the first three pass.
    for (const std::string& refused : {defaults + "/../outside.sav", defaults + "/sub/listed.sav", defaults + "/..",
                                       core::ToHostPath(dirs.root.CStr()) + "/outside.sav"}) {
        f.Send(60, HvStr::Create(refused.c_str()));
        EXPECT_EQ(f.game.reads, 0) << refused;
    }
    f.Send(60, HvStr::Create((defaults + "/listed.sav").c_str()));
    EXPECT_EQ(f.game.value, 44);
    f.Send(60, HvStr::Create((current + "/moved.sav").c_str()));
    EXPECT_EQ(f.game.value, 45);
}

TEST(HvGameStateMgrSave, QuickLoadBeforeAnySaveAndLockedQuickSave)
{
    StateFixture f;
    Recorder rec({66, 67, 68});
    // The lock covers quick load as well as quick save: neither 61 nor 62 may post anything or
    // leave a file.
    f.state.SetQuickSaveLocked(true);
    f.Send(61, HvBool::Create(true));
    f.Send(62, HvBool::Create(true));
    EXPECT_TRUE(rec.seen.empty());
    EXPECT_FALSE(f.folder.Exists(std::string(kSaveDir) + "quick_save.sav"));

    f.state.SetQuickSaveLocked(false);
    f.Send(62, HvBool::Create(true));
    // A quick load posts 68 before it tries the file and 67 with the result afterwards, even when
    // there is nothing to load.
    ASSERT_EQ(rec.Ids(), (std::vector<uint16_t>{68, 67}));
    EXPECT_EQ(rec.seen[1].ints, (std::vector<uint32_t>{0})) << "none.sav does not exist";

    rec.seen.clear();
    f.Send(37, HvUInt::Create(0x03020000)); // multiplayer: level 2 is 2
    // The lock is off by now, so it is the multiplayer state alone that makes the quick save do
    // nothing.
    f.Send(61, HvBool::Create(true));
    EXPECT_TRUE(rec.seen.empty());
}

// A network manager that reports a recording under way.
struct RecordingJournalNet : RecordingNetworkMgr {
    bool IsRecording() const override { return true; }
};

TEST(HvGameStateMgrSave, QuickLoadWhileRecordingRestartsTheJournal)
{
    StateFixture f;
    RecordingJournalNet net;
    // Replaces the fixture's network manager for this test only.
    HvNetworkMgr::Publish(&net);
    Recorder rec({47, 51, 67, 68});
    // Saving under this name also makes it the current save, which is what the quick load then
    // reads.
    ASSERT_TRUE(f.state.SaveGame(HvFileName("quick_save.sav")));
    f.Send(62, HvBool::Create(true));
    // The running recording is ended with 51 before the load replaces the game, and 47 comes only
    // after the result in 67. A journal that ran across the load would start from a snapshot that
    // no longer fits.
    EXPECT_EQ(rec.Ids(), (std::vector<uint16_t>{68, 51, 67, 47}));
    EXPECT_EQ(rec.Find(67)->ints, (std::vector<uint32_t>{1}));
    // net is destroyed before the fixture, so the fixture's own manager must be published again or
    // teardown would meet a dangling pointer.
    HvNetworkMgr::Publish(f.env.net);
}

TEST(HvGameStateMgrJournal, RecordedSnapshotPlaysBack)
{
    StateFixture f;
    Recorder rec({50, 51, 55, 64});
    f.game.value = 777;
    f.state.SetJournalOutputName(HvFileName("other.rpf"));
    // Message 63 is a toggle: the first opens the journal and posts 50, the second below posts 51.
    f.Send(63, HvBool::Create(true));
    ASSERT_EQ(rec.Ids(), (std::vector<uint16_t>{50}));
    ASSERT_TRUE(f.state.GetJournalOutputStream()->is_open());
    // The network manager appends the start time and the traffic.
    WriteLE(*f.state.GetJournalOutputStream(), 12.5f);
    f.Send(63, HvBool::Create(true));
    EXPECT_EQ(rec.Ids(), (std::vector<uint16_t>{50, 51}));
    // Closing flushes the stream, so the file is complete on disk before it is read below.
    f.state.CloseJournalOutputStream();
    EXPECT_TRUE(f.folder.Exists("data/save/replay/defaultReplay.rpf")) << "63 always records the default name";
    EXPECT_FALSE(f.folder.Exists("data/save/replay/other.rpf"));

    // The journal is found although the name carries a folder that was never created.
    EXPECT_NEAR(f.state.PeekJournalVersion(HvFileName("somewhere\\defaultReplay.rpf")), 1.06f, 1e-6);

    f.game.value = 0;
    rec.seen.clear();
    f.state.SetJournalInputName(HvFileName("defaultReplay.rpf"));
    // The flag makes the next Update begin playback, and 0 was put into the game value above so
    // that 777 can only come from the snapshot.
    f.state.SetFlags(HvGameStateMgr::kFlagReplay, true);
    f.state.Update(); // posts 52
    EXPECT_EQ(f.game.value, 777);
    EXPECT_EQ(rec.Ids(), (std::vector<uint16_t>{55, 64}));
    EXPECT_TRUE(f.state.IsPlaybackActive());
    ASSERT_NE(f.state.GetJournalInputStream(), nullptr);
    float startTime = 0;
    // The stream must be left open exactly behind the managers' states. One byte too few or too
    // many and 12.5 would not come out.
    ASSERT_TRUE(ReadLE(*f.state.GetJournalInputStream(), startTime)) << "the stream stands behind the snapshot";
    EXPECT_FLOAT_EQ(startTime, 12.5f);
}

TEST(HvGameStateMgrJournal, ClientsDoNotRecordAndMissingJournalsAreLogged)
{
    LogCapture log;
    StateFixture f;
    Recorder rec({50});
    // Any player other than 0 is a client, and for a client neither 47 nor 63 may start a
    // recording.
    f.env.rules->SetLocalPlayer(3);
    f.Send(47);
    f.Send(63, HvBool::Create(true));
    EXPECT_TRUE(rec.seen.empty());
    EXPECT_FALSE(f.state.GetJournalOutputStream()->is_open());

    // A journal that cannot be opened gives exactly 0, which no accepted version can be.
    EXPECT_EQ(f.state.PeekJournalVersion(HvFileName("missing.rpf")), 0.0f);
    EXPECT_NE(LogCapture::Text().find("HvGameStateMgr::OpenJournalInputStream() Could not open file: "), std::string::npos);
    EXPECT_NE(LogCapture::Text().find("missing.rpf: No such file or directory\n"), std::string::npos)
        << "the file and the reason: " << LogCapture::Text();
}

} // namespace

namespace {

// A damaged journal is refused by its file name before the game manager is
// reset for it; one cut inside the managers' states fails later, named too.
TEST(HvGameStateMgrJournal, DamagedJournalsAreRefusedByNameBeforeAnythingIsBuilt)
{
    // The block takes 4 + 15 + 15 + 4 + 4 + 1 = 43 bytes, the managers 8 more, and the four zeros
    // are a start time of 0. That makes 55, so engineEnd is 43 and the playback flag sits at index
    // 42.
    const std::string whole = EngineBlock(kBits106, "maps\\a.env", "maps\\a.map", 1, 2, 0, 5) + std::string(4, '\0');
    const size_t engineEnd = whole.size() - 12; // the fake game manager's 8 bytes and the start time follow
    // The cases run in file order. Flipping the top bit of the version turns 1.06 into -1.06. Two
    // bytes behind the engine block hold only half the marker, which is refused up front. Six hold
    // the marker and part of the value, which is noticed only while the managers read, after their
    // reset.
    const struct {
        const char* what;
        std::string bytes;
        const char* line;
        bool reset;
    } cases[] = {
        {"cut in the version", whole.substr(0, 3), " refused: it ends before its version", false},
        {"cut in the map name", whole.substr(0, 20), " refused: it ends inside its engine block", false},
        {"version flipped", std::string("\x14\xAE\x87\xBF", 4) + whole.substr(4), " refused: its version is below 1.0",
         false},
        {"playback flag flipped",
         [&] {
             std::string b = whole;
             b[engineEnd - 1] = 2;
             return b;
         }(),
         " refused: its playback flag is neither 0 nor 1", false},
        {"cut behind the engine block", whole.substr(0, engineEnd + 2), " refused: it ends before the managers' states",
         false},
        {"cut in the managers", whole.substr(0, engineEnd + 6), " could not be read; it is not played", true},
    };
    for (const auto& c : cases) {
        // The log and the fixture are fresh for each case, so a line or a reset from an earlier
        // one cannot satisfy the checks.
        LogCapture log;
        StateFixture f;
        Recorder rec({55, 64});
        f.folder.Write("data/save/replay/cut.rpf", c.bytes);
        f.state.SetJournalInputName(HvFileName("cut.rpf"));
        f.Send(52);
        EXPECT_TRUE(rec.seen.empty()) << c.what;
        EXPECT_FALSE(f.state.IsPlaybackActive()) << c.what;
        // A refused journal must not leave its stream open for the network manager to read from.
        EXPECT_EQ(f.state.GetJournalInputStream(), nullptr) << c.what;
        EXPECT_EQ(f.game.resets.empty(), !c.reset) << c.what;
        EXPECT_NE(LogCapture::Text().find("HvGameStateMgr: Replay journal "), std::string::npos) << c.what;
        EXPECT_NE(LogCapture::Text().find(std::string("cut.rpf") + c.line), std::string::npos)
            << c.what << ": " << LogCapture::Text();
    }
    // The whole journal plays.
    StateFixture f;
    f.folder.Write("data/save/replay/whole.rpf", whole);
    f.state.SetJournalInputName(HvFileName("whole.rpf"));
    f.Send(52);
    EXPECT_TRUE(f.state.IsPlaybackActive());
    EXPECT_EQ(f.game.value, 5);
}

} // namespace
