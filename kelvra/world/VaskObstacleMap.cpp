/*
 * Maps the pixels of a client rectangle to world x and y and back, and draws one floor of a scene
 * through that mapping with GDI. A change of size, zoom or centre runs down one chain,
 * SetClientSize to SetZoom to SetCentre to UpdateViewRect, so limits are applied again and the
 * view rectangle follows. FitAll is the exception and writes zoom and centre directly. FitScene
 * changes only home and extent, so the view moves only when one of the other calls follows it.
 * Drawing, labels and path queries share one floor filter, which compares the scene's level-map
 * values with those of levels and rooms.
 */
#include "world/VaskObstacleMap.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/HvBoundingBox.h"
#include "framework/IOrlSimulationMgr.h"
#include "world/HvFloorTriangle.h"
#include "world/HvPolygonModel.h"
#include "world/HvRoomGeometryStore.h"
#include "world/HvSimLevel.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"
#include "world/HvTransitionLine.h"
#include "world/IOrlAIMgr.h"

void VaskObstacleMap::UpdateViewRect()
{
    // Zoom is world units per pixel: 640 by 480 pixels at zoom 0.2 give half sizes of 64 and 48
    // around the centre.
    const float hw = float(clientWidth) * zoom * 0.5f, hh = float(clientHeight) * zoom * 0.5f;
    viewMin = HvVector2(centre.x - hw, centre.y - hh);
    viewMax = HvVector2(centre.x + hw, centre.y + hh);
}

void VaskObstacleMap::SetClientSize(int32_t width, int32_t height)
{
    // Both sizes are divisors in SetZoom and FitAll, so they are kept at 1 or more.
    clientWidth = width <= 0 ? 1 : width;
    clientHeight = height <= 0 ? 1 : height;
    // A larger client lowers the largest zoom allowed, so the present zoom is put through the
    // limit again.
    SetZoom(zoom);
}

void VaskObstacleMap::SetZoom(float z)
{
    // The smaller ratio keeps the view inside the extent on both axes. An extent of 400 by 400 on
    // 640 by 480 pixels allows min(0.625, 0.833) = 0.625.
    const float largest = std::fmin(extentWidth / float(clientWidth), extentHeight / float(clientHeight));
    zoom = z > largest ? largest : z;
    // The negated test also catches NaN, which passes the comparison above unchanged. It runs
    // after the upper limit and so wins over it, and inverseZoom stays finite.
    if (!(zoom >= 0.01f)) zoom = 0.01f;
    inverseZoom = 1.0f / zoom;
    // The range allowed for the centre depends on the zoom, so the centre is limited again; this
    // also renews the view rectangle.
    SetCentre(centre);
}

void VaskObstacleMap::FitAll()
{
    // Takes the larger ratio, so the whole extent shows with one percent to spare: 400 by 400 on
    // 640 by 480 pixels gives 0.833 * 1.01, about 0.842. SetZoom would cut this back to 0.625,
    // which is why zoom, inverse and rectangle are set here by hand.
    zoom = std::fmax(extentWidth / float(clientWidth), extentHeight / float(clientHeight)) * 1.01f;
    inverseZoom = 1.0f / zoom;
    centre = home;
    UpdateViewRect();
}

void VaskObstacleMap::ResetView()
{
    // Set before the zoom, because SetZoom ends by limiting whatever centre it finds. The 0.2 is
    // only a request and is lowered for a small extent.
    centre = home;
    SetZoom(0.2f);
}

void VaskObstacleMap::GetViewRect(HvVector2& min, HvVector2& max) const
{
    min = viewMin;
    max = viewMax;
}

void VaskObstacleMap::SetCentre(const HvVector3& p)
{
    centre = p;
    // The centre may move by half the extent less half the view to either side of home. With 640
    // pixels at zoom 0.2 and an extent of 400 that is 200 - 64 = 136. The two bounds are in order
    // only while the view is no wider than the extent. The z of the point is kept as given.
    const float hvx = float(clientWidth) * zoom * 0.5f, hex = extentWidth * 0.5f;
    if (centre.x < hvx - hex + home.x)
        centre.x = hvx - hex + home.x;
    else if (centre.x > hex - hvx + home.x)
        centre.x = hex - hvx + home.x;
    const float hvy = float(clientHeight) * zoom * 0.5f, hey = extentHeight * 0.5f;
    if (centre.y < hvy - hey + home.y)
        centre.y = hvy - hey + home.y;
    else if (centre.y > hey - hvy + home.y)
        centre.y = hey - hvy + home.y;
    UpdateViewRect();
}

