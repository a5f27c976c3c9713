/*
 * Builds a top-down line map around the player, turned so that the way the player faces points to
 * the top. Update clears the last result, sets the view (scales, rectangle, centre, heading, focus
 * level), and then the Draw methods turn world geometry into screen lines through AddLine and
 * Transform, which read that view. Soldiers become markers in a separate list, and enemy
 * directions become flags in a ring of sectors. Game messages change the zoom, waypoint and zone
 * highlights between updates, and Write and Read carry those three through a stream. The
 * surrounding game is reached through static hooks, each tested before its call.
 */
#include "sim/SimMiniMap.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <iterator>
#include <ostream>

#include "data/MissionFile.h"
#include "data/OrlDataMgr.h"
#include "data/SetupFile.h"
#include "foundation/HvGeometry2D.h"
#include "foundation/HvMath.h"
#include "foundation/HvStreamIO.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvTypedValue.h"
#include "scene/nodes/HvNode.h"
#include "sim/OrlObjectMgr.h"
#include "sim/OrlSimController.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/SetupCoordinates.h"
#include "sim/camera/SimCamera.h"
#include "sim/human/SimHuman.h"
#include "world/HvFloorTriangle.h"
#include "world/HvRoomGeometryStore.h"
#include "world/HvSimLevel.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"
#include "world/HvTransitionLine.h"

namespace {

// While this state flag is up, RegisterHandlers and UnregisterHandlers both do nothing.
constexpr uint32_t kStateFlagNoHandlers = 0x20;
constexpr float kHalfPi = 1.570796326795f;
constexpr float kTwoPi = 6.283185307178f;
// One sixteenth of a circle, 22.5 degrees.
constexpr float kSector = kTwoPi * 0.0625f;
// The order matters: RegisterHandlers pairs each id with the member function at the same index.
constexpr uint16_t kHandledMessages[] = {SimMiniMap::kMsgZoomIn,         SimMiniMap::kMsgZoomOut,
                                         SimMiniMap::kMsgReset,          SimMiniMap::kMsgSelectWaypoint,
                                         SimMiniMap::kMsgShowZone,       SimMiniMap::kMsgHideZone};

// The angle between (1, 0) and (x, y), measured the other way round when y is
// positive; 0 for a zero vector.
float MapAngle(float x, float y)
{
    // The angle grows clockwise as seen with y up: (0, -1) gives π/2, while (0, 1) has the same
    // cosine but is turned over to 3π/2.
    const float length = std::sqrt(x * x + y * y);
    if (length <= 0.0f) return 0.0f;
    float a = HvAngleFromCosine(x / length);
    if (y > 0.0f) a = kTwoPi - a;
    return a;
}

bool ParamFlag(HvGameMessage* m, int32_t n)
{
    // A null message or a parameter that is not an HvBool reads as false, so the zoom handlers
    // still act on such a message.
    const auto* b = m ? dynamic_cast<const HvBool*>(m->GetParam(n)) : nullptr;
    return b && b->value;
}

float SquaredDistance3(const HvVector3& a, const HvVector3& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

SetupFile* CurrentSetup()
{
    // Null when the data manager or the current mission is absent; callers must test for it.
    OrlDataMgr* data = OrlDataMgr::Existing();
    MissionFile* mission = data ? data->GetCurrentMission() : nullptr;
    return mission ? &mission->GetSetup() : nullptr;
}

// The simulation manager's camera view position: the target's position in the
// first- and third-person modes (the zero vector without a target), else the
// camera's own.
HvVector3 CameraViewPosition(OrlSimulationMgr* sim)
{
    SimCamera* camera = sim ? sim->GetCamera() : nullptr;
    if (!camera) return HvVector3();
    if (camera->mode == SimCamera::kFirstPerson || camera->mode == SimCamera::kThirdPerson) {
        OrlObjectMgr* objects = OrlObjectMgr::Existing();
        OrlSimController* target = objects ? objects->FindSimController(camera->GetTargetId()) : nullptr;
        return target ? *target->GetWorldPosition() : HvVector3();
    }
    return camera->position;
}

} // namespace

// Shared by all maps. An unset hook falls back to a fixed answer, such as a 640 by 480 screen or a
// script value of 0.
SimMiniMap::Hooks SimMiniMap::s_hooks;

SimMiniMap::SimMiniMap(OrlSimulationMgr* sim)
    : lineVertices(new HvVector3[kMaxLineVertices]), lineColours(new int32_t[kMaxLineVertices]()),
      markerPositions(new HvVector3[kMaxMarkers]), markerKinds(new int32_t[kMaxMarkers]()),
      debugSegments(new HvVector3[kMaxDebugVertices]), threatSectors(new uint8_t[kSectors]()), sim_(sim)
{
    // Handlers go in last, when the buffers and scales they may meet are already set up.
    ScreenScales();
    RegisterHandlers();
}

SimMiniMap::~SimMiniMap()
{
    UnregisterHandlers();
    // Records registered before state flag 0x20 was raised would outlive the
    // map: they go whatever the flag says now.
    if (registered_) {
        // Reached only when the call above returned early because of the state flag; otherwise it
        // has already cleared registered_.
        if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) {
            for (uint16_t id : kHandledMessages) router->UnregisterProcessor(id, this);
        }
    }
    zoneHighlights.clear();
}

