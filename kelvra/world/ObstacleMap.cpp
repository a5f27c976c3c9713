/*
 * Turns world positions into pixels of an overhead map centred on the followed object. Resize sets
 * the pixel size and the world size of a cell, Prepare then fixes the view rectangle and the turn,
 * and Draw, reached through the display manager's callback, works from those stored values, so
 * they must be current before it runs. World points pass through Turn, then clipping or the Inner
 * test, then PixelOf and Plot. Turned x runs down the rows and turned y leftwards along the
 * columns, which is why height goes with x and width with y.
 */
#include "world/ObstacleMap.h"

#include <cmath>
#include <cstdlib>

#include "foundation/HvFastSqrt.h"
#include "foundation/HvGeometry2D.h"
#include "foundation/HvQuaternion.h"
#include "framework/IOrlDisplayMgr.h"
#include "world/HvSceneSettings.h"
#include "world/HvSimController.h"
#include "world/HvSimLevel.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"
#include "world/HvTransitionLine.h"

namespace {

HvVector2 Ground(const HvVector3& p) { return {p.x, p.y}; }

// The pointer must be the ObstacleMap pointer the constructor registered. Draw then reaches a
// derived map's DrawObjects through the virtual call.
void DrawCallback(void* map, uint16_t* pixels, int32_t pitch) { static_cast<ObstacleMap*>(map)->Draw(pixels, pitch); }

} // namespace

ObstacleMap::ObstacleMap()
{
    // With no display manager at this moment nothing is registered, and no other method of this
    // class tries again later.
    if (IOrlDisplayMgr* display = IOrlDisplayMgr::Existing()) display->RegisterMapCallback(&DrawCallback, this);
}

ObstacleMap::~ObstacleMap()
{
    if (IOrlDisplayMgr* display = IOrlDisplayMgr::Existing()) display->UnregisterMapCallback(this);
}

void ObstacleMap::Resize(int32_t newWidth, int32_t newHeight)
{
    // Scaling by old over new width keeps the world width: 100 pixels at 0.1 cover 10 units, and
    // 200 pixels get a cell of 0.05 for the same 10. The height does not enter, so the world
    // height shown follows the new shape of the map. The first sizing has no old width and keeps
    // the cell.
    if (width != 0 && newWidth > 0) {
        cell *= float(width) / float(newWidth);
        inverseCell = 1.0f / cell;
    }
    width = newWidth;
    height = newHeight;
}

bool ObstacleMap::GetViewInfo(HvVector3& position, HvVector3& facing, HvSimLevel*& level, HvSimRoom*& room)
{
    // On false the outputs are left untouched, so Prepare stops and keeps the previous view.
    if (!followed) return false;
    position = followed->WorldCentre();
    const HvSceneSettings* s = HvSceneSettings::Get();
    const HvVector3 forward = s ? s->forwardAxis : HvVector3(1.0f, 0.0f, 0.0f);
    followed->WorldRotation().RotateVector(facing, forward);
    level = followed->level;
    room = followed->room;
    return true;
}

void ObstacleMap::Prepare()
{
    HvVector3 position, facing;
    HvSimLevel* level = nullptr;
    HvSimRoom* room = nullptr;
    if (!GetViewInfo(position, facing, level, room)) return;
    centre = Ground(position);
    viewMin = HvVector2(centre.x - float(height) * cell * 0.5f, centre.y - float(width) * cell * 0.5f);
    // The far edge is one cell short so that it still maps to the last pixel: with height 100 and
    // cell 0.1, x runs from 5 below the centre to 4.9 above it, and 9.9 * 10 is row 99.
    viewMax = HvVector2(centre.x + float(height) * cell * 0.5f - cell, centre.y + float(width) * cell * 0.5f - cell);
    // One cell in from each edge leaves room for the neighbours that DrawDot and DrawPlus plot
    // around their centre.
    innerMin = HvVector2(viewMin.x + cell, viewMin.y + cell);
    innerMax = HvVector2(viewMax.x - cell, viewMax.y - cell);
    viewerLevel = level;
    viewerRoom = room;
    HvVector2 f(facing.x, facing.y);
    const float l = f.x * f.x + f.y * f.y;
    if (l > 0.0f) f = f * HvFastInvSqrt(l);
    turn = HvVector2(-f.y, f.x);
    if (IOrlDisplayMgr* display = IOrlDisplayMgr::Existing()) display->SetMapSize(surface, width, height);
}

// With a unit facing f, turn is (-f.y, f.x), so the new x is centre.x minus the distance along f,
// and the new y is centre.y plus the distance to the left of f. A point 2 units ahead lands at
// centre.x - 2, a smaller row and so higher on the map.
HvVector2 ObstacleMap::Turn(const HvVector2& p) const
{
    const float dx = p.x - centre.x, dy = p.y - centre.y;
    return {centre.x + dy * turn.x - dx * turn.y, centre.y + dy * turn.y + dx * turn.x};
}

