/*
 * Shares render states by value: a getter searches the list for its kind, returns the state whose
 * fields match, or builds one, fills it and appends it. The lists hold plain pointers and Add
 * raises no count, so a new state starts at 0 and the caller takes the first reference. When a
 * state's last reference goes, Remove takes it out of its list before it is destroyed. Since
 * states are shared and found by their current fields, a state's values must not change while it
 * is listed.
 */
#include "render/states/HvRenderStateCache.h"

#include <vector>

namespace {

// Exact comparison without a tolerance; 0.0 and -0.0 are the same. It differs from == for NaN,
// which is neither below nor above anything and so counts as the same: a request holding one can
// match a listed state instead of adding another on each call.
bool Same(float a, float b)
{
    return !(a < b) && !(a > b);
}

bool Same(const HvColor& a, const HvColor& b)
{
    return Same(a.red, b.red) && Same(a.green, b.green) && Same(a.blue, b.blue) && Same(a.alpha, b.alpha);
}

// Indexed by kind, giving the list number. The getters write the same numbers out as literals, so
// the two must agree: kCull is 9, entry 9 is 6, and GetCull searches and fills list 6. A mismatch
// would make Remove look in the wrong list and leave a pointer to a destroyed state behind.
constexpr uint32_t kTableOfKind[HvRenderState::kKindCount] = {0, 2, 5, 4, 7, 8, 9, 10, 11, 6, 3, 1, 12};

} // namespace

// States that nobody holds have no Release to come, so they are destroyed here. Held ones are just
// dropped from the list and live on until their holders let go.
HvRenderStateCache::~HvRenderStateCache()
{
    for (auto& list : lists_) {
        std::vector<HvRenderState*> unheld;
        for (auto* n = list.Begin(); n; n = n->next)
            if (n->value->refCount == 0) unheld.push_back(n->value);
        // Emptied before the deletes, so that no list node points at a destroyed state. Deleting a
        // texture state also gives back its surface.
        list.Clear();
        for (HvRenderState* state : unheld) delete state;
    }
}

uint32_t HvRenderStateCache::TableOfKind(uint32_t kind)
{
    // kTableCount stands for no list. The range test comes before the lookup, which keeps the
    // unused kinds 13 and 14 from reading past the array.
    return kind < HvRenderState::kKindCount ? kTableOfKind[kind] : kTableCount;
}

// A linear walk that stops at the first match. The cast is unchecked and holds because each list
// receives states of a single class.
template <class State, class Match>
State* HvRenderStateCache::Find(uint32_t table, Match match) const
{
    for (auto* n = lists_[table].Begin(); n; n = n->next) {
        auto* state = static_cast<State*>(n->value);
        if (match(*state)) return state;
    }
    return nullptr;
}

template <class State>
State* HvRenderStateCache::Add(uint32_t table, State* state)
{
    lists_[table].Append(state);
    return state;
}

// The pattern of the other getters: on a hit nothing is changed and no count is raised; on a miss
// the fields are set first and the state is listed last.
HvBlendState* HvRenderStateCache::GetBlend(uint32_t mode, uint32_t source, uint32_t destination)
{
    if (auto* s = Find<HvBlendState>(0, [&](const HvBlendState& s) {
            return s.mode == mode && s.source == source && s.destination == destination;
        }))
        return s;
    auto* s = new HvBlendState;
    s->mode = mode;
    s->source = source;
    s->destination = destination;
    return Add(0, s);
}

HvAlphaTestState* HvRenderStateCache::GetAlphaTest(uint32_t mode, uint32_t function, uint8_t reference)
{
    if (auto* s = Find<HvAlphaTestState>(1, [&](const HvAlphaTestState& s) {
            return s.mode == mode && s.function == function && s.reference == reference;
        }))
        return s;
    auto* s = new HvAlphaTestState;
    s->mode = mode;
    s->function = function;
    s->reference = reference;
    return Add(1, s);
}

// Surfaces are compared by address, not by name, and null is a valid key for a state without a
// texture. On a miss SetSurface takes one reference on the surface for the new state; a hit takes
// none.
template <class State>
State* HvRenderStateCache::GetTexture(uint32_t table, HvSurface* surface, uint32_t w0, uint32_t w1, uint32_t w2)
{
    if (auto* s = Find<State>(table, [&](const State& s) {
            return s.surface == surface && s.words[0] == w0 && s.words[1] == w1 && s.words[2] == w2;
        }))
        return s;
    auto* s = new State;
    s->SetSurface(surface);
    s->words[0] = w0;
    s->words[1] = w1;
    s->words[2] = w2;
    return Add(table, s);
}

HvFirstTextureState* HvRenderStateCache::GetFirstTexture(HvSurface* surface, uint32_t addressing, uint32_t filter,
                                                         uint32_t transform)
{
    return GetTexture<HvFirstTextureState>(2, surface, addressing, filter, transform);
}

HvSecondTextureState* HvRenderStateCache::GetSecondTexture(HvSurface* surface, uint32_t addressing, uint32_t filter,
                                                           uint32_t transform)
{
    return GetTexture<HvSecondTextureState>(3, surface, addressing, filter, transform);
}

