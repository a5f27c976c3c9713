/*
 * Projects a texture from a light by turning local aim vectors into world vectors, then into the
 * space of a target mesh, and from there into texture coordinates. UpdateTransform supplies the
 * world vectors that BuildPlanes, BuildVolume and SetTargetSpace read. SetTargetSpace folds modes
 * 0 and 1 into linear coefficients, while mode 2 gets a fresh frame per triangle from
 * PrepareTriangle; TexCoord uses whichever was stored last. The stream methods gather their fields
 * in locals before they change the light.
 */
#include "scene/lights/HvProjectedLight.h"

#include <cmath>
#include <cstring>
#include <istream>
#include <ostream>

#include "foundation/HvMathStream.h"
#include "foundation/HvStreamIO.h"
#include "scene/camera/HvCamera.h"
#include "render/device/HvPrimitiveSubmitter.h"
#include "render/device/HvRenderDevice.h"
#include "render/states/HvRenderStateSet.h"

namespace {

HvVector3 Normalized(HvVector3 v)
{
    v.Normalize();
    return v;
}

HvPlane Through(const HvVector3& n, const HvVector3& p)
{
    HvPlane plane;
    plane.FromNormalAndPoint(n, p);
    return plane;
}

// Mᵀ·v: the target's inverse rotation.
HvVector3 Inverse(const HvMatrix3& M, const HvVector3& v)
{
    HvVector3 out;
    HvMatrix3::TransformTransposed(out, v, M);
    return out;
}

// Row i of a coefficient matrix applied to (q, 1).
float Row4(const float* m, int i, const HvVector3& q)
{
    return m[4 * i] * q.x + m[4 * i + 1] * q.y + m[4 * i + 2] * q.z + m[4 * i + 3];
}

void SetRow4(float* m, int i, const HvVector3& v, float w)
{
    m[4 * i] = v.x;
    m[4 * i + 1] = v.y;
    m[4 * i + 2] = v.z;
    m[4 * i + 3] = w;
}

// Two triangles per side wall, between corners 0 to 3 and their partners 4 to 7; the two ends stay
// open. Row t + 8 is row t in reverse order, so culling hides one side's copy at most.
constexpr uint16_t kVolumeTriangles[16][3] = {
    {0, 1, 5}, {0, 5, 4}, {3, 0, 4}, {3, 4, 7}, {2, 3, 7}, {2, 7, 6}, {1, 2, 6}, {1, 6, 5},
    {5, 1, 0}, {4, 5, 0}, {4, 0, 3}, {7, 4, 3}, {7, 3, 2}, {6, 7, 2}, {6, 2, 1}, {5, 6, 1},
};

} // namespace

HvProjectedLight::HvProjectedLight()
{
    lightType = 8;
    for (HvPlane& p : planes) p = HvPlane(0, 0, 1, 0);
}

HvProjectedLight::~HvProjectedLight() = default;

void HvProjectedLight::UpdateTransform()
{
    // Goes first so that the rotation and position read below are current. Points get P added,
    // directions are just turned, and BuildPlanes comes last because it reads the results.
    HvLight::UpdateTransform();
    const HvMatrix3& R = worldRotation;
    const HvVector3& P = worldPosition;
    auto turn = [&](const HvVector3& v) {
        HvVector3 out;
        HvMatrix3::Transform(out, R, v);
        return out;
    };
    worldDirection = turn(HvVector3::kXAxis);
    worldY = turn(HvVector3::kYAxis);
    worldZ = turn(HvVector3::kZAxis);
    worldC = P + turn(aim);
    worldF = turn(aimForward);
    worldU = turn(aimUp);
    worldS = turn(aimSide);
    worldApex = P + turn(apex);
    BuildPlanes();
}

