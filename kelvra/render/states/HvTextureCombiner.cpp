/*
 * Turns the recorded texture inputs into passes of texture stages and leaves the device calls to
 * virtual methods. The setters only store values; SetupBatch reads them, builds the layer list,
 * plans stages over it and binds the first pass, and NextPass then walks the same list one pass at
 * a time. The two share passStart and bound, which mark the slice of layers in the current pass,
 * so SetupBatch has to run before NextPass. The per-stage caches outlive batches and hold what
 * each stage was last sent.
 */
#include "render/states/HvTextureCombiner.h"

#include "render/device/HvPrimitiveSubmitter.h"
#include "render/states/HvRenderState.h"
#include "render/surfaces/HvSurface.h"
#include "render/surfaces/HvTextureMemoryManager.h"

// Records are reused between batches, so each field is written again here except the stage, which
// PlanPasses sets, and the operation when blendMode is above 7. The returned reference lasts only
// until a later call makes the vector grow.
HvTextureLayer& HvTextureLayerArray::AddLayer(HvSurface* surface, uint32_t blendMode, uint32_t addressing,
                                              uint32_t filter, int32_t transform, bool ownPass, bool tintAllowed,
                                              int32_t texCoordIndex)
{
    if (count_ == records_.size()) {
        // Capacity rises one block of 8 at a time: with 8 records in use, (8 / 8 + 1) * 8 gives
        // 16.
        if (records_.size() == records_.capacity()) records_.reserve((records_.size() / 8 + 1) * 8);
        records_.emplace_back();
    }
    HvTextureLayer& layer = records_[count_++];
    layer.surface = surface;
    // A transform of -1 means none: blend mode 4 stays operation 4 without a transform and becomes
    // 12 with one.
    if (blendMode <= 7) layer.operation = transform == -1 ? blendMode : blendMode + 8;
    layer.addressing = addressing;
    layer.filter = filter;
    layer.transform = transform;
    layer.ownPass = ownPass;
    layer.tintAllowed = tintAllowed;
    layer.texCoordIndex = texCoordIndex;
    return layer;
}

HvTextureCombiner::HvTextureCombiner()
{
    Reset();
}

// Defined here because the header only declares HvTextureMemoryManager, and the unique_ptr needs
// the complete type to delete it.
HvTextureCombiner::~HvTextureCombiner() = default;

// Sets the fixed blend mode of each input, which the texture setters never touch, and drops the
// inputs without clearing their surface pointers.
void HvTextureCombiner::Reset()
{
    base.blendMode = 4;
    first.blendMode = 0;
    second.blendMode = 2;
    environment.blendMode = 3;
    base.present = first.present = second.present = environment.present = extra.present = false;
    baseStandsIn_ = false;
    // Each cache starts at a value taken as already in effect, so a stage whose first value equals
    // it is not sent: stage 1 with coordinate set 1 makes no call.
    for (uint32_t i = 0; i < 4; ++i) {
        addressingCache[i] = 4;
        filterCache[i] = 6;
        texCoordCache[i] = int32_t(i);
    }
    blendStages = 0;
    // Zero keeps BindPassTextures from binding anything until a real stage limit is stored here.
    simultaneousTextures = 0;
}

void HvTextureCombiner::SetDevice(IDirect3D8* d3d, IDirect3DDevice8* device)
{
    if (textureMemory_) textureMemory_->Init(d3d, device);
}

// A null surface switches the input off. Nothing is loaded or bound until the next SetupBatch, so
// the surface must live until then or be taken out through ReleaseSurface.
void HvTextureCombiner::SetFirstTexture(HvSurface* surface, uint32_t addressing, uint32_t filter, int32_t transform)
{
    first.present = surface != nullptr;
    first.surface = surface;
    first.addressing = addressing;
    first.filter = filter;
    first.transform = transform;
}

void HvTextureCombiner::SetSecondTexture(HvSurface* surface, uint32_t addressing, uint32_t filter, int32_t transform)
{
    second.present = surface != nullptr;
    second.surface = surface;
    second.addressing = addressing;
    second.filter = filter;
    second.transform = transform;
}

