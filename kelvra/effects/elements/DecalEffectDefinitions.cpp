/*
 * Defines the ten decal effect types: their images, fixed settings and the load, create and
 * restore functions given to the effect manager. Loading a type registers its frames as shared
 * textures and records where they begin; creating or restoring a decal then takes its frames,
 * blends and settings from that record and SettingsOf. The records are global and indexed by type,
 * so a type has to be loaded before its decals can have frames.
 */
#include "effects/elements/DecalEffectDefinitions.h"

#include <array>
#include <utility>

#include "effects/elements/ParticleEffectDefinitions.h"
#include "effects/elements/TextureAnimationSettings.h"
#include "foundation/HvLog.h"
#include "scene/rooms/HvScene.h"

namespace {

constexpr const char* kDdImages[HvDecalEffects::kCount] = {
    "white.hvb", "white.hvb",         "decal_effect3.hvb", "white.hvb",         "white.hvb",
    "white.hvb", "decal_effect7.hvb", "white.hvb",         "decal_effect9.hvb", "decal_effect10.hvb"};

HvDecalEffects::Loaded g_ddLoaded[HvDecalEffects::kCount];
bool g_ddLogged[HvDecalEffects::kCount];

void DdFillFrames(HvDecalElement& e, int32_t index)
{
    const HvDecalEffects::Loaded& l = g_ddLoaded[index];
    e.frames.SetSize(l.frameCount);
    // A type's frames lie in one unbroken run of shared textures: with firstTexture 40 and three
    // frames these are 40, 41 and 42. A type whose image failed to load has a count of 0 and
    // leaves the list empty.
    for (int32_t i = 0; i < l.frameCount; ++i) e.frames[i] = EffectManager::GetSharedTextureState(l.firstTexture + i);
}

int32_t DdRoomIdOf(const HvRoom* room)
{
    HvScene* scene = HvScene::Current();
    if (!room || !scene) return -1;
    // The id is the room's place in the current scene's list; a null room, no scene or a room not
    // in the list gives -1.
    for (int32_t i = 0; i < scene->rooms.Count(); ++i)
        if (scene->rooms[i] == room) return i;
    return -1;
}

// The manager's function pointers carry no type index, so each type gets its own instance with the
// index built in.
template <int32_t I>
void DdLoadDecal(int32_t firstTexture, int32_t)
{
    HvDecalEffects::Loaded& l = g_ddLoaded[I];
    // The record is cleared first, so a failed load leaves no frame count or blends from an
    // earlier one.
    l = {};
    l.firstTexture = firstTexture;
    HvEffectResources* resources = EffectManager::Resources();
    HvSurface* image = resources ? resources->AcquireSurface(HvString(kDdImages[I])) : nullptr;
    if (!image) {
        // Logged once per type, until ResetLogMarks clears the marks.
        if (!g_ddLogged[I]) HvLog::Line("Effects: decal image \"", kDdImages[I], "\" cannot be had: its decals get no frames");
        g_ddLogged[I] = true;
        return;
    }
    const HvImageAnimation a = HvImageAnimation::Of(image);
    l.sourceBlend = a.sourceBlend;
    l.destinationBlend = a.destinationBlend;
    if (a.frames) {
        // Seconds to milliseconds: a cycle of 0.5 s is kept as 500.
        l.cycle = a.cycleSeconds * 1000.0f;
        l.frameCount = a.frameCount;
        // Each name adds one shared surface, in frame order; DdFillFrames relies on that order and
        // on the count matching frameCount.
        for (int32_t i = 0; i < a.frameCount; ++i) EffectManager::AddSharedSurface((*a.frameNames)[i]);
    } else {
        // A still image is handled as an animation of one frame.
        l.cycle = 1000.0f;
        l.frameCount = 1;
        EffectManager::AddSharedSurface(HvString(kDdImages[I]));
    }
    // Released last, as the animation data and frame names were taken from this surface.
    resources->ReleaseSurface(image);
}

HvDecalElement* DdCreateDecalOf(int32_t index, const HvDecalRequest& r)
{
    // A request without a room gets the id -1, whatever its roomId says.
    HvDecalElement* e = HvDecalElement::Create(r.position, r.normal, r.room, r.room ? r.roomId : -1, r.candidateCount,
                                               r.candidates, r.width, r.height, r.nearDepth, r.farDepth, r.delay);
    if (!e) return nullptr;
    const HvDecalEffects::Settings s = HvDecalEffects::SettingsOf(index);
    e->keep = s.keep;
    e->grow = s.grow;
    e->builderOption = s.builderOption;
    e->projectionKind = s.modeA;
    e->backFaceTest = uint8_t(s.modeB);
    e->clip = uint8_t(s.modeC);
    e->facingLimitSet = s.thresholdFlag;
    e->facingLimit = s.threshold;
    const HvDecalEffects::Loaded& l = g_ddLoaded[index];
    e->sourceBlend = l.sourceBlend;
    e->destinationBlend = l.destinationBlend;
    e->cycle = l.cycle;
    e->frameCount = uint32_t(l.frameCount);
    DdFillFrames(*e, index);
    // A candidate decal is done once built: the element is back in its pool.
    if (r.delay == 0.0f && !e->Start()) return nullptr;
    return e;
}

template <int32_t I>
HvEffectElement* DdCreateDecalFromWords(const HvEffectWords& w)
{
    HvDecalRequest r;
    // A null position or normal leaves the request's own default in place.
    if (const void* p = HvEffectWordArgs::Get(w[0])) r.position = *static_cast<const HvVector3*>(p);
    if (const void* n = HvEffectWordArgs::Get(w[1])) r.normal = *static_cast<const HvVector3*>(n);
    r.room = static_cast<HvRoom*>(const_cast<void*>(HvEffectWordArgs::Get(w[2])));
    r.roomId = DdRoomIdOf(r.room);
    r.candidates = static_cast<const HvDecalCandidate*>(HvEffectWordArgs::Get(w[4]));
    // A null candidate list forces the count to 0, whatever the word says, so that nobody walks a
    // list that is not there.
    r.candidateCount = r.candidates ? w[3] : 0;
    r.width = HvEffectWordArgs::AsFloat(w[5]);
    r.height = HvEffectWordArgs::AsFloat(w[6]);
    r.nearDepth = HvEffectWordArgs::AsFloat(w[7]);
    r.farDepth = HvEffectWordArgs::AsFloat(w[8]);
    r.delay = HvEffectWordArgs::AsFloat(w[9]);
    return DdCreateDecalOf(I, r);
}

template <int32_t... I>
constexpr std::array<EffectManager::TypeFns, sizeof...(I)> DdMakeDecalTypes(std::integer_sequence<int32_t, I...>)
{
    // Expands to one entry per index in rising order, so entry i holds the functions made for type
    // i. Restore is shared, because it reads the index from the element.
    return {EffectManager::TypeFns{&DdLoadDecal<I>, &DdCreateDecalFromWords<I>, &HvDecalEffects::Restore}...};
}

const auto kDdDecalTypes = DdMakeDecalTypes(std::make_integer_sequence<int32_t, HvDecalEffects::kCount>{});

} // namespace

