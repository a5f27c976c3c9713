/*
 * Draws the mini-map as a dark panel with coloured line segments, diamond markers and a border cut
 * into sectors that can turn red. Build bakes the current rectangle into the background and border
 * quads, so it has to run again whenever that rectangle changes, while lines and markers are
 * refilled on each draw from a HudMiniMapFrame. The frame is either one set on the object or one
 * taken from the simulation's map. Two game messages switch the size and the visibility, and their
 * handlers are registered by the first Build. Draw paints from back to front: panel, lines,
 * markers, border.
 */
#include "ui/hud/HudMiniMap.h"

#include <algorithm>
#include <cmath>

#include "display/IOrlHudObjects.h"
#include "foundation/HvGeometry2D.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "framework/IOrlSimulationMgr.h"
#include "multiplayer/OrlRulesMgr.h"
#include "render/device/HvRenderDevice.h"
#include "render/states/HvRenderStateSet.h"
#include "scene/camera/HvCamera.h"
#include "scene/primitives/HvSpriteListNode.h" // HvCapturedStates
#include "sim/SimMiniMap.h"
#include "ui/game/OrlRootContainer.h"
#include "ui/OrlUIMgr.h"
#include "ui/components/HvColorTable.h"
#include "ui/hud/HudQuads.h"

// The frame borrows the map's arrays without copying them, so it must not outlive the map or a
// reallocation of those arrays.
HudMiniMapFrame HudMiniMapFrame::From(const SimMiniMap& map)
{
    HudMiniMapFrame f;
    f.lines = map.lineVertices.get();
    f.lineColours = map.lineColours.get();
    // A count outside the array's capacity is cut to it and a negative one becomes 0, so the draw
    // loops can trust the count.
    f.lineCount = std::clamp(map.lineVertexCount, 0, SimMiniMap::kMaxLineVertices);
    f.markers = map.markerPositions.get();
    f.markerColours = map.markerKinds.get();
    f.markerCount = std::clamp(map.markerCount, 0, SimMiniMap::kMaxMarkers);
    f.markerHalfSize = map.markerRadius;
    f.fullScreen = map.fullScreenRequest;
    f.sectors = map.threatSectors.get();
    return f;
}

namespace {

// Half the thickness of a border piece, in the units of the rectangle; strips are also shortened
// by it at each end, which leaves a gap of 0.004 between neighbours on one edge.
constexpr float kHalfWidth = 0.002f;
// The border mesh holds one strip per sector first and the four corner pieces after them; a quad's
// first vertex is 4 times its number.
constexpr uint32_t kCornerQuad = HudMiniMap::kSectors;

// The HUD's shared states for a line list: alpha blend, no depth test, no
// fog, and the neutral tint through which the vertex colours pass.
void LineStates(HvLineListNode& node)
{
    // The set is created once per node and kept; without a binding the node stays without states
    // and nothing below is added.
    if (!node.stateSet)
        if (HvStateSetBinding* binding = HvGraphNode::StateSetBinding()) {
            HvRenderStateSet* set = binding->Create();
            binding->AddRef(set);
            binding->ResetStates(set);
            node.stateSet = set;
        }
    HvRenderDevice* device = HvRenderDevice::Get();
    if (!device || !node.stateSet) return;
    // Emptied first, so that a repeated call does not pile up states.
    node.stateSet->Clear();
    if (HvRenderState* blend = device->GetState0(0, 2, 3)) node.stateSet->AddState(blend);
    if (HvRenderState* depth = device->GetState11(0, 3, 1, 0, 0)) node.stateSet->AddState(depth);
    if (HvRenderState* fog = device->GetState4(0, 255, 255, 255, 0.0f, 0.0f, 1.0f)) node.stateSet->AddState(fog);
    if (HvRenderState* tint = device->GetState10(1, HvColor::White, 1.0f)) node.stateSet->AddState(tint);
}

void DrawLineList(HvLineListNode& node, HvCamera* camera)
{
    // Taking the camera's own world matrix makes the vertex positions relative to the camera, so
    // the lines stay in place on the screen as it moves.
    if (camera) std::copy_n(camera->worldMatrix, 16, node.worldMatrix);
    node.CaptureStates();
    HvCapturedStates captured(node.stateSet);
    node.Render(camera, 2);
}

// n vertices and n / 2 segments on consecutive pairs, in the node's own
// storage: shrinking keeps the capacity, so a warm map allocates nothing.
void Refill(HvLineListNode& node, uint32_t n)
{
    // The old sizes must be read before the resize, because they tell where the unnumbered
    // elements begin. Segment i joins vertices 2i and 2i + 1; with an odd n the last vertex
    // belongs to no segment.
    const size_t before = node.lines.size(), verticesBefore = node.vertices.size();
    node.vertices.resize(n);
    node.lines.resize(n / 2);
    for (size_t i = before; i < node.lines.size(); ++i)
        node.lines[i].ends[0] = uint32_t(2 * i), node.lines[i].ends[1] = uint32_t(2 * i + 1);
    // Kept vertices keep their indices; only new ones are numbered.
    for (size_t k = verticesBefore; k < n; ++k) node.vertices[k].index = uint32_t(k);
}

// k must be below the n last given to Refill; the vertex's index is left as Refill numbered it.
void Put(HvLineListNode& node, uint32_t k, const HvVector3& p, const HvColor& c)
{
    node.vertices[k].position = p;
    node.vertices[k].colour = HvVertexColour{c.red, c.green, c.blue, c.alpha};
}

} // namespace

