/*
 * Gives the render states their life cycle and their stream forms. A state comes from DefaultOf or
 * Create, or from the cache, and goes away through Release once its count is spent. Value states
 * copy their fields to and from the stream in one order that Read and Write share. Texture states
 * stream a name in place of the surface pointer: Read turns the name back into a surface through
 * AcquireTexture, and GiveBack returns the reference. The loaded flags record that a surface was
 * taken, so code that takes or returns one has to update its flag too.
 */
#include "render/states/HvRenderState.h"

#include "render/device/HvRenderDevice.h"
#include "render/surfaces/HvSurface.h"

#include "foundation/HvStreamIO.h"

#include <istream>
#include <ostream>

namespace {

// The default instance of a class: made once, its count raised to 1 so that
// no release ever reaches 0, destroyed at program end.
template <class State>
State& DefaultInstance()
{
    static State instance;
    // The comma expression sets the count and yields true. As the initialiser of a second static
    // it runs once, so later calls do not reset a count that holders have raised since.
    static const bool counted = (instance.refCount = 1, true);
    (void)counted;
    return instance;
}

bool ReadColor(std::istream& in, HvColor& c)
{
    return HvColor::Read(in, c);
}

void WriteColor(std::ostream& out, const HvColor& c)
{
    HvColor::Write(out, c);
}

// Whether a texture name stands for a texture ("none" and "" do not). The
// marker is taken in any case: the surface manager keeps names lower-cased,
// so a surface loaded for "NONE" would be written back as the marker and read
// again as no texture.
bool NamesTexture(const HvString& name)
{
    if (name.Length() == 0) return false;
    // ToLower changes the string it is called on, so a copy is lowered and the caller's name keeps
    // its case.
    HvString lower = name;
    lower.ToLower();
    return !(lower == "none");
}

// Acquires a surface by name for a texture state: the surface manager's
// surface, the device's current performance class, prepared for drawing.
HvSurface* AcquireTexture(const HvString& name, uint32_t performanceType)
{
    // Without a device the answer is null. The callers mark themselves loaded all the same, so a
    // failed load is not tried again until a release clears the flag.
    HvRenderDevice* device = HvRenderDevice::Get();
    if (!device) return nullptr;
    HvSurfaceMgr* manager = device->GetSurfaceMgr();
    HvSurface* surface = manager ? manager->AcquireSurface(name, performanceType, 1) : nullptr;
    // Set before PrepareSurface, so the device already carries this texture's type while the
    // surface is prepared. It stays set after the return.
    device->currentPerformanceType = performanceType;
    device->PrepareSurface(surface);
    return surface;
}

// Counterpart of AcquireTexture and of the direct count raise in SetSurface. With no device or no
// manager to take the surface back, just its count is lowered.
void GiveBack(HvSurface* surface)
{
    HvRenderDevice* device = HvRenderDevice::Get();
    HvSurfaceMgr* manager = device ? device->GetSurfaceMgr() : nullptr;
    if (manager) manager->ReleaseSurface(surface);
    else if (surface) --surface->refCount;
}

// The name comes from the surface held, not from the state's own name field, so a state without a
// surface is written as "none" whatever name it carries. The zero word after the marker keeps both
// cases the same shape for Read, which takes a name and a word either way.
void WriteTextureName(std::ostream& out, const HvSurface* surface)
{
    if (surface) {
        HvString::Write(out, surface->name);
        WriteLE(out, surface->performanceType);
    } else {
        HvString::Write(out, HvString("none"));
        WriteLE(out, uint32_t(0));
    }
}

// One of the layers' word arrays: its count, then that many words. An array
// shorter than the layer count leaves layers without a word and is refused; a
// longer one is read whole as its count says and the surplus dropped, so the
// stream stays in step.
bool ReadCounted(std::istream& in, uint32_t expected, std::vector<uint32_t>& values)
{
    uint32_t count = 0;
    // The byte size is worked out in 64 bits: a count of 0x40000000 times 4 would wrap to 0 in 32
    // bits and pass the check.
    if (!ReadLE(in, count) || count < expected || !HvStreamFits(in, uint64_t(count) * 4)) return false;
    values.assign(expected, 0);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t v = 0;
        if (!ReadLE(in, v)) return false;
        // With 2 layers and a count of 5, the loop consumes all 20 bytes and keeps the first two
        // words.
        if (i < expected) values[i] = v;
    }
    return true;
}

