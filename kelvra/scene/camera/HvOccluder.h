// Occluders: invisible shapes placed in a map's rooms that hide what lies
// behind them. A useful occluder builds its occlusion volume each frame, the
// pyramid of planes from the eye through its outline, and the camera culls
// every sphere and box wholly inside an active volume.
//
// Shapes: a flat convex polygon, and two shapes that turn their broad side to
// the eye about an axis: a cylinder seen as a rectangle and a tapered column
// (cone) seen as a trapezoid. The eye is the camera's world position.
//
// Every volume plane faces into the shadow: a point is inside a plane when the
// plane gives at least the margin (the sphere's radius, or 0.000001 for the
// points of a box or quad).
// A polygon needs at least three corners: Prepare refuses fewer, and such an
// occluder is never useful and occludes nothing.
#pragma once

#include <cstdint>

#include "foundation/HvArray.h"
#include "foundation/HvPlane.h"
#include "foundation/HvVector3.h"

class HvTransformNode;
class HvRenderState;

class HvOccluder {
public:
    explicit HvOccluder(uint16_t number) : id(number) {}
    HvOccluder(const HvOccluder&) = delete;
    HvOccluder& operator=(const HvOccluder&) = delete;
    virtual ~HvOccluder() = default;

    // Whether the occluder is worth using from the camera's eye; stored in
    // useful when the occluder is enabled.
    virtual bool IsUseful(const HvTransformNode& camera) = 0;
    virtual bool OccludesSphere(float x, float y, float z, float radius) const = 0;
    virtual bool OccludesBox(const HvVector3 (&corners)[8]) const = 0;
    virtual bool OccludesQuad(const HvVector3 (&corners)[4]) const = 0;
    virtual bool BuildVolume(const HvTransformNode& camera) = 0;

    uint32_t kind = 3;
    uint16_t id;
    uint8_t enabled = 1;
    uint8_t useful = 1;
    uint32_t frameStamp = 0xFF000000u;
    uint8_t distanceCheck = 0;
    uint8_t inverted = 0;
    float distance = 0.0f;
    float distanceSquared = 0.0f;
    // The texture the map names for it, made on the device (the device's
    // state cache owns it); kept, not used by the occluder.
    HvRenderState* texture = nullptr;
    // A node that shows the occluder (not owned), drawn with its room while
    // the display flag is set.
    uint8_t displayed = 0;
    HvTransformNode* displayNode = nullptr;

protected:
    // The distance rule of IsUseful over an outline whose fan triangles start
    // at its first corner.
    bool DistanceAllows(const HvVector3& eye, const HvPlane& plane, const HvVector3* outline, int32_t count) const;
    // Fills volume from plane 0 and the outline; the volume must be sized.
    static void FillVolume(HvArray<HvPlane>& volume, const HvPlane& front, const HvVector3& eye,
                           const HvVector3* outline, int32_t count);
    static bool VolumeHolds(const HvArray<HvPlane>& volume, const HvVector3* points, int32_t count);
};

class HvPolygonOccluder : public HvOccluder {
public:
    explicit HvPolygonOccluder(uint16_t number) : HvOccluder(number) { kind = 0; }

    // Sizes the volume to corners + 1 planes and takes the plane through the
    // first three corners; false (and nothing changed) for fewer than three.
    bool Prepare();

    bool IsUseful(const HvTransformNode& camera) override;
    bool OccludesSphere(float x, float y, float z, float radius) const override;
    bool OccludesBox(const HvVector3 (&corners)[8]) const override;
    bool OccludesQuad(const HvVector3 (&corners)[4]) const override;
    bool BuildVolume(const HvTransformNode& camera) override;

    uint8_t oneSided = 0;
    HvPlane plane{0, 0, 1, 0};
    HvArray<HvPlane> volume{1};
    HvArray<HvVector3> points{1};

private:
    bool Prepared() const { return points.Count() >= 3 && volume.Count() == points.Count() + 1; }
};

// The cylinder and the cone: an outline of four corners facing the eye.
class HvAxisOccluder : public HvOccluder {
public:
    bool Prepare(); // five volume planes

    bool IsUseful(const HvTransformNode& camera) override;
    bool OccludesSphere(float x, float y, float z, float radius) const override;
    bool OccludesBox(const HvVector3 (&corners)[8]) const override;
    bool OccludesQuad(const HvVector3 (&corners)[4]) const override;
    bool BuildVolume(const HvTransformNode& camera) override;

    // c0 = base - bR, c1 = base + bR, c2 = top + tR, c3 = top - tR, with R the
    // unit side direction (eye - base) x axis.
    void Outline(const HvVector3& eye, HvVector3 (&corners)[4]) const;

    HvArray<HvPlane> volume{1};
    HvVector3 base;
    HvVector3 axis;
    float height = 0.0f;

protected:
    explicit HvAxisOccluder(uint16_t number) : HvOccluder(number) {}
    virtual float BottomHalfWidth() const = 0;
    virtual float TopHalfWidth() const = 0;
};

class HvCylinderOccluder : public HvAxisOccluder {
public:
    explicit HvCylinderOccluder(uint16_t number) : HvAxisOccluder(number) { kind = 1; }
    float halfWidth = 0.0f;

protected:
    float BottomHalfWidth() const override { return halfWidth; }
    float TopHalfWidth() const override { return halfWidth; }
};

class HvConeOccluder : public HvAxisOccluder {
public:
    explicit HvConeOccluder(uint16_t number) : HvAxisOccluder(number) { kind = 2; }
    float topHalfWidth = 0.0f;
    float bottomHalfWidth = 0.0f;

protected:
    float BottomHalfWidth() const override { return bottomHalfWidth; }
    float TopHalfWidth() const override { return topHalfWidth; }
};
