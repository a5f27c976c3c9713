// The scene build and the scene cache file (".sht").
//
// The cache is derived data, so it lives in the per-user cache folder (never
// beside a map, whose folder may be read-only or shared by a mod), under the
// map's stem and a hash of the map's full host path, and is written through a
// temporary file renamed over the old one: a write cut short leaves the old
// cache whole. A cache is used only when every check passes: the version,
// the map's stamp, size and modification time, the body's length and
// checksum, every chunk name and size, every record size, count and index,
// and every room and level a transition line names. Anything else is one log
// line and a rebuild from the map; "-buildbinary" always rebuilds.
//
// File form (little-endian): f32 version 2.907, f32 cache value 1.0; the
// check block: u32 map stamp, i64 map modification time (ns), u64 map size,
// u32 body length, u32 FNV-1a of the body; then the body's three chunks
// ("RoomData", "TransitionLineData", "RoomTransitionLineData"), each a u32
// size (the bytes after its name), its name as an engine string and its
// records, each record a u32 size and its bytes.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "core/MemoryStream.h"
#include "core/PathMapper.h"
#include "core/UserFolders.h"
#include "foundation/HvLog.h"
#include "foundation/HvRandom.h"
#include "foundation/HvStreamIO.h"
#include "framework/IOrlDisplayMgr.h"
#include "world/HvPartitionGroup.h"
#include "world/HvSimLevel.h"
#include "world/HvSimMAPLoader.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"
#include "world/HvTransitionLine.h"

