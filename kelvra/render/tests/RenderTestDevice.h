// Render devices for tests, fuzz targets and benchmarks, each publishing
// itself while it lives, with a surface manager that makes a surface for any
// name:
// - CountingDevice draws nothing and counts its setter calls;
// - TestDevice puts a recording Direct3D 8 device under the Direct3D 8 state
//   and fog back ends and keeps a text log of the texture-stage setters that
//   have no back end here;
// - OpenD3D8 makes the whole Direct3D 8 render device on a recording
//   Direct3D object of the given configuration, initialised and published.
#pragma once

#include "render/backends/HvD3D8RenderDevice.h"
#include "render/backends/HvD3D8RenderStates.h"
#include "render/device/HvRenderDevice.h"
#include "render/surfaces/HvSurface.h"

#include "d3d8/RecordingDevice.h"

#include <memory>
#include <string>
#include <vector>

namespace rendertest {

// A surface for states to hold: the surface manager deletes it at its last
// release, as it does every surface.
inline HvSurface& NewSurface(const char* name)
{
    return *new HvSurface(name);
}

// Stands in for a file-backed manager: no file is opened, so no name can fail to load. The names
// passed to LoadSurface are kept in call order, repeats included.
class NamedSurfaces : public HvSurfaceMgr {
public:
    std::vector<std::string> created;

protected:
    HvSurface* LoadSurface(const HvString& fileName, uint32_t performanceType, uint32_t) override
    {
        created.push_back(fileName.CStr());
        auto* s = new HvSurface(fileName.CStr());
        s->fileName = fileName;
        s->performanceType = performanceType;
        return s;
    }
};

// One total covers all the state setters, so a test reads it before and after a step and compares.
// GetSurfaceMgr and PrepareSurface are not counted.
class CountingDevice : public HvRenderDevice {
public:
    // The member initialisers have run by now, so the count is zero and the surface manager exists
    // before the device can be found. Keep one test device alive at a time: the destructor
    // publishes null, not the device that was there before.
    CountingDevice() { Publish(this); }
    ~CountingDevice() override
    {
        // Has to happen in this destructor: once the base destructor runs, the surface manager is
        // destroyed and virtual calls no longer reach the overrides here.
        ShutdownStateCache();
        Publish(nullptr);
    }
    void SetBlendState(uint32_t, uint32_t, uint32_t) override { ++calls; }
    void SetAlphaTestState(uint32_t, uint32_t, uint8_t) override { ++calls; }
    void SetFirstTextureState(HvSurface*, uint32_t, uint32_t, uint32_t) override { ++calls; }
    void SetSecondTextureState(HvSurface*, uint32_t, uint32_t, uint32_t) override { ++calls; }
    void SetFillModeState(uint32_t) override { ++calls; }
    void SetCullState(uint32_t) override { ++calls; }
    void SetFogState(uint32_t, uint32_t, uint32_t, uint32_t, float, float, float) override { ++calls; }
    void SetMaterialState(const HvMaterial&) override { ++calls; }
    void SetTextureLayersState(const HvTextureLayersState*) override { ++calls; }
    void SetBaseTextureState(HvSurface*, uint32_t, uint32_t) override { ++calls; }
    void SetTintState(uint32_t, const HvColor&, float) override { ++calls; }
    void SetDepthState(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) override { ++calls; }
    void SetEnvironmentTextureState(HvSurface*, uint32_t, uint32_t) override { ++calls; }
    HvSurfaceMgr* GetSurfaceMgr() override { return &surfaces; }
    bool PrepareSurface(HvSurface*) override { return true; }

    uint64_t calls = 0;
    NamedSurfaces surfaces;
};

// Calls end up in two places. Blend, alpha test, fill, cull, fog, material and depth go through
// the real back ends to the recording device and are read from Log(); the texture-stage setters
// become lines in stageCalls. The order between a call in one and a call in the other is not kept.
class TestDevice : public HvRenderDevice {
public:
    explicit TestDevice(const D3D8RecordingConfig& config = D3D8RecordingConfig::Default())
    {
        d3d = CreateRecordingDirect3D8(config);
        D3DPRESENT_PARAMETERS params;
        params.Windowed = 1;
        d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &params, &device);
        // The fog back end is handed the address of these capabilities below, so they are filled
        // first.
        device->GetDeviceCaps(&caps);
        states.Init(d3d, device);
        fog.SetDevice(d3d, device, &caps);
        // Comes last, so that nobody finds the device before its back ends are ready.
        Publish(this);
    }
    ~TestDevice() override
    {
        // The state cache goes first, while the back ends still have a device to talk to; the
        // device is then released before the Direct3D object that made it.
        ShutdownStateCache();
        Publish(nullptr);
        device->Release();
        d3d->Release();
    }
    D3D8CallLog& Log() { return *D3D8RecordingAccess::Log(device); }

