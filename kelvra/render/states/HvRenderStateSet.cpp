/*
 * Holds shared render states by reference and carries them between streams, the device's cache and
 * the current render-state record. Reading builds a temporary state for each kept entry, asks the
 * device for the shared state with the same keys and holds that one instead. For drawing, Push
 * swaps the held states into the record, Resolve copies the record's pointers, Pop swaps back, and
 * Apply sends the copied pointers that differ from the last ones sent. Between Push and Pop the
 * list nodes contain the record's former states, so the list must not be edited, cleared or
 * written then.
 */
#include "render/states/HvRenderStateSet.h"

#include "render/device/HvRenderDevice.h"
#include "render/states/HvRenderStateSlots.h"

#include "foundation/HvStreamIO.h"
#include "foundation/HvStringRead.h"

#include <istream>
#include <ostream>
#include <utility>

namespace {

// Both values lie far above the real kinds, so Read can tell them from a mapped kind by a plain
// comparison.
constexpr uint32_t kDropped = 0xFFFFFFFEu;
constexpr uint32_t kUnknown = 0xFFFFFFFFu;

// Today's kind of a stored id, kDropped for an obsolete one (its words are
// skipped), kUnknown for an id the version never had.
uint32_t MapKind(int32_t version, uint32_t id, uint32_t& obsoleteWords)
{
    // Zero serves the results that leave it unset, such as id 15 of version 0, an obsolete entry
    // consisting of its id alone.
    obsoleteWords = 0;
    // Negative versions are treated as 0. Example: id 12 becomes kind 6, while id 2 is dropped and
    // Read then skips four words, 16 bytes, to reach the next entry.
    if (version <= 0) {
        switch (id) {
        case 1:
        case 4:
        case 9:
        case 10:
        case 11: obsoleteWords = 1; return kDropped;
        case 2: obsoleteWords = 4; return kDropped;
        case 15: return kDropped;
        case 0: return 0;
        case 3: return 1;
        case 5: return 2;
        case 6: return 3;
        case 7: return 4;
        case 8: return 5;
        case 12: return 6;
        case 13: return 7;
        case 14: return 8;
        case 16: return 10;
        default: return kUnknown;
        }
    }
    if (version == 1) {
        if (id == 1) {
            obsoleteWords = 4;
            return kDropped;
        }
        if (id == 0) return 0;
        // With id 1 dropped, the ids above it move down by one: 2 becomes kind 1 and 13 becomes
        // kind 12.
        if (id >= 2 && id <= 10) return id - 1;
        if (id >= 11 && id <= 13) return id - 1;
        return kUnknown;
    }
    return id < HvRenderState::kKindCount ? id : kUnknown;
}

// The shared state with the keys of a temporary one.
HvRenderState* Share(HvRenderDevice& device, HvRenderState& temp)
{
    // The getters are numbered by cache table, not by kind: fog is kind 3 but is asked for with
    // GetState4. The temporary only lends its keys and stays the caller's to delete.
    switch (temp.kind) {
    case HvRenderState::kBlend: {
        auto& s = static_cast<HvBlendState&>(temp);
        return device.GetState0(s.mode, s.source, s.destination);
    }
    case HvRenderState::kAlphaTest: {
        auto& s = static_cast<HvAlphaTestState&>(temp);
        return device.GetState1(s.mode, s.function, s.reference);
    }
    case HvRenderState::kFirstTexture: {
        auto& s = static_cast<HvTextureState&>(temp);
        return device.GetState2(s.surface, s.words[0], s.words[1], s.words[2]);
    }
    case HvRenderState::kSecondTexture: {
        auto& s = static_cast<HvTextureState&>(temp);
        return device.GetState3(s.surface, s.words[0], s.words[1], s.words[2]);
    }
    case HvRenderState::kFog: {
        auto& s = static_cast<HvFogState&>(temp);
        return device.GetState4(s.mode, s.red, s.green, s.blue, s.start, s.end, s.density);
    }
    case HvRenderState::kFillMode: return device.GetState5(static_cast<HvFillModeState&>(temp).fillMode);
    case HvRenderState::kCull: return device.GetState6(static_cast<HvCullState&>(temp).cullMode);
    case HvRenderState::kMaterial: return device.GetState7(static_cast<HvMaterialState&>(temp).material);
    case HvRenderState::kTextureLayers: {
        auto& s = static_cast<HvTextureLayersState&>(temp);
        return device.GetState8(s.LayerCount(), s.surfaces.data(), s.modes.data(), s.addressing.data(),
                                s.filters.data(), s.transforms.data());
    }
    case HvRenderState::kBaseTexture: {
        auto& s = static_cast<HvTextureState&>(temp);
        return device.GetState9(s.surface, s.words[0], s.words[1], s.words[2]);
    }
    case HvRenderState::kTint: {
        auto& s = static_cast<HvTintState&>(temp);
        return device.GetState10(s.mode, s.color, s.scale);
    }
    case HvRenderState::kDepth: {
        auto& s = static_cast<HvDepthState&>(temp);
        return device.GetState11(s.depthTest, s.function, s.depthWrite, s.biasMode, s.bias);
    }
    case HvRenderState::kEnvironmentTexture: {
        auto& s = static_cast<HvTextureState&>(temp);
        return device.GetState12(s.surface, s.words[0], s.words[1], s.words[2]);
    }
    default: return nullptr;
    }
}

} // namespace

