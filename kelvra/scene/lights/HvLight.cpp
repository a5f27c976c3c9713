/*
 * Computes what a light gives to points and vertices, and loads lights from two record forms. Both
 * forms are read into a plain struct by a static function and copied into the light by a separate
 * commit, so a short record changes nothing and derived kinds can read more before committing.
 * UpdateTransform refreshes the world direction that LightModel relies on, so it has to run after
 * a light moves or is loaded. LightModel works in the model's own space and adds straight into the
 * stored vertex colours.
 */
#include "scene/lights/HvLight.h"

#include <cmath>
#include <istream>
#include <ostream>
#include <utility>

#include "foundation/HvFastSqrt.h"
#include "foundation/HvLog.h"
#include "foundation/HvMathStream.h"
#include "foundation/HvQuaternion.h"
#include "foundation/HvStreamIO.h"
#include "foundation/HvStringRead.h"
#include "scene/lights/HvLightMgr.h"

namespace {

uint32_t gNextLightId = 0;

constexpr float kDegreesToRadians = 3.1415927f / 180.0f;

// num / den, or 0 when den is 0 or the quotient is no finite number.
float Quotient(float num, float den)
{
    if (den == 0.0f) return 0.0f;
    // A tiny divisor can still overflow: 1 / 1e-39 exceeds the float range, becomes infinity and
    // returns 0.
    const float q = num / den;
    return std::isfinite(q) ? q : 0.0f;
}

bool ReadColor(std::istream& in, HvColor& c) { return HvColor::Read(in, c); }

} // namespace

// With d = 2, d2 = 4, k1 = 1 and k2 = 0.5, type 2 gives 1/2, type 3 gives 1/4 and type 4 gives 1 /
// (4 * 3) = 1/12. Spot types share the values of their point counterparts; the cone is not part of
// this result.
float HvLightFalloff(uint32_t lightType, float d, float d2, float k1, float k2)
{
    switch (lightType) {
    case 0:
    case 1:
        return 1.0f;
    case 2:
    case 5:
        return Quotient(1.0f, d);
    case 3:
    case 6:
        return Quotient(1.0f, d2 * k1);
    case 4:
    case 7:
        return Quotient(1.0f, d2 * (d2 * k2 + k1));
    default:
        return 0.0f;
    }
}

uint32_t HvLight::NextId() { return gNextLightId; }

HvLight::HvLight() : id(gNextLightId++) { typeId = 1; }

HvLight::HvLight(RecordTag) : id(0), record_(true) { typeId = 1; }

HvLight::~HvLight()
{
    // A record starts with id 0, which is also the first real light's id, so it must not report
    // its own death under that number.
    if (!record_) HvLightMgr::LightDestroyed(id);
}

void HvLight::UpdateTransform()
{
    HvTransformNode::UpdateTransform();
    // Needs the world rotation from the base update above, hence the order.
    HvMatrix3::Transform(worldDirection, worldRotation, localDirection);
    ++updateCount;
}

// Range, cone and the enabled flag play no part in this value.
float HvLight::IntensityAt(const HvVector3& point) const
{
    const float d2 = worldPosition.DistanceSquared(point);
    const float d = HvFastSqrt(d2);
    return HvLightFalloff(lightType, d, d2, linearAttenuation, quadraticAttenuation) * diffuseScale * intensity;
}

// The field order must match WriteLightFields. Intensity and the colour scales are not in this
// form, so a read leaves them as they are.
bool HvLight::ReadLightFields(std::istream& in, LightFields& out)
{
    if (!HvString::Read(in, out.name) || !ReadLE(in, out.lightType) || !out.localDirection.Read(in) ||
        !HvReadFloats(in, out.cone, 3) || !HvReadFloats(in, out.attenuation, 3) || !ReadLE(in, out.range))
        return false;
    for (HvColor& c : out.colors)
        if (!ReadColor(in, c)) return false;
    return ReadLE(in, out.enabled);
}

void HvLight::CommitLightFields(LightFields& f)
{
    HvTakeReadString(name, std::move(f.name));
    lightType = f.lightType;
    localDirection = f.localDirection;
    coneAngle = f.cone[0];
    coneSinSq = f.cone[1];
    coneCosSq = f.cone[2];
    constantAttenuation = f.attenuation[0];
    linearAttenuation = f.attenuation[1];
    quadraticAttenuation = f.attenuation[2];
    range = f.range;
    ambientColor = f.colors[0];
    diffuseColor = f.colors[1];
    specularColor = f.colors[2];
    enabled = f.enabled;
}

