/*
 * Turns numbered effect definitions into particle elements. Every index gets a loader, a creator
 * and a restorer from templates, gathered in one table that Install registers. The loader records
 * the model index and probes whether the model can be instanced; creation then makes an instance,
 * hands it to an element, attaches the definition's forces and works out duration and fades.
 * Requests can also travel as plain words, with pointers passed through a shared ring of slots.
 * Restore uses the stored effect index to attach forces, room and owner again.
 */
#include "effects/elements/ParticleEffectDefinitions.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <utility>

#include "foundation/HvLog.h"
#include "scene/nodes/HvNode.h"
#include "scene/particles/HvParticleAffector.h"
#include "scene/particles/HvParticleSystemNode.h"
#include "scene/rooms/HvScene.h"

namespace {

// Bit values, so one definition can combine forces, as definition 33 does with wind and lift.
enum PdForce : uint8_t { kPdNone = 0, kPdGravity = 1, kPdWind = 2, kPdLift = 4, kPdDeflector = 8 };
// How the keyframe end becomes a time: converted from ticks, taken as milliseconds unchanged, or
// converted and used in place of the requested sustain.
enum PdTiming : uint8_t { kPdConverted, kPdTicksAsMs, kPdSustainIgnored };

struct PdDefinition {
    uint8_t forces;
    PdTiming timing;
};

// Definition NN at NN - 1.
PdDefinition PdDefinitionOf(int32_t index)
{
    // The tests use the one-based number: index 18 is definition 19, which falls in the gap and
    // gets no force.
    const int32_t n = index + 1;
    PdDefinition d{kPdNone, kPdConverted};
    if ((n >= 2 && n <= 18) || n == 20) d.forces = kPdGravity;
    if (n == 28 || n == 32 || n == 34 || n == 36 || n == 37) d.forces = kPdWind;
    if (n == 33) d.forces = kPdWind | kPdLift;
    if (n == 38) d.forces = kPdDeflector;
    if (n == 22) d.timing = kPdTicksAsMs;
    if (n == 23 || n == 49 || n == 54) d.timing = kPdSustainIgnored;
    return d;
}

// All three tables go by the zero-based index. The loaded marks start false, so a create before
// the load logs and gives nothing.
int32_t g_pdModelIndex[HvParticleEffects::kCount];
bool g_pdLoaded[HvParticleEffects::kCount];
bool g_pdLogged[HvParticleEffects::kCount];

HvRoom* PdRoomOf(int32_t id)
{
    HvScene* scene = HvScene::Current();
    if (!scene || id < 0 || id >= scene->rooms.Count()) return nullptr;
    return scene->rooms[id];
}

void PdAttach(HvParticleSystemNode& s, HvParticleAffector& force)
{
    // The forces are shared objects, and attaching one that is already listed must not make it act
    // twice.
    if (!s.affectorsA.Contains(&force)) s.affectorsA.Append(&force);
}

// The deflector of definition 38: the world's collision test against the
// room's collision data (the room's index is the surface it tests).
void PdAddDeflector(HvParticleSystemNode& s, int32_t roomId)
{
    auto* d = new HvWorldCollider;
    d->surface = uint32_t(roomId);
    d->persistent = 0; // made again on restore, not saved with the system
    s.affectorsB.Append(d);
}

void PdAttachForces(HvParticleElement& e, HvParticleSystemNode& s, uint8_t forces)
{
    if (forces & kPdGravity) {
        PdAttach(s, EffectManager::Gravity());
        e.spareFlags[0] = 1;
    }
    if (forces & kPdWind) PdAttach(s, EffectManager::Wind());
    if (forces & kPdLift) PdAttach(s, EffectManager::Lift());
    // The collider needs a room index to test against, so without a room the deflector is left
    // out. The room must therefore be set before this call.
    if ((forces & kPdDeflector) && e.Room()) PdAddDeflector(s, e.roomId);
}

void PdLogOnce(int32_t index, const char* what)
{
    // One line per definition whatever the text: after a first message, a different problem of the
    // same index stays silent until ResetLogMarks.
    if (g_pdLogged[index]) return;
    g_pdLogged[index] = true;
    HvLog::Line("Effects: \"", HvParticleEffects::FileName(index), "\" ", what);
}

// Definition 20: the long trail behind a moving owner. Its file is a trail
// system (particle kind 4) of 600 heads and 1200 segments; the create sets
// the fixed look: life 5 ± 1 s, size 1.5 ± 0.5, speed 0.5 ± 0.25, emission
// and simulation from 0 to 10 s over a keyframe range of 48000 ticks, and
// the five further emitter values as these fields: 1200 the trail capacity
// (the file's, checked), 2 the trail multiplier (30 segments a second of a
// head's life), 180 the spin period, 0.15 and 0.25 the size ramps in and
// out; the mode value 1 is the direction mode (along the emitter's axis).
constexpr uint32_t kPdTrailHeads = 600;
constexpr uint32_t kPdTrailSegments = 1200;

void PdSetUpTrail(HvParticleElement& e, HvParticleSystemNode& s)
{
    e.endless = 1;
    s.lifeTime = 5.0f;
    s.lifeVariance = 1.0f;
    s.size = 1.5f;
    s.sizeVariance = 0.5f;
    s.speed = 0.5f;
    s.speedVariance = 0.25f;
    s.emitStart = 0.0f;
    s.emitEnd = 10.0f;
    s.simStart = 0.0f;
    s.simEnd = 10.0f;
    s.startTime = 0.0f;
    s.endTime = 48000.0f;
    s.trailMultiplier = 2.0f;
    s.spinPeriod = 180.0f;
    s.sizeIn = 0.15f;
    s.sizeOut = 0.25f;
    s.directionMode = 1;
    // A mismatch is only logged; the settings above stay applied and the effect is still created.
    if (s.particleKind != HvParticleSystemNode::kTrailParticleKind || s.capacity < kPdTrailHeads ||
        s.trailCapacity < kPdTrailSegments)
        PdLogOnce(19, "holds no trail of 600 heads and 1200 segments: the trail is drawn as its system");
    e.ownerLost = &HvParticleEffects::TrailOwnerLost;
}

HvParticleElement* PdCreateDefinition(int32_t index, const HvParticleEffectRequest& r)
{
    if (!g_pdLoaded[index]) {
        PdLogOnce(index, "did not load: the effect is not shown");
        return nullptr;
    }
    HvNode* instance = EffectManager::CreateSharedModelInstance(g_pdModelIndex[index]);
    if (!instance) {
        PdLogOnce(index, "did not load: the effect is not shown");
        return nullptr;
    }
    auto* system = static_cast<HvParticleSystemNode*>(instance->FindFirstParticleSystem(true));
    if (!system) {
        // No element owns the instance yet, so each failure up to SetNode has to delete it here.
        delete instance;
        PdLogOnce(index, "holds no particle system: the effect is not shown");
        return nullptr;
    }
    HvParticleElement* e = HvParticleElement::Create(r.position, r.direction, r.owner, r.room, r.roomId, r.scale,
                                                     r.delay, r.valueA, r.valueB, r.byteC);
    if (!e) {
        delete instance;
        return nullptr;
    }
    e->SetNode(instance);
    e->PlaceForces();
    const PdDefinition d = PdDefinitionOf(index);
    PdAttachForces(*e, *system, d.forces);

    // Read before PdSetUpTrail replaces endTime, so the time comes from the loaded system. An end
    // equal to kTicksPerSecond gives 1000 ms; for definition 22 the tick number itself is the
    // milliseconds.
    const float keyEnd = system->endTime;
    const float keyMs = d.timing == kPdTicksAsMs ? keyEnd : keyEnd / HvParticleEffects::kTicksPerSecond * 1000.0f;
    float sustain = r.sustain;
    // A request with all three times 0 asks for the system's own length. Where the sustain is
    // ignored, the requested fades are still added to that length.
    if (d.timing == kPdSustainIgnored || (r.sustain == 0.0f && r.fadeIn == 0.0f && r.fadeOut == 0.0f)) sustain = keyMs;
    const float total = sustain + r.fadeIn + r.fadeOut;
    e->duration = total;
    // The fade limits are fractions of the total. Sustain 800 with fades of 100 and 100 gives a
    // total of 1000, a fade-in end of 0.1 and a fade-out start of 0.9. A total of 0 skips the
    // division.
    e->fadeInEnd = total != 0.0f ? r.fadeIn / total : 0.0f;
    e->fadeOutStart = total != 0.0f ? 1.0f - r.fadeOut / total : 0.0f;

    const int32_t n = index + 1;
    if (n == 20) PdSetUpTrail(*e, *system);
    // Definition 21 reads the two request values as the emitter's width and height, has no set end
    // and is kept out of saves.
    if (n == 21) {
        system->emitWidth = r.valueA;
        system->emitHeight = r.valueB;
        e->endless = 1;
        e->SetSaved(false);
    }
    return e;
}

template <int32_t I>
void PdLoadDefinition(int32_t, int32_t firstModel)
{
    // firstModel must be the index under which the model is added below, because the probe and
    // later instances are made from it.
    g_pdModelIndex[I] = firstModel;
    EffectManager::AddSharedModel(HvString(HvParticleEffects::FileName(I)));
    HvNode* probe = EffectManager::CreateSharedModelInstance(firstModel);
    g_pdLoaded[I] = probe != nullptr;
    delete probe;
    if (!g_pdLoaded[I]) PdLogOnce(I, "did not load: the effect is not shown");
}

// The words' creator: the type word is gone, so the other twelve follow.
template <int32_t I>
HvEffectElement* PdCreateFromWords(const HvEffectWords& w)
{
    HvParticleEffectRequest r;
    // A handle of 0 leaves the request's default in place.
    if (const void* p = HvEffectWordArgs::Get(w[0])) r.position = *static_cast<const HvVector3*>(p);
    if (const void* d = HvEffectWordArgs::Get(w[1])) r.direction = *static_cast<const HvVector3*>(d);
    r.owner = static_cast<HvTransformNode*>(const_cast<void*>(HvEffectWordArgs::Get(w[2])));
    r.room = static_cast<HvRoom*>(const_cast<void*>(HvEffectWordArgs::Get(w[3])));
    if (r.room) {
        // The words carry no room index, so it is searched for in the current scene; a room not
        // found there keeps -1.
        r.roomId = -1;
        if (HvScene* scene = HvScene::Current())
            for (int32_t i = 0; i < scene->rooms.Count(); ++i)
                if (scene->rooms[i] == r.room) r.roomId = i;
    }
    // Words puts the scale in word 5; with the type word removed it arrives as word 4, and the
    // rest shift alike.
    r.scale = HvEffectWordArgs::AsFloat(w[4]);
    r.delay = HvEffectWordArgs::AsFloat(w[5]);
    r.sustain = HvEffectWordArgs::AsFloat(w[6]);
    r.fadeIn = HvEffectWordArgs::AsFloat(w[7]);
    r.fadeOut = HvEffectWordArgs::AsFloat(w[8]);
    r.valueA = HvEffectWordArgs::AsFloat(w[9]);
    r.valueB = HvEffectWordArgs::AsFloat(w[10]);
    r.byteC = uint8_t(w[11]);
    return PdCreateDefinition(I, r);
}

template <int32_t... I>
constexpr std::array<EffectManager::TypeFns, sizeof...(I)> PdMakeTypes(std::integer_sequence<int32_t, I...>)
{
    return {EffectManager::TypeFns{&PdLoadDefinition<I>, &PdCreateFromWords<I>, &HvParticleEffects::Restore}...};
}

// Kept at namespace scope because Install passes on a pointer to its entries.
const auto kPdTypes = PdMakeTypes(std::make_integer_sequence<int32_t, HvParticleEffects::kCount>{});

} // namespace

