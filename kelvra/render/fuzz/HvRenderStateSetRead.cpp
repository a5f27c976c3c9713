// Feeds arbitrary bytes to the render-state set reader, as a damaged model
// file would. Unknown kinds and impossible counts must fail the read without
// crashing or reading past the end; an accepted set writes back in a form
// that reads back to the same bytes.
#include "render/HvRenderDevice.h"
#include "render/HvRenderStateSet.h"
#include "render/HvSurface.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

namespace {

class AnySurface : public HvSurfaceMgr {
protected:
    HvSurface* CreateSurface(const HvString& name, uint32_t performanceType, uint32_t) override
    {
        auto* s = new HvSurface(name.CStr());
        s->performanceType = performanceType;
        return s;
    }
};

// A device that draws nothing: the reader needs only its cache and surfaces.
class QuietDevice : public HvRenderDevice {
public:
    QuietDevice() { Publish(this); }
    ~QuietDevice() override
    {
        ShutdownStateCache();
        Publish(nullptr);
    }
    void SetBlendState(uint32_t, uint32_t, uint32_t) override {}
    void SetAlphaTestState(uint32_t, uint32_t, uint8_t) override {}
    void SetFirstTextureState(HvSurface*, uint32_t, uint32_t, uint32_t) override {}
    void SetSecondTextureState(HvSurface*, uint32_t, uint32_t, uint32_t) override {}
    void SetFillModeState(uint32_t) override {}
    void SetCullState(uint32_t) override {}
    void SetFogState(uint32_t, uint32_t, uint32_t, uint32_t, float, float, float) override {}
    void SetMaterialState(const HvMaterial&) override {}
    void SetTextureLayersState(const HvTextureLayersState*) override {}
    void SetBaseTextureState(HvSurface*, uint32_t, uint32_t) override {}
    void SetTintState(uint32_t, const HvColor&, float) override {}
    void SetDepthState(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) override {}
    void SetEnvironmentTextureState(HvSurface*, uint32_t, uint32_t) override {}
    HvSurfaceMgr* GetSurfaceMgr() override { return &surfaces; }
    bool PrepareSurface(HvSurface*) override { return true; }

    AnySurface surfaces;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietDevice device;
    const std::string bytes(reinterpret_cast<const char*>(data), data ? size : 0);
    std::istringstream in(bytes);
    {
        HvRenderStateSet set;
        if (!set.Read(in)) return 0;
        std::ostringstream out;
        set.Write(out);
        std::istringstream again(out.str());
        HvRenderStateSet copy;
        if (!copy.Read(again)) __builtin_trap();
        std::ostringstream second;
        copy.Write(second);
        if (second.str() != out.str()) __builtin_trap();
    }
    return 0;
}
