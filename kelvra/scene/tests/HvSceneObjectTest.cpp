#include "scene/HvSceneObject.h"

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
