/*
 * Checks how the props read text, in two tables of cases. The first parses sound strings into a
 * fresh PropSound and compares the fields and the log; the second looks up destroy categories and
 * penetration materials by name. Both lookups are case-sensitive, and the cases include names with
 * no match.
 */
#include "sim/props/PropSound.h"

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "sim/props/PropTables.h"

namespace {

TEST(PropSoundTest, SoundStrings)
{
    struct Case {
        const char* value;
        // Four colons decide it: the first field may be "x", an empty delay reads as 0, and text
        // after the fourth colon is dropped.
        bool taken;
        const char* wave;
        bool loop;
        float delay;
    } cases[] = {
        {"3:door_creak.wav:1:0.5:", true, "door_creak.wav", true, 0.5f},
        {"3:door_creak.wav:0:0:ignored: text", true, "door_creak.wav", false, 0.0f},
        {"x: spaced name.wav :1 :2:", true, " spaced name.wav ", false, 2.0f}, // loop only for exactly "1"
        {"0:hum.wav:11:1e-1:", true, "hum.wav", false, 0.1f},
        {"0:none:1::", true, "none", true, 0.0f},
        {"0:hum.wav:1:0.5", false, "NoName", false, 0.0f}, // three colons
        {"0:hum.wav:1:", false, "NoName", false, 0.0f},
        {"", false, "NoName", false, 0.0f},
    };
    for (const Case& c : cases) {
        // Made anew for each row, so the log compared below holds this row's text only.
        LogCapture log;
        PropSound s;
        EXPECT_EQ(ParsePropSound(HvString(c.value), s), c.taken) << c.value;
        // The buffer may be null, and streaming a null char pointer is undefined, hence the
        // fallback to "".
        EXPECT_TRUE(s.wave == c.wave) << c.value << ": " << (s.wave.GetBuffer() ? s.wave.GetBuffer() : "");
        EXPECT_EQ(s.loop, c.loop) << c.value;
        EXPECT_FLOAT_EQ(s.delay, c.delay) << c.value;
        EXPECT_EQ(s.offset, HvVector3{}) << c.value;
        const std::string refusal = std::string("SimDynamic: Couldn't decode sound string [") + c.value + "]\n";
        EXPECT_EQ(log.Text(), c.taken ? std::string() : refusal) << c.value;
    }
    // Only lower-case "none" means silence; "None" is taken as a file name and counts as audible.
    PropSound none;
    ParsePropSound(HvString("0:none:0:0:"), none);
    EXPECT_FALSE(none.IsAudible());
    PropSound named;
    ParsePropSound(HvString("0:None:0:0:"), named);
    EXPECT_TRUE(named.IsAudible());
}

TEST(PropSoundTest, DestroyCategoriesAndMaterials)
{
    struct Category {
        const char* name;
        int32_t index;
        float hitPoints;
    } categories[] = {
        {"light", 0, 1.0f},       {"medium", 1, 10.0f},          {"heavy", 2, 30.0f},
        {"extraheavy", 3, 60.0f}, {"indestructible", 4, 100.0f}, {"Heavy", -1, 1.0f}, // no match stays light
    };
    for (const Category& c : categories) {
        const int32_t index = PropTables::FindDestroyCategory(HvString(c.name));
        EXPECT_EQ(index, c.index) << c.name;
        // "Heavy" gives -1, so the test puts kLight in its place and expects 1 hit point.
        EXPECT_EQ(PropTables::HitPointsForCategory(index < 0 ? PropTables::kLight : index), c.hitPoints) << c.name;
    }
    // An index outside the table, on either side, gets the 100 of "indestructible".
    EXPECT_EQ(PropTables::HitPointsForCategory(7), 100.0f);
    EXPECT_EQ(PropTables::HitPointsForCategory(-3), 100.0f);

    struct Material {
        const char* name;
        bool found;
        float resistance, loss;
    } materials[] = {
        {"concrete", true, 1500.0f, 100.0f},
        {"solidThickMetal", true, 1000.0f, 100.0f},
        {"standardGlass", true, 10.0f, 0.05f},
        {"hollowThickWood", true, 325.0f, 0.5f},
        {"heavyBulletResistantGlass", true, 1000.0f, 0.95f},
        {"Concrete", false, 0.0f, 1.0f},
        {"", false, 0.0f, 1.0f},
    };
    for (const Material& m : materials) {
        const PropTables::PenetrationMaterial* found = PropTables::FindPenetrationMaterial(HvString(m.name));
        EXPECT_EQ(found != nullptr, m.found) << m.name;
        // A miss returns null; the 0 and 1 used then are this test's own defaults, not the
        // table's.
        const float resistance = found ? found->resistance : 0.0f;
        const float loss = found ? found->loss : 1.0f;
        EXPECT_EQ(resistance, m.resistance) << m.name;
        EXPECT_EQ(loss, m.loss) << m.name;
    }
}

} // namespace
