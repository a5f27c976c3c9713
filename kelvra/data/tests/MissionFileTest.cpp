/*
 * Exercises a mission record at its three read depths: LoadHeader, LoadEngine and LoadFromFile
 * leave loadLevel at 2, 3 and 4, each taking more of the XML than the one before. A failed parse
 * sets the level back to 0 and the map name to its default. Saving follows rules of its own, so a
 * reloaded mission can differ from the one that was saved. The byte form is separate from the XML
 * and its content depends on loadLevel; units and weather are not in it.
 */
#include "data/MissionFile.h"

#include <gtest/gtest.h>

#include "RecordTestSupport.h"

namespace {

TEST(MissionFile, TheHeaderReadStopsAtTheEngineSection)
{
    DataTestFolder f;
    // Two version values compete here, 9 inside Engine and 3 after it; the 2.0 expected below is
    // what the record holds when neither is taken.
    const int32_t index = f.Put("m.mis", "<MissionFile><Shell/><Engine><VersionNumber>9</VersionNumber></Engine>"
                                         "<VersionNumber>3</VersionNumber></MissionFile>");
    MissionFile m;
    ASSERT_TRUE(m.LoadHeader(index));
    EXPECT_TRUE(m.loaded);
    EXPECT_FLOAT_EQ(m.version, 2.0f) << "nothing after the first Engine element is read";
    // The full read goes on past Engine and takes the 3. The 9 nested inside Engine does not count
    // as the file's version.
    ASSERT_TRUE(m.LoadFromFile(index));
    EXPECT_FLOAT_EQ(m.version, 3.0f);
    EXPECT_FALSE(m.LoadHeader(f.Put("m.mis", "<Mission/>")));
    // The flag was true from the read before, so a refused root element has to clear it.
    EXPECT_FALSE(m.loaded);
    EXPECT_TRUE(Contains(DataTestFolder::LogText(), "MissionFile: Invalid XML root node"));
    EXPECT_EQ(m.GetTypeId(), 151);
}

} // namespace

