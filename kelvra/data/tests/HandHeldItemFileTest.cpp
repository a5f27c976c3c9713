/*
 * Checks the hand-held item file through an XML load, a save and reload, and then the byte form
 * written from the reloaded item. The item carries an explosion, which takes its own elements from
 * the same XML level.
 */
#include "data/HandHeldItemFile.h"

#include <gtest/gtest.h>

#include "RecordTestSupport.h"

namespace {

TEST(HandHeldItemFile, ReadsAndSavesBack)
{
    DataTestFolder f;
    HandHeldItemFile h;
    ASSERT_TRUE(h.LoadFromFile(f.Put("flash.itm", R"(<HandHeldItemFile><NameToken>FB</NameToken>
        <SimModelFileName>fb_sim.mdl</SimModelFileName><Weight>2.5</Weight><IconNdx>3</IconNdx>
        <IsStunOnly>TRUE</IsStunOnly><Other/></HandHeldItemFile>)")));
    EXPECT_EQ(h.itemType, 0);
    EXPECT_EQ(h.iconIndex, 3);
    EXPECT_TRUE(h.explosion.isStunOnly);
    const std::string text = SavedText(h, f, "b.itm");
    EXPECT_TRUE(Contains(text, "<VersionNumber>1.100000</VersionNumber>")) << text;
    EXPECT_TRUE(Contains(text, "<Weight>2.500000</Weight>"));
    EXPECT_TRUE(Contains(text, "<IsStunOnly>TRUE</IsStunOnly>"));
    // The icon is read but not saved, so the 3 turns into -1 in the reloaded item.
    EXPECT_FALSE(Contains(text, "IconNdx"));
    HandHeldItemFile back;
    ASSERT_TRUE(back.LoadFromFile(f.Put("b.itm", text)));
    EXPECT_EQ(back.iconIndex, -1);
    EXPECT_EQ(back.simModelFileName, "fb_sim.mdl");
    EXPECT_TRUE(back.explosion.isStunOnly);

    const std::string bytes = StreamBytes(back);
    EXPECT_EQ(bytes.size(), back.GetStreamSize());
    HandHeldItemFile r;
    std::istringstream in(bytes);
    r.Read(in);
    // Writing what was read must give the same bytes, which compares all the streamed fields at
    // once.
    EXPECT_EQ(StreamBytes(r), bytes);
    std::istringstream cut(bytes.substr(0, bytes.size() - 3));
    HandHeldItemFile d;
    // The 9 is set beforehand to show that a short stream puts the default 0 in its place rather
    // than leaving the old weight.
    d.weight = 9.0f;
    d.Read(cut);
    EXPECT_TRUE(cut.fail());
    EXPECT_FLOAT_EQ(d.weight, 0.0f);
}

} // namespace
