/*
 * Registers, loads, creates, updates, draws and saves effect elements, which are sorted into
 * families and, within a family, into types. Initialize fills the load, create and restore
 * registries from a fixed table. LoadSharedResources then runs the loads, which append to shared
 * surface and model lists, and builds a texture state for each surface. Create picks a creator by
 * family and type, and Read passes new elements to the matching restorer. Shared surfaces and
 * hosts are class-wide, while the gust table and the billboard models belong to one manager.
 */
#include "effects/EffectManager.h"

#include <cmath>
#include <cstring>
#include <istream>
#include <ostream>

#include "effects/elements/HvBillboardElement.h"
#include "effects/elements/HvLightHaloElement.h"
#include "effects/elements/HvProjectedLightElement.h"
#include "effects/elements/HvSpotlightElement.h"
#include "effects/elements/HvBeamElement.h"
#include "effects/elements/HvTracerElement.h"
#include "foundation/HvFastSqrt.h"
#include "foundation/HvLog.h"
#include "foundation/HvMemoryLog.h"
#include "render/images/HvImageInfo.h"
#include "render/surfaces/HvSurface.h"
#include "scene/nodes/HvGraphNode.h"
#include "scene/particles/HvParticleSystemNode.h"

namespace {

// One row of the table: a type's family and the file behind it. An empty name means there is no
// file.
struct Registration {
    int32_t family;
    const char* file;
};

// The fixed registration order; a type's place here is its global index and
// its place within its family its type index.
constexpr Registration kRegistrationTable[EffectManager::kRegistrations] = {
    {0, "white.hvb"}, {0, "white.hvb"}, {0, "decal_effect3.hvb"}, {0, "white.hvb"}, {0, "white.hvb"},
    {0, "white.hvb"}, {0, "decal_effect7.hvb"}, {0, "white.hvb"}, {0, "decal_effect9.hvb"},
    {0, "decal_effect10.hvb"},
    {1, "particle_effect01.pob"}, {1, "particle_effect02.pob"}, {1, "particle_effect03.pob"},
    {1, "particle_effect04.pob"}, {1, "particle_effect05.pob"}, {1, "particle_effect06.pob"},
    {1, "particle_effect07.pob"}, {1, "particle_effect08.pob"}, {1, "particle_effect09.pob"},
    {1, "particle_effect10.pob"}, {1, "particle_effect11.pob"}, {1, "particle_effect12.pob"},
    {1, "particle_effect13.pob"}, {1, "particle_effect14.pob"}, {1, "particle_effect15.pob"},
    {1, "particle_effect16.pob"}, {1, "particle_effect17.pob"}, {1, "particle_effect18.pob"},
    {1, "particle_effect19.pob"}, {1, "particle_effect20.pob"}, {1, "particle_effect21.pob"},
    {1, "particle_effect22.pob"}, {1, "particle_effect23.pob"}, {1, "particle_effect24.pob"},
    {1, "particle_effect25.pob"}, {1, "particle_effect26.pob"}, {1, "particle_effect27.pob"},
    {1, "particle_effect28.pob"}, {1, "particle_effect29.pob"}, {1, "particle_effect30.pob"},
    {1, "particle_effect31.pob"}, {1, "particle_effect32.pob"}, {1, "particle_effect33.pob"},
    {1, "particle_effect34.pob"}, {1, "particle_effect35.pob"}, {1, "particle_effect36.pob"},
    {1, "particle_effect37.pob"}, {1, "particle_effect38.pob"}, {1, "particle_effect39.pob"},
    {1, "particle_effect40.pob"}, {1, "particle_effect41.pob"}, {1, "particle_effect42.pob"},
    {1, "particle_effect43.pob"}, {1, "particle_effect44.pob"}, {1, "particle_effect45.pob"},
    {1, "particle_effect46.pob"}, {1, "particle_effect47.pob"}, {1, "particle_effect48.pob"},
    {1, "particle_effect49.pob"}, {1, "particle_effect50.pob"}, {1, "particle_effect51.pob"},
    {1, "particle_effect52.pob"}, {1, "particle_effect53.pob"}, {1, "particle_effect54.pob"},
    {1, "particle_effect55.pob"}, {1, "particle_effect56.pob"}, {1, "particle_effect57.pob"},
    {1, "particle_effect58.pob"}, {1, "particle_effect59.pob"},
    {2, "white.hvb"}, {2, "billboard_effect2.hvb"}, {2, "billboard_effect3.hvb"}, {2, "kelvra_under.hvb"},
    {2, "white.hvb"}, {2, "white.hvb"}, {2, "billboard_effect7.hvb"}, {2, "billboard_effect8.hvb"},
    {2, "white.hvb"}, {2, "billboard_effect10.hvb"},
    {5, "projectile_effect1.hvb"},
    {6, "projectile_light_effect1.hvb"}, {6, "projectile_light_effect2.hvb"}, {6, "white.hvb"},
    {6, "vehicleshadow.hvb"}, {6, "ProjectileLightEffect5.hvb"},
    {7, "white.hvb"}, {7, "white.hvb"}, {7, "white.hvb"}, {7, "spotlight.hvb"}, {7, "white.hvb"},
    {7, "white.hvb"}, {7, "white.hvb"},
    {9, ""},
    {10, "lighthalo_effect1.hvb"}, {10, "lighthalo_effect2.hvb"}, {10, "white.hvb"},
};

// The length test comes first, so s + n - m can't point before the string. A name shorter than the
// tail, such as the empty one of family 9, gives false.
bool EndsWith(const char* s, const char* tail)
{
    const size_t n = std::strlen(s), m = std::strlen(tail);
    return n >= m && std::strcmp(s + n - m, tail) == 0;
}

// Not cleared by Initialize or Shutdown, so a family's line is logged once per run of the program.
bool g_pendingLogged[EffectManager::kFamilyCount] = {};

// Has the plain function form that HvGraphNode::hostDestroyed takes. Dropping the node here keeps
// FindHost and HostAt from handing out a dead pointer.
void ForgetHost(HvGraphNode* node)
{
    EffectManager::UnregisterHost(node);
}

} // namespace

