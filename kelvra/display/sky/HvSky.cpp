// The sky object and its loading from the sky model.
#include "display/sky/HvSky.h"

#include <cmath>
#include <string>

#include "display/sky/HvSkyNames.h"
#include "foundation/HvLog.h"
#include "render/device/HvRenderDevice.h"
#include "render/states/HvRenderState.h"
#include "render/states/HvRenderStateSet.h"
#include "render/surfaces/HvSurface.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMeshPart.h"
#include "world/HvModelFileLoaders.h"

namespace {

// Turns a loaded sky model into a working sky: groups and locators are found by marks in their
// names, and the settings are read from those names. Load reads the file and passes the tree to
// LoadFromModel, which adds quads for sun or moon, flashes and fog and leaves the clouds to
// SetUpCloudLayer. The sky owns only the root; its other node pointers point into that tree, so
// ClearModel drops them all together, before a new load and on destruction.
constexpr float kDegrees = HvSky::kPi / 180.0f;

HvVertexColour Vertex(const HvColor& c) { return {c.red, c.green, c.blue, c.alpha}; }

// Does nothing without a render device or when the node has no state set, so a sky can also be
// loaded with no device.
void AddDepthState(HvGeometryNode& node)
{
    if (HvRenderDevice* device = HvRenderDevice::Get())
        if (HvRenderState* depth = device->GetState11(0, 3, 0, 0, 0); depth && node.stateSet)
            node.stateSet->AddState(depth);
}

// The test is held by the node and by each part, so both are switched off.
void NoCulling(HvGeometryNode& node)
{
    node.cullTest = 0;
    for (HvMeshPart* part : node.parts) part->cullTest = 0;
}

void Refresh(HvGeometryNode& node)
{
    node.UpdateBounds();
    node.UpdateTransform();
}

HvGeometryNode* FirstGeometry(const HvNode& node)
{
    HvTransformNode* child = node.FindFirstGeometry(false);
    return child && child->IsGeometry() ? static_cast<HvGeometryNode*>(child) : nullptr;
}

// The first locator whose name contains text, and only when it also begins
// with it.
const HvNamedLocator* FindCelestialPoint(const HvGeometryNode& geometry, const char* text)
{
    int32_t index = -1;
    if (!geometry.FindLocatorContaining(HvString(text), index)) return nullptr;
    const HvNamedLocator& point = geometry.locators[index];
    // A name like "bigsun" contains the text but does not begin with it and gives null; later
    // locators are not tried.
    return point.name.StartsWith(text) ? &point : nullptr;
}

} // namespace

// With a null colour the vertex colours stay and only the dirty flags are set, for the node and
// for its parts.
void HvSkyMarkColours(HvGeometryNode& node, const HvColor* colour)
{
    node.coloursDirty = 1;
    node.deviceDirty = 1;
    for (HvMeshPart* part : node.parts) {
        if (colour) part->SetColourAll(Vertex(*colour));
        part->coloursDirty = 1;
        part->deviceDirty = 1;
    }
}

// These defaults are handed to the reader of each lightning locator's name. The spread of kPi / 12
// is 15 degrees.
HvSky::HvSky()
{
    defaultDescriptor.position = HvVector3(1, 0, 0);
    defaultDescriptor.colour = HvColor::White;
    defaultDescriptor.spareNumber = 1.0f;
    defaultDescriptor.spread = kPi / 12.0f;
    defaultDescriptor.flashScale = 8.0f;
    defaultDescriptor.spareFlag = 0;
}

HvSky::~HvSky() { ClearModel(); }

// Deleting the root takes the added quads with it, so the other pointers are only cleared, never
// deleted. Safe to call when nothing is loaded.
void HvSky::ClearModel()
{
    delete rootModel;
    rootModel = nullptr;
    skybox = nullptr;
    glows.SetSize(0);
    suns.SetSize(0);
    cloudLayer = nullptr;
    cloudTexture = nullptr;
    cloudType = -1;
    fogLayer = nullptr;
    celestialKind = -1;
    glowQuad = sunQuad = lensFlare = nullptr;
    descriptors.SetSize(0);
    flashSlots.SetSize(0);
}

// Rotates, scales and then moves the point by the geometry's own local transform, leaving out its
// parents'. With no rotation, scale 2 and position (0, 0, 5), the point (1, 0, 0) lands at (2, 0,
// 5).
HvVector3 HvSky::PlacePoint(const HvGeometryNode& geometry, const HvVector3& point)
{
    HvVector3 rotated;
    HvMatrix3::Transform(rotated, geometry.localRotation, point);
    const float s = geometry.localScale;
    return HvVector3(rotated.x * s + geometry.localPosition.x, rotated.y * s + geometry.localPosition.y,
                     rotated.z * s + geometry.localPosition.z);
}