void HvProjectedLight::BuildPlanes()
{
    const float hw = width / 2.0f;
    const float hh = height / 2.0f;
    const HvVector3& A = worldApex;
    const HvVector3& C = worldC;
    const HvVector3& F = worldF;
    if (mode == 0) {
        // The rays run from the apex to the middles of the rectangle's edges, and each side plane
        // holds one ray and that edge's direction. The factor order turns the normals inward: with
        // default axes, width 1 and the aim 1 ahead of the apex, d0 runs along (1, 0, -0.5) and
        // plane 0 faces along (0.5, 0, 1).
        const HvVector3 d0 = Normalized(C - worldS * hw - A);
        const HvVector3 d1 = Normalized(C + worldS * hw - A);
        const HvVector3 d2 = Normalized(C + worldU * hh - A);
        const HvVector3 d3 = Normalized(C - worldU * hh - A);
        planes[0] = Through(Normalized(d0.Cross(worldU)), A);
        planes[1] = Through(Normalized(worldU.Cross(d1)), A);
        planes[2] = Through(Normalized(d2.Cross(worldS)), A);
        planes[3] = Through(Normalized(worldS.Cross(d3)), A);
    } else if (mode == 1) {
        // Both n and m are at right angles to D, so the four side planes run parallel to the line
        // from apex to aim point.
        const HvVector3 D = Normalized(C - A);
        const HvVector3 n = D.Cross(worldY);
        const HvVector3 m = n.Cross(D);
        planes[0] = Through(n, C - worldZ * hw);
        planes[1] = Through(-n, C + worldZ * hw);
        planes[2] = Through(-m, C + worldY * hh);
        planes[3] = Through(m, C - worldY * hh);
    } else {
        return;
    }
    planes[4] = Through(F, A + F * nearDistance);
    planes[5] = Through(-F, A + F * farDistance);
}

void HvProjectedLight::SetTargetSpace(const HvVector3& position, const HvMatrix3& rotation, float scale)
{
    const float s = scale != 0.0f && std::isfinite(scale) ? scale : 1.0f;
    targetX = Inverse(rotation, worldDirection);
    targetY = Inverse(rotation, worldY);
    targetZ = Inverse(rotation, worldZ);
    targetF = Inverse(rotation, worldF);
    targetU = Inverse(rotation, worldU);
    targetS = targetU.Cross(targetF);
    targetC = Inverse(rotation, worldC - position) * (1.0f / s);
    targetApex = Inverse(rotation, worldApex - position) * (1.0f / s);
    targetWidth = width / s;
    targetHeight = height / s;

    const HvVector3& A = targetApex;
    const HvVector3& C = targetC;
    const HvVector3& F = targetF;
    // Mode 0: t = k / F·d with k = F·(C - A); u·(F·d) and v·(F·d) are linear.
    const float k = F.Dot(C - A);
    const HvVector3 AC = A - C;
    // A width of 0 leaves a0 at 0.5 and ku at 0, so u comes out as 0.5 and not infinite.
    const float a0 = targetWidth != 0.0f ? 0.5f + AC.Dot(targetS) / targetWidth : 0.5f;
    const float b0 = targetHeight != 0.0f ? 0.5f - AC.Dot(targetU) / targetHeight : 0.5f;
    const float ku = targetWidth != 0.0f ? k / targetWidth : 0.0f;
    const float kv = targetHeight != 0.0f ? k / targetHeight : 0.0f;
    const float fa = F.Dot(A);
    // Row 3 gives w = F·(q - A), the depth of q in front of the apex, and this row gives u·w, so
    // TexCoord needs one division. With A and C on one axis along F, 1 apart, and width 1, a point
    // 2 ahead and 0.5 along targetS gets (0.5·2 + 0.5) / 2 = 0.75.
    const HvVector3 rowU = F * a0 + targetS * ku;
    const HvVector3 rowV = F * b0 - targetU * kv;
    SetRow4(perspective, 0, rowU, -(F * a0).Dot(A) - ku * targetS.Dot(A));
    SetRow4(perspective, 1, rowV, -(F * b0).Dot(A) + kv * targetU.Dot(A));
    SetRow4(perspective, 2, -F, fa);
    SetRow4(perspective, 3, F, -fa);

    // Mode 1: linear in d = q - A.
    const HvVector3 e = C - A;
    const float ex = e.Dot(targetX);
    // The ratios take the slant of the aim line out of the rows, so points on the line from A to C
    // get u = v = 0.5. With e·X = 2 and e·Z = 1, rz is 0.5, and row 0 applied to e gives (1 -
    // 2·0.5) / width = 0.
    const float rz = ex != 0.0f ? e.Dot(targetZ) / ex : 0.0f;
    const float ry = ex != 0.0f ? e.Dot(targetY) / ex : 0.0f;
    const HvVector3 r0 = targetWidth != 0.0f ? (targetZ - targetX * rz) * (1.0f / targetWidth) : HvVector3();
    const HvVector3 r1 = targetHeight != 0.0f ? (targetY - targetX * ry) * (-1.0f / targetHeight) : HvVector3();
    const HvVector3 rows[3] = {r0, r1, targetX};
    for (int i = 0; i < 3; ++i) {
        parallel[3 * i] = rows[i].x;
        parallel[3 * i + 1] = rows[i].y;
        parallel[3 * i + 2] = rows[i].z;
    }
    parallelOffset = HvVector3(0.5f - r0.Dot(A), 0.5f - r1.Dot(A), -targetX.Dot(A));
}

