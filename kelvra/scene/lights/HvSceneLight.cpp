/*
 * Keeps a light's settings, moves them to and from streams, mirrors them into a render light and
 * adds the light to vertex colours. The value of type decides which fields count, both in
 * UpdateRenderNode and in AddVertexLight. Several fields are derived from others (direction from
 * rotation, the squares from range and inner radius, the box planes from the placement), so the
 * setters and update methods must follow a change. LightGeometry rewrites the light into a node's
 * space for one pass over the vertices and then puts it back.
 */
#include "scene/lights/HvSceneLight.h"

#include <cmath>
#include <istream>
#include <ostream>

#include "foundation/HvMatrix3.h"
#include "foundation/HvStreamIO.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/lights/HvProjectedLight.h"

namespace {

bool ReadVector(std::istream& in, HvVector3& v) { return ReadLE(in, v.x) && ReadLE(in, v.y) && ReadLE(in, v.z); }
bool ReadQuat(std::istream& in, HvQuaternion& q)
{
    return ReadLE(in, q.x) && ReadLE(in, q.y) && ReadLE(in, q.z) && ReadLE(in, q.w);
}
bool ReadColour(std::istream& in, HvColor& c)
{
    return ReadLE(in, c.red) && ReadLE(in, c.green) && ReadLE(in, c.blue) && ReadLE(in, c.alpha);
}
void WriteVector(std::ostream& out, const HvVector3& v)
{
    WriteLE(out, v.x);
    WriteLE(out, v.y);
    WriteLE(out, v.z);
}

const HvVector3 kXAxis{1, 0, 0};

// Nothing is clamped here, and a negative colour takes light away, which LightGeometry uses to
// remove a light.
void AddScaled(HvVertexColour& out, const HvColor& c, float f)
{
    out.r += c.red * f;
    out.g += c.green * f;
    out.b += c.blue * f;
    out.a += c.alpha * f;
}

// a / b, or 0 when b is 0 or the quotient is not a finite number.
float Quotient(float a, float b)
{
    if (b == 0.0f) return 0.0f;
    const float q = a / b;
    return std::isfinite(q) ? q : 0.0f;
}

} // namespace

HvSceneLight::HvSceneLight() { SetConeAngle(45.0f); }

HvSceneLight::~HvSceneLight() { delete renderLight; }

void HvSceneLight::SetRange(float r)
{
    range = r;
    rangeSq = r * r;
}

// The flag is just stored: neither UpdateRenderNode nor LightGeometry looks at it, so callers
// must.
void HvSceneLight::Enable()
{
    if (enabled != 1) enabled = 1;
}

void HvSceneLight::Disable()
{
    if (enabled != 0) enabled = 0;
}

// The cosine and sine are those of the full angle, which AddSpot measures from the beam's axis to
// the cone's edge. For 45 degrees x is about 0.785, halfCone about 0.393, and both squares are
// 0.5.
void HvSceneLight::SetConeAngle(float degrees)
{
    coneAngle = degrees;
    const float x = 3.1415927f * degrees * 0.0055555557f;
    halfCone = x * 0.5f;
    const float c = std::cos(x), s = std::sin(x);
    coneCosSq = c * c;
    coneSinSq = s * s;
}

void HvSceneLight::SetInnerRadius(float r)
{
    innerRadius = r;
    innerRadiusSq = r * r;
}

// ------------------------------------------------------------------ streams

