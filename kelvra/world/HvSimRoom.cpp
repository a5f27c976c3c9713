#include "world/HvSimRoom.h"

#include <cfloat>

#include "foundation/HvLog.h"
#include "foundation/HvStreamIO.h"
#include "world/HvPartitionGroup.h"
#include "world/HvPolygonModel.h"
#include "world/HvSimLevel.h"
#include "world/HvSimPortal.h"
#include "world/HvSimScene.h"

namespace {

// A level record holds at least its name's size word, its two counts and
// the dropped byte.
constexpr uint64_t kMinLevelMapBytes = 4 + 4 + 4 + 1;
constexpr float kSmallestPositive = 1.1754944e-38f; // entries at or below 0 are never a floor below

} // namespace

uint16_t& HvSimRoom::NextId()
{
    static uint16_t counter = 0;
    return counter;
}

HvSimRoom::HvSimRoom() { id = NextId()++; }

HvSimRoom::~HvSimRoom()
{
    delete partition;
    DeleteLevels();
}

void HvSimRoom::DeleteLevels()
{
    for (HvSimLevel* l : levels) delete l;
    levels = HvArray<HvSimLevel*>(1);
}

const HvString& HvSimRoom::GetName() const
{
    static const HvString none("");
    return model ? model->name : none;
}

void HvSimRoom::UseIndoorPartition()
{
    delete partition;
    partition = new HvIndoorPartitionGroup();
}

void HvSimRoom::UseOutdoorPartition()
{
    delete partition;
    partition = new HvOutdoorPartitionGroup();
}

bool HvSimRoom::IsOutdoor() const { return partition && partition->IsOutdoor(); }

bool HvSimRoom::ReadMap(std::istream& in, uint32_t version)
{
    uint32_t flags = 0;
    if (version < 3) {
        uint8_t a = 0, b = 0;
        ReadLE(in, a);
        if (a == 0) ReadLE(in, b);
        ReadLE(in, b);
    } else {
        ReadLE(in, flags);
    }
    uint8_t extra = 0;
    HvVector3 emin, emax;
    ReadLE(in, extra);
    if (extra) {
        ReadLE(in, emin.x), ReadLE(in, emin.y), ReadLE(in, emin.z);
        ReadLE(in, emax.x), ReadLE(in, emax.y), ReadLE(in, emax.z);
    }
    int32_t count = 0;
    if (!ReadLE(in, count)) return false;
    if (count < 0 || count > 0xFFFF || !HvStreamHolds(in, uint64_t(count), kMinLevelMapBytes)) {
        HvLog::Line("HvSimRoom: room \"", GetName(), "\" names ", count, " levels, more than its record holds");
        in.setstate(std::ios::failbit);
        return false;
    }
    HvArray<HvSimLevel*> read(count > 0 ? count : 1);
    bool ok = true;
    for (int32_t k = 0; k < count && ok; ++k) {
        HvSimLevel* level = new HvSimLevel();
        ok = level->ReadMap(in);
        level->SetRoom(this, &store);
        read.Append(level);
    }
    if (!ok) {
        for (HvSimLevel* l : read) delete l;
        return false;
    }
    DeleteLevels();
    levels = std::move(read);
    mapFlags = flags;
    extraBox = extra;
    extraMin = emin;
    extraMax = emax;
    if (!ReadMapLevelMaps(in, version)) return false;
    if (version >= 3) {
        uint32_t dropped = 0;
        if (!ReadLE(in, dropped)) return false;
    }
    return true;
}

bool HvSimRoom::ReadMapLevelMaps(std::istream& in, uint32_t)
{
    int32_t n = 0;
    if (!ReadLE(in, n) || n < 0 || !HvStreamHolds(in, uint64_t(n), 8)) {
        in.setstate(std::ios::failbit);
        return false;
    }
    HvArray<HvLevelMapEntry> read(n > 0 ? n : 1);
    if (!read.SetSizeNoCopy(n)) return false;
    for (HvLevelMapEntry& e : read) {
        ReadLE(in, e.value), ReadLE(in, e.word);
        e.flag = 0;
    }
    int32_t m = 0;
    if (!ReadLE(in, m) || m < 0 || !HvStreamHolds(in, uint64_t(m), 4)) {
        in.setstate(std::ios::failbit);
        return false;
    }
    for (int32_t k = 0; k < m; ++k) {
        float marked = 0.0f;
        if (!ReadLE(in, marked)) return false;
        for (HvLevelMapEntry& e : read)
            if (e.value == marked) e.flag = 1;
    }
    entries = std::move(read);
    return true;
}

bool HvSimRoom::WriteCache(std::ostream& out) const
{
    store.Write(out);
    WriteLE<uint32_t>(out, uint32_t(levels.Count()));
    for (const HvSimLevel* l : levels) l->WriteCache(out);
    WriteLE<uint32_t>(out, uint32_t(entries.Count()));
    for (const HvLevelMapEntry& e : entries) WriteLE(out, e.value), WriteLE(out, e.word), WriteLE(out, e.flag);
    return bool(out);
}