namespace {

// One flag for the whole process, not one per scene. Build reads it when deciding whether to try
// the cache, so it has to be set before Build runs.
bool g_buildBinary = false;

constexpr const char* kRoomChunk = "RoomData";
constexpr const char* kLineChunk = "TransitionLineData";
constexpr const char* kRoomLineChunk = "RoomTransitionLineData";
// The sum is 36 bytes. WriteCacheFile writes the header field by field, not as a struct, so no
// padding gets in; a field added there has to be counted here and read in ReadCacheFile at the
// same place.
constexpr size_t kHeaderBytes = 4 + 4 + 4 + 8 + 8 + 4 + 4;
// A transition-line record holds at least its fixed fields and five empty strings.
constexpr uint32_t kMinLineRecord = 4 + 4 + 4 + 4 + 1 + 16 + 16 + 12 + 8 + 12 + 12 + 8;

// The cast to uint8_t matters where char is signed: the byte 0x80 would otherwise widen to
// 0xFFFFFF80 and change the hash. The product wraps at 32 bits, which the hash relies on. With n
// at 0 the start value comes back unchanged.
uint32_t Fnv1a(const char* data, size_t n)
{
    uint32_t h = 2166136261u;
    for (size_t k = 0; k < n; ++k) h = (h ^ uint8_t(data[k])) * 16777619u;
    return h;
}

struct MapFacts {
    int64_t modified = 0;
    uint64_t size = 0;
    bool exists = false;
};

// A map that can't be examined gives exists = false with zero time and size. WriteCacheFile stores
// those zeros as they are, so ReadCacheFile has to test exists as well: zeros would match zeros.
MapFacts StatMap(const std::string& hostPath)
{
    MapFacts f;
    struct stat st {};
    if (stat(hostPath.c_str(), &st) != 0) return f;
    f.exists = true;
    // Widened to 64 bits before the product: 2 s and 5 ns become 2000000005, already near the
    // limit of a signed 32-bit integer.
    f.modified = int64_t(st.st_mtim.tv_sec) * 1000000000 + int64_t(st.st_mtim.tv_nsec);
    f.size = uint64_t(st.st_size);
    return f;
}

// The cache name is hashed from this path, so links and relative spellings are resolved first and
// one map keeps one cache. A null name counts as empty. If realpath fails, as it does for a file
// that isn't there, the unresolved path is used.
std::string MapHostPath(const char* mapFileName)
{
    std::string host = core::ToHostPath(mapFileName ? mapFileName : "");
    if (host.empty() && mapFileName) host = mapFileName;
    if (char* real = realpath(host.c_str(), nullptr)) {
        host = real;
        // realpath allocated this buffer because it was given a null one, so it has to be freed
        // here.
        std::free(real);
    }
    return host;
}

// The length counts the closing zero, and the zero is written too: "RoomData" goes out as the
// number 9 and nine bytes. ReadName reads it back through HvString::Read, so the two forms must
// stay alike.
void WriteName(std::ostream& out, const char* name)
{
    const uint32_t n = uint32_t(std::strlen(name)) + 1;
    WriteLE(out, n);
    out.write(name, std::streamsize(n));
}

bool ReadName(std::istream& in, const char* expected)
{
    HvString name;
    return HvString::Read(in, name) && std::strcmp(name.CStr(), expected) == 0;
}

// A failed stream gives -1, which equals no record or chunk end, so the position comparisons in
// ReadCacheBody also catch a read that failed.
int64_t Tell(std::istream& in) { return in ? int64_t(in.tellg()) : -1; }

// Writes a u32 size field as 0 and remembers where its counted bytes begin.
struct SizeField {
    // field is where the size itself stands, start is where the counted bytes begin. Begin sets
    // both, so one SizeField can serve several chunks in turn.
    std::streampos field, start;
    void Begin(std::ostream& out)
    {
        field = out.tellp();
        WriteLE<uint32_t>(out, 0);
        start = out.tellp();
    }
    // Chunks call this after their name, because their size leaves the name out. Records don't
    // call it, so their count starts right behind the size field.
    void MarkStart(std::ostream& out) { start = out.tellp(); }
    // Goes back to fill in the size, then returns to the end so that the next write appends. The
    // stream must therefore be seekable; WriteCacheFile gives it a string stream.
    void End(std::ostream& out)
    {
        const std::streampos end = out.tellp();
        out.seekp(field);
        WriteLE<uint32_t>(out, uint32_t(end - start));
        out.seekp(end);
    }
};

// The order of fields has to match ReadLine exactly. If a field is added or dropped, cacheVersion
// must change too, or an older file would pass the version check and be read wrongly, and
// kMinLineRecord must follow.
void WriteLine(std::ostream& out, const HvTransitionLine& l)
{
    // Levels go out by name, since a pointer means nothing in a later run. The level's name is
    // paired with its room's, as ReadLevelRef looks for the level inside the named room. A null
    // level or room is written as an empty name.
    auto levelName = [](const HvSimLevel* v) { return v ? v->name : HvString(); };
    auto roomName = [](const HvSimLevel* v) { return v && v->room ? v->room->GetName() : HvString(); };
    WriteLE(out, l.kind);
    HvString::Write(out, l.name);
    WriteLE(out, l.index);
    WriteLE(out, l.floorHeightA);
    WriteLE(out, l.ladder);
    WriteLE(out, l.endA.x), WriteLE(out, l.endA.y), WriteLE(out, l.endB.x), WriteLE(out, l.endB.y);
    HvString::Write(out, levelName(l.levelA));
    HvString::Write(out, roomName(l.levelA));
    HvString::Write(out, levelName(l.levelB));
    HvString::Write(out, roomName(l.levelB));
    WriteLE(out, l.line.a), WriteLE(out, l.line.b), WriteLE(out, l.line.c);
    WriteLE(out, l.normal.x), WriteLE(out, l.normal.y);
    for (const HvVector3* p : {&l.floorPointA, &l.floorPointB}) WriteLE(out, p->x), WriteLE(out, p->y), WriteLE(out, p->z);
    WriteLE(out, l.sideIndexA);
    WriteLE(out, l.sideIndexB);
}

// Both names have to lead to a level the scene already holds. If either lookup fails the whole
// line is refused, so later code can use levelA and levelB of a line read here without a null
// test.
bool ReadLevelRef(std::istream& in, const HvSimScene& scene, HvSimLevel*& level)
{
    HvString levelName, roomName;
    if (!HvString::Read(in, levelName) || !HvString::Read(in, roomName)) return false;
    HvSimRoom* room = scene.FindRoomByName(roomName);
    level = room ? room->FindLevelByName(levelName) : nullptr;
    return level != nullptr;
}

// -1 means that the line has no path point on this side. Otherwise the index must fall in the
// level's pathPoints: with 3 points, 0 to 2 pass and 3 fails. The level must not be null, which
// ReadLevelRef has settled before the call.
bool SideIndexFits(int32_t side, const HvSimLevel* level)
{
    return side == -1 || (side >= 0 && side < level->pathPoints.Count());
}

bool ReadLine(std::istream& in, const HvSimScene& scene, int32_t position, HvTransitionLine& l)
{
    float ax = 0, ay = 0, bx = 0, by = 0;
    if (!ReadLE(in, l.kind) || !HvString::Read(in, l.name) || !ReadLE(in, l.index) || !ReadLE(in, l.floorHeightA) ||
        !ReadLE(in, l.ladder) || !ReadLE(in, ax) || !ReadLE(in, ay) || !ReadLE(in, bx) || !ReadLE(in, by))
        return false;
    // The length is not stored: the ends give it again.
    l.SetEndPoints(HvVector2(ax, ay), HvVector2(bx, by));
    if (!ReadLevelRef(in, scene, l.levelA) || !ReadLevelRef(in, scene, l.levelB)) return false;
    // Read after SetEndPoints, so the stored direction of the normal wins. That keeps a normal
    // which AddPortalTransitionLines had flipped when the scene was built.
    if (!ReadLE(in, l.line.a) || !ReadLE(in, l.line.b) || !ReadLE(in, l.line.c) || !ReadLE(in, l.normal.x) ||
        !ReadLE(in, l.normal.y))
        return false;
    for (HvVector3* p : {&l.floorPointA, &l.floorPointB})
        if (!ReadLE(in, p->x) || !ReadLE(in, p->y) || !ReadLE(in, p->z)) return false;
    if (!ReadLE(in, l.sideIndexA) || !ReadLE(in, l.sideIndexB)) return false;
    // A line's index has to equal its place in the scene's array, because the third chunk refers
    // to lines by that place.
    return l.index == position && SideIndexFits(l.sideIndexA, l.levelA) && SideIndexFits(l.sideIndexB, l.levelB);
}

} // namespace