// Returns 0 whether or not anything was registered. Without a router registered_ stays false, so a
// later call can try again; once it is true, a repeated call adds no second set of handlers.
int32_t SimMiniMap::RegisterHandlers()
{
    const HvGameStateMgr* states = HvGameStateMgr::Existing();
    if ((states && states->HasFlags(kStateFlagNoHandlers)) || registered_) return 0;
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (!router) return 0;
    using Member = void (SimMiniMap::*)(HvGameMessage*);
    const Member members[] = {&SimMiniMap::ZoomMapIn,      &SimMiniMap::ZoomMapOut, &SimMiniMap::ResetMap,
                              &SimMiniMap::SelectWaypoint, &SimMiniMap::ShowZone,   &SimMiniMap::HideZone};
    for (size_t i = 0; i < std::size(kHandledMessages); ++i)
        router->RegisterProcessor(kHandledMessages[i], new HvGameMessageHandler<SimMiniMap>(this, members[i]), 0,
                                  true);
    registered_ = true;
    return 0;
}

void SimMiniMap::UnregisterHandlers()
{
    const HvGameStateMgr* states = HvGameStateMgr::Existing();
    // With the flag up registered_ stays true, which is how the destructor knows that records are
    // left to remove.
    if ((states && states->HasFlags(kStateFlagNoHandlers)) || !registered_) return;
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) {
        for (uint16_t id : kHandledMessages) router->UnregisterProcessor(id, this);
    }
    registered_ = false;
}

SetupFileDefaultPlanEntry* SimMiniMap::FirstPlan()
{
    SetupFile* setup = CurrentSetup();
    // Only the first default plan is used. The pointer leads into the setup of the current
    // mission, so it is fetched anew for each use and not kept.
    return setup && setup->defaultPlans.Count() > 0 ? &setup->defaultPlans[0] : nullptr;
}

void SimMiniMap::ScreenScales()
{
    uint16_t width = 640, height = 480;
    if (s_hooks.screenSize) s_hooks.screenSize(width, height);
    // The scale is world units per pixel, and the result is the fraction of the screen one unit
    // covers. At width 640 and scale 0.05 that is 1/32: 20 pixels per unit, 32 units across the
    // screen. A zero size or a scale not above 0 gives 0 in place of a division by zero.
    screenScaleX = width > 0 && scale > 0.0f ? 1.0f / (float(width) * scale) : 0.0f;
    screenScaleY = height > 0 && scale > 0.0f ? 1.0f / (float(height) * scale) : 0.0f;
}

SimMiniMap::Rect SimMiniMap::MapRect() const
{
    Rect r;
    // The hook fills its arguments in the order top, left, right, bottom. Without it the rectangle
    // keeps the defaults of Rect.
    if (s_hooks.mapRectangle) s_hooks.mapRectangle(r.top, r.left, r.right, r.bottom);
    return r;
}

void SimMiniMap::Transform(float x, float y, float& sx, float& sy) const
{
    // Gives an offset from the map's centre, so callers add the centre of the rectangle
    // themselves. A player facing (1, 0) has heading -π/2, cosine 0 and sine -1: a point one unit
    // ahead lands at (0, -screenScaleY), towards the top, and one unit along (0, -1) lands at
    // (+screenScaleX, 0), to the right.
    const float dx = x - viewCentre[0], dy = y - viewCentre[1];
    sx = -(dx * headingCos - dy * headingSin) * screenScaleX;
    sy = (dx * headingSin + dy * headingCos) * screenScaleY;
}

