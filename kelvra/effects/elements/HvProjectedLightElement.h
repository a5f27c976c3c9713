// HvProjectedLightElement (element kind 11): a texture projector that lights
// the room around it by drawing the room's triangles inside its projection a
// second time with its own animated texture: the glow a shot throws on the
// walls as it flies, the dark patch under a vehicle. The light moves from its
// start point to its end point once per duration; every frame it collects the
// lit triangles of its room (and, with its portal flag, of the rooms behind
// the portals it reaches) through HvProjectedMeshBuilder into arrays of
// 24-byte vertices and 16-bit indices, copies them into Direct3D buffers of
// its own and draws them.
//
// Device buffers belong to the pooled element: they only grow, survive
// releases, and are given back by ReleaseDeviceBuffers (the device's release
// hook, before a reset; the next build makes them again) and ReleaseAll
// (false). A buffer the device refuses draws nothing that frame.
//
// The projectile-light types give the light kind as the projector's mode (2
// radial for the shot's glow, 1 parallel for the vehicle shadow) and their
// two mode words as its back-face and volume-clip switches. Types 3 and 4
// are stamps: unsaved, off the live list, driven by the caller that asked
// for them and given back with ReleaseStamp.
//
// The builder returns the lit node's own positions; they are turned into
// world space, as the draw uses an identity world matrix.
//
// Followed nodes (owner for the start, target for the end) are followed
// through HvFollowedNode; a node going away freezes its point and ends the
// light a second later.
//
// Stream form after the element head: the projector's own form
// (HvProjectedLight::Write), placed (1), geometry ready (1), current, local
// and fixed start and end points (3 floats each), owner id, target id, room
// id, portal flag (1), duration, two spare words, orientation (9 floats,
// rows), blend pair, delay, endless (1), animation period, two spare words,
// start time, age, frame count, speed.
#pragma once

#include <cstdint>

#include "effects/elements/HvTracerElement.h"
#include "render/states/HvRenderStateSet.h"
#include "scene/lights/HvProjectedLight.h"
#include "scene/lights/HvProjectedMeshBuilder.h"
#include "scene/lights/HvProjector.h"

struct IDirect3DVertexBuffer8;
struct IDirect3DIndexBuffer8;

class HvProjectedLightElement : public HvEffectElement, public HvProjectedLight {
public:
    using Class = HvEffectElementClass<HvProjectedLightElement, 11>;

    // Creation arguments of the projectile-light family (EffectManager::CreateWith).
    struct Args {
        HvVector3 start, end;
        HvTransformNode* owner = nullptr;
        HvTransformNode* target = nullptr;
        HvRoom* room = nullptr;
        uint32_t valueA = 0, valueB = 0;
        float width = 1.0f, height = 1.0f, nearDistance = 0.01f, farDistance = 100.0f;
        float delay = 0.0f;
        float speed = 1.0f;
    };

    HvProjectedLightElement();
    ~HvProjectedLightElement() override;
    // The element's stream is the effect element's; the light's own form
    // sits inside its body.
    using HvEffectElement::Read;
    using HvEffectElement::Write;

    static void Install();
    static HvProjectedLightElement* Create(const Args& a);
    static void Release(HvProjectedLightElement* e) { Class::Release(e); }
    static bool ReleaseAll(bool keepPersistent);
    static void UpdateAll(float timeMs);
    static void DrawAll(HvCamera* camera);
    static void ReleaseDeviceBuffers();
    static void RegisterDeviceBuffers(HvProjectedLightElement* e);
    static int32_t DeviceBufferCount() { return s_buffered.Count(); }
    static HvEffectElement* CreateOfType(int32_t global, const void* args);
    // Gives back a stamp (types 3 and 4: off the live list, driven by the
    // caller that asked for it); nothing for a live element.
    static void ReleaseStamp(HvProjectedLightElement* e);
    static void RestoreOfType(int32_t global, HvEffectElement* e);

    // 1000 / speed x the distance, or 1000 for points that coincide (and
    // for no speed).
    static float Duration(const HvVector3& a, const HvVector3& b, float speed);