void HvSimScene::SetBuildBinary(bool on) { g_buildBinary = on; }
bool HvSimScene::BuildBinary() { return g_buildBinary; }

// "/maps/yard.map" gives "scenes/yard-" with eight hex digits and ".sht" under the cache folder.
// The hash of the full path keeps apart two maps of the same name in different folders.
std::string HvSimScene::CacheFileName(const char* mapFileName)
{
    const std::string host = MapHostPath(mapFileName);
    std::string stem = host.substr(host.find_last_of('/') == std::string::npos ? 0 : host.find_last_of('/') + 1);
    // Only the last extension goes: "a.b.map" leaves "a.b". A dot in first place is kept, so
    // ".map" doesn't end as an empty stem.
    if (const size_t dot = stem.find_last_of('.'); dot != std::string::npos && dot > 0) stem.resize(dot);
    char hash[16];
    std::snprintf(hash, sizeof hash, "%08x", Fnv1a(host.data(), host.size()));
    return core::UserCacheFolder() + "/scenes/" + stem + "-" + hash + ".sht";
}

// The scene owns the lines and the levels just point at them. The level lists are emptied first,
// so none of them is left holding a freed line.
void HvSimScene::DeleteTransitionLines()
{
    for (HvSimRoom* r : rooms)
        for (HvSimLevel* l : r->levels) l->transitionLines = HvArray<HvTransitionLine*>(2);
    for (HvTransitionLine* l : transitionLines) delete l;
    transitionLines = HvArray<HvTransitionLine*>(1);
}