bool HvSceneLight::Read(std::istream& in)
{
    // Everything is read into locals first, so a stream that ends early leaves the light as it
    // was. The render light is not touched; UpdateRenderNode must follow for it to show the new
    // values.
    uint32_t version = 0, newType = 0, word = 0, group = 0;
    float angle = 0, half = 0, halfW = 0, halfH = 0, r = 0, r2 = 0, inner = 0;
    HvVector3 dir, pos, dropped;
    HvQuaternion rot;
    uint8_t on = 0, b = 0, c = 0, d = 0, e = 0, falloff = 1, useInner = useInnerRadius, a = flagA;
    HvColor col;
    HvString newName, texture;
    if (!ReadLE(in, version) || !ReadLE(in, newType) || !ReadLE(in, angle) || !ReadLE(in, half) ||
        !ReadLE(in, word) || !ReadLE(in, halfW) || !ReadLE(in, halfH) || !ReadLE(in, r) || !ReadLE(in, r2) ||
        !ReadVector(in, dir) || !ReadQuat(in, rot) || !ReadVector(in, pos) || !ReadVector(in, dropped) ||
        !ReadVector(in, dropped) || !ReadLE(in, on) || !ReadColour(in, col) || !ReadLE(in, b) || !ReadLE(in, c) ||
        !ReadLE(in, d) || !ReadLE(in, e) || !HvString::Read(in, newName) || !HvString::Read(in, texture))
        return false;
    // Later versions append fields at 2, 4, 5 and 6. For an older record, inverseSquare becomes 1,
    // while the switch group, inner radius settings and flagA keep the light's present values.
    if (version >= 2 && !ReadLE(in, falloff)) return false;
    if (version >= 4 && !ReadLE(in, group)) return false;
    inner = innerRadius;
    if (version >= 5 && (!ReadLE(in, useInner) || !ReadLE(in, inner))) return false;
    if (version >= 6 && !ReadLE(in, a)) return false;

    type = newType;
    coneAngle = angle;
    halfCone = half;
    recordWord = word;
    boxHalfWidth = halfW;
    boxHalfHeight = halfH;
    range = r;
    rangeSq = r2;
    direction = dir;
    rotation = rot;
    position = pos;
    enabled = on;
    colour = col;
    flagB = b;
    flagC = c;
    flagD = d;
    flagE = e;
    name = newName;
    textureName = HvFileName(texture);
    inverseSquare = falloff;
    if (version >= 4) switchGroup = group;
    if (version >= 5) {
        useInnerRadius = useInner;
        SetInnerRadius(inner);
    }
    if (version >= 6) flagA = a;
    // Replaces the half angle taken from the stream as well, so all the cone fields agree with the
    // angle read.
    SetConeAngle(angle);
    return true;
}

// This form has no version word, so the caller must know which reader to use. Fields it lacks,
// such as the box size and texture name, stay as they are.
bool HvSceneLight::ReadOld(std::istream& in)
{
    uint32_t newType = 0;
    float angle = 0, half = 0, r = 0, r2 = 0;
    HvVector3 dir, pos, dropped;
    HvQuaternion rot;
    uint8_t on = 0, b = 0, c = 0, d = 0;
    HvColor col;
    HvString newName;
    if (!ReadLE(in, newType) || !ReadLE(in, angle) || !ReadLE(in, half) || !ReadLE(in, r) || !ReadLE(in, r2) ||
        !ReadVector(in, dir) || !ReadQuat(in, rot) || !ReadVector(in, pos) || !ReadVector(in, dropped) ||
        !ReadVector(in, dropped) || !ReadLE(in, on) || !ReadColour(in, col) || !ReadLE(in, b) || !ReadLE(in, c) ||
        !ReadLE(in, d) || !HvString::Read(in, newName))
        return false;
    type = newType;
    coneAngle = angle;
    halfCone = half;
    range = r;
    rangeSq = r2;
    direction = dir;
    rotation = rot;
    position = pos;
    enabled = on;
    colour = col;
    flagB = b;
    flagC = c;
    flagD = d;
    name = newName;
    // The old form carries no cone cos² and sin². Left as they were, a spot
    // light of an old map would light the cone of 45 degrees while its
    // render light takes the angle read; they are derived from that angle
    // here, as SetConeAngle does, the half cone staying as stored.
    const float x = 3.1415927f * angle * 0.0055555557f;
    const float cs = std::cos(x), sn = std::sin(x);
    coneCosSq = cs * cs;
    coneSinSq = sn * sn;
    return true;
}