// The pixel may lie off the map: only values too large for the integer are refused, and NaN, which
// fails the negated comparisons. Range checks are left to Inner, the clipping and Plot.
bool ObstacleMap::PixelOf(const HvVector2& t, int32_t& column, int32_t& row) const
{
    const float u = (t.x - viewMin.x) * inverseCell, v = (t.y - viewMin.y) * inverseCell;
    // Far outside the view the float would not fit the integer.
    if (!(std::fabs(u) < 1e9f) || !(std::fabs(v) < 1e9f)) return false;
    // Columns count down as v grows: with width 100, v = 0 gives column 99 and v = 99 gives column
    // 0.
    column = width - 1 - int32_t(v);
    row = int32_t(u);
    return true;
}

void ObstacleMap::Plot(uint16_t* pixels, int32_t pitch, int32_t column, int32_t row, uint16_t colour) const
{
    // The pitch counts pixels, not bytes, and a column beyond it would land in the next row. Rows
    // are checked against height alone, so the buffer must hold that many rows.
    if (!pixels || column < 0 || row < 0 || column >= width || row >= height || column >= pitch) return;
    pixels[size_t(row) * size_t(pitch) + size_t(column)] = colour;
}

bool ObstacleMap::Inner(const HvVector2& p) const
{
    return p.x >= innerMin.x && p.x <= innerMax.x && p.y >= innerMin.y && p.y <= innerMax.y;
}