// The old lines go first, then the cache is tried, and the map is loaded only if that fails. Both
// ways meet again at ComputeBox, and everything from there on is worked out afresh on each load.
void HvSimScene::Build(HvSimMAPLoader* loader, const char* mapFileName, uint8_t hook)
{
    DeleteTransitionLines();
    ResetQueryMarks();
    HvSimLevel::NextId() = 0;
    const std::string cacheName = CacheFileName(mapFileName);
    for (HvSimRoom* room : rooms) room->ComputeBox();

    bool rebuild = true;
    if (!g_buildBinary) {
        // Stays empty when there is no cache file, which is the ordinary first load and isn't
        // logged.
        std::string why;
        if (ReadCacheFile(cacheName, mapFileName, why))
            rebuild = false;
        else if (!why.empty())
            HvLog::Line("HvSimScene: scene cache ", cacheName.c_str(), " not used (", why.c_str(),
                        "); rebuilding from the map");
    }
    if (rebuild) {
        HvLog::Line("HvSimScene::Build() - Loading room data from .MAP");
        if (loader) loader->LoadRoomData(); // its result is not the build's: it goes on with what loaded
        // Numbering starts again after the load, so the level ids run from 0 in the order of the
        // rooms and their levels, whatever ids were used up while loading.
        HvSimLevel::NextId() = 0;
        for (HvSimRoom* room : rooms) {
            room->needsCacheData = 0;
            for (HvSimLevel* level : room->levels) level->AssignNewId();
        }
    }
    if (hook) BuildHook();
    if (rebuild) {
        // This must come before the write, because the path net, routes and cover points it makes
        // are part of what the cache keeps. A failed write is not an error for Build: the next
        // load has to rebuild.
        PostLoadChecks();
        WriteCacheFile(cacheName, mapFileName);
    }
    ComputeBox();
    for (HvSimRoom* room : rooms) room->ComputeCentre();
    BuildLevelMapValues();
    BuildRoomGroups();
    VaryRenderObjects();
}

// Gives each render subsection of a room its own random variation. The numbers come from the
// shared g_HvRandom, so how many are drawn depends on the render records present; without a
// display none are drawn.
void HvSimScene::VaryRenderObjects()
{
    IOrlDisplayMgr* display = IOrlDisplayMgr::Existing();
    if (!display) return;
    for (const HvSimRoom* room : rooms) {
        HvRoomRenderRecord* record = display->FindRoomRenderRecord(room->renderRoom);
        if (!record) continue;
        const int32_t sections = display->GetSectionCount(record);
        for (int32_t i = 0; i < sections; ++i) {
            const int32_t subsections = display->GetSubsectionCount(record, i);
            for (int32_t j = 0; j < subsections; ++j)
                display->SetSubsectionVariation(record, i, j, g_HvRandom.RangeInt(0, 99));
        }
    }
}

// Rooms carry no index or name of their own in the chunk layout: the reader pairs the first record
// with the first room, and so on. Writer and reader must therefore walk the same rooms in the same
// order.
bool HvSimScene::WriteCacheBody(std::ostream& out) const
{
    SizeField chunk;
    chunk.Begin(out);
    WriteName(out, kRoomChunk);
    chunk.MarkStart(out);
    for (const HvSimRoom* room : rooms) {
        SizeField record;
        record.Begin(out);
        room->WriteCache(out);
        room->WriteCachePartition(out);
        record.End(out);
    }
    chunk.End(out);

    chunk.Begin(out);
    WriteName(out, kLineChunk);
    chunk.MarkStart(out);
    WriteLE<uint32_t>(out, uint32_t(transitionLines.Count()));
    for (const HvTransitionLine* line : transitionLines) {
        SizeField record;
        record.Begin(out);
        if (line) WriteLine(out, *line);
        record.End(out);
    }
    chunk.End(out);

    chunk.Begin(out);
    WriteName(out, kRoomLineChunk);
    chunk.MarkStart(out);
    for (const HvSimRoom* room : rooms) {
        SizeField record;
        record.Begin(out);
        room->WriteCacheLines(out);
        record.End(out);
    }
    chunk.End(out);
    return bool(out);
}