void HvLight::WriteLightFields(std::ostream& out) const
{
    HvString::Write(out, name);
    WriteLE(out, lightType);
    localDirection.Write(out);
    const float cone[3] = {coneAngle, coneSinSq, coneCosSq};
    HvWriteFloats(out, cone, 3);
    const float attenuation[3] = {constantAttenuation, linearAttenuation, quadraticAttenuation};
    HvWriteFloats(out, attenuation, 3);
    WriteLE(out, range);
    HvColor::Write(out, ambientColor);
    HvColor::Write(out, diffuseColor);
    HvColor::Write(out, specularColor);
    WriteLE(out, enabled);
}

bool HvLight::Read(std::istream& in)
{
    LightFields fields;
    if (!ReadLightFields(in, fields)) return false;
    CommitLightFields(fields);
    return true;
}

bool HvLight::Write(std::ostream& out) const
{
    WriteLightFields(out);
    return static_cast<bool>(out);
}

bool HvLight::ReadPlacedFields(std::istream& in, PlacedFields& out)
{
    // Values that are not kept still have to be read, or the fields after them would come from the
    // wrong bytes.
    float unkept[3];
    uint8_t unkeptByte = 0;
    if (!HvReadFloats(in, out.transform, 12) || !ReadLE(in, out.lightType)) return false;
    for (HvColor& c : out.colors)
        if (!ReadColor(in, c)) return false;
    uint32_t n = 0;
    if (!ReadLE(in, out.intensity) || !HvReadFloats(in, unkept, 3) || !ReadLE(in, out.range) ||
        !ReadLE(in, unkeptByte) || !ReadLE(in, n))
        return false;
    // Each pair takes at least a string's length word and the mesh index.
    if (!HvStreamHolds(in, n, 8)) {
        HvLog::Line("HvLight: a placed light names ", n, " meshes, more than the record holds");
        in.setstate(std::ios::failbit);
        return false;
    }
    if (!out.targets.SetSize(int32_t(n))) return false;
    for (uint32_t i = 0; i < n; ++i) {
        PlacedFields::Target& t = out.targets[int32_t(i)];
        if (!HvString::Read(in, t.model) || !ReadLE(in, t.mesh)) return false;
    }
    return true;
}

void HvLight::CommitPlacedFields(PlacedFields& f, HvLitModelFinder* models)
{
    const float* m = f.transform;
    localPosition = HvVector3(m[9], m[10], m[11]);
    // The first row's length stands for the whole scale, which assumes a uniform one: a first row
    // of (0, 2, 0) gives 2, and dividing all nine values by 2 leaves a pure rotation.
    const float scale = HvVector3(m[0], m[1], m[2]).Length();
    localScale = scale;
    HvMatrix3 rotation(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]);
    if (scale != 0.0f)
        for (float& v : rotation.m) v /= scale;
    HvQuaternion q;
    q.FromMatrix(rotation);
    localRotation.FromQuaternion(q);
    // The transpose of a rotation is its inverse, so leaving this out would turn the light the
    // opposite way.
    localRotation.Transpose();

    lightType = f.lightType;
    ambientColor = f.colors[0];
    diffuseColor = f.colors[1];
    specularColor = f.colors[2];
    intensity = f.intensity;
    range = f.range;

    for (int32_t i = 0; i < f.targets.Count(); ++i) {
        const PlacedFields::Target& t = f.targets[i];
        HvLitModel* model = models ? models->Find(t.model) : nullptr;
        if (!model) continue;
        // Valid indices run from 0 to MeshCount - 1: mesh 3 of a three-mesh model is skipped.
        if (t.mesh >= uint32_t(model->MeshCount())) {
            HvLog::Line("HvLight: \"", t.model.CStr(), "\" has no mesh ", t.mesh, "; the light skips it");
            continue;
        }
        HvLitMesh* mesh = model->MeshAt(int32_t(t.mesh));
        if (!mesh) continue;
        // A mesh named twice (or a light placed again) is lit once: a second
        // entry would add the light's colour twice and leave it half added
        // when the light is switched off.
        HvArray<HvLight*>& lights = mesh->Lights();
        bool held = false;
        for (int32_t k = 0; k < lights.Count() && !held; ++k) held = lights[k] == this;
        // The mesh stores a bare pointer, so the light must be off this list before it is
        // destroyed.
        if (!held) lights.Append(this);
    }

    // The record holds no cone angle, so the light's current one is used. It runs from the axis to
    // the cone's edge: 45 degrees gives 0.5 for both squares, 60 gives 0.25 for the cosine and
    // 0.75 for the sine.
    const float radians = coneAngle * kDegreesToRadians;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    coneCosSq = c * c;
    coneSinSq = s * s;
    localSphere = HvSphere(HvVector3::kZero, range);
}