bool SimMiniMap::Shares(const HvSimLevel* level) const
{
    // A null level on either side gives false, so callers may pass the result of LevelAt untested.
    return level && focusLevel && level->SharesLevelMap(*focusLevel);
}

HvSimLevel* SimMiniMap::LevelAt(float x, float y, float z)
{
    HvSimScene* scene = HvSimScene::Get();
    return scene ? scene->FindLevelAtPoint(HvVector3(x, y, z)) : nullptr;
}

int32_t SimMiniMap::ScriptValue(int32_t id) { return s_hooks.scriptValue ? s_hooks.scriptValue(id) : 0; }

bool SimMiniMap::ObjectivePending(const SetupDefaultPlanPoint& p) const
{
    // Done means a script value of exactly 1. Without the script hook the value is 0, and a point
    // with an objective stays pending.
    return p.associatedObjective.Length() > 0 && ScriptValue(p.scriptId) != 1;
}

// Takes world coordinates and stores two screen vertices, each with its own colour, so the two
// arrays stay in step. force skips the test for short world lengths but not the pixel test or the
// clipping.
void SimMiniMap::AddLine(float x0, float y0, float x1, float y1, int32_t colour, bool force)
{
    // A line needs two free slots: at kMaxLineVertices - 2 the last pair still fits.
    if (lineVertexCount > kMaxLineVertices - 2) {
        ++droppedLines;
        return;
    }
    // Compares squared lengths: a segment of 0.7 units gives 0.49 and is dropped, one of 0.71
    // gives 0.504 and stays.
    if (!force && (x0 - x1) * (x0 - x1) + (y0 - y1) * (y0 - y1) < 0.5f) return;
    float sx0, sy0, sx1, sy1;
    Transform(x0, y0, sx0, sy0);
    Transform(x1, y1, sx1, sy1);
    uint16_t width = 640, height = 480;
    if (s_hooks.screenSize) s_hooks.screenSize(width, height);
    // Drops a line that covers less than a pixel on both axes. Being written as a negated test, it
    // also drops coordinates that are not numbers, since their comparisons are false.
    if (!(std::fabs(sx1 - sx0) * float(width) >= 1.0f || std::fabs(sy1 - sy0) * float(height) >= 1.0f)) return;
    const float cx = (rect_.left + rect_.right) * 0.5f, cy = (rect_.top + rect_.bottom) * 0.5f;
    // The centre is added before clipping because the rectangle is given in whole-screen
    // fractions, not as offsets from its middle.
    HvVector2 a(sx0 + cx, sy0 + cy), b(sx1 + cx, sy1 + cy);
    if (!ClipSegmentToRect(a, b, HvVector2(rect_.left, rect_.top), HvVector2(rect_.right, rect_.bottom))) return;
    lineVertices[lineVertexCount] = HvVector3(a.x, a.y, 0.0f);
    lineColours[lineVertexCount++] = colour;
    lineVertices[lineVertexCount] = HvVector3(b.x, b.y, 0.0f);
    lineColours[lineVertexCount++] = colour;
}

void SimMiniMap::AddDebugSegment(const HvVector3& a, const HvVector3& b)
{
    // Segments are kept as world positions and projected only in DrawDebugSegments. A segment that
    // no longer fits as a pair is left out.
    if (debugSegmentCount >= kMaxDebugVertices - 1) return;
    debugSegments[debugSegmentCount++] = a;
    debugSegments[debugSegmentCount++] = b;
}

void SimMiniMap::AdvanceWaypoint(const HvVector3& view)
{
    SetupFileDefaultPlanEntry* plan = FirstPlan();
    if (!plan || currentWaypoint < 0) return;
    int32_t i = 0;
    for (SetupDefaultPlanPoint& p : plan->points) {
        // After the increment i is the index of the following point. The walk goes on past the
        // current waypoint, so coming near a later point skips those between: with waypoint 2 and
        // the viewer beside point 4, it becomes 5.
        if (i++ < currentWaypoint) continue;
        if (p.associatedObjective.Length() > 0) {
            if (ScriptValue(p.scriptId) != 1) {
                // The caption is fetched only while empty, so the text is not asked for again on
                // each update. A pending objective also ends the walk, and the waypoint cannot
                // move past it.
                if (caption.Length() == 0 && s_hooks.scriptText) caption = s_hooks.scriptText(p.scriptId);
                return;
            }
            caption = HvWString();
        }
        // The point after it; past the last point the plan has none.
        if (SquaredDistance3(view, SetupToWorld(p.position)) < 4.0f) currentWaypoint = i < plan->points.Count() ? i : -1;
    }
}

