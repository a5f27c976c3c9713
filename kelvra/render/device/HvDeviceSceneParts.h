// HvDeviceSceneParts: the scene-level parts a render device owns, its light
// manager and its model cache, and the binding through which the scene nodes
// reach render-state sets. They live in the scene library, above this one, so
// the device reaches them only through this interface. The scene library
// supplies the one implementation (HvSceneDeviceParts::Install); the game
// installs it at start-up, before any device is made. A device made while none
// is installed owns no light manager and no model cache, and its Publish binds
// nothing: the device level's own tests draw that way.
#pragma once

#include <cstdint>
#include <memory>

#include "render/device/HvScreenQuad.h"

class HvLightMgr;
class HvModelCache;
class HvScreenQuad;
class HvSurface;
struct IDirect3D8;
struct IDirect3DDevice8;

class HvDeviceSceneParts {
public:
    virtual ~HvDeviceSceneParts() = default;

    virtual std::shared_ptr<HvLightMgr> MakeLightMgr() const = 0;
    virtual std::shared_ptr<HvModelCache> MakeModelCache() const = 0;
    // The light manager's hardware lights go to this Direct3D device (null
    // pointers: the device is gone).
    virtual void SetLightDevice(HvLightMgr& lights, IDirect3D8* d3d, IDirect3DDevice8* device) const = 0;
    // The cached models give back their default-pool buffers.
    virtual void ReleaseModels(HvModelCache& models) const = 0;
    // The scene nodes' render-state sets bind to this renderer.
    virtual void BindStateSets() const = 0;
    // A quad of four vertices with texture coordinates (0, 1), (1, 1),
    // (1, 0), (0, 0) and two faces, with the blend state (0, 2, 3), the depth
    // state (0, 3, 1, 0, 0) and the surface as base texture, or without one
    // the tint state (1, white, 1.0). Parts that draw no quads make none.
    virtual std::unique_ptr<HvScreenQuad> MakeScreenQuad(HvSurface* /*texture*/) const { return nullptr; }

    // The installed parts, or null.
    static const HvDeviceSceneParts* Installed() { return s_installed; }
    static void Install(const HvDeviceSceneParts* parts) { s_installed = parts; }

private:
    static inline const HvDeviceSceneParts* s_installed = nullptr;
};