    void SetBlendState(uint32_t m, uint32_t s, uint32_t d) override { states.SetBlend(m, s, d); }
    void SetAlphaTestState(uint32_t m, uint32_t f, uint8_t r) override { states.SetAlphaTest(m, f, r); }
    void SetFirstTextureState(HvSurface* s, uint32_t a, uint32_t f, uint32_t t) override
    {
        Note("first", s, a, f, t);
    }
    void SetSecondTextureState(HvSurface* s, uint32_t a, uint32_t f, uint32_t t) override
    {
        Note("second", s, a, f, t);
    }
    void SetFillModeState(uint32_t m) override { states.SetFillMode(m); }
    void SetCullState(uint32_t m) override { states.SetCullMode(m); }
    void SetFogState(uint32_t m, uint32_t r, uint32_t g, uint32_t b, float s, float e, float d) override
    {
        fog.SetFog(m, r, g, b, s, e, d);
    }
    void SetMaterialState(const HvMaterial& m) override { states.SetMaterial(m); }
    void SetTextureLayersState(const HvTextureLayersState* l) override
    {
        // A null state and one without layers both read "layers 0".
        stageCalls.push_back("layers " + std::to_string(l ? l->LayerCount() : 0));
    }
    // This setter has no fourth value, so a fixed 0 fills the place and the lines keep one shape.
    void SetBaseTextureState(HvSurface* s, uint32_t a, uint32_t f) override { Note("base", s, a, f, 0); }
    // Only the mode is logged; a change of colour or amount alone gives the same line again.
    void SetTintState(uint32_t m, const HvColor&, float) override { stageCalls.push_back("tint " + std::to_string(m)); }
    void SetDepthState(uint32_t t, uint32_t f, uint32_t w, uint32_t bm, uint32_t b) override
    {
        states.SetDepth(t, f, w, bm, b);
    }
    void SetEnvironmentTextureState(HvSurface* s, uint32_t a, uint32_t f) override { Note("environment", s, a, f, 0); }
    HvSurfaceMgr* GetSurfaceMgr() override { return &surfaces; }
    // Never refuses, and notes a null surface as "(none)", so a test can check which surfaces were
    // asked for and in what order.
    bool PrepareSurface(HvSurface* s) override
    {
        prepared.push_back(s ? s->name.CStr() : "(none)");
        return true;
    }

    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
    // Declared ahead of the fog back end that was given its address, so it is destroyed after it.
    D3DCAPS8 caps;
    HvD3D8RenderStates states;
    HvD3D8Fog fog;
    NamedSurfaces surfaces;
    std::vector<std::string> stageCalls;
    std::vector<std::string> prepared;

private:
    // Builds one line of five fields, with "-" for no surface. The last is printed signed: a
    // surface named "wall" with 1, 2 and 0xFFFFFFFF under "first" gives "first wall 1 2 -1".
    void Note(const char* what, HvSurface* s, uint32_t a, uint32_t f, uint32_t t)
    {
        stageCalls.push_back(std::string(what) + " " + (s ? s->name.CStr() : "-") + " " + std::to_string(a) + " " +
                             std::to_string(f) + " " + std::to_string(int32_t(t)));
    }
};

// The Direct3D 8 render device, published while it lives.
class D3D8Device {
public:
    explicit D3D8Device(const D3D8RecordingConfig& config = D3D8RecordingConfig::Default(), uint32_t flags = 0)
    {
        // Must precede Initialize, so that the device starts on the recording object. The
        // configuration is captured by value because the default argument is a temporary that does
        // not outlive the constructor call.
        device.SetDirect3DFactory([config] { return CreateRecordingDirect3D8(config); });
        // The outcome is kept rather than asserted, and the device is published either way, so
        // tests can also study a failed start.
        initialized = device.Initialize(nullptr, flags);
        HvRenderDevice::Publish(&device);
    }
    ~D3D8Device()
    {
        // Runs while the device is still published, so code reached from the shutdown can still
        // find it.
        device.Shutdown();
        HvRenderDevice::Publish(nullptr);
    }
    // Asks for the current Direct3D device on every call instead of keeping a pointer. Log and
    // State both dereference what they get, so they need a device that came up.
    D3D8CallLog& Log() { return *D3D8RecordingAccess::Log(device.Device()); }
    const D3D8DeviceState& State() { return *D3D8RecordingAccess::State(device.Device()); }
    HvD3D8RenderDevice* operator->() { return &device; }

    HvD3D8RenderDevice device;
    bool initialized = false;
};

} // namespace rendertest