HvFogState* HvRenderStateCache::GetFog(uint32_t mode, uint32_t red, uint32_t green, uint32_t blue, float start,
                                       float end, float density)
{
    // The whole-number fields are compared directly, the three floats through Same.
    if (auto* s = Find<HvFogState>(4, [&](const HvFogState& s) {
            return s.mode == mode && s.red == red && s.green == green && s.blue == blue && Same(s.start, start) &&
                   Same(s.end, end) && Same(s.density, density);
        }))
        return s;
    auto* s = new HvFogState;
    s->mode = mode;
    s->red = red;
    s->green = green;
    s->blue = blue;
    s->start = start;
    s->end = end;
    s->density = density;
    return Add(4, s);
}

HvFillModeState* HvRenderStateCache::GetFillMode(uint32_t fillMode)
{
    if (auto* s = Find<HvFillModeState>(5, [&](const HvFillModeState& s) { return s.fillMode == fillMode; }))
        return s;
    auto* s = new HvFillModeState;
    s->fillMode = fillMode;
    return Add(5, s);
}

HvCullState* HvRenderStateCache::GetCull(uint32_t cullMode)
{
    if (auto* s = Find<HvCullState>(6, [&](const HvCullState& s) { return s.cullMode == cullMode; })) return s;
    auto* s = new HvCullState;
    s->cullMode = cullMode;
    return Add(6, s);
}

HvMaterialState* HvRenderStateCache::GetMaterial(const HvMaterial& m)
{
    // surfaceCode and kind are part of the key although they are not streamed: two materials with
    // equal colours but codes 3 and 4 are two states. Same is used rather than HvMaterial's own
    // ==, which would never match a NaN.
    if (auto* s = Find<HvMaterialState>(7, [&](const HvMaterialState& s) {
            const HvMaterial& o = s.material;
            return Same(o.diffuse, m.diffuse) && Same(o.ambient, m.ambient) && Same(o.specular, m.specular) &&
                   Same(o.emissive, m.emissive) && Same(o.power, m.power) &&
                   o.surfaceCode == m.surfaceCode && o.kind == m.kind;
        }))
        return s;
    auto* s = new HvMaterialState;
    s->material = m;
    return Add(7, s);
}

// Each array must hold count entries. The order of layers matters: the same two surfaces swapped
// give another state. With a count of 0 the arrays are not read, and a state without layers is
// found or made.
HvTextureLayersState* HvRenderStateCache::GetTextureLayers(uint32_t count, HvSurface* const* surfaces,
                                                           const uint32_t* modes, const uint32_t* addressing,
                                                           const uint32_t* filters, const uint32_t* transforms)
{
    if (auto* s = Find<HvTextureLayersState>(8, [&](const HvTextureLayersState& s) {
            // Tested first, because the loop below indexes the state's arrays up to count.
            if (s.LayerCount() != count) return false;
            for (uint32_t i = 0; i < count; ++i)
                if (s.surfaces[i] != surfaces[i] || s.modes[i] != modes[i] || s.addressing[i] != addressing[i] ||
                    s.filters[i] != filters[i] || s.transforms[i] != transforms[i])
                    return false;
            return true;
        }))
        return s;
    auto* s = new HvTextureLayersState;
    // Has to precede the loop: SetSurface ignores layers beyond the current size, and the array
    // writes need the room.
    s->Resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        s->SetSurface(i, surfaces[i]);
        s->modes[i] = modes[i];
        s->addressing[i] = addressing[i];
        s->filters[i] = filters[i];
        s->transforms[i] = transforms[i];
    }
    return Add(8, s);
}

HvBaseTextureState* HvRenderStateCache::GetBaseTexture(HvSurface* surface, uint32_t w0, uint32_t w1, uint32_t w2)
{
    // The words keep their places but not their roles: addressing is w1 here, whereas it is the
    // first word of a first or second texture.
    return GetTexture<HvBaseTextureState>(9, surface, w0, w1, w2);
}

HvTintState* HvRenderStateCache::GetTint(uint32_t mode, const HvColor& color, float scale)
{
    if (auto* s = Find<HvTintState>(10, [&](const HvTintState& s) {
            return s.mode == mode && Same(s.color, color) && Same(s.scale, scale);
        }))
        return s;
    auto* s = new HvTintState;
    s->mode = mode;
    s->color = color;
    s->scale = scale;
    return Add(10, s);
}

HvDepthState* HvRenderStateCache::GetDepth(uint32_t depthTest, uint32_t function, uint32_t depthWrite,
                                           uint32_t biasMode, uint32_t bias)
{
    // The bias pair belongs to the key, so states that differ in bias alone stay apart even though
    // their stream forms are equal.
    if (auto* s = Find<HvDepthState>(11, [&](const HvDepthState& s) {
            return s.depthTest == depthTest && s.function == function && s.depthWrite == depthWrite &&
                   s.biasMode == biasMode && s.bias == bias;
        }))
        return s;
    auto* s = new HvDepthState;
    s->depthTest = depthTest;
    s->function = function;
    s->depthWrite = depthWrite;
    s->biasMode = biasMode;
    s->bias = bias;
    return Add(11, s);
}

HvEnvironmentTextureState* HvRenderStateCache::GetEnvironmentTexture(HvSurface* surface, uint32_t w0, uint32_t w1,
                                                                     uint32_t w2)
{
    return GetTexture<HvEnvironmentTextureState>(12, surface, w0, w1, w2);
}

void HvRenderStateCache::Remove(HvRenderState* state)
{
    // Unlists the state without destroying it; HvRenderState::Release does the delete afterwards.
    // The state must still be alive here, as its kind picks the list.
    if (!state) return;
    const uint32_t table = TableOfKind(state->kind);
    if (table >= kTableCount) return;
    lists_[table].Remove(state);
}