EffectManager::EffectManager()
{
    Gravity().shared = Lift().shared = Wind().shared = 1;
    Wind().mode = 0;
    // The program has one library; a second one (a test's, a tool's) shares
    // the class-wide registry, and the last one gone clears it.
    if (s_instances++ == 0) s_hosts = HvArray<HvGraphNode*>(100);
    HvGraphNode::hostDestroyed = &ForgetHost;
    // The entries are part of this object, so the table must be withdrawn before the object goes.
    // The newest manager's table replaces an earlier one, and s_bendOwner tells the destructor
    // whose it is.
    HvMeshBatch::SetBendTable(gusts_.entries);
    s_bendOwner = this;
}

EffectManager::~EffectManager()
{
    if (s_bendOwner == this) {
        HvMeshBatch::SetBendTable(nullptr);
        s_bendOwner = nullptr;
    }
    if (--s_instances > 0) return;
    // Compared first, so that a different hook installed in the meantime is left in place.
    if (HvGraphNode::hostDestroyed == &ForgetHost) HvGraphNode::hostDestroyed = nullptr;
    s_hosts.SetSize(0);
}

HvRandom& EffectManager::Random()
{
    // Made on first use and shared by the wind, the gusts and the systems given to OwnDraws. Each
    // draw moves the sequence for all of them, so adding, dropping or reordering one changes what
    // the others get.
    static HvRandom generator;
    return generator;
}

void EffectManager::OwnDraws(HvParticleSystemNode* system)
{
    if (system) system->random = &Random();
}

HvConstantForce& EffectManager::Gravity()
{
    static HvConstantForce force;
    return force;
}

HvConstantForce& EffectManager::Lift()
{
    static HvConstantForce force;
    return force;
}

HvFalloffForce& EffectManager::Wind()
{
    static HvFalloffForce force;
    return force;
}

// ---- registration -------------------------------------------------------------

// The families whose types animate their texture, and the element creators
// and restorers that serve them.
constexpr bool TextureAnimated(int32_t family)
{
    // CreateType, CreateOfFamily and RestoreOfFamily name the same five families. One added here
    // needs a place in each of them, or its frames are loaded for elements that can't be created.
    return family == 2 || family == 5 || family == 6 || family == 7 || family == 10;
}

HvEffectElement* CreateOfFamily(int32_t family, int32_t global, const void* args)
{
    switch (family) {
    case 2: return HvBillboardElement::CreateOfType(global, args);
    case 5: return HvTracerElement::CreateOfType(global, args);
    case 6: return HvProjectedLightElement::CreateOfType(global, args);
    case 7: return HvSpotlightElement::CreateOfType(global, args);
    case 10: return HvHaloElement::CreateOfType(global, args);
    default: return nullptr;
    }
}

