// The effects that helper points name: a named part of a model whose name
// begins with an effect type's name (after a tag such as "[hl]" for the
// effects a vehicle starts itself) makes that effect at the part, with the
// values written in parentheses after the name.
#include "effects/OrlEffectsMgr.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "effects/elements/DecalEffectDefinitions.h"
#include "effects/elements/HvBillboardElement.h"
#include "effects/elements/HvLightHaloElement.h"
#include "effects/elements/HvProjectedLightElement.h"
#include "effects/elements/ParticleEffectDefinitions.h"
#include "effects/elements/TextureAnimationElement.h"
#include "foundation/HvLog.h"
#include "foundation/HvMatrix3.h"
#include "framework/HvEffectTypes.h"
#include "framework/IOrlSoundMgr.h"
#include "render/states/HvRenderState.h"
#include "render/states/HvRenderStateSet.h"
#include "scene/device/HvRendererStateSets.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMeshPart.h"
#include "scene/lights/HvLight.h"
#include "effects/world/OrlDynamicFoliage.h"
#include "scene/nodes/HvNode.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"

namespace {

constexpr int32_t kHeParticle = 1, kHeBillboard = 2, kHeDecal = 0, kHeLight = 7, kHeHalo = 10;
// The billboard kinds the library registers; general_type15 to 20 name
// kinds beyond them and make nothing.
constexpr int32_t kHeBillboardKinds = 10;

struct HeValues {
    OrlEffectsMgr::HelperParameters texts;
    // Parameter k (from 1) as a number, or its default when the name has none.
    float At(int32_t k, float fallback) const
    {
        return k <= texts.count ? OrlEffectsMgr::ParameterValue(texts.text[k - 1]) : fallback;
    }
    // A text flag: set only by the text "1".
    bool Flag(int32_t k) const { return k <= texts.count && texts.text[k - 1] == "1"; }
};

// A glowing part's glow factor: no rule says what it does to the drawing;
// here the part's material shines by itself with (factor - 1) of its own
// colour (its emissive colour), so that a lamp of factor 1.25 shows a
// quarter brighter than a plain surface under the same lights, and still
// shows in the dark. Set, not added: a second scene set-up changes nothing.
void GlowPart(HvMeshPart& part, float factor)
{
    part.glowFactor = factor;
    if (!part.stateSet || HvGraphNode::StateSetBinding() != &HvRendererStateSets::Instance()) return;
    auto* m = dynamic_cast<HvMaterialState*>(part.stateSet->FindState(HvRenderState::kMaterial));
    if (!m) return;
    const HvColor& d = m->material.diffuse;
    const float k = factor - 1.0f;
    m->material.emissive = HvColor{d.red * k, d.green * k, d.blue * k, m->material.emissive.alpha};
}

} // namespace

OrlEffectsMgr::HelperParameters OrlEffectsMgr::ParseHelperParameters(const char* name)
{
    HelperParameters p;
    if (!name) return p;
    const std::string s(name);
    size_t open = s.find('('), close = s.find(')');
    while (p.count < HelperParameters::kMost && open != std::string::npos && close != std::string::npos) {
        // A ")" before its "(" gives an empty text, as the two are searched
        // apart.
        p.text[p.count++] = close > open ? s.substr(open + 1, close - open - 1) : std::string();
        open = s.find('(', open + 1);
        close = s.find(')', close + 1);
    }
    return p;
}

float OrlEffectsMgr::ParameterValue(const std::string& text)
{
    // The C locale's decimal form, leading blanks skipped, the rest after the
    // number ignored; a text without a finite number reads 0.
    const char* b = text.c_str();
    const char* e = b + text.size();
    while (b < e && (*b == ' ' || *b == '\t')) ++b;
    if (b < e && *b == '+') ++b;
    float v = 0.0f;
    const auto r = std::from_chars(b, e, v);
    return r.ec == std::errc() && std::isfinite(v) ? v : 0.0f;
}

