/*
 * Tests the binary campaign state, mostly by changing one part of a small valid file and expecting
 * the whole file to be refused. Fixture builds that file byte by byte, and the tests patch it at
 * fixed offsets, so a change to its layout means recomputing them. ReadBin and WriteBin work on
 * streams; LoadFromFile, SaveToFile and SaveHeader add the file handling, with reasons for failure
 * checked in the captured log.
 */
#include "data/CampaignStateFile.h"

#include <gtest/gtest.h>

#include <sstream>

#include "RecordTestSupport.h"

namespace {

// A state without header fields' defaults changed: header, title "T", path
// "c.cmp", difficulty 1, noSaves, highest 2, index 1, no teams, a current team
// of three empty slots, no used actors, team name "A".
std::string Fixture(const std::string& teamCount = U32(0), uint32_t highest = 2, uint32_t index = 1)
{
    // The explicit length is needed because the switches contain a zero byte, where a plain
    // literal would end. The switches fill bytes 0 to 3 and the target bytes 4 to 7, so the title
    // starts at byte 8.
    return std::string("\1\0\1\1", 4) + U32(1) + Str("T") + Str("c.cmp") + U32(1) + '\1' + '\0' + '\0' + U32(highest) +
           U32(index) + teamCount + U32(0xFFFFFFFF) + U32(0xFFFFFFFF) + U32(0xFFFFFFFF) + U32(0) + Str("A");
}

TEST(CampaignStateFile, ReadsAHandBuiltFileAndWritesItBack)
{
    std::istringstream in(Fixture());
    CampaignStateFile s;
    ASSERT_TRUE(s.ReadBin(in, true));
    EXPECT_EQ(s.useDefaultPlan, 0);
    EXPECT_EQ(s.autoTarget, 1);
    EXPECT_EQ(s.difficulty, 1);
    EXPECT_EQ(s.noSaves, 1);
    EXPECT_EQ(s.highestMission, 2) << "highest comes before the index";
    EXPECT_EQ(s.missionIndex, 1);
    EXPECT_EQ(s.currentTeam.teamName, "A");
    EXPECT_EQ(s.title.Length(), 1u);
    std::ostringstream out;
    s.WriteBin(out, true);
    EXPECT_EQ(out.str(), Fixture());

    std::istringstream negative(Fixture(U32(static_cast<uint32_t>(-5))));
    ASSERT_TRUE(s.ReadBin(negative, true)) << "a negative team count reads as none";
    EXPECT_EQ(s.teams.Count(), 0);

    std::istringstream huge(Fixture(U32(100000)));
    EXPECT_FALSE(s.ReadBin(huge, true)) << "a count the bytes cannot hold is refused";
    // The fixture is 65 bytes long, so the cuts run from 0 to 63 in steps of three and the
    // complete file is never among them.
    for (size_t n = 0; n + 1 < Fixture().size(); n += 3) {
        std::istringstream cut(Fixture().substr(0, n));
        CampaignStateFile c;
        EXPECT_FALSE(c.ReadBin(cut, true)) << n;
    }
}

// A damaged file's mission index would make a won mission's commit leave the
// index outside the mission list (the mission replays): the reader refuses
// either index outside -1 to kMaxMissionIndex.
TEST(CampaignStateFile, MissionIndicesOutsideTheirRangeRefuseTheFile)
{
    // The accepted rows sit on both limits, -1 and kMaxMissionIndex. The refused ones break one
    // index at a time, so a check on only one of the two would show up.
    const struct {
        int32_t highest, index;
        bool reads;
    } rows[] = {{-1, 0, true},
                {-1, -1, true},
                {CampaignStateFile::kMaxMissionIndex, CampaignStateFile::kMaxMissionIndex, true},
                {2, -2, false},
                {-2, 1, false},
                {2, -7572635, false},
                {2, CampaignStateFile::kMaxMissionIndex + 1, false},
                {INT32_MIN, 0, false},
                {INT32_MAX, 0, false}};
    for (const auto& r : rows) {
        // The casts keep the bit pattern, so -1 is stored as 0xFFFFFFFF and read back as -1.
        std::istringstream in(Fixture(U32(0), uint32_t(r.highest), uint32_t(r.index)));
        CampaignStateFile s;
        EXPECT_EQ(s.ReadBin(in, true), r.reads) << r.highest << " " << r.index;
        if (r.reads) {
            EXPECT_EQ(s.missionIndex, r.index);
        }
    }
}

// The header's four switches hold 0 or 1 and its AutoTarget 0 to 2; a file
// with any other value (a flipped byte) is refused as damaged.
TEST(CampaignStateFile, HeaderValuesOutsideTheirRangeRefuseTheFile)
{
    const std::string good = Fixture();
    for (size_t at = 0; at < 4; ++at)
        for (const char v : {'\2', '\xFE', '\xFF'}) {
            std::string bad = good;
            // One switch is changed at a time while the rest stay valid, so the refusal can only
            // come from that byte.
            bad[at] = v;
            std::istringstream in(bad);
            CampaignStateFile s;
            EXPECT_FALSE(s.ReadBin(in, true)) << at << " " << int(v);
        }
    for (const uint32_t target : {3u, 0xFFFFFFFFu, 0x80000000u}) {
        // Bytes 4 to 7 hold the target. The last two values are negative when read as signed, so
        // an upper limit alone would let them pass.
        std::istringstream in(good.substr(0, 4) + U32(target) + good.substr(8));
        CampaignStateFile s;
        EXPECT_FALSE(s.ReadBin(in, true)) << target;
    }
    // Both ends of the range must still load; the fixture itself covers 1.
    for (const uint32_t target : {0u, 2u}) {
        std::istringstream in(good.substr(0, 4) + U32(target) + good.substr(8));
        CampaignStateFile s;
        EXPECT_TRUE(s.ReadBin(in, true)) << target;
    }
}

TEST(CampaignStateFile, AMissingActorFileRefusesTheRecord)
{
    DataTestFolder f;
    std::string b = Fixture();
    // The current team's first slot names a soldier whose file no source has.
    b.replace(b.size() - 4 - 6 - 12, 4, U32(0) + Str("ghost.atr") + std::string(200, '\0'));
    std::istringstream in(b);
    CampaignStateFile s;
    EXPECT_FALSE(s.ReadBin(in, true));
    EXPECT_TRUE(Contains(DataTestFolder::LogText(), "couldn't find actor file: ghost.atr"));
}

TEST(CampaignStateFile, AnActorFileThatIsNoPlainNameRefusesTheRecord)
{
    DataTestFolder f;
    // Parent steps, a drive letter and both kinds of slash are refused. The log line differs from
    // the one for a file that was not found, which shows that the name itself was the reason.
    for (const char* name : {"..\\..\\secret.atr", "c:\\x.atr", "team members/a.atr", "a\\b.atr"}) {
        std::string b = Fixture();
        b.replace(b.size() - 4 - 6 - 12, 4, U32(0) + Str(name) + std::string(200, '\0'));
        std::istringstream in(b);
        CampaignStateFile s;
        EXPECT_FALSE(s.ReadBin(in, true)) << name;
        EXPECT_TRUE(Contains(DataTestFolder::LogText(), std::string("actor file is not a plain name: ") + name)) << name;
    }
}

TEST(CampaignStateFile, FilesLoadSaveAndUpdateTheirHeaderInPlace)
{
    DataTestFolder f;
    CampaignStateFile s;
    EXPECT_FALSE(s.LoadFromFile(f.Index("missing.csf")));
    EXPECT_TRUE(Contains(DataTestFolder::LogText(), "CampaignStateFile: Could not open file "));
    EXPECT_FALSE(s.LoadFromFile(f.Put("bad.csf", "\1\1")));
    EXPECT_TRUE(Contains(DataTestFolder::LogText(), "the file is damaged"));
    // Bytes after a whole state are damage too, named where the file lies.
    for (const std::string& tail : {std::string(1, '\0'), std::string(20u * 1024 * 1024, 'z')}) {
        const int32_t index = f.Put("tail.csf", Fixture() + tail);
        // The damaged file above already logged a line, so the log is emptied to tie the next one
        // to this tail.
        DataTestFolder::LogText().clear();
        EXPECT_FALSE(s.LoadFromFile(index)) << tail.size();
        EXPECT_TRUE(Contains(DataTestFolder::LogText(), "CampaignStateFile: Could not read " + (f.path / "tail.csf").string() +
                                                            ": the file is damaged (bytes after its end)"))
            << DataTestFolder::LogText();
    }

    ASSERT_TRUE(s.LoadFromFile(f.Put("a.csf", Fixture())));
    s.difficulty = 2;
    ASSERT_TRUE(s.SaveToFile(f.Index("a.csf")));
    std::string saved = f.Read("a.csf");
    EXPECT_FALSE(std::filesystem::exists(f.path / "a.csf.tmp"));
    // Difficulty follows the 8-byte header, "T" (4 + 1 + 1 = 6 bytes) and "c.cmp" (4 + 5 + 1 = 10
    // bytes), which puts it at byte 24.
    EXPECT_EQ(saved.substr(8 + 6 + 10, 4), U32(2));

    s.autoReloadOn = 0;
    s.autoTarget = 0;
    // SaveHeader needs a file that already holds a whole state, because it rewrites just the
    // switches and the target and leaves the rest as saved.
    ASSERT_TRUE(s.SaveHeader(f.Index("a.csf")));
    const std::string updated = f.Read("a.csf");
    ASSERT_EQ(updated.size(), saved.size());
    EXPECT_EQ(updated.substr(0, 8), std::string("\0\0\1\1", 4) + U32(0));
    EXPECT_EQ(updated.substr(8), saved.substr(8)) << "only the first 8 bytes change";
}

} // namespace