HudMiniMap::HudMiniMap() { std::fill(std::begin(cornerIndex_), std::end(cornerIndex_), -1); }

// The handlers hold a pointer to this object, so they have to be gone before it is.
HudMiniMap::~HudMiniMap() { UnregisterHandlers(); }

int32_t HudMiniMap::RegisterHandlers()
{
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    // A second call registers nothing, which keeps one message from switching twice.
    if (!router || registered_) return 0;
    for (uint16_t id : {kMsgFullScreen, kMsgToggle})
        router->RegisterProcessor(id, new HvGameMessageHandler<HudMiniMap>(this, &HudMiniMap::HandleGameMessage), 0,
                                  true);
    registered_ = 1;
    return 0;
}

void HudMiniMap::UnregisterHandlers()
{
    if (!registered_) return;
    registered_ = 0;
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing())
        for (uint16_t id : {kMsgFullScreen, kMsgToggle}) router->UnregisterProcessor(id, this);
}

void HudMiniMap::HandleGameMessage(HvGameMessage* m)
{
    // A message acts only when its first parameter reads true, so a true and false pair switches
    // once, not there and back.
    if (!m || m->GetParamCount() < 1 || !m->GetParam(0) || !m->GetParam(0)->AsBool()) return;
    if (IOrlHudObjects::IsPeerSwitch(*m)) return;
    switch (m->GetId()) {
    case kMsgFullScreen:
        rect_ = IsFull() ? kSmall : kFull;
        // The quads hold positions of the old rectangle until they are built again.
        Build();
        break;
    case kMsgToggle: shown_ = shown_ ? 0 : 1; break;
    default: break;
    }
}

HvColor HudMiniMap::LineColor(int32_t code)
{
    static const HvColor fixed[7] = {HudColorBytes(198, 129, 51), HudColorBytes(66, 53, 192),
                                     HudColorBytes(56, 188, 185), HudColorBytes(217, 215, 9),
                                     HudColorBytes(254, 254, 254), HudColorBytes(255, 255, 0),
                                     HudColorBytes(0, 255, 0)};
    if (code >= 0 && code < 7) return fixed[code];
    static constexpr uint32_t kTableIds[5] = {17, 18, 19, 20, 3};
    // Codes 8 to 12 go through the colour table, so code 9 takes id 18 and code 12 takes id 3.
    // Code 7, codes outside 0 to 12, and table codes while there is no table come out black.
    if (code >= 8 && code <= 12) {
        HvColorTableMgr* tables = HvColorTableMgr::Existing();
        if (tables) return tables->GetColor(kTableIds[code - 8], HvColor{0, 0, 0, 1});
    }
    return HvColor{0, 0, 0, 1};
}

HvColor HudMiniMap::MarkerColor(int32_t code)
{
    static const HvColor colours[8] = {HudColorBytes(254, 254, 254), HudColorBytes(74, 204, 72),
                                       HudColorBytes(255, 0, 0),     HudColorBytes(254, 254, 254),
                                       HudColorBytes(129, 129, 129), HudColorBytes(4, 112, 24),
                                       HudColorBytes(144, 9, 6),     HudColorBytes(129, 129, 129)};
    // The mini-map makes only codes 0 to 7; anything else is drawn black.
    return code >= 0 && code < 8 ? colours[code] : HvColor{0, 0, 0, 1};
}

void HudMiniMap::Build()
{
    HudBuildQuads(background_, 1, nullptr);
    HudSetQuadRect(background_, 0, HudRect{rect_.left, rect_.top, rect_.right, rect_.bottom});
    HudSetQuadColor(background_, 0, HvColor{0, 0, 0, 0.75f});
    BuildBorder();
    // Handlers and line states are set up by the first build alone; later ones redo just the
    // quads.
    if (!built_) {
        RegisterHandlers();
        LineStates(lines_);
        LineStates(markers_);
    }
    built_ = 1;
}

