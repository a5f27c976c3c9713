#include "scene/nodes/HvSceneObject.h"

#include <gtest/gtest.h>

#include <sstream>

#include "SceneTestSupport.h"

using scenetest::Text;

TEST(HvSceneObject, SerialIdsRunOnAndSurviveAssignment)
{
    HvSceneObject a, b, c;
    EXPECT_EQ(b.serialId, a.serialId + 1);
    EXPECT_EQ(c.serialId, b.serialId + 1);

    c.name = "door";
    c.typeId = 3;
    c.version = 7;
    c.refCount = 5;
    a = c;
    EXPECT_EQ(a.name, "door");
    EXPECT_EQ(a.typeId, 3);
    EXPECT_EQ(a.version, 2);
    EXPECT_EQ(a.refCount, 0);
    EXPECT_EQ(a.serialId + 2, c.serialId);
}

TEST(HvSceneObject, WritesMarkerVersionNameAndTypeId)
{
    HvSceneObject o;
    o.name = "lamp";
    std::ostringstream out;
    ASSERT_TRUE(o.Write(out));

    core::ByteWriter w;
    scenetest::String(w, "version");
    w.I32(2);
    scenetest::String(w, "lamp");
    w.I32(14);
    EXPECT_EQ(Text(out), Text(w));
}

TEST(HvSceneObject, ReadsBothFormsAndTakesTheStoredTypeId)
{
    struct Case {
        const char* what;
        bool marker;
        const char* name;
        int32_t version;
        const char* expectName;
        int32_t expectVersion;
    };
    // An old-form name "version" is taken as the marker: the next word is the version.
    const Case cases[] = {
        {"marked", true, "lamp", 5, "lamp", 5},
        {"older form", false, "lamp", 0, "lamp", 0},
        {"older form named version", false, "version", 0, "crate", 9},
    };
    for (const Case& c : cases) {
        core::ByteWriter w;
        if (c.marker) {
            scenetest::String(w, "version");
            w.I32(c.version);
        }
        scenetest::String(w, c.name);
        if (std::string(c.name) == "version") {
            w.I32(9);
            scenetest::String(w, "crate");
        }
        w.I32(6);
        std::istringstream in(Text(w));
        HvSceneObject o;
        ASSERT_TRUE(o.Read(in)) << c.what;
        EXPECT_EQ(o.name, c.expectName) << c.what;
        EXPECT_EQ(o.version, c.expectVersion) << c.what;
        EXPECT_EQ(o.typeId, 6) << c.what;
    }
}

TEST(HvSceneObject, ShortStreamChangesNothing)
{
    core::ByteWriter w;
    scenetest::String(w, "version");
    w.I32(4);
    scenetest::String(w, "lamp");
    w.U8(6); // a type id cut short
    std::istringstream in(Text(w));
    HvSceneObject o;
    o.name = "keep";
    EXPECT_FALSE(o.Read(in));
    EXPECT_EQ(o.name, "keep");
    EXPECT_EQ(o.version, 2);
    EXPECT_EQ(o.typeId, 14);
}

// The name follows the engine string's read rule: a larger buffer the name has
// is kept, a larger stored one is taken, and the marker's buffer never becomes
// the name's; so a name read from either form writes, reads and writes alike.
TEST(HvSceneObject, TheNameIsReadByTheEngineStringsRule)
{
    auto marked = [](uint32_t capacity, const std::string& text) {
        core::ByteWriter w;
        scenetest::String(w, "version");
        w.I32(2);
        w.U32(capacity);
        std::string bytes = text;
        bytes.resize(capacity, '\0');
        for (char c : bytes) w.U8(uint8_t(c));
        w.I32(14);
        return Text(w);
    };

    HvSceneObject held;
    held.name = "twelve chars"; // a 13-byte buffer
    std::istringstream in(marked(3, "xy"));
    ASSERT_TRUE(held.Read(in));
    EXPECT_EQ(held.name, "xy");
    EXPECT_EQ(held.name.Capacity(), 13u);

    HvSceneObject small;
    small.name = "ab";
    std::istringstream in2(marked(9, "xy"));
    ASSERT_TRUE(small.Read(in2));
    EXPECT_EQ(small.name.Capacity(), 9u);

    // The older form with the null name (twelve zero bytes: no name, type id
    // 0, and a word left over): read, written, read and written again alike.
    std::istringstream zeros(std::string(12, '\0'));
    HvSceneObject old;
    ASSERT_TRUE(old.Read(zeros));
    EXPECT_TRUE(old.name.IsNull());
    std::ostringstream first;
    old.Write(first);
    HvSceneObject copy;
    std::istringstream back(first.str());
    ASSERT_TRUE(copy.Read(back));
    std::ostringstream second;
    copy.Write(second);
    EXPECT_EQ(second.str(), first.str());
}
