// Path-finding records. Each path point of a level keeps a short list of
// search records (PathFindingData), one per search in progress, found by the
// search's key; searches therefore share the graph without copying it.
// Records come from the pool "Path Finding Data" (100 per block, 15 blocks at
// start, one more block whenever the free list runs dry). A level's routes
// between pairs of transition lines live in HvLevelRoutes.
//
// Cache forms (little-endian): path point = f32 x, y, z; u32 n; n × (i32
// neighbour, f32 cost). Route table = u32 count; per route u32 n, n × u32
// point, f32 cost, i32 first line, i32 second line. Readers check every count
// against the bytes left before allocating and, given the level's point count,
// every neighbour and route point index; a bad record refuses the stream with
// one debug-log line and changes nothing.
#pragma once

#include <cfloat>
#include <cstdint>
#include <istream>
#include <ostream>

#include "foundation/HvArray.h"
#include "foundation/HvMemoryPool.h"
#include "foundation/HvVector3.h"

struct PathFindingData {
    uint32_t key = 0;
    uint8_t closed = 0;
    int32_t previous = -1;
    float cost = FLT_MAX;
    int32_t steps = 0;
    float estimate = FLT_MAX;

    static HvMemoryPool<PathFindingData>& Pool();
    // The point's record with the key, or a fresh one taken from the pool and appended.
    static PathFindingData* FindOrCreate(HvArray<PathFindingData*>& records, uint32_t key)
    {
        return FindOrCreate(records, key, Pool());
    }
    // The same with the pool at hand, for a search that claims a record on
    // every point of a level.
    [[gnu::always_inline]] static PathFindingData* FindOrCreate(HvArray<PathFindingData*>& records, uint32_t key,
                                                                HvMemoryPool<PathFindingData>& pool)
    {
        for (PathFindingData* r : records)
            if (r->key == key) return r;
        return Create(records, key, pool);
    }

private:
    // Inline: a search claims one on every point of a level it seeds.
    [[gnu::always_inline]] static PathFindingData* Create(HvArray<PathFindingData*>& records, uint32_t key,
                                                          HvMemoryPool<PathFindingData>& pool)
    {
        PathFindingData* r = pool.Alloc();
        if (!r) return nullptr;
        *r = PathFindingData{};
        r->key = key;
        if (records.Append(r) < 0) {
            pool.Release(r);
            return nullptr;
        }
        return r;
    }
};

struct HvPathLink {
    int32_t index = -1;
    float cost = 0.0f;
};

class HvPathPoint {
public:
    HvPathPoint() = default;
    HvPathPoint(const HvPathPoint& other) { *this = other; }
    // Copies the position and the links (capacity, count and grow step); not the records.
    HvPathPoint& operator=(const HvPathPoint& other);
    ~HvPathPoint();

    void AddLink(int32_t index, float cost);
    bool SetLinkIndex(int32_t position, int32_t index);
    PathFindingData* FindOrCreate(uint32_t key) { return PathFindingData::FindOrCreate(records, key); }
    void RemovePathData(uint32_t key) { RemovePathData(key, PathFindingData::Pool()); }
    void RemovePathData(uint32_t key, HvMemoryPool<PathFindingData>& pool)
    {
        const int32_t count = records.Count();
        PathFindingData** list = records.Data();
        for (int32_t i = 0; i < count; ++i) {
            if (list[i]->key != key) continue;
            pool.Release(list[i]);
            list[i] = list[count - 1];
            records.SetSize(count - 1);
            return;
        }
    }

    bool Write(std::ostream& out) const;
    // pointCount: the level's point count for the neighbour check (-1: unchecked).
    bool Read(std::istream& in, int32_t pointCount = -1);

    HvVector3 position;
    HvArray<HvPathLink> links{100};
    HvArray<PathFindingData*> records{4};
};

struct HvLevelRoute {
    uint32_t pointCount = 0;
    uint32_t* points = nullptr;
    float cost = FLT_MAX;
    int32_t firstLine = -1;
    int32_t secondLine = -1;
};

class HvLevelRoutes {
public:
    HvLevelRoutes() = default;
    HvLevelRoutes(const HvLevelRoutes&) = delete;
    HvLevelRoutes& operator=(const HvLevelRoutes&) = delete;
    ~HvLevelRoutes() { Clear(); }

    int32_t AddRoute();
    bool SetRoutePointCount(int32_t route, int32_t n);
    bool SetRoutePoint(int32_t route, int32_t i, int32_t point);
    bool SetRouteCost(int32_t route, float cost);
    bool SetRouteLines(int32_t route, int32_t first, int32_t second);
    int32_t GetRoutePointCount(int32_t route) const;
    bool GetRoutePoint(int32_t route, int32_t i, int32_t& point) const;
    bool GetRouteCost(int32_t route, float& cost) const;
    bool GetRouteLines(int32_t route, int32_t& first, int32_t& second) const;
    int32_t Count() const { return routes_.Count(); }
    // Removes a route, moving the later ones down; false out of range.
    bool RemoveRoute(int32_t route);
    void Clear();

    bool Write(std::ostream& out) const;
    // Appends the stored routes; pointCount checks route points (-1: unchecked).
    bool Read(std::istream& in, int32_t pointCount = -1);

private:
    HvLevelRoute* Route(int32_t r) const { return r >= 0 && r < routes_.Count() ? routes_[r] : nullptr; }
    HvArray<HvLevelRoute*> routes_{1};
};