void WriteCounted(std::ostream& out, const std::vector<uint32_t>& values)
{
    WriteLE(out, uint32_t(values.size()));
    for (uint32_t v : values) WriteLE(out, v);
}

} // namespace

// --- base -------------------------------------------------------------------

void HvRenderState::Release()
{
    // The guard keeps a count of 0 from wrapping round. A state that was never held, such as one
    // fresh from Create, is therefore destroyed by a single Release.
    if (refCount > 0) --refCount;
    if (refCount != 0) return;
    // The device hears of it before the delete, because taking a state out of the cache reads its
    // kind to find the right list.
    if (HvRenderDevice* device = HvRenderDevice::Get()) device->ReleaseState(this);
    delete this;
}

// The caller gets a borrowed pointer and no count is raised for it, so a holder pairs its own
// AddRef with its Release.
HvRenderState* HvRenderState::DefaultOf(uint32_t kind)
{
    switch (kind) {
    case kBlend: return &DefaultInstance<HvBlendState>();
    case kFirstTexture: return &DefaultInstance<HvFirstTextureState>();
    case kFillMode: return &DefaultInstance<HvFillModeState>();
    case kFog: return &DefaultInstance<HvFogState>();
    case kMaterial: return &DefaultInstance<HvMaterialState>();
    case kTextureLayers: return &DefaultInstance<HvTextureLayersState>();
    case kBaseTexture: return &DefaultInstance<HvBaseTextureState>();
    case kTint: return &DefaultInstance<HvTintState>();
    case kDepth: return &DefaultInstance<HvDepthState>();
    case kCull: return &DefaultInstance<HvCullState>();
    case kSecondTexture: return &DefaultInstance<HvSecondTextureState>();
    case kAlphaTest: return &DefaultInstance<HvAlphaTestState>();
    case kEnvironmentTexture: return &DefaultInstance<HvEnvironmentTextureState>();
    default: return nullptr;
    }
}

// The new object has a count of 0 and is in no cache list; the caller owns it until someone takes
// a reference.
HvRenderState* HvRenderState::Create(uint32_t kind)
{
    switch (kind) {
    case kBlend: return new HvBlendState;
    case kFirstTexture: return new HvFirstTextureState;
    case kFillMode: return new HvFillModeState;
    case kFog: return new HvFogState;
    case kMaterial: return new HvMaterialState;
    case kTextureLayers: return new HvTextureLayersState;
    case kBaseTexture: return new HvBaseTextureState;
    case kTint: return new HvTintState;
    case kDepth: return new HvDepthState;
    case kCull: return new HvCullState;
    case kSecondTexture: return new HvSecondTextureState;
    case kAlphaTest: return new HvAlphaTestState;
    case kEnvironmentTexture: return new HvEnvironmentTextureState;
    default: return nullptr;
    }
}

// Each class hands its own kind to the base constructor, so the object returned is of the same
// class as the one asked.
HvRenderState* HvBlendState::GetDefault() const { return DefaultOf(kind); }
HvRenderState* HvAlphaTestState::GetDefault() const { return DefaultOf(kind); }
HvRenderState* HvFillModeState::GetDefault() const { return DefaultOf(kind); }
HvRenderState* HvCullState::GetDefault() const { return DefaultOf(kind); }
HvRenderState* HvFogState::GetDefault() const { return DefaultOf(kind); }
HvRenderState* HvMaterialState::GetDefault() const { return DefaultOf(kind); }
HvRenderState* HvTintState::GetDefault() const { return DefaultOf(kind); }
HvRenderState* HvDepthState::GetDefault() const { return DefaultOf(kind); }
HvRenderState* HvFirstTextureState::GetDefault() const { return DefaultOf(kind); }
HvRenderState* HvSecondTextureState::GetDefault() const { return DefaultOf(kind); }
HvRenderState* HvBaseTextureState::GetDefault() const { return DefaultOf(kind); }
HvRenderState* HvEnvironmentTextureState::GetDefault() const { return DefaultOf(kind); }
HvRenderState* HvTextureLayersState::GetDefault() const { return DefaultOf(kind); }

// --- plain value states -----------------------------------------------------

bool HvBlendState::Read(std::istream& in)
{
    // The chain stops at the first short read; fields read before that keep their new values. The
    // order has to match Write.
    return ReadLE(in, mode) && ReadLE(in, source) && ReadLE(in, destination);
}

