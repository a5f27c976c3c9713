// HvSceneLight: a light of a loaded map as the renderer keeps it. The map
// loader makes one per light record, reads it (Read for record versions 4
// and 5, ReadOld for 0 to 3), names it, hangs it in a room and gives it a
// render light (an HvProjectedLight, the pipeline's light kind) that the
// device uses for hardware lighting. The same object lights room geometry
// into its vertex colours on the processor (static lighting): its type,
// position, direction, range, cone and colour decide what each vertex gets.
//
// Types: 0 ambient, 1 ambient sphere, 2 plane (directional from a plane), 3
// point, 4 spot, 5 box (a rectangular beam along the direction), 6 the sun
// (directional), 7 render-only (no static lighting).
//
// Stream forms (little-endian; strings in the HvString form): see Read and
// ReadOld. Both are all-or-nothing: the fields are read into a copy, every
// string's size is checked against the bytes left, and the light changes only
// when the whole record was read.
//
// Static lighting: the factor k = 64 / (range × 25) of the node being lit is
// one global (sLightingFactor), and the light's frame values are moved into
// each node's frame for the time of that node and restored: the walks are
// single-threaded. A contribution whose divisor is 0 or that gives no finite
// number (a vertex at the light, a range or cone of 0 from a file) adds
// nothing. Colours are not clamped here; the geometry's finishing step clamps
// them when it packs them.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "foundation/HvArray.h"
#include "foundation/HvFileName.h"
#include "foundation/HvPlane.h"
#include "foundation/HvQuaternion.h"
#include "foundation/HvString.h"
#include "foundation/HvVector3.h"
#include "render/device/HvColor.h"

class HvGeometryNode;
class HvProjectedLight;
class HvRoom;
struct HvVertexColour;

class HvSceneLight {
public:
    enum Type : uint32_t {
        kAmbient = 0,
        kAmbientSphere = 1,
        kPlane = 2,
        kPoint = 3,
        kSpot = 4,
        kBox = 5,
        kSun = 6,
        kRenderOnly = 7,
    };

    HvSceneLight();
    HvSceneLight(const HvSceneLight&) = delete;
    HvSceneLight& operator=(const HvSceneLight&) = delete;
    virtual ~HvSceneLight();

    virtual void SetRange(float r);
    virtual void Enable();
    virtual void Disable();

    // cone angle = degrees; half cone, cone cos² and sin² derived in single
    // precision with the constants pi = 3.1415927 and 1/180 = 0.0055555557.
    void SetConeAngle(float degrees);
    void SetInnerRadius(float r);

    // u32 version v; u32 type, cone angle, half cone; u32 record word, box
    // half width, half height; range, range²; direction, rotation, position,
    // two vectors dropped; u8 enabled, colour; u8 flags B, C, D, E; name,
    // texture name; v >= 2: u8 falloff (else 1); v >= 4: u32 switch group;
    // v >= 5: u8 use inner radius, inner radius; v >= 6: u8 flag A. Then
    // SetConeAngle with the angle read.
    bool Read(std::istream& in);
    // u32 type, cone angle, half cone, range, range²; direction, rotation,
    // position, two vectors dropped; u8 enabled, colour; u8 flags B, C, D;
    // name. Half cone and range² stay as stored. The old form carries no
    // cone cos² and sin²; they are derived from the angle read, so that a
    // spot light of an old map lights the cone it names (see the .cpp).
    bool ReadOld(std::istream& in);
    // The new form with version 6 (tests and tools).
    void Write(std::ostream& out) const;

    void CreateRenderNode();
    void UpdateRenderNode();

    // --- static lighting
    // The light moved into the node's frame, k set, every vertex of its
    // meshes lit (taken away with additive false), the light restored.
    void LightGeometry(HvGeometryNode& node, bool additive);
    void AddVertexLight(HvVertexColour& colour, const HvVector3& p, const HvVector3& n) const;
    void AddDirectional(HvVertexColour& colour, const HvVector3& p, const HvVector3& n) const;
    void AddPoint(HvVertexColour& colour, const HvVector3& p, const HvVector3& n) const;
    void AddSpot(HvVertexColour& colour, const HvVector3& p, const HvVector3& n) const;
    void AddBox(HvVertexColour& colour, const HvVector3& p, const HvVector3& n) const;
    void UpdateBoxPlanes();
    // direction = rotation applied to the X axis.
    void DirectionFromRotation();
    // rotation = the rotation turning the X axis onto direction, then
    // direction again from it.
    void RotationFromDirection();

    // The factor of the node being lit: 64 / (range × 25).
    static inline float sLightingFactor = 0.0f;

    HvArray<uint64_t> entries{1};
    HvString name;
    HvArray<void*> list{5};
    HvProjectedLight* renderLight = nullptr; // owned
    uint32_t type = kPoint;
    float coneAngle = 45.0f;
    float halfCone = 0.0f;
    float coneCosSq = 0.0f;
    float coneSinSq = 0.0f;
    float range = 100.0f;
    float rangeSq = 10000.0f;
    HvVector3 direction{1, 0, 0};
    HvQuaternion rotation{0, 0, 0, 1};
    HvVector3 position;
    uint8_t enabled = 1;
    HvColor colour{1, 1, 1, 1};
    HvRoom* ownerRoom = nullptr;
    uint8_t flagA = 1, flagB = 1, flagC = 1, flagD = 0, flagE = 0;
    uint8_t inverseSquare = 1;
    uint8_t useInnerRadius = 1;
    float innerRadius = 0.0f;
    float innerRadiusSq = 0.0f;
    uint32_t switchGroup = 0;
    float boxHalfWidth = 0.5f;
    float boxHalfHeight = 0.5f;
    uint32_t recordWord = 0;
    HvFileName textureName{"none"};
    HvPlane boxPlanes[5] = {{0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}};
    HvVector3 boxPoints[3];

private:
    // The falloff of point, spot and box lights; 0 for no finite value.
    float Falloff(float d2, float dn, float spotC, float spotS) const;
};
