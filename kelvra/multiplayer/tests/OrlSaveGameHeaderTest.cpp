// The save-game header: the description, the title rules, the save count,
// golden bytes and the reader on whole, short and missing files.
#include "multiplayer/OrlSaveGameHeader.h"

#include <gtest/gtest.h>

#include <sstream>

#include "RulesTestEnv.h"
#include "data/OrlDataMgr.h"
#include "foundation/HvFileException.h"
#include "framework/HvClock.h"

namespace {

std::string Narrow(const HvWString& w)
{
    std::string out;
    for (const char16_t* c = w.GetBuffer(); *c; ++c) out += static_cast<char>(*c);
    return out;
}

std::string Hex(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

} // namespace

TEST(OrlSaveGameHeader, Description)
{
    struct Case {
        const char* name;
        float elapsed;
        const char* expected;
    };
    const Case cases[] = {
        {"Nightfall Harbour", 754.0f, "Nightfall - 00:12:34"},
        {"Abcdefghijklmn", 754.9f, "Abcdefghij - 00:12:34"},  // no blank: ten characters
        {"Abcdefghijk lmn", 3600.0f, "Abcdefghij - 01:00:00"}, // blank after index 10
        {"Abcdefghij k", 0.0f, "Abcdefghij - 00:00:00"},       // blank at index 10
        {"", 360000.0f, " - 00:00:00"},                         // hours modulo 100
        {"Short", -5.0f, "Short - 00:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Narrow(OrlSaveGameHeader::Describe(c.name, c.elapsed)), c.expected);
    }
}

TEST(OrlSaveGameHeader, GoldenBytesAndShortStreams)
{
    OrlSaveGameHeader h;
    h.title = u"T";
    h.description = OrlSaveGameHeader::Describe("Nightfall Harbour", 754.0f);
    h.missionFile = HvFileName("m01.mis");
    h.difficulty = 2;
    std::ostringstream out;
    h.Write(out);
    const std::string bytes = out.str();
    OrlSaveGameHeader back;
    std::istringstream in(bytes);
    ASSERT_TRUE(back.Read(in));
    EXPECT_EQ(Narrow(back.description), "Nightfall - 00:12:34");
    EXPECT_EQ(Narrow(back.title), "T");
    EXPECT_STREQ(back.missionFile.CStr(), h.missionFile.CStr());
    EXPECT_EQ(back.difficulty, 2);
    std::ostringstream again;
    back.Write(again);
    EXPECT_EQ(Hex(again.str()), Hex(bytes));
    EXPECT_EQ(Hex(bytes.substr(bytes.size() - 4)), "02000000");
    // Every cut of the header is refused and leaves the record as it was.
    for (size_t n = 0; n < bytes.size(); ++n) {
        OrlSaveGameHeader cut;
        cut.difficulty = 9;
        std::istringstream part(bytes.substr(0, n));
        EXPECT_FALSE(cut.Read(part)) << n;
        EXPECT_EQ(cut.difficulty, 9);
        EXPECT_EQ(cut.title.Length(), 0u);
    }
}

TEST(OrlSaveGameHeader, FilledFromTheGame)
{
    RulesEnv env;
    OrlDataMgr* data = OrlDataMgr::GetInstance();
    data->GetCurrentMission()->missionName = "Nightfall Harbour";
    data->GetCurrentMission()->mapName = "Harbourmap";
    env.state->SetState(0x06010000);
    HvClock::GetInstance()->gameTime = 100.0f;
    env.Deliver(0, 67, {B(true)});
    HvClock::GetInstance()->gameTime = 854.0f;
    env.rules->SetDifficulty(1);

    env.state->FillSaveGameHeader(HvFileName("quick_save.sav"));
    const OrlSaveGameHeader& h = env.state->GetSaveGameHeader();
    EXPECT_EQ(Narrow(h.description), "Nightfall - 00:12:34");
    EXPECT_EQ(Narrow(h.title), "Nightfall - 00:12:34"); // quick save without a title
    EXPECT_EQ(h.difficulty, 1);
    EXPECT_EQ(env.state->GetSaveCount(), 1);
    env.state->SetPendingSaveTitle(u"mine");
    env.state->FillSaveGameHeader(HvFileName("quick_save.sav"));
    EXPECT_EQ(Narrow(env.state->GetSaveGameHeader().title), "mine");
    env.state->FillSaveGameHeader(HvFileName("checkpoint.sav"));
    EXPECT_EQ(env.state->GetSaveCount(), 2); // the automatic save is not counted
    EXPECT_EQ(env.state->GetSaveGameHeader().title.Length(), 0u);
    // With a game type selected the map's name is used.
    env.rules->SetGameTypeFile(HvString("coop.gam"));
    env.state->FillSaveGameHeader(HvFileName("a.sav"));
    EXPECT_EQ(Narrow(env.state->GetSaveGameHeader().description), "Harbourmap - 00:12:34");
    EXPECT_STREQ(env.state->GetSaveGameHeader().gameTypeFile.CStr(), HvFileName("coop.gam").CStr());

    // The header read back from a file; a short file and a missing one fail.
    std::ostringstream out;
    env.state->GetSaveGameHeader().Write(out);
    env.folder.Write("one.sav", out.str() + "rest of the save");
    env.folder.Write("short.sav", out.str().substr(0, 10));
    OrlSaveGameHeader read;
    EXPECT_TRUE(env.state->LoadSaveGameHeader(HvFileName("one.sav"), read));
    EXPECT_EQ(Narrow(read.description), "Harbourmap - 00:12:34");
    OrlSaveGameHeader other;
    EXPECT_FALSE(env.state->LoadSaveGameHeader(HvFileName("short.sav"), other));
    EXPECT_FALSE(env.state->LoadSaveGameHeader(HvFileName("no/such.sav"), other));
    EXPECT_TRUE(Logged("OrlStateMgr::LoadSaveGameHeader() Could not open file "));
    // The whole save stream: header, the two names, the engine's part, no
    // campaign, the game information and the two counts.
    data->GetCurrentMission()->name = HvFileName("m01.mis");
    env.state->FillSaveGameHeader(HvFileName("b.sav"));
    env.Info()->respawnCount = 7;
    std::ostringstream save;
    env.state->Write(save);
    env.Info()->respawnCount = 1;
    std::istringstream load(save.str());
    env.state->Read(load);
    EXPECT_STREQ(env.state->GetLoadedMissionFile().CStr(), HvFileName("m01.mis").CStr());
    EXPECT_EQ(env.state->GetSaveCount(), 4);
    EXPECT_EQ(env.Info()->respawnCount, 7u);
    std::istringstream cut(save.str().substr(0, save.str().size() - 2));
    EXPECT_THROW(env.state->Read(cut), HvFileException);
    HvClock::GetInstance()->gameTime = 0.0f;
    data->Release();
}