void RestoreOfFamily(int32_t family, HvEffectElement* e)
{
    if (!e) return;
    // An element stores its place within the family, while the restorers take the global index:
    // family 6 with effectIndex 4 is passed on as 84.
    const int32_t global = EffectManager::GlobalIndex(family, e->effectIndex);
    switch (family) {
    case 2: HvBillboardElement::RestoreOfType(global, e); break;
    case 5: HvTracerElement::RestoreOfType(global, e); break;
    case 6: HvProjectedLightElement::RestoreOfType(global, e); break;
    case 7: HvSpotlightElement::RestoreOfType(global, e); break;
    case 10: HvHaloElement::RestoreOfType(global, e); break;
    default: break;
    }
}

template <int32_t G>
void EffectManager::LoadType(int32_t firstSurface, int32_t firstModel)
{
    // Decided at compile time from the table row. These types keep their first indexes in
    // s_typeFrames and leave s_typeBase untouched.
    if constexpr (TextureAnimated(kRegistrationTable[G].family)) {
        LoadTextureFrames(G, firstSurface, firstModel);
        return;
    }
    // The list sizes before this type's load are also the indexes of the first surface and the
    // first model it adds.
    s_typeBase[G][0] = firstSurface;
    s_typeBase[G][1] = firstModel;
    const char* file = kRegistrationTable[G].file;
    // Texture files are shared surfaces; the particle-effect files are read by
    // the particle definitions themselves.
    if (EndsWith(file, ".hvb")) AddSharedSurface(HvString(file));
}

template <int32_t G>
HvEffectElement* EffectManager::CreateType(const HvEffectWords& rest)
{
    constexpr int32_t family = kRegistrationTable[G].family;
    if constexpr (family == 2 || family == 5 || family == 6 || family == 7 || family == 10) {
        // The first two words of rest are taken as an address. CreateWith packs them that way; a
        // caller that goes to Create directly has to do the same for these families.
        return CreateOfFamily(family, G, ArgsOf(rest));
    } else {
        return PendingCreate(G);
    }
}

template <int32_t G>
void EffectManager::RestoreType(HvEffectElement* e)
{
    RestoreOfFamily(kRegistrationTable[G].family, e);
}

// ---- texture-animated types ----------------------------------------------------------

void EffectManager::LoadTextureFrames(int32_t global, int32_t firstSurface, int32_t firstModel)
{
    if (global < 0 || global >= kRegistrations) return;
    const int32_t family = kRegistrationTable[global].family;
    const char* file = kRegistrationTable[global].file;
    HvEffectTypeFrames& t = s_typeFrames[global];
    // A reload starts afresh: a texture missing now leaves no frames of an
    // earlier load pointing at surfaces that are gone.
    t = HvEffectTypeFrames{};
    t.first = firstSurface;
    t.firstModel = firstModel;
    // The generated projectile light: a plain surface that multiplies what
    // is drawn (zero, source colour); no file behind it.
    if (family == 6 && std::strcmp(file, "ProjectileLightEffect5.hvb") == 0) {
        t.frameMs = 1000.0f;
        t.count = 1;
        t.source = 0;
        t.destination = 4;
        // Goes through the shared list like other textures, so the type takes one slot and its
        // single frame sits at index first.
        AddSharedSurface(HvString(file));
        return;
    }
    // Held just long enough to read the image information. The shared list acquires surfaces for
    // itself, and the release at the end matches this acquire.
    HvSurface* surface = s_resources ? s_resources->AcquireSurface(HvString(file)) : nullptr;
    if (!surface) return; // no frames: the type's elements get no frame states
    const HvImageInfo info = HvImageInfo::Of(*surface);
    t.source = info.SourceBlend();
    t.destination = info.DestinationBlend();
    // A type always has at least one frame, the texture itself: a halo
    // without frame names (no animation, frame time 0), a billboard, tracer or
    // light with the animation flag clear (one frame a second), and equally
    // an animated texture that names no frames.
    const int32_t names = info.FrameCount();
    // A halo goes by the names alone, while the other families also need the animation flag. A
    // billboard with four names and the flag clear gets one frame of 1000 ms; a halo with the same
    // texture gets four.
    const bool useNames = family == 10 ? names >= 1 : info.Animated() && names >= 1;
    if (!useNames) {
        t.frameMs = family == 10 ? 0.0f : 1000.0f;
        t.count = 1;
        AddSharedSurface(HvString(file));
    } else {
        t.frameMs = info.FrameSeconds() * 1000.0f;
        t.count = names;
        // The frames go in one after another, and one that can't be acquired still takes a slot as
        // null, so frame i stays at first + i.
        for (int32_t i = 0; i < names; ++i) AddSharedSurface(info.FrameName(i));
    }
    s_resources->ReleaseSurface(surface);
}

