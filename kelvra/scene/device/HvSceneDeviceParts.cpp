/*
 * Supplies a render device with the objects it needs from the scene library, through an interface
 * that keeps the device from naming scene classes itself. Install registers one stateless factory;
 * the device then asks it for a light manager, a model cache, the state-set binding and a screen
 * quad. The quad takes its render states when it is built, its corners and colour from the
 * setters, and goes out with Draw.
 */
#include "scene/device/HvSceneDeviceParts.h"

#include "render/device/HvDeviceSceneParts.h"
#include "scene/lights/HvLightMgr.h"
#include "scene/geometry/HvModelCache.h"
#include "scene/device/HvRendererStateSets.h"
#include "render/device/HvRenderDevice.h"
#include "render/device/HvScreenQuad.h"
#include "scene/camera/HvCamera.h"
#include "scene/primitives/HvDynamicMeshNode.h"

#include <algorithm>

namespace {

// The device's diagnostic quad as a dynamic mesh placed with the camera.
class SceneScreenQuad final : public HvScreenQuad {
public:
    SceneScreenQuad(HvRenderDevice& device, HvSurface* texture)
    {
        // The corners run round the quad from the image's bottom left: corner 0 takes (0, 1) and
        // corner 2, opposite, (1, 0).
        static constexpr float kUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        node_.texSetCount = 1;
        node_.SetVertexCount(4);
        for (int32_t i = 0; i < 4; ++i) {
            node_.vertices[size_t(i)].uv[0] = HvTexCoord{kUV[i][0], kUV[i][1]};
            node_.SetVertexIndex(i, uint32_t(i));
        }
        node_.SetFaceCount(2);
        // Both triangles share the diagonal from corner 0 to corner 2 and wind the same way.
        const uint32_t corners[2][3] = {{0, 2, 3}, {0, 1, 2}};
        for (int f = 0; f < 2; ++f) {
            node_.faces[size_t(f)].plane = HvPlane{0, 0, 1, 0};
            std::copy_n(corners[f], 3, node_.faces[size_t(f)].corner);
        }
        node_.activeFaceCount = 2;
        node_.cullTest = 0;
        if (node_.stateSet) {
            HvRenderState* look = texture ? static_cast<HvRenderState*>(device.GetState9(texture, 0, 0, 0))
                                          : static_cast<HvRenderState*>(device.GetState10(1, HvColor::White, 1.0f));
            // The casts give the list a single element type; a state the device could not supply
            // is null and is skipped.
            for (HvRenderState* state : {look, static_cast<HvRenderState*>(device.GetState0(0, 2, 3)),
                                         static_cast<HvRenderState*>(device.GetState11(0, 3, 1, 0, 0))})
                if (state) node_.stateSet->AddState(state);
        }
    }
    void SetCorners(const float corners[4][3]) override
    {
        // The third coordinate is dropped, which keeps the corners in the plane z = 0 given to
        // both faces.
        for (size_t i = 0; i < 4; ++i) node_.vertices[i].position = HvVector3(corners[i][0], corners[i][1], 0.0f);
    }
    void SetColour(const HvColor& colour) override
    {
        HvVertexColour c;
        c.r = colour.red;
        c.g = colour.green;
        c.b = colour.blue;
        c.a = colour.alpha;
        node_.SetColourAll(c);
    }
    void Draw(HvCamera* camera) override
    {
        if (!camera) return;
        // SetCorners writes the vertices directly and marks nothing, so the node is marked here
        // before each draw.
        node_.deviceDirty = 1;
        camera->Apply();
        // Resolved over the defaults the camera just sent, so that the draw
        // sends the quad's own states (the tint that takes the vertex colours
        // among them) and leans on nothing the last draw left.
        if (HvRenderStateSet* set = node_.stateSet) {
            set->Push();
            set->Resolve();
            // Push left the displaced states in the set's list; Pop swaps the quad's own back, so
            // the next Draw can push them again.
            set->Pop();
        }
        // With the camera's world matrix the corners are read in the camera's own space, and the
        // quad follows it.
        std::copy_n(camera->worldMatrix, 16, node_.worldMatrix);
        node_.Render(camera, 2);
    }

private:
    HvDynamicMeshNode node_;
};

class SceneParts final : public HvDeviceSceneParts {
public:
    std::shared_ptr<HvLightMgr> MakeLightMgr() const override { return std::make_shared<HvLightMgr>(); }
    std::shared_ptr<HvModelCache> MakeModelCache() const override { return std::make_shared<HvModelCache>(); }
    void SetLightDevice(HvLightMgr& lights, IDirect3D8* d3d, IDirect3DDevice8* device) const override
    {
        lights.SetDevice(d3d, device);
    }
    void ReleaseModels(HvModelCache& models) const override { models.ReleaseAll(); }
    void BindStateSets() const override { HvRendererStateSets::Install(); }
    std::unique_ptr<HvScreenQuad> MakeScreenQuad(HvSurface* texture) const override
    {
        // The device is needed only while the constructor fetches states; the quad keeps no
        // reference to it. Without a published device the caller gets null.
        HvRenderDevice* device = HvRenderDevice::Get();
        if (!device) return nullptr;
        return std::make_unique<SceneScreenQuad>(*device, texture);
    }
};

} // namespace

void HvSceneDeviceParts::Install()
{
    // Static, because the registered pointer must outlive this call; a repeated Install passes the
    // same address.
    static const SceneParts parts;
    HvDeviceSceneParts::Install(&parts);
}
