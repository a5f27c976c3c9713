// HvSky: the sky of a mission, a scene node that owns a sky model and draws it
// around the camera: a skybox, at most one cloud layer (turning about z, or
// with a scrolling texture), a sun or a moon with its glow, a lens flare for
// the sun, lightning flashes from a pool of nine, and an optional fog cylinder
// hiding the horizon. z is the world's vertical axis.
//
// Load reads the sky model (a POB model) and builds every piece; LoadFromModel
// does the same with a model already in memory. A model without a "<skybox>"
// node, or whose skybox has no geometry child, is refused: the sky is left
// empty and the load answers false. The names of the model's nodes and points
// carry the parameters (display/sky/HvSkyNames.h).
//
// Ownership: the sky owns the root model and every node it hangs below it
// (glow, sun, lens flare, flash and fog-layer quads); the glow and sun lists
// only refer to nodes of that tree. The cloud texture is held by the cloud
// layer's render state.
//
// Stream form (Read and Write replace the node's own entirely): with a cloud
// layer its local rotation (nine floats, row order), then four floats: cloud
// visibility, flare intensity, flare target, flare spin; 52 or 16 bytes. The
// stream does not say whether the rotation is there, so the reading sky must
// come from the same model as the writing one; Read takes only a stream that
// still holds the bytes this sky expects, and values in their ranges (finite
// rotation, the three fractions in 0..1, the spin in [0, 2 pi)); otherwise it
// answers false and changes nothing.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "foundation/HvArray.h"
#include "foundation/HvMatrix3.h"
#include "foundation/HvString.h"
#include "foundation/HvVector3.h"
#include "render/device/HvColor.h"
#include "scene/nodes/HvNode.h"

class HvCamera;
class HvGeometryNode;
class HvSurface;

struct HvLightningDescriptor {
    HvVector3 position;
    HvColor colour;
    float spareNumber = 0.0f;
    float spread = 0.0f; // radians
    float flashScale = 0.0f;
    uint8_t spareFlag = 0;
};

struct HvFlashSlot {
    uint8_t active = 0;
    HvGeometryNode* quad = nullptr; // a child of the root model
    HvColor colour;
    float brightness = 0.0f;
    uint32_t phase = 0; // 0 rising, 1 holding, 2 falling
    uint32_t kind = 0;  // row of the flash timing table
    float phaseStart = 0.0f;
};

class HvSky : public HvNode {
public:
    static constexpr int32_t kFlashSlots = 9;
    static constexpr float kDefaultSunSize = 0.5f;
    static constexpr float kSunQuadScale = 2.0f;
    static constexpr float kLensFlareScale = 6.0f;
    static constexpr float kDefaultCloudTurnDegrees = 5.0f;
    static constexpr float kRimFraction = 0.2f;
    static constexpr float kMinScrollSpeed = 1e-6f;
    static constexpr float kFlareFadeRate = 2.0f;
    static constexpr float kFlareSpinDegrees = 5.5f;
    static constexpr float kPi = 3.14159265358979f;
    // Rise, hold and fall of the two flash kinds, in seconds.
    static constexpr float kFlashTiming[2][3] = {{0.25f, 0.0f, 0.5f}, {0.25f, 0.4f, 1.0f}};
    static constexpr size_t kStreamBytesWithClouds = 52;
    static constexpr size_t kStreamBytesWithoutClouds = 16;

    HvSky();
    ~HvSky() override;

    bool Load(const HvString& fileName, bool fogLayerOn, uint32_t red, uint32_t green, uint32_t blue, float radius,
              float halfHeight);
    // Load with the model given (owned from now, also on failure).
    bool LoadFromModel(HvNode* model, bool fogLayerOn, uint32_t red, uint32_t green, uint32_t blue, float radius,
                       float halfHeight);

    void Update(float dt);
    void SetSunOcclusion(float value, bool snap);
    void Strike(uint8_t kind, uint8_t descriptorIndex, const HvVector3& direction);
    void StrikeBurst(const HvVector3& position, const HvLightningDescriptor& descriptor);
    void StrikeWithAfterglow(const HvVector3& position, const HvLightningDescriptor& descriptor);

    void Render(HvCamera* camera, int32_t flags) override;
    void RenderLensFlare(HvCamera* camera, int32_t flags);
    void SetFogLayerRadius(float radius);

    bool Read(std::istream& in) override;
    bool Write(std::ostream& out) const override;

    // The builders of the meshes the sky makes in code.
    static HvGeometryNode* MakeQuad(float halfWidth, float halfHeight, int32_t axis, const HvString& texture,
                                    const HvColor& colour);
    HvGeometryNode* MakeFogLayer() const;
    static HvMatrix3 FacingMatrix(const HvVector3& position, bool randomRoll);
    static HvColor SampleTexel(float u, float v, HvSurface* surface, bool filter);

    // --- state (read by the tests and the display's frame)
    HvNode* rootModel = nullptr;
    HvNode* skybox = nullptr;
    HvArray<HvGeometryNode*> glows{1};
    HvArray<HvGeometryNode*> suns{1};
    float occlusion = 0.0f;
    uint8_t snapOcclusion = 0;
    float lightningClock = 0.0f;
    int32_t cloudType = -1;
    float cloudTurnSpeed = 0.0f;
    float cloudScrollSpeed[2] = {0, 0};
    HvNode* cloudLayer = nullptr;
    HvSurface* cloudTexture = nullptr;
    float fogLayerRadius = 1.0f;
    float fogLayerHalfHeight = 1.0f;
    HvColor fogColour{0, 0, 0, 0};
    HvGeometryNode* fogLayer = nullptr;
    int32_t celestialKind = -1;
    HvVector3 sunDirection{1, 0, 0};
    HvColor sunColour{1, 1, 1, 1};
    HvGeometryNode* glowQuad = nullptr;
    HvGeometryNode* sunQuad = nullptr;
    float cloudVisibility = 1.0f;
    HvGeometryNode* lensFlare = nullptr;
    float flareIntensity = 1.0f;
    float flareTarget = 1.0f;
    float flareSpin = 0.0f;
    // Automatic strikes are not made: the scene interface clears this flag
    // on every sky it loads and nothing sets it again, so lightning comes
    // only from strike requests. The flag and the next strike time are kept
    // as fields; nothing reads them.
    uint8_t automaticLightning = 1;
    HvArray<HvLightningDescriptor> descriptors{1};
    HvArray<HvFlashSlot> flashSlots{1};
    float nextAutomaticStrike = 0.0f;
    HvLightningDescriptor defaultDescriptor;

private:
    // p = R x point x s + t with the local transform of geometry.
    static HvVector3 PlacePoint(const HvGeometryNode& geometry, const HvVector3& point);
    void SetUpCloudLayer(HvGeometryNode& geometry, const HvColor& colour, uint32_t red, uint32_t green,
                         uint32_t blue);
    void StartSlot(HvFlashSlot& slot, uint32_t kind, float start, const HvLightningDescriptor& descriptor,
                   const HvVector3& position, const HvMatrix3& rotation);
    HvVector3 SpreadPoint(const HvVector3& position, const HvLightningDescriptor& descriptor) const;
    void UpdateSun(float dt);
    void UpdateFlashes(float dt);
    void ClearModel();
};