bool HvBlendState::Write(std::ostream& out) const
{
    WriteLE(out, mode);
    WriteLE(out, source);
    WriteLE(out, destination);
    // A failed stream stays failed, so one test at the end covers the writes before it.
    return bool(out);
}

bool HvAlphaTestState::Read(std::istream& in)
{
    return ReadLE(in, mode) && ReadLE(in, function) && ReadLE(in, reference);
}

bool HvAlphaTestState::Write(std::ostream& out) const
{
    WriteLE(out, mode);
    WriteLE(out, function);
    WriteLE(out, reference);
    return bool(out);
}

bool HvFillModeState::Read(std::istream& in) { return ReadLE(in, fillMode); }

bool HvFillModeState::Write(std::ostream& out) const
{
    WriteLE(out, fillMode);
    return bool(out);
}

bool HvCullState::Read(std::istream& in) { return ReadLE(in, cullMode); }

bool HvCullState::Write(std::ostream& out) const
{
    WriteLE(out, cullMode);
    return bool(out);
}

bool HvFogState::Read(std::istream& in)
{
    return ReadLE(in, mode) && ReadLE(in, red) && ReadLE(in, green) && ReadLE(in, blue) && ReadLE(in, start) &&
           ReadLE(in, end) && ReadLE(in, density);
}

bool HvFogState::Write(std::ostream& out) const
{
    WriteLE(out, mode);
    WriteLE(out, red);
    WriteLE(out, green);
    WriteLE(out, blue);
    WriteLE(out, start);
    WriteLE(out, end);
    WriteLE(out, density);
    return bool(out);
}

bool HvMaterialState::Read(std::istream& in)
{
    // Read into a temporary, so a stream that ends early leaves the current material whole.
    HvMaterial m;
    if (!ReadColor(in, m.diffuse) || !ReadColor(in, m.ambient) || !ReadColor(in, m.specular) ||
        !ReadColor(in, m.emissive) || !ReadLE(in, m.power))
        return false;
    // This replaces the two unstreamed members as well: surfaceCode becomes -1 and kind becomes 0.
    material = m;
    return true;
}

bool HvMaterialState::Write(std::ostream& out) const
{
    WriteColor(out, material.diffuse);
    WriteColor(out, material.ambient);
    WriteColor(out, material.specular);
    WriteColor(out, material.emissive);
    WriteLE(out, material.power);
    return bool(out);
}

bool HvTintState::Read(std::istream& in)
{
    return ReadLE(in, mode) && ReadColor(in, color) && ReadLE(in, scale);
}

bool HvTintState::Write(std::ostream& out) const
{
    WriteLE(out, mode);
    WriteColor(out, color);
    WriteLE(out, scale);
    return bool(out);
}

bool HvDepthState::Read(std::istream& in)
{
    // biasMode and bias keep the values they had, which in a fresh object are 0. A state written
    // with a bias thus comes back without it.
    return ReadLE(in, depthTest) && ReadLE(in, function) && ReadLE(in, depthWrite);
}

bool HvDepthState::Write(std::ostream& out) const
{
    WriteLE(out, depthTest);
    WriteLE(out, function);
    WriteLE(out, depthWrite);
    return bool(out);
}

// --- single textures --------------------------------------------------------

HvTextureState::~HvTextureState()
{
    // Does nothing if the texture was released earlier, since the flag is then clear.
    ReleaseTexture();
}

void HvTextureState::SetSurface(HvSurface* newSurface)
{
    ReleaseTexture();
    surface = newSurface;
    if (surface) {
        ++surface->refCount;
        loaded = 1;
        // The name is taken over as well, so that LoadTexture can find the same texture again
        // after a release.
        textureName = surface->name;
    } else {
        loaded = 0;
        textureName = "";
    }
}

void HvTextureState::LoadTexture(uint32_t performanceType)
{
    // A state without a texture stays without one.
    if (loaded || !NamesTexture(textureName)) return;
    // Marks that a load was made, not that it succeeded: surface may still be null after the next
    // line.
    loaded = 1;
    surface = AcquireTexture(textureName, performanceType);
}

void HvTextureState::ReleaseTexture()
{
    // textureName is left alone, so a later LoadTexture can acquire the surface again.
    if (!loaded) return;
    loaded = 0;
    GiveBack(surface);
    surface = nullptr;
}

