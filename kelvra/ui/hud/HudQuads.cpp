#include "ui/hud/HudQuads.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/HvFileName.h"
#include "render/device/HvRenderDevice.h"
#include "render/states/HvRenderStateSet.h"
#include "render/surfaces/HvSurface.h"
#include "scene/camera/HvCamera.h"
#include "scene/primitives/HvDynamicMeshNode.h"
#include "scene/primitives/HvSpriteListNode.h" // HvCapturedStates

HudScreen HudScreen::Current()
{
    HudScreen s;
    if (HvRenderDevice* device = HvRenderDevice::Get())
        if (device->GetWidth() > 0 && device->GetHeight() > 0) {
            s.width = device->GetWidth();
            s.height = device->GetHeight();
        }
    return s;
}

int32_t HudScaleX(const HudScreen& s) { return std::max(1, s.width / 640); }
int32_t HudScaleY(const HudScreen& s) { return std::max(1, s.height / 480); }

void HudBuildQuads(HvDynamicMeshNode& mesh, uint32_t quads, const HvString* texture)
{
    if (mesh.texSetCount < 1) mesh.texSetCount = 1;
    mesh.SetFaceCount(2 * quads);
    mesh.activeFaceCount = 2 * quads;
    mesh.SetVertexCount(4 * quads);
    for (uint32_t k = 0; k < quads; ++k) {
        const uint32_t v = 4 * k;
        const uint32_t a[3] = {v + 2, v + 3, v}, b[3] = {v + 3, v + 1, v};
        std::copy_n(a, 3, mesh.faces[2 * k].corner);
        std::copy_n(b, 3, mesh.faces[2 * k + 1].corner);
    }
    for (HvPrimitiveVertex& v : mesh.vertices) v.position = HvVector3(0, 0, 0);
    mesh.SetColourAll(HvVertexColour{1, 1, 1, 1});
    mesh.cullTest = 0; // screen space: never outside the view
    mesh.deviceDirty = 1;
    HvRenderDevice* device = HvRenderDevice::Get();
    // A mesh made before the renderer was there has no state set yet.
    if (!mesh.stateSet)
        if (HvStateSetBinding* binding = HvGraphNode::StateSetBinding()) {
            HvRenderStateSet* set = binding->Create();
            binding->AddRef(set);
            binding->ResetStates(set);
            mesh.stateSet = set; // none to release
        }
    if (!device || !mesh.stateSet) return;
    mesh.stateSet->Clear();
    if (HvRenderState* blend = device->GetState0(0, 2, 3)) mesh.stateSet->AddState(blend);
    if (HvRenderState* depth = device->GetState11(0, 3, 1, 0, 0)) mesh.stateSet->AddState(depth);
    // Fog off; its colour (white) matters only to a mode that draws fog.
    if (HvRenderState* fog = device->GetState4(0, 255, 255, 255, 0.0f, 0.0f, 1.0f)) mesh.stateSet->AddState(fog);
    // A neutral tint that keeps the vertex colours: without one the scene's
    // last tint stays in effect and the quads lose the colours that the HUD
    // gives them (mode 0 in white replaces them with white).
    if (HvRenderState* tint = device->GetState10(1, HvColor::White, 1.0f)) mesh.stateSet->AddState(tint);
    if (!texture) return;
    HvSurfaceMgr* surfaces = device->GetSurfaceMgr();
    if (!surfaces) return;
    if (HvSurface* surface = surfaces->AcquireSurface(HvFileName(texture->CStr()), 3, 1)) {
        if (HvRenderState* state = device->GetState9(surface, 4, 3, 0)) mesh.stateSet->AddState(state);
        surfaces->ReleaseSurface(surface); // the state holds its own reference
    }
}

void HudSetQuadTexRect(HvDynamicMeshNode& mesh, uint32_t first, const HudRect& uv, bool mirrorU, bool mirrorV,
                       bool swapBC, bool swapAD)
{
    float l = uv.x0, t = uv.y0, r = uv.x1, b = uv.y1;
    if (mirrorU) std::swap(l, r);
    if (mirrorV) std::swap(t, b);
    HvTexCoord A{l, t}, B{r, t}, C{l, b}, D{r, b};
    if (swapBC) std::swap(B, C);
    if (swapAD) std::swap(A, D);
    if (first + 3 >= mesh.vertices.size()) return;
    mesh.SetTexCoord(int32_t(first), A, 0);
    mesh.SetTexCoord(int32_t(first + 1), B, 0);
    mesh.SetTexCoord(int32_t(first + 2), C, 0);
    mesh.SetTexCoord(int32_t(first + 3), D, 0);
    mesh.texCoordsDirty = 1;
    mesh.deviceDirty = 1;
}