const HvEffectTypeFrames& EffectManager::TypeFrames(int32_t global)
{
    // An index out of range gets this default entry, so the returned reference is valid either
    // way.
    static const HvEffectTypeFrames none;
    return global >= 0 && global < kRegistrations ? s_typeFrames[global] : none;
}

// With first 12 and count 3, the frames become the shared states 12, 13 and 14. The states must
// have been built before this runs; until then the entries are null.
void EffectManager::FillFrames(int32_t global, HvArray<void*>& frames)
{
    const HvEffectTypeFrames& t = TypeFrames(global);
    frames.SetSize(t.count);
    for (int32_t i = 0; i < t.count && i < frames.Count(); ++i) frames[i] = GetSharedTextureState(t.first + i);
}

// Walks the table and counts rows of the wanted family; n advances just on those, because && stops
// before n++ on the others. Family 2 starts at row 69, so its type 3 is global index 72. An
// unknown family or a type past the last gives -1.
int32_t EffectManager::GlobalIndex(int32_t family, int32_t type)
{
    if (type < 0) return -1;
    for (int32_t g = 0, n = 0; g < kRegistrations; ++g)
        if (kRegistrationTable[g].family == family && n++ == type) return g;
    return -1;
}

// Carries a pointer through the word interface of Create by splitting its address into two 32-bit
// halves. The pointer is not copied from, so args must stay valid while the creator runs.
HvEffectElement* EffectManager::CreateWith(int32_t family, int32_t type, const void* args)
{
    if (family < 0 || family >= kFamilyCount) return nullptr;
    HvEffectWords words{};
    const uint64_t address = reinterpret_cast<uintptr_t>(args);
    const int32_t typeWord = kFamilyTypeWord[family];
    words[typeWord] = static_cast<uint32_t>(type);
    // The first two words other than the type word.
    const int32_t a = typeWord == 0 ? 1 : 0;
    // A type word of 0 leaves words 1 and 2, a type word of 1 leaves 0 and 2, and a higher one
    // leaves 0 and 1. Create then closes the gap, so the halves arrive as rest[0] and rest[1],
    // provided the family has at least three words.
    const int32_t b = typeWord <= 1 ? 2 : 1;
    words[a] = static_cast<uint32_t>(address);
    words[b] = static_cast<uint32_t>(address >> 32);
    return Create(family, words);
}

const void* EffectManager::ArgsOf(const HvEffectWords& rest)
{
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // Halves 0x80002000 and 1 give 0x180002000.
    const uint64_t address = uint64_t(rest[0]) | (uint64_t(rest[1]) << 32);
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(address));
}

HvEffectElement* EffectManager::PendingCreate(int32_t global)
{
    // A family whose own types were never installed (SetFamilyTypes: the
    // effects manager installs the decal, particle and shatter definitions)
    // creates none. One line per family, so that a frame full of requests
    // does not flood the log.
    s_lastPending = global;
    const int32_t family = kRegistrationTable[global].family;
    if (!g_pendingLogged[family]) {
        g_pendingLogged[family] = true;
        HvLog::Line("Effects: family ", family, " (", kRegistrationTable[global].file,
                    ") creates no elements: no types are installed for it");
    }
    return nullptr;
}

// The comma fold runs from left to right. That order is needed because RegisterGlobal derives a
// type's index from the rows of its family registered before it.
template <int32_t... G>
void EffectManager::RegisterAll(std::integer_sequence<int32_t, G...>)
{
    (RegisterGlobal(G, &LoadType<G>, &CreateType<G>, &RestoreType<G>), ...);
}

void EffectManager::RegisterGlobal(int32_t global, LoadFn load, CreateFn create, RestoreFn restore)
{
    const int32_t family = kRegistrationTable[global].family;
    const int32_t type = s_creators[family].Count();
    // Installed types replace the table's functions one for one, and types past the installed
    // count keep the built-in ones. A replacement may leave a function null; the places that call
    // them test for that.
    if (s_familyTypes[family] && type < s_familyTypeCount[family]) {
        const TypeFns& own = s_familyTypes[family][type];
        load = own.load, create = own.create, restore = own.restore;
    }
    Register(family, load, create, restore);
}

// Keeps the pointer, so the array has to outlive the registration that reads it. A call made after
// Initialize takes effect at the next Initialize.
void EffectManager::SetFamilyTypes(int32_t family, const TypeFns* types, int32_t count)
{
    if (family < 0 || family >= kFamilyCount) return;
    s_familyTypes[family] = types;
    s_familyTypeCount[family] = types ? count : 0;
}

