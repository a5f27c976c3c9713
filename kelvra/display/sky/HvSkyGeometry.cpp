// The meshes the sky makes in code (the quads and the fog layer), the matrix
// that turns a quad towards the camera and the texel lookup of cloud cover.
#include "display/sky/HvSky.h"

#include <cmath>

#include "foundation/HvQuaternion.h"
#include "foundation/HvRandom.h"
#include "render/device/HvRenderDevice.h"
#include "render/states/HvRenderState.h"
#include "render/states/HvRenderStateSet.h"
#include "render/surfaces/HvSurface.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMeshPart.h"
#include "scene/geometry/HvModelCache.h"

namespace {

// Builds the sky's meshes in code and holds the maths that places and samples them. MakeQuad and
// MakeFogLayer follow one path: take a node from NewMesh, fill positions and a single part, add
// the part, attach the device's render states, and let Finish compute what depends on the
// geometry. Without a render device the mesh is still built, only without states. FacingMatrix
// turns quads towards the camera, and SampleTexel reads the cloud texture for the sun's
// visibility.
HvGeometryNode* NewMesh()
{
    if (HvModelCache* cache = HvModelCache::Get()) return cache->CreateGeometryNode();
    // No cache: the node's only owner is the tree it goes into.
    auto* node = new HvGeometryNode;
    // SetFogLayerRadius takes one count off and deletes the node at zero when there is no cache,
    // so the count has to start at 1.
    node->refCount = 1;
    return node;
}

// A null state is skipped, so callers can pass on what the device returns without checking it.
void AddState(HvGeometryNode& node, HvRenderState* state)
{
    if (state && node.stateSet) node.stateSet->AddState(state);
}

HvVertexColour Vertex(const HvColor& c) { return {c.red, c.green, c.blue, c.alpha}; }

// Has to run after AddPart, since it walks the node's parts, and after the positions are filled,
// since planes and bounds are worked out from them.
void Finish(HvGeometryNode& node)
{
    for (HvMeshPart* part : node.parts) node.ComputeFacePlanes(*part);
    node.UpdateBounds();
    node.UpdateTransform();
}

} // namespace

// w and h are half extents, so the quad measures 2w by 2h around the origin. axis names the
// normal: for 0 the width runs along y and the height along z, for 1 along x and z, for 2 along x
// and y. FacingMatrix turns local x, so a quad it is to aim needs axis 0.
HvGeometryNode* HvSky::MakeQuad(float w, float h, int32_t axis, const HvString& texture, const HvColor& colour)
{
    HvGeometryNode* node = NewMesh();
    node->positions.SetSize(4);
    auto* part = new HvMeshPart;
    part->SetVertexCount(4);
    part->SetFaceCount(2);
    HvVector3 normal, corner[4];
    switch (axis) {
    case 0:
        normal = {1, 0, 0};
        corner[0] = {0, -w, -h}, corner[1] = {0, w, -h}, corner[2] = {0, w, h}, corner[3] = {0, -w, h};
        break;
    case 1:
        normal = {0, 1, 0};
        corner[0] = {-w, 0, -h}, corner[1] = {w, 0, -h}, corner[2] = {w, 0, h}, corner[3] = {-w, 0, h};
        break;
    case 2:
        normal = {0, 0, 1};
        corner[0] = {-w, -h, 0}, corner[1] = {w, -h, 0}, corner[2] = {w, h, 0}, corner[3] = {-w, h, 0};
        break;
    default: // never passed: no corners
        break;
    }
    // v runs against the height: the corners at -h get 1 and those at +h get 0, which puts v = 0
    // at the upper edge.
    static const float kUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int32_t i = 0; i < 4; ++i) {
        node->positions[i] = corner[i];
        part->SetPositionIndex(i, uint32_t(i));
        part->SetVertexIndex(i, uint32_t(i));
        part->SetNormal(i, normal);
        part->SetTexCoord(i, kUV[i][0], kUV[i][1], 0);
    }
    part->SetColourAll(Vertex(colour));
    HvMeshFace faces[2];
    faces[0].corner[0] = 0, faces[0].corner[1] = 1, faces[0].corner[2] = 2;
    faces[1].corner[0] = 0, faces[1].corner[1] = 2, faces[1].corner[2] = 3;
    part->Faces()[0] = faces[0];
    part->Faces()[1] = faces[1];
    node->AddPart(part);

    if (HvRenderDevice* device = HvRenderDevice::Get()) {
        AddState(*node, device->GetState10(1, HvColor::White, 1.0f));
        AddState(*node, device->GetState6(0));
        if (HvSurfaceMgr* surfaces = device->GetSurfaceMgr()) {
            if (HvSurface* surface = surfaces->AcquireSurface(texture, 2, 1)) {
                AddState(*node, device->GetState9(surface, 4, 0, 1));
                // The extra state is added only for an image whose first flag is set, with both
                // values taken from that image.
                if (!surface->images.empty() && surface->images[0].properties.flags[0]) {
                    const HvImageProperties& p = surface->images[0].properties;
                    AddState(*node, device->GetState0(0, p.wordB, p.wordC));
                }
                // Gives back the reference taken by AcquireSurface; whatever reads the surface has
                // to stay above this line.
                surfaces->ReleaseSurface(surface);
            }
        }
        AddState(*node, device->GetState11(0, 3, 0, 0, 0));
    }
    Finish(*node);
    return node;
}