    // The element's own frame (the template stamps call these directly).
    void Update(float timeMs);
    void Move(float timeMs);
    void BuildGeometry();
    // False when nothing was drawn.
    bool Draw(HvCamera* camera);

    void DetachOwner(HvTransformNode* node) override;
    void SetRoom(const void* room, int32_t roomId) override;
    bool ReadBody(std::istream& in) override;
    void WriteBody(std::ostream& out) const override;
    void OnRelease() override;

    // The projector's draw switch and mode value (3 made, 5 once moved) and
    // the render states of the lit surfaces: kept by the element, so that
    // the shared light class stays as the scene uses it.
    uint8_t visible = 1;
    uint32_t modeValue = 3;
    HvRenderStateSet litStates;
    uint8_t placed = 0;
    uint8_t geometryReady = 0;
    HvVector3 currentStart, currentEnd, localStart, localEnd, fixedStart, fixedEnd;
    HvFollowedNode ownerLink, targetLink;
    HvRoomLink room;
    uint8_t portals = 0;
    uint32_t valueA = 0, valueB = 0;
    HvProjectedVertex* vertices = nullptr; // owned (new[])
    uint16_t* indices = nullptr;           // owned (new[])
    uint32_t vertexCount = 0, indexCount = 0, vertexCapacity = 0, indexCapacity = 0;
    IDirect3DVertexBuffer8* vertexBuffer = nullptr;
    IDirect3DIndexBuffer8* indexBuffer = nullptr;
    uint32_t vertexBufferCapacity = 0, indexBufferCapacity = 0;
    HvMatrix3 orientation{1, 0, 0, 0, 1, 0, 0, 0, 1};
    uint32_t sourceBlend = 2, destinationBlend = 3;
    float duration = 1000.0f;
    uint32_t spareA[2] = {0, 0};
    float delay = 0.0f;
    uint8_t endless = 0;
    float animationPeriod = 1000.0f;
    uint32_t spareB[2] = {0, 0};
    float startTime = -1.0f;
    float age = 0.0f;
    uint32_t frameCount = 0;
    float speed = 1.0f;
    HvArray<void*> frames{1};
    // The projectile-light settings of the type (light kind, mode words,
    // lighting and first-update flags), kept with the element.
    uint32_t lightKind = 0, modeB = 0, modeC = 0;
    uint8_t lighting = 0, firstUpdate = 0;
    int32_t shownFrame = -1;

protected:
    void Collect(const HvGeometryNode& geometry);
    void FreeBuffers();

private:
    static inline HvArray<HvProjectedLightElement*> s_buffered{1};
};

// The mesh builder's view of a light's projector: the builder works in the
// lit node's space, the light answers in the same target space. The
// element's collection hands it to the builder (and so may a caller that
// runs the builder by itself).
class HvLightAsProjector : public HvProjector {
public:
    explicit HvLightAsProjector(HvProjectedLight& light) : light_(light)
    {
        // The light tests its own faces (mode 2) and the builder cuts faces
        // off the texture square and parts outside the volume.
        projectionKind = 2;
        clip = 1;
        viewDirection = light.aimForward;
        position = light.worldPosition;
        width = light.width;
        height = light.height;
        nearDistance = light.nearDistance;
        farDistance = light.farDistance;
    }
    void SetNodeTransform(const HvVector3& p, const HvMatrix3& r, float s) override { light_.SetTargetSpace(p, r, s); }
    void ProjectPoint(const HvVector3& p, float& u, float& v) const override
    {
        float out[3] = {};
        light_.TexCoord(out, p);
        u = out[0];
        v = out[1];
    }
    bool RejectsFace(const HvVector3& a, const HvVector3& b, const HvVector3& c) const override
    {
        HvVector3 n = (b - a).Cross(c - a);
        n.Normalize();
        return light_.PrepareTriangle(n, a, b, c);
    }
    bool SphereOutside(const HvSphere& s) const override { return light_.IsSphereOutside(s.centre, s.radius); }

private:
    HvProjectedLight& light_;
};