void HvTextureCombiner::SetBaseTexture(HvSurface* surface, uint32_t addressing, uint32_t filter)
{
    base.present = surface != nullptr;
    base.surface = surface;
    baseStandsIn_ = false;
    base.addressing = addressing;
    base.filter = filter;
}

void HvTextureCombiner::SetEnvironmentTexture(HvSurface* surface, uint32_t addressing, uint32_t filter)
{
    environment.present = surface != nullptr;
    environment.surface = surface;
    environment.addressing = addressing;
    environment.filter = filter;
}

// Keeps the caller's array pointers without copying, so the arrays must stay alive and hold count
// entries until BuildLayers has read them. One null array turns off the whole set.
void HvTextureCombiner::SetTextureLayers(uint32_t count, HvSurface* const* surfaces, const uint32_t* modes,
                                         const uint32_t* addressing, const uint32_t* filters,
                                         const uint32_t* transforms)
{
    const bool valid = count > 0 && surfaces && modes && addressing && filters && transforms;
    extra.present = valid;
    extra.count = valid ? count : 0;
    extra.surfaces = valid ? surfaces : nullptr;
    extra.modes = modes;
    extra.addressing = addressing;
    extra.filters = filters;
    extra.transforms = transforms;
}

void HvTextureCombiner::SetTint(uint32_t mode, const HvColor& color, float scale)
{
    tintMode = mode;
    // The caller may pass tintColor itself, in which case there is nothing to copy.
    if (&color != &tintColor) tintColor = color;
    tintScale = scale;
}

// The order matters: the plan needs the layers and group counts, binding needs the planned stages,
// and the stage count and the three Apply steps need the bound count that binding leaves.
void HvTextureCombiner::SetupBatch(uint32_t lightingMode)
{
    layers_.Clear();
    passStart = 0;
    bound = 0;
    for (uint32_t& c : groupCounts) c = 0;
    if (submitter) submitter->BeginBatch();
    BuildLayers();
    PlanPasses(lightingMode);
    // Without layers bound stays 0, so the steps below send no stage values and commit zero
    // stages.
    if (layers_.Count() > 0) BindPassTextures();
    UpdateStageCount();
    ApplyStageTexCoords();
    ApplyStageAddressing();
    ApplyStageFilters();
    CommitStages(stageCount);
}

void HvTextureCombiner::BuildLayers()
{
    // Read before the layer is added, so it is the number of layers already there: first, second
    // and base textures get coordinate sets 0, 1 and 2.
    auto next = [this] { return int32_t(layers_.Count()); };
    if (first.present) {
        layers_.AddLayer(first.surface, first.blendMode, first.addressing, first.filter, first.transform, false, true,
                         0);
        ++groupCounts[kFirstGroup];
    }
    if (second.present) {
        layers_.AddLayer(second.surface, second.blendMode, second.addressing, second.filter, second.transform, false,
                         true, next());
        ++groupCounts[kSecondGroup];
    }
    // The default surface stands in until the next base-texture state, but
    // not before texture layers: it would take the coordinate set each layer
    // is drawn with (the count of layers before it), and part the layers from
    // the first texture they blend over in one pass.
    if (base.present && !(baseStandsIn_ && extra.present)) {
        layers_.AddLayer(base.surface, base.blendMode, base.addressing, base.filter, -1, false, true, next());
        ++groupCounts[kBaseGroup];
    } else if (!base.present && !environment.present && !extra.present) {
        base.present = true;
        base.surface = defaultSurface;
        base.addressing = 0;
        base.filter = 1;
        baseStandsIn_ = true;
        layers_.AddLayer(defaultSurface, base.blendMode, 0, 1, -1, false, true, next());
        ++groupCounts[kBaseGroup];
    }
    if (extra.present)
        for (uint32_t i = 0; i < extra.count; ++i) {
            // The unsigned transform is cast so that 0xFFFFFFFF becomes -1, the mark for no
            // transform.
            layers_.AddLayer(extra.surfaces[i], extra.modes[i], extra.addressing[i], extra.filters[i],
                             int32_t(extra.transforms[i]), false, true, next());
            ++groupCounts[kBaseGroup];
        }
    if (environment.present) {
        // A cube map gets coordinate index -1 in place of a numbered set, which also makes
        // ApplyStageTexCoords send it again each time.
        const bool cube = environment.surface && environment.surface->cube;
        layers_.AddLayer(environment.surface, environment.blendMode, environment.addressing, environment.filter, -1,
                         false, true, cube ? -1 : next());
        ++groupCounts[kEnvironmentGroup];
    }
}