// When the file does not load, the sky already held stays as it was, because only LoadFromModel
// clears it.
bool HvSky::Load(const HvString& fileName, bool fogLayerOn, uint32_t red, uint32_t green, uint32_t blue,
                 float radius, float halfHeight)
{
    POBLoader loader;
    HvNode* model = loader.Load(fileName, 0, 0);
    if (!model) {
        if (HvLog* log = HvLog::Get()) {
            *log << "HvSky: Couldn't load file [" << fileName.CStr() << "]\n";
            log->Flush();
        }
        return false;
    }
    return LoadFromModel(model, fogLayerOn, red, green, blue, radius, halfHeight);
}

// Takes ownership of model even when it refuses it: the tree is then deleted and the caller must
// not touch it again. The old sky is gone in either case, also for a null model. Never pass the
// tree already held, as ClearModel deletes it first.
bool HvSky::LoadFromModel(HvNode* model, bool fogLayerOn, uint32_t red, uint32_t green, uint32_t blue,
                          float radius, float halfHeight)
{
    ClearModel();
    if (!model) return false;
    rootModel = model;
    HvRenderDevice* device = HvRenderDevice::Get();

    // The skybox and its first geometry are what the rest hangs on: a model
    // without them is refused rather than half built.
    skybox = rootModel->FindGroupContaining(HvString("<skybox>"));
    HvGeometryNode* box = skybox ? FirstGeometry(*skybox) : nullptr;
    if (!box) {
        HvLog::Line("HvSky: the sky model has no \"<skybox>\" node with a geometry");
        ClearModel();
        return false;
    }
    AddDepthState(*box);
    // A skybox marked "<vc>" keeps the vertex colours of the model; others are painted white.
    if (!skybox->name.Contains("<vc>")) HvSkyMarkColours(*box, &HvColor::White);
    box->cullTest = 0;
    for (HvMeshPart* part : box->parts) part->cullTest = 0;
    Refresh(*box);

    // Sun or moon.
    const HvNamedLocator* point = FindCelestialPoint(*box, "sun");
    // 0 is a sun, 1 a moon and -1 neither. The moon is only looked for when no sun was found.
    celestialKind = point ? 0 : -1;
    if (!point && (point = FindCelestialPoint(*box, "moon"))) celestialKind = 1;
    if (point) {
        const HvVector3 p = PlacePoint(*box, point->position);
        const float length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        // The length test avoids a division by zero for a point at the origin. A point at (3, 0,
        // 4) has length 5 and gives (0.6, 0, 0.8).
        sunDirection = length > 0.0f ? HvVector3(p.x / length, p.y / length, p.z / length) : HvVector3(1, 0, 0);
        const HvMatrix3 M = FacingMatrix(p, false);
        HvSkySunName sun;
        HvSkyReadSunName(point->name.CStr(), sun, sunColour);
        glowQuad = MakeQuad(sun.size, sun.size, 0, sun.glowTexture, sunColour);
        sunQuad = MakeQuad(kSunQuadScale * sun.size, kSunQuadScale * sun.size, 0, sun.sunTexture, sunColour);
        for (HvGeometryNode* quad : {glowQuad, sunQuad}) {
            // The quads sit at the point itself, not at the unit direction, and belong to the tree
            // once added.
            quad->localPosition = p;
            quad->localRotation = M;
            rootModel->AddChild(quad);
        }
        glows.Append(glowQuad);
        suns.Append(sunQuad);
        if (celestialKind == 0) {
            const float size = kLensFlareScale * sun.size;
            lensFlare = MakeQuad(size, size, 0, HvString("lensflare.hvb"), sunColour);
            AddDepthState(*lensFlare);
            Refresh(*lensFlare);
            lensFlare->localPosition = p;
            lensFlare->localRotation = M;
            rootModel->AddChild(lensFlare);
        }
    }

    // Cloud layer.
    HvColor layerColour = HvColor::White;
    // The assignment in the condition is meant: type 2 is only tried when no type 1 group exists,
    // and with neither cloudType stays -1.
    if ((cloudLayer = rootModel->FindGroupContaining(HvString("<cloudlayertype1>")))) {
        cloudType = 0;
        float degrees = kDefaultCloudTurnDegrees;
        HvSkyReadCloudType1Name(cloudLayer->name.CStr(), degrees, layerColour);
        // The name gives degrees and the speed is kept in radians: 3 degrees become about 0.052.
        cloudTurnSpeed = degrees * kDegrees;
    } else if ((cloudLayer = rootModel->FindGroupContaining(HvString("<cloudlayertype2>")))) {
        cloudType = 1;
        HvSkyReadCloudType2Name(cloudLayer->name.CStr(), layerColour);
    }
    if (cloudLayer) {
        if (HvGeometryNode* g = FirstGeometry(*cloudLayer)) SetUpCloudLayer(*g, layerColour, red, green, blue);
    }

    // Lightning points.
    for (const HvNamedLocator& locator : box->locators) {
        if (!locator.name.StartsWith("lightning")) continue;
        HvLightningDescriptor descriptor;
        HvSkyReadLightningName(locator.name.CStr(), descriptor, defaultDescriptor);
        // Set after the name is read, so the locator's place replaces any position taken from the
        // defaults.
        descriptor.position = PlacePoint(*box, locator.position);
        descriptors.Append(descriptor);
    }

    // The flash pool, also without lightning points.
    flashSlots.SetSize(kFlashSlots);
    // Every slot gets its quad now, so a flash needs no new node later. The 1 x 1 size is only a
    // base.
    for (int32_t i = 0; i < kFlashSlots; ++i) {
        flashSlots[i] = HvFlashSlot{};
        flashSlots[i].quad = MakeQuad(1.0f, 1.0f, 0, HvString("lightning_flash.hvb"), HvColor::White);
        rootModel->AddChild(flashSlots[i].quad);
    }

    if (fogLayerOn) {
        // Radius, half height and colour are stored before MakeFogLayer, which takes no arguments.
        fogLayerRadius = radius;
        fogLayerHalfHeight = halfHeight;
        fogColour.Set(float(red) / 255.0f, float(green) / 255.0f, float(blue) / 255.0f, 1.0f);
        fogLayer = MakeFogLayer();
        rootModel->AddChild(fogLayer);
    }

    // Reached only after a successful load, so a refused model leaves the device's clearing
    // unchanged.
    if (device) device->clearColorBuffer = false;
    // The skybox's world bounds place the strikes: known from the load on, so
    // that a strike before the first draw is not put at the camera.
    rootModel->UpdateWorld();
    return true;
}

