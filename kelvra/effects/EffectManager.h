// EffectManager: the effect library. It keeps every registered effect type
// (a load function, a creator and a restore function, per family), the shared
// surfaces, models and texture states those types use, the registry of scene
// nodes that carry effects (hosts), the wind and the gust table, and drives the
// element kinds through the frame in fixed orders.
//
// Families and their element kinds (family f is served by kind kFamilyKind[f]):
//   0 decals (6), 1 particle effects (8), 2 billboards (4), 3 (12), 4 (3),
//   5 projectile effect (10), 6 projectile lights (11), 7 lights (7), 8 (5),
//   9 (13), 10 halos (14). The first free class is kind 0, the second kind 2.
// A creation request is a list of 32-bit words (HvEffectWords) of the family's
// length; one of them, at the family's place, is the type index and the
// creator gets the others in order. Family 8 starts with two colours of four
// floats (words 0..7).
//
// Checks the stored data cannot slip past:
// - creation with a type index outside the family's registered types (and
//   families 3, 4 and 8, which have none) gives none and logs one line;
// - a shared surface, texture state or model index outside its table gives
//   none; so does a null entry (a file that did not load) and its instance;
// - RegisterHost ignores a host already registered, and a host node that is
//   destroyed leaves the registry by itself (HvGraphNode::hostDestroyed);
// - Read refuses elements whose kind or effect index does not match.
//
// Registries and shared resources are class-wide (the types register through
// static functions); the wind state and gust channels are the instance's.
// Resources come through HvEffectResources so that the library works with a
// render device, with a test's fake, or with none (every entry null).
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <utility>

#include "effects/HvEffectElement.h"
#include "foundation/HvArray.h"
#include "foundation/HvRandom.h"
#include "foundation/HvString.h"
#include "foundation/HvVector3.h"
#include "render/device/HvMeshBatch.h"
#include "scene/particles/HvParticleAffector.h"

class HvCamera;
class HvGraphNode;
class HvNode;
class HvParticleSystemNode;
class HvSurface;

// Where the shared resources come from.
class HvEffectResources {
public:
    virtual ~HvEffectResources() = default;
    virtual HvSurface* AcquireSurface(const HvString& fileName) = 0;
    virtual void ReleaseSurface(HvSurface* surface) = 0;
    // A base-texture state for the surface (one reference held), or null.
    virtual void* MakeTextureState(HvSurface* surface) = 0;
    virtual void ReleaseTextureState(void* state) = 0;
    virtual HvNode* LoadModel(const HvString& fileName) = 0;
    virtual HvNode* CloneModel(const HvNode* model) = 0;
    virtual void DeleteModel(HvNode* model) = 0;
    // The library's billboard model ("sphere_billboard.qob") and its release.
    virtual void* LoadBillboardModel(const HvString& fileName) = 0;
    virtual void ReleaseBillboardModel(void* model) = 0;
};

using HvEffectWords = std::array<uint32_t, 15>;

// The outputs of the wind and gusts for this frame.
// What a texture-animated type (billboards, the projectile effect, projectile
// lights, lights, halos) took from its texture when it loaded: shared surface
// and texture state first + i are its frame i, each shown frameMs; an
// element's animation period is frameMs x count.
struct HvEffectTypeFrames {
    int32_t first = 0;
    uint32_t source = 2, destination = 3; // engine blend factors
    float frameMs = 0.0f;
    int32_t count = 0; // 0 until a load found the texture
    int32_t firstModel = 0;
};

struct EffectGustTable {
    static constexpr int32_t kChannels = HvMeshBatch::kBendEntries;
    // Laid out as the renderer's sway table reads it.
    HvBendEntry entries[kChannels];
};

class EffectManager {
public:
    static constexpr int32_t kFamilyCount = 11;
    static constexpr int32_t kRegistrations = 96;
    static constexpr uint32_t kFamilyKind[kFamilyCount] = {6, 8, 4, 12, 3, 10, 11, 7, 5, 13, 14};
    static constexpr int32_t kFamilyWords[kFamilyCount] = {11, 13, 6, 8, 10, 14, 15, 14, 15, 7, 9};
    static constexpr int32_t kFamilyTypeWord[kFamilyCount] = {5, 2, 1, 1, 2, 2, 2, 2, 10, 2, 2};
    static constexpr uint32_t kFirstFreeKind = 0, kSecondFreeKind = 2;

    using LoadFn = void (*)(int32_t firstSurface, int32_t firstModel);
    using CreateFn = HvEffectElement* (*)(const HvEffectWords& rest);
    using RestoreFn = void (*)(HvEffectElement* element);

    EffectManager();
    EffectManager(const EffectManager&) = delete;
    EffectManager& operator=(const EffectManager&) = delete;
    virtual ~EffectManager();

