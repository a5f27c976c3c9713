/*
 * Feeds XML children one at a time to a script block, which collects dependencies by kind,
 * objectives, script names and a table number, and writes them out again through WriteEngine and
 * WriteEditor. The objectives also have a byte form of their own. Reading that form first empties
 * the whole block, and a failed read leaves no objectives behind. An id of -1 means that there is
 * no text id, and in the byte form the text itself then follows.
 */
#include "data/MissionScriptBlock.h"

#include <gtest/gtest.h>

#include "RecordTestSupport.h"

namespace {

TEST(MissionScriptBlock, ReadsDependenciesObjectivesAndScriptsButNoDoors)
{
    HvXMLDocument doc;
    HvXMLTag* root = ParseRoot(doc, R"(<R>
        <DependencyList><Team Tag="a" Id="4294967295"/><Door Tag="d" Id="1"/><Team Tag="b"/><Zone Tag="z" Id="12"/></DependencyList>
        <Objectives><Objective ScriptId="3" Text="Win" StringId="12" AddPregame="1" Name="o1"/>
                    <objective ScriptId="9"/><Objective AddPregame="TRUE" Description="d"/></Objectives>
        <ScriptCompiled>m.scc</ScriptCompiled><ScriptSource>m.scs</ScriptSource><Table>7</Table><Other/></R>)");
    ASSERT_NE(root, nullptr);
    MissionScriptBlock b;
    int taken = 0;
    // Each result adds 0 or 1, so taken counts the children the block recognised: five of the six,
    // with Other left out.
    for (const HvXMLTag* c = root->firstChild; c; c = c->nextSibling) taken += b.ReadElement(*c);
    EXPECT_EQ(taken, 5);
    ASSERT_EQ(b.dependencies[MissionScriptBlock::kTeam].Count(), 2);
    EXPECT_EQ(b.dependencies[MissionScriptBlock::kTeam][0].id, -1) << "4294967295 wraps to -1";
    EXPECT_EQ(b.dependencies[MissionScriptBlock::kTeam][1].id, 0) << "no Id gives 0";
    EXPECT_EQ(b.dependencies[MissionScriptBlock::kDoor].Count(), 0);
    EXPECT_EQ(b.dependencies[MissionScriptBlock::kZone][0].id, 12);
    ASSERT_EQ(b.objectives.Count(), 2) << "the lower-case child is skipped";
    EXPECT_EQ(b.objectives[0].scriptId, 3);
    EXPECT_EQ(b.objectives[0].stringId, 12);
    EXPECT_TRUE(b.objectives[0].addPregame);
    // The attribute reads TRUE here, and only the "1" of the first objective counts as set.
    EXPECT_FALSE(b.objectives[1].addPregame);
    // A missing id becomes -1, not 0 as for a dependency; -1 is also the value that makes the byte
    // form carry the text.
    EXPECT_EQ(b.objectives[1].descriptionId, -1);
    EXPECT_EQ(b.table, 7);
    EXPECT_EQ(b.scriptCompiled, "m.scc");
    EXPECT_TRUE(b.HasDependencies());

    HvXMLDocument out("R");
    // Both parts go under one root, so the searches below do not depend on which of the two writes
    // an element.
    b.WriteEngine(*out.GetRoot());
    b.WriteEditor(*out.GetRoot());
    const std::string text = TreeText(out);
    // The -1 goes out as unsigned, back to the 4294967295 it was read from.
    EXPECT_TRUE(Contains(text, "<Team Tag = \"a\" Id = \"4294967295\"/>")) << text;
    EXPECT_FALSE(Contains(text, "<Door"));
    EXPECT_TRUE(Contains(text, "<Objective ScriptId = \"3\" Text = \"Win\" Description = \"\" StringId = \"12\" "
                               "AddPregame = \"1\" Name = \"o1\"/>"))
        << text;
    EXPECT_TRUE(Contains(text, "<ScriptSource>m.scs</ScriptSource>"));
}

TEST(MissionScriptBlock, OnlyDoorsAreNoDependencies)
{
    MissionScriptBlock b;
    b.dependencies[MissionScriptBlock::kDoor].Append(DependencyEntry{HvString("d"), 1});
    EXPECT_FALSE(b.HasDependencies());
}

TEST(MissionScriptBlock, ObjectivesByteFormCarriesTextsOnlyWithoutIds)
{
    // Two entries: script 5 with text id 12 (no text travels), description "D"
    // by text; script -1 with text "T" and description id 3, pregame.
    const std::string bytes = U32(2) + U32(5) + U32(12) + U32(0xFFFFFFFF) + Str("D") + '\x00' +
                              U32(0xFFFFFFFF) + U32(0xFFFFFFFF) + Str("T") + U32(3) + '\x01';
    MissionScriptBlock b;
    // The script name and the actor dependency are filled in before the read; otherwise the checks
    // for an emptied block would pass without any clearing.
    b.scriptCompiled = "kept?";
    b.dependencies[MissionScriptBlock::kActor].Append(DependencyEntry{HvString("x"), 1});
    std::istringstream in(bytes);
    ASSERT_TRUE(b.ReadObjectivesBin(in));
    EXPECT_EQ(b.scriptCompiled, "") << "reading the stream empties the block";
    EXPECT_EQ(b.dependencies[MissionScriptBlock::kActor].Count(), 0);
    ASSERT_EQ(b.objectives.Count(), 2);
    EXPECT_EQ(b.objectives[0].stringId, 12);
    EXPECT_EQ(b.objectives[0].text, HvString());
    EXPECT_EQ(b.objectives[0].description, "D");
    EXPECT_EQ(b.objectives[1].text, "T");
    EXPECT_TRUE(b.objectives[1].addPregame);
    std::ostringstream out;
    b.WriteObjectivesBin(out);
    EXPECT_EQ(out.str(), bytes);
    // The size covers the leading entry count and the texts as well as the fixed fields.
    EXPECT_EQ(b.GetObjectivesStreamSize(), bytes.size());
}

TEST(MissionScriptBlock, ObjectiveCountBeyondTheBytesIsRefused)
{
    // The first case claims a million entries with four bytes left to read. The second claims two,
    // but 13 bytes hold just one entry without texts: three ids of 4 bytes and a flag byte. The
    // third has a count and nothing after it.
    const std::string cases[] = {U32(1000000) + U32(1), U32(2) + std::string(13, '\x00'), U32(1)};
    for (const std::string& bytes : cases) {
        MissionScriptBlock b;
        std::istringstream in(bytes);
        EXPECT_FALSE(b.ReadObjectivesBin(in));
        EXPECT_TRUE(in.fail());
        // This holds for the second case too, where the first entry was complete before the bytes
        // ran out.
        EXPECT_EQ(b.objectives.Count(), 0) << "nothing half-read stays";
    }
}

} // namespace
