// The scene build and its cache file: written on a rebuild under the
// per-user cache folder, read back equal on the next load, and rebuilt with
// one log line when it is damaged, stale, of another version, or when
// "-buildbinary" asks; the random variation of the rooms' render objects.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <vector>

#include "LogCapture.h"
#include "MapFileTestSupport.h"
#include "foundation/HvRandom.h"
#include "foundation/HvStreamIO.h"
#include "framework/IOrlDisplayMgr.h"
#include "testsupport/TempFolder.h"
#include "world/HvSceneSettings.h"
#include "world/HvSimLevel.h"
#include "world/HvSimMAPLoader.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"
#include "world/HvTransitionLine.h"
#include "CorvaneBuildPaths.h"

using namespace mapfiletest;
namespace fs = std::filesystem;

namespace {

const std::string kData = CORVANE_SAMPLE_DATA_DIR;
// The file header is 36 bytes and the body follows it. The tests below touch the version at byte
// 0, the stamp at 8, the body size at 28 and the body checksum at 32.
constexpr size_t kHeader = 36;

// A file that cannot be opened gives an empty string, so callers check the size or the content
// they expect.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the whole file. The temporary stream is closed at the end of the statement, so the
// bytes are on file before the next load opens it.
void WriteAll(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// 32-bit FNV-1a over the bytes from the given offset to the end. The multiplication is meant to
// wrap, and the cast to uint8_t keeps bytes above 0x7F from being sign-extended into the hash.
uint32_t Fnv(const std::string& s, size_t from)
{
    uint32_t h = 2166136261u;
    for (size_t k = from; k < s.size(); ++k) h = (h ^ uint8_t(s[k])) * 16777619u;
    return h;
}

// Gives a changed body a matching length and checksum, so that only the
// record checks can catch it.
void Reseal(std::string& file)
{
    // The file must still hold its full header here: with fewer than 36 bytes the unsigned
    // difference would wrap and the writes at 28 and 32 would miss the header.
    const uint32_t size = uint32_t(file.size() - kHeader), sum = Fnv(file, kHeader);
    std::memcpy(&file[28], &size, 4);
    std::memcpy(&file[32], &sum, 4);
}

// One temporary home with its own copy of the map. The home is declared first, so it exists before
// the map path is built from it and goes away last. Successive loads through one rig share the
// same cache file, which is how a test gets a rebuild followed by a cached load.
struct CacheRig {
    testsupport::TempHome home{"corvane-scenecache"};
    std::string map;
    HvSceneSettings* settings = nullptr;

    CacheRig()
    {
        HvSceneSettings::Create();
        map = home.path + "/training.map";
        // A copy lets a test change the map's modification time without touching the sample data.
        fs::copy_file(kData + "/maps/training.map", map);
        HvSimScene::SetBuildBinary(false);
    }
    ~CacheRig()
    {
        // The build flag is static and outlives the rig, so a test that turned it on must not
        // leave it on for the next one.
        HvSimScene::SetBuildBinary(false);
        HvSceneSettings::Destroy();
    }

    // Loads and builds the map; the body as written afterwards and the log.
    std::string Load(std::string* log = nullptr, int* lines = nullptr, int* points = nullptr)
    {
        // The loader rig and the log capture live for this call only, so the text returned covers
        // a single load and build.
        LoaderRig rig;
        LogCapture capture;
        OrlMAPLoader loader;
        // On a failed load the result is empty and the out parameters keep their old values.
        if (!loader.Load(map.c_str())) return "";
        HvSimScene* scene = HvSimScene::Get();
        scene->Build(&loader, map.c_str(), 0);
        if (log) *log = LogCapture::Text();
        if (lines) *lines = scene->transitionLines.Count();
        if (points) {
            *points = 0;
            for (const HvSimRoom* r : scene->rooms)
                for (const HvSimLevel* l : r->levels) *points += l->pathPoints.Count();
        }
        // The body is serialized again from the scene in memory, not copied from the cache file.
        // Equal strings from a rebuild and from a cached load therefore show that reading restored
        // what was written.
        std::ostringstream body(std::ios::binary);
        scene->WriteCacheBody(body);
        return body.str();
    }
    std::string Cache() const { return HvSimScene::CacheFileName(map.c_str()); }
};

// Tells the two ways of building apart by the log alone: the line is expected when the rooms come
// from the map and must be absent when the cache was used.
bool Rebuilt(const std::string& log) { return log.find("Loading room data from .MAP") != std::string::npos; }

} // namespace

TEST(HvSimSceneCacheTest, RebuildWritesTheCacheAndTheNextLoadReadsItBackEqual)
{
    CacheRig rig;
    std::string log;
    int lines = 0, points = 0;
    const std::string built = rig.Load(&log, &lines, &points);
    EXPECT_TRUE(Rebuilt(log)) << log;
    EXPECT_EQ(log.find("not used"), std::string::npos) << log; // no cache yet: nothing to say
    EXPECT_GT(lines, 1);
    EXPECT_GT(points, 4);
    // In the per-user cache folder, not beside the map.
    EXPECT_EQ(rig.Cache().rfind(rig.home.path + "/cache/scenes/training-", 0), 0u) << rig.Cache();
    ASSERT_TRUE(fs::exists(rig.Cache()));
    // The iterator does not descend into subfolders, so this looks only at the map's own folder
    // and not at cache/scenes.
    for (const auto& e : fs::directory_iterator(rig.home.path)) EXPECT_NE(e.path().extension(), ".sht");
    const std::string file = ReadAll(rig.Cache());
    ASSERT_GT(file.size(), kHeader);
    EXPECT_EQ(file.substr(0, 4), std::string("\x4A\x0C\x3A\x40", 4)); // 2.907
    EXPECT_EQ(file.substr(kHeader), built);

    int lines2 = 0, points2 = 0;
    const std::string read = rig.Load(&log, &lines2, &points2);
    EXPECT_FALSE(Rebuilt(log)) << log;
    EXPECT_EQ(read, built);
    EXPECT_EQ(lines2, lines);
    EXPECT_EQ(points2, points);
}

// Walks the body by hand. A chunk is a 4-byte size, a 4-byte name count that includes the
// terminating zero, the name, then the payload. The size covers the payload only.
TEST(HvSimSceneCacheTest, ChunkSizesCountTheirRecords)
{
    CacheRig rig;
    const std::string body = rig.Load();
    size_t at = 0;
    // Copies the bytes out because names of odd length leave later numbers unaligned. The offset
    // must have four bytes left in the body.
    auto u32 = [&](size_t p) {
        uint32_t v = 0;
        std::memcpy(&v, &body[p], 4);
        return v;
    };
    // Skip "RoomData": size, then name (count 9).
    ASSERT_EQ(u32(at + 4), 9u);
    at += 4 + 4 + 9 + u32(at);
    ASSERT_EQ(u32(at + 4), 19u);
    ASSERT_EQ(body.substr(at + 8, 19), std::string("TransitionLineData\0", 19));
    const uint32_t size = u32(at);
    size_t p = at + 8 + 19;
    const uint32_t count = u32(p);
    EXPECT_GT(count, 1u);
    // Starts at 4 for the record count itself. Each record then adds its own 4-byte size and its
    // payload: two records of 10 and 20 bytes would give 4 + 14 + 24 = 42.
    uint32_t expected = 4;
    p += 4;
    for (uint32_t k = 0; k < count; ++k) {
        expected += 4 + u32(p);
        p += 4 + u32(p);
    }
    EXPECT_EQ(size, expected);
    // After the last record the position must be exactly at the next chunk, whose name has 22
    // letters and a zero. A wrong record size would make this read land elsewhere.
    ASSERT_EQ(u32(p + 4), 23u);
    EXPECT_EQ(body.substr(p + 8, 22), "RoomTransitionLineData");
}

TEST(HvSimSceneCacheTest, FailedChecksRebuildWithOneLogLine)
{
    struct Case {
        const char* name;
        // The lambdas capture nothing, so they convert to plain function pointers.
        void (*spoil)(std::string& file);
        const char* why;
    } cases[] = {
        {"version", [](std::string& f) { f[0] = 0; }, "another version"},
        {"stamp", [](std::string& f) { f[8] ^= 1; }, "another map's stamp"},
        {"flipped byte", [](std::string& f) { f[f.size() / 2] ^= 0x40; }, "damaged"},
        {"cut short", [](std::string& f) { f.resize(f.size() - 7); }, "damaged"},
        {"short header", [](std::string& f) { f.resize(10); }, "short header"},
        {"record cut, resealed",
         [](std::string& f) {
             // With size and checksum made to match the shorter body, only reading the records can
             // notice that the last one is incomplete.
             f.resize(f.size() - 3);
             Reseal(f);
         },
         "damaged records"},
        {"line index, resealed",
         [](std::string& f) {
             // The last 4 bytes are the last level's last line index.
             const int32_t bad = 9999;
             // 9999 is meant to lie beyond the map's transition lines, so the index has to be
             // checked against their count.
             std::memcpy(&f[f.size() - 4], &bad, 4);
             Reseal(f);
         },
         "damaged records"},
        {"chunk name, resealed",
         [](std::string& f) {
             // Body offset 8 is the first letter of the first chunk's name, after the 4-byte size
             // and the 4-byte name count.
             f[kHeader + 8] = 'X'; // "RoomData" → "XoomData"
             Reseal(f);
         },
         "damaged records"},
    };
    for (const Case& c : cases) {
        // A new rig for each case, so a spoiled cache never carries over to the next.
        CacheRig rig;
        std::string log;
        const std::string built = rig.Load();
        std::string file = ReadAll(rig.Cache());
        c.spoil(file);
        WriteAll(rig.Cache(), file);
        const std::string again = rig.Load(&log);
        EXPECT_TRUE(Rebuilt(log)) << c.name;
        // The closing parenthesis matters: without it, the reason "damaged" would also match
        // "damaged records".
        EXPECT_NE(log.find(std::string("not used (") + c.why + ")"), std::string::npos) << c.name << ": " << log;
        EXPECT_EQ(again, built) << c.name;
        // Rewritten whole: the next load reads it.
        EXPECT_EQ(ReadAll(rig.Cache()).substr(kHeader), built) << c.name;
        rig.Load(&log);
        EXPECT_FALSE(Rebuilt(log)) << c.name;
    }
}

TEST(HvSimSceneCacheTest, ChangedMapOrBuildBinaryRebuilds)
{
    CacheRig rig;
    std::string log;
    rig.Load();
    // A newer modification time on the map.
    struct timespec times[2] = {{0, UTIME_OMIT}, {0, 0}};
    clock_gettime(CLOCK_REALTIME, &times[1]);
    // Five seconds ahead keeps the new time different from that of the copy made moments ago, even
    // where file times are coarse. UTIME_OMIT leaves the access time alone.
    times[1].tv_sec += 5;
    ASSERT_EQ(utimensat(AT_FDCWD, rig.map.c_str(), times, 0), 0);
    rig.Load(&log);
    EXPECT_NE(log.find("not used (the map changed)"), std::string::npos) << log;
    // The rebuild stored the new stamp, so the same map is now accepted.
    rig.Load(&log);
    EXPECT_FALSE(Rebuilt(log));
    // "-buildbinary" rebuilds a good cache, and says nothing about it.
    HvSimScene::SetBuildBinary(true);
    rig.Load(&log);
    EXPECT_TRUE(Rebuilt(log));
    EXPECT_EQ(log.find("not used"), std::string::npos);
}

TEST(HvSimSceneCacheTest, UnwritableCacheFolderLogsAndTheBuildGoesOn)
{
    CacheRig rig;
    // A file where the scenes folder should be.
    fs::create_directories(rig.home.path + "/cache");
    // With a plain file of that name in the way, no cache file can be created below it.
    WriteAll(rig.home.path + "/cache/scenes", "not a folder");
    std::string log;
    int lines = 0;
    rig.Load(&log, &lines);
    EXPECT_NE(log.find("HvSimScene: Couldn't open SHT file for writing."), std::string::npos) << log;
    // The transition lines come from the map, so a failed write costs only the cache.
    EXPECT_GT(lines, 1);
}

TEST(HvSimSceneCacheTest, RoomsThatKeepTheirDataSkipTheirRecords)
{
    CacheRig rig;
    const std::string body = rig.Load();
    LoaderRig loaderRig;
    OrlMAPLoader loader;
    ASSERT_TRUE(loader.Load(rig.map.c_str()));
    HvSimScene* scene = HvSimScene::Get();
    {
        std::istringstream in(body, std::ios::binary);
        ASSERT_TRUE(scene->ReadCacheBody(in, 0));
    }
    // The first read clears this mark in the rooms, and the second read below depends on it being
    // clear.
    for (const HvSimRoom* r : scene->rooms) EXPECT_EQ(r->needsCacheData, 0);
    const HvSimRoom* room3 = scene->FindRoomByName(HvString("3"));
    ASSERT_GT(room3->levels.Count(), 0);
    const HvSimLevel* level = room3->levels[0];
    const int32_t lines = scene->transitionLines.Count();
    // A second read skips every room's records by their sizes, and the lines.
    std::istringstream again(body, std::ios::binary);
    ASSERT_TRUE(scene->ReadCacheBody(again, 1));
    // The same pointer, not merely an equal level: the room's levels were not built anew.
    EXPECT_EQ(room3->levels[0], level);
    EXPECT_EQ(scene->transitionLines.Count(), lines);
}

namespace {

// A display whose rooms' render data the test lays out: for a render room
// index, the subsection count of each section. Its records are handed out as
// the opaque records and every call is kept.
struct RenderDataDisplay : IOrlDisplayMgr {
    using Record = std::pair<const uint32_t, std::vector<int32_t>>;
    // The handles given out are addresses of this map's elements. Map nodes do not move when
    // others are inserted, and Record must stay exactly the map's value type for the cast back in
    // Of to be right.
    std::map<uint32_t, std::vector<int32_t>> records;
    std::vector<uint32_t> asked;
    struct Set {
        uint32_t room;
        int32_t section, subsection, value;
    };
    std::vector<Set> sets;
    // Publishing in the constructor and withdrawing in the destructor ties the display's
    // visibility to its scope, so a later build cannot reach a destroyed one.
    RenderDataDisplay() { Publish(this); }
    ~RenderDataDisplay() { Publish(nullptr); }
    static const Record& Of(const HvRoomRenderRecord* r) { return *reinterpret_cast<const Record*>(r); }