// --- base -------------------------------------------------------------------

bool HvRenderStateSetBase::Read(std::istream& in)
{
    // The marker is read aside and the name into a string of its own, which
    // the name then takes by the engine string's read rule: the marker's
    // buffer never becomes the name's, so write, read and write agree.
    HvString first;
    if (!HvString::Read(in, first)) return false;
    // Example: "version", 2, "lamp", 14 gives version 2 and the name "lamp", whereas "lamp", 14
    // gives version 0 and the same name.
    if (first == "version") {
        int32_t v = 0;
        HvString stored;
        if (!ReadLE(in, v) || !HvString::Read(in, stored)) return false;
        // Set only after both reads have succeeded, so a stream ending inside this part leaves
        // version and name unchanged.
        version = v;
        first = std::move(stored);
    } else {
        version = 0;
    }
    HvTakeReadString(name, std::move(first));
    return ReadLE(in, typeId);
}

bool HvRenderStateSetBase::Write(std::ostream& out) const
{
    return WriteSceneObject(out, version);
}

bool HvRenderStateSetBase::WriteSceneObject(std::ostream& out, int32_t writtenVersion) const
{
    // Because the marker always precedes the name, even a set that is itself named "version" reads
    // back correctly.
    HvString::Write(out, HvString("version"));
    WriteLE(out, writtenVersion);
    HvString::Write(out, name);
    WriteLE(out, typeId);
    return bool(out);
}

void HvRenderStateSetBase::CopyFrom(const HvRenderStateSetBase& other)
{
    // Version, reference count and modified flag remain the target's own, so the clone of a set
    // read as version 0 has the default version 2.
    name = other.name;
    typeId = other.typeId;
}

// --- the set ----------------------------------------------------------------

HvRenderStateSet::HvRenderStateSet() = default;

HvRenderStateSet::~HvRenderStateSet()
{
    Clear();
}

bool HvRenderStateSet::Read(std::istream& in)
{
    if (!HvRenderStateSetBase::Read(in)) return false;
    // The old states go only once the scene-object part has been read; a failure further on leaves
    // the set with the entries added up to then.
    Clear();
    uint32_t count = 0;
    // Each entry takes at least the 4 bytes of its id. The product needs 64 bits: a count of
    // 0x40000000 would wrap to 0 in 32 bits and pass.
    if (!ReadLE(in, count) || !HvStreamFits(in, uint64_t(count) * 4)) return false;
    HvRenderDevice* device = HvRenderDevice::Get();
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = 0, words = 0;
        if (!ReadLE(in, id)) return false;
        const uint32_t kind = MapKind(version, id, words);
        if (kind == kUnknown) return false;
        if (kind == kDropped) {
            uint32_t skipped = 0;
            for (uint32_t w = 0; w < words; ++w)
                if (!ReadLE(in, skipped)) return false;
            continue;
        }
        HvRenderState* temp = HvRenderState::Create(kind);
        const bool ok = temp->Read(in);
        // Without a device the first kept entry fails the read, but a set with no entries, or with
        // obsolete ones only, still succeeds.
        HvRenderState* shared = ok && device ? Share(*device, *temp) : nullptr;
        // AddState takes the set's reference. If the stream has two different states of one kind,
        // the later one stays.
        if (shared) AddState(shared);
        // Deleted before the result is tested, so the failing path frees it as well.
        delete temp;
        if (!shared) return false;
    }
    return true;
}

bool HvRenderStateSet::Write(std::ostream& out) const
{
    // The kinds below are today's, whatever version the set was read from.
    WriteSceneObject(out, version < kStreamVersion ? kStreamVersion : version);
    WriteLE(out, held_.Count());
    for (auto* n = held_.Begin(); n; n = n->next) {
        WriteLE(out, n->value->kind);
        n->value->Write(out);
    }
    return bool(out);
}

bool HvRenderStateSet::Equals(const HvRenderStateSetBase& other) const
{
    // Comparing pointers is enough because the cache gives one object for equal keys. The held
    // lists play no part, so both sets should be resolved first.
    for (uint32_t k = 0; k < HvRenderState::kSlotCount; ++k)
        if (resolved_[k] != other.GetResolved(k)) return false;
    return true;
}

void HvRenderStateSet::CopyFrom(const HvRenderStateSetBase& other)
{
    HvRenderStateSetBase::CopyFrom(other);
    // Appending directly bypasses AddState's check for the kind, which is why the target should be
    // empty. A source of another class supplies its resolved pointers only.
    if (auto* set = dynamic_cast<const HvRenderStateSet*>(&other))
        for (auto* n = set->held_.Begin(); n; n = n->next) {
            held_.Append(n->value);
            n->value->AddRef();
        }
    for (uint32_t k = 0; k < HvRenderState::kSlotCount; ++k) resolved_[k] = other.GetResolved(k);
}