void HudSetQuadRect(HvDynamicMeshNode& mesh, uint32_t first, const HudRect& r)
{
    if (first + 3 >= mesh.vertices.size()) return;
    mesh.vertices[first].position = HvVector3(r.x0, r.y0, kHudDepth);
    mesh.vertices[first + 1].position = HvVector3(r.x1, r.y0, kHudDepth);
    mesh.vertices[first + 2].position = HvVector3(r.x0, r.y1, kHudDepth);
    mesh.vertices[first + 3].position = HvVector3(r.x1, r.y1, kHudDepth);
    mesh.deviceDirty = 1;
}

void HudSetQuadColor(HvDynamicMeshNode& mesh, uint32_t first, const HvColor& c)
{
    if (first + 3 >= mesh.vertices.size()) return;
    const HvVertexColour v{c.red, c.green, c.blue, c.alpha};
    for (uint32_t k = first; k < first + 4; ++k) mesh.SetColour(int32_t(k), v);
    mesh.coloursDirty = 1;
    mesh.deviceDirty = 1;
}

namespace {

enum class Edge { Near, Far, Centre };
} // namespace

float HudHalfPixel(float r) { return (r > 0.25f && r < 0.75f) ? 0.5f : 0.0f; }

namespace {

float Anchor(float f, Edge edge, float units, int32_t size, int32_t scale)
{
    if (size <= 0) return f;
    const double d = edge == Edge::Near ? f : (edge == Edge::Far ? 1.0 - f : 0.5 - f);
    double t = d * units;
    // A layout value meant to be on a whole unit (10/480 written as a float)
    // can land a hair below it, and the floor would then lose a whole unit.
    const double nearest = std::round(t);
    if (std::fabs(t - nearest) < 1e-3) t = nearest;
    const double w = std::floor(t);
    const float p = float(scale) * float(w) + HudHalfPixel(float(t - w));
    const float n = float(size);
    switch (edge) {
    case Edge::Near: return p / n;
    case Edge::Far: return (n - p) / n;
    case Edge::Centre: break;
    }
    return (0.5f * n - p) / n;
}

} // namespace

float HudAnchorLeft(float f, const HudScreen& s) { return Anchor(f, Edge::Near, 640, s.width, HudScaleX(s)); }
float HudAnchorRight(float f, const HudScreen& s) { return Anchor(f, Edge::Far, 640, s.width, HudScaleX(s)); }
float HudAnchorCenterX(float f, const HudScreen& s) { return Anchor(f, Edge::Centre, 640, s.width, HudScaleX(s)); }
float HudAnchorTop(float f, const HudScreen& s) { return Anchor(f, Edge::Near, 480, s.height, HudScaleY(s)); }
float HudAnchorBottom(float f, const HudScreen& s) { return Anchor(f, Edge::Far, 480, s.height, HudScaleY(s)); }
float HudAnchorCenterY(float f, const HudScreen& s) { return Anchor(f, Edge::Centre, 480, s.height, HudScaleY(s)); }

HudRect& HudRectLeftBottom(HudRect& out, const HudRect& v, const HudScreen& s)
{
    out = HudRect{HudAnchorLeft(v.x0, s), HudAnchorBottom(v.y0, s), HudAnchorLeft(v.x1, s), HudAnchorBottom(v.y1, s)};
    return out;
}

HudRect& HudRectRightBottom(HudRect& out, const HudRect& v, const HudScreen& s)
{
    out = HudRect{HudAnchorRight(v.x0, s), HudAnchorBottom(v.y0, s), HudAnchorRight(v.x1, s),
                  HudAnchorBottom(v.y1, s)};
    return out;
}

HudRect& HudRectCenter(HudRect& out, const HudRect& v, const HudScreen& s)
{
    out = HudRect{HudAnchorCenterX(v.x0, s), HudAnchorCenterY(v.y0, s), HudAnchorCenterX(v.x1, s),
                  HudAnchorCenterY(v.y1, s)};
    return out;
}

void HudDrawMesh(HvDynamicMeshNode& mesh, HvCamera* camera)
{
    if (camera) std::copy_n(camera->worldMatrix, 16, mesh.worldMatrix);
    // The display forces its fog on the device past the state record and
    // only unlocks it afterwards, so the record may believe fog is off while
    // the device still fogs: the HUD would fade to the fog colour. Turned off
    // on the device itself.
    if (HvRenderDevice* device = HvRenderDevice::Get()) {
        uint32_t mode = 0, r = 0, g = 0, b = 0;
        float start = 0, end = 0, density = 0;
        device->GetFog(mode, r, g, b, start, end, density);
        if (mode != 0) device->SetFog(0, 255, 255, 255, 0.0f, 0.0f, 1.0f);
    }
    HvCapturedStates captured(mesh.stateSet);
    mesh.Render(camera, 2);
}
