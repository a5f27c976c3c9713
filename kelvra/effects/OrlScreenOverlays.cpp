#include "effects/OrlScreenOverlays.h"

#include <algorithm>
#include <cmath>

#include "foundation/HvRandom.h"
#include "foundation/HvFileName.h"
#include "render/device/HvColor.h"
#include "render/device/HvRenderDevice.h"
#include "render/states/HvRenderStateSet.h"
#include "render/surfaces/HvSurface.h"
#include "scene/camera/HvCamera.h"
#include "scene/primitives/HvDynamicMeshNode.h"
#include "scene/primitives/HvSpriteListNode.h"

namespace {

void HalfPixel(int32_t width, int32_t height, float& hx, float& hy)
{
    hx = width > 0 ? 0.5f / float(width) : 0.0f;
    hy = height > 0 ? 0.5f / float(height) : 0.0f;
}

float Wrap(float v)
{
    const float w = v - std::floor(v);
    return w >= 1.0f || !std::isfinite(w) ? 0.0f : w;
}

} // namespace

void OrlScreenOverlays::MaskGrid(int32_t width, int32_t height, Point (&out)[9])
{
    float hx, hy;
    HalfPixel(width, height, hx, hy);
    const float xs[3] = {-hx, 0.5f - hx, 1.0f - hx};
    const float ys[3] = {-hy, 0.5f - hy, 1.0f - hy};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) out[row * 3 + col] = {xs[col], ys[row]};
}

void OrlScreenOverlays::WhiteOutQuad(int32_t width, int32_t height, Point (&out)[4])
{
    float hx, hy;
    HalfPixel(width, height, hx, hy);
    out[0] = {-hx, -hy};
    out[1] = {1.0f + hx, -hy};
    out[2] = {1.0f + hx, 1.0f + hy};
    out[3] = {-hx, 1.0f + hy};
}

float OrlScreenOverlays::WhiteOutAlpha(float level)
{
    const float w = level < 0.0f ? 0.0f : (level > 1.0f ? 1.0f : level);
    const float k = 1.0f - w;
    return 1.0f - k * k * k;
}

bool OrlScreenOverlays::StepNoise(float gameTime, HvRandom& random)
{
    if (gameTime - noiseTime < kNoiseStep) return false;
    const float x = random.RangeFloat(-1.0f, 1.0f);
    const float y = random.RangeFloat(-1.0f, 1.0f);
    offset[0] = Wrap(offset[0] + x);
    offset[1] = Wrap(offset[1] + y);
    noiseTime = gameTime;
    return true;
}

// ---- the meshes -----------------------------------------------------------------

namespace {

// The grid's triangles, corner indices row by row (0 1 2 / 3 4 5 / 6 7 8).
constexpr uint32_t kGridFaces[8][3] = {{0, 3, 4}, {0, 4, 1}, {1, 4, 5}, {1, 5, 2},
                                       {3, 6, 7}, {3, 7, 4}, {4, 7, 8}, {4, 8, 5}};

std::unique_ptr<HvDynamicMeshNode> Grid(int32_t texSets, const HvVertexColour& colour)
{
    auto mesh = std::make_unique<HvDynamicMeshNode>();
    mesh->texSetCount = texSets;
    mesh->SetVertexCount(9);
    mesh->SetFaceCount(8);
    for (int f = 0; f < 8; ++f)
        for (int c = 0; c < 3; ++c) mesh->faces[f].corner[c] = kGridFaces[f][c];
    mesh->activeFaceCount = 8;
    // The mask image is one quarter: its inner corner (0.99, 0.99) at the
    // screen's centre, its outer edges (0.01) at the screen's edges.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const int k = row * 3 + col;
            mesh->SetTexCoord(k, col == 1 ? 0.99f : 0.01f, row == 1 ? 0.99f : 0.01f, 0);
            if (texSets > 1) mesh->SetTexCoord(k, float(col) * 4.0f, float(row) * 4.0f, 1);
        }
    mesh->SetColourAll(colour);
    mesh->cullTest = 0; // screen space: never outside the view
    return mesh;
}

// The look of an overlay: its texture (clamped, linear), white tint, no depth
// test or write, and its blend. Nothing without a device or a state set (a
// program without the renderer's state sets draws untextured).
void AddStates(HvDynamicMeshNode& mesh, const char* texture, uint32_t source, uint32_t destination)
{
    HvRenderDevice* device = HvRenderDevice::Get();
    if (!device || !mesh.stateSet) return;
    if (HvSurfaceMgr* surfaces = device->GetSurfaceMgr())
        if (HvSurface* surface = surfaces->AcquireSurface(HvFileName(texture), 2, 1)) {
            if (HvRenderState* state = device->GetState9(surface, 4, 3, 1)) mesh.stateSet->AddState(state);
            surfaces->ReleaseSurface(surface); // the state holds its own reference
        }
    if (HvRenderState* tint = device->GetState10(1, HvColor::White, 1.0f)) mesh.stateSet->AddState(tint);
    if (HvRenderState* depth = device->GetState11(0, 3, 0, 0, 0)) mesh.stateSet->AddState(depth);
    if (HvRenderState* blend = device->GetState0(0, source, destination)) mesh.stateSet->AddState(blend);
}