void HvProjectedLight::TexCoord(float out[3], const HvVector3& q) const
{
    out[0] = out[1] = out[2] = 0.0f;
    if (mode == 0) {
        const float w = Row4(perspective, 3, q);
        // This is -w: negative in front of the apex, positive behind it. A point mirrored through
        // the apex gets the same u and v, so the sign is what tells the two apart.
        out[2] = Row4(perspective, 2, q);
        if (w == 0.0f) return;
        out[0] = Row4(perspective, 0, q) / w;
        out[1] = Row4(perspective, 1, q) / w;
    } else if (mode == 1) {
        const float* m = parallel;
        out[0] = m[0] * q.x + m[1] * q.y + m[2] * q.z + parallelOffset.x;
        out[1] = m[3] * q.x + m[4] * q.y + m[5] * q.z + parallelOffset.y;
        out[2] = m[6] * q.x + m[7] * q.y + m[8] * q.z + parallelOffset.z;
    } else if (mode == 2) {
        const HvVector3 d = q - footPoint;
        out[0] = targetWidth != 0.0f ? 0.5f + d.Dot(frameTangent) / targetWidth : 0.5f;
        out[1] = targetHeight != 0.0f ? 0.5f - d.Dot(frameBitangent) / targetHeight : 0.5f;
    }
}

bool HvProjectedLight::PrepareTriangle(const HvVector3& nf, const HvVector3& t0, const HvVector3& t1,
                                       const HvVector3& t2)
{
    if (mode != 2) return false;
    const HvVector3& A = targetApex;
    const HvVector3 e1 = Normalized(t1 - t0);
    const HvVector3 e2 = Normalized(t2 - t0);
    const HvVector3 w = t0 - A;
    const float e11 = e1.Dot(e1), e22 = e2.Dot(e2), e12 = e1.Dot(e2);
    // Solves for the point of the triangle's plane nearest the apex. For the apex at the origin
    // and corners (1, -1, 0), (1, 0, 0) and (1, -1, 1), alpha is 1, beta 0 and the foot point (1,
    // 0, 0). Corners on one line make det 0, and t0 itself is taken.
    const float det = e11 * e22 - e12 * e12;
    float alpha = 0.0f, beta = 0.0f;
    if (det > 0.0f) {
        alpha = (e2.Dot(w) * e12 - e1.Dot(w) * e22) / det;
        beta = (e1.Dot(w) * e12 - e2.Dot(w) * e11) / det;
    }
    footPoint = t0 + e1 * alpha + e2 * beta;
    HvVector3 N = footPoint - A;
    // An apex almost in the plane gives no usable direction, so the reversed face normal stands
    // in. N·nf is then negative, and the triangle is not skipped as a back face.
    if (!(std::fabs(N.x) > 0.01f || std::fabs(N.y) > 0.01f || std::fabs(N.z) > 0.01f)) N = -nf;
    N.Normalize();
    frameNormal = N;
    if (skipBackFaces == 1 && N.Dot(nf) > 0.0f) return true;
    if (clipToVolume == 1 && std::sqrt((footPoint - A).LengthSquared()) > targetWidth * 0.5f) return true;
    const float ax = std::fabs(N.x), ay = std::fabs(N.y), az = std::fabs(N.z);
    // Both candidates are at right angles to N, and the choice keeps its largest component in use
    // so the result cannot vanish. For N = (0, 0, 1) the first would be zero; the second gives (0,
    // 1, 0).
    HvVector3 T = (ax >= ay && ax >= az) || (ay >= ax && ay >= az) ? HvVector3(N.y, -N.x, 0) : HvVector3(0, N.z, -N.y);
    T.Normalize();
    frameTangent = T;
    frameBitangent = Normalized(T.Cross(N));
    return false;
}