// Reads the three chunks in order, since each leans on the one before: lines look up levels and
// their path points, and the level lists look up lines. Rooms with needsCacheData at 0 keep what
// they have and their records are passed over. With skipLines set, the lines already in the scene
// are used.
bool HvSimScene::ReadCacheBody(std::istream& in, uint8_t skipLines)
{
    const int32_t linesBefore = transitionLines.Count();
    auto fail = [&]() {
        // Nothing half-read stays: the lines read go, and the rooms that took
        // data from the cache lose it again (they still need it).
        for (int32_t k = linesBefore; k < transitionLines.Count(); ++k) delete transitionLines[k];
        transitionLines.SetSize(linesBefore);
        for (HvSimRoom* room : rooms)
            if (room->needsCacheData) room->ResetContents();
        in.setstate(std::ios::failbit);
        return false;
    };
    // The absolute end of the stream: what is left plus where it stands now. Chunk ends are
    // absolute too, so the two can be compared directly.
    const int64_t total = HvStreamBytesLeft(in) + Tell(in);
    auto chunkStart = [&](const char* name, int64_t& end) {
        uint32_t size = 0;
        if (!ReadLE(in, size) || !ReadName(in, name)) return false;
        end = Tell(in) + int64_t(size);
        return end <= total;
    };
    auto recordStart = [&](int64_t limit, int64_t& end) {
        uint32_t size = 0;
        if (!ReadLE(in, size)) return false;
        end = Tell(in) + int64_t(size);
        return end <= limit;
    };
    auto skipTo = [&](int64_t to) { return bool(in.seekg(to)); };

    int64_t chunkEnd = 0, recordEnd = 0;
    if (!chunkStart(kRoomChunk, chunkEnd)) return fail();
    for (HvSimRoom* room : rooms) {
        if (!recordStart(chunkEnd, recordEnd)) return fail();
        if (room->needsCacheData) {
            // Comparing the position with the record's end catches a record that was read short as
            // well as one that was read too far.
            if (!room->ReadCache(in) || !room->ReadCachePartition(in) || Tell(in) != recordEnd) return fail();
        } else if (!skipTo(recordEnd)) {
            return fail();
        }
    }
    // Catches a cache with more rooms than the scene. With fewer rooms recordStart has already
    // failed: if the chunk ends at 200, reading one more size moves to 204, past the limit
    // whatever the size says.
    if (Tell(in) != chunkEnd) return fail();

    if (!chunkStart(kLineChunk, chunkEnd)) return fail();
    if (skipLines) {
        if (!skipTo(chunkEnd)) return fail();
    } else {
        uint32_t count = 0;
        // A line takes at least 4 + 101 = 105 bytes, so a count of 10 needs 1050 bytes left; a
        // count that can't fit is refused before SetSize. The product is taken in 64 bits so that
        // it can't wrap.
        if (!ReadLE(in, count) || uint64_t(count) * (4 + kMinLineRecord) > uint64_t(chunkEnd - Tell(in)))
            return fail();
        if (!transitionLines.SetSize(linesBefore + int32_t(count))) return fail();
        // Slots are cleared before any line is read, because fail() deletes all of them and
        // deleting null does nothing.
        for (uint32_t k = 0; k < count; ++k) transitionLines[linesBefore + int32_t(k)] = nullptr;
        for (uint32_t k = 0; k < count; ++k) {
            if (!recordStart(chunkEnd, recordEnd)) return fail();
            auto* line = new HvTransitionLine();
            // Stored before it is read, so fail() frees this line too if its record is bad.
            transitionLines[linesBefore + int32_t(k)] = line;
            if (!ReadLine(in, *this, int32_t(k) + linesBefore, *line) || Tell(in) != recordEnd) return fail();
        }
    }
    if (Tell(in) != chunkEnd) return fail();

    if (!chunkStart(kRoomLineChunk, chunkEnd)) return fail();
    const int32_t lineCount = transitionLines.Count();
    for (HvSimRoom* room : rooms) {
        if (!recordStart(chunkEnd, recordEnd)) return fail();
        if (!room->needsCacheData) {
            if (!skipTo(recordEnd)) return fail();
            continue;
        }
        for (HvSimLevel* level : room->levels) {
            uint32_t n = 0;
            if (!ReadLE(in, n) || uint64_t(n) * 4 > uint64_t(recordEnd - Tell(in))) return fail();
            HvArray<HvTransitionLine*> lines(2);
            for (uint32_t k = 0; k < n; ++k) {
                int32_t index = -1;
                if (!ReadLE(in, index) || index < 0 || index >= lineCount) return fail();
                HvTransitionLine* line = transitionLines[index];
                // A level lists only lines that have it on a side.
                if (line->levelA != level && line->levelB != level) return fail();
                lines.Append(line);
            }
            level->transitionLines = std::move(lines);
        }
        if (Tell(in) != recordEnd) return fail();
    }
    // The last chunk has to end where the body ends; bytes left over mean a damaged file.
    if (Tell(in) != chunkEnd || Tell(in) != total) return fail();
    // Cleared only after everything has passed. Until then fail() needs the flags to tell which
    // rooms to reset.
    for (HvSimRoom* room : rooms) room->needsCacheData = 0;
    return true;
}