namespace {

// Holds all four sections, Shell, Lobby, Engine and Editor, so one text serves every read depth.
// The zone sits in Shell, the actor in Engine and the note in Editor, which makes their three
// counts a measure of how far a read went.
const char* kMission =
    "<MissionFile><VersionNumber>2.0</VersionNumber>"
    "<Shell><MapName>Dam</MapName><MapNameId>12</MapNameId><Name>Night raid</Name><SinglePlayer>1</SinglePlayer>"
    "<Coop>TRUE</Coop><Points>1</Points><ZoneList><Zone VaskId=\"1\" Point=\"0\" CentralArea=\"1\"/></ZoneList></Shell>"
    "<Lobby><Solo>1</Solo><LobbyCfg>2</LobbyCfg><Team>1</Team></Lobby>"
    "<Engine><Rain>0</Rain><Weather>0.8</Weather><Wind>0.25</Wind>"
    "<FogOverride Near=\"10\" Far=\"50\" Red=\"1\" Spot=\"45\"/>"
    "<LocationText>Valley</LocationText><BriefingId>77</BriefingId><WeatherIndex>2</WeatherIndex>"
    "<AvailableOutfits><OutfitFile>outfits\\desert.off</OutfitFile><Other>x</Other></AvailableOutfits>"
    "<Units><Company VaskId=\"5\"><Platoon VaskId=\"6\"><Team VaskId=\"7\"><Actor VaskId=\"8\"/></Team></Platoon>"
    "</Company></Units>"
    "<WaypointList><Waypoint VaskId=\"3\" Action=\"1\" Text=\"here\"/></WaypointList></Engine>"
    "<Editor><NoteList><Note VaskId=\"9\" Text=\"todo\"/></NoteList></Editor></MissionFile>";

TEST(MissionFile, EachReadDepthTakesItsSections)
{
    DataTestFolder f;
    const int32_t index = f.Put("m.mis", kMission);
    MissionFile m;
    ASSERT_TRUE(m.LoadHeader(index));
    EXPECT_EQ(m.loadLevel, 2);
    EXPECT_EQ(m.mapName, "Dam");
    EXPECT_EQ(m.mapNameId, 12);
    EXPECT_EQ(m.singlePlayer, 1);
    EXPECT_EQ(m.coop, 0) << "only \"1\" is true";
    EXPECT_EQ(m.solo, 0) << "a LobbyCfg other than 3 clears solo";
    EXPECT_EQ(m.team, 1);
    EXPECT_EQ(m.GetSetup().zones.Count(), 1) << "the Shell's zone list";
    EXPECT_EQ(m.GetSetup().actors.Count(), 0);
    // Engine has not been read at this depth, so the 0.25 of the text is not seen and the value is
    // still 0.5.
    EXPECT_FLOAT_EQ(m.wind, 0.5f);

    ASSERT_TRUE(m.LoadEngine(index));
    EXPECT_EQ(m.loadLevel, 3);
    EXPECT_FLOAT_EQ(m.wind, 0.25f);
    EXPECT_EQ(m.fogOverride, 1);
    EXPECT_EQ(m.fogRed, 1);
    // FogOverride names no Green, so 170 is what the field holds without one, while Red came from
    // its attribute.
    EXPECT_EQ(m.fogGreen, 170);
    EXPECT_FLOAT_EQ(m.spot, 45.0f);
    EXPECT_EQ(m.briefingId, 77);
    ASSERT_EQ(m.availableOutfits.Count(), 1);
    EXPECT_EQ(m.GetSetup().actors.Count(), 1);
    EXPECT_EQ(m.GetSetup().notes.Count(), 0);

    ASSERT_TRUE(m.LoadFromFile(index));
    EXPECT_EQ(m.loadLevel, 4);
    EXPECT_EQ(m.GetSetup().notes.Count(), 1);
    EXPECT_EQ(m.GetSetup().zones.Count(), 1) << "each read starts from empty lists";

    // The text ends with both elements still open, so parsing fails. The record was fully loaded
    // before, and the failure takes even the map name back from Dam.
    EXPECT_FALSE(m.LoadEngine(f.Put("bad.mis", "<MissionFile><Shell>")));
    EXPECT_EQ(m.loadLevel, 0);
    EXPECT_EQ(m.mapName, "Custom Map");
}

TEST(MissionFile, SavingKeepsWhatItsRulesKeep)
{
    DataTestFolder f;
    MissionFile m;
    ASSERT_TRUE(m.LoadFromFile(f.Put("m.mis", kMission)));
    // The raw text is searched before it is read back, since after a reload an element that was
    // left out could look the same as one written with its default.
    const std::string text = SavedText(m, f, "out.mis");
    EXPECT_FALSE(Contains(text, "Lobby")) << "no Lobby section is written";
    EXPECT_FALSE(Contains(text, "Weather>")) << "no rain, no snow, no weather";
    // The folder part is dropped on the way: outfits\desert.off is written as desert.off.
    EXPECT_TRUE(Contains(text, "<OutfitFile>desert.off</OutfitFile>")) << text;
    EXPECT_TRUE(Contains(text, "<MapNameId>12</MapNameId>"));

    MissionFile back;
    ASSERT_TRUE(back.LoadFromFile(f.Index("out.mis")));
    EXPECT_FLOAT_EQ(back.weather, 0.5f) << "the weather is lost while neither rain nor snow is set";
    EXPECT_EQ(back.points, 0) << "one zone does not cover the 36 point numbers";
    EXPECT_EQ(back.centralArea, 1);
    EXPECT_EQ(back.team, 1) << "the Lobby's flag survives through its Shell element";
    EXPECT_EQ(back.solo, 0);
    EXPECT_EQ(back.singlePlayer, 1);
    EXPECT_FLOAT_EQ(back.fogNear, 10.0f);
    EXPECT_EQ(back.GetSetup().actors.Count(), 1);
    EXPECT_EQ(back.GetSetup().notes.Count(), 1);
    EXPECT_EQ(back.GetSetup().waypoints[0].text, "here");
}

TEST(MissionFile, ByteFormAtHeaderLevelMatchesAHandBuiltFixture)
{
    MissionFile m;
    // Set by hand because no file is read here, and the level decides what the stream carries.
    m.loadLevel = 2;
    m.mapNameId = 12;
    m.mapName = "Dam"; // not carried: it has an id
    m.points = 1;
    m.missionName = "Raid";
    m.coop = 1;
    // The string's whole buffer travels, slack included.
    std::string raid = U32(m.missionName.Capacity()) + "Raid";
    // Four bytes give the capacity and the whole buffer follows. With a capacity of 8, for
    // example, this would be 12 bytes: the number, the four letters and four zeros.
    raid.resize(4 + m.missionName.Capacity(), '\0');
    // mapName travels as a null string because the id 12 stands in for it. The two bytes of 1 are
    // the flags set above, points and coop.
    const std::string expected = F32(2.0f) + NullStr() + U32(2) + NullStr() + U32(12) + '\0' + '\1' +
                                 std::string(3, '\0') + U32(0xFFFFFFFF) + raid + '\0' + '\1' +
                                 std::string(3, '\0');
    EXPECT_EQ(StreamBytes(m), expected);
    EXPECT_EQ(m.GetStreamSize(), expected.size());

    std::istringstream in(expected);
    MissionFile r;
    r.Read(in);
    ASSERT_TRUE(in);
    EXPECT_EQ(r.loaded, 1);
    // The id came across but the name did not, so the name stays at its default and is not Dam.
    EXPECT_EQ(r.mapName, "Custom Map");
    EXPECT_EQ(r.missionName, "Raid");
    EXPECT_EQ(r.coop, 1);
}

TEST(MissionFile, ByteFormAtEngineLevelCarriesTheSetupAndObjectives)
{
    DataTestFolder f;
    MissionFile m;
    ASSERT_TRUE(m.LoadEngine(f.Put("m.mis", kMission)));
    const std::string bytes = StreamBytes(m);
    EXPECT_EQ(m.GetStreamSize(), bytes.size());
    std::istringstream in(bytes);
    MissionFile r;
    r.Read(in);
    ASSERT_TRUE(in);
    EXPECT_EQ(r.loadLevel, 3);
    EXPECT_EQ(r.locationText, "Valley");
    EXPECT_EQ(r.briefingId, 77);
    EXPECT_EQ(r.GetSetup().waypoints.Count(), 1);
    EXPECT_EQ(r.GetSetup().zones.Count(), 1);
    EXPECT_EQ(r.GetSetup().actors.Count(), 0) << "units do not travel";
    EXPECT_FLOAT_EQ(r.wind, 0.5f) << "nor the weather";
    // Cuts the stream at 0, 7, 14 and so on, always short of its end. The reader must mark the
    // stream as failed whichever field the cut falls in.
    for (size_t n = 0; n < bytes.size(); n += 7) {
        std::istringstream cut(bytes.substr(0, n));
        MissionFile s;
        s.Read(cut);
        EXPECT_TRUE(cut.fail()) << n;
    }

    MissionFile copy;
    copy = m;
    // Assignment copies the actors although the byte form leaves them out, so the copy cannot be
    // checked by its bytes alone.
    EXPECT_EQ(copy.GetSetup().actors.Count(), 1);
    EXPECT_EQ(StreamBytes(copy), bytes);
}

} // namespace
