// Shared render states: the small immutable objects that say how geometry is
// drawn, one class per kind (blend, textures, fill, fog, material, texture
// layers, base texture, tint, depth, cull, second texture, alpha test,
// environment texture).
//
// Rules:
// - Objects are made by the render-state cache (HvRenderStateCache) through
//   the device's getters, or as temporaries by a stream reader; equal values
//   give one shared object, so a change of state is a change of pointer.
// - Each holder raises the reference count and gives it back with Release;
//   the release that reaches 0 removes the object from the cache and
//   destroys it. The default instance of each class (GetDefault) is never in
//   the cache and never dies before the program ends.
// - A state whose lock flag is set is not displaced from the current slots.
// - Texture states hold one reference on their surface while loaded; a state
//   read with the texture name "none" holds no surface.
// - Stream forms are little-endian, field by field (see each class). Read
//   returns false on a short stream or on a counted array the stream cannot
//   hold or whose count differs from the layer count.
#pragma once

#include "render/device/HvColor.h"

#include "foundation/HvString.h"

#include <cstdint>
#include <iosfwd>
#include <vector>

class HvSurface;

class HvRenderState {
public:
    // Kinds, as every state object carries them.
    enum Kind : uint32_t {
        kBlend = 0,
        kFirstTexture = 1,
        kFillMode = 2,
        kFog = 3,
        kMaterial = 4,
        kTextureLayers = 5,
        kBaseTexture = 6,
        kTint = 7,
        kDepth = 8,
        kCull = 9,
        kSecondTexture = 10,
        kAlphaTest = 11,
        kEnvironmentTexture = 12,
    };
    static constexpr uint32_t kKindCount = 13;
    static constexpr uint32_t kSlotCount = 15; // kinds 13 and 14 are never used

    explicit HvRenderState(uint32_t stateKind) : kind(stateKind) {}
    virtual ~HvRenderState() = default;
    HvRenderState(const HvRenderState&) = delete;
    HvRenderState& operator=(const HvRenderState&) = delete;

    virtual HvRenderState* GetDefault() const = 0;
    virtual bool Read(std::istream& in) = 0;
    virtual bool Write(std::ostream& out) const = 0;
    virtual void Notify() {} // the fifth operation: nothing in every class

    void AddRef() { ++refCount; }
    // At zero: out of the device's cache, then destroyed.
    void Release();

    // The default instance of a kind (0 to 12), null for any other.
    static HvRenderState* DefaultOf(uint32_t kind);
    // A fresh state of a kind's class with its defaults, null for any other.
    static HvRenderState* Create(uint32_t kind);

    const uint32_t kind;
    uint8_t locked = 0;
    uint32_t refCount = 0;
};

class HvBlendState : public HvRenderState {
public:
    HvBlendState() : HvRenderState(kBlend) {}
    HvRenderState* GetDefault() const override;
    bool Read(std::istream& in) override;
    bool Write(std::ostream& out) const override;
    uint32_t mode = 1; // 0 blending on, 1 off
    uint32_t source = 2;
    uint32_t destination = 3;
};

class HvAlphaTestState : public HvRenderState {
public:
    HvAlphaTestState() : HvRenderState(kAlphaTest) {}
    HvRenderState* GetDefault() const override;
    bool Read(std::istream& in) override;
    bool Write(std::ostream& out) const override;
    uint32_t mode = 1; // 0 test on, 1 off
    uint32_t function = 6;
    uint8_t reference = 0;
};

class HvFillModeState : public HvRenderState {
public:
    HvFillModeState() : HvRenderState(kFillMode) {}
    HvRenderState* GetDefault() const override;
    bool Read(std::istream& in) override;
    bool Write(std::ostream& out) const override;
    uint32_t fillMode = 2;
};

class HvCullState : public HvRenderState {
public:
    HvCullState() : HvRenderState(kCull) {}
    HvRenderState* GetDefault() const override;
    bool Read(std::istream& in) override;
    bool Write(std::ostream& out) const override;
    uint32_t cullMode = 2;
};

class HvFogState : public HvRenderState {
public:
    HvFogState() : HvRenderState(kFog) {}
    HvRenderState* GetDefault() const override;
    bool Read(std::istream& in) override;
    bool Write(std::ostream& out) const override;
    uint32_t mode = 0;
    uint32_t red = 0, green = 0, blue = 0;
    float start = 0.0f, end = 1.0f, density = 1.0f;
};