bool VaskObstacleMap::ScreenToWorld(const HvVector2& p, HvVector3& w) const
{
    // Written as a negated conjunction so that NaN is refused too. On false the output is
    // untouched.
    if (!(p.x >= 0.0f && p.x < float(clientWidth) && p.y >= 0.0f && p.y < float(clientHeight))) return false;
    // The half addresses the middle of the pixel, not its edge. The z of the output is never
    // written, so the caller must supply it.
    w.x = (p.x + 0.5f) * zoom + viewMin.x;
    // Turns the y axis over: with height 480, zoom 0.2 and viewMin.y -48, row 0 gives 47.9 and row
    // 479 gives -47.9.
    w.y = (float(clientHeight) - p.y - 0.5f) * zoom + viewMin.y;
    return true;
}

void VaskObstacleMap::WorldToScreen(const HvVector3& w, HvVector2& p) const
{
    // Nothing is clipped, so points outside the view give coordinates outside the client. A pixel
    // taken through ScreenToWorld comes back as its position plus 0.5 on both axes.
    p.x = (w.x - viewMin.x) * inverseZoom;
    p.y = float(clientHeight) - (w.y - viewMin.y) * inverseZoom;
}

int32_t VaskObstacleMap::GetFloorCount() const { return scene_ ? scene_->levelMapValues.Count() : 0; }
int32_t VaskObstacleMap::GetRoomCount() const { return scene_ ? scene_->rooms.Count() : 0; }

int32_t VaskObstacleMap::GetRoomNumber(int32_t i) const
{
    if (!scene_ || i < 0 || i >= scene_->rooms.Count()) return -1;
    // Reads leading digits only, so "12a" gives 12 and a name that starts with no number gives 0.
    return int32_t(std::strtol(scene_->rooms[i]->GetName().CStr(), nullptr, 10));
}

// The floor index is both input and output: the caller's floor is kept if the room lies on it. On
// false neither output is changed.
bool VaskObstacleMap::GetRoomCentre(int32_t number, HvVector3& out, int32_t& floor) const
{
    if (!scene_) return false;
    char text[16];
    std::snprintf(text, sizeof text, "%d", int(number));
    const HvSimRoom* room = scene_->FindRoomByName(HvString(text));
    if (!room) return false;
    out = HvVector3((room->box.min.x + room->box.max.x) * 0.5f, (room->box.min.y + room->box.max.y) * 0.5f,
                    (room->box.min.z + room->box.max.z) * 0.5f);
    const HvArray<float>& values = scene_->levelMapValues;
    if (values.Count() == 0) {
        floor = 0;
        return true;
    }
    // Values are compared exactly, so an entry must hold the very same float as the scene's list.
    auto roomHas = [&](float v) {
        for (const HvLevelMapEntry& e : room->entries)
            if (e.value == v) return true;
        return false;
    };
    if (floor >= 0 && floor < values.Count() && roomHas(values[floor])) return true;
    // Takes the lowest floor the room has. With values 0, 3 and 6 and a room holding 3 and 6, an
    // incoming index 0 becomes 1, while 2 would have been kept above.
    for (int32_t k = 0; k < values.Count(); ++k)
        if (roomHas(values[k])) {
            floor = k;
            return true;
        }
    // The room has none of the scene's values; its centre is still good, so the call succeeds with
    // floor 0.
    floor = 0;
    return true;
}

void VaskObstacleMap::FitScene()
{
    if (!scene_) return;
    HvBoundingBox all;
    for (const HvSimRoom* r : scene_->rooms)
        for (const HvSimLevel* l : r->levels) {
            // The limit below is on the squared length, so corners a million units or more from
            // the origin are left out.
            const HvBoundingBox& b = l->floorBox;
            // An unset box holds the huge sentinels; those corners are skipped.
            for (const HvVector3& c : {b.min, b.max})
                if (c.LengthSquared() < 1e12f) all.AddPoint(c);
        }
    // Without a usable corner, home and extent keep their former values.
    if (!(all.min.x <= all.max.x)) return;
    home = HvVector3((all.min.x + all.max.x) * 0.5f, (all.min.y + all.max.y) * 0.5f, (all.min.z + all.max.z) * 0.5f);
    // Adds a margin of 20 on each side. The extent is square and at least 400: a scene of 500 by
    // 300 gives 540 both ways, one of 100 by 50 gives 400.
    const float size = std::fmax(all.max.x - all.min.x, all.max.y - all.min.y) + 40.0f;
    extentWidth = extentHeight = std::fmax(400.0f, size);
}