HvGeometryNode* HvSky::MakeFogLayer() const
{
    // Other numbers below depend on these two: 30 degrees is 360 / 12, the divisor 8 is kRows - 1,
    // and the seam's u of 24 is 2 * kColumns. Change them together.
    constexpr int32_t kColumns = 12, kRows = 9;
    const float R = fogLayerRadius, H = fogLayerHalfHeight;
    HvGeometryNode* node = NewMesh();
    node->positions.SetSize(kColumns * kRows);
    auto* part = new HvMeshPart;
    // 108 vertices on the cylinder plus 9 for the seam make 117; 12 columns of 8 cells with two
    // triangles each make 192 faces.
    part->SetVertexCount(kColumns * kRows + kRows);
    part->SetFaceCount(kColumns * (kRows - 1) * 2);
    for (int32_t c = 0; c < kColumns; ++c) {
        const double a = double(c) * 30.0 * kPi / 180.0;
        const float ca = float(std::cos(a)), sa = float(std::sin(a));
        for (int32_t r = 0; r < kRows; ++r) {
            const int32_t k = c * kRows + r;
            const float t = float(r) / 8.0f;
            // Rows climb from -H to +H. Column 3, row 4 is vertex 31, at 90 degrees and half
            // height: (0, R, 0).
            node->positions[k] = HvVector3(R * ca, R * sa, -H + float(r) * (2.0f * H / 8.0f));
            HvColor colour = fogColour;
            // Nearly opaque over most of the height, then fading to nothing at the top: about
            // 0.995 at row 4, 0.91 at row 6, 0.64 at row 7 and 0 at row 8.
            colour.alpha = r == 0 ? 1.0f : float(std::tanh(6.0 * (1.0 - double(t))));
            part->SetPositionIndex(k, uint32_t(k));
            part->SetVertexIndex(k, uint32_t(k));
            // Points inwards, as the layer is seen from inside.
            part->SetNormal(k, HvVector3(-ca, -sa, 0));
            part->SetColour(k, Vertex(colour));
            part->SetTexCoord(k, float(2 * c), 1.0f - t, 0);
        }
    }
    // The seam: column 0 again with u = 24, so the last quads wrap without a jump.
    for (int32_t r = 0; r < kRows; ++r) {
        const int32_t k = kColumns * kRows + r;
        // Reuses column 0's position, so the seam cannot open; only the texture coordinate
        // differs. Normal and colour are copied from column 0, so this loop has to follow the one
        // above.
        part->SetPositionIndex(k, uint32_t(r));
        part->SetVertexIndex(k, uint32_t(k));
        part->SetNormal(k, part->GetNormal(r));
        part->SetColour(k, part->GetColour(r));
        part->SetTexCoord(k, 24.0f, 1.0f - float(r) / 8.0f, 0);
    }
    // Column 12 stands for the seam: corner(12, 3) is vertex 111, not a thirteenth column, while
    // corner(11, 3) is the ordinary vertex 102.
    const auto corner = [&](int32_t c, int32_t r) -> uint32_t {
        return uint32_t(c == kColumns ? kColumns * kRows + r : c * kRows + r);
    };
    int32_t f = 0;
    for (int32_t c = 0; c < kColumns; ++c) {
        for (int32_t r = 0; r + 1 < kRows; ++r) {
            HvMeshFace& a = part->Faces()[f++];
            a.corner[0] = corner(c, r), a.corner[1] = corner(c, r + 1), a.corner[2] = corner(c + 1, r);
            HvMeshFace& b = part->Faces()[f++];
            b.corner[0] = corner(c, r + 1), b.corner[1] = corner(c + 1, r + 1), b.corner[2] = corner(c + 1, r);
        }
    }
    node->AddPart(part);
    if (HvRenderDevice* device = HvRenderDevice::Get()) {
        AddState(*node, device->GetState10(1, HvColor::White, 1.0f));
        if (HvRenderState* depth = device->GetState11(1, 3, 0, 0, 0)) {
            depth->locked = 1;
            AddState(*node, depth);
        }
        AddState(*node, device->GetState0(0, 2, 3));
    }
    Finish(*node);
    return node;
}