void SimMiniMap::Update()
{
    // Cleared before the return below, so that without a player the map is left empty and does not
    // show the last lines and markers.
    lineVertexCount = 0;
    markerCount = 0;
    debugView = SimHuman::debugMode8086 ? 1 : 0;
    OrlSimController* player = s_hooks.playerHuman ? s_hooks.playerHuman() : nullptr;
    if (!player) return;
    SetupFileDefaultPlanEntry* plan = FirstPlan();
    // The "none" position is the point count; a plan without points stays none.
    if (plan && currentWaypoint < 0 && plan->points.Count() > 0) currentWaypoint = 0;
    // From here to focusHuman the view is set up. The drawing calls read these fields and must
    // come after; ScreenScales runs each time because a zoom message changes only the scale.
    ScreenScales();
    rect_ = MapRect();
    const HvVector3 view = CameraViewPosition(sim_);
    viewCentre[0] = view.x;
    viewCentre[1] = view.y;
    const HvVector3* f = player->GetOrientation();
    // The quarter turn puts the facing direction at the top of the map and not at its side.
    heading = (f ? MapAngle(f->x, f->y) : 0.0f) - kHalfPi;
    headingCos = std::cos(heading);
    headingSin = std::sin(heading);
    // A width in screen fractions, so markers grow and shrink with the zoom.
    markerRadius = player->collisionRadius * screenScaleX;
    focusLevel = player->level;
    focusHuman = player;
    AdvanceWaypoint(view);
    DrawRooms();
    DrawZones();
    DrawPlanRoute();
    DrawHumans();
    if (debugView) {
        DrawDebugSegments();
        // Segments gather until a debug draw or ResetMap empties the list.
        debugSegmentCount = 0;
    }
    MarkThreatSectors();
    // The peak lasts over updates, while the count of dropped lines starts again each time.
    droppedLinesPeak = std::max(droppedLinesPeak, droppedLines);
    droppedLines = 0;
}

void SimMiniMap::DrawRooms()
{
    HvSimScene* scene = HvSimScene::Get();
    if (!scene || !focusLevel) return;
    const float w = rect_.right - rect_.left, h = rect_.bottom - rect_.top;
    for (HvSimRoom* room : scene->rooms) {
        if (!room) continue;
        const HvVector3& mn = room->box.min;
        const HvVector3& mx = room->box.max;
        if (mn.x > mx.x || mn.y > mx.y) continue; // an empty box places nothing
        // All four corners are projected because the turned box no longer lies along the screen
        // axes; their smallest and largest values bound it.
        const float xs[4] = {mn.x, mx.x, mx.x, mn.x}, ys[4] = {mn.y, mn.y, mx.y, mx.y};
        float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
        for (int32_t c = 0; c < 4; ++c) {
            float sx, sy;
            Transform(xs[c], ys[c], sx, sy);
            left = c == 0 ? sx : std::min(left, sx);
            right = c == 0 ? sx : std::max(right, sx);
            top = c == 0 ? sy : std::min(top, sy);
            bottom = c == 0 ? sy : std::max(bottom, sy);
        }
        // Offsets are measured from the centre, where the visible part reaches only w/2 and h/2
        // each way. Testing against the full size is a coarse cut with some margin; AddLine does
        // the exact clipping.
        if (right < -w || left > w || bottom < -h || top > h) continue;
        for (HvSimLevel* level : room->levels) {
            if (Shares(level)) DrawLevel(*room, *level);
        }
    }
}

void SimMiniMap::DrawLevel(HvSimRoom&, HvSimLevel& level)
{
    if (HvRoomGeometryStore* store = level.geometry) {
        for (uint16_t index : level.wallIndices) {
            // An index past the end of the store is skipped.
            if (index >= store->walls.Count()) continue;
            const HvWall& wall = store->walls[index];
            if (wall.flags & 0x20) continue;
            AddLine(wall.extent.footStart.x, wall.extent.footStart.y, wall.extent.footEnd.x, wall.extent.footEnd.y,
                    kWallColour, false);
        }
    }
    if (level.name.Contains("stairs") || level.name.Contains("ramp")) DrawStairMarkers(level);
    for (HvTransitionLine* line : level.transitionLines) {
        // Only kinds 0 and 1 are drawn as passages, while DrawStairMarkers marks lines of any
        // kind.
        if (!line || line->kind > 1) continue;
        AddLine(line->endA.x, line->endA.y, line->endB.x, line->endB.y,
                line->kind == 0 ? kPassage0Colour : kPassage1Colour, false);
    }
}