const char* HvDecalEffects::ImageName(int32_t index)
{
    return index >= 0 && index < kCount ? kDdImages[index] : "";
}

HvDecalEffects::Settings HvDecalEffects::SettingsOf(int32_t index)
{
    // Counted from 1 to match the numbers in the image names: index 2 is decal_effect3. An index
    // with no row of its own, even one out of range, gets the last line's settings.
    const int32_t n = index + 1;
    if (n == 3) return {1, 0, 0, 2, 1, 1, 0, -0.05f};
    if (n == 7) return {1, 0, 0, 1, 1, 1, 1, -0.1f};
    if (n == 8) return {1, 1, 0, 1, 0, 1, 0, -0.05f};
    if (n == 9 || n == 10) return {0, 0, 1, 1, 1, 1, 0, -0.05f};
    return {1, 0, 0, 1, 0, 1, 0, -0.05f};
}

HvDecalEffects::Loaded HvDecalEffects::LoadedOf(int32_t index)
{
    return index >= 0 && index < kCount ? g_ddLoaded[index] : Loaded{};
}

void HvDecalEffects::Install()
{
    HvDecalElement::Install();
    EffectManager::SetFamilyTypes(0, kDdDecalTypes.data(), kCount);
}

HvDecalElement* HvDecalEffects::Create(int32_t index, const HvDecalRequest& request)
{
    if (index < 0 || index >= kCount) return nullptr;
    HvDecalElement* e = DdCreateDecalOf(index, request);
    // Set only after creation, so a decal without a delay has already been started by then;
    // Restore later finds the type by this index.
    if (e) e->effectIndex = index;
    return e;
}

HvEffectWords HvDecalEffects::Words(int32_t index, const HvDecalRequest& r)
{
    HvEffectWords w{};
    // The words carry the addresses of the request's position and normal, not their values, so the
    // request has to outlive the use of the words.
    w[0] = HvEffectWordArgs::Put(&r.position);
    w[1] = HvEffectWordArgs::Put(&r.normal);
    w[2] = HvEffectWordArgs::Put(r.room);
    w[3] = r.candidateCount;
    w[4] = HvEffectWordArgs::Put(r.candidates);
    w[5] = uint32_t(index);
    const float f[5] = {r.width, r.height, r.nearDepth, r.farDepth, r.delay};
    for (int i = 0; i < 5; ++i) w[6 + i] = HvEffectWordArgs::Float(f[i]);
    return w;
}

void HvDecalEffects::Restore(HvEffectElement* element)
{
    auto* e = dynamic_cast<HvDecalElement*>(element);
    // A null element, one of another kind or an index outside the table is left alone; the index
    // is used on the tables below without a further check.
    if (!e || e->effectIndex < 0 || e->effectIndex >= kCount) return;
    // Texture states and the room are pointers, so they are looked up again from the type index
    // and the room id. The keep flag, cycle and frame count stay as the element holds them.
    DdFillFrames(*e, e->effectIndex);
    const Settings s = SettingsOf(e->effectIndex);
    e->grow = s.grow;
    e->builderOption = s.builderOption;
    e->projectionKind = s.modeA;
    e->backFaceTest = uint8_t(s.modeB);
    e->clip = uint8_t(s.modeC);
    e->facingLimitSet = s.thresholdFlag;
    e->facingLimit = s.threshold;
    e->sourceBlend = g_ddLoaded[e->effectIndex].sourceBlend;
    e->destinationBlend = g_ddLoaded[e->effectIndex].destinationBlend;
    HvScene* scene = HvScene::Current();
    const int32_t id = e->roomId;
    // An id outside the current scene's list gives a null room, while the id itself is still
    // passed on.
    HvRoom* room = scene && id >= 0 && id < scene->rooms.Count() ? scene->rooms[id] : nullptr;
    e->SetTarget(room, id);
}

void HvDecalEffects::ResetLogMarks()
{
    // Lets each type report a missing image once more at its next load.
    for (bool& b : g_ddLogged) b = false;
}
