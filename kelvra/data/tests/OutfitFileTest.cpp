/*
 * Loads an outfit from XML text in a scratch folder, saves it and loads the saved text into a
 * second object. That object is then reused for an empty outfit and for a wrong root element.
 */
#include "data/OutfitFile.h"

#include <gtest/gtest.h>

#include "RecordTestSupport.h"

namespace {

TEST(OutfitFile, KitNamesInFileOrderAndSavedBack)
{
    DataTestFolder f;
    OutfitFile o;
    ASSERT_TRUE(o.LoadFromFile(f.Put("desert.off", R"(<OutfitFile><NameToken>A</NameToken><NameToken>B</NameToken>
        <KitFileName>one.kit</KitFileName><KitFileName></KitFileName><KitFileName>three.kit</KitFileName></OutfitFile>)")));
    // A repeated NameToken overwrites the one before it, while each KitFileName appends.
    EXPECT_EQ(o.nameToken, "B");
    ASSERT_EQ(o.kitFileNames.Count(), 3);
    // The empty element still takes a slot, which keeps three.kit at index 2.
    EXPECT_EQ(o.kitFileNames[1].Length(), 0u);
    const std::string text = SavedText(o, f, "b.off");
    EXPECT_TRUE(Contains(text, "<VersionNumber>1.000000</VersionNumber>")) << text;
    OutfitFile back;
    ASSERT_TRUE(back.LoadFromFile(f.Put("b.off", text)));
    EXPECT_EQ(back.kitFileNames.Count(), 3);
    EXPECT_EQ(back.kitFileNames[2], "three.kit");
    ASSERT_TRUE(back.LoadFromFile(f.Put("b.off", "<OutfitFile/>")));
    EXPECT_EQ(back.kitFileNames.Count(), 0) << "a new load starts empty";
    EXPECT_FALSE(back.LoadFromFile(f.Put("b.off", "<Outfit/>")));
    EXPECT_TRUE(Contains(DataTestFolder::LogText(), "OutfitFile: Invalid XML root node"));
}

} // namespace
