// Straight-path tests, the wall-hit search, the walls-crossed test and the
// push of a point clear of walls. They look only at the grid cells near the
// segment and stamp walls with the geometry store's floor mark, so a wall
// listed in several cells is tested once per query.
#include <cfloat>
#include <cmath>

#include "foundation/HvFastSqrt.h"
#include "foundation/HvGeometry2D.h"
#include "world/HvFloorTriangle.h"
#include "world/HvLevelGrid.h"
#include "world/HvRoomGeometryStore.h"
#include "world/HvSceneSettings.h"
#include "world/HvSimLevel.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"
#include "world/HvTransitionLine.h"

namespace {

// The initial values apply whenever HvSceneSettings::Get() returns null, so path queries still
// work without a settings object.
struct Lengths {
    float bodyRadius = 0.35f, bodyHeight = 1.8f, stepHeight = 0.61f, vaultHeight = 1.0f;
};

Lengths SettingsLengths()
{
    Lengths l;
    if (const HvSceneSettings* s = HvSceneSettings::Get()) {
        l.bodyRadius = s->bodyRadius;
        l.bodyHeight = s->bodyHeight;
        l.stepHeight = s->stepHeight;
        l.vaultHeight = s->vaultHeight;
    }
    return l;
}

HvVector2 Ground(const HvVector3& p) { return {p.x, p.y}; }

// The unit ground direction from a to b; the raw difference when both its
// components are within 1e-6 (nothing to normalise).
HvVector2 GroundDirection(const HvVector3& a, const HvVector3& b)
{
    HvVector2 d(b.x - a.x, b.y - a.y);
    if (std::fabs(d.x) <= 0.000001f && std::fabs(d.y) <= 0.000001f) return d;
    return d * HvFastInvSqrt(d.x * d.x + d.y * d.y);
}

// Null stands for a level without geometry or an index past the end of the wall array, so callers
// test the result before use.
const HvWall* StoreWall(const HvSimLevel* level, uint16_t index)
{
    if (!level->geometry || index >= level->geometry->walls.Count()) return nullptr;
    return &level->geometry->walls[index];
}

// Gives a writable wall from a const level, because the queries stamp queryMark on walls they
// otherwise only read.
HvWall* StoreWallMutable(const HvSimLevel* level, uint16_t index)
{
    if (!level->geometry || index >= level->geometry->walls.Count()) return nullptr;
    return &level->geometry->walls[index];
}

// Raises the store's counter first, so marks left on walls by the previous query no longer match.
// The 0 returned without geometry is never compared, since StoreWallMutable then gives null for
// every index.
uint32_t NextMark(const HvSimLevel* level) { return level->geometry ? ++level->geometry->floorMark : 0; }

} // namespace

// Runs MoveCircle from the point to itself, so any change in moved is the push away from walls.
// The result is true either when the point was moved or when MoveCircle answered false. In the
// second case point keeps its old value, so true alone does not mean that it changed.
bool HvSimLevel::PushPointClear(HvVector3& point, const HvSimLevel* level)
{
    if (!level) return false;
    const Lengths l = SettingsLengths();
    HvVector3 moved = point;
    bool foliage = false, wallHit = false;
    const HvWall* wall = nullptr;
    if (!level->MoveCircle(point, moved, l.bodyRadius, l.bodyHeight, true, foliage, wallHit, wall, true, true, true))
        return true;
    if (PointsEqual(moved, point)) return false;
    point = moved;
    return true;
}

// Goes through the level's whole wall list instead of the grid, and looks at neither heights,
// flags nor radius. It needs no query mark, as testing a wall twice could not change a yes or no
// answer.
bool HvSimLevel::SegmentCrossesWalls(const HvVector3& a, const HvVector3& b, const HvSimRoom*,
                                     const HvSimLevel* level)
{
    if (!level) return false;
    for (uint16_t index : level->wallIndices)
        if (const HvWall* w = StoreWall(level, index);
            w && SegmentsIntersect2D(Ground(a), Ground(b), w->extent.footStart, w->extent.footEnd) == 1)
            return true;
    return false;
}