HvEffectElement* OrlEffectsMgr::CreateModelHelperEffect(int32_t type, const HvNamedLocator& helper, HvRoom* room,
                                                        bool keep, bool save, HvTransformNode* above)
{
    const EffectFamilyKind f = FamilyOfEffectType(type);
    if (f.family < 0) return nullptr;
    HeValues v{ParseHelperParameters(helper.name.CStr())};
    // The direction and side are the helper's rotation (transposed) applied
    // to z and x.
    HvMatrix3 rot;
    rot.FromQuaternion(helper.rotation);
    rot.Transpose();
    HvVector3 direction, side;
    HvMatrix3::Transform(direction, rot, HvVector3(0, 0, 1));
    HvMatrix3::Transform(side, rot, HvVector3(1, 0, 0));
    HvTransformNode* owner = helper.owner;
    // Lights and halos follow the node above the helper's geometry.
    HvTransformNode* parent = above ? above : owner ? owner->parent : nullptr;
    HvEffectElement* made = nullptr;
    switch (f.family) {
    case kHeParticle: {
        HvParticleEffectRequest r;
        r.position = helper.position;
        r.direction = direction;
        r.owner = owner;
        r.room = room;
        r.sustain = v.At(1, 1000.0f) * 1000.0f;
        r.fadeIn = v.At(2, 0.0f) * 1000.0f;
        r.fadeOut = v.At(3, 0.0f) * 1000.0f;
        r.delay = v.At(4, 0.0f) * 1000.0f;
        r.scale = v.At(5, 1.0f);
        r.byteC = v.At(6, 0.0f) != 0.0f ? 1 : 0;
        r.valueA = v.At(7, 0.0f);
        r.valueB = v.At(8, 0.0f);
        made = HvParticleEffects::Create(f.kind, r);
        // The type's sound after the start delay, for the effect's duration
        // (both in seconds), in no room.
        if (IOrlSoundMgr* sound = IOrlSoundMgr::Existing())
            sound->PlayEffectSound(type, v.At(4, 0.0f), v.At(1, 1000.0f), helper.position, 0xFFFF);
        break;
    }
    case kHeBillboard: {
        if (f.kind >= kHeBillboardKinds) break;
        HvBillboardElement::Args a;
        a.position = helper.position;
        a.anchor = owner;
        a.room = room;
        a.delay = v.At(1, 0.0f) * 1000.0f;
        // Small, medium and large explosions: scale × 1, 2, 4.
        const float size = type >= 68 && type <= 85 ? float(1 << ((type - 68) % 3)) : 1.0f;
        a.scale = v.At(2, 1.0f) * size;
        made = EffectManager::CreateWith(kHeBillboard, f.kind, &a);
        // The explosion's sound, after the same delay, in no room.
        if (IOrlSoundMgr* sound = IOrlSoundMgr::Existing())
            sound->PlayEffectSound(type, v.At(1, 0.0f), 0.0f, helper.position, 0xFFFF);
        break;
    }
    case kHeLight: {
        HvProjectedLightElement::Args a;
        a.start = helper.position;
        a.end = helper.position + direction * 10.0f;
        a.owner = a.target = parent;
        a.room = room;
        a.width = v.At(1, 1.0f);
        a.height = v.At(2, 1.0f);
        a.nearDistance = v.At(3, 0.1f);
        a.farDistance = v.At(4, 100.0f);
        a.delay = v.At(6, 0.0f) * 1000.0f;
        if (auto* light = static_cast<HvProjectedLightElement*>(EffectManager::CreateWith(kHeLight, f.kind, &a))) {
            light->portals = v.Flag(5) ? 1 : 0;
            made = light;
        }
        break;
    }
    case kHeDecal: {
        HvDecalRequest r;
        r.position = helper.position;
        r.normal = side;
        r.room = room;
        r.width = v.At(1, 1.0f);
        r.height = v.At(2, 1.0f);
        r.nearDepth = v.At(3, 0.1f);
        r.farDepth = v.At(4, 10.0f);
        r.delay = v.At(5, 0.0f) * 1000.0f;
        made = EffectManager::CreateDecal(HvDecalEffects::Words(f.kind, r));
        break;
    }
    case kHeHalo: {
        HvHaloElement::Args a;
        a.position = helper.position;
        a.direction = v.Flag(7) ? direction : HvVector3();
        a.owner = parent;
        a.room = room;
        a.size = v.At(1, 1.0f);
        a.maxSize = v.At(2, 10.0f);
        for (int32_t c = 0; c < 4; ++c) a.colour[c] = v.At(3 + c, 255.0f) / 255.0f;
        a.delay = v.At(8, 0.0f) * 1000.0f;
        // The halo types leave a halo to end after one life (its animation's
        // period), which would put a lamp out after a second: a helper's halo
        // is endless, as the helper's spot light is, and ends with its node's
        // effects or a reset.
        if (auto* halo = static_cast<HvHaloElement*>(EffectManager::CreateWith(kHeHalo, f.kind, &a))) {
            halo->endless = 1;
            made = halo;
        }
        break;
    }
    default:
        break;
    }
    if (made) {
        made->persistent = keep ? 1 : 0;
        made->SetSaved(save);
    }
    return made;
}