// The order must match Read field for field, as nothing in the record names its fields. The two
// empty vectors fill the places that Read drops.
void HvSceneLight::Write(std::ostream& out) const
{
    WriteLE(out, uint32_t(6));
    WriteLE(out, type);
    WriteLE(out, coneAngle);
    WriteLE(out, halfCone);
    WriteLE(out, recordWord);
    WriteLE(out, boxHalfWidth);
    WriteLE(out, boxHalfHeight);
    WriteLE(out, range);
    WriteLE(out, rangeSq);
    WriteVector(out, direction);
    WriteLE(out, rotation.x);
    WriteLE(out, rotation.y);
    WriteLE(out, rotation.z);
    WriteLE(out, rotation.w);
    WriteVector(out, position);
    WriteVector(out, HvVector3());
    WriteVector(out, HvVector3());
    WriteLE(out, enabled);
    WriteLE(out, colour.red);
    WriteLE(out, colour.green);
    WriteLE(out, colour.blue);
    WriteLE(out, colour.alpha);
    WriteLE(out, flagB);
    WriteLE(out, flagC);
    WriteLE(out, flagD);
    WriteLE(out, flagE);
    HvString::Write(out, name);
    HvString::Write(out, textureName);
    WriteLE(out, inverseSquare);
    WriteLE(out, switchGroup);
    WriteLE(out, useInnerRadius);
    WriteLE(out, innerRadius);
    WriteLE(out, flagA);
}

// ------------------------------------------------------------- render light

void HvSceneLight::CreateRenderNode()
{
    if (!renderLight) renderLight = new HvProjectedLight();
    UpdateRenderNode();
}

// Does nothing until CreateRenderNode has made the render light. The range is scaled by kind while
// the sphere keeps the light's own: with range 10, a point light gets 250 and a spot light 1000,
// both with a sphere of radius 10. Ambient, plane and sun lights use a fixed radius of 1000.
void HvSceneLight::UpdateRenderNode()
{
    HvProjectedLight* l = renderLight;
    if (!l) return;
    HvMatrix3 orientation;
    orientation.FromQuaternion(rotation);
    orientation.Transpose();
    HvColor ambient = HvColor::Black, diffuse = HvColor::Black;
    float sphereRadius = 0.0f;
    switch (type) {
    case kAmbient:
        l->lightType = 0;
        ambient = colour;
        l->range = 1000.0f;
        sphereRadius = 1000.0f;
        break;
    case kAmbientSphere:
    case kPoint:
        l->lightType = 3;
        diffuse = colour;
        l->range = range * 25.0f;
        sphereRadius = range;
        break;
    case kPlane:
    case kSun:
        l->lightType = 1;
        diffuse = colour;
        l->range = range * 25.0f;
        l->localRotation = orientation;
        sphereRadius = 1000.0f;
        break;
    case kSpot:
    case kBox:
        l->lightType = 6;
        diffuse = colour;
        l->range = range * 100.0f;
        l->localRotation = orientation;
        l->coneAngle = coneAngle;
        sphereRadius = range;
        break;
    case kRenderOnly:
        l->lightType = 8;
        ambient = colour;
        l->range = range * 1.5f;
        // The pipeline's light kind: radial mode, the second mode word 2, no
        // volume clipping, a square of range × 2.5.
        l->mode = 2;
        l->skipBackFaces = 2;
        l->clipToVolume = 0;
        l->width = range * 2.5f;
        l->height = range * 2.5f;
        sphereRadius = range;
        break;
    default:
        return; // an unknown type changes nothing
    }
    l->ambientColor = ambient;
    l->diffuseColor = diffuse;
    l->specularColor = HvColor::Black;
    l->constantAttenuation = 0.0f;
    l->linearAttenuation = 1.0f;
    l->quadraticAttenuation = 0.0f;
    // Position and sphere must be set before UpdateTransform, which works from the local values.
    l->localPosition = position;
    l->localSphere.radius = sphereRadius;
    // The light's transform update counts the update (updateCount + 1).
    l->UpdateTransform();
}

// ---------------------------------------------------------- static lighting

void HvSceneLight::DirectionFromRotation() { rotation.RotateVector(direction, kXAxis); }

// Deriving the direction again from the new rotation makes the two agree, as the other methods
// expect.
void HvSceneLight::RotationFromDirection()
{
    rotation.FromTwoVectors(kXAxis, direction);
    DirectionFromRotation();
}