struct HvMaterial {
    HvColor diffuse{1, 1, 1, 1};
    HvColor ambient{1, 1, 1, 1};
    HvColor specular{0, 0, 0, 1};
    HvColor emissive{0, 0, 0, 1};
    float power = 0.0f;
    // The collision material's code the loaders keep (-1 none); not in the
    // state's stream form. Materials of other codes are other states.
    int32_t surfaceCode = -1;
    // The material's kind word (0 plain, 6 a glowing surface that lights the
    // map), kept by the loaders like the code and likewise outside the
    // stream form.
    uint32_t kind = 0;
    bool operator==(const HvMaterial&) const = default;
};

class HvMaterialState : public HvRenderState {
public:
    HvMaterialState() : HvRenderState(kMaterial) {}
    HvRenderState* GetDefault() const override;
    bool Read(std::istream& in) override;
    bool Write(std::ostream& out) const override;
    HvMaterial material;
};

class HvTintState : public HvRenderState {
public:
    HvTintState() : HvRenderState(kTint) {}
    HvRenderState* GetDefault() const override;
    bool Read(std::istream& in) override;
    bool Write(std::ostream& out) const override;
    uint32_t mode = 0;
    HvColor color{1, 1, 1, 1};
    float scale = 1.0f;
};

class HvDepthState : public HvRenderState {
public:
    HvDepthState() : HvRenderState(kDepth) {}
    HvRenderState* GetDefault() const override;
    // The bias mode and bias are not streamed.
    bool Read(std::istream& in) override;
    bool Write(std::ostream& out) const override;
    uint32_t depthTest = 1;
    uint32_t function = 3;
    uint32_t depthWrite = 1;
    uint32_t biasMode = 0;
    uint32_t bias = 0;
};

// The four single-texture kinds: a surface by name and three words. For the
// first and second texture the words are addressing, filter and the
// texture-transform index (-1: coordinates untransformed); for the base and
// environment texture a first word that is only carried, addressing, filter.
// Stream form: texture name, performance type, the three words.
class HvTextureState : public HvRenderState {
public:
    ~HvTextureState() override;
    bool Read(std::istream& in) override;
    bool Write(std::ostream& out) const override;

    // Stores a surface as the cache does: one reference of its own raised.
    void SetSurface(HvSurface* newSurface);
    void LoadTexture(uint32_t performanceType);
    void ReleaseTexture();

    uint8_t loaded = 0;
    HvString textureName;
    HvSurface* surface = nullptr;
    uint32_t words[3];

protected:
    HvTextureState(uint32_t stateKind, uint32_t w0, uint32_t w1, uint32_t w2)
        : HvRenderState(stateKind), words{w0, w1, w2}
    {
    }
};

class HvFirstTextureState : public HvTextureState {
public:
    HvFirstTextureState() : HvTextureState(kFirstTexture, 0, 0, uint32_t(-1)) {}
    HvRenderState* GetDefault() const override;
};

class HvSecondTextureState : public HvTextureState {
public:
    HvSecondTextureState() : HvTextureState(kSecondTexture, 0, 0, uint32_t(-1)) {}
    HvRenderState* GetDefault() const override;
};

class HvBaseTextureState : public HvTextureState {
public:
    HvBaseTextureState() : HvTextureState(kBaseTexture, 0, 0, 0) {}
    HvRenderState* GetDefault() const override;
};

class HvEnvironmentTextureState : public HvTextureState {
public:
    HvEnvironmentTextureState() : HvTextureState(kEnvironmentTexture, 0, 0, 0) {}
    HvRenderState* GetDefault() const override;
};

// N layers in seven parallel arrays. Stream form: N; N times name and
// performance type; then the layer modes, addressing, filters and transform
// indices, each a count followed by that many words.
class HvTextureLayersState : public HvRenderState {
public:
    HvTextureLayersState() : HvRenderState(kTextureLayers) {}
    ~HvTextureLayersState() override;
    HvRenderState* GetDefault() const override;
    bool Read(std::istream& in) override;
    bool Write(std::ostream& out) const override;

    uint32_t LayerCount() const { return uint32_t(surfaces.size()); }
    // Sizes the seven arrays to n, every layer cleared.
    void Resize(uint32_t n);
    void SetSurface(uint32_t layer, HvSurface* newSurface);
    void LoadTextures(uint32_t performanceType);
    void ReleaseTextures();

    std::vector<uint8_t> loaded;
    std::vector<HvString> names;
    std::vector<HvSurface*> surfaces;
    std::vector<uint32_t> modes;
    std::vector<uint32_t> addressing;
    std::vector<uint32_t> filters;
    std::vector<uint32_t> transforms;

private:
    void LoadLayer(uint32_t layer, uint32_t performanceType);
};
