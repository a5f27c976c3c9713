/*
 * Checks how a setup's sound list, rooms and zones become the records of the sound environment.
 * ReadEngine feeds XML elements to a SetupFile, and Build then fills the ambients, rooms and zones
 * from it. On the way Build swaps the coordinate order, supplies defaults and leaves out records
 * whose environment is outside 0 to 47, logging a line for each. Building again replaces the
 * earlier contents.
 */
#include "data/OrlSoundEnvironment.h"

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "RecordTestSupport.h"
#include "data/SetupFile.h"

namespace {

// Wraps the elements in one root and passes its children on one at a time, in document order. The
// assertion returns from this helper alone, so the calling test carries on after a failure here.
void ReadEngine(SetupFile& s, const std::string& engineChildren)
{
    HvXMLDocument doc;
    HvXMLTag* root = ParseRoot(doc, "<Engine>" + engineChildren + "</Engine>");
    ASSERT_NE(root, nullptr);
    for (const HvXMLTag* c = root->firstChild; c; c = c->nextSibling) s.ReadEngineElement(*c);
}

// Copies the points into a vector so that a test can compare number, order and values at once.
std::vector<HvVector3> Points(const OrlAmbientRecord& r)
{
    std::vector<HvVector3> out;
    HvList<HvVector3> points = r.points;
    for (const HvVector3& p : points) out.push_back(p);
    return out;
}

TEST(OrlSoundEnvironment, TakesTheSetupsSoundsRoomsAndZonesInWorldCoordinates)
{
    SetupFile setup;
    // The first sound sets every attribute the test reads back; the second gives just a file name
    // and so shows the defaults.
    ReadEngine(setup, "<SoundList>"
                      "<Sound File=\"sound\\Stream.wav\" Volume=\"0.5\" MinPeriod=\"2\" MaxPeriod=\"6\" 3D=\"0\" "
                      "Type=\"1\" Pos=\"1;2;3;\"><Point Pos=\"4;5;6;\"/><Point Pos=\"7;8;9;\"/></Sound>"
                      "<Sound File=\"Low_Amb1.wav\"/>"
                      "</SoundList>"
                      "<RoomList><Room Room=\"12\" EnvTag=\"4\"/></RoomList>"
                      "<ZoneList><Zone Type=\"1\" Pos0=\"10;0;20;\" Pos1=\"13;0;24;\" Sound=\"1\" EnvTag=\"15\"/>"
                      "<Zone Type=\"0\" Pos0=\"0;0;0;\" Pos1=\"5;0;5;\"/></ZoneList>");
    OrlSoundEnvironment e;
    e.Build(setup);
    ASSERT_EQ(e.ambients.size(), 2u);
    const OrlAmbientRecord& stream = e.ambients[0];
    EXPECT_STREQ(stream.name.CStr(), "Stream.wav") << "the file name without its folder";
    EXPECT_FLOAT_EQ(stream.volume, 0.5f);
    EXPECT_FLOAT_EQ(stream.minPeriod, 2.0f);
    EXPECT_FLOAT_EQ(stream.maxPeriod, 6.0f);
    EXPECT_EQ(stream.positional, 0);
    EXPECT_EQ(stream.occlusion, 0) << "no field gives it";
    EXPECT_EQ(stream.kind, OrlAmbientRecord::kLine);
    // The setup's (x, height, y) is the world's (x, y, height).
    EXPECT_EQ(Points(stream), (std::vector<HvVector3>{{1, 3, 2}, {4, 6, 5}, {7, 9, 8}}));
    // Without a 3D attribute a sound is positional, and without a Pos it still gets one point.
    EXPECT_EQ(e.ambients[1].positional, 1);
    EXPECT_EQ(Points(e.ambients[1]).size(), 1u);
    ASSERT_EQ(e.rooms.size(), 1u);
    EXPECT_EQ(e.rooms[0].room, 12);
    EXPECT_EQ(e.rooms[0].environment, 4);
    ASSERT_EQ(e.zones.size(), 2u);
    EXPECT_EQ(e.zones[0].shape, OrlZoneSoundRecord::kCircle);
    EXPECT_EQ(e.zones[0].first, HvVector3(10, 20, 0));
    EXPECT_EQ(e.zones[0].second, HvVector3(13, 24, 0));
    // The flag follows the zone's Sound attribute: 1 enables it, and the second zone, which has
    // none, stays in the list disabled.
    EXPECT_EQ(e.zones[0].enabled, 1);
    EXPECT_EQ(e.zones[0].environment, 15);
    EXPECT_EQ(e.zones[1].enabled, 0);
    EXPECT_EQ(e.zones[1].environment, 19) << "the default";
}

TEST(OrlSoundEnvironment, RefusesEnvironmentsOutsideTheTableWithALine)
{
    LogCapture log;
    SetupFile setup;
    // The values sit on both edges: 0 and 47 are kept, while -1 and 48 are refused.
    ReadEngine(setup, "<RoomList><Room Room=\"1\" EnvTag=\"48\"/><Room Room=\"2\" EnvTag=\"47\"/>"
                      "<Room Room=\"3\" EnvTag=\"-1\"/></RoomList>"
                      "<ZoneList><Zone Name=\"Gale\" Sound=\"1\" EnvTag=\"99\"/><Zone Sound=\"1\" EnvTag=\"0\"/>"
                      "</ZoneList>");
    OrlSoundEnvironment e;
    e.Build(setup);
    // A bad environment costs the whole record, so room 2 moves up to index 0.
    ASSERT_EQ(e.rooms.size(), 1u);
    EXPECT_EQ(e.rooms[0].room, 2);
    ASSERT_EQ(e.zones.size(), 1u);
    EXPECT_EQ(e.zones[0].environment, 0);
    // Comparing the full text also proves that accepted records log nothing and that rooms are
    // handled before zones.
    EXPECT_EQ(LogCapture::Text(), "OrlSoundEnvironment: room 1 has environment 48 outside 0 to 47; left out\n"
                                  "OrlSoundEnvironment: room 3 has environment -1 outside 0 to 47; left out\n"
                                  "OrlSoundEnvironment: zone Gale has environment 99 outside 0 to 47; left out\n");
    // A second build starts afresh.
    SetupFile empty;
    e.Build(empty);
    EXPECT_TRUE(e.rooms.empty() && e.zones.empty() && e.ambients.empty());
}

} // namespace
