// Cover searches over the level grid's cover lists: the best record of one
// cell, the nearest within a radius, all within a radius, the best near a
// segment, and the same across the transition lines of the start level with
// a growing radius. Every search stamps the cells it looks at with one mark
// (the scene's search serial A), so a cell reached twice is examined once.
#include <cfloat>

#include "foundation/HvGeometry2D.h"
#include "world/HvCoverPoint.h"
#include "world/HvLevelGrid.h"
#include "world/HvSimLevel.h"
#include "world/HvSimScene.h"
#include "world/HvTransitionLine.h"

namespace {

float DistanceSquared3(const HvVector3& a, const HvVector3& b)
{
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

// The columns and rows of the cells that a square of half side radius around
// the point touches; false without cells.
bool SquareCells(const HvSimLevel* level, const HvVector3& point, float radius, int32_t& i0, int32_t& j0,
                 int32_t& i1, int32_t& j1)
{
    // On false the four indices stay unset, so callers must return at once.
    if (!level || !level->grid.HasCells()) return false;
    level->grid.CellAt(HvVector3(point.x - radius, point.y - radius, point.z), i0, j0);
    level->grid.CellAt(HvVector3(point.x + radius, point.y + radius, point.z), i1, j1);
    return true;
}

// The cover search's fixed steps: the radius grows by this much per round.
constexpr float kRadiusStep = 7.5f;
// A huge maximum radius must not turn the growing search into a hang: after
// this many rounds (7.68 km, beyond any map) a further round can reach no
// cell that an earlier one did not.
constexpr int32_t kMaxRounds = 1024;

} // namespace

// Scans the cell's index list, drops records that fail the filters and keeps the one nearest to
// point; of two equally near, the earlier stays. cover is written only on success. visitMark is
// left alone, as the callers test and stamp the cell first.
bool HvSimLevel::BestCoverInCell(const HvLevelGridCell* cell, const HvSimLevel* level, const HvVector3& point,
                                 const HvVector3* threat, const HvCoverPoint*& cover)
{
    if (!cell || !level || cell->coverPoints.Count() == 0) return false;
    float best = FLT_MAX;
    const HvCoverPoint* found = nullptr;
    for (uint16_t index : cell->coverPoints) {
        const HvCoverPoint* c = level->GetCoverPoint(index);
        if (!c || c->secondFlag == 1) continue;
        // With a threat, the record must have it in its arc and lie more than 1.5 units from it,
        // since 1.5 squared is 2.25.
        if (threat && (!c->InArc(*threat) || !(DistanceSquared3(c->position, *threat) > 2.25f))) continue;
        const float d = DistanceSquared3(c->position, point);
        if (d < best) {
            best = d;
            found = c;
        }
    }
    if (found) cover = found;
    return found != nullptr;
}

// Takes the best record of each unvisited cell the square touches and keeps the nearest of those
// inside the radius. Calls that share a mark share one set of visited cells. On false, cover is
// left as it was.
bool HvSimLevel::FindNearestCover(const HvVector3& point, const HvVector3* threat, HvSimLevel* level, float radius,
                                  uint32_t mark, const HvCoverPoint*& cover)
{
    int32_t i0, j0, i1, j1;
    if (!SquareCells(level, point, radius, i0, j0, i1, j1)) return false;
    // Starting from the squared radius makes the comparison below the range test too: with radius
    // 10, a record 10 away gives 100 < 100 and is refused.
    float best = radius * radius;
    bool found = false;
    for (int32_t i = i0; i <= i1; ++i)
        for (int32_t j = j0; j <= j1; ++j) {
            HvLevelGridCell* c = level->grid.GetCell(i, j);
            if (!c || c->visitMark == mark) continue;
            c->visitMark = mark;
            const HvCoverPoint* candidate = nullptr;
            if (!BestCoverInCell(c, level, point, threat, candidate)) continue;
            const float d = DistanceSquared3(candidate->position, point);
            if (d < best) {
                best = d;
                cover = candidate;
                found = true;
            }
        }
    return found;
}

// Appends to out from count onward, so several calls can fill one array. The radius picks the
// cells; a record in a touched cell is not itself measured against it. The arc is tested only when
// there is a threat.
void HvSimLevel::CollectCover(const HvVector3& point, const HvVector3* threat, HvSimLevel* level, float radius,
                              uint32_t mark, const HvCoverPoint** out, int32_t& count, int32_t maxCount)
{
    int32_t i0, j0, i1, j1;
    if (!out || !SquareCells(level, point, radius, i0, j0, i1, j1)) return;
    for (int32_t i = i0; i <= i1; ++i)
        for (int32_t j = j0; j <= j1; ++j) {
            HvLevelGridCell* c = level->grid.GetCell(i, j);
            if (!c || c->visitMark == mark) continue;
            c->visitMark = mark;
            for (uint16_t index : c->coverPoints) {
                // Also checked before the write, because count may arrive full or maxCount may be
                // zero.
                if (count >= maxCount) return;
                const HvCoverPoint* cp = level->GetCoverPoint(index);
                if (!cp || (threat && !cp->InArc(*threat))) continue;
                out[count++] = cp;
                if (count >= maxCount) return;
            }
        }
}

// Searches the block of cells spanned by a and b, with b as the threat and a as the point to be
// near. Each cell offers just its best record, which must then pass the ground distance tests.
bool HvSimLevel::FindCoverNearSegment(HvSimLevel* level, const HvVector3& a, const HvVector3& b,
                                      float segmentRadius, float clearanceRadius, uint32_t mark,
                                      const HvCoverPoint*& cover)
{
    // Cleared up front because the return value is read from this pointer; unlike in
    // FindNearestCover, a failed call overwrites the caller's value.
    cover = nullptr;
    if (!level || !level->grid.HasCells()) return false;
    float best = FLT_MAX;
    int32_t ia, ja, ib, jb;
    level->grid.CellAt(a, ia, ja);
    level->grid.CellAt(b, ib, jb);
    const int32_t i0 = ia < ib ? ia : ib, i1 = ia < ib ? ib : ia;
    const int32_t j0 = ja < jb ? ja : jb, j1 = ja < jb ? jb : ja;
    const float r1 = segmentRadius * segmentRadius, r2 = clearanceRadius * clearanceRadius;
    const HvVector2 a2(a.x, a.y), b2(b.x, b.y);
    for (int32_t i = i0; i <= i1; ++i)
        for (int32_t j = j0; j <= j1; ++j) {
            HvLevelGridCell* c = level->grid.GetCell(i, j);
            if (!c || c->visitMark == mark) continue;
            c->visitMark = mark;
            const HvCoverPoint* candidate = nullptr;
            if (!BestCoverInCell(c, level, a, &b, candidate)) continue;
            const HvVector2 p(candidate->position.x, candidate->position.y);
            const HvVector2 da = p - a2, db = p - b2;
            const float dA = da.x * da.x + da.y * da.y, dB = db.x * db.x + db.y * db.y;
            const float s = DistanceSquaredToSegment2D(p, a2, b2);
            // The candidate must be farther than the clearance from both ends and closer than the
            // segment radius to the segment. The limits are squared like the distances.
            if (!(dA > r2 && dB > r2 && s < r1)) continue;
            // The score adds the squared offset from the segment to the squared distance from a.
            // For a = (0, 0) and b = (10, 0), a candidate at (3, 1) scores 1 + 10 = 11 and beats
            // one at (4, 0) with 0 + 16.
            if (s + dA < best) {
                best = s + dA;
                cover = candidate;
            }
        }
    return cover != nullptr;
}

// Tries the start level, then the levels directly across the transition lines that a to b crosses,
// and returns the first hit, not the best over all levels. outLevel is set only with a non-null
// result.
const HvCoverPoint* HvSimScene::FindCoverNearSegment(HvSimScene* scene, const HvVector3& a, HvSimLevel* startLevel,
                                                     const HvVector3& b, float segmentRadius, float clearanceRadius,
                                                     HvSimLevel*& outLevel)
{
    if (!scene || !startLevel) return nullptr;
    // A new serial makes cells stamped by earlier searches count as unvisited. The levels share
    // it, so a second line into the same level finds its cells already done.
    const uint32_t mark = ++scene->searchSerialA;
    const HvCoverPoint* cover = nullptr;
    if (HvSimLevel::FindCoverNearSegment(startLevel, a, b, segmentRadius, clearanceRadius, mark, cover)) {
        outLevel = startLevel;
        return cover;
    }
    for (HvTransitionLine* line : startLevel->transitionLines) {
        if (!line || !line->IsCrossedBy(a, b) || line->IsStepTooHigh()) continue;
        HvSimLevel* across = line->GetOtherLevel(startLevel);
        if (across && HvSimLevel::FindCoverNearSegment(across, a, b, segmentRadius, clearanceRadius, mark, cover)) {
            outLevel = across;
            return cover;
        }
    }
    return nullptr;
}

// Searches the start level once with the full radius, then the neighbouring levels in growing
// rounds. A hit in the start level wins even if a neighbour holds a nearer record. outLevel and
// cover are written only on success.
bool HvSimScene::FindCoverExpanding(const HvVector3& point, HvSimLevel* startLevel, const HvVector3* threat,
                                    HvSimScene* scene, HvSimLevel*& outLevel, const HvCoverPoint*& cover,
                                    float maxRadius)
{
    if (!scene || !startLevel) return false;
    const uint32_t mark = ++scene->searchSerialA;
    // The negated comparison turns away NaN as well as zero and negative radii.
    if (!(maxRadius > 0.0f)) return false;
    if (HvSimLevel::FindNearestCover(point, threat, startLevel, maxRadius, mark, cover)) {
        outLevel = startLevel;
        return true;
    }
    for (int32_t round = 1; round <= kMaxRounds; ++round) {
        const float r = kRadiusStep * float(round);
        // A round runs only while its radius is strictly below the maximum: 20 gives rounds at 7.5
        // and 15, and 22.5 ends the search. With 7.5 or less no neighbour is searched.
        if (!(r < maxRadius)) return false;
        for (HvTransitionLine* line : startLevel->transitionLines) {
            if (!line || !line->IsNear(point, r) || line->IsStepTooHigh()) continue;
            HvSimLevel* across = line->GetOtherLevel(startLevel);
            if (across && HvSimLevel::FindNearestCover(point, threat, across, r, mark, cover)) {
                outLevel = across;
                return true;
            }
        }
    }
    return false;
}

// Returns how many records were written to out. Unlike in FindCoverExpanding, the search of the
// start level grows with the rounds too, so an array that fills early holds records from the cells
// reached first.
int32_t HvSimScene::CollectCoverExpanding(const HvVector3& point, HvSimLevel* startLevel, const HvVector3* threat,
                                          HvSimScene* scene, const HvCoverPoint** out, int32_t maxCount,
                                          float maxRadius)
{
    if (!scene || !startLevel || !out) return 0;
    const uint32_t mark = ++scene->searchSerialA;
    int32_t count = 0;
    if (!(maxRadius > 0.0f)) return 0;
    // Round 0 has radius 0 and looks just at the cell under the point; neighbouring levels join
    // from round 1.
    for (int32_t round = 0; round <= kMaxRounds; ++round) {
        const float r = kRadiusStep * float(round);
        if (!(r < maxRadius)) return count;
        HvSimLevel::CollectCover(point, threat, startLevel, r, mark, out, count, maxCount);
        if (count >= maxCount) return count;
        if (r > 0.0f)
            for (HvTransitionLine* line : startLevel->transitionLines) {
                if (!line || !line->IsNear(point, r) || line->IsStepTooHigh()) continue;
                if (HvSimLevel* across = line->GetOtherLevel(startLevel)) {
                    HvSimLevel::CollectCover(point, threat, across, r, mark, out, count, maxCount);
                    if (count >= maxCount) return count;
                }
            }
    }
    return count;
}