// Decides for one wall in two ways. A wall that the path crosses is judged by the floor heights on
// both sides, while a wall that it does not cross is judged by how near its ends come to the path.
// vault is only ever raised to 1 here, so the caller has to clear it first.
bool HvSimLevel::IsWallBlocking(const HvVector3& p0, const HvVector3& p1, const HvVector2& d,
                                const HvVector2& wallStart, const HvVector2& wallEnd, float bottom, float top,
                                float radius, float height, HvSimLevel* level, uint8_t& vault, bool heightCheck)
{
    HvVector2 x;
    float s = 0.0f;
    const int kind = SegmentIntersection2D(Ground(p0), Ground(p1), wallStart, wallEnd, x, s);
    // Both tests must report 1 for a crossing; the first also supplies the point x from which the
    // floor probes are placed.
    if (kind == 1 && SegmentsIntersect2D(Ground(p0), Ground(p1), wallStart, wallEnd) == 1) {
        if (!heightCheck || !level) return true;
        const Lengths l = SettingsLengths();
        // The floor is probed 2 units before and after the crossing, along the path. With a
        // crossing at (5, 3) and d = (1, 0) the probes are (7, 3) and (3, 3).
        const HvVector3 plus(x.x + 2.0f * d.x, x.y + 2.0f * d.y, FLT_MAX);
        const HvVector3 minus(x.x - 2.0f * d.x, x.y - 2.0f * d.y, FLT_MAX);
        const HvFloorTriangle* t = nullptr;
        float hPlus = 0.0f, hMinus = 0.0f;
        const bool hasPlus = level->GetFloorHeightAt(plus, hPlus, t);
        const bool hasMinus = level->GetFloorHeightAt(minus, hMinus, t);
        if (!hasPlus && !hasMinus) return true;
        // Floor on one side only can mean that the wall stands on a border between levels. The
        // missing height is then looked up in the level across the transition line, and the wall
        // blocks if there is no other level or no floor in it.
        if (!hasPlus) {
            HvSimLevel* across = level->LevelAcrossTransitionAt(minus, plus);
            if (across == level || !across || !across->GetFloorHeightAt(plus, hPlus, t)) return true;
        } else if (!hasMinus) {
            HvSimLevel* across = level->LevelAcrossTransitionAt(plus, minus);
            if (across == level || !across || !across->GetFloorHeightAt(minus, hMinus, t)) return true;
        }
        // The wall hangs above the head on both sides, so the path passes beneath it. With floors
        // at 0 and height 1.8, a bottom of 2.0 lets it through.
        if (hPlus + height < bottom && hMinus + height < bottom) return false;
        // The climb is measured from both floors and the larger one decides. With the default
        // lengths and floors at 0, a top at 0.5 is stepped over, 0.9 passes but sets vault, and
        // 1.1 blocks.
        const float tPlus = top - hPlus, tMinus = top - hMinus;
        if (tPlus > l.vaultHeight || tMinus > l.vaultHeight) return true;
        if (tPlus > l.stepHeight || tMinus > l.stepHeight) vault = 1;
        return false;
    }
    // No height test applies in this branch: a wall end closer than radius blocks even when
    // heightCheck is set. An end at exactly radius does not.
    const float r2 = radius * radius;
    return DistanceSquaredToSegment2D(wallStart, Ground(p0), Ground(p1)) < r2 ||
           DistanceSquaredToSegment2D(wallEnd, Ground(p0), Ground(p1)) < r2;
}