// cloudType must be set before the call, as it decides on the scrolling and the rim.
void HvSky::SetUpCloudLayer(HvGeometryNode& g, const HvColor& colour, uint32_t red, uint32_t green, uint32_t blue)
{
    if (g.parts.Count() > 0 && g.parts[0]->stateSet) {
        // The cast relies on the state kept under kBaseTexture being a texture state. The surface
        // is borrowed from it.
        if (auto* texture = static_cast<HvTextureState*>(g.parts[0]->stateSet->FindState(HvRenderState::kBaseTexture)))
            cloudTexture = texture->surface;
    }
    if (cloudType == 1 && cloudTexture && !cloudTexture->images.empty()) {
        const HvImageProperties& p = cloudTexture->images[0].properties;
        if (p.flags[4]) {
            cloudScrollSpeed[0] = p.pairG[0];
            cloudScrollSpeed[1] = p.pairG[1];
        }
    }
    AddDepthState(g);
    // Must come before the rim loop, since it paints every vertex and would wipe out the rim
    // colours. The dirty flags it sets cover the rim as well.
    HvSkyMarkColours(g, &colour);
    if (cloudType == 1) {
        // The rim fades into the fog colour, also when the fog layer is off.
        const float r = g.localSphere.radius;
        HvColor rim;
        rim.Set(float(red) / 255.0f, float(green) / 255.0f, float(blue) / 255.0f, 1.0f);
        for (HvMeshPart* part : g.parts) {
            for (int32_t k = 0; k < part->VertexCount(); ++k) {
                const HvVector3* at = part->GetPositionPointer(k);
                if (!at) continue;
                // Distance from the vertical axis, height left out: (30, 40, 7) gives 50.
                const float d = std::sqrt(at->x * at->x + at->y * at->y);
                if (d < 0.8f * r) continue;
                // t is 1 at 0.8 r and falls in a straight line to 0 over a further kRimFraction *
                // r; the next line clamps it. With r = 50 a vertex at 39 is skipped above and one
                // at 41 is recoloured. A zero radius gives 0 instead of dividing by zero.
                float t = r > 0.0f ? 1.0f - (d - 0.8f * r) / (kRimFraction * r) : 0.0f;
                t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
                HvColor c;
                HvColor::Scale(c, t, rim);
                part->SetColour(k, Vertex(c));
            }
        }
    }
    NoCulling(g);
    Refresh(g);
}
