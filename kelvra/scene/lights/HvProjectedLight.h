// HvProjectedLight: a light of type 8 that throws a texture onto the geometry
// in front of it, like a slide projector or a torch. Three modes:
//   0 perspective: rays from the apex through a width × height rectangle
//     centred on the aim point, bounded by six planes;
//   1 parallel: rays along the aim direction through that rectangle, six
//     planes;
//   2 radial: on every triangle the texture lies flat on the triangle's plane,
//     centred on the point of that plane nearest the apex; the volume is a
//     sphere test.
// Any other mode has no planes, no texture coordinates (all 0), is never
// outside and has intensity 0.
//
// Calling order: UpdateTransform (world vectors and planes); per target mesh
// SetTargetSpace, then per triangle PrepareTriangle and, when it answers
// false, TexCoord for the triangle's vertices. Nothing is recomputed on
// demand. Target space is the space of the mesh last given to SetTargetSpace:
// points are turned by the target's inverse rotation and divided by the
// target's scale, and so are the width and height.
//
// Where a divisor is 0 (a vertex in the apex plane in mode 0, an aim
// direction across the X axis in mode 1) TexCoord gives (0, 0) in place of
// infinities; a point at the light has intensity 0.
//
// Stream form: the light's own form, then i32 mode, u32 skipBackFaces, u32
// clipToVolume, u32 reservedWord, u32 reservedWord2, width, height, near,
// far. The map record (ReadMapRecord): the placed-light record, then mode,
// the two flags, the two reserved words, width, height and one string read
// and dropped; near and far keep their values. Both reads are all-or-nothing.
#pragma once

#include <cstdint>

#include "foundation/HvPlane.h"
#include "scene/lights/HvLight.h"

class HvCamera;

class HvProjectedLight : public HvLight {
public:
    HvProjectedLight();
    ~HvProjectedLight() override;

    void UpdateTransform() override;
    bool Read(std::istream& in) override;
    bool Write(std::ostream& out) const override;
    virtual bool ReadMapRecord(std::istream& in, HvLitModelFinder* models);
    float IntensityAt(const HvVector3& point) const override;
    int32_t KindMode() const override { return mode; }

    void SetTargetSpace(const HvVector3& position, const HvMatrix3& rotation, float scale);
    // True when the triangle is to be skipped (mode 2 only; other modes answer
    // false and change nothing). Positions in target space.
    bool PrepareTriangle(const HvVector3& faceNormal, const HvVector3& t0, const HvVector3& t1,
                         const HvVector3& t2);
    // out: u, v and a third coordinate, for a position in target space.
    void TexCoord(float out[3], const HvVector3& q) const;
    bool IsSphereOutside(const HvVector3& centre, float radius) const;

    // The see-through side walls of the volume: eight corners and sixteen
    // triangles (each wall from both sides), with their face planes.
    struct Volume {
        HvVector3 corners[8];
        uint16_t triangles[16][3];
        HvPlane planes[16];
    };
    void BuildVolume(Volume& out) const;
    // Draws the volume's walls with the base-texture state of no surface, in
    // statistics category 2 (effects). Nothing without a device.
    void DrawVolume(HvCamera* camera);

    int32_t mode = 0;
    uint32_t skipBackFaces = 0;
    uint32_t clipToVolume = 0;
    uint32_t reservedWord = 1;
    HvVector3 worldY, worldZ;
    HvVector3 targetX, targetY, targetZ;
    HvVector3 aim{1, 0, 0};
    HvVector3 aimForward{1, 0, 0};
    HvVector3 aimUp{0, 1, 0};
    HvVector3 aimSide{0, 0, 1};
    HvVector3 worldC, worldF, worldU, worldS;
    HvVector3 targetC, targetF, targetU, targetS;
    HvVector3 apex;
    HvVector3 worldApex;
    HvVector3 targetApex;
    uint32_t reservedWord2 = 0;
    float width = 1.0f;
    float height = 1.0f;
    float targetWidth = 1.0f;
    float targetHeight = 1.0f;
    float nearDistance = 0.01f;
    float farDistance = 100.0f;
    uint8_t ownFacingThreshold = 0;
    float facingThreshold = 0.01f;
    HvPlane planes[6];
    float parallel[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}; // rows for u, v, third
    HvVector3 parallelOffset;
    float perspective[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; // rows: u·w, v·w, third, w
    HvVector3 footPoint, frameNormal, frameBitangent, frameTangent;

private:
    struct OwnFields {
        int32_t mode = 0;
        uint32_t words[4] = {}; // skipBackFaces, clipToVolume, reservedWord, reservedWord2
        float size[2] = {};
    };
    static bool ReadOwnFields(std::istream& in, OwnFields& out);
    void CommitOwnFields(const OwnFields& f);
    void BuildPlanes();
};