// Needed when Initialize runs again: creators left over would push the new ones up, and the first
// billboard would become type 10 instead of 0.
void EffectManager::ClearRegistries()
{
    s_loads.SetSize(0);
    for (int32_t f = 0; f < kFamilyCount; ++f) {
        s_creators[f].SetSize(0);
        s_restores[f].SetSize(0);
    }
}

// The three lists grow together: a load's position is the global index, a creator's and a
// restorer's the type index. A bad family is refused before the first append, so none of them gets
// ahead.
void EffectManager::Register(int32_t family, LoadFn load, CreateFn create, RestoreFn restore)
{
    if (family < 0 || family >= kFamilyCount) return;
    s_loads.Append(load);
    s_creators[family].Append(create);
    s_restores[family].Append(restore);
}

int32_t EffectManager::FamilySize(int32_t family)
{
    return family >= 0 && family < kFamilyCount ? s_creators[family].Count() : 0;
}

const char* EffectManager::RegistrationFile(int32_t global)
{
    return global >= 0 && global < kRegistrations ? kRegistrationTable[global].file : "";
}

int32_t EffectManager::RegistrationFamily(int32_t global)
{
    return global >= 0 && global < kRegistrations ? kRegistrationTable[global].family : -1;
}

bool EffectManager::Initialize()
{
    ClearRegistries();
    // Hosts registered before this call are forgotten and have to register again.
    s_hosts.SetSize(0);
    RegisterAll(std::make_integer_sequence<int32_t, kRegistrations>{});
    HvBillboardElement::Install();
    HvTracerElement::Install();
    HvBeamElement::Install();
    HvHaloElement::Install();
    HvProjectedLightElement::Install();
    HvSpotlightElement::Install();
    // The resources must be set beforehand for this step. Without them, or when the model can't be
    // loaded, Initialize still succeeds, with no billboard model added.
    if (s_resources)
        if (void* model = s_resources->LoadBillboardModel(HvString("sphere_billboard.qob")))
            billboards_.Append(model);
    return true;
}

HvEffectElement* EffectManager::Create(int32_t family, const HvEffectWords& words)
{
    if (family < 0 || family >= kFamilyCount) return nullptr;
    const int32_t typeWord = kFamilyTypeWord[family];
    const int32_t type = static_cast<int32_t>(words[typeWord]);
    // The type comes from the caller's words, so it is checked before it is used as an index; the
    // cast turns a word such as 0xFFFFFFFF into -1, which is refused too.
    if (type < 0 || type >= s_creators[family].Count() || !s_creators[family][type]) {
        HvLog::Line("Effects: no effect type ", type, " in family ", family, " (", s_creators[family].Count(),
                    " registered)");
        return nullptr;
    }
    HvEffectWords rest{};
    // Closes the gap the type word leaves: with the type in word 1 of four, {a, t, b, c} becomes
    // {a, b, c}.
    for (int32_t i = 0, j = 0; i < kFamilyWords[family]; ++i)
        if (i != typeWord) rest[j++] = words[i];
    HvEffectElement* e = s_creators[family][type](rest);
    // Set here because the creator is not given the type index. Read later uses it to find the
    // restorer.
    if (e) e->effectIndex = type;
    return e;
}

// ---- shared resources ------------------------------------------------------------

void EffectManager::LoadSharedResources()
{
    HvMemoryLog::WriteLine("EffectManager::LoadSharedResources: Starting");
    // The sizes are read afresh for each load, so a type starts where the one before it ended.
    // With the built-in loads and empty lists, the ten types of family 0 add one surface each and
    // start at 0 to 9; family 1 adds none, so its types and the first of family 2 all start at 10.
    for (int32_t i = 0; i < s_loads.Count(); ++i)
        if (s_loads[i]) s_loads[i](s_surfaces.Count(), s_models.Count());
    HvMemoryLog::WriteLine("EffectManager::LoadSharedResources: Resources loaded");
    HvMemoryLog::WriteLine("EffectManager::LoadSharedResources: Shared surfaces loaded");
    // Comes last, because the number of surfaces is known once the loads have all run.
    BuildSharedTextureStates();
    HvMemoryLog::WriteLine("EffectManager::LoadSharedResources: Shared texture states loaded");
}

