/*
 * Checks the game type file in its XML and byte forms, which do not carry the same fields. The XML
 * form also holds the insertion value and the script block, while the byte form leaves both out
 * and does not touch them when it reads. A save drops values that stand for nothing, so some of
 * them come back as defaults after the next load.
 */
#include "data/GameTypeFile.h"

#include <gtest/gtest.h>

#include "RecordTestSupport.h"

namespace {

TEST(GameTypeFile, ReadsFlagsScriptBlockAndSavesBack)
{
    DataTestFolder f;
    GameTypeFile g;
    ASSERT_TRUE(g.LoadFromFile(f.Put("t.gtf", R"(<GameTypeFile><VersionNumber>1.0</VersionNumber>
        <Name>Hunt</Name><NameId>42</NameId><LobbyCfg>2</LobbyCfg><MaxNumberSinglePlayerMembers>0</MaxNumberSinglePlayerMembers>
        <Insertion>1</Insertion><Recon>TRUE</Recon><Points>1</Points><Bases>0</Bases>
        <DependencyList><Door Tag="d" Id="1"/></DependencyList>
        <Objectives><Objective ScriptId="1" Text="Find"/></Objectives><Table>3</Table></GameTypeFile>)")));
    EXPECT_TRUE(g.loaded);
    EXPECT_EQ(g.nameText, "Hunt");
    EXPECT_EQ(g.nameId, 42);
    EXPECT_EQ(g.commentId, -1);
    EXPECT_EQ(g.lobbyCfg, 2);
    EXPECT_EQ(g.insertion, 1);
    EXPECT_FALSE(g.recon) << "only \"1\" is true";
    EXPECT_TRUE(g.points);
    EXPECT_FALSE(g.hasDependencies) << "door entries are not read and do not count";
    EXPECT_EQ(g.scriptBlock->objectives.Count(), 1);
    EXPECT_EQ(g.scriptBlock->table, 3);

    const std::string text = SavedText(g, f, "u.gtf");
    EXPECT_TRUE(Contains(text, "<NameId>42</NameId>")) << text;
    // The comment id is -1, the member limit 0 and the Bases flag false, and none of them leaves
    // an element. For the limit this changes the value: 0 is not written, and the next load finds
    // nothing and gives 3.
    EXPECT_FALSE(Contains(text, "CommentId"));
    EXPECT_FALSE(Contains(text, "MaxNumberSinglePlayerMembers"));
    EXPECT_TRUE(Contains(text, "<Points>1</Points>"));
    EXPECT_FALSE(Contains(text, "<Bases>"));
    EXPECT_TRUE(Contains(text, "<Objective ScriptId = \"1\" Text = \"Find\""));
    GameTypeFile back;
    ASSERT_TRUE(back.LoadFromFile(f.Put("u.gtf", text)));
    EXPECT_EQ(back.maxNumberSinglePlayerMembers, 3) << "0 is not saved and reads back as the default";
    EXPECT_EQ(back.scriptBlock->objectives[0].text, "Find");

    // The list is built as before but with a Plan entry in place of the Door, so it is the kind of
    // entry that sets the flag, not the presence of the list.
    GameTypeFile dep;
    ASSERT_TRUE(dep.LoadFromFile(
        f.Put("d.gtf", "<GameTypeFile><DependencyList><Plan Tag=\"p\" Id=\"2\"/></DependencyList></GameTypeFile>")));
    EXPECT_TRUE(dep.hasDependencies);
}

TEST(GameTypeFile, ByteFormIsTheListedFieldsOnly)
{
    // The absent string has a form of its own, the id -1 travels as 0xFFFFFFFF, and the five flags
    // take one byte each.
    const std::string bytes = F32(1.0f) + Str("t.gtf") + Str("Hunt") + U32(42) + NullStr() + U32(0xFFFFFFFF) +
                              U32(2) + U32(4) + '\x01' + '\x00' + '\x01' + '\x00' + '\x01';
    GameTypeFile g;
    // These two are set before the read and must survive it, so Read may not begin by resetting
    // the whole object.
    g.insertion = 7;
    g.scriptBlock->table = 9;
    std::istringstream in(bytes);
    g.Read(in);
    ASSERT_FALSE(in.fail());
    EXPECT_EQ(g.name, "t.gtf");
    EXPECT_EQ(g.nameText, "Hunt");
    EXPECT_EQ(g.nameId, 42);
    EXPECT_EQ(g.commentId, -1);
    EXPECT_EQ(g.maxNumberSinglePlayerMembers, 4);
    EXPECT_TRUE(g.points);
    EXPECT_TRUE(g.centralArea);
    EXPECT_TRUE(g.hasDependencies);
    EXPECT_EQ(g.insertion, 7) << "not in the stream";
    EXPECT_EQ(g.scriptBlock->table, 9) << "not in the stream";
    EXPECT_EQ(g.GetStreamSize(), bytes.size());
    EXPECT_EQ(StreamBytes(g), bytes);

    GameTypeFile d;
    // Only the last flag byte is missing. The name is complete in the stream but is still not
    // kept.
    std::istringstream cut(bytes.substr(0, bytes.size() - 1));
    d.Read(cut);
    EXPECT_TRUE(cut.fail());
    EXPECT_EQ(d.nameText, "");
}

} // namespace