// The night-vision noise: one extra texture layer over the mask, "nvnoise.hvb"
// modulated (layer mode 4), wrapped, filtered, no texture transform. Its
// coordinates are the mask's second set, which the noise step moves.
void AddNoiseLayer(HvDynamicMeshNode& mesh)
{
    HvRenderDevice* device = HvRenderDevice::Get();
    if (!device || !mesh.stateSet) return;
    HvSurfaceMgr* surfaces = device->GetSurfaceMgr();
    HvSurface* noise = surfaces ? surfaces->AcquireSurface(HvFileName("nvnoise.hvb"), 2, 1) : nullptr;
    if (!noise) return;
    const uint32_t modes[1] = {4}, addressing[1] = {0}, filters[1] = {1}, transforms[1] = {uint32_t(-1)};
    if (HvRenderState* layers = device->GetState8(1, &noise, modes, addressing, filters, transforms))
        mesh.stateSet->AddState(layers);
    surfaces->ReleaseSurface(noise); // the state holds its own reference
}

} // namespace

OrlScreenOverlays::OrlScreenOverlays() = default;
OrlScreenOverlays::~OrlScreenOverlays() = default;

void OrlScreenOverlays::Build()
{
    if (IsBuilt()) return;
    nightMask_ = Grid(2, HvVertexColour{0, 1, 0, 1});
    binocMask_ = Grid(1, HvVertexColour{1, 1, 1, 1});
    whiteQuad_ = std::make_unique<HvDynamicMeshNode>();
    HvDynamicMeshNode& q = *whiteQuad_;
    q.texSetCount = 1;
    q.SetVertexCount(4);
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int k = 0; k < 4; ++k) q.SetTexCoord(k, uv[k][0], uv[k][1], 0);
    q.SetFaceCount(2);
    const uint32_t faces[2][3] = {{0, 2, 1}, {3, 2, 0}};
    for (int f = 0; f < 2; ++f)
        for (int c = 0; c < 3; ++c) q.faces[f].corner[c] = faces[f][c];
    q.activeFaceCount = 2;
    q.SetColourAll(HvVertexColour{1, 1, 1, 1});
    q.cullTest = 0;
    // The masks multiply the frame (black outside the opening); the white-out
    // blends by its alpha.
    AddStates(*nightMask_, "mask_nv.hvb", 0, 4);
    AddNoiseLayer(*nightMask_);
    AddStates(*binocMask_, "mask_binoc.hvb", 0, 4);
    AddStates(q, "white.hvb", 2, 3);
}

void OrlScreenOverlays::Release()
{
    nightMask_.reset();
    binocMask_.reset();
    whiteQuad_.reset();
}

// A screen mesh lies on the view's near plane: it takes the view's
// transform, and its device vertices are built again from the positions
// (which every frame places anew). Its states are pushed and resolved for the
// draw, as a scene walk would: an unresolved set applies nothing.
void OrlScreenOverlays::Show(HvDynamicMeshNode& mesh, HvCamera* view)
{
    mesh.deviceDirty = 1;
    if (view) std::copy_n(view->worldMatrix, 16, mesh.worldMatrix);
    HvCapturedStates captured(mesh.stateSet);
    mesh.Render(view, 2);
}

void OrlScreenOverlays::PlaceGrid(HvDynamicMeshNode& mesh, int32_t width, int32_t height)
{
    Point p[9];
    MaskGrid(width, height, p);
    for (int k = 0; k < 9; ++k) mesh.vertices[size_t(k)].position = HvVector3(p[k].x, p[k].y, kDepth);
}

void OrlScreenOverlays::Draw(HvCamera* view, int32_t width, int32_t height, bool nightVision, bool binocular,
                             float whiteOut)
{
    if (!IsBuilt()) return;
    const Mask mask = Choose(nightVision, binocular);
    if (mask == Mask::NightVision) {
        PlaceGrid(*nightMask_, width, height);
        // The noise coordinates: the grid's own plus the accumulated offset.
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                nightMask_->SetTexCoord(row * 3 + col, float(col) * 4.0f + offset[0], float(row) * 4.0f + offset[1],
                                        1);
        Show(*nightMask_, view);
    } else if (mask == Mask::Binocular) {
        PlaceGrid(*binocMask_, width, height);
        Show(*binocMask_, view);
    }
    if (whiteOut > 0.0f) {
        Point q[4];
        WhiteOutQuad(width, height, q);
        for (int k = 0; k < 4; ++k) whiteQuad_->vertices[size_t(k)].position = HvVector3(q[k].x, q[k].y, kDepth);
        whiteQuad_->SetColourAll(HvVertexColour{1, 1, 1, WhiteOutAlpha(whiteOut)});
        Show(*whiteQuad_, view);
    }
}