void EffectManager::BuildSharedTextureStates()
{
    const int32_t n = s_surfaces.Count();
    s_states.SetSize(n);
    for (int32_t i = 0; i < n; ++i) {
        // This test also reads slots that SetSize has just added, so those have to start out null.
        if (s_states[i]) continue; // built by an earlier call
        // A missing surface gives a null state at the same index, which keeps surface i and state
        // i paired; a later call tries that slot again.
        s_states[i] = s_surfaces[i] && s_resources ? s_resources->MakeTextureState(s_surfaces[i]) : nullptr;
    }
}

void EffectManager::ReleaseSharedTextureStates()
{
    for (int32_t i = 0; i < s_states.Count(); ++i) {
        if (s_states[i] && s_resources) s_resources->ReleaseTextureState(s_states[i]);
        s_states[i] = nullptr;
    }
    s_states.SetSize(0);
}

void EffectManager::ReleaseSharedResources()
{
    // The states were made from the surfaces, so they are released first.
    ReleaseSharedTextureStates();
    for (int32_t i = 0; i < s_surfaces.Count(); ++i) {
        if (s_surfaces[i] && s_resources) s_resources->ReleaseSurface(s_surfaces[i]);
        s_surfaces[i] = nullptr;
    }
    s_surfaces.SetSize(0);
    for (int32_t i = 0; i < s_models.Count(); ++i) {
        if (s_models[i] && s_resources) s_resources->DeleteModel(s_models[i]);
        s_models[i] = nullptr;
    }
    s_models.SetSize(0);
}

void EffectManager::AddSharedSurface(HvString name)
{
    HvSurface* surface = s_resources ? s_resources->AcquireSurface(name) : nullptr;
    // A null surface is appended too, to keep the indexes of the frames after it. If the append
    // itself fails, nothing would hold the reference, so it is given back at once.
    if (s_surfaces.Append(surface) < 0 && surface) s_resources->ReleaseSurface(surface);
}

void EffectManager::AddSharedModel(HvString name)
{
    HvNode* model = s_resources ? s_resources->LoadModel(name) : nullptr;
    if (s_models.Append(model) < 0 && model) s_resources->DeleteModel(model);
}

HvSurface* EffectManager::GetSharedSurface(int32_t i)
{
    // The pointer stays the library's: it is not acquired for the caller, and
    // ReleaseSharedResources ends its use.
    return i >= 0 && i < s_surfaces.Count() ? s_surfaces[i] : nullptr;
}

void* EffectManager::GetSharedTextureState(int32_t i)
{
    return i >= 0 && i < s_states.Count() ? s_states[i] : nullptr;
}

HvNode* EffectManager::CreateSharedModelInstance(int32_t i)
{
    if (i < 0 || i >= s_models.Count() || !s_models[i] || !s_resources) return nullptr;
    return s_resources->CloneModel(s_models[i]);
}

// ---- hosts ------------------------------------------------------------------

void EffectManager::RegisterHost(HvTransformNode* host)
{
    if (!host) return;
    // UnregisterHost removes one entry, so a host listed twice would leave a dangling pointer
    // behind when it is destroyed.
    for (int32_t i = 0; i < s_hosts.Count(); ++i)
        if (s_hosts[i] == host) return;
    s_hosts.Append(host);
}

void EffectManager::UnregisterHost(const HvGraphNode* host)
{
    for (int32_t i = 0; i < s_hosts.Count(); ++i) {
        if (s_hosts[i] != host) continue;
        // The last entry fills the hole, so the order of the hosts is not kept, and an index used
        // with HostAt may name another host afterwards. A node that isn't listed changes nothing.
        s_hosts[i] = s_hosts[s_hosts.Count() - 1];
        s_hosts.SetSize(s_hosts.Count() - 1);
        return;
    }
}

HvTransformNode* EffectManager::FindHost(int32_t hostId)
{
    // The list holds HvGraphNode pointers, but RegisterHost accepts just HvTransformNode, which is
    // what makes the downcast here and in HostAt valid.
    for (int32_t i = 0; i < s_hosts.Count(); ++i)
        if (s_hosts[i]->hostId == hostId) return static_cast<HvTransformNode*>(s_hosts[i]);
    return nullptr;
}

HvTransformNode* EffectManager::HostAt(int32_t i)
{
    return i >= 0 && i < s_hosts.Count() ? static_cast<HvTransformNode*>(s_hosts[i]) : nullptr;
}

// ---- the frame ----------------------------------------------------------------

