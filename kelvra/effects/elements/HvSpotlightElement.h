// HvSpotlightElement (element kind 7): a texture thrown from a source point
// toward a target point onto the room around it, a torch or a headlight.
// It lights the room the way the projected light does (the same collection,
// device buffers and draw, see HvProjectedLightElement), but it stands at its
// source and turns to face its target every frame, and its frames run over
// its duration.
//
// Axes: direction = the unit vector to the target; side = (d.y, -d.x, 0)
// when |d.x| is the largest component or |d.y| is at least |d.x| and |d.z|,
// else (0, d.z, -d.y), normalised; up = side x direction. The light's
// rotation takes direction, up and side as its columns, so its aim (1, 0, 0)
// points along direction. A source on its target keeps the axes it had.
//
// Light types (family 7) make these elements, endless, with the type's
// frames; the spotlight type adds its cone: half-angle 45 degrees, white
// and black colours, range = the far distance, the bounding sphere around
// the source.
//
// Stream form after the element head: the light's own form, placed (1),
// geometry valid (1), source, target, source offset, target offset, source
// fallback, target fallback (3 floats each), source owner id, target owner
// id, room id, neighbour-rooms flag (1), direction, second axis, side (3
// floats each), source blend, destination blend, delay, endless (1),
// duration, two reserved words, start time, age, frame count.
#pragma once

#include "effects/elements/HvProjectedLightElement.h"
#include "render/device/HvColor.h"

class HvSpotlightElement : public HvProjectedLightElement {
public:
    using Class = HvEffectElementClass<HvSpotlightElement, 7>;

    HvSpotlightElement();

    static void Install();
    static HvSpotlightElement* Create(const Args& a);
    static void Release(HvSpotlightElement* e) { Class::Release(e); }
    static bool ReleaseAll(bool keepPersistent);
    static void UpdateAll(float timeMs);
    static void DrawAll(HvCamera* camera);
    static HvEffectElement* CreateOfType(int32_t global, const void* args);
    static void RestoreOfType(int32_t global, HvEffectElement* e);

    // The side axis of a direction (see above), normalised.
    static HvVector3 SideOf(const HvVector3& direction);

    void Update(float timeMs);
    void Place(float timeMs);

    bool ReadBody(std::istream& in) override;
    void WriteBody(std::ostream& out) const override;
    void OnRelease() override;

    HvVector3 direction{1, 0, 0};
    HvVector3 secondAxis{0, 1, 0};
    HvVector3 side{0, 0, 1};
    uint32_t reserved[2] = {0, 0};
    // The spotlight type's cone.
    HvColor firstColour{1, 1, 1, 1}, secondColour{0, 0, 0, 1};
    float range = 0.0f, coneDegrees = 0.0f, cosineSquared = 0.0f, sineSquared = 0.0f;
    HvVector3 sphereCentre;
    float sphereRadius = 0.0f;
};