// Casts a ray from the centre along both sides of each sector and clips it to the rectangle; the
// two end points bound that sector's part of the border. Ends on one edge give a single strip,
// ends on two edges give a corner made of two pieces.
void HudMiniMap::BuildBorder()
{
    HudBuildQuads(border_, kSectors + 4, nullptr);
    std::fill(std::begin(cornerIndex_), std::end(cornerIndex_), -1);
    const float pi = 3.14159265f;
    const float step = pi / 8;
    const HvVector2 c{(rect_.right - rect_.left) * 0.5f + rect_.left, (rect_.bottom - rect_.top) * 0.5f + rect_.top};
    const HvVector2 lo{rect_.left, rect_.top}, hi{rect_.right, rect_.bottom};
    // Half a step before straight up, so sector 0 is centred on the top and the rest follow
    // clockwise, y growing downwards. In a square of half side h, sector 0 runs from -101.25 to
    // -78.75 degrees and meets the top edge about 0.2h to either side of the middle. The corners
    // then fall in sectors 2, 6, 10 and 14.
    float a = -step * 0.5f - pi / 2;
    int32_t n = 0;
    for (int32_t k = 0; k < kSectors; ++k) {
        HvVector2 c0 = c, P{c.x + std::cos(a), c.y + std::sin(a)};
        HvVector2 c1 = c, Q{c.x + std::cos(a + step), c.y + std::sin(a + step)};
        ClipSegmentToRect(c0, P, lo, hi);
        ClipSegmentToRect(c1, Q, lo, hi);
        a += step;
        const float dx = P.x - Q.x, dy = P.y - Q.y;
        // U and D are the upper and lower end, W and E the left and right one, so the rectangles
        // below come out with ordered sides whichever way the sector runs.
        const HvVector2& U = P.y < Q.y ? P : Q;
        const HvVector2& D = P.y < Q.y ? Q : P;
        const HvVector2& W = P.x < Q.x ? P : Q;
        const HvVector2& E = P.x < Q.x ? Q : P;
        const uint32_t strip = uint32_t(4 * k);
        // Equal x means a vertical edge, equal y a horizontal one; the tolerance absorbs the
        // rounding of the clipping.
        if (std::fabs(dx) <= 1e-6f || std::fabs(dy) <= 1e-6f) {
            if (std::fabs(dx) < 1e-6f)
                HudSetQuadRect(border_, strip,
                               HudRect{U.x - kHalfWidth, U.y + kHalfWidth, U.x + kHalfWidth, D.y - kHalfWidth});
            else
                HudSetQuadRect(border_, strip,
                               HudRect{W.x + kHalfWidth, W.y - kHalfWidth, E.x - kHalfWidth, W.y + kHalfWidth});
            continue;
        }
        // A corner, met in the order top-right, bottom-right, bottom-left,
        // top-left: its vertical piece goes into corner piece n, the
        // horizontal one into the arc's strip.
        if (n >= 4) continue; // four corners at most; a fifth cannot happen on a rectangle
        // The first two corners lie on the right edge and the last two on the left, hence the
        // larger or the smaller x.
        const float X = n < 2 ? std::max(U.x, D.x) : std::min(U.x, D.x);
        const uint32_t piece = 4 * (kCornerQuad + uint32_t(n));
        // At the top corners the vertical piece reaches half a width above the edge to fill the
        // corner and stops short at its lower end; at the bottom corners it is the other way
        // round.
        if (n == 0 || n == 3)
            HudSetQuadRect(border_, piece, HudRect{X - kHalfWidth, U.y - kHalfWidth, X + kHalfWidth, D.y - 0.004f});
        else
            HudSetQuadRect(border_, piece, HudRect{X - kHalfWidth, U.y + 0.004f, X + kHalfWidth, D.y + kHalfWidth});
        // On the right side the left end lies on the top or bottom edge, so its y serves. On the
        // left side that end lies on the left edge, so the y comes from the lower end for the
        // bottom corner and the upper end for the top one.
        const float y = n < 2 ? W.y : (n == 2 ? std::max(P.y, Q.y) : std::min(P.y, Q.y));
        HudSetQuadRect(border_, strip, HudRect{W.x + kHalfWidth, y - kHalfWidth, E.x - kHalfWidth, y + kHalfWidth});
        // Remembered so that Draw can give both pieces of the corner the same colour.
        cornerIndex_[k] = n++;
    }
}