// ---- floors

float VaskObstacleMap::FloorValue(int32_t floorIndex) const
{
    // Reads the scene without a check, so callers must have tested it for null first.
    const HvArray<float>& values = scene_->levelMapValues;
    return floorIndex >= 0 && floorIndex < values.Count() ? values[floorIndex] : 0.0f;
}

// With floors, an index that names none lets no level pass.
bool VaskObstacleMap::LevelPasses(const HvSimLevel& level, int32_t floorIndex) const
{
    // Needs a scene as well. A scene without values has no floors to tell apart, so every level
    // passes whatever the index.
    const HvArray<float>& values = scene_->levelMapValues;
    if (values.Count() == 0) return true;
    if (floorIndex < 0 || floorIndex >= values.Count()) return false;
    return level.HasLevelMapValue(values[floorIndex]);
}

void VaskObstacleMap::SnapToFloor(HvVector3& point, int32_t floorIndex) const
{
    IOrlSimulationMgr* sim = IOrlSimulationMgr::Existing();
    if (!scene_ || !sim) return;
    // A scene without level-map values also comes here, for any index.
    if (floorIndex < 0 || floorIndex >= scene_->levelMapValues.Count()) {
        // Replaces the caller's height, so the drop does not depend on where the point was.
        point.z = 10000.0f;
        sim->DropToHighestFloor(point);
        return;
    }
    sim->DropToLevelFloor(point, scene_->levelMapValues[floorIndex]);
}

bool VaskObstacleMap::SnapToFloorValue(HvVector3& point, int32_t floorIndex) const
{
    IOrlSimulationMgr* sim = IOrlSimulationMgr::Existing();
    if (!scene_ || !sim) return false;
    const int32_t count = scene_->levelMapValues.Count();
    // An index that names no floor of a scene with floors snaps to nothing.
    if (count > 0 && (floorIndex < 0 || floorIndex >= count)) return false;
    // Unlike SnapToFloor this reports the result. In a scene without values the index is ignored
    // and the value is 0.
    return sim->DropToLevelFloor(point, FloorValue(floorIndex));
}

// ---- drawing

// Screen points are rounded to the nearest pixel.
POINT VaskObstacleMap::Screen(float x, float y) const
{
    HvVector2 p;
    WorldToScreen(HvVector3(x, y, 0.0f), p);
    // Limits the coordinate before rounding so that it fits a 32-bit LONG. The first test is
    // negated, so NaN ends at the lower limit.
    auto clamp = [](float v) {
        if (!(v > -1e9f)) return -1000000000L;
        if (!(v < 1e9f)) return 1000000000L;
        return std::lround(v);
    };
    return POINT{LONG(clamp(p.x)), LONG(clamp(p.y))};
}

namespace {

constexpr COLORREF kFillColours[16] = {
    RGB(0, 0, 40),  RGB(0, 40, 0),   RGB(0, 40, 40),   RGB(40, 0, 40),  RGB(0, 0, 80),   RGB(0, 80, 0),
    RGB(0, 80, 80), RGB(80, 0, 80),  RGB(0, 0, 120),   RGB(0, 120, 0),  RGB(0, 120, 120), RGB(120, 0, 120),
    RGB(0, 0, 160), RGB(0, 160, 0),  RGB(0, 160, 160), RGB(160, 0, 160)};

// The pens and brushes one drawing made, deleted at its end.
struct Pens {
    // Nothing in this struct deletes the handles; DrawScene does so after it has put the old pen
    // and brush back.
    HvArray<HGDIOBJ> made{8};
    HPEN Pen(COLORREF c)
    {
        HPEN p = CreatePen(PS_SOLID, 1, c);
        made.Append(p);
        return p;
    }
    HBRUSH Brush(COLORREF c)
    {
        HBRUSH b = CreateSolidBrush(c);
        made.Append(b);
        return b;
    }
};

} // namespace