// Builds a rectangle one direction vector ahead of the light and runs a plane along the beam
// through each of its edges. For a light at the origin facing x, with half width 2 and half height
// 1, the planes lie at z = -1, y = 2, z = 1 and y = -2. Call it again after a change of position,
// rotation, direction or box size.
void HvSceneLight::UpdateBoxPlanes()
{
    HvVector3 side, upAxis;
    rotation.RotateVector(side, HvVector3(0, 1, 0));
    rotation.RotateVector(upAxis, HvVector3(0, 0, 1));
    side *= boxHalfWidth;
    upAxis *= boxHalfHeight;
    const HvVector3 centre = position + direction;
    const HvVector3 corner[4] = {centre - side - upAxis, centre + side - upAxis, centre + side + upAxis,
                                 centre - side + upAxis};
    for (int i = 0; i < 4; ++i) {
        const HvVector3& a = corner[i];
        const HvVector3& b = corner[(i + 1) % 4];
        HvPlane& p = boxPlanes[i];
        p.FromPoints(a, b, b + direction);
        // Normals face into the beam: its axis is on the non-negative side.
        if (p.SignedDistance(centre) < 0.0f) p = HvPlane(-p.a, -p.b, -p.c, -p.d);
    }
    // The fifth: the rectangle's own plane, facing along the beam.
    boxPlanes[4].FromPoints(corner[0], corner[1], corner[2]);
    if (boxPlanes[4].SignedDistance(centre + direction) < 0.0f)
        boxPlanes[4] = HvPlane(-boxPlanes[4].a, -boxPlanes[4].b, -boxPlanes[4].c, -boxPlanes[4].d);
    // One corner and its two neighbours are enough to span the rectangle.
    boxPoints[0] = corner[0];
    boxPoints[1] = corner[1];
    boxPoints[2] = corner[3];
}

// Takes the squared distance and the unnormalised dot products of the callers, and gives full
// strength up to the inner radius or when that radius is unused. Beyond it, r counts from the
// inner radius. With range 10, inner radius 2 and distance 6, r is 4: the quadratic form gives 1 -
// 16/64 = 0.75 for a point light and 1 - 16/100 = 0.84 for a spot or box.
float HvSceneLight::Falloff(float d2, float dn, float spotC, float spotS) const
{
    if (!useInnerRadius || d2 <= innerRadiusSq) return 1.0f;
    const float r = std::sqrt(d2) - innerRadius;
    const float k = sLightingFactor;
    float f = 0.0f;
    if (type == kPoint) {
        const float span = range - innerRadius;
        f = inverseSquare ? Quotient(dn, k * r * r) : 1.0f - Quotient(r * r, span * span);
        // Quotient returns 0 for a zero span, which would otherwise turn into full light here.
        if (!inverseSquare && span == 0.0f) f = 0.0f;
    } else if (type == kSpot) {
        f = inverseSquare ? Quotient(dn * spotC, coneSinSq * spotS * spotS * k * r * r)
                          : (rangeSq == 0.0f ? 0.0f : 1.0f - Quotient(r * r, range * range));
    } else { // box: the quadratic form only
        f = rangeSq == 0.0f ? 0.0f : 1.0f - Quotient(r * r, range * range);
    }
    return std::isfinite(f) ? f : 0.0f;
}

// The direction is the way the light travels, so a normal pointing against it gives a positive
// factor. Distance plays no part.
void HvSceneLight::AddDirectional(HvVertexColour& out, const HvVector3&, const HvVector3& n) const
{
    const float f = -direction.Dot(n);
    if (f > 0.0f && std::isfinite(f)) AddScaled(out, colour, f);
}

void HvSceneLight::AddPoint(HvVertexColour& out, const HvVector3& p, const HvVector3& n) const
{
    const HvVector3 d = position - p;
    const float dn = d.Dot(n);
    const float d2 = d.LengthSquared();
    // Written as negated comparisons so that a NaN is rejected too.
    if (!(dn > 0.0f) || !(d2 < range * range)) return;
    AddScaled(out, colour, Falloff(d2, dn, 0.0f, 0.0f));
}

// Here d runs from the point back to the light, so s is negative for points ahead of it; squaring
// s loses that sign, hence the separate test. The cone test needs no square root but does need a
// unit direction. At 45 degrees, a point 4 ahead and 3 aside gives c = 16 - 12.5 = 3.5 and is lit;
// 3 ahead and 4 aside gives -3.5.
void HvSceneLight::AddSpot(HvVertexColour& out, const HvVector3& p, const HvVector3& n) const
{
    const HvVector3 d = position - p;
    const float s = d.Dot(direction);
    const float d2 = d.LengthSquared();
    if (!(s < 0.0f) || !(d2 < range * range)) return;
    const float c = s * s - coneCosSq * d2;
    const float dn = d.Dot(n);
    if (!(c > 0.0f) || !(dn > 0.0f)) return;
    AddScaled(out, colour, Falloff(d2, dn, c, s));
}

