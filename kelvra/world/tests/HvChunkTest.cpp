/*
 * Builds small byte streams by hand and checks how ReadChunkHeader parses them and how FindChunk
 * walks from chunk to chunk. Both advance the stream they are given, so each call starts where the
 * previous one stopped and the order of calls matters. The last test runs the same search over a
 * whole map produced by mapwriter.
 */
#include "world/HvChunk.h"

#include <gtest/gtest.h>

#include "WorldTestBytes.h"
#include "testing/MapWriter.h"

using namespace worldtest;

TEST(HvChunkTest, HeaderWithAndWithoutVersionTag)
{
    std::string b;
    U32(b, 10), U32(b, 7), Str(b, "Geometry");
    // A tag of "Version" is a marker: a version number and the real tag follow it, giving 2 and
    // "door". Without the marker the version reads as 0.
    U32(b, 4), U32(b, 0), Str(b, "Version"), U32(b, 2), Str(b, "door");
    auto in = In(b);
    HvChunkHeader h;
    ASSERT_TRUE(ReadChunkHeader(in, h));
    EXPECT_EQ(h.size, 10u);
    EXPECT_EQ(h.id, 7u);
    EXPECT_STREQ(h.tag.GetBuffer(), "Geometry");
    EXPECT_EQ(h.version, 0u);
    ASSERT_TRUE(ReadChunkHeader(in, h));
    EXPECT_EQ(h.id, 0u);
    EXPECT_EQ(h.version, 2u);
    EXPECT_STREQ(h.tag.GetBuffer(), "door");
}

TEST(HvChunkTest, ShortHeaderFailsAndLeavesTheHeader)
{
    std::string b;
    U32(b, 10), U32(b, 7), U32(b, 100); // tag count beyond the stream
    auto in = In(b);
    HvChunkHeader h;
    // A sentinel that shows a failed read does not store the id 7 it had already passed.
    h.id = 99;
    EXPECT_FALSE(ReadChunkHeader(in, h));
    EXPECT_EQ(h.id, 99u);
}

TEST(HvChunkTest, SearchSkipsId8ByItsSizeFromAfterTheSizeField)
{
    std::string b;
    // Id 8: header of 4 + 4 + 4 + 2 = 14 bytes; size counts from byte 4: 10 header bytes + 3 body.
    U32(b, 13), U32(b, 8), Str(b, "x"), b += "abc";
    // Id 5: size counts its 2 body bytes.
    U32(b, 2), U32(b, 5), Str(b, "y"), b += "zz";
    U32(b, 0), U32(b, 11), Str(b, "Rooms");
    auto in = In(b);
    HvChunkHeader h;
    ASSERT_TRUE(FindChunk(in, 11, &h));
    EXPECT_STREQ(h.tag.GetBuffer(), "Rooms");
    EXPECT_FALSE(FindChunk(in, 11));
}

TEST(HvChunkTest, SearchStopsOnANegativeId8SkipInsteadOfLooping)
{
    std::string b;
    // The tag takes 4 + 11 bytes, so 19 header bytes follow the size field and the skip is 0 - 19
    // = -19.
    U32(b, 0), U32(b, 8), Str(b, "longer tag"); // size too small to cover its own header
    U32(b, 0), U32(b, 11), Str(b, "Rooms");
    auto in = In(b);
    EXPECT_FALSE(FindChunk(in, 11));
}

TEST(HvChunkTest, WrittenMapHasRoomListAfterTheRenderingPartAndLinesAfterIt)
{
    mapwriter::Map map;
    mapwriter::Room r;
    r.name = "0";
    r.floors.push_back({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}});
    map.rooms.push_back(r);
    map.lines.push_back({"ladder1", {0, 0, 0}, {1, 0, 0}});
    const std::string bytes = mapwriter::WriteMap(map);
    auto in = In(bytes);
    HvString header;
    ASSERT_TRUE(HvString::Read(in, header));
    in.ignore(4);
    HvChunkHeader h;
    ASSERT_TRUE(FindChunk(in, 11, &h));
    int32_t count = 0;
    in.read(reinterpret_cast<char*>(&count), 4);
    EXPECT_EQ(count, 1);
    // The size covers the 4-byte count already read, so only the rest is skipped.
    in.ignore(h.size - 4); // the room records, which the room loader reads
    ASSERT_TRUE(FindChunk(in, 34, &h));
    EXPECT_FALSE(FindChunk(in, 11)); // never rewinds
}