// Paints in layers, floors first and then the rest room by room, so lines lie over the fills. With
// plain only the floors and walls are drawn, whatever the other flags ask.
void VaskObstacleMap::DrawScene(HDC dc, int32_t floorIndex, bool plain, bool walls, bool cylinders, bool fill,
                                bool colouredFill, bool coverPoints, bool pathPoints, bool linksAndRoutes,
                                bool transitionLines, bool floorGrids)
{
    deviceContext = dc;
    // The order must match the Switch enumeration, which indexes the stored array. They are stored
    // before the null test, so a call that draws nothing still records them.
    const bool kept[kSwitches] = {plain, coverPoints, pathPoints, linksAndRoutes, transitionLines, floorGrids};
    for (int32_t i = 0; i < kSwitches; ++i) switches[i] = kept[i] ? 1 : 0;
    if (!dc || !scene_) return;
    Pens objects;
    HPEN firstPen = objects.Pen(RGB(0, 0, 200));
    HGDIOBJ oldPen = SelectObject(dc, firstPen);
    HGDIOBJ oldBrush = SelectObject(dc, objects.Brush(RGB(0, 128, 0)));
    HPEN cylinderPen = objects.Pen(RGB(0, 64, 0));

    auto line = [&](float ax, float ay, float bx, float by) {
        const POINT a = Screen(ax, ay), b = Screen(bx, by);
        MoveToEx(dc, a.x, a.y, nullptr);
        LineTo(dc, b.x, b.y);
    };
    // Draws with the pen and brush selected by the caller. A triangle that lacks a vertex is left
    // out whole.
    auto fillLevel = [&](const HvSimLevel& level) {
        for (uint16_t index : level.floorIndices) {
            const HvFloorTriangle* t = level.FloorTriangle(index);
            if (!t || !t->polygon) continue;
            POINT corners[3];
            bool whole = true;
            for (int k = 0; k < 3; ++k) {
                const HvVector3* v = t->polygon->vertex[k];
                if (!v) {
                    whole = false;
                    break;
                }
                corners[k] = Screen(v->x, v->y);
            }
            if (whole) Polygon(dc, corners, 3);
        }
    };

    // 2. Floors.
    if (colouredFill) {
        // Counts only levels that pass the floor filter; the seventeenth takes the first colour
        // again.
        int32_t next = 0;
        for (const HvSimRoom* room : scene_->rooms)
            for (const HvSimLevel* level : room->levels) {
                if (!LevelPasses(*level, floorIndex)) continue;
                const COLORREF c = kFillColours[next++ % 16];
                // Polygon outlines with the pen and fills with the brush, so both take the level's
                // colour.
                SelectObject(dc, objects.Pen(c));
                SelectObject(dc, objects.Brush(c));
                fillLevel(*level);
            }
    } else if (plain || fill) {
        SelectObject(dc, objects.Pen(kFillColours[0]));
        SelectObject(dc, objects.Brush(kFillColours[0]));
        for (const HvSimRoom* room : scene_->rooms)
            for (const HvSimLevel* level : room->levels)
                if (LevelPasses(*level, floorIndex)) fillLevel(*level);
    }

    // 3. Rooms.
    HPEN transitionPen = objects.Pen(RGB(128, 0, 0)), linkPen = objects.Pen(RGB(100, 100, 100)),
         routePen = objects.Pen(RGB(180, 180, 180)), coverPen = objects.Pen(RGB(255, 128, 0)),
         gridPen = objects.Pen(RGB(100, 150, 100));
    for (const HvSimRoom* room : scene_->rooms) {
        if (plain || walls) {
            SelectObject(dc, firstPen);
            for (const HvSimLevel* level : room->levels) {
                if (!LevelPasses(*level, floorIndex) || !level->geometry) continue;
                for (uint16_t w : level->wallIndices)
                    if (w < level->geometry->walls.Count()) {
                        const HvWall& wall = level->geometry->walls[w];
                        line(wall.extent.footStart.x, wall.extent.footStart.y, wall.extent.footEnd.x,
                             wall.extent.footEnd.y);
                    }
            }
        }
        if (plain) continue;
        if (cylinders) {
            SelectObject(dc, cylinderPen);
            // Cylinders belong to the room and are not filtered by floor. Ellipse fills with the
            // brush still selected: the last floor colour, or the green one chosen at the start if
            // no floor colour was selected.
            for (const HvStaticCylinder& c : room->store.cylinders) {
                const POINT lo = Screen(c.position.x - c.radius, c.position.y - c.radius);
                const POINT hi = Screen(c.position.x + c.radius, c.position.y + c.radius);
                Ellipse(dc, lo.x, lo.y, hi.x, hi.y);
            }
        }
        for (const HvSimLevel* level : room->levels) {
            if (!LevelPasses(*level, floorIndex)) continue;
            const int32_t n = level->pathPoints.Count();
            if (transitionLines) {
                SelectObject(dc, transitionPen);
                for (const HvTransitionLine* t : level->transitionLines)
                    if (t) line(t->endA.x, t->endA.y, t->endB.x, t->endB.y);
            }
            if (linksAndRoutes) {
                // A link is drawn only from its lower-numbered point, so one listed at both ends
                // is drawn once. Indices outside the level's points are skipped.
                SelectObject(dc, linkPen);
                for (int32_t i = 0; i < n; ++i)
                    for (const HvPathLink& link : level->pathPoints[i].links)
                        if (link.index > i && link.index < n) {
                            const HvVector3& a = level->pathPoints[i].position;
                            const HvVector3& b = level->pathPoints[link.index].position;
                            line(a.x, a.y, b.x, b.y);
                        }
                for (const HvTransitionLine* t : level->transitionLines) {
                    // Joins the path points on the two sides of the line. Each index belongs to
                    // its own level's array and is checked against that one.
                    if (!t || !t->levelA || !t->levelB || t->sideIndexA < 0 || t->sideIndexB < 0) continue;
                    if (t->sideIndexA >= t->levelA->pathPoints.Count() || t->sideIndexB >= t->levelB->pathPoints.Count())
                        continue;
                    const HvVector3& a = t->levelA->pathPoints[t->sideIndexA].position;
                    const HvVector3& b = t->levelB->pathPoints[t->sideIndexB].position;
                    line(a.x, a.y, b.x, b.y);
                }
                SelectObject(dc, routePen);
                for (int32_t r = 0; r < level->routes.Count(); ++r) {
                    const int32_t count = level->routes.GetRoutePointCount(r);
                    int32_t previous = -1;
                    for (int32_t k = 0; k < count; ++k) {
                        int32_t point = -1;
                        // A bad point breaks the chain, so no line bridges the gap. With 20
                        // points, a route 4, 7, 99, 2, 5 draws 4 to 7 and 2 to 5, but not 7 to 2.
                        if (!level->routes.GetRoutePoint(r, k, point) || point < 0 || point >= n) {
                            previous = -1;
                            continue;
                        }
                        if (previous >= 0) {
                            const HvVector3& a = level->pathPoints[previous].position;
                            const HvVector3& b = level->pathPoints[point].position;
                            line(a.x, a.y, b.x, b.y);
                        }
                        previous = point;
                    }
                }
            }
            if (pathPoints)
                for (const HvPathPoint& p : level->pathPoints) {
                    const POINT s = Screen(p.position.x, p.position.y);
                    SetPixel(dc, s.x, s.y, RGB(255, 255, 255));
                }
            if (coverPoints) {
                SelectObject(dc, coverPen);
                for (const HvCoverPoint& c : level->coverPoints) {
                    // Only a cover point without a positive reach shows its two directions, as
                    // strokes 0.3 world units long, or 1.5 pixels at zoom 0.2.
                    if (!(c.reach > 0.0f)) {
                        line(c.position.x, c.position.y, c.position.x + c.directionA.x * 0.3f,
                             c.position.y + c.directionA.y * 0.3f);
                        line(c.position.x, c.position.y, c.position.x + c.directionB.x * 0.3f,
                             c.position.y + c.directionB.y * 0.3f);
                    }
                    // Set after the strokes, which start at the same pixel and would cover it.
                    const POINT s = Screen(c.position.x, c.position.y);
                    SetPixel(dc, s.x, s.y, RGB(255, 255, 0));
                }
            }
            if (floorGrids && level->grid.HasCells()) {
                SelectObject(dc, gridPen);
                const HvLevelGrid& g = level->grid;
                const HvVector2 o = g.BoxMin(), size = g.CellSize();
                const float right = o.x + float(g.CountX()) * size.x, top = o.y + float(g.CountY()) * size.y;
                // Runs to the count inclusive, since n cells have n + 1 border lines.
                for (int32_t i = 0; i <= g.CountX(); ++i) line(o.x + float(i) * size.x, o.y, o.x + float(i) * size.x, top);
                for (int32_t j = 0; j <= g.CountY(); ++j) line(o.x, o.y + float(j) * size.y, right, o.y + float(j) * size.y);
            }
        }
    }

    // 4. Restore and delete.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    // Deletion comes last because GDI does not delete a pen or brush that is still selected into a
    // device context.
    for (HGDIOBJ o : objects.made) DeleteObject(o);
}