void ObstacleMap::DrawLine(uint16_t* pixels, int32_t pitch, HvVector2 a, HvVector2 b, uint16_t colour) const
{
    // The end points are copies, so clipping can shorten them without changing the caller's.
    if (!ClipSegmentToRect(a, b, viewMin, viewMax)) return;
    int32_t x0, y0, x1, y1;
    if (!PixelOf(a, x0, y0) || !PixelOf(b, x1, y1)) return;
    // Bresenham's line for every direction, with dy kept negative so that one error term serves
    // both axes. From (0,0) to (3,1) err starts at 2 and the pixels are (0,0), (1,0), (2,1),
    // (3,1).
    const int32_t dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int32_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int32_t err = dx + dy;
    for (;;) {
        Plot(pixels, pitch, x0, y0, colour);
        if (x0 == x1 && y0 == y1) break;
        const int32_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void ObstacleMap::DrawDot(uint16_t* pixels, int32_t pitch, const HvVector2& p, uint16_t colour) const
{
    int32_t c, r;
    if (!Inner(p) || !PixelOf(p, c, r)) return;
    for (int32_t j = -1; j <= 1; ++j)
        for (int32_t i = -1; i <= 1; ++i) Plot(pixels, pitch, c + i, r + j, colour);
}

void ObstacleMap::DrawPlus(uint16_t* pixels, int32_t pitch, const HvVector2& p, uint16_t colour) const
{
    int32_t c, r;
    if (!Inner(p) || !PixelOf(p, c, r)) return;
    Plot(pixels, pitch, c, r, colour);
    Plot(pixels, pitch, c - 1, r, colour);
    Plot(pixels, pitch, c + 1, r, colour);
    Plot(pixels, pitch, c, r - 1, colour);
    Plot(pixels, pitch, c, r + 1, colour);
}

void ObstacleMap::DrawCircle(uint16_t* pixels, int32_t pitch, int32_t cx, int32_t cy, int32_t r,
                             uint16_t colour) const
{
    // Midpoint circle: one eighth is walked and mirrored into the other seven. For r = 3 the walk
    // gives (3,0), (3,1), (2,2) and then stops as x falls below y. A negative r draws nothing.
    int32_t x = r, y = 0, err = 1 - r;
    while (x >= y) {
        const int32_t pts[8][2] = {{x, y}, {y, x}, {-y, x}, {-x, y}, {-x, -y}, {-y, -x}, {y, -x}, {x, -y}};
        for (const auto& p : pts) Plot(pixels, pitch, cx + p[0], cy + p[1], colour);
        ++y;
        if (err < 0) {
            err += 2 * y + 1;
        } else {
            --x;
            err += 2 * (y - x) + 1;
        }
    }
}

void ObstacleMap::DrawObject(uint16_t* pixels, int32_t pitch, HvSimController& object, uint16_t colour)
{
    const HvVector3 position = object.WorldCentre() + object.centreOffset;
    const HvVector2 at = Turn(Ground(position));
    DrawPlus(pixels, pitch, at, colour);
    // Whole pixels, rounded down: a radius of 0.5 at 0.1 per cell gives 5. Below 3 the plus alone
    // marks the object.
    const int32_t r = int32_t(object.collisionRadius * inverseCell);
    if (r < 3 || !Inner(at)) return;
    const HvSceneSettings* s = HvSceneSettings::Get();
    HvVector3 facing;
    object.WorldRotation().RotateVector(facing, s ? s->forwardAxis : HvVector3(1.0f, 0.0f, 0.0f));
    HvVector2 f(facing.x, facing.y);
    const float l = f.x * f.x + f.y * f.y;
    if (l > 0.0f) f = f * HvFastInvSqrt(l);
    // The tip is offset in world space and turned afterwards, so the stroke follows the object's
    // own facing on the turned map.
    DrawLine(pixels, pitch, at, Turn(Ground(position) + f * object.collisionRadius), colour);
    int32_t c, row;
    if (PixelOf(at, c, row) && c > r && row > r && c < width - r && row < height - r)
        DrawCircle(pixels, pitch, c, row, r, colour);
}

void ObstacleMap::DrawObjects(uint16_t* pixels, int32_t pitch)
{
    if (followed) DrawObject(pixels, pitch, *followed, colours.followed);
}

void ObstacleMap::DrawLevel(uint16_t* pixels, int32_t pitch, const HvSimLevel& level)
{
    const HvSceneSettings* s = HvSceneSettings::Get();
    auto line = [&](const HvVector2& a, const HvVector2& b, uint16_t colour) {
        DrawLine(pixels, pitch, Turn(a), Turn(b), colour);
    };
    if (level.geometry)
        for (uint16_t w : level.wallIndices)
            if (w < level.geometry->walls.Count()) {
                const HvWall& wall = level.geometry->walls[w];
                line(wall.extent.footStart, wall.extent.footEnd, colours.walls);
            }
    for (const HvTransitionLine* t : level.transitionLines)
        if (t) line(t->endA, t->endB, colours.transitionLines);
    const int32_t n = level.pathPoints.Count();
    // Taking only links to a higher index draws a pair linked both ways once: 2 to 5 is drawn from
    // point 2 and skipped from point 5.
    if (s && s->showPathPointLinks)
        for (int32_t i = 0; i < n; ++i)
            for (const HvPathLink& link : level.pathPoints[i].links)
                if (link.index > i && link.index < n)
                    line(Ground(level.pathPoints[i].position), Ground(level.pathPoints[link.index].position),
                         colours.links);
    if (s && s->showPathPoints)
        for (const HvPathPoint& p : level.pathPoints) DrawDot(pixels, pitch, Turn(Ground(p.position)), colours.pathPoints);
    if (s && s->showCoverPoints)
        for (const HvCoverPoint& c : level.coverPoints) {
            const HvVector2 p = Ground(c.position);
            line(p, p + c.directionA * 0.3f, colours.cover);
            line(p, p + c.directionB * 0.3f, colours.cover);
            DrawDot(pixels, pitch, Turn(p), colours.cover);
        }
    if (s && s->showLevelMaps)
        for (int32_t r = 0; r < level.routes.Count(); ++r) {
            const int32_t count = level.routes.GetRoutePointCount(r);
            int32_t previous = -1;
            for (int32_t k = 0; k < count; ++k) {
                int32_t point = -1;
                // An unusable point breaks the route instead of being bridged: with points 4, bad,
                // 7, 9 only the stretch from 7 to 9 is drawn.
                if (!level.routes.GetRoutePoint(r, k, point) || point < 0 || point >= n) {
                    previous = -1;
                    continue;
                }
                if (previous >= 0)
                    line(Ground(level.pathPoints[previous].position), Ground(level.pathPoints[point].position),
                         colours.links);
                previous = point;
            }
        }
}

void ObstacleMap::Draw(uint16_t* pixels, int32_t pitch)
{
    if (!pixels) return;
    if (const HvSimScene* scene = HvSimScene::Get())
        for (const HvSimRoom* room : scene->rooms)
            for (const HvSimLevel* level : room->levels) {
                const HvBoundingBox& b = level->floorBox;
                // Skips a box whose minimum lies above its maximum; the negated test also catches
                // NaN.
                if (!(b.min.x <= b.max.x)) continue;
                const HvVector2 corners[4] = {Turn({b.min.x, b.min.y}), Turn({b.max.x, b.min.y}),
                                              Turn({b.max.x, b.max.y}), Turn({b.min.x, b.max.y})};
                // Once turned, the box's old minimum and maximum corners need not be the extremes,
                // so the bounds are taken again over all four. They can be larger than the turned
                // box itself, which at worst lets through a level whose lines are then clipped
                // away.
                HvVector2 lo = corners[0], hi = corners[0];
                for (const HvVector2& c : corners) {
                    lo = HvVector2(std::fmin(lo.x, c.x), std::fmin(lo.y, c.y));
                    hi = HvVector2(std::fmax(hi.x, c.x), std::fmax(hi.y, c.y));
                }
                if (hi.x < viewMin.x || lo.x > viewMax.x || hi.y < viewMin.y || lo.y > viewMax.y) continue;
                DrawLevel(pixels, pitch, *level);
            }
    // Last, so that objects are painted over the level lines.
    DrawObjects(pixels, pitch);
}