void HvTextureCombiner::CountPass()
{
    if (submitter) ++submitter->passCount;
}

// Tells whether a layer can share a pass with the one before it, by operation. A next operation of
// 8 or more is refused in each row, so a transformed layer can open a pass but not join one.
// Previous operations 5 and 13 to 16 accept nothing.
bool HvTextureCombiner::MayJoin(uint32_t previous, uint32_t next)
{
    switch (previous) {
    case 0: case 1: case 8: case 9: return next <= 7;
    case 2: case 10: return next == 2;
    case 3: case 4: case 6: case 7: case 11: case 12: return next == 3 || next == 4 || next == 6 || next == 7;
    default: return false;
    }
}

// Gives each layer a stage and counts the passes; a stage of 0 is what marks the start of a pass
// for BindPassTextures. With first, second, base and environment operations 0, 2, 4 and 3 and two
// or more textures at once, the stages are 0, 1, 0, 1, which makes two passes.
void HvTextureCombiner::PlanPasses(uint32_t lightingMode)
{
    tintActive = false;
    switch (lightingMode) {
    case 0:
    case 1:
        SetLighting(false);
        // Mode 0 with white and scale 1 leaves the tint inactive, which lets the later layers pair
        // up below.
        tintActive = !(tintMode == 0 && tintColor.red == 1.0f && tintColor.green == 1.0f &&
                       tintColor.blue == 1.0f && tintScale == 1.0f);
        break;
    case 3:
        SetLighting(true);
        tintActive = true;
        break;
    // Other modes leave the device's lighting as it was and the tint inactive.
    default: break;
    }

    const uint32_t total = layers_.Count();
    if (total == 0) {
        // A batch without textures still counts as one pass.
        CountPass();
        return;
    }
    if (total == 1) {
        // Set explicitly because a reused record still holds the stage of an earlier batch.
        layers_[0].stage = 0;
        CountPass();
        return;
    }
    if (simultaneousTextures == 0) return;
    if (simultaneousTextures == 1) {
        for (uint32_t i = 0; i < total; ++i) {
            layers_[i].stage = 0;
            CountPass();
        }
        return;
    }

    // True while the open pass can take one more layer. Joining clears it, which is what limits a
    // pass to two stages.
    bool room = false;
    uint32_t i = 0;
    auto start = [&](bool withRoom) {
        layers_[i].stage = 0;
        CountPass();
        room = withRoom;
    };
    // The i > 0 test comes first because the later tests read the layer before this one.
    auto mayJoin = [&] {
        return room && i > 0 && !layers_[i].ownPass && !layers_[i - 1].ownPass &&
               MayJoin(layers_[i - 1].operation, layers_[i].operation);
    };
    auto join = [&] {
        layers_[i].stage = layers_[i - 1].stage + 1;
        room = false;
    };
    const uint32_t f = groupCounts[kFirstGroup], s = groupCounts[kSecondGroup];
    if (f == 1 && i < total) {
        start(true);
        ++i;
    }
    if (s == 1 && i < total) {
        if (mayJoin()) join();
        else start(true);
        ++i;
    }
    if (i < total) {
        // The layer after the first and second textures may join only when exactly one of them is
        // present; with both, it opens a new pass even if the second one had room.
        if ((f == 1) != (s == 1) && mayJoin()) join();
        else start(true);
        ++i;
    }
    for (; i < total; ++i) {
        // Under an active tint a pass opened here takes no partner. Four layers of operation 4
        // from the base and extra inputs get stages 0, 1, 0, 0 with a tint and 0, 1, 0, 1 without.
        if (mayJoin()) join();
        else start(!tintActive);
    }
}

