// HvRenderStateCache: thirteen lists of shared render states, one per kind,
// each searched in insertion order by its key values and extended by a new
// object on a miss, so that equal requests give one object.
//
// Table numbers (the device getters GetState0 to GetState12) and kinds:
//   0 blend (0)      1 alpha test (11)   2 first texture (1)   3 second texture (10)
//   4 fog (3)        5 fill mode (2)     6 cull (9)            7 material (4)
//   8 layers (5)     9 base texture (6) 10 tint (7)           11 depth (8)
//  12 environment texture (12)
//
// The cache owns its list nodes only and holds no reference on the states: a
// state it has just made has a count of 0, and the release that brings a
// held state back to 0 takes it out (Remove) before destroying it. A new
// texture state with a surface raises that surface's own count by one.
// Floats compare equal when neither is less nor greater than the other.
#pragma once

#include "render/states/HvRenderState.h"

#include "foundation/HvPtrList.h"

#include <cstdint>

class HvSurface;

class HvRenderStateCache {
public:
    static constexpr uint32_t kTableCount = 13;

    HvRenderStateCache() = default;
    // Destroys the states nobody holds (count 0); held states stay with their
    // holders, whose last release destroys them.
    ~HvRenderStateCache();
    HvRenderStateCache(const HvRenderStateCache&) = delete;
    HvRenderStateCache& operator=(const HvRenderStateCache&) = delete;

    HvBlendState* GetBlend(uint32_t mode, uint32_t source, uint32_t destination);
    HvAlphaTestState* GetAlphaTest(uint32_t mode, uint32_t function, uint8_t reference);
    HvFirstTextureState* GetFirstTexture(HvSurface* surface, uint32_t addressing, uint32_t filter, uint32_t transform);
    HvSecondTextureState* GetSecondTexture(HvSurface* surface, uint32_t addressing, uint32_t filter,
                                           uint32_t transform);
    HvFogState* GetFog(uint32_t mode, uint32_t red, uint32_t green, uint32_t blue, float start, float end,
                       float density);
    HvFillModeState* GetFillMode(uint32_t fillMode);
    HvCullState* GetCull(uint32_t cullMode);
    HvMaterialState* GetMaterial(const HvMaterial& material);
    HvTextureLayersState* GetTextureLayers(uint32_t count, HvSurface* const* surfaces, const uint32_t* modes,
                                           const uint32_t* addressing, const uint32_t* filters,
                                           const uint32_t* transforms);
    HvBaseTextureState* GetBaseTexture(HvSurface* surface, uint32_t w0, uint32_t w1, uint32_t w2);
    HvTintState* GetTint(uint32_t mode, const HvColor& color, float scale);
    HvDepthState* GetDepth(uint32_t depthTest, uint32_t function, uint32_t depthWrite, uint32_t biasMode,
                           uint32_t bias);
    HvEnvironmentTextureState* GetEnvironmentTexture(HvSurface* surface, uint32_t w0, uint32_t w1, uint32_t w2);

    // Takes the state out of its kind's list; a state not there, or a kind
    // above 12, changes nothing.
    void Remove(HvRenderState* state);

    // The list of a table number, and the table of a kind.
    const HvPtrList<HvRenderState>& List(uint32_t table) const { return lists_[table]; }
    static uint32_t TableOfKind(uint32_t kind);

private:
    template <class State, class Match>
    State* Find(uint32_t table, Match match) const;
    template <class State>
    State* Add(uint32_t table, State* state);
    template <class State>
    State* GetTexture(uint32_t table, HvSurface* surface, uint32_t w0, uint32_t w1, uint32_t w2);

    HvPtrList<HvRenderState> lists_[kTableCount];
};