void SimMiniMap::DrawStairMarkers(HvSimLevel& level)
{
    // About 0.74. The marker is a triangle on the middle of the line, its tip 0.74 above and its
    // base 0.6 below, 1.2 wide. It follows the world axes, not the direction of the line, and its
    // sides are long enough to pass the length test in AddLine.
    const float h = (std::sqrt(5.0f) - 1.0f) * 0.6f;
    for (HvTransitionLine* line : level.transitionLines) {
        if (!line) continue;
        const float mx = (line->endA.x + line->endB.x) * 0.5f, my = (line->endA.y + line->endB.y) * 0.5f;
        AddLine(mx, my + h, mx + 0.6f, my - 0.6f, kStairColour, false);
        AddLine(mx, my + h, mx - 0.6f, my - 0.6f, kStairColour, false);
        AddLine(mx - 0.6f, my - 0.6f, mx + 0.6f, my - 0.6f, kStairColour, false);
    }
}

void SimMiniMap::DrawZones()
{
    SetupFile* setup = CurrentSetup();
    if (!setup) return;
    if (s_hooks.missionSelected && s_hooks.missionSelected()) {
        for (const ZoneHighlight& z : zoneHighlights) {
            for (int32_t i = 0; i < setup->zones.Count(); ++i) {
                // The first zone with the id is drawn and the search ends. An id the setup does
                // not have draws nothing.
                if (uint32_t(setup->zones[i].vaskId) != z.zoneId) continue;
                // Value 0 means the plain zone colour; other values count up from kHighlightBase.
                DrawZone(setup->zones[i], z.value ? int32_t(z.value + kHighlightBase) : kZoneColour);
                break;
            }
        }
        return;
    }
    for (int32_t i = 0; i < setup->zones.Count(); ++i) {
        // With no mission selected, only the first extraction zone is shown.
        if (!setup->zones[i].extraction) continue;
        DrawZone(setup->zones[i], kZoneColour);
        return;
    }
}

void SimMiniMap::DrawZone(const SetupFileZoneEntry& zone, int32_t colour)
{
    if (zone.type != 0) return;
    const HvVector3 a = SetupToWorld(zone.corner0), b = SetupToWorld(zone.corner1);
    const float x0 = a.x, y0 = a.y, x1 = b.x, y1 = b.y;
    // The level under the middle of the zone decides for the whole outline. The point is raised
    // 0.1 above the higher corner so that it lies over the floor.
    if (!Shares(LevelAt((x0 + x1) * 0.5f, (y0 + y1) * 0.5f, std::max(a.z, b.z) + 0.1f))) return;
    AddLine(x0, y0, x0, y1, colour, false);
    AddLine(x0, y0, x1, y0, colour, false);
    AddLine(x1, y1, x1, y0, colour, false);
    AddLine(x1, y1, x0, y1, colour, false);
}

void SimMiniMap::DrawPlanRoute()
{
    SetupFileDefaultPlanEntry* plan = FirstPlan();
    if (!plan || currentWaypoint < 0 || currentWaypoint >= plan->points.Count()) return;
    if (!s_hooks.planShownOnMap || !s_hooks.planShownOnMap()) return;
    float px = viewCentre[0], py = viewCentre[1];
    HvSimLevel* previous = focusLevel;
    int32_t i = 0;
    for (SetupDefaultPlanPoint& p : plan->points) {
        if (i++ < currentWaypoint) continue;
        const HvVector3 w = SetupToWorld(p.position);
        HvSimLevel* level = LevelAt(w.x, w.y, w.z + 0.01f);
        // One end on the player's map is enough, so a leg leading to another floor is still drawn.
        if (Shares(previous) || Shares(level)) AddLine(px, py, w.x, w.y, kRouteColour, false);
        px = w.x;
        py = w.y;
        previous = level;
        // Tested after the leg is added, so the route ends at the pending objective. With waypoint
        // 1 and point 2 pending, the legs are viewer to 1 and 1 to 2.
        if (ObjectivePending(p)) break;
    }
    for (SetupDefaultPlanPoint& p : plan->points) {
        const HvVector3 w = SetupToWorld(p.position);
        // This pass starts from the first point, not the current waypoint: each pending objective
        // on this map gets a square one unit wide, even beyond the end of the route.
        if (!ObjectivePending(p) || !Shares(LevelAt(w.x, w.y, w.z + 0.01f))) continue;
        const float x = w.x, y = w.y;
        AddLine(x - 0.5f, y - 0.5f, x - 0.5f, y + 0.5f, kRouteColour, false);
        AddLine(x - 0.5f, y - 0.5f, x + 0.5f, y - 0.5f, kRouteColour, false);
        AddLine(x + 0.5f, y + 0.5f, x + 0.5f, y - 0.5f, kRouteColour, false);
        AddLine(x + 0.5f, y + 0.5f, x - 0.5f, y + 0.5f, kRouteColour, false);
    }
    dumpPlanRequested = 0;
}