bool EffectManager::Reset(bool keepPersistent)
{
    HvEffectKinds::ReleaseAll(kFirstFreeKind, keepPersistent);
    // Colour fades (kind 5) are cleared with the others: left alone they
    // would outlive the targets a reset removes.
    for (int32_t f = 0; f < kFamilyCount; ++f) HvEffectKinds::ReleaseAll(kFamilyKind[f], keepPersistent);
    return true;
}

bool EffectManager::Shutdown()
{
    // Elements go first, persistent ones included, because they can hold the shared texture states
    // that the next step releases.
    Reset(false);
    ReleaseSharedResources();
    for (int32_t i = 0; i < billboards_.Count(); ++i)
        if (billboards_[i] && s_resources) s_resources->ReleaseBillboardModel(billboards_[i]);
    billboards_.SetSize(0);
    return true;
}

void EffectManager::Update(float timeMs, HvCamera* camera)
{
    // The time is a running clock, not the time since the last call, since the gusts measure their
    // age against stored start times. The wind moves one step per call, however much time has
    // passed.
    StepWind();
    StepGusts(timeMs);
    // A kind may have no operations installed, or leave single functions out, so both are tested
    // before the call.
    for (uint32_t kind : {kFirstFreeKind, kSecondFreeKind})
        if (const HvEffectKindOps* ops = HvEffectKinds::Get(kind); ops && ops->setTime) ops->setTime(timeMs);
    for (int32_t f = 0; f < kFamilyCount; ++f)
        if (const HvEffectKindOps* ops = HvEffectKinds::Get(kFamilyKind[f]); ops && ops->update)
            ops->update(timeMs, camera);
}

void EffectManager::Render(HvCamera* camera)
{
    // Families 6 and 10 are left out because the two methods below draw them, which lets the
    // caller choose their place in the frame.
    for (int32_t f : {0, 1, 2, 3, 4, 5, 7, 9})
        if (const HvEffectKindOps* ops = HvEffectKinds::Get(kFamilyKind[f]); ops && ops->draw) ops->draw(camera);
}

void EffectManager::RenderProjectileLights(HvCamera* camera)
{
    if (const HvEffectKindOps* ops = HvEffectKinds::Get(kFamilyKind[6]); ops && ops->draw) ops->draw(camera);
}

void EffectManager::RenderHalos(HvCamera* camera)
{
    if (const HvEffectKindOps* ops = HvEffectKinds::Get(kFamilyKind[10]); ops && ops->draw) ops->draw(camera);
}

bool EffectManager::Read(std::istream& in)
{
    for (int32_t f = 0; f < kFamilyCount; ++f) {
        const uint32_t kind = kFamilyKind[f];
        const HvEffectKindOps* ops = HvEffectKinds::Get(kind);
        HvEffectElementList* live = ops && ops->live ? ops->live() : nullptr;
        // Only the elements this read adds are restored: elements already live
        // (a load without a reset before it) have their links.
        HvEffectElement* before = nullptr;
        // Ends on the last element already live, or stays null for an empty list. The elements
        // read next are expected behind it.
        if (live)
            for (HvEffectElement* e = live->Head(); e; e = HvEffectElementList::Next(e)) before = e;
        // A failure stops at once: families read before this one stay in place with their elements
        // restored, so the caller has to deal with a partly loaded state.
        if (!HvEffectKinds::ReadAll(kind, in, HvEffectReadCheck{s_restores[f].Count()})) return false;
        if (!live) continue;
        for (HvEffectElement* e = before ? HvEffectElementList::Next(before) : live->Head(); e;) {
            // Taken before the restorer runs, so the walk goes on even if the restorer unlinks the
            // element.
            HvEffectElement* next = HvEffectElementList::Next(e);
            // Families without types (3, 8) read elements of their own making.
            if (e->effectIndex >= 0 && e->effectIndex < s_restores[f].Count())
                if (RestoreFn r = s_restores[f][e->effectIndex]) r(e);
            e = next;
        }
    }
    return true;
}

void EffectManager::Write(std::ostream& out) const
{
    // The families go out in the order Read takes them in, so changing that order changes the
    // saved format.
    for (int32_t f = 0; f < kFamilyCount; ++f) HvEffectKinds::WriteAll(kFamilyKind[f], out);
}

// ---- wind and gusts ----------------------------------------------------------------

