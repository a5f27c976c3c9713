/*
 * Tests a mission setup in its XML form and in its byte form. ReadEngine feeds the children of an
 * Engine element to a setup and EngineText writes one out; several tests join the two, so that a
 * second setup shows what survives a save and what the writer's rules drop. The byte form is held
 * against a string built by hand, which also serves as failing input when cut short. Entries are
 * looked up by position, so the order of elements in the sample texts matters.
 */
#include "data/SetupFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "LogCapture.h"
#include "RecordTestSupport.h"

namespace {

// The setup read from an "Engine" element's text.
void ReadEngine(SetupFile& s, const std::string& engineChildren)
{
    // The document keeps the tree that root points into, so it has to live until the loop is done.
    HvXMLDocument doc;
    HvXMLTag* root = ParseRoot(doc, "<Engine>" + engineChildren + "</Engine>");
    // A failed ASSERT leaves only this helper. The calling test runs on with whatever the setup
    // held, so the count checks after a call are what stop it before it indexes an empty list.
    ASSERT_NE(root, nullptr);
    for (const HvXMLTag* c = root->firstChild; c; c = c->nextSibling) s.ReadEngineElement(*c);
}

std::string EngineText(const SetupFile& s)
{
    // The root has the same name that ReadEngine puts around its input, so the whole text can be
    // parsed again and its children read one by one.
    HvXMLDocument doc("Engine");
    s.WriteEngine(*doc.GetRoot());
    // Compact removes the spaces around the equals signs, which lets the tests search for
    // name="value" as it stands in their input.
    return Compact(TreeText(doc));
}

TEST(SetupFile, UnitTreeReadsInDocumentOrderAndWritesItsRules)
{
    SetupFile s;
    ReadEngine(s, "<Units><Company VaskId=\"1\" Allied=\"1\">"
                  "<Platoon VaskId=\"2\"><Team VaskId=\"3\" Plan=\"7\">"
                  "<Actor VaskId=\"4\" File=\"chars\\Sniper.atr\" Easy=\"TRUE\" Lvl=\"2\"/>"
                  "<Actor VaskId=\"5\" Pos=\"1;2;3;\" Facing=\"0.5\" Owner=\"3\"/></Team></Platoon>"
                  "<Team VaskId=\"9\"><Actor VaskId=\"10\"/></Team>"
                  "<Vehicle VaskId=\"6\" File=\"veh\\jeep.vcl\" Plan=\"0\"/></Company></Units>");
    ASSERT_EQ(s.companies.Count(), 1);
    EXPECT_EQ(s.companies[0].allied, 1);
    ASSERT_EQ(s.companies[0].platoonIds.Count(), 1);
    ASSERT_EQ(s.companies[0].vehicleIds.Count(), 1);
    ASSERT_EQ(s.teams.Count(), 1) << "a Team directly under a Company is skipped with its actors";
    // The Plan attribute sets this flag by being there, not by its value: the vehicle's Plan of 0
    // sets it too, which keeps plan 0 apart from no plan.
    EXPECT_EQ(s.teams[0].hasPlan, 1);
    EXPECT_EQ(s.teams[0].plan, 7);
    ASSERT_EQ(s.actors.Count(), 2);
    EXPECT_EQ(s.actors[0].easy, 0) << "only \"1\" is true";
    // Neither soldier names a kit and the second names no file, so this and the next value are
    // defaults.
    EXPECT_EQ(s.actors[0].kit, "default.kit");
    EXPECT_EQ(s.actors[1].file, "camo.atr");
    EXPECT_EQ(s.actors[1].hasPosition, 1);
    EXPECT_EQ(s.vehicles[0].hasPlan, 1);

    const std::string text = EngineText(s);
    // The soldier came in as chars\Sniper.atr; only the file name is left when it is written.
    EXPECT_TRUE(Contains(text, "File=\"Sniper.atr\"")) << text;
    EXPECT_TRUE(Contains(text, "Easy=\"0\""));
    EXPECT_FALSE(Contains(text, "Lvl=\"2\"")) << "no position, no level";
    EXPECT_TRUE(Contains(text, "Pos=\"1.00;2.00;3.00;\" Facing=\"0.50\""));
    EXPECT_TRUE(Contains(text, "File=\"veh\\jeep.vcl\"")) << "a vehicle keeps its folders";
    EXPECT_TRUE(Contains(text, "Owner=\"3\""));

    SetupFile back;
    // The 8 is the length of the closing Units tag, so the piece includes it. ReadEngine then adds
    // a new Engine element around the piece.
    ReadEngine(back, text.substr(text.find("<Units>"), text.find("</Units>") + 8 - text.find("<Units>")));
    EXPECT_EQ(back.actors.Count(), 2);
    EXPECT_EQ(back.actors[1].position[2], 3.0f);
}

// Units are found by the first entry with an id, so a second platoon, team,
// soldier or vehicle with a taken id is refused when read (with its own
// units, and a log line): saved and read back, the mission is the same.
TEST(SetupFile, ASecondUnitWithATakenIdIsRefusedWithItsUnits)
{
    // Stands before the reading, since the refusals are logged while the elements are read.
    LogCapture log;
    SetupFile s;
    // One clash for each kind of unit. The names B to E belong only to the refused units, so the
    // search of the saved text can tell them from the kept units with the same ids.
    ReadEngine(s, "<Units><Company VaskId=\"1\">"
                  "<Platoon VaskId=\"2\" Name=\"A\"><Team VaskId=\"3\"><Actor VaskId=\"4\"/></Team></Platoon>"
                  "<Platoon VaskId=\"2\" Name=\"B\"><Team VaskId=\"13\"><Actor VaskId=\"14\"/></Team></Platoon>"
                  "<Platoon VaskId=\"5\"><Team VaskId=\"3\" Name=\"C\"><Actor VaskId=\"15\"/></Team>"
                  "<Team VaskId=\"6\"><Actor VaskId=\"4\" Name=\"D\"/><Actor VaskId=\"7\"/></Team></Platoon>"
                  "<Vehicle VaskId=\"8\"/><Vehicle VaskId=\"8\" Name=\"E\"/></Company></Units>");
    // Platoons 2 and 5 stay.
    EXPECT_EQ(s.platoons.Count(), 2);
    // Teams 3 and 6 stay: 13 goes with its refused platoon, and the second 3 is refused inside
    // platoon 5.
    EXPECT_EQ(s.teams.Count(), 2);
    EXPECT_EQ(s.actors.Count(), 2); // 4 and 7
    EXPECT_EQ(s.vehicles.Count(), 1);
    // A refused unit must not leave its id with its parent either. A second 2 in this list would
    // lead back to platoon A and count it twice.
    EXPECT_EQ(s.companies[0].platoonIds.Count(), 2);
    EXPECT_EQ(s.companies[0].vehicleIds.Count(), 1);
    EXPECT_EQ(s.platoons[1].teamIds.Count(), 1);
    EXPECT_EQ(s.teams[1].actorIds.Count(), 1);
    // The whole log is compared, so the lines must come in document order and nothing else may be
    // logged. Soldiers 14 and 15 fall with their units and get no line of their own.
    EXPECT_EQ(LogCapture::Text(), "SetupFile: a second platoon with id 2 is left out, with its teams and soldiers.\n"
                                  "SetupFile: a second team with id 3 is left out, with its soldiers.\n"
                                  "SetupFile: a second soldier with id 4 is left out.\n"
                                  "SetupFile: a second vehicle with id 8 is left out.\n");
    const std::string text = EngineText(s);
    for (const char* refused : {"Name=\"B\"", "Name=\"C\"", "Name=\"D\"", "Name=\"E\""})
        EXPECT_EQ(text.find(refused), std::string::npos) << refused;

    SetupFile back;
    ReadEngine(back, text.substr(text.find("<Units>"), text.find("</Units>") + 8 - text.find("<Units>")));
    EXPECT_EQ(back.platoons.Count(), s.platoons.Count());
    EXPECT_EQ(back.teams.Count(), s.teams.Count());
    EXPECT_EQ(back.actors.Count(), s.actors.Count());
    EXPECT_EQ(back.vehicles.Count(), s.vehicles.Count());
    // The second save is compared with the first and not with the input, because the first already
    // lacks the refused units. From then on, saving and reading must change nothing.
    EXPECT_EQ(EngineText(back), text);
}

TEST(SetupFile, EveryListKindRoundTrips)
{
    SetupFile s;
    // Some second entries are there to meet the writer's rules: zone 2 has a facing and a tag but
    // neither Point nor Sound, waypoint 6 has a text but no action, and the second room has tag 0
    // and is not cold.
    ReadEngine(s,
               "<ZoneList><Zone VaskId=\"1\" Type=\"2\" Pos0=\"1;1;1;\" Pos1=\"2;2;2;\" Point=\"0\" Facing=\"1.5\" "
               "Sound=\"1\" EnvTag=\"7\"/><Zone VaskId=\"2\" Facing=\"2\" EnvTag=\"4\"/></ZoneList>"
               "<WaypointList><Waypoint VaskId=\"5\" Pos=\"1;0;0;\" Action=\"3\" Text=\"go\" Links=\"6;\"/>"
               "<Waypoint VaskId=\"6\" Text=\"lost\" Links=\"5;7\"/></WaypointList>"
               "<SoundList><Sound VaskId=\"8\" File=\"snd\\a.wav\" 3D=\"0\" Type=\"1\" Speed=\"3\" Pos=\"1;2;3;\" "
               "Lvl=\"1\"><Point Pos=\"4;5;6;\"/><Other Lvl=\"2\"/></Sound></SoundList>"
               "<RoomList><Room VaskId=\"9\" Room=\"3\" Cold=\"1\"/><Room Room=\"4\" EnvTag=\"0\"/></RoomList>"
               "<DoorList><Door VaskId=\"10\" ScriptId=\"11\" Door=\"d1\" Locked=\"1\"/></DoorList>"
               "<ObjectList><Object VaskId=\"12\" File=\"o.pob\" Grounded=\"0\" Height=\"5\" ObjectKind=\"2\"/>"
               "</ObjectList>"
               "<EffectList><Effect VaskId=\"13\" Type=\"smoke\" Room=\"2\" Startup=\"1\"/></EffectList>"
               "<StationList><Station VaskId=\"14\" Priority=\"3\" Interior=\"1\"/></StationList>"
               "<DefaultPlanList><DefaultPlan VaskId=\"15\"><Point Pos=\"1;1;1;\" Lvl=\"1\"/>"
               "<Point Lvl=\"5\" Pos=\"2;2;2;\" AssociatedObjective=\"obj\" ScriptId=\"3\"/></DefaultPlan>"
               "<Anything><Point Pos=\"1;1;1;\"/></Anything></DefaultPlanList>");
    ASSERT_EQ(s.zones.Count(), 2);
    ASSERT_EQ(s.waypoints.Count(), 2);
    EXPECT_EQ(s.waypoints[1].linkCount, 1) << "text after the last ';' is not used";
    ASSERT_EQ(s.sounds.Count(), 1);
    EXPECT_EQ(s.sounds[0].is3D, 0);
    // The sound's own Pos gives the first point and its two children the others, 1 + 2 = 3. The
    // child named Other counts as well.
    EXPECT_EQ(s.sounds[0].points.Count(), 3);
    EXPECT_EQ(s.sounds[0].points.First()->value.level, 1);
    // The element named Anything is taken as a default plan too.
    ASSERT_EQ(s.defaultPlans.Count(), 2);
    ASSERT_EQ(s.defaultPlans[0].points.Count(), 2);
    // Attributes take effect in document order. Lvl 5 arrives while the first point is still the
    // newest and replaces its level 1; only then does Pos add the second point.
    EXPECT_EQ(s.defaultPlans[0].points.First()->value.level, 5) << "a Lvl before the Pos goes to the newest point";
    EXPECT_EQ(s.defaultPlans[1].points.Count(), 0) << "a default plan without VaskId gets no points";

    const std::string text = EngineText(s);
    SetupFile b;
    HvXMLDocument doc;
    HvXMLTag* root = ParseRoot(doc, text);
    ASSERT_NE(root, nullptr) << text;
    for (const HvXMLTag* c = root->firstChild; c; c = c->nextSibling) b.ReadEngineElement(*c);

    // What survives and what the writer's rules drop.
    EXPECT_FLOAT_EQ(b.zones[0].facing, 1.5f);
    EXPECT_EQ(b.zones[0].environmentTag, 7);
    EXPECT_FLOAT_EQ(b.zones[1].facing, 0.0f) << "a plain zone loses its facing";
    // The zone was read with tag 4; 19 is the value an entry keeps when the attribute is missing.
    EXPECT_EQ(b.zones[1].environmentTag, 19) << "a non-sound zone writes no tag";
    EXPECT_EQ(b.waypoints[0].text, "go");
    EXPECT_EQ(b.waypoints[1].text.Length(), 0u) << "no action, no text";
    EXPECT_EQ(b.waypoints[1].linkCount, 1);
    // Speed 3 was read, and 1 is the default that stands in for the unwritten value.
    EXPECT_FLOAT_EQ(b.sounds[0].speed, 1.0f) << "type 1 writes no speed";
    EXPECT_EQ(b.sounds[0].is3D, 0);
    EXPECT_EQ(b.sounds[0].points.Count(), 3);
    EXPECT_EQ(b.sounds[0].file, "snd\\a.wav");
    EXPECT_EQ(b.rooms.Count(), 1) << "a room with tag 0 that is not cold is not written";
    EXPECT_EQ(b.doors[0].door, "d1");
    EXPECT_EQ(b.doors[0].scriptId, 11);
    // The height of 5 was read but not written, so the default comes back.
    EXPECT_FLOAT_EQ(b.objects[0].height, 0.01f) << "an object that is not grounded writes no height";
    EXPECT_EQ(b.objects[0].objectKind, 2);
    EXPECT_EQ(b.effects[0].room, 2);
    EXPECT_EQ(b.stations[0].priority, 3);
    // These attributes followed the Pos in the first text, so they belong to the second point.
    EXPECT_EQ(b.defaultPlans[0].points.LastNode()->value.associatedObjective, "obj");
    EXPECT_EQ(b.defaultPlans[0].points.LastNode()->value.scriptId, 3);
}

TEST(SetupFile, WaypointLinksAreCappedAndDefaultPlanFieldsBeforeAPositionAreIgnored)
{
    DataTestFolder f; // captures the log
    SetupFile s;
    ReadEngine(s, "<WaypointList><Waypoint VaskId=\"1\" Links=\"1;2;3;4;5;6;7;8;9;10;\"/></WaypointList>"
                  "<DefaultPlanList><DefaultPlan VaskId=\"2\"><Point Lvl=\"4\" ScriptId=\"9\"/>"
                  "<Point Pos=\"1;1;1;\"/></DefaultPlan></DefaultPlanList>");
    ASSERT_EQ(s.waypoints.Count(), 1);
    // Ten links are given and a waypoint holds eight. The first eight keep their order, so index 7
    // leads to waypoint 8, and each dropped link gets its own log line.
    EXPECT_EQ(s.waypoints[0].linkCount, 8);
    EXPECT_EQ(s.waypoints[0].links[7].waypointId, 8);
    EXPECT_TRUE(Contains(DataTestFolder::LogText(), "link to 9 dropped"));
    EXPECT_TRUE(Contains(DataTestFolder::LogText(), "link to 10 dropped"));
    // The first Point has no Pos and so adds nothing. Its Lvl and ScriptId have no point to go to
    // and must not wait for the next one, which keeps its defaults 0 and -1.
    ASSERT_EQ(s.defaultPlans[0].points.Count(), 1);
    EXPECT_EQ(s.defaultPlans[0].points.First()->value.level, 0);
    EXPECT_EQ(s.defaultPlans[0].points.First()->value.scriptId, -1);
    EXPECT_EQ(s.FindWaypoint(1), &s.waypoints[0]);
    // Id 2 is in use, but by the default plan; the search looks at waypoints only.
    EXPECT_EQ(s.FindWaypoint(2), nullptr);
}

TEST(SetupFile, NotesSitInTheEditorAndZonesAlsoInTheShell)
{
    SetupFile s;
    HvXMLDocument doc;
    HvXMLTag* root = ParseRoot(doc, "<Editor><NoteList><Note VaskId=\"1\" Text=\"hi\" Pos=\"1;1;1;\"/></NoteList>"
                                    "<ZoneList><Zone/></ZoneList></Editor>");
    ASSERT_NE(root, nullptr);
    // The result tells whether the section takes the element: the same ZoneList is turned down by
    // the editor reader and accepted by the shell reader.
    EXPECT_TRUE(s.ReadEditorElement(*root->firstChild));
    EXPECT_FALSE(s.ReadEditorElement(*root->firstChild->nextSibling));
    EXPECT_TRUE(s.ReadShellElement(*root->firstChild->nextSibling));
    EXPECT_EQ(s.notes[0].hasPosition, 0) << "reading a note's Pos leaves the flag alone";
    HvXMLDocument out("Editor");
    s.WriteEditor(*out.GetRoot());
    EXPECT_FALSE(Contains(Compact(TreeText(out)), "Pos=")) << TreeText(out);
    s.ClearForces();
    EXPECT_EQ(s.notes.Count(), 0);
    EXPECT_EQ(s.zones.Count(), 1) << "scenery stays";
}

TEST(SetupFile, ListGrowthKeepsPlansIndependent)
{
    SetupFile s;
    std::string plans = "<PlanList>";
    // A plan holds its actions by pointer, so growing the list must not leave two entries, or an
    // old and a new one, with the same action. 25 plans are enough to pass the limit of 20.
    for (int i = 0; i < 25; ++i) plans += "<Plan VaskId=\"" + std::to_string(i) + "\"><Wait Time=\"2\"/><Patrol/></Plan>";
    ReadEngine(s, plans + "</PlanList>");
    ASSERT_EQ(s.plans.Count(), 25);
    EXPECT_EQ(s.plans[0].actions.Count(), 2) << "the growth past 20 copied the plans with their actions";
    SetupFile copy = s;
    // Compares addresses, not contents. With a shared action, a change in one setup would show in
    // the other.
    EXPECT_NE(*copy.plans[0].actions.begin(), *s.plans[0].actions.begin());
}

// The byte form of: one room, one door, one sound with two points, two waypoints
// of which one has an action, one zone without sound, one default plan without points.
std::string Fixture()
{
    // Each list is a count followed by its entries, with no names or padding between them. The
    // lists must come in the order in which SetupFile reads and writes them: rooms, doors, sounds,
    // waypoints, zones, default plans.
    std::string b;
    b += U32(1) + U32(3) + U32(19) + '\1';                     // room 3, tag 19, cold
    b += U32(1) + Str("d") + '\1' + '\0';                      // door "d", locked
    // The U32(2) near the end counts the points; each is three floats and a level, here 1;2;3 on
    // level 0 and 4;5;6 on level 1.
    b += U32(1) + U32(8) + Str("a.wav") + F32(1) + F32(0) + F32(0) + F32(0.01f) + U32(0xFFFFFFFF) + '\1' + '\0' +
         '\0' + F32(1) + U32(0) + U32(2) + F32(1) + F32(2) + F32(3) + U32(0) + F32(4) + F32(5) + F32(6) + U32(1);
    b += U32(1) + U32(5) + F32(0) + F32(0) + F32(0) + U32(0) + U32(3) + U32(0xFFFFFFFF) + Str("go");
    b += U32(1) + U32(2) + U32(1) + std::string(24, '\0') + U32(0) + F32(0) + '\1' + '\0' + U32(0xFFFFFFFF) +
         U32(0xFFFFFFFF) + std::string(4, '\0');
    b += U32(1) + U32(15) + U32(0);
    return b;
}

TEST(SetupFile, ByteFormMatchesAHandBuiltFixture)
{
    std::istringstream in(Fixture());
    SetupFile s;
    // The fixture holds no soldiers, so this one can only go if Read clears the lists before it
    // fills any.
    s.actors.Append(SetupFileActorEntry());
    s.Read(in);
    // Asking for even one byte more than the fixture holds would set the stream's fail state.
    ASSERT_TRUE(in) << "the whole fixture reads";
    EXPECT_EQ(s.actors.Count(), 0) << "reading empties every list first";
    ASSERT_EQ(s.rooms.Count(), 1);
    EXPECT_EQ(s.rooms[0].cold, 1);
    EXPECT_EQ(s.doors[0].door, "d");
    ASSERT_EQ(s.sounds[0].points.Count(), 2) << "the stream's points replace the origin point";
    EXPECT_EQ(s.sounds[0].points.LastNode()->value.level, 1);
    EXPECT_EQ(s.waypoints[0].text, "go");
    EXPECT_EQ(s.waypoints[0].linkCount, 0);
    EXPECT_EQ(s.zones[0].environmentTag, 19) << "no sound, no tag";
    EXPECT_EQ(s.zones[0].insertion, 1);
    EXPECT_EQ(s.defaultPlans[0].points.Count(), 0);

    // Writing again adds a waypoint without action, which the form leaves out.
    s.waypoints.Append(SetupFileWaypointEntry());
    std::ostringstream out;
    s.Write(out);
    // The list now has two waypoints, but the count in front of them must still be 1.
    // GetStreamSize has to leave the same entry out, or it would promise more bytes than Write
    // gives.
    EXPECT_EQ(out.str(), Fixture());
    EXPECT_EQ(s.GetStreamSize(), Fixture().size());
}

TEST(SetupFile, EveryShortPrefixOfTheFixtureFails)
{
    const std::string b = Fixture();
    // Starts with an empty stream and stops one byte short of the full form. Some cuts fall
    // exactly between two lists, where a missing count must fail and not pass for an empty list.
    for (size_t n = 0; n < b.size(); ++n) {
        std::istringstream in(b.substr(0, n));
        SetupFile s;
        s.Read(in);
        EXPECT_TRUE(in.fail()) << n;
    }
    // The largest positive 32-bit count, with no bytes after it. It is not negative, so a check of
    // the sign alone would let it through; it has to be measured against what the stream still
    // holds.
    std::istringstream huge(U32(0x7FFFFFFF));
    SetupFile s;
    s.Read(huge);
    EXPECT_TRUE(huge.fail()) << "a count the bytes cannot hold is refused before allocating";
}

} // namespace