bool HvTextureState::Read(std::istream& in)
{
    // Name and type go into locals first; if either is cut short, the texture held so far is
    // untouched.
    HvString name;
    uint32_t performanceType = 0;
    if (!HvString::Read(in, name) || !ReadLE(in, performanceType)) return false;
    // Needed before LoadTexture, which returns at once while the loaded flag is set.
    ReleaseTexture();
    textureName = name;
    LoadTexture(performanceType);
    return ReadLE(in, words[0]) && ReadLE(in, words[1]) && ReadLE(in, words[2]);
}

bool HvTextureState::Write(std::ostream& out) const
{
    WriteTextureName(out, surface);
    for (uint32_t w : words) WriteLE(out, w);
    return bool(out);
}

// --- texture layers ---------------------------------------------------------

HvTextureLayersState::~HvTextureLayersState()
{
    ReleaseTextures();
}

void HvTextureLayersState::Resize(uint32_t n)
{
    // Must come first: the assigns below overwrite the pointers and flags that tell which
    // references are still to be given back.
    ReleaseTextures();
    loaded.assign(n, 0);
    names.assign(n, HvString(""));
    surfaces.assign(n, nullptr);
    modes.assign(n, 0);
    addressing.assign(n, 0);
    filters.assign(n, 0);
    transforms.assign(n, 0);
}

void HvTextureLayersState::SetSurface(uint32_t layer, HvSurface* newSurface)
{
    // A layer out of range is ignored, so the arrays have to be sized with Resize before surfaces
    // are set.
    if (layer >= LayerCount()) return;
    if (loaded[layer]) GiveBack(surfaces[layer]);
    surfaces[layer] = newSurface;
    if (newSurface) {
        ++newSurface->refCount;
        loaded[layer] = 1;
        names[layer] = newSurface->name;
    } else {
        loaded[layer] = 0;
        names[layer] = "";
    }
}

// Expects a layer that is not loaded, as the pointer is overwritten without giving back what it
// held. LoadTextures tests the flag first, and Read calls this right after Resize has cleared the
// layers.
void HvTextureLayersState::LoadLayer(uint32_t layer, uint32_t performanceType)
{
    if (!NamesTexture(names[layer])) return;
    loaded[layer] = 1;
    surfaces[layer] = AcquireTexture(names[layer], performanceType);
}

void HvTextureLayersState::LoadTextures(uint32_t performanceType)
{
    // Layers already loaded keep their surface, even if it was acquired for another performance
    // type.
    for (uint32_t i = 0; i < LayerCount(); ++i)
        if (!loaded[i]) LoadLayer(i, performanceType);
}

void HvTextureLayersState::ReleaseTextures()
{
    for (uint32_t i = 0; i < LayerCount(); ++i)
        if (loaded[i]) {
            loaded[i] = 0;
            GiveBack(surfaces[i]);
            surfaces[i] = nullptr;
        }
}

bool HvTextureLayersState::Read(std::istream& in)
{
    uint32_t n = 0;
    // Each layer holds at least a name's length word and a performance type.
    if (!ReadLE(in, n) || !HvStreamFits(in, uint64_t(n) * 8)) return false;
    // The count has passed the size check by now, so a damaged one cannot ask for arrays far
    // larger than the stream could fill.
    Resize(n);
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t performanceType = 0;
        if (!HvString::Read(in, names[i]) || !ReadLE(in, performanceType)) return false;
        // Loaded as soon as its name is in place. If a later layer fails to read, the surfaces
        // taken so far stay marked as loaded and the destructor gives them back.
        LoadLayer(i, performanceType);
    }
    return ReadCounted(in, n, modes) && ReadCounted(in, n, addressing) && ReadCounted(in, n, filters) &&
           ReadCounted(in, n, transforms);
}

bool HvTextureLayersState::Write(std::ostream& out) const
{
    WriteLE(out, LayerCount());
    for (uint32_t i = 0; i < LayerCount(); ++i) WriteTextureName(out, surfaces[i]);
    // Each count written is the array's own size. Read refuses one below the layer count, so code
    // that changes these public arrays has to keep them all the same length.
    WriteCounted(out, modes);
    WriteCounted(out, addressing);
    WriteCounted(out, filters);
    WriteCounted(out, transforms);
    return bool(out);
}