void EffectManager::StepWind()
{
    HvFalloffForce& wind = Wind();
    // A fixed wind returns before the draws, so switching it on or off also shifts the random
    // sequence that the gusts get.
    if (fixedWind_) {
        wind.strength = windStrength_;
        wind.direction = windDirection_;
        return;
    }
    const float a = Random().RangeFloat(0.0f, 0.2f) - 0.1f;
    const float b = Random().RangeFloat(0.0f, 0.2f) - 0.1f;
    const float c = Random().RangeFloat(0.0f, 0.2f) - 0.1f;
    (void)Random().RangeFloat(0.0f, 0.2f); // the fourth draw is not used
    auto clamp = [](float v) { return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v); };
    // A step lies between -0.1 and 0.1, and the sum is held within -1 and 1: strength 0.95 with a
    // draw of 0.18 would reach 1.03 and becomes 1. The strength can turn negative, and the
    // direction is not normalised.
    wind.strength = clamp(wind.strength + a);
    wind.direction = HvVector3(clamp(wind.direction.x + b), clamp(wind.direction.y + c), 0.0f);
}

void EffectManager::StepGusts(float t)
{
    constexpr float kHalfPi = 1.570796326795f;
    for (int32_t i = 0; i < EffectGustTable::kChannels; ++i) {
        GustChannel& g = channels_[i];
        float age = t - g.start;
        // A gust is over once its four phases have passed. A negative age means the clock has gone
        // back behind the start, as after a restart of the time, and begins a new gust as well.
        if (age > g.attack + g.hold + g.decay + g.rest || age < 0.0f) {
            g.start = t;
            const float a = 1000.0f * Random().RangeFloat(0.0f, 2.0f);
            // A draw of 0.5 gives 500 and so an attack of 2500 ms. The decay is as long, and with
            // 5 ms each of hold and rest the gust lasts 5010 ms.
            g.attack = a > 0.0f ? a + 2000.0f : a - 2000.0f;
            g.decay = g.attack;
            g.hold = 5.0f;
            g.rest = 5.0f;
            // The amplitude is a share of a quarter sine wave: 0.25 peaks at sin(0.25 * pi / 2),
            // about 0.38. A fixed strength of 0.25 gives amplitudes from 0.5 to 1, and at 1 the
            // peak is 1.
            g.amplitude = fixedWind_ ? Random().RangeFloat(2.0f * windStrength_, 4.0f * windStrength_)
                                     : Random().RangeFloat(0.125f, 0.25f);
            const float dx = Random().RangeFloat(0.0f, 2.0f) - 1.0f;
            const float dy = Random().RangeFloat(0.0f, 2.0f) - 1.0f;
            const float len2 = dx * dx + dy * dy;
            // Two draws that cancel out have no direction to normalise, so the factor becomes 0
            // and the gust gets a zero direction.
            const float k = len2 > 0.0f ? HvFastInvSqrt(len2) : 0.0f;
            g.direction = HvVector3(dx * k, dy * k, 0.0f);
            // Half a unit at right angles to the gust: direction (1, 0, 0) gives a sway of (0,
            // -0.5, 0).
            g.sway = HvVector3(g.direction.y, -g.direction.x, 0.0f) * 0.5f;
            // Without this the new gust would be evaluated below with the old gust's age.
            age = 0.0f;
        }
        HvVector3 d = g.direction;
        float amp;
        auto clamp01 = [](float u) { return u < 0.0f ? 0.0f : (u > 1.0f ? 1.0f : u); };
        // The phases are tested from the last to the first, so each branch knows the later ones
        // are ruled out.
        if (age > g.attack + g.hold + g.decay) {
            amp = 0.0f;
        } else if (age > g.attack + g.hold) {
            const float u = clamp01((age - g.attack - g.hold) / g.decay);
            amp = std::sin((1.0f - u) * g.amplitude * kHalfPi);
            // Swings to the side opposite to the attack's: halfway through, direction (1, 0, 0)
            // becomes (1, 0.25, 0). The offset is zero at both ends, so the direction doesn't jump
            // between phases.
            d = g.direction - g.sway * (u < 0.5f ? u : 1.0f - u);
        } else if (age > g.attack) {
            amp = std::sin(g.amplitude * kHalfPi);
        } else {
            const float u = clamp01(age / g.attack);
            amp = std::sin(u * g.amplitude * kHalfPi);
            // The factor rises to 0.5 and falls back to 0, so direction (1, 0, 0) leans to (1,
            // -0.25, 0) halfway and is straight again when the hold begins. The strength meets the
            // hold's value there too, since u is 1.
            d = g.direction + g.sway * (u < 0.5f ? u : 1.0f - u);
        }
        // Written in place, into the entries the constructor gave to HvMeshBatch as the bend
        // table.
        gusts_.entries[i].direction = d;
        gusts_.entries[i].strength = amp;
    }
}