HvRenderStateSetBase* HvRenderStateSet::Clone() const
{
    // The caller owns the copy, which has its own reference on each held state and a refCount of
    // 0.
    auto* copy = new HvRenderStateSet;
    copy->CopyFrom(*this);
    return copy;
}

void HvRenderStateSet::ResetCurrentState()
{
    // This changes the record shared by all sets, not this set's lists, and sends nothing to the
    // device.
    HvRenderStateSlots::Current().Reset();
}

void HvRenderStateSet::ForceDefaultState()
{
    HvRenderStateSlots::Current().ResetAndApplyAll();
}

HvRenderState* HvRenderStateSet::FindState(uint32_t kind) const
{
    // The result carries no extra reference; it is good only as long as someone holds the state.
    for (auto* n = held_.Begin(); n; n = n->next)
        if (n->value->kind == kind) return n->value;
    return nullptr;
}

void HvRenderStateSet::AddState(HvRenderState* state)
{
    // A state already held must not be counted twice, and the set is then not marked as modified.
    if (!state || held_.Contains(state)) return;
    modified = 1;
    // The old state has to leave before the new one is appended: with none of that kind held,
    // RemoveKind would otherwise find and release the new one.
    RemoveKind(state->kind);
    held_.Append(state);
    state->AddRef();
}

void HvRenderStateSet::ReplaceState(HvRenderState* state)
{
    if (!state || held_.Contains(state)) return;
    for (auto* n = held_.Begin(); n; n = n->next)
        if (n->value->kind == state->kind) {
            modified = 1;
            // The new reference is taken before the old one is given up, and the node is reused,
            // so the list order stays as it was.
            state->AddRef();
            n->value->Release();
            n->value = state;
            return;
        }
    AddState(state);
}

void HvRenderStateSet::RemoveKind(uint32_t kind)
{
    modified = 1;
    if (HvRenderState* state = FindState(kind)) {
        // Unlinked first, since Release may destroy the state if this was its last reference.
        held_.Remove(state);
        state->Release();
    }
}

void HvRenderStateSet::RemoveState(HvRenderState* state)
{
    modified = 1;
    // Remove's result guards the Release: a state this set does not hold must not lose somebody
    // else's reference.
    if (state && held_.Remove(state)) state->Release();
}

void HvRenderStateSet::Clear()
{
    modified = 1;
    // The resolved pointers are left in place and may outlive their states, so call Resolve again
    // before the next Apply.
    for (auto* n = held_.Begin(); n; n = n->next) n->value->Release();
    held_.Clear();
}

HvRenderState* HvRenderStateSet::GetResolved(uint32_t kind) const
{
    return kind < HvRenderState::kSlotCount ? resolved_[kind] : nullptr;
}

void HvRenderStateSet::SetResolved(uint32_t kind, HvRenderState* state)
{
    if (kind < HvRenderState::kSlotCount) resolved_[kind] = state;
}

void HvRenderStateSet::Apply()
{
    HvRenderStateSlots::Current().ApplyChanged(resolved_);
}

void HvRenderStateSet::Resolve()
{
    const HvRenderStateSlots& record = HvRenderStateSlots::Current();
    // Taken while this set and its parents are pushed, the copy includes their states; after Pop
    // it would miss them.
    for (uint32_t k = 0; k < HvRenderState::kSlotCount; ++k) resolved_[k] = record.current[k];
    modified = 0;
}

void HvRenderStateSet::Push()
{
    HvRenderStateSlots::Current().Push(held_);
}

void HvRenderStateSet::Pop()
{
    HvRenderStateSlots::Current().Pop(held_);
}

void HvRenderStateSet::LoadTextures(uint32_t performanceType)
{
    // FindState searches the held nodes, so call this outside Push and Pop. Kind 5 has several
    // surfaces and its own class, hence the separate cast; kinds not held are skipped.
    for (uint32_t kind : {6u, 5u, 10u, 1u, 12u}) {
        HvRenderState* state = FindState(kind);
        if (!state) continue;
        if (kind == HvRenderState::kTextureLayers) static_cast<HvTextureLayersState*>(state)->LoadTextures(performanceType);
        else static_cast<HvTextureState*>(state)->LoadTexture(performanceType);
    }
}

void HvRenderStateSet::ReleaseTextures()
{
    for (uint32_t kind : {6u, 5u, 10u, 1u, 12u}) {
        HvRenderState* state = FindState(kind);
        if (!state) continue;
        if (kind == HvRenderState::kTextureLayers) static_cast<HvTextureLayersState*>(state)->ReleaseTextures();
        else static_cast<HvTextureState*>(state)->ReleaseTexture();
    }
}