bool HvTextureCombiner::NextPass()
{
    // Nothing bound: no stage plan (no simultaneous texture), or no layer.
    if (bound == 0 || passStart + bound >= layers_.Count()) return false;
    passStart += bound;
    // Binding counts up from here, so the old count must be added to passStart first and then
    // cleared.
    bound = 0;
    BindPassTextures();
    UpdateStageCount();
    ApplyStageTexCoords();
    ApplyStageAddressing();
    ApplyStageFilters();
    CommitStages(stageCount);
    // Only passes after the first come through here; SetupBatch does not set pass blending.
    SetPassBlending();
    return true;
}

void HvTextureCombiner::BindPassTextures()
{
    for (uint32_t j = passStart; j < layers_.Count() && bound < simultaneousTextures; ++j) {
        // Stages rise within a pass, so a stage that does not rise belongs to the next pass: with
        // 0, 1, 0 the first pass stops after two layers.
        if (j > passStart && layers_[j].stage <= layers_[j - 1].stage) break;
        HvSurface* surface = layers_[j].surface;
        if (textureMemory_ && surface) textureMemory_->MakeResident(surface);
        // A null surface is still passed on and counted, so that stages and layers stay in step.
        SetStageTexture(uint32_t(layers_[j].stage), surface);
        ++bound;
    }
}

void HvTextureCombiner::UpdateStageCount()
{
    if (bound <= 4) stageCount = bound;
}

void HvTextureCombiner::ApplyStageTexCoords()
{
    for (uint32_t i = 0; i < bound && i < simultaneousTextures && i < 4; ++i) {
        const int32_t value = layers_[passStart + i].texCoordIndex;
        // The second test matters only when both values are -1, which would otherwise count as
        // unchanged.
        if (value != texCoordCache[i] || texCoordCache[i] == -1) {
            texCoordCache[i] = value;
            SetStageTexCoord(i, value);
        }
    }
}

// Stage i takes its value from layer passStart + i, which holds because planned stages run from 0
// without gaps. Field picks the layer member and send the virtual setter, so one loop serves
// addressing and filters.
template <typename Field, typename Send>
void HvTextureCombiner::ApplyChanged(uint32_t (&cache)[4], Field field, Send send)
{
    for (uint32_t i = 0; i < bound && i < simultaneousTextures && i < 4; ++i) {
        const uint32_t value = layers_[passStart + i].*field;
        if (value != cache[i]) {
            cache[i] = value;
            (this->*send)(i, value);
        }
    }
}

void HvTextureCombiner::ApplyStageAddressing()
{
    ApplyChanged(addressingCache, &HvTextureLayer::addressing, &HvTextureCombiner::SetStageAddressing);
}

void HvTextureCombiner::ApplyStageFilters()
{
    ApplyChanged(filterCache, &HvTextureLayer::filter, &HvTextureCombiner::SetStageFilter);
}

// True means the surface can be used as it is: null needs no work, and a resident one is not
// passed to the manager again. Without a manager a non-resident surface fails.
bool HvTextureCombiner::PrepareSurface(HvSurface* surface)
{
    if (!surface || surface->resident) return true;
    return textureMemory_ ? textureMemory_->MakeResident(surface) : false;
}

bool HvTextureCombiner::ReleaseSurface(HvSurface* surface)
{
    if (!surface) return true;
    if (textureMemory_) textureMemory_->Release(surface);
    // The surface is about to be destroyed: an input that still names it (the
    // last texture state applied of its kind, which a later batch without a
    // state of that kind keeps drawing with) goes, so no batch binds it.
    for (Input* input : {&base, &first, &second, &environment})
        if (input->surface == surface) {
            input->surface = nullptr;
            input->present = false;
        }
    if (defaultSurface == surface) defaultSurface = nullptr;
    return true;
}

bool HvTextureCombiner::ReleaseAllSurfaces()
{
    if (textureMemory_) textureMemory_->ReleaseAll();
    return true;
}

bool HvTextureCombiner::EvictAllSurfaces()
{
    if (textureMemory_) textureMemory_->EvictAll();
    // Runs after the eviction so that a subclass can drop its own record of what the stages hold;
    // the base version does nothing.
    ResetStages();
    return true;
}