// Handles are the slot plus 1, which leaves 0 for null: slot 0 gives handle 1. The slots form a
// ring, so a handle holds its pointer only until kSlots more non-null pointers have been put. The
// pointer alone is stored, and its target must live until it is fetched.
uint32_t HvEffectWordArgs::Put(const void* pointer)
{
    if (!pointer) return 0;
    const uint32_t slot = s_next++ % kSlots;
    s_slots[slot] = pointer;
    return slot + 1;
}

const void* HvEffectWordArgs::Get(uint32_t handle)
{
    return handle >= 1 && handle <= kSlots ? s_slots[handle - 1] : nullptr;
}

uint32_t HvEffectWordArgs::Float(float v)
{
    uint32_t w = 0;
    // Copies the bits, not the value, so that AsFloat returns exactly the same float; a cast would
    // lose fractions.
    std::memcpy(&w, &v, sizeof w);
    return w;
}

float HvEffectWordArgs::AsFloat(uint32_t word)
{
    float v = 0.0f;
    std::memcpy(&v, &word, sizeof v);
    return v;
}

void HvParticleEffects::Install()
{
    HvParticleElement::Install();
    EffectManager::SetFamilyTypes(1, kPdTypes.data(), kCount);
}

const char* HvParticleEffects::FileName(int32_t index)
{
    static char names[kCount][24];
    if (index < 0 || index >= kCount) return "";
    // Each name is built at its first request and kept, so the returned pointer stays valid. Index
    // 6 gives particle_effect07.pob.
    if (!names[index][0]) std::snprintf(names[index], sizeof names[index], "particle_effect%02d.pob", int(index + 1));
    return names[index];
}