// The local rotation a node takes for q: the engine's FromQuaternion gives the
// row-vector form, so its transpose is the matrix a node applies as
// localRotation x v, turning local x where q turns it.
HvMatrix3 HvSkyRotationMatrix(const HvQuaternion& q)
{
    HvMatrix3 m;
    m.FromQuaternion(q);
    m.Transpose();
    return m;
}

// Turns local x towards the camera for a quad at p, measured from the camera. It goes in two
// steps, first about the vertical and then tipping up or down, so that the quad does not lean
// sideways as a single shortest turn could make it. For p = (0, 600, 800), x goes to (0, -1, 0)
// and then to (0, -0.6, -0.8).
HvMatrix3 HvSky::FacingMatrix(const HvVector3& p, bool randomRoll)
{
    HvVector3 h(-p.x, -p.y, 0.0f);
    const float length = std::sqrt(h.x * h.x + h.y * h.y);
    // Straight above or below the camera there is no horizontal direction:
    // the quad then faces along -x before it is tipped towards the camera.
    h = length > 0.0f ? HvVector3(h.x / length, h.y / length, 0.0f) : HvVector3(-1.0f, 0.0f, 0.0f);
    const HvQuaternion q1 = HvQuaternionFromTwoVectors(HvVector3(1, 0, 0), h);
    const HvQuaternion q2 = HvQuaternionFromTwoVectors(h, HvVector3(-p.x, -p.y, -p.z));
    HvQuaternion qr; // the default is the identity (SetIdentity is not)
    // A half turn about local x, applied before the other two, swaps opposite corners of the quad
    // and leaves its facing alone, so one texture gives two looks.
    if (randomRoll) qr = HvQuaternion(HvVector3(1, 0, 0), g_HvRandom.NextBool() ? 0.0f : kPi);
    return HvSkyRotationMatrix((q2 * q1) * qr);
}

HvColor HvSky::SampleTexel(float u, float v, HvSurface* surface, bool)
{
    const auto fraction = [](float x) {
        // trunc keeps the sign, so negative input needs the added 1: -0.25 becomes 0.75, just as
        // 2.75 does.
        float f = x - std::trunc(x);
        if (f < 0.0f) f += 1.0f;
        return f;
    };
    u = fraction(u);
    v = fraction(v);
    // Also keeps a zero size out of the divisions below.
    if (!surface || surface->width == 0 || surface->height == 0) return HvColor::White;
    const float du = 1.0f / float(surface->width), dv = 1.0f / float(surface->height);
    // Picks the texel whose centre lies at or just below t. With n = 4 and d = 0.25, t = 0.5 gives
    // 1, and t = 0.1, before the first centre, wraps round to 3. The last line guards against an
    // index of n when t comes out as 1 by rounding.
    const auto texel = [](float t, float d, uint32_t n) {
        if (t < d / 2.0f) return n - 1;
        const uint32_t i = uint32_t((t - d / 2.0f) / d);
        return i < n ? i : n - 1;
    };
    HvColor colour = HvColor::White;
    surface->GetPixelColor(texel(u, du, surface->width), texel(v, dv, surface->height), colour);
    return colour;
}