bool HvProjectedLight::IsSphereOutside(const HvVector3& c, float r) const
{
    if (mode == 0 || mode == 1) {
        // The normals face inward, so outside is negative. The margin is wide: a sphere whose
        // centre is 1.5 r behind a plane still counts as inside.
        for (const HvPlane& p : planes)
            if (p.SignedDistance(c) <= -2.0f * r) return true;
        return false;
    }
    if (mode == 2) {
        const float D = std::sqrt((worldApex - c).LengthSquared());
        // The two tests together set the reach to the larger of width and height: with width 2,
        // height 3 and r 1, the sphere is outside beyond 4.
        if (D <= width + r) return false;
        return D > height + r;
    }
    return false;
}

float HvProjectedLight::IntensityAt(const HvVector3& q) const
{
    const float k = intensity * diffuseScale;
    if (mode == 1) return k;
    if (mode == 0 || mode == 2) {
        // Measured from the light's position, not the apex. Intensity 2 and diffuseScale 0.5 give
        // 0.25 at distance 4.
        const float d = std::sqrt((worldPosition - q).LengthSquared());
        return d > 0.0f ? k / d : 0.0f;
    }
    return 0.0f;
}

void HvProjectedLight::BuildVolume(Volume& v) const
{
    const float hw = width / 2.0f;
    const float hh = height / 2.0f;
    const HvVector3& C = worldC;
    v.corners[0] = C + worldS * hw + worldU * hh;
    v.corners[1] = C + worldS * hw - worldU * hh;
    v.corners[2] = C - worldS * hw - worldU * hh;
    v.corners[3] = C - worldS * hw + worldU * hh;
    // Corner k + 4 lies on the ray from the apex through corner k, 10 units from the apex whatever
    // the near and far distances are.
    for (int k = 0; k < 4; ++k) v.corners[4 + k] = worldApex + Normalized(v.corners[k] - worldApex) * 10.0f;
    std::memcpy(v.triangles, kVolumeTriangles, sizeof kVolumeTriangles);
    for (int t = 0; t < 16; ++t) {
        const HvVector3& a = v.corners[kVolumeTriangles[t][0]];
        const HvVector3& b = v.corners[kVolumeTriangles[t][1]];
        const HvVector3& c = v.corners[kVolumeTriangles[t][2]];
        const HvVector3 n = Normalized((b - a).Cross(c - b));
        v.planes[t] = HvPlane(n, -n.Dot(a));
    }
}