HvParticleElement* HvParticleEffects::Create(int32_t index, const HvParticleEffectRequest& request)
{
    if (index < 0 || index >= kCount) return nullptr;
    HvParticleElement* e = PdCreateDefinition(index, request);
    // Restore finds the definition by this index, so it has to be set on the element.
    if (e) e->effectIndex = index;
    return e;
}

HvEffectWords HvParticleEffects::Words(int32_t index, const HvParticleEffectRequest& r)
{
    HvEffectWords w{};
    // These handles point into r itself: the request must outlive the use of the words.
    w[0] = HvEffectWordArgs::Put(&r.position);
    w[1] = HvEffectWordArgs::Put(&r.direction);
    w[2] = uint32_t(index);
    w[3] = HvEffectWordArgs::Put(r.owner);
    w[4] = HvEffectWordArgs::Put(r.room);
    const float f[7] = {r.scale, r.delay, r.sustain, r.fadeIn, r.fadeOut, r.valueA, r.valueB};
    // Fills words 5 to 11, from the scale to valueB.
    for (int i = 0; i < 7; ++i) w[5 + i] = HvEffectWordArgs::Float(f[i]);
    w[12] = r.byteC;
    return w;
}

void HvParticleEffects::Restore(HvEffectElement* element)
{
    auto* e = dynamic_cast<HvParticleElement*>(element);
    if (!e || e->effectIndex < 0 || e->effectIndex >= kCount) return;
    const int32_t n = e->effectIndex + 1;
    HvRoom* room = PdRoomOf(e->roomId);
    // Set before the forces, since the deflector is added only when the element has a room.
    e->SetRoom(room, e->roomId);
    if (!room) e->roomId = -1;
    // Set again before the owner is looked up, because the branch for a missing owner calls it.
    if (n == 20) e->ownerLost = &TrailOwnerLost;
    if (HvParticleSystemNode* s = e->System()) PdAttachForces(*e, *s, PdDefinitionOf(e->effectIndex).forces);
    const int32_t savedOwner = e->ownerId;
    // Cleared first, so that an element whose owner is not found keeps no stale id.
    e->ownerId = -1;
    if (savedOwner != -1) {
        if (HvTransformNode* owner = EffectManager::FindHost(savedOwner)) e->AttachTo(owner);
        else if (e->ownerLost) e->ownerLost(e); // the owner did not come back
    }
}

void HvParticleEffects::TrailOwnerLost(HvParticleElement* e)
{
    if (!e) return;
    // Duration counts from the element's start, so the remaining time is added to the current age:
    // at age 7000 it becomes 7000 plus kOwnerLostMs. A negative age counts as 0.
    e->duration = (e->age > 0.0f ? e->age : 0.0f) + kOwnerLostMs;
    e->endless = 0;
    // Equal start and end leave an empty emission interval.
    if (HvParticleSystemNode* s = e->System()) s->emitStart = s->emitEnd = 0.0f;
}

void HvParticleEffects::ResetLogMarks()
{
    // Only the log marks are cleared; what has been loaded stays recorded.
    for (bool& b : g_pdLogged) b = false;
}
