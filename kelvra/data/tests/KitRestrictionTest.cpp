/*
 * Loads a small kit restriction from a test folder, checks the entries and platoon lists built
 * from it, then saves and reloads it to compare. Both tests share one XML text, which packs in a
 * repeated attribute, a comment element, mixed-case names and a foreign child. The second test
 * fills a record from that text and then fails a load on the same record, so entries left over
 * from the first load would show.
 */
#include "data/KitRestriction.h"

#include <gtest/gtest.h>

#include "RecordTestSupport.h"

namespace {

const char* const kFile = R"(<KitRestriction Name="first" Name="Open">
    <Actor Name="mp_plt1_rifle"><Kit Name="r1.kit"/><Kit Name="r2.kit"/></Actor>
    <Comment/>
    <Actor Name="MP_PLT2_Medic"><Kit Name="m.kit"/><Weapon/></Actor>
    <Actor Name="mp_plt2_gunner"><Kit Name="g.kit"/></Actor></KitRestriction>)";

TEST(KitRestriction, EntriesPlatoonsAndQueries)
{
    DataTestFolder f;
    KitRestriction k;
    ASSERT_TRUE(k.LoadFromFile(f.Put("open.kil", kFile)));
    EXPECT_EQ(k.restrictionName, "Open") << "the last Name counts";
    ASSERT_EQ(k.entries.Count(), 4);
    EXPECT_EQ(k.entries[1].actorName, "") << "the comment keeps its place";
    // The Weapon child takes a place among the kits too, with an empty name, so this actor has two
    // although the text lists one Kit.
    EXPECT_EQ(k.entries[2].kits.Count(), 2);
    EXPECT_EQ(k.entries[2].kits[1], "");
    EXPECT_EQ(k.platoons[2].Count(), 2) << "listed from the lower-cased name";
    EXPECT_FALSE(k.HasActor("MP_PLT2_Medic")) << "asked with case: platoon 4";
    EXPECT_TRUE(k.HasActor("mp_plt2_gunner"));
    EXPECT_TRUE(k.IsKitAllowed("mp_plt2_gunner", "g.kit"));
    EXPECT_FALSE(k.IsKitAllowed("mp_plt2_gunner", "r1.kit"));
    EXPECT_EQ(k.GetDefaultKit("mp_plt1_rifle"), "r1.kit");
    EXPECT_EQ(k.GetDefaultKit("nobody"), "");

    const std::string text = SavedText(k, f, "b.kil");
    EXPECT_FALSE(Contains(text, "VersionNumber"));
    KitRestriction back;
    ASSERT_TRUE(back.LoadFromFile(f.Put("b.kil", text)));
    EXPECT_EQ(back.restrictionName, "Open");
    ASSERT_EQ(back.entries.Count(), 4);
    EXPECT_EQ(back.entries[3].actorName, "mp_plt2_gunner");
    EXPECT_EQ(back.entries[0].kits[1], "r2.kit");
}

TEST(KitRestriction, FailuresKeepTheNameAndNoEntries)
{
    DataTestFolder f;
    KitRestriction k;
    ASSERT_TRUE(k.LoadFromFile(f.Put("a.kil", kFile)));
    // Emptied so that the message searched for below can only come from the failing load.
    DataTestFolder::LogText().clear();
    EXPECT_FALSE(k.LoadFromFile(f.Index("missing.kil")));
    EXPECT_TRUE(Contains(DataTestFolder::LogText(), "KitRestriction: Could not find/parse ")) << DataTestFolder::LogText();
    EXPECT_EQ(k.entries.Count(), 0);
    EXPECT_EQ(k.restrictionName, "Open");
    EXPECT_FALSE(k.HasActor("mp_plt2_gunner"));
}

} // namespace