bool HvLight::ReadPlaced(std::istream& in, HvLitModelFinder* models)
{
    PlacedFields fields;
    if (!ReadPlacedFields(in, fields)) return false;
    CommitPlacedFields(fields, models);
    return true;
}

// Moves the light into model space once instead of moving every vertex into the world. Nothing is
// clamped, so removing takes back what adding put in, up to rounding, provided the light, the
// frame and the vertices are unchanged in between.
void HvLight::LightModel(HvLitModel& model, bool add) const
{
    const HvTransformNode& frame = model.Frame();
    const float scale = frame.worldScale;
    // Position and range are divided by the scale below, so a zero, infinite or NaN scale ends
    // here.
    if (!(scale != 0.0f) || !std::isfinite(scale)) return;

    HvVector3 lightPos;
    HvMatrix3::TransformTransposed(lightPos, worldPosition - frame.worldPosition, frame.worldRotation);
    lightPos /= scale;
    HvVector3 L;
    HvMatrix3::TransformTransposed(L, worldDirection, frame.worldRotation);
    // Distances shrink with the model's scale: a range of 1000 on a model of scale 2 reaches 500
    // model units.
    const float scaledRange = range / scale;
    const float range2 = scaledRange * scaledRange;

    const float a = intensity * ambientScale;
    const float dScale = intensity * diffuseScale;
    float A[3] = {ambientColor.red * a, ambientColor.green * a, ambientColor.blue * a};
    float D[3] = {diffuseColor.red * dScale, diffuseColor.green * dScale, diffuseColor.blue * dScale};
    if (!add)
        for (int k = 0; k < 3; ++k) {
            A[k] = -A[k];
            D[k] = -D[k];
        }
    const float k1 = linearAttenuation;
    const float k2 = quadraticAttenuation;

    const int32_t meshCount = model.MeshCount();
    for (int32_t mi = 0; mi < meshCount; ++mi) {
        HvLitMesh* mesh = model.MeshAt(mi);
        if (!mesh || mesh->SkipsLighting()) continue;
        HvSoftVertexShared* vertices = mesh->Vertices();
        const int32_t count = vertices ? mesh->VertexCount() : 0;
        for (int32_t vi = 0; vi < count; ++vi) {
            HvSoftVertexShared& v = vertices[vi];
            const HvVector3 n(v.normal[0], v.normal[1], v.normal[2]);
            float f = 0.0f;
            if (lightType == 0) {
                // Ambient light ignores normal and distance, and is the one type here that uses
                // the ambient colour.
                for (int k = 0; k < 3; ++k) v.color[k] += A[k];
                continue;
            }
            if (lightType == 1) {
                f = -L.Dot(n);
                // Written as a negated test so that NaN is skipped along with surfaces facing
                // away.
                if (!(f > 0.0f)) continue;
            } else if (lightType >= 2 && lightType <= 7) {
                if (!v.position) continue; // not placed by its node yet
                const HvVector3 toLight = lightPos - HvVector3(v.position[0], v.position[1], v.position[2]);
                // toLight is not normalised, so dn is the distance times the cosine of the angle
                // to the normal. A light 4 units straight above a vertex has dn = 4 and d = 4:
                // type 2 gives 1, and type 3 with k1 = 1 gives 4/16 = 0.25.
                const float dn = toLight.Dot(n);
                const float d2 = toLight.LengthSquared();
                if (!(dn > 0.0f) || !(d2 <= range2)) continue;
                const float d = HvFastSqrt(d2);
                if (lightType == 2) {
                    f = Quotient(dn, d);
                } else if (lightType == 3) {
                    f = Quotient(dn, d2 * k1);
                } else if (lightType == 4) {
                    f = Quotient(dn, d2 * (d2 * k2 + k1));
                } else {
                    // t is negative when the vertex lies ahead of the light, and c is positive
                    // inside the cone. On the axis at distance 2 with both squares 0.5, t = -2, c
                    // = 4 - 2 = 2 and t2s = 2, so type 5 gives dn / 2, the same as a point light;
                    // towards the edge c falls to 0 and the light fades out.
                    const float t = toLight.Dot(L);
                    const float c = t * t - d2 * coneCosSq;
                    if (!(t < 0.0f) || !(c > 0.0f)) continue;
                    const float t2s = t * t * coneSinSq;
                    if (lightType == 5) f = Quotient(c * dn, d * t2s);
                    else if (lightType == 6) f = Quotient(c * dn, t2s * d2 * k1);
                    else f = Quotient(c * dn, (d2 * k2 + k1) * d2 * t2s);
                }
                if (f == 0.0f || !std::isfinite(f)) continue;
            } else {
                continue;
            }
            for (int k = 0; k < 3; ++k) v.color[k] += D[k] * f;
        }
    }
}