bool SimMiniMap::IsProximityShown() const
{
    if (s_hooks.showsNearbyEnemies && s_hooks.showsNearbyEnemies()) return true;
    return focusHuman && s_hooks.holdsLocator && s_hooks.holdsLocator(focusHuman);
}

void SimMiniMap::DrawHumans()
{
    if (!sim_ || !focusHuman) return;
    const bool proximity = IsProximityShown();
    const HvVector3 focusPosition = *focusHuman->GetWorldPosition();
    IOrlSimController* tail = sim_->GetListTail();
    // The head and tail are end markers of the list, not soldiers: the walk starts after the one
    // and stops at the other.
    for (OrlSimController* c = static_cast<OrlSimController*>(sim_->GetListHead())->nextObject; c && c != tail;
         c = c->nextObject) {
        if (!c->IsHuman() || !c->room || c->detached || !Shares(c->level)) continue;
        // The soldier's model object answers first whether it is hidden: a
        // soldier not drawn in the world gets no marker on the map either.
        if (const HvNodeInterface* model = c->GetModelObject(); model && model->IsHidden()) continue;
        // Disabled soldiers and those with the focus soldier's index, itself included, need no
        // further test.
        bool shown = c->IsDisabled() || c->GetIndex() == focusHuman->GetIndex();
        if (!shown && proximity) {
            const HvVector3 d = *c->GetWorldPosition() - focusPosition;
            // Within 20 units in space: 19 gives 361 and shows, 20 gives 400 and does not. While
            // proximity is on, a soldier farther off is not looked up among the known positions.
            shown = d.x * d.x + d.y * d.y + d.z * d.z < 400.0f;
        } else if (!shown) {
            HvVector3 known;
            float age = 0.0f;
            shown = sim_->FindKnownObjectPosition(c, focusHuman->GetIndex(), known, age) == 1;
        }
        if (shown) AddHumanMarker(*c);
    }
}

void SimMiniMap::AddHumanMarker(OrlSimController& human)
{
    if (markerCount >= kMaxMarkers) return;
    const HvVector3* p = human.GetWorldPosition();
    float sx, sy;
    Transform(p->x, p->y, sx, sy);
    sx += (rect_.left + rect_.right) * 0.5f;
    sy += (rect_.top + rect_.bottom) * 0.5f;
    // Only the centre of the marker is tested. One outside the rectangle is left out, not moved to
    // the edge.
    if (sx < rect_.left || sx > rect_.right || sy < rect_.top || sy > rect_.bottom) return;
    int32_t kind = kEnemy;
    // The focus soldier is told by address, since teammates share its index; this test must
    // therefore come first.
    if (&human == focusHuman) kind = kFocus;
    else if (focusHuman && human.GetIndex() == focusHuman->GetIndex()) kind = kTeammate;
    else if (human.QueryStateD()) kind = kEnemyStateD;
    // Added to the kind found above, so each kind has its own disabled form.
    if (human.IsDisabled()) kind += kDisabled;
    markerPositions[markerCount] = HvVector3(sx, sy, 0.0f);
    markerKinds[markerCount++] = kind;
}