    // Empties the registries, registers the 96 types, loads the billboard model.
    virtual bool Initialize();
    // Releases the live elements (with keepPersistent, the persistent ones stay).
    virtual bool Reset(bool keepPersistent);
    virtual bool Shutdown();

    // ---- resources ----
    static void SetResources(HvEffectResources* resources) { s_resources = resources; }
    static HvEffectResources* Resources() { return s_resources; }
    static void LoadSharedResources();
    static void ReleaseSharedResources();
    static void BuildSharedTextureStates();
    static void ReleaseSharedTextureStates();
    static void AddSharedSurface(HvString name);
    static void AddSharedModel(HvString name);
    static int32_t SharedSurfaceCount() { return s_surfaces.Count(); }
    static int32_t SharedModelCount() { return s_models.Count(); }
    static int32_t SharedTextureStateCount() { return s_states.Count(); }
    static HvSurface* GetSharedSurface(int32_t i);
    static void* GetSharedTextureState(int32_t i);
    // A deep copy the caller owns; null for a bad index or a model not loaded.
    static HvNode* CreateSharedModelInstance(int32_t i);
    int32_t BillboardModelCount() const { return billboards_.Count(); }

    // ---- registries ----
    static void ClearRegistries();
    static void Register(int32_t family, LoadFn load, CreateFn create, RestoreFn restore);
    static void RegisterDecal(LoadFn l, CreateFn c, RestoreFn r) { Register(0, l, c, r); }
    static void RegisterParticleEffect(LoadFn l, CreateFn c, RestoreFn r) { Register(1, l, c, r); }
    static void RegisterBillboard(LoadFn l, CreateFn c, RestoreFn r) { Register(2, l, c, r); }
    static void RegisterProjectileEffect(LoadFn l, CreateFn c, RestoreFn r) { Register(5, l, c, r); }
    static void RegisterProjectileLight(LoadFn l, CreateFn c, RestoreFn r) { Register(6, l, c, r); }
    static void RegisterLight(LoadFn l, CreateFn c, RestoreFn r) { Register(7, l, c, r); }
    static void RegisterFamily9Effect(LoadFn l, CreateFn c, RestoreFn r) { Register(9, l, c, r); }
    static void RegisterHalo(LoadFn l, CreateFn c, RestoreFn r) { Register(10, l, c, r); }
    // A family's own types, in type order, registered by Initialize in place
    // of its placeholders (the element code sets them before; null gives the
    // placeholders back).
    struct TypeFns {
        LoadFn load;
        CreateFn create;
        RestoreFn restore;
    };
    static void SetFamilyTypes(int32_t family, const TypeFns* types, int32_t count);
    static int32_t LoadFunctionCount() { return s_loads.Count(); }
    static int32_t FamilySize(int32_t family);
    // The file name the global registration loads (for logs and tests).
    static const char* RegistrationFile(int32_t global);
    static int32_t RegistrationFamily(int32_t global);

    // ---- creation: the family's words; none when the type is not registered ----
    static HvEffectElement* Create(int32_t family, const HvEffectWords& words);
    static HvEffectElement* CreateDecal(const HvEffectWords& w) { return Create(0, w); }
    static HvEffectElement* CreateParticleEffect(const HvEffectWords& w) { return Create(1, w); }
    static HvEffectElement* CreateBillboard(const HvEffectWords& w) { return Create(2, w); }
    static HvEffectElement* CreateFamily3Element(const HvEffectWords& w) { return Create(3, w); }
    static HvEffectElement* CreateFamily4Element(const HvEffectWords& w) { return Create(4, w); }
    static HvEffectElement* CreateProjectileEffect(const HvEffectWords& w) { return Create(5, w); }
    static HvEffectElement* CreateProjectileLight(const HvEffectWords& w) { return Create(6, w); }
    static HvEffectElement* CreateLight(const HvEffectWords& w) { return Create(7, w); }
    static HvEffectElement* CreateFamily8Element(const HvEffectWords& w) { return Create(8, w); }
    static HvEffectElement* CreateFamily9Element(const HvEffectWords& w) { return Create(9, w); }
    static HvEffectElement* CreateHalo(const HvEffectWords& w) { return Create(10, w); }
    // Creation arguments that do not fit 32-bit words (points, nodes, rooms)
    // travel as the address of the family's argument record (see each
    // element's Args) in the first two words after the type word; the
    // record must outlive the call only.
    static HvEffectElement* CreateWith(int32_t family, int32_t type, const void* args);
    static const void* ArgsOf(const HvEffectWords& rest);
    // The global registration of a family's type, -1 for none.
    static int32_t GlobalIndex(int32_t family, int32_t type);
    static const HvEffectTypeFrames& TypeFrames(int32_t global);
    // The texture-animated load: the type's texture turned into a run of
    // shared surfaces (see EffectManager.cpp). Public for the element tests.
    static void LoadTextureFrames(int32_t global, int32_t firstSurface, int32_t firstModel);
    // The type's frame texture states into an element's frame array.
    static void FillFrames(int32_t global, HvArray<void*>& frames);
    // The global registration of the last creation refused because its
    // family had no types installed, -1 before any (a diagnostic).
    static int32_t LastPendingRegistration() { return s_lastPending; }