// The body is built in memory first, as the header in front of it holds its length and checksum.
bool HvSimScene::WriteCacheFile(const std::string& fileName, const char* mapFileName) const
{
    std::ostringstream body(std::ios::binary);
    WriteCacheBody(body);
    const std::string bytes = body.str();
    const MapFacts facts = StatMap(MapHostPath(mapFileName));

    const std::string folder = fileName.substr(0, fileName.find_last_of('/'));
    // The process id keeps two running games from writing into the same temporary file. It lies
    // beside the final file, so the rename stays within one folder.
    const std::string temp = fileName + ".tmp." + std::to_string(getpid());
    bool ok = body && core::EnsureUserFolder(folder);
    if (ok) {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        ok = bool(out);
        if (ok) {
            WriteLE(out, cacheVersion);
            WriteLE(out, cacheValue);
            WriteLE(out, mapIdentity);
            WriteLE(out, facts.modified);
            WriteLE(out, facts.size);
            WriteLE(out, uint32_t(bytes.size()));
            WriteLE(out, Fnv1a(bytes.data(), bytes.size()));
            out.write(bytes.data(), std::streamsize(bytes.size()));
            // Pushes the buffered bytes out before the state is tested, so a full disk shows here
            // and not after the rename. The inner block then closes the file before rename runs.
            out.flush();
            ok = bool(out);
        }
    }
    if (!ok || std::rename(temp.c_str(), fileName.c_str()) != 0) {
        std::remove(temp.c_str());
        HvLog::Line("HvSimScene: Couldn't open SHT file for writing.");
        return false;
    }
    return true;
}

// A false result with an empty why means that no cache could be opened; with any other failure why
// names the reason for the log line in Build.
bool HvSimScene::ReadCacheFile(const std::string& fileName, const char* mapFileName, std::string& why)
{
    why.clear();
    std::ifstream file(fileName, std::ios::binary);
    if (!file) return false; // no cache yet: nothing to say
    const std::string bytes = HvReadRest<std::string>(file);
    core::MemoryInputStream in(bytes.data(), bytes.size());
    float version = 0, value = 0;
    uint32_t stamp = 0, bodySize = 0, checksum = 0;
    int64_t modified = 0;
    uint64_t size = 0;
    // The size test also protects the subtraction of kHeaderBytes below, which would wrap for a
    // shorter file.
    if (bytes.size() < kHeaderBytes || !ReadLE(in, version) || !ReadLE(in, value) || !ReadLE(in, stamp) ||
        !ReadLE(in, modified) || !ReadLE(in, size) || !ReadLE(in, bodySize) || !ReadLE(in, checksum)) {
        why = "short header";
        return false;
    }
    const MapFacts facts = StatMap(MapHostPath(mapFileName));
    // The stored bits are compared exactly, which works because the value is written and read
    // without conversion. The cheap checks come first and the checksum over the whole body last.
    if (version != cacheVersion)
        why = "another version";
    else if (stamp != mapIdentity)
        why = "another map's stamp";
    else if (!facts.exists || modified != facts.modified || size != facts.size)
        why = "the map changed";
    else if (bodySize != bytes.size() - kHeaderBytes ||
             Fnv1a(bytes.data() + kHeaderBytes, bytes.size() - kHeaderBytes) != checksum)
        why = "damaged";
    if (!why.empty()) return false;
    cacheValue = value;
    // The stream already stands at byte 36, where the header ended, so the body is read from its
    // first chunk.
    if (!ReadCacheBody(in, 0)) {
        why = "damaged records";
        return false;
    }
    return true;
}