bool HudMiniMap::CommandModeOpen() const
{
    const HvContainer* root = root_;
    // With a fixed root the stored pointer is used even when null; otherwise the root is looked up
    // on each call.
    if (!fixedRoot_) {
        OrlUIMgr* ui = OrlUIMgr::Existing();
        root = ui ? ui->GetRootContainer() : nullptr;
    }
    if (!root) return false;
    const HvComponent* screen = root->FindComponent("COMMAND_MODE");
    return screen && screen->IsVisible();
}

bool HudMiniMap::ThreatIndicator() const
{
    // A value of 0 or more overrides the rules; a negative one asks them, and without a rules
    // manager the indicator is off.
    if (threat_ >= 0) return threat_ != 0;
    OrlRulesMgr* rules = OrlRulesMgr::Existing();
    return rules && rules->GetEffectiveThreatIndicator() != 0;
}

void HudMiniMap::Draw(HvCamera* camera)
{
    // Comes before the visibility test because the first build registers the handlers, so a hidden
    // map can still be switched on by message.
    if (!built_) Build();
    if (!shown_ || CommandModeOpen()) return;
    // Declared at this level because m may point to it until the end of the draw.
    HudMiniMapFrame game;
    const HudMiniMapFrame* m = frame_;
    if (!m) {
        IOrlSimulationMgr* sim = IOrlSimulationMgr::Existing();
        SimMiniMap* map = sim ? sim->GetMiniMap() : nullptr;
        if (map) {
            game = HudMiniMapFrame::From(*map);
            m = &game;
        }
    }
    // While the request stands a shrink by 468 is undone on the next frame.
    if (m && m->fullScreen && !IsFull()) {
        rect_ = kFull;
        Build();
    }
    HudDrawMesh(background_, camera);
    // Without a frame the panel and a border in the plain colour are still drawn.
    if (m) {
        DrawLines(*m, camera);
        DrawMarkers(*m, camera);
    }
    const bool threat = ThreatIndicator();
    for (int32_t k = 0; k < kSectors; ++k) {
        const bool red = threat && m && m->sectors && m->sectors[k] != 0;
        const HvColor& colour = red ? kThreatColour : kSectorColour;
        // Set on each draw, so a sector goes back to the plain colour once its threat has ended.
        HudSetQuadColor(border_, uint32_t(4 * k), colour);
        if (cornerIndex_[k] != -1) HudSetQuadColor(border_, 4 * (kCornerQuad + uint32_t(cornerIndex_[k])), colour);
    }
    HudDrawMesh(border_, camera);
}

void HudMiniMap::DrawLines(const HudMiniMapFrame& m, HvCamera* camera)
{
    // A frame without lines draws none; the last ones stay as they were.
    if (m.lineCount <= 0 || !m.lines || !m.lineColours) return;
    const uint32_t n = uint32_t(m.lineCount);
    Refill(lines_, n);
    // The codes' colours once a frame, not once a vertex (the table's are
    // looked up by id).
    HvColor byCode[13];
    for (int32_t c = 0; c < 13; ++c) byCode[c] = LineColor(c);
    const HvColor none = LineColor(-1);
    for (uint32_t i = 0; i < n; ++i) {
        const int32_t code = m.lineColours[i];
        Put(lines_, i, m.lines[i], code >= 0 && code < 13 ? byCode[code] : none);
    }
    DrawLineList(lines_, camera);
}

void HudMiniMap::DrawMarkers(const HudMiniMapFrame& m, HvCamera* camera)
{
    if (m.markerCount <= 0 || !m.markers || !m.markerColours) return;
    const uint32_t k = uint32_t(m.markerCount);
    // Four sides with two ends each: 3 markers take 24 vertices and 12 segments, and marker 2
    // fills vertices 16 to 23.
    Refill(markers_, 8 * k);
    const float s = m.markerHalfSize;
    for (uint32_t j = 0; j < k; ++j) {
        const HvVector3& p = m.markers[j];
        const HvColor c = MarkerColor(m.markerColours[j]);
        const HvVector3 up{p.x, p.y - s, p.z}, right{p.x + s, p.y, p.z}, down{p.x, p.y + s, p.z},
            left{p.x - s, p.y, p.z};
        // Consecutive pairs are the sides, so each tip appears twice and the last side closes at
        // the top.
        const HvVector3 diamond[8] = {up, right, right, down, down, left, left, up};
        for (uint32_t v = 0; v < 8; ++v) Put(markers_, 8 * j + v, diamond[v], c);
    }
    DrawLineList(markers_, camera);
}