bool HvSimRoom::ReadCache(std::istream& in)
{
    if (!store.Read(in, model)) return false;
    uint32_t count = 0;
    if (!ReadLE(in, count) || count > 0xFFFF || !HvStreamHolds(in, count, 64)) {
        in.setstate(std::ios::failbit);
        return false;
    }
    HvArray<HvSimLevel*> read(count > 0 ? int32_t(count) : 1);
    bool ok = true;
    for (uint32_t k = 0; k < count && ok; ++k) {
        HvSimLevel* level = new HvSimLevel();
        level->SetRoom(this, &store);
        ok = level->ReadCache(in);
        read.Append(level);
    }
    uint32_t n = 0;
    ok = ok && ReadLE(in, n) && HvStreamHolds(in, n, 9) && n <= 0xFFFF;
    HvArray<HvLevelMapEntry> readEntries(n > 0 && ok ? int32_t(n) : 1);
    if (ok && readEntries.SetSizeNoCopy(int32_t(n)))
        for (HvLevelMapEntry& e : readEntries) ReadLE(in, e.value), ReadLE(in, e.word), ReadLE(in, e.flag);
    if (!ok || !in) {
        for (HvSimLevel* l : read) delete l;
        in.setstate(std::ios::failbit);
        return false;
    }
    DeleteLevels();
    levels = std::move(read);
    entries = std::move(readEntries);
    return true;
}

bool HvSimRoom::WriteCacheLines(std::ostream& out) const
{
    for (const HvSimLevel* l : levels) l->WriteCacheLines(out);
    return bool(out);
}

bool HvSimRoom::ReadCacheLines(std::istream& in)
{
    for (HvSimLevel* l : levels)
        if (!l->ReadCacheLines(in)) return false;
    return true;
}

bool HvSimRoom::WriteCachePartition(std::ostream& out) const { return partition && partition->Write(out, *this); }

bool HvSimRoom::ReadCachePartition(std::istream& in) { return partition && partition->Read(in, *this); }

HvSimLevel* HvSimRoom::FindFloorBelow(const HvVector3& p, const HvFloorTriangle*& triangle, float& height) const
{
    float best = -FLT_MAX;
    HvSimLevel* kept = nullptr;
    for (HvSimLevel* level : levels) {
        float h;
        const HvFloorTriangle* t = nullptr;
        if (level->GetFloorHeightAt(p, h, t) && h > best) {
            best = h;
            kept = level;
            triangle = t;
        }
    }
    height = best;
    return kept;
}

HvSimLevel* HvSimRoom::FindFloorLevel(const HvVector3& p) const
{
    const HvFloorTriangle* t = nullptr;
    float h;
    return FindFloorBelow(p, t, h);
}

int32_t HvSimRoom::FloorIndexOfEntry(int32_t j) const
{
    const HvSimScene* scene = HvSimScene::Get();
    if (!scene || j < 0 || j >= entries.Count()) return -1;
    const float v = entries[j].value;
    for (int32_t k = 0; k < scene->levelMapValues.Count(); ++k) {
        const float d = scene->levelMapValues[k] - v;
        if ((d < 0.0f ? -d : d) <= FLT_EPSILON) return k;
    }
    return -1;
}

int32_t HvSimRoom::FloorIndexBelow(float height) const
{
    if (entries.Count() == 0) return -1;
    if (entries.Count() == 1) return FloorIndexOfEntry(0);
    float best = kSmallestPositive;
    int32_t chosen = -1;
    for (int32_t j = 0; j < entries.Count(); ++j)
        if (entries[j].value < height && entries[j].value > best) {
            best = entries[j].value;
            chosen = j;
        }
    return FloorIndexOfEntry(chosen < 0 ? 0 : chosen);
}

HvSimLevel* HvSimRoom::FindLevelByName(const HvString& levelName) const
{
    for (HvSimLevel* l : levels)
        if (l->name == levelName) return l;
    return nullptr;
}

void HvSimRoom::AddPortal(HvSimPortal* portal)
{
    if (!portal) return;
    portals.Append(portal);
    HvSimRoom* other = portal->OtherRoom(this);
    if (!other) return;
    for (HvSimRoom* n : neighbours)
        if (n == other) return;
    neighbours.Append(other);
}

void HvSimRoom::RemovePortal(HvSimPortal* portal)
{
    for (int32_t k = 0; k < portals.Count(); ++k)
        if (portals[k] == portal) {
            for (int32_t m = k; m + 1 < portals.Count(); ++m) portals[m] = portals[m + 1];
            portals.SetSize(portals.Count() - 1);
            return;
        }
}
