/*
 * Checks how an actor record gets from XML text or a byte stream into memory and back. The XML
 * tests put a file in a fixture folder, load it by the index that Put returns, then look at
 * fields, saved text or a second load. The longest test rebuilds the expected record by hand,
 * because buffer capacity depends on what a string held earlier as well as on its text. The byte
 * test goes through Write, Read and GetStreamSize, which must agree on the layout, and then
 * damages one count.
 */
#include "data/ActorFile.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <iterator>
#include <utility>

#include "RecordTestSupport.h"
#include "data/DataFileFields.h"

namespace {

TEST(ActorFile, ReadsAndSavesBackWithTheModelListRules)
{
    DataTestFolder f;
    ActorFile a;
    ASSERT_TRUE(a.LoadFromFile(f.Put("a.atr", R"(<ActorFile><VersionNumber>1.0</VersionNumber>
        <ActorName>@sgt</ActorName><ModelFace>face</ModelFace><LOD3>low</LOD3><Weapon>4</Weapon>
        <Stealth>2</Stealth><ArmorLevel>3</ArmorLevel><HeadAttachment>helmet</HeadAttachment>
        <ScaleZ>1.1</ScaleZ><VoiceType>2</VoiceType><Unknown>1</Unknown></ActorFile>)")));
    // The file has only LOD3, which belongs to slot 2, so the list grows to three and slots 0 and
    // 1 stay empty. A list that merely appended would hold one entry and give "low" the wrong
    // detail level.
    ASSERT_EQ(a.models.Count(), 3);
    EXPECT_EQ(a.models[0].Length(), 0u);
    EXPECT_EQ(a.models[2], "low");
    EXPECT_EQ(a.actorName, "@sgt");
    EXPECT_EQ(a.weapon, 4);
    // The file has no stamina element, so this is the default surviving the load.
    EXPECT_EQ(a.stamina, 1);
    EXPECT_EQ(a.armorLevel, 3);
    EXPECT_FLOAT_EQ(a.scaleZ, 1.1f);
    EXPECT_EQ(a.voiceType, 2);

    const std::string text = SavedText(a, f, "b.atr");
    // Empty slots are written as empty elements so that "low" comes back in slot 2. The optional
    // texts follow another rule: KitPath and NeckAttachment are left out when they hold nothing.
    EXPECT_TRUE(Contains(text, "<ModelName/>\n\t<LOD2/>\n\t<LOD3>low</LOD3>")) << text;
    EXPECT_FALSE(Contains(text, "KitPath"));
    EXPECT_FALSE(Contains(text, "NeckAttachment"));
    EXPECT_TRUE(Contains(text, "<HeadAttachment>helmet</HeadAttachment>"));
    ActorFile back;
    ASSERT_TRUE(back.LoadFromFile(f.Put("b.atr", text)));
    EXPECT_EQ(back.models.Count(), 3);
    EXPECT_EQ(back.headAttachment, "helmet");
    EXPECT_EQ(back.armorLevel, 3);

    ActorFile cut;
    // LOD4 first stretches the list to four slots with "d" in slot 3. ModelName then arrives and
    // leaves just slot 0, so element order in the file matters.
    ASSERT_TRUE(cut.LoadFromFile(f.Put("c.atr", "<ActorFile><LOD4>d</LOD4><ModelName>m</ModelName></ActorFile>")));
    EXPECT_EQ(cut.models.Count(), 1) << "ModelName after the detail levels cuts the list to one";
    EXPECT_EQ(cut.models[0], "m");
}

// A load gives each text field the string that "" and then the file's text
// (when the file has one) give: the same text, null state and capacity, which
// the byte form carries. A new record, a used one with longer buffers, and a
// load that fails.
TEST(ActorFile, LoadedTextsAreTheResetsEmptyTextsThenTheFiles)
{
    DataTestFolder f;
    // Put makes a new finder, so each file is put just before its load.
    const char* const file = "<ActorFile><ActorName>@sgt</ActorName><KitPath></KitPath>"
                             "<NeckAttachment/><HeadAttachment>h</HeadAttachment></ActorFile>";
    const char* const longer = "<ActorFile><ActorName>a long name</ActorName><ModelFace>a long face</ModelFace>"
                               "<SpineMidAttachment>a long spine</SpineMidAttachment></ActorFile>";
    // The reference: every field set to "" first, then the file's texts.
    auto expect = [](const ActorFile& got, ActorFile& want) {
        // Pointers to members let one loop compare the same field in both records. The index i is
        // printed on failure and gives the position in this table.
        const HvString ActorFile::*fields[] = {&ActorFile::modelFace,           &ActorFile::blinkFaceName,
                                               &ActorFile::actorName,           &ActorFile::kitPath,
                                               &ActorFile::headAttachment,      &ActorFile::neckAttachment,
                                               &ActorFile::leftThighAttachment, &ActorFile::rightThighAttachment,
                                               &ActorFile::spineLowAttachment,  &ActorFile::spineMidAttachment};
        for (size_t i = 0; i < std::size(fields); ++i) {
            const HvString &a = got.*fields[i], &b = want.*fields[i];
            EXPECT_EQ(a.IsNull(), b.IsNull()) << i;
            EXPECT_EQ(a.Capacity(), b.Capacity()) << i;
            EXPECT_STREQ(a.CStr(), b.CStr()) << i;
        }
        // Equal sizes also cover what the table leaves out, such as the model list, as far as it
        // changes the stream length.
        EXPECT_EQ(got.GetStreamSize(), want.GetStreamSize());
    };
    // Reset comes before the assignments because it gives the fields the "" that a load starts
    // from. Calling fill twice on one record therefore replays two loads, including the buffers
    // the first one left behind.
    auto fill = [](ActorFile& r, std::initializer_list<std::pair<HvString ActorFile::*, const char*>> texts) {
        r.Reset();
        for (const auto& [field, text] : texts) r.*field = text;
    };
    ActorFile fresh, want;
    ASSERT_TRUE(fresh.LoadFromFile(f.Put("t.atr", file)));
    // An empty element's text reads as the parser left it (empty or none).
    fill(want, {{&ActorFile::actorName, "@sgt"}, {&ActorFile::headAttachment, "h"}});
    // The null state is taken from the loaded record, since the parser decides it. Capacity and
    // text are then compared for that state.
    want.kitPath = fresh.kitPath.IsNull() ? nullptr : "";
    want.neckAttachment = fresh.neckAttachment.IsNull() ? nullptr : "";
    expect(fresh, want);

    ActorFile used, usedWant;
    ASSERT_TRUE(used.LoadFromFile(f.Put("l.atr", longer)));
    ASSERT_TRUE(used.LoadFromFile(f.Put("t.atr", file)));
    // The long texts must go in before the short ones, as in the two loads above. Skipping this
    // step would leave usedWant with smaller buffers than used.
    fill(usedWant, {{&ActorFile::actorName, "a long name"}, {&ActorFile::modelFace, "a long face"},
                    {&ActorFile::spineMidAttachment, "a long spine"}});
    fill(usedWant, {{&ActorFile::actorName, "@sgt"}, {&ActorFile::headAttachment, "h"}});
    usedWant.kitPath = used.kitPath.IsNull() ? nullptr : "";
    usedWant.neckAttachment = used.neckAttachment.IsNull() ? nullptr : "";
    expect(used, usedWant);
    // "a long name" has 11 characters and a terminator, which makes 12. "@sgt" needs only 5, so 12
    // shows that the larger buffer was kept.
    EXPECT_EQ(used.actorName.Capacity(), 12u) << "a used buffer is written over, as the reset's \"\" leaves it";

    ActorFile failed, failedWant;
    // The root element is never closed, so parsing fails after ActorName was seen. The "x" must
    // not remain: the expected record is a plain reset.
    EXPECT_FALSE(failed.LoadFromFile(f.Put("bad.atr", "<ActorFile><ActorName>x</ActorName>")));
    fill(failedWant, {});
    expect(failed, failedWant);
}

TEST(ActorFile, NameLocalisationNeedsLoadedTables)
{
    ActorFile a;
    a.actorName = "@key";
    a.LocalizeName();
    EXPECT_EQ(a.actorName, "@key") << "no string manager: unchanged";
}

TEST(ActorFile, ByteFormRoundTripsKeepsArmourAndRefusesDamagedCounts)
{
    ActorFile a;
    a.name.SetPath("Sgt.atr");
    a.actorName = "Sgt";
    a.models.Append(HvString("m"));
    a.models.Append(HvString("l2"));
    a.leadership = 5;
    a.flag = 1;
    a.neckAttachment = "scarf";
    a.scaleY = 2.0f;
    a.armorLevel = 9;
    const std::string bytes = StreamBytes(a);
    EXPECT_EQ(a.GetStreamSize(), bytes.size());

    ActorFile b;
    b.armorLevel = 4;
    std::istringstream in(bytes);
    b.Read(in);
    ASSERT_FALSE(in.fail());
    EXPECT_EQ(b.armorLevel, 4) << "the armour level does not travel";
    EXPECT_EQ(b.models.Count(), 2);
    EXPECT_EQ(b.models[1], "l2");
    EXPECT_EQ(b.neckAttachment, "scarf");
    EXPECT_EQ(b.leadership, 5);
    EXPECT_EQ(b.flag, 1);
    // The bytes match although the armour levels are 9 and 4, which confirms that the level is not
    // written.
    EXPECT_EQ(StreamBytes(b), bytes);

    // The model count sits after version, name, four strings, ratings and flag.
    const size_t countAt = 4 + StreamSizeOf(a.name) + 4 + 4 + StreamSizeOf(a.actorName) + 4 + 16 + 1;
    std::string damaged = bytes;
    // The largest positive 32-bit count is far more than the remaining bytes could hold, so Read
    // has to refuse it before filling the list.
    damaged.replace(countAt, 4, U32(0x7FFFFFFF));
    ActorFile c;
    std::istringstream bad(damaged);
    c.Read(bad);
    EXPECT_TRUE(bad.fail());
    EXPECT_EQ(c.models.Count(), 0);
    // "Sgt" lies before the count in the stream, so an empty name shows that a refused read also
    // drops the fields that came earlier.
    EXPECT_EQ(c.actorName, "");
}

} // namespace