// Relies on UpdateBoxPlanes having run for the present placement. A point exactly on a side plane
// is lit, and a zero direction lights nothing.
void HvSceneLight::AddBox(HvVertexColour& out, const HvVector3& p, const HvVector3& n) const
{
    const HvVector3 d = p - position;
    const float d2 = d.LengthSquared();
    if (!(d2 < range * range)) return;
    HvVector3 back = -direction;
    const float len2 = back.LengthSquared();
    if (!(len2 > 0.0f)) return;
    back *= 1.0f / std::sqrt(len2);
    if (!(back.Dot(n) > 0.0f)) return;
    for (int i = 0; i < 4; ++i) {
        const HvPlane& b = boxPlanes[i];
        if (!(b.a * p.x + b.b * p.y + b.c * p.z + b.d >= 0.0f)) return;
    }
    AddScaled(out, colour, Falloff(d2, 0.0f, 0.0f, 0.0f));
}

void HvSceneLight::AddVertexLight(HvVertexColour& out, const HvVector3& p, const HvVector3& n) const
{
    switch (type) {
    case kAmbient:
        AddScaled(out, colour, 1.0f);
        break;
    case kAmbientSphere:
        if ((p - position).LengthSquared() < range * range) AddScaled(out, colour, 1.0f);
        break;
    case kPlane:
    case kSun:
        AddDirectional(out, p, n);
        break;
    case kPoint:
        AddPoint(out, p, n);
        break;
    case kSpot:
        AddSpot(out, p, n);
        break;
    case kBox:
        AddBox(out, p, n);
        break;
    default:
        break; // render-only and unknown types light nothing
    }
}

// Moving the light once is cheaper than moving every vertex. With scale 2 and no rotation, a light
// 10 units from the node with range 30 becomes one at 5 with range 15. Position, rotation and
// range are changed in place because the Add methods read the members, so nothing may return
// between the change and the restore at the end.
void HvSceneLight::LightGeometry(HvGeometryNode& node, bool additive)
{
    const float scale = node.worldScale;
    if (!(scale != 0.0f) || !std::isfinite(scale)) return; // no frame to move into

    // 1. and 2. The light into the node's frame.
    const HvVector3 savedPosition = position, savedDirection = direction;
    const HvQuaternion savedRotation = rotation;
    const float savedRange = range;
    HvVector3 local;
    HvMatrix3::TransformTransposed(local, position - node.worldPosition, node.worldRotation);
    local /= scale;
    position = local;
    HvQuaternion frame;
    frame.FromMatrix(node.worldRotation);
    rotation = frame * rotation;
    DirectionFromRotation();
    SetRange(savedRange / scale);
    if (type == kBox) UpdateBoxPlanes();

    // 3. A light taken away subtracts its colour and adds to alpha.
    const HvColor savedColour = colour;
    if (!additive) colour = HvColor{-colour.red, -colour.green, -colour.blue, 1.0f};

    // 4. and 5.
    sLightingFactor = 64.0f / (range * 25.0f);
    // The lighting factor set just above uses the scaled range, so it has to follow SetRange and
    // precede this loop. A zero range makes it infinite, but then no point passes the distance
    // tests that lead to Falloff.
    for (HvMeshPart* part : node.parts) {
        if (!part || part->skipLighting) continue;
        const int32_t count = part->VertexCount();
        for (int32_t i = 0; i < count; ++i) {
            const HvVector3* p = part->GetPositionPointer(i);
            if (!p) continue; // a record without a position is not placed
            HvMeshVertex& v = part->Vertex(i);
            AddVertexLight(v.colour, *p, v.normal);
        }
        part->coloursDirty = 1;
    }

    // 6.
    position = savedPosition;
    // The saved copies are put back instead of undoing the transform, which would add rounding
    // errors. SetRange restores the square too, and the box planes come last because they depend
    // on the other values.
    direction = savedDirection;
    rotation = savedRotation;
    DirectionFromRotation();
    SetRange(savedRange);
    colour = savedColour;
    if (type == kBox) UpdateBoxPlanes();
}
