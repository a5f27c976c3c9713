// The camera scripts' file: a hand-built fixture, the round trip, every
// refusal leaving the script as it was, and the save through a rename into
// the per-user folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/HvStreamIO.h"
#include "sim/camera/CameraScript.h"
#include "testsupport/TempFolder.h"

namespace {

// One empty record and one attached ghost view, byte by byte.
std::string Fixture()
{
    // The refusal rows rely on these offsets: version at 0, count at 4, record 0's mode at 8,
    // record 1's mode at 12 and its fields from 16 on. A full record takes 80 bytes, so the
    // fixture is 8 + 4 + 80 = 92 bytes long.
    std::ostringstream out;
    WriteLE(out, int32_t(2));     // version
    WriteLE(out, int32_t(2));     // count
    WriteLE(out, int32_t(5));     // record 0: empty, its mode alone
    WriteLE(out, int32_t(4));     // record 1: ghost
    for (float f : {1.0f, 2.0f, 3.0f}) WriteLE(out, f);       // position
    for (float f : {0.0f, 0.0f, 0.0f, 1.0f}) WriteLE(out, f); // rotation
    WriteLE(out, uint8_t(1));     // hasRoom
    WriteLE(out, uint16_t(3));    // room id
    WriteLE(out, 1.5f);           // fieldOfView
    WriteLE(out, 1.25f);          // targetFieldOfView
    WriteLE(out, 6.0f);           // zoom
    WriteLE(out, uint8_t(1));     // attached
    WriteLE(out, int32_t(42));    // object id
    for (float f : {0.0f, 0.0f, 1.7f}) WriteLE(out, f);       // attachOffset
    for (float f : {0.0f, 0.0f, 0.0f, 1.0f}) WriteLE(out, f); // attachRotation
    return out.str();
}

TEST(CameraScriptTest, ReadsTheFixtureAndWritesItBackByteForByte)
{
    CameraScript script;
    std::istringstream in(Fixture());
    ASSERT_TRUE(script.Read(in));
    ASSERT_EQ(script.records.Count(), 2);
    EXPECT_EQ(script.records[0].mode, 5);
    const CameraScriptKey& r = script.records[1];
    EXPECT_EQ(r.mode, 4);
    EXPECT_EQ(r.position, HvVector3(1, 2, 3));
    EXPECT_EQ(r.roomId, 3);
    EXPECT_FLOAT_EQ(r.targetFieldOfView, 1.25f);
    EXPECT_FLOAT_EQ(r.zoom, 6.0f);
    EXPECT_EQ(r.attached, 1);
    EXPECT_EQ(r.attachedObjectId, 42);
    EXPECT_FLOAT_EQ(r.attachOffset.z, 1.7f);
    std::ostringstream out;
    script.Write(out);
    EXPECT_EQ(out.str(), Fixture());
}

TEST(CameraScriptTest, RefusedFilesLeaveTheScriptWhole)
{
    const std::string good = Fixture();
    // Overwrites bytes in a copy and keeps its length, so the patched field is the one thing that
    // can get the file refused.
    auto patched = [&](size_t at, std::string bytes) {
        std::string s = good;
        s.replace(at, bytes.size(), bytes);
        return s;
    };
    auto le = [](int32_t v) { std::ostringstream o; WriteLE(o, v); return o.str(); };
    // Offset 44 is hasRoom, after 16 bytes of header and modes and 28 of position and rotation;
    // the room id follows at 45. A count of 181 is one more than 20 banks of 9 records, while a
    // count of 3 is within that limit but the bytes end after the second record.
    struct Row {
        const char* what;
        std::string bytes;
    } rows[] = {
        {"empty", ""},
        {"version 1", patched(0, le(1))},
        {"version 3", patched(0, le(3))},
        {"negative count", patched(4, le(-1))},
        {"count beyond 20 banks", patched(4, le(181))},
        {"count beyond the records", patched(4, le(3))},
        {"mode 6", patched(12, le(6))},
        {"mode -1", patched(12, le(-1))},
        {"hasRoom 2", patched(16 + 28, std::string(1, '\x02'))},
        {"trailing byte", good + "x"},
        {"the empty room id", [&] { std::string s = good; s.replace(16 + 29, 2, "\xff\xff"); return s; }()},
    };
    for (const Row& r : rows) {
        CameraScript script;
        // Grows the script to nine records, so that records[3] exists. The mode and bank set next
        // show whether a refused read touched anything.
        script.PresetIndex(0);
        script.records[3].mode = 1;
        script.bank = 2;
        std::istringstream in(r.bytes);
        EXPECT_FALSE(script.Read(in)) << r.what;
        EXPECT_EQ(script.records.Count(), 9) << r.what;
        EXPECT_EQ(script.records[3].mode, 1) << r.what;
        EXPECT_EQ(script.bank, 2) << r.what;
    }
    // Every prefix of the fixture is refused.
    for (size_t n = 0; n < good.size(); ++n) {
        // The loop stops short of the full 92 bytes, which would be accepted. The count has to
        // stay 0 even where the cut falls behind a complete header or first record, so a read may
        // not leave half its records behind.
        CameraScript script;
        std::istringstream in(good.substr(0, n));
        EXPECT_FALSE(script.Read(in)) << n;
        EXPECT_EQ(script.records.Count(), 0) << n;
    }
}

TEST(CameraScriptTest, AnEmptyRecordKeepsItsFieldsAndLoadingResetsTheBank)
{
    CameraScript script;
    script.PresetIndex(0);
    script.records[0].mode = 2;
    // An empty record has only its mode in the file, so nothing there overwrites this zoom.
    script.records[0].zoom = 9.0f;
    script.bank = 4;
    std::istringstream in(Fixture());
    ASSERT_TRUE(script.Read(in));
    EXPECT_EQ(script.records.Count(), 2); // resized to the count
    EXPECT_EQ(script.records[0].mode, 5);
    EXPECT_FLOAT_EQ(script.records[0].zoom, 9.0f);
    EXPECT_EQ(script.bank, 1);
}

TEST(CameraScriptTest, NamesAndTheSaveIntoTheUserFolder)
{
    EXPECT_STREQ(CameraScript::FileName(HvString()).CStr(), "camerascript.csp");
    EXPECT_STREQ(CameraScript::FileName(HvString("Intro")).CStr(), "intro.csp");
    EXPECT_STREQ(CameraScript::FileName(HvString("intro.csp")).CStr(), "intro.csp");

    // Has to stand before any path is asked for and live to the end of the test, since the save
    // and load paths are expected under this home.
    const testsupport::TempHome temp{"cam47-script-home"};
    const std::filesystem::path home = temp.path;
    CameraScript script;
    script.PresetIndex(1);
    script.records[1].mode = 3;
    script.records[1].position = HvVector3(7, 8, 9);
    const std::string path = CameraScript::SavePath(HvString("intro.csp"));
    EXPECT_EQ(path, (home / "data" / "intro.csp").string());
    ASSERT_TRUE(script.SaveFile(path));
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    // Holds only after the save: a name with no file behind it gives an empty path, as the last
    // check shows.
    EXPECT_EQ(CameraScript::LoadPath(HvString("intro.csp")), path);
    // Header, eight empty records of 4 bytes, one without room or object.
    EXPECT_EQ(std::filesystem::file_size(path), 8 + 8 * 4 + 74u);
    CameraScript loaded;
    ASSERT_TRUE(loaded.LoadFile(path));
    ASSERT_EQ(loaded.records.Count(), 9);
    EXPECT_EQ(loaded.records[1].position, HvVector3(7, 8, 9));
    // An oversized file is refused before it is read.
    {
        // Brings the file to 20114 bytes, more than the 8 + 180 * 80 = 14408 that twenty full
        // banks take. The block closes the stream, so the zeros are written out before LoadFile
        // looks.
        std::ofstream big(path, std::ios::binary | std::ios::app);
        big << std::string(20000, '\0');
    }
    EXPECT_FALSE(loaded.LoadFile(path));
    EXPECT_EQ(loaded.records.Count(), 9);
    EXPECT_EQ(CameraScript::LoadPath(HvString("missing.csp")), "");
}

} // namespace
