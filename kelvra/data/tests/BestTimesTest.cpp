/*
 * Exercises a table of mission times keyed by filename, held in memory and stored as XML. Loading
 * keeps the first record of a key, while RecordTime overwrites whatever is there, so the two ways
 * in treat duplicates differently. Saving writes the records in key order and swaps the whole file
 * by a rename. A failed load empties the table and logs a line with the class prefix, which the
 * tests read from the captured log.
 */
#include "data/BestTimes.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "DataTestFolder.h"

namespace {

TEST(BestTimes, FirstRecordWinsAndSavingSortsByFilename)
{
    DataTestFolder f;
    const int32_t index = f.Put("best_times.xml",
                                "<BestTimes>\n"
                                "<Mission filename = \"m2.mis\" player = \"Ada\" time = \"61.5\"/>\n"
                                "<Mission filename = \"m1.mis\" player = \"Bo\" time = \"12abc\"/>\n"
                                "<Mission filename = \"m2.mis\" player = \"Cy\" time = \"1\"/>\n"
                                "<Other filename = \"x\"/>\n"
                                "<Mission/>\n"
                                "</BestTimes>\n");
    BestTimes t;
    ASSERT_TRUE(t.LoadFromFile(index));
    // Four Mission elements give three records, since the second m2.mis is dropped and Other is
    // ignored. The bare Mission is stored under the empty key.
    EXPECT_EQ(t.GetTimes().Count(), 3) << "m1, m2 and the empty key";
    BestTimeRecord r;
    ASSERT_TRUE(t.FindTime("m2.mis", r));
    EXPECT_EQ(r.player, "Ada");
    EXPECT_FLOAT_EQ(r.time, 61.5f);
    ASSERT_TRUE(t.FindTime("m1.mis", r));
    EXPECT_FLOAT_EQ(r.time, 12.0f) << "the numeric prefix counts";
    EXPECT_FALSE(t.FindTime("M1.MIS", r)) << "keys compare byte for byte";

    ASSERT_TRUE(t.SaveToFile(index));
    const std::string text = f.Read("best_times.xml");
    // The file had m2, m1 and the empty key in that order. The saved order is by key, and the
    // empty one sorts first.
    const size_t empty = text.find("filename = \"\""), m1 = text.find("m1.mis"), m2 = text.find("m2.mis");
    EXPECT_TRUE(empty < m1 && m1 < m2) << text;
    EXPECT_EQ(text.find("Cy"), std::string::npos);
    // Times are written with six decimals, so 61.5 does not come back as the text that was loaded.
    EXPECT_NE(text.find("time = \"61.500000\""), std::string::npos) << text;
}

TEST(BestTimes, RecordTimeReplacesWithoutComparing)
{
    DataTestFolder f;
    BestTimes t;
    t.RecordTime("m.mis", "Ada", 30.0f);
    // The slower 45 replaces 30. A caller that wants to keep the better time has to compare before
    // calling.
    t.RecordTime("m.mis", "Bo", 45.0f);
    BestTimeRecord r;
    ASSERT_TRUE(t.FindTime("m.mis", r));
    EXPECT_EQ(r.player, "Bo");
    EXPECT_FLOAT_EQ(r.time, 45.0f);
    EXPECT_EQ(r.filename, "m.mis");

    const int32_t index = f.Index("best_times.xml");
    ASSERT_TRUE(t.SaveToFile(index));
    BestTimes back;
    // The saved text is put again under the same name to get an index for loading it into a second
    // table.
    ASSERT_TRUE(back.LoadFromFile(f.Put("best_times.xml", f.Read("best_times.xml"))));
    ASSERT_TRUE(back.FindTime("m.mis", r));
    EXPECT_FLOAT_EQ(r.time, 45.0f);
}

TEST(BestTimes, FailuresAreLoggedWithTheClassPrefix)
{
    DataTestFolder f;
    // Each line names the file by its host path, as it lies on this machine.
    const std::string bt = (f.path / "bt.xml").string();
    const struct {
        const char* what;
        const char* text;
        // A std::string, unlike its neighbours, because the line contains the folder's path, known
        // only at run time.
        std::string line;
    } cases[] = {
        {"wrong root", "<Times/>", "BestTimes: Invalid XML root node in " + bt + "\n"},
        {"not XML", "<BestTimes><Mission>", "BestTimes: XML Parse Error - unexpected end of file in " + bt + "\n"},
    };
    for (const auto& c : cases) {
        DataTestFolder::LogText().clear();
        BestTimes t;
        // One record goes in before the load. Without it, a count of zero afterwards would not
        // tell a reset from a table that was never filled.
        t.RecordTime("kept?", "x", 1.0f);
        EXPECT_FALSE(t.LoadFromFile(f.Put("bt.xml", c.text))) << c.what;
        EXPECT_EQ(t.GetTimes().Count(), 0) << c.what << ": a failed load leaves the reset state";
        EXPECT_NE(DataTestFolder::LogText().find(c.line), std::string::npos) << c.what << ": "
                                                                            << DataTestFolder::LogText();
    }
    // Clearing the log keeps lines from the cases above from satisfying this search.
    DataTestFolder::LogText().clear();
    BestTimes t;
    EXPECT_FALSE(t.LoadFromFile(f.Index("missing.xml")));
    EXPECT_NE(DataTestFolder::LogText().find("BestTimes: Could not open file " + (f.path / "missing.xml").string() +
                                              ": No such file or directory"),
              std::string::npos)
        << DataTestFolder::LogText();
    // A negative index has to end in a plain failure as well.
    EXPECT_FALSE(t.LoadFromFile(-7));
}

// The save (OrlDataMgr::SaveBestTimes) replaces the file through a temporary
// and a rename: a second name for the old file (a hard link) keeps the old
// times, and no temporary stays.
TEST(BestTimes, SavingReplacesTheFileWhole)
{
    DataTestFolder f;
    const std::string old = "<BestTimes>\n<Mission filename = \"m1.mis\" player = \"Bo\" time = \"12\"/>\n</BestTimes>\n";
    const int32_t index = f.Put("best_times.xml", old);
    BestTimes t;
    ASSERT_TRUE(t.LoadFromFile(index));
    // The hard link gives the old file a second name. Writing in place would change the text under
    // both names, while a rename moves only best_times.xml to the new file and leaves before.xml
    // with the old text.
    std::filesystem::create_hard_link(f.path / "best_times.xml", f.path / "before.xml");
    t.RecordTime("m2.mis", "Ada", 3.0f);
    ASSERT_TRUE(t.SaveToFile(index));
    EXPECT_NE(f.Read("best_times.xml").find("m2.mis"), std::string::npos);
    EXPECT_EQ(f.Read("before.xml"), old) << "the old file was rewritten in place";
    EXPECT_FALSE(std::filesystem::exists(f.path / "best_times.xml.tmp"));
}

} // namespace