// Tests one level only and stops at the first blocking wall. An earlier wall may already have set
// vault by then, so vault means something only when the result is false.
bool HvSimLevel::IsPathBlocked(const HvVector3& p0, const HvVector3& p1, const HvSimLevel* level, float radius,
                               float height, uint8_t& vault, bool frontOnly, bool heightCheck)
{
    if (!level || !level->grid.HasCells()) return false;
    const uint32_t mark = NextMark(level);
    const HvVector2 d = GroundDirection(p0, p1);
    const HvVector2 cell = level->grid.CellSize();
    // Cells are measured from their max corner, and no point of a cell is farther from that corner
    // than the diagonal. Adding radius therefore keeps every cell that could matter: a 3 by 4 cell
    // with radius 0.35 gives 5.35.
    const float reach = HvFastSqrt(cell.x * cell.x + cell.y * cell.y) + radius;
    const float reach2 = reach * reach;
    const HvVector3 mn(std::fmin(p0.x, p1.x) - radius, std::fmin(p0.y, p1.y) - radius, 0.0f);
    const HvVector3 mx(std::fmax(p0.x, p1.x) + radius, std::fmax(p0.y, p1.y) + radius, 0.0f);
    int32_t i0 = 0, j0 = 0, i1 = 0, j1 = 0;
    level->grid.CellAt(mn, i0, j0);
    level->grid.CellAt(mx, i1, j1);
    HvSimLevel* self = const_cast<HvSimLevel*>(level);
    for (int32_t i = i0; i <= i1; ++i)
        for (int32_t j = j0; j <= j1; ++j) {
            const HvLevelGridCell* c = level->grid.GetCell(i, j);
            if (!c || DistanceSquaredToSegment2D(c->max, Ground(p0), Ground(p1)) > reach2) continue;
            for (uint16_t index : c->walls) {
                HvWall* w = StoreWallMutable(level, index);
                if (!w || w->queryMark == mark) continue;
                // Stamped before the filters below, so a wall they reject is not looked at again
                // from the next cell.
                w->queryMark = mark;
                // A start exactly on the wall has distance 0 and is still tested.
                if (frontOnly && w->SignedDistance(p0) < 0.0f) continue;
                // Walls with the lowest flag bit set never block a path here, although
                // FindNearestWallHit does report them.
                if (w->flags & 1u) continue;
                if (IsWallBlocking(p0, p1, d, w->extent.footStart, w->extent.footEnd, w->extent.min.z,
                                   w->extent.max.z, radius, height, self, vault, heightCheck))
                    return true;
            }
        }
    return false;
}

// Cuts the path at each transition line and hands every piece to IsPathBlocked with the level it
// lies in. When endLevel is given, a path that ends in a different level counts as blocked; null
// accepts any level.
bool HvSimScene::IsStraightPathBlocked(const HvVector3& a, const HvVector3& b, HvSimLevel* startLevel, float radius,
                                       float height, uint8_t& vault, bool frontOnly, const HvSimLevel* endLevel,
                                       bool heightCheck)
{
    vault = 0;
    // A path without ground length is never blocked, whatever the levels are.
    if (std::fabs(b.x - a.x) <= 0.000001f && std::fabs(b.y - a.y) <= 0.000001f) return false;
    const HvVector2 d = GroundDirection(a, b);
    if (!startLevel) return false;
    HvVector3 current = a;
    HvSimLevel* level = startLevel;
    // Each crossing moves on past a line; a walk never crosses more lines
    // than the scene could hold, but a loop of lines placed on top of each
    // other must still end.
    for (int32_t steps = 0; steps < 4096; ++steps) {
        const HvVector3 previous = current;
        HvTransitionLine* crossed = nullptr;
        HvSimLevel* next = level->FindTransitionLineAt(current, b, crossed);
        if (crossed) {
            HvVector2 x;
            float s = 0.0f;
            SegmentIntersection2D(Ground(current), Ground(b), crossed->endA, crossed->endB, x, s);
            // The next piece starts 0.01 past the line, so that the search does not find the same
            // line again. A line met at x = 10 while moving along +x gives 10.01.
            current = HvVector3(x.x + 0.01f * d.x, x.y + 0.01f * d.y, current.z);
        } else {
            if (endLevel && endLevel != level) return true;
            current = b;
        }
        if (HvSimLevel::IsPathBlocked(previous, current, level, radius, height, vault, frontOnly, heightCheck))
            return true;
        if (next == level || !next) return false;
        level = next;
    }
    // Running out of steps means that b was never reached, so the path is reported as blocked.
    return true;
}