namespace {

bool StartsWithNoCase(const char* name, const std::string& prefix)
{
    for (size_t i = 0; i < prefix.size(); ++i)
        if (!name[i] || std::tolower(static_cast<unsigned char>(name[i])) !=
                            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

struct FoundHelper {
    const HvNamedLocator* helper;
    HvNode* above; // the group node whose child the helper's geometry is
};

// The helpers of the geometries under node whose names begin with prefix,
// each with the node above its geometry, taken from the walk: a shared
// geometry (the model cache's first copy) keeps the parent link of the
// last tree it was put in, not of this one.
void CollectHelpers(HvNode& node, const std::string& prefix, std::vector<FoundHelper>& out, int32_t depth = 0)
{
    if (depth > HvNode::kMaxDepth) return;
    for (HvTransformNode* c : node.children) {
        if (c && c->IsGeometry()) {
            if (const auto* g = dynamic_cast<const HvGeometryNode*>(c))
                for (const HvNamedLocator& l : g->locators)
                    if (StartsWithNoCase(l.name.CStr(), prefix)) out.push_back({&l, &node});
        } else if (HvNode* group = HvNode::AsGroup(c)) {
            CollectHelpers(*group, prefix, out, depth + 1);
        }
    }
}

} // namespace

int32_t OrlEffectsMgr::StartNodeEffects(HvNode* node, const char* tag, HvRoom* room)
{
    if (!node) return 0;
    const std::string prefix = tag ? tag : "";
    int32_t made = 0;
    std::vector<FoundHelper> helpers;
    for (int32_t type = 0; type < kEffectTypeCount; ++type) {
        helpers.clear();
        CollectHelpers(*node, prefix + GetEffectTypeName(type).CStr(), helpers);
        for (const FoundHelper& h : helpers)
            if (CreateModelHelperEffect(type, *h.helper, room, false, false, h.above)) ++made;
    }
    return made;
}

HvEffectElement* OrlEffectsMgr::StartTypedEffect(int32_t type, const HvVector3& point, const HvVector3& direction,
                                                 HvRoom* room, float scale)
{
    const EffectFamilyKind f = FamilyOfEffectType(type);
    if (f.family != kHeParticle && f.family != kHeBillboard) return nullptr;
    const bool finite = std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z) &&
                        std::isfinite(direction.x) && std::isfinite(direction.y) && std::isfinite(direction.z) &&
                        std::isfinite(scale);
    if (!finite) return nullptr;
    // The helper the request stands for: a particle effect's duration and
    // fades of 0 take its own length (a bare name would last 1000 s).
    char number[32];
    const std::to_chars_result end = std::to_chars(number, number + sizeof number, scale);
    const std::string value(number, end.ptr);
    HvNamedLocator helper;
    helper.name = HvString((std::string(GetEffectTypeName(type).CStr()) +
                            (f.family == kHeParticle ? "(0)(0)(0)(0)(" : "(0)(") + value + ")")
                               .c_str());
    helper.position = point;
    const float length = direction.Length();
    if (length > 0.0f) helper.rotation.FromTwoVectors(HvVector3(0.0f, 0.0f, 1.0f), direction * (1.0f / length));
    return CreateModelHelperEffect(type, helper, room, false, false);
}

int32_t OrlEffectsMgr::RegisterModel(HvNode* model, HvRoom* room)
{
    if (!model) return 0;
    AssignHostIds(model);
    RegisterHosts(model);
    if (std::find(registeredModels_.begin(), registeredModels_.end(), model) == registeredModels_.end())
        registeredModels_.push_back(model);
    // A hidden model is a destroyed one: it keeps its wreck's look.
    if (model->hidden) return 0;
    StopModelEffects(model);
    return StartNodeEffects(model, "", room);
}

void OrlEffectsMgr::ReleaseModel(HvNode* model)
{
    if (!model) return;
    StopModelEffects(model);
    UnregisterHosts(model);
    registeredModels_.erase(std::remove(registeredModels_.begin(), registeredModels_.end(), model),
                            registeredModels_.end());
}

int32_t OrlEffectsMgr::ScorchRegisteredModels(const HvVector3& point, int32_t kind)
{
    int32_t scorched = 0;
    for (HvNode* model : registeredModels_) scorched += ScorchModel(model, point, kind);
    return scorched;
}

namespace {

void StopGeometryEffects(OrlEffectsMgr& mgr, HvNode& node, int32_t depth)
{
    if (depth > HvNode::kMaxDepth) return;
    for (HvTransformNode* c : node.children) {
        if (HvNode* group = HvNode::AsGroup(c)) StopGeometryEffects(mgr, *group, depth + 1);
        else if (c && c->IsGeometry()) mgr.StopNodeEffects(c);
    }
}

} // namespace

void OrlEffectsMgr::StopModelEffects(HvNode* model)
{
    if (!model) return;
    StopNodeEffects(model);
    StopGeometryEffects(*this, *model, 0);
}

namespace {

// A foliage helper's quality: its first text read as an integer (C locale,
// leading blanks skipped, 0 without one), clamped to 0..2.
int32_t FoliageQuality(const std::string& text)
{
    const char* b = text.c_str();
    const char* e = b + text.size();
    while (b < e && (*b == ' ' || *b == '\t')) ++b;
    if (b < e && *b == '+') ++b;
    int32_t q = 0;
    if (std::from_chars(b, e, q).ec != std::errc()) q = 0;
    return q < 0 ? 0 : q > 2 ? 2 : q;
}

} // namespace

HvColor OrlEffectsMgr::FoliageTint(const HvColor* material)
{
    HvColor c{0.0f, 0.0f, 0.0f, 1.0f};
    if (material) c = HvColor{material->red, material->green, material->blue, material->alpha + 1.0f};
    if (c.red == 0.0f && c.green == 0.0f && c.blue == 0.0f && c.alpha == 1.0f) return HvColor::White;
    c.red = std::max(c.red, 0.0f), c.green = std::max(c.green, 0.0f), c.blue = std::max(c.blue, 0.0f);
    const float top = std::max({c.red, c.green, c.blue});
    if (top > 1.0f) c.red /= top, c.green /= top, c.blue /= top;
    c.alpha = 1.0f;
    return c;
}

namespace {

HvColor RoomFoliageTint(const HvRoom& room)
{
    HvRoomMaterial m;
    return OrlEffectsMgr::FoliageTint(room.FirstMaterialOfKind(0, m) ? &m.colour : nullptr);
}

} // namespace

void OrlEffectsMgr::SetUpSceneEffects()
{
    sceneSetUp_ = 1;
    HvScene* scene = HvScene::Current();
    const int32_t rooms = scene ? scene->rooms.Count() : 0;
    // Dynamic foliage: the first well-formed "foliagesetup" helper of an
    // outdoor room (its geometry's name begins with "1"), tinted by the
    // room's first plain material.
    for (int32_t r = 0; r < rooms && !foliage_; ++r) {
        const HvRoom* room = scene->rooms[r];
        const HvGeometryNode* g = room ? room->geometry : nullptr;
        if (!g || !g->name.CStr() || g->name.CStr()[0] != '1') continue;
        for (const HvNamedLocator& l : g->locators) {
            if (foliage_) break;
            const char* name = l.name.CStr() ? l.name.CStr() : "";
            if (!StartsWithNoCase(name, "foliagesetup")) continue;
            const HelperParameters p = ParseHelperParameters(name);
            if (p.count == 0) {
                HvLog::Line("OrlEffectsMgr: Dynamic Foliage helper point is in an invalid format.(", name, ")");
                continue;
            }
            OrlDynamicFoliage* foliage = CreateFoliage(FoliageQuality(p.text[0]), RoomFoliageTint(*room));
            for (int32_t k = 1; k + 1 < p.count; k += 2)
                foliage->AddType(p.text[k].c_str(), ParameterValue(p.text[k + 1]));
        }
    }
    if (foliage_ && foliage_->TypeCount() == 0) foliage_.reset();
    // The map light: the first glowing material (kind 6) of the rooms lights
    // the map with a quarter of its colour; its part glows.
    mapLight_.reset();
    for (int32_t r = 0; r < rooms; ++r) {
        HvRoomMaterial glow;
        if (!scene->rooms[r] || !scene->rooms[r]->FirstMaterialOfKind(6, glow)) continue;
        if (!mapLight_) {
            mapLight_ = std::make_unique<HvLight>();
            HvLight& l = *mapLight_;
            l.lightType = 0;
            l.range = 1000.0f;
            l.ambientColor = HvColor{glow.colour.red * 0.25f, glow.colour.green * 0.25f, glow.colour.blue * 0.25f, 1.0f};
            l.diffuseColor = l.specularColor = HvColor{0.0f, 0.0f, 0.0f, 0.0f};
            l.enabled = 1;
            l.localPosition = HvVector3(0.0f, 0.0f, 0.0f);
            l.UpdateTransform();
        }
        if (glow.part) GlowPart(*glow.part, 1.25f);
    }
    // Texture animations of the rooms' parts: the base texture's, then the
    // layers'; kept on partial resets.
    for (const bool kind5 : {false, true})
        for (int32_t r = 0; r < rooms; ++r) {
            const HvGeometryNode* g = scene->rooms[r] ? scene->rooms[r]->geometry : nullptr;
            if (!g) continue;
            HvArray<HvMeshPart*> parts{4};
            HvNode::CollectAnimatedParts(*g, kind5, parts);
            for (HvMeshPart* part : parts) {
                HvEffectElement* e = kind5 ? static_cast<HvEffectElement*>(HvMaterialAnimElement::Create(part, 0.0f))
                                           : HvTextureAnimElement::Create(part, 0.0f);
                if (e) e->persistent = 1;
            }
        }
    // The map's effect helpers: a room geometry's own helpers, by type in
    // table order, then room order.
    for (int32_t type = 0; type < kEffectTypeCount; ++type) {
        const HvString& typeName = GetEffectTypeName(type);
        if (typeName.Length() == 0) continue;
        for (int32_t r = 0; r < rooms; ++r) {
            HvRoom* room = scene->rooms[r];
            const HvGeometryNode* g = room ? room->geometry : nullptr;
            if (!g) continue;
            for (const HvNamedLocator& l : g->locators)
                if (StartsWithNoCase(l.name.CStr() ? l.name.CStr() : "", typeName.CStr()))
                    CreateModelHelperEffect(type, l, room, true, false, nullptr);
        }
    }
    SetParticleDetail(settings_.particleDetail);
}
