/*
 * Stores the path net's points and the routes found over it, and carries both through binary
 * streams. A point owns its links and the search records that hang on it; a route owns a heap
 * array of point indices. Routes are built in steps: AddRoute gives an index, then the setters
 * fill in points, cost and lines under that index, which holds until a removal. Both readers fill
 * a local object first and hand it over after the last check.
 */
#include "world/HvPathPoint.h"

#include <new>

#include "foundation/HvLog.h"
#include "foundation/HvStreamIO.h"

HvMemoryPool<PathFindingData>& PathFindingData::Pool()
{
    // Made on first use and kept to program exit.
    static HvMemoryPool<PathFindingData> pool("Path Finding Data", 100, 1, 15);
    return pool;
}

// The search records stay behind because each point releases its own in the destructor; a shared
// pointer would go back to the pool twice.
HvPathPoint& HvPathPoint::operator=(const HvPathPoint& other)
{
    if (this != &other) {
        position = other.position;
        links = other.links;
    }
    return *this;
}

HvPathPoint::~HvPathPoint()
{
    for (PathFindingData* r : records) PathFindingData::Pool().Release(r);
}

// Adds one direction only. A way that can be walked both ways needs a second call on the
// neighbour, and a repeated index is not filtered out.
void HvPathPoint::AddLink(int32_t index, float cost) { links.Append(HvPathLink{index, cost}); }

bool HvPathPoint::SetLinkIndex(int32_t position_, int32_t index)
{
    if (position_ < 0 || position_ >= links.Count()) return false;
    links[position_].index = index;
    return true;
}

// The field order must match Read. A point with two links takes 16 + 2 * 8 = 32 bytes.
bool HvPathPoint::Write(std::ostream& out) const
{
    WriteLE(out, position.x);
    WriteLE(out, position.y);
    WriteLE(out, position.z);
    WriteLE(out, static_cast<uint32_t>(links.Count()));
    for (const HvPathLink& l : links) {
        WriteLE(out, l.index);
        WriteLE(out, l.cost);
    }
    return bool(out);
}

bool HvPathPoint::Read(std::istream& in, int32_t pointCount)
{
    HvVector3 p;
    uint32_t n = 0;
    if (!ReadLE(in, p.x) || !ReadLE(in, p.y) || !ReadLE(in, p.z) || !ReadLE(in, n)) {
        HvLog::Line("HvPathPoint: short path point record");
        return false;
    }
    // Eight bytes is one stored link, an index and a cost. The upper bound keeps the casts to
    // int32_t below from turning negative.
    if (n > 0x7FFFFFFFu || !HvStreamHolds(in, n, 8)) {
        HvLog::Line("HvPathPoint: link count ", n, " exceeds the record");
        return false;
    }
    // Room for exactly n links; both grow steps become 1.
    HvArray<HvPathLink> read(1);
    if (!read.SetCapacity(int32_t(n)) || !read.SetSize(int32_t(n))) return false;
    for (HvPathLink& l : read) {
        if (!ReadLE(in, l.index) || !ReadLE(in, l.cost)) {
            HvLog::Line("HvPathPoint: short link record");
            return false;
        }
        // A negative neighbour is refused even when pointCount is -1 and the upper bound is not
        // checked.
        if (l.index < 0 || (pointCount >= 0 && l.index >= pointCount)) {
            HvLog::Line("HvPathPoint: link to path point ", l.index, " outside the level's ", pointCount);
            return false;
        }
    }
    position = p;
    links = std::move(read);
    // The point keeps its live records: the same pointers move into a list that grows by 1, so
    // nothing goes back to the pool.
    HvArray<PathFindingData*> kept(1);
    for (PathFindingData* r : records) kept.Append(r);
    records = std::move(kept);
    return true;
}

// ---- routes

int32_t HvLevelRoutes::AddRoute()
{
    HvLevelRoute* r = new (std::nothrow) HvLevelRoute;
    if (!r) return -1;
    const int32_t i = routes_.Append(r);
    if (i < 0) delete r;
    return i;
}

// Works once per route, since a second call would lose the first array. The entries start at 0, so
// a point not yet set reads as path point 0.
bool HvLevelRoutes::SetRoutePointCount(int32_t route, int32_t n)
{
    HvLevelRoute* r = Route(route);
    if (!r || r->points || n < 1) return false;
    r->points = new (std::nothrow) uint32_t[size_t(n)]();
    if (!r->points) return false;
    r->pointCount = uint32_t(n);
    return true;
}

bool HvLevelRoutes::SetRoutePoint(int32_t route, int32_t i, int32_t point)
{
    HvLevelRoute* r = Route(route);
    // A route without an array has pointCount 0, so this bound also keeps the null pointer from
    // being used.
    if (!r || i < 0 || uint32_t(i) >= r->pointCount || point < 0) return false;
    r->points[i] = uint32_t(point);
    return true;
}