// Walks the grid cell by cell from a to b and keeps the nearest crossing. It does not stop at the
// first hit, because a wall listed in one cell may be crossed farther on, behind a wall listed in
// a later cell. hitPoint is written only with a hit, and distance stays untouched when the first
// check returns null.
const HvWall* HvSimLevel::FindNearestWallHit(const HvVector3& a, const HvVector3& b, const HvSimLevel* level,
                                             float height, HvVector2& hitPoint, float& distance)
{
    if (!level || !level->grid.HasCells() || PointsEqual(a, b)) return nullptr;
    const Lengths l = SettingsLengths();
    const HvVector2 d = GroundDirection(a, b);
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length = HvFastSqrt(dx * dx + dy * dy);
    distance = FLT_MAX;
    const uint32_t mark = NextMark(level);
    const HvLevelGrid& grid = level->grid;
    int32_t i = 0, j = 0, bi = 0, bj = 0;
    grid.CellAt(a, i, j);
    grid.CellAt(b, bi, bj);
    const HvWall* best = nullptr;
    HvVector2 p = Ground(a);
    // A walk through at most every cell of the grid once, plus one.
    for (int32_t steps = 0; steps <= grid.CountX() * grid.CountY() + 1; ++steps) {
        const HvLevelGridCell* c = grid.GetCell(i, j);
        if (!c) break;
        for (uint16_t index : c->walls) {
            HvWall* w = StoreWallMutable(level, index);
            if (!w || w->queryMark == mark) continue;
            w->queryMark = mark;
            const bool flagged = (w->flags & 1u) != 0;
            // Heights are taken relative to a.z. With a.z = 0, height 1.8 and stepHeight 0.61, a
            // wall from 2.0 to 3.0 is passed under and one from 0 to 0.5 is stepped over. Flagged
            // walls skip this test and count at any height.
            if (!flagged && (w->extent.min.z - a.z > height || w->extent.max.z - a.z < l.stepHeight)) continue;
            HvVector2 x;
            float t = 0.0f;
            if (SegmentIntersection2D(Ground(a), Ground(b), w->extent.footStart, w->extent.footEnd, x, t) != 1 ||
                SegmentsIntersect2D(Ground(a), Ground(b), w->extent.footStart, w->extent.footEnd) != 1)
                continue;
            const float at = t * length;
            // Where two walls are hit within 0.00001 of each other, a flagged wall wins, so the
            // order of the cell's list does not decide between a flagged and a plain wall.
            const bool replace = std::fabs(at - distance) < 0.00001f ? flagged : at < distance;
            if (replace) {
                distance = at;
                hitPoint = x;
                best = w;
            }
        }
        if (i == bi && j == bj) break;
        // tx and ty are the distances along d to the cell sides the path is heading for. From p =
        // (1, 1) with max (4, 3) and d = (0.6, 0.8) they are 5 and 2.5, so the walk steps in j and
        // p becomes (2.5, 3). An axis with almost no movement gets FLT_MAX and is not chosen over
        // the other.
        const float tx = std::fabs(d.x) <= 0.0001f ? FLT_MAX : ((d.x >= 0.0f ? c->max.x : c->min.x) - p.x) / d.x;
        const float ty = std::fabs(d.y) <= 0.0001f ? FLT_MAX : ((d.y >= 0.0f ? c->max.y : c->min.y) - p.y) / d.y;
        if (tx >= ty) {
            j += d.y <= 0.0f ? -1 : 1;
            p = p + d * ty;
        } else {
            i += d.x <= 0.0f ? -1 : 1;
            p = p + d * tx;
        }
        if (i < 0 || j < 0 || i >= grid.CountX() || j >= grid.CountY()) break;
    }
    return best;
}

// Follows the transition lines from level to level and keeps the nearest hit of them all. Without
// a hit, distance is FLT_MAX and hitPoint and outLevel keep their values.
const HvWall* HvSimScene::FindNearestWallHit(const HvVector3& a, const HvVector3& b, HvSimLevel* startLevel,
                                             float height, HvVector2& hitPoint, float& distance,
                                             HvSimLevel*& outLevel)
{
    const HvVector2 d = GroundDirection(a, b);
    distance = FLT_MAX;
    const HvWall* result = nullptr;
    HvVector3 current = a;
    HvSimLevel* level = startLevel;
    for (int32_t steps = 0; level && steps < 4096; ++steps) {
        HvVector2 hit;
        float at = FLT_MAX;
        // Each level is searched over the full segment from a, not from current, so distances from
        // different levels share one origin and can be compared. On a tie the level visited
        // earlier keeps the hit.
        if (const HvWall* w = HvSimLevel::FindNearestWallHit(a, b, level, height, hit, at); w && at < distance) {
            result = w;
            hitPoint = hit;
            distance = at;
            outLevel = level;
        }
        HvTransitionLine* crossed = nullptr;
        HvSimLevel* next = level->FindTransitionLineAt(current, b, crossed);
        if (crossed) {
            const float t = std::fabs(crossed->SignedDistance(current)) + 0.01f;
            current = HvVector3(current.x + t * d.x, current.y + t * d.y, current.z);
        }
        if (next == level) break;
        level = next;
    }
    return result;
}