bool VaskObstacleMap::RoomOnFloor(const HvSimRoom& room, int32_t floorIndex, bool withoutEntries) const
{
    // A room without entries belongs to no particular floor, so the caller decides whether it
    // counts.
    if (room.entries.Count() == 0) return withoutEntries;
    // An index out of range reads as value 0 here, while LevelPasses refuses it when the scene has
    // floors.
    const float value = FloorValue(floorIndex);
    for (const HvLevelMapEntry& e : room.entries)
        if (e.value == value) return true;
    return false;
}

void VaskObstacleMap::DrawLabels(HDC dc, bool showNames, int32_t floorIndex, int32_t highlightRoom)
{
    if (!dc || !scene_) return;
    auto onFloor = [&](const HvSimRoom& room, bool withoutEntries) {
        return RoomOnFloor(room, floorIndex, withoutEntries);
    };
    if (showNames)
        for (const HvSimRoom* room : scene_->rooms) {
            // Rooms without entries are labelled on every floor, but the highlight below leaves
            // them out.
            if (!onFloor(*room, true)) continue;
            const POINT at = Screen((room->box.min.x + room->box.max.x) * 0.5f, (room->box.min.y + room->box.max.y) * 0.5f);
            const std::string text = std::string("#") + room->GetName().CStr();
            TextOutA(dc, at.x - 8, at.y - 8, text.c_str(), int(text.size()));
        }
    if (highlightRoom == -1) return;
    char name[16];
    std::snprintf(name, sizeof name, "%d", int(highlightRoom));
    const HvSimRoom* room = scene_->FindRoomByName(HvString(name));
    if (!room || !onFloor(*room, false)) return;
    const POINT lo = Screen(room->box.min.x, room->box.min.y), hi = Screen(room->box.max.x, room->box.max.y);
    // Screen y grows downwards, so the box's upper world corner supplies the top of the rectangle.
    const RECT frame{lo.x, hi.y, hi.x, lo.y};
    HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
    FrameRect(dc, &frame, yellow);
    DeleteObject(yellow);
}