    // ---- hosts ----
    static void RegisterHost(HvTransformNode* host);
    static void UnregisterHost(const HvGraphNode* host);
    static HvTransformNode* FindHost(int32_t hostId);
    static int32_t HostCount() { return s_hosts.Count(); }
    static HvTransformNode* HostAt(int32_t i);

    // ---- the frame ----
    void Update(float timeMs, HvCamera* camera);
    void Render(HvCamera* camera);
    void RenderProjectileLights(HvCamera* camera);
    void RenderHalos(HvCamera* camera);
    // False (the stream's failbit set, a line logged) when the saved elements
    // are refused; the elements of the refused kind are released.
    bool Read(std::istream& in);
    void Write(std::ostream& out) const;

    // ---- wind and gusts ----
    void SetFixedWind(bool on) { fixedWind_ = on ? 1 : 0; }
    bool IsFixedWind() const { return fixedWind_ != 0; }
    void SetWindStrength(float s) { windStrength_ = s; }
    float GetWindStrength() const { return windStrength_; }
    void SetWindDirection(const HvVector3& d) { windDirection_ = d; }
    HvVector3 GetWindDirection() const { return windDirection_; }
    // The effects' own generator: the wind, the gusts, every element and the
    // particle systems the elements own draw only from it, so the shared
    // generator's sequence (AI, replays, a server that draws no effects) does
    // not depend on effects. Class-wide like the registries: an element
    // reaches it without its library, and a particle system pointing at it
    // never outlives it.
    static HvRandom& Random();
    // Gives a particle system the effects' generator (null: nothing done).
    static void OwnDraws(HvParticleSystemNode* system);
    const EffectGustTable& Gusts() const { return gusts_; }
    struct GustChannel {
        float start = 0, attack = 0, decay = 0, hold = 0, rest = 0, amplitude = 0;
        HvVector3 direction, sway;
    };
    const GustChannel& Channel(int32_t i) const { return channels_[i]; }

    // The shared particle forces (owned by the library for the program's
    // life). The constant forces push against their direction, so gravity
    // points up and lift down; the wind is a planar falloff force along its
    // direction.
    static HvConstantForce& Gravity();
    static HvConstantForce& Lift();
    static HvFalloffForce& Wind();

private:
    void StepWind();
    void StepGusts(float t);
    static HvEffectElement* PendingCreate(int32_t global);
    template <int32_t G>
    static void LoadType(int32_t firstSurface, int32_t firstModel);
    template <int32_t G>
    static HvEffectElement* CreateType(const HvEffectWords&);
    static void RegisterGlobal(int32_t global, LoadFn load, CreateFn create, RestoreFn restore);
    template <int32_t G>
    static void RestoreType(HvEffectElement* e);
    template <int32_t... G>
    static void RegisterAll(std::integer_sequence<int32_t, G...>);

    uint8_t fixedWind_ = 0;
    float windStrength_ = 1.0f;
    HvVector3 windDirection_{1.0f, 0.0f, 0.0f};
    GustChannel channels_[EffectGustTable::kChannels];
    EffectGustTable gusts_;
    HvArray<void*> billboards_{1};

    static inline HvEffectResources* s_resources = nullptr;
    static inline HvArray<LoadFn> s_loads{1};
    static inline HvArray<CreateFn> s_creators[kFamilyCount];
    static inline HvArray<RestoreFn> s_restores[kFamilyCount];
    static inline HvArray<HvSurface*> s_surfaces{1};
    // Held from the heap and never destroyed: the models stay the library's
    // (reachable) until ReleaseSharedResources, also in a program that ends
    // without shutting the library down.
    static inline HvArray<HvNode*>& s_models = *new HvArray<HvNode*>(1);
    static inline HvArray<void*> s_states{1};
    static inline HvArray<HvGraphNode*> s_hosts{1};
    static inline int32_t s_lastPending = -1;
    static inline int32_t s_instances = 0;
    static inline const EffectManager* s_bendOwner = nullptr; // whose gust table the renderer reads
    static inline int32_t s_typeBase[kRegistrations][2] = {};
    static inline const TypeFns* s_familyTypes[kFamilyCount] = {};
    static inline int32_t s_familyTypeCount[kFamilyCount] = {};
    static inline HvEffectTypeFrames s_typeFrames[kRegistrations] = {};
};