void SimMiniMap::MarkThreatSectors()
{
    // Cleared before the early return, so marks from the last update do not stay.
    std::fill(threatSectors.get(), threatSectors.get() + kSectors, uint8_t(0));
    if (!sim_ || !focusHuman) return;
    IOrlSimController* tail = sim_->GetListTail();
    for (OrlSimController* c = static_cast<OrlSimController*>(sim_->GetListHead())->nextObject; c && c != tail;
         c = c->nextObject) {
        // Unlike the markers, the sectors ask neither for a shared level nor for distance or a
        // known position.
        if (!c->IsInWorld() || c->GetIndex() == focusHuman->GetIndex() || c->IsDisabled() || c->QueryStateD())
            continue;
        const HvVector3* p = c->GetWorldPosition();
        MarkSector(p->x - viewCentre[0], p->y - viewCentre[1]);
    }
}

void SimMiniMap::MarkSector(float dx, float dy)
{
    // The offsets add up to 78.75 degrees and centre sector 0 on the facing direction. For heading
    // -90 degrees, an enemy straight ahead at (1, 0) gives 0 + 90 - 78.75 = 11.25, the middle of
    // sector 0; one to the right at (0, -1) gives 101.25, sector 4. The numbers run clockwise.
    float b = MapAngle(dx, dy) - heading - kSector * 0.5f - kSector - kHvPi * 0.25f;
    // Bounded: an angle far outside the circle (a broken heading) marks nothing.
    for (int32_t n = 0; b > kTwoPi && n < 64; ++n) b -= kTwoPi;
    for (int32_t n = 0; b < 0.0f && n < 64; ++n) b += kTwoPi;
    for (int32_t i = 0; i < kSectors; ++i) {
        if (b < float(i + 1) * kSector) {
            threatSectors[i] = 1;
            return;
        }
    }
}

void SimMiniMap::DrawDebugSegments()
{
    // Ends are stored in pairs, hence the step of two. Levels are looked up 0.1 above each end,
    // and one end on the player's map is enough.
    for (int32_t i = 0; i + 1 < debugSegmentCount; i += 2) {
        const HvVector3& a = debugSegments[i];
        const HvVector3& b = debugSegments[i + 1];
        HvSimLevel* la = LevelAt(a.x, a.y, a.z + 0.1f);
        HvSimLevel* lb = LevelAt(b.x, b.y, b.z + 0.1f);
        if (!la || !lb) return;
        if (Shares(la) || Shares(lb)) AddLine(a.x, a.y, b.x, b.y, kDebugColour, false);
    }
}

void SimMiniMap::ZoomMapIn(HvGameMessage* message)
{
    // A smaller scale is a closer view. The last step allowed is from 0.06 to 0.04; below 0.06 the
    // message changes nothing. A true first parameter makes the handler ignore the message.
    if (!ParamFlag(message, 0) && scale >= 0.06f) scale = scale * 0.6666666666666666f;
}

void SimMiniMap::ZoomMapOut(HvGameMessage* message)
{
    // Undoes one step of ZoomMapIn apart from rounding. A scale of 1 can still grow to 1.5, and
    // above 1 it stays.
    if (!ParamFlag(message, 0) && scale <= 1.0f) scale = scale * 1.5f;
}

void SimMiniMap::ResetMap(HvGameMessage*)
{
    // -1 stands for no waypoint; the next Update with a player starts again at point 0 if the plan
    // has points.
    currentWaypoint = -1;
    caption = HvWString();
    scale = kStartScale;
    zoneHighlights.clear();
    lineVertexCount = 0;
    markerCount = 0;
    debugSegmentCount = 0;
}