void HvProjectedLight::DrawVolume(HvCamera*)
{
    HvRenderDevice* device = HvRenderDevice::Get();
    HvDeviceContext* context = device ? device->Context() : nullptr;
    IDirect3DDevice8* d3d = context ? context->device : nullptr;
    if (!d3d) return;
    Volume volume;
    BuildVolume(volume);

    // 24-byte vertices: position, white, texture coordinates (0, 0).
    constexpr uint32_t kStride = 24;
    constexpr DWORD kFormat = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    IDirect3DVertexBuffer8* vb = nullptr;
    IDirect3DIndexBuffer8* ib = nullptr;
    // A failed creation sets the pointer to null, so nothing is drawn and the Release calls at the
    // end skip it.
    if (d3d->CreateVertexBuffer(8 * kStride, D3DUSAGE_WRITEONLY, kFormat, D3DPOOL_MANAGED, &vb) != D3D_OK) vb = nullptr;
    if (d3d->CreateIndexBuffer(16 * 3 * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib) != D3D_OK)
        ib = nullptr;
    BYTE* bytes = nullptr;
    if (vb && ib && vb->Lock(0, 0, &bytes, 0) == D3D_OK && bytes) {
        for (int k = 0; k < 8; ++k) {
            const float xyz[3] = {volume.corners[k].x, volume.corners[k].y, volume.corners[k].z};
            const uint32_t white = 0xFFFFFFFFu;
            const float uv[2] = {0.0f, 0.0f};
            std::memcpy(bytes + k * kStride, xyz, 12);
            std::memcpy(bytes + k * kStride + 12, &white, 4);
            std::memcpy(bytes + k * kStride + 16, uv, 8);
        }
        vb->Unlock();
        if (ib->Lock(0, 0, &bytes, 0) == D3D_OK && bytes) {
            std::memcpy(bytes, volume.triangles, sizeof volume.triangles);
            ib->Unlock();

            HvRenderStateSet states;
            states.AddState(device->GetState9(nullptr, 0, 0, 0));
            states.Apply();
            // The corners are already in world space, so the world matrix has to be the identity.
            device->SetWorldMatrix(HvDeviceContext::Identity());
            HvPrimitiveMesh mesh;
            mesh.vertexBuffer = vb;
            mesh.indexBuffer = ib;
            mesh.fvf = kFormat;
            mesh.vertexType = 0;
            mesh.vertexCount = 8;
            mesh.triangleCount = 16;
            mesh.lightingMode = 0;
            device->DrawBatch1(mesh, 2);
        }
    }
    if (vb) vb->Release();
    if (ib) ib->Release();
}

bool HvProjectedLight::ReadOwnFields(std::istream& in, OwnFields& f)
{
    if (!ReadLE(in, f.mode)) return false;
    for (uint32_t& w : f.words)
        if (!ReadLE(in, w)) return false;
    return HvReadFloats(in, f.size, 2);
}

void HvProjectedLight::CommitOwnFields(const OwnFields& f)
{
    // The new mode and size reach the planes at the next UpdateTransform and the coefficients at
    // the next SetTargetSpace.
    mode = f.mode;
    skipBackFaces = f.words[0];
    clipToVolume = f.words[1];
    reservedWord = f.words[2];
    reservedWord2 = f.words[3];
    width = f.size[0];
    height = f.size[1];
}

bool HvProjectedLight::Read(std::istream& in)
{
    LightFields light;
    OwnFields own;
    float range[2];
    if (!ReadLightFields(in, light) || !ReadOwnFields(in, own) || !HvReadFloats(in, range, 2)) return false;
    CommitLightFields(light);
    CommitOwnFields(own);
    nearDistance = range[0];
    farDistance = range[1];
    return true;
}

bool HvProjectedLight::Write(std::ostream& out) const
{
    WriteLightFields(out);
    WriteLE(out, mode);
    for (uint32_t w : {skipBackFaces, clipToVolume, reservedWord, reservedWord2}) WriteLE(out, w);
    const float values[4] = {width, height, nearDistance, farDistance};
    HvWriteFloats(out, values, 4);
    // A failed stream stays failed, so this one test covers the writes above.
    return static_cast<bool>(out);
}

bool HvProjectedLight::ReadMapRecord(std::istream& in, HvLitModelFinder* models)
{
    PlacedFields placed;
    OwnFields own;
    HvString dropped;
    // The string is read although it is dropped, so that the stream ends up behind the whole
    // record.
    if (!ReadPlacedFields(in, placed) || !ReadOwnFields(in, own) || !HvString::Read(in, dropped)) return false;
    CommitPlacedFields(placed, models);
    CommitOwnFields(own);
    return true;
}