void VaskObstacleMap::DrawObjectNames(HDC dc, int32_t floorIndex)
{
    IOrlSimulationMgr* sim = IOrlSimulationMgr::Existing();
    if (!dc || !scene_ || !sim) return;
    HvArray<IOrlSimulationMgr::ObjectLabel> labels{16};
    sim->CollectObjectLabels(labels);
    for (const IOrlSimulationMgr::ObjectLabel& o : labels) {
        // An object outside every room has no room to be on the floor.
        if (!o.marked || !o.room || !RoomOnFloor(*o.room, floorIndex, true)) continue;
        if (!o.name || o.name->Length() == 0) continue;
        const POINT at = Screen(o.position.x, o.position.y);
        TextOutA(dc, at.x, at.y, o.name->CStr(), int(o.name->Length()));
    }
}

// ---- paths

HvSimLevel* VaskObstacleMap::LevelUnder(const HvVector3& p, int32_t floorIndex) const
{
    // The scene must not be null; FindPath tests it before calling.
    for (const HvSimRoom* room : scene_->rooms) {
        if (!room->box.Contains(p)) continue;
        for (HvSimLevel* level : room->levels)
            if (LevelPasses(*level, floorIndex) && level->HasFloorAt(p)) return level;
        return nullptr; // only the first room whose box holds the point
    }
    return nullptr;
}

bool VaskObstacleMap::FindPath(const HvVector3& a, int32_t floorA, const HvVector3& b, int32_t floorB,
                               HvArray<HvVector3> routes[3]) const
{
    IOrlAIMgr* ai = IOrlAIMgr::Installed();
    if (!scene_ || !ai || !routes) return false;
    HvSimLevel* from = LevelUnder(a, floorA);
    // The end level is looked up only to make sure there is one; the search itself receives the
    // start level and both points.
    if (!from || !LevelUnder(b, floorB)) return false;
    return ai->FindPath(a, from, b, kPathSearchLimit, routes);
}