void SimMiniMap::SelectWaypoint(HvGameMessage* message)
{
    SetupFileDefaultPlanEntry* plan = FirstPlan();
    if (!plan || !message || message->GetParamCount() < 1) return;
    OrlObjectMgr* objects = OrlObjectMgr::Existing();
    OrlSimController* target =
        objects ? objects->FindSimController(static_cast<int32_t>(message->GetParamU32(0))) : nullptr;
    if (!target || !target->level) return;
    // The focus must change before the scan, because Shares compares with focusLevel. The next
    // Update with a player sets both fields back to that player.
    focusHuman = target;
    focusLevel = target->level;
    const HvVector3 p = *target->GetWorldPosition();
    int32_t best = currentWaypoint;
    // A squared distance: points 1000 units away or more are not picked on nearness, and if
    // nothing is picked the waypoint stays as it was.
    float bestDistance = 1000000.0f;
    // From the last point to the first.
    std::vector<SetupDefaultPlanPoint*> points;
    points.reserve(size_t(plan->points.Count()));
    for (SetupDefaultPlanPoint& q : plan->points) points.push_back(&q);
    for (int32_t i = int32_t(points.size()) - 1; i >= 0; --i) {
        const SetupDefaultPlanPoint& q = *points[size_t(i)];
        const HvVector3 w = SetupToWorld(q.position);
        HvSimLevel* level = LevelAt(w.x, w.y, w.z + 0.01f);
        const float d = SquaredDistance3(p, w);
        // A pending objective replaces any later point, however near, so the choice cannot lie
        // beyond the first pending one. With point 2 pending and the soldier beside point 4, the
        // result is 2, unless point 0 or 1 is nearer than point 2 and on a shared level.
        if (ObjectivePending(q)) {
            best = i;
            bestDistance = d;
        }
        if (Shares(level) && d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    currentWaypoint = best;
}

void SimMiniMap::ShowZone(HvGameMessage* message)
{
    if (!message || message->GetParamCount() < 3) return;
    const uint32_t id = message->GetParamU32(0), value = message->GetParamU32(2);
    for (ZoneHighlight& z : zoneHighlights) {
        if (z.zoneId != id) continue;
        // One entry per id here: showing zone 7 with value 3 and then with 0 keeps 3. Parameter 1
        // is not read.
        if (value != 0) z.value = value;
        return;
    }
    zoneHighlights.push_back(ZoneHighlight{id, value});
}

void SimMiniMap::HideZone(HvGameMessage* message)
{
    if (!message || message->GetParamCount() < 1) return;
    const uint32_t id = message->GetParamU32(0);
    auto it = std::find_if(zoneHighlights.begin(), zoneHighlights.end(),
                           [id](const ZoneHighlight& z) { return z.zoneId == id; });
    if (it != zoneHighlights.end()) zoneHighlights.erase(it);
}

void SimMiniMap::Write(std::ostream& out) const
{
    SetupFileDefaultPlanEntry* plan = FirstPlan();
    int32_t index = 0;
    // No waypoint is written as the point count, which Read turns back to -1: for a plan of five
    // points, -1 is stored as 5. Without a plan 0 is written. The order of the fields must match
    // Read.
    if (plan) index = currentWaypoint < 0 || currentWaypoint >= plan->points.Count() ? plan->points.Count()
                                                                                     : currentWaypoint;
    WriteLE(out, index);
    WriteLE(out, scale);
    WriteLE(out, static_cast<int32_t>(zoneHighlights.size()));
    for (const ZoneHighlight& z : zoneHighlights) {
        WriteLE(out, z.zoneId);
        WriteLE(out, z.value);
    }
}

void SimMiniMap::Read(std::istream& in)
{
    int32_t index = 0, count = 0;
    float readScale = 0.0f;
    if (!ReadLE(in, index) || !ReadLE(in, readScale) || !ReadLE(in, count)) {
        in.setstate(std::ios::failbit);
        return;
    }
    // Each highlight is 8 bytes: a count the stream cannot hold is damage.
    const std::streampos here = in.tellg();
    // Stays -1 when the stream cannot tell its position, and the size check below is then passed
    // over.
    std::streamoff left = -1;
    if (here != std::streampos(-1)) {
        in.seekg(0, std::ios::end);
        left = in.tellg() - here;
        in.seekg(here);
    }
    // The check comes before the reserve, so a damaged count does not ask for a huge block: a
    // count of 3 needs 24 bytes, and with 20 left the read fails.
    if (count < 0 || (left >= 0 && std::streamoff(count) * 8 > left) || !std::isfinite(readScale)) {
        in.setstate(std::ios::failbit);
        return;
    }
    // The pairs are gathered apart and the members set only at the end, so a failed read leaves
    // the map as it was.
    std::vector<ZoneHighlight> pairs;
    pairs.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        ZoneHighlight z;
        if (!ReadLE(in, z.zoneId) || !ReadLE(in, z.value)) {
            in.setstate(std::ios::failbit);
            return;
        }
        pairs.push_back(z);
    }
    // Without a plan there is no range to check the index against, and the waypoint keeps its
    // value.
    if (SetupFileDefaultPlanEntry* plan = FirstPlan())
        currentWaypoint = index >= 0 && index < plan->points.Count() ? index : -1;
    scale = readScale;
    // Added to the highlights already held; ResetMap is what empties the list.
    zoneHighlights.insert(zoneHighlights.end(), pairs.begin(), pairs.end());
}