    HvRoomRenderRecord* FindRoomRenderRecord(uint32_t room) override
    {
        // Noted before the lookup, so rooms without a record count as asked too.
        asked.push_back(room);
        auto it = records.find(room);
        return it == records.end() ? nullptr : reinterpret_cast<HvRoomRenderRecord*>(&*it);
    }
    int32_t GetSectionCount(const HvRoomRenderRecord* r) const override { return int32_t(Of(r).second.size()); }
    int32_t GetSubsectionCount(const HvRoomRenderRecord* r, int32_t section) const override
    {
        // A section out of range throws instead of reading past the vector.
        return Of(r).second.at(size_t(section));
    }
    void SetSubsectionVariation(HvRoomRenderRecord* r, int32_t section, int32_t subsection, int32_t value) override
    {
        sets.push_back({Of(r).first, section, subsection, value});
    }
    HvGeometryNode* LoadItemModel(const HvFileName&, bool, int32_t) override { return nullptr; }
    void ReleaseItemModel(HvGeometryNode*) override {}
    void RegisterMapCallback(MapDrawFn, void*) override {}
    void UnregisterMapCallback(void*) override {}
    void SetMapView(uint32_t, const float*) override {}
    void SetMapSize(uint32_t, int32_t, int32_t) override {}
    int32_t GetDisplayWidth() const override { return 640; }
    int32_t GetDisplayHeight() const override { return 480; }
    void MoveCursorToClient(int32_t, int32_t) override {}
};

} // namespace

TEST(HvSimSceneCacheTest, EverySubsectionOfTheRoomsRenderDataGetsOneDrawFrom0To99)
{
    CacheRig rig;
    const uint32_t savedSeed = g_HvRandom.GetSeed();
    // Built from the map, then from the cache: both roads vary the objects.
    for (const char* road : {"rebuilt", "cached"}) {
        LoaderRig loaderRig;
        LogCapture capture;
        OrlMAPLoader loader;
        ASSERT_TRUE(loader.Load(rig.map.c_str()));
        HvSimScene* scene = HvSimScene::Get();
        ASSERT_GE(scene->rooms.Count(), 3);
        RenderDataDisplay display;
        const uint32_t a = scene->rooms[0]->renderRoom, b = scene->rooms[2]->renderRoom;
        // Two equal indexes would share one map entry, and the second layout would overwrite the
        // first.
        ASSERT_NE(a, b);
        // Sections of 2, 0 and 1 subsections; one of 3 and one of 200; and a
        // record of a render room that no room names.
        display.records[a] = {2, 0, 1};
        display.records[b] = {3, 200};
        display.records[9999] = {5};

        // Seeded after the map is loaded, so only draws made by the build itself count.
        g_HvRandom.Seed(4242);
        scene->Build(&loader, rig.map.c_str(), 0);
        EXPECT_EQ(capture.Text().find("Loading room data") != std::string::npos, road == std::string("rebuilt"));

        std::vector<uint32_t> renderRooms;
        for (const HvSimRoom* r : scene->rooms) renderRooms.push_back(r->renderRoom);
        EXPECT_EQ(display.asked, renderRooms) << road << ": every room asked once, in order, by its render index";
        std::vector<RenderDataDisplay::Set> expected;
        // Follows the scene's room order, not the map's key order, because that is the order of
        // the draws. A section of 0 adds nothing, and the value 0 is a filler that is not
        // compared.
        for (const HvSimRoom* r : scene->rooms) {
            auto it = display.records.find(r->renderRoom);
            if (it == display.records.end()) continue;
            for (int32_t i = 0; i < int32_t(it->second.size()); ++i)
                for (int32_t j = 0; j < it->second[size_t(i)]; ++j) expected.push_back({it->first, i, j, 0});
        }
        // 206 in all; the 5 subsections of the unnamed render room 9999 must not appear.
        ASSERT_EQ(display.sets.size(), size_t(2 + 0 + 1 + 3 + 200)) << road;
        ASSERT_EQ(display.sets.size(), expected.size());
        // One RangeInt(0, 99) of the global generator per subsection, in
        // order, and nothing else drawn.
        HvRandom reference;
        reference.Seed(4242);
        // Both start outside 0 to 99, so the first draw replaces them.
        int32_t lowest = 100, highest = -1;
        for (size_t k = 0; k < expected.size(); ++k) {
            const RenderDataDisplay::Set& got = display.sets[k];
            EXPECT_EQ(got.room, expected[k].room) << k;
            EXPECT_EQ(got.section, expected[k].section) << k;
            EXPECT_EQ(got.subsection, expected[k].subsection) << k;
            EXPECT_EQ(got.value, reference.RangeInt(0, 99)) << k;
            lowest = std::min(lowest, got.value);
            highest = std::max(highest, got.value);
        }
        EXPECT_GE(lowest, 0);
        EXPECT_LE(highest, 99);
        EXPECT_GT(highest, 89) << "the draws spread over the range";
        EXPECT_LT(lowest, 10);
        // Equal next numbers show that both generators have advanced equally far, so the build
        // made no further draw after the last subsection.
        EXPECT_EQ(g_HvRandom.NextInt(), reference.NextInt()) << road << ": one draw per subsection";
    }
    // Without a display the build draws nothing.
    {
        LoaderRig loaderRig;
        LogCapture capture;
        OrlMAPLoader loader;
        ASSERT_TRUE(loader.Load(rig.map.c_str()));
        g_HvRandom.Seed(4242);
        // The display went out of scope with the loop, so none is published here, and the
        // generator must still stand where the seed put it.
        HvSimScene::Get()->Build(&loader, rig.map.c_str(), 0);
        HvRandom reference;
        reference.Seed(4242);
        EXPECT_EQ(g_HvRandom.NextInt(), reference.NextInt());
    }
    // The generator is shared by the whole process; restoring its seed keeps this test from
    // changing what later ones draw.
    g_HvRandom.Seed(savedSeed);
}