bool HvLevelRoutes::SetRouteCost(int32_t route, float cost)
{
    HvLevelRoute* r = Route(route);
    if (!r) return false;
    r->cost = cost;
    return true;
}

bool HvLevelRoutes::SetRouteLines(int32_t route, int32_t first, int32_t second)
{
    HvLevelRoute* r = Route(route);
    if (!r || first < 0 || second < 0) return false;
    r->firstLine = first;
    r->secondLine = second;
    return true;
}

int32_t HvLevelRoutes::GetRoutePointCount(int32_t route) const
{
    const HvLevelRoute* r = Route(route);
    return r ? int32_t(r->pointCount) : -1;
}

bool HvLevelRoutes::GetRoutePoint(int32_t route, int32_t i, int32_t& point) const
{
    const HvLevelRoute* r = Route(route);
    if (!r || i < 0 || uint32_t(i) >= r->pointCount) return false;
    point = int32_t(r->points[i]);
    return true;
}

bool HvLevelRoutes::GetRouteCost(int32_t route, float& cost) const
{
    const HvLevelRoute* r = Route(route);
    if (!r) return false;
    cost = r->cost;
    return true;
}

bool HvLevelRoutes::GetRouteLines(int32_t route, int32_t& first, int32_t& second) const
{
    const HvLevelRoute* r = Route(route);
    if (!r) return false;
    first = r->firstLine;
    second = r->secondLine;
    return true;
}

// Later routes move down by one: removing 1 of 0..3 turns 2 and 3 into 1 and 2. A loop that
// removes as it goes should therefore run from the last index to the first, as AddPathObstacle
// does.
bool HvLevelRoutes::RemoveRoute(int32_t route)
{
    HvLevelRoute* r = Route(route);
    if (!r) return false;
    delete[] r->points;
    delete r;
    for (int32_t k = route; k + 1 < routes_.Count(); ++k) routes_[k] = routes_[k + 1];
    routes_.SetSize(routes_.Count() - 1);
    return true;
}

void HvLevelRoutes::Clear()
{
    for (HvLevelRoute* r : routes_) {
        delete[] r->points;
        delete r;
    }
    routes_.SetSize(0);
}

bool HvLevelRoutes::Write(std::ostream& out) const
{
    WriteLE(out, static_cast<uint32_t>(routes_.Count()));
    for (const HvLevelRoute* r : routes_) {
        WriteLE(out, r->pointCount);
        for (uint32_t i = 0; i < r->pointCount; ++i) WriteLE(out, r->points[i]);
        WriteLE(out, r->cost);
        WriteLE(out, r->firstLine);
        WriteLE(out, r->secondLine);
    }
    return bool(out);
}

bool HvLevelRoutes::Read(std::istream& in, int32_t pointCount)
{
    uint32_t count = 0;
    // Sixteen bytes is the smallest route: a point count of 0, the cost and two line indices.
    if (!ReadLE(in, count) || !HvStreamHolds(in, count, 16)) {
        HvLog::Line("HvLevelRoutes: route count ", count, " exceeds the record");
        return false;
    }
    // Read whole before anything is appended, so a bad table leaves the level's routes as they were.
    HvLevelRoutes read;
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t n = 0;
        if (!ReadLE(in, n) || n > 0x7FFFFFFFu || !HvStreamHolds(in, n, 4)) {
            HvLog::Line("HvLevelRoutes: route point count ", n, " exceeds the record");
            return false;
        }
        const int32_t r = read.AddRoute();
        if (r < 0) return false;
        // An empty route keeps its null array, because SetRoutePointCount refuses counts below 1.
        if (n > 0 && !read.SetRoutePointCount(r, int32_t(n))) return false;
        HvLevelRoute& route = *read.routes_[r];
        for (uint32_t i = 0; i < n; ++i) {
            if (!ReadLE(in, route.points[i])) return false;
            // The first bound holds even without a pointCount, so GetRoutePoint can cast to
            // int32_t without going negative.
            if (route.points[i] > 0x7FFFFFFFu || (pointCount >= 0 && route.points[i] >= uint32_t(pointCount))) {
                HvLog::Line("HvLevelRoutes: route point ", route.points[i], " outside the level's ", pointCount);
                return false;
            }
        }
        if (!ReadLE(in, route.cost) || !ReadLE(in, route.firstLine) || !ReadLE(in, route.secondLine)) {
            HvLog::Line("HvLevelRoutes: short route record");
            return false;
        }
    }
    // The routes change owner here. Emptying the local list keeps its destructor from deleting
    // them, while on the early returns above that same destructor frees the partial table.
    for (HvLevelRoute* r : read.routes_) routes_.Append(r);
    read.routes_.SetSize(0);
    return true;
}
