/*
 * Loads sound lists from small XML texts and checks the entries, their defaults and the refusal of
 * an impossible count. It also checks the bounds of the sound set names and the lookups in an
 * empty environment table.
 */
#include "data/SoundVol.h"

#include <gtest/gtest.h>

#include "RecordTestSupport.h"
#include "data/SoundEnvironmentTable.h"

namespace {

TEST(SoundVol, EntriesCountsAndDefaults)
{
    DataTestFolder f;
    SoundVol s;
    // The count says 2 but three entries follow, and each leaves out other attributes so that the
    // defaults show.
    ASSERT_TRUE(s.Load(f.Put("effects.xml", R"(<SoundVolFile><VersionNumber>1.2</VersionNumber><Count>2</Count>
        <Entry Filename="Shot.WAV" Volume="0.5" Ambient="1"/><Entry Filename="b.wav" Ambient="TRUE" Max="50"/>
        <Entry Filename="c.wav" Ambient="yes"/></SoundVolFile>)")));
    EXPECT_FLOAT_EQ(s.version, 1.2f);
    ASSERT_EQ(s.entries.Count(), 3) << "entries past the count grow the list";
    EXPECT_EQ(s.entries[0].fileName, "shot.wav");
    EXPECT_FLOAT_EQ(s.entries[0].volume, 0.5f);
    EXPECT_FLOAT_EQ(s.entries[0].intensity, 100.0f);
    EXPECT_TRUE(s.entries[0].ambient);
    // Of the three spellings here, "1" sets the flag, while "TRUE" and "yes" both read as false.
    EXPECT_FALSE(s.entries[1].ambient);
    EXPECT_FLOAT_EQ(s.entries[1].maxDistance, 50.0f);
    EXPECT_FLOAT_EQ(s.entries[2].rolloff, 2000.0f);
    EXPECT_FALSE(s.entries[2].ambient);

    // A second load replaces the list: one entry afterwards, not four.
    ASSERT_TRUE(s.Load(f.Put("effects.xml", "<SoundVolFile><Entry Filename=\"a\"/></SoundVolFile>")));
    EXPECT_EQ(s.entries.Count(), 1);
    EXPECT_STREQ(SoundVol::GetSoundSetFileName(13), "training.xml");
    EXPECT_EQ(SoundVol::GetSoundSetFileName(14), nullptr);
    EXPECT_EQ(SoundVol::GetSoundSetFileName(-1), nullptr);
}

TEST(SoundVol, ACountBeyondTheFileIsRefused)
{
    DataTestFolder f;
    SoundVol s;
    // The text is far too short for 100000000 entries, so the load fails and leaves the list
    // empty.
    EXPECT_FALSE(s.Load(f.Put("music.xml", "<SoundVolFile><Count>100000000</Count></SoundVolFile>")));
    EXPECT_EQ(s.entries.Count(), 0);
    EXPECT_TRUE(Contains(DataTestFolder::LogText(), "SoundVol: file ")) << DataTestFolder::LogText();
}

TEST(SoundEnvironmentTable, AnEmptyTableAnswersNone)
{
    SoundEnvironmentTable t;
    EXPECT_EQ(t.GetEntry(0), nullptr);
    EXPECT_EQ(t.GetEntry(-1), nullptr);
    EXPECT_FLOAT_EQ(t.version, 1.0f);
}

} // namespace
