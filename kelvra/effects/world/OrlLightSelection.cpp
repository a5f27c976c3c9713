/*
 * Chooses which of a room's lights shine on an object and estimates how bright it stands there.
 * SelectLights filters the room's lights and light nodes by range and visibility, offers the rest
 * to an OrlLightSelection that keeps the highest scores, then attaches the winners to the node's
 * light list, followed by the ambient light and the map's glow. The human and vehicle variants run
 * that first, because it empties the list, and then add the lights hung on a carrier.
 */
#include "effects/world/OrlLightSelection.h"

#include <algorithm>
#include <cmath>

#include "effects/OrlEffectsMgr.h"
#include "effects/world/OrlEffectWorld.h"
#include "scene/lights/HvLight.h"
#include "scene/lights/HvProjectedLight.h"
#include "scene/lights/HvSceneLight.h"
#include "scene/nodes/HvNode.h"
#include "scene/rooms/HvRoom.h"

OrlLightSelection::OrlLightSelection(int32_t wanted) : wanted_(std::clamp(wanted, 0, kMaxLights)) {}

void OrlLightSelection::Offer(HvLight* light, float score, float luminance, bool sun)
{
    // A NaN score would make the comparisons below false, so the entry could never be displaced;
    // it counts as 0 instead.
    if (!std::isfinite(score)) score = 0.0f;
    if (!std::isfinite(luminance)) luminance = 0.0f;
    int32_t slot = -1;
    if (filled_ < wanted_) {
        slot = filled_++;
    } else {
        // With the slots full, the weakest entry that scores strictly below the newcomer gives
        // way. Holding 0.5 and 0.2, an offer of 0.3 replaces the 0.2, while another 0.2 is
        // dropped, so ties favour the earlier light. With no slots wanted the loop finds nothing
        // and the offer is ignored.
        for (int32_t i = 0; i < filled_; ++i)
            if (entries_[i].score < score && (slot < 0 || entries_[i].score < entries_[slot].score)) slot = i;
        if (slot < 0) return;
    }
    entries_[slot] = Entry{score, false, light, luminance};
    if (sun) sunChosen_ = true;
}

float OrlLightSelection::Attach(HvArray<HvLight*>& out)
{
    float brightness = 0.0f;
    // Bounded by the entries: each pass attaches at least one.
    for (int32_t pass = 0; pass < filled_; ++pass) {
        float best = -3.4028235e38f;
        bool any = false;
        for (int32_t i = 0; i < filled_; ++i)
            if (!entries_[i].attached && (!any || entries_[i].score > best)) {
                best = entries_[i].score;
                any = true;
            }
        if (!any) break;
        // Equal scores go out together in slot order: 0.2, 0.9, 0.9 attaches slots 1 and 2 in the
        // first pass and slot 0 in the second. An entry without a light still counts toward the
        // brightness.
        for (int32_t i = 0; i < filled_; ++i) {
            Entry& e = entries_[i];
            if (e.attached || e.score < best) continue;
            e.attached = true;
            if (e.light) out.Append(e.light);
            brightness += e.luminance * e.score;
        }
    }
    return brightness;
}

// ---- the effects manager's selection over a room's lights -----------------------
namespace {

bool SpheresMeet(const HvVector3& a, float ra, const HvVector3& b, float rb)
{
    // Compares squares to spare the root; touching spheres meet, and a radius of 0 tests a single
    // point.
    const float r = ra + rb;
    return (a - b).LengthSquared() <= r * r;
}

// A light node: its range around its world position (a range of 0 or less
// reaches everywhere), scored by its intensity at the centre.
void OfferNode(OrlLightSelection& pick, HvLight* light, const HvVector3& centre, float radius)
{
    if (!light || !light->enabled) return;
    if (light->range > 0.0f && !SpheresMeet(light->worldPosition, light->range, centre, radius)) return;
    pick.Offer(light, light->IntensityAt(centre), OrlLightSelection::Luminance(light->diffuseColor), false);
}

} // namespace

float OrlEffectsMgr::SelectLights(HvTransformNode* node, HvRoom* room, const HvVector3& point, int32_t wanted,
                                  uint8_t& sunBlocked, uint32_t rayMask, bool testSun, bool overlay)
{
    // Made on first use and kept: one light for when nothing else is attached, and a grey one that
    // stands in for the room's ambient light when overlay is set.
    if (!sceneLight_) {
        sceneLight_ = std::make_unique<HvLight>();
        sceneLight_->lightType = 0;
        overlayLight_ = std::make_unique<HvLight>();
        overlayLight_->lightType = 0;
        overlayLight_->ambientColor = overlayLight_->diffuseColor = HvColor{0.5f, 0.5f, 0.5f, 1.0f};
    }
    // The node's own list is refilled in place. Without a node the shared scratch list is used, so
    // its contents last only until the next such call.
    HvArray<HvLight*>& list = node ? node->lights : lightScratch_;
    list.SetSize(0);
    const HvVector3 centre = node ? node->worldSphere.centre : point;
    const float radius = node ? node->worldSphere.radius : 0.0f;
    OrlLightSelection pick(wanted);
    const HvSceneLight* ambient = nullptr;
    for (int32_t i = 0; room && i < room->lights.Count(); ++i) {
        const HvSceneLight* l = room->lights[i];
        if (!l || !l->enabled) continue;
        if (l->type == HvSceneLight::kAmbient) {
            // Ambient light takes no slot in the contest; if a room has several enabled, the last
            // one counts.
            ambient = l;
            continue;
        }
        if (l->type == HvSceneLight::kSun) {
            // The ray runs against the sun's direction, from the point toward the sun. Without
            // testSun the flag the caller passed in decides, so an earlier result can be reused.
            if (testSun) sunBlocked = OrlEffectWorld::Get().RayBlocked(room, point, -l->direction, rayMask) ? 1 : 0;
            if (sunBlocked) continue;
        } else if (l->type != HvSceneLight::kPlane) {
            if (!SpheresMeet(l->position, l->range, centre, radius)) continue;
            // A light the room lists from another room must see the point.
            if (l->ownerRoom && l->ownerRoom != room &&
                !OrlEffectWorld::Get().LightReaches(room, point, l->position, rayMask))
                continue;
        }
        HvLight* render = l->renderLight;
        // Without a render light the score is 0, so the entry adds nothing to the brightness.
        pick.Offer(render, render ? render->IntensityAt(centre) : 0.0f, OrlLightSelection::Luminance(l->colour),
                   l->type == HvSceneLight::kSun);
    }
    for (int32_t i = 0; room && i < room->lightNodes.Count(); ++i) OfferNode(pick, room->lightNodes[i], centre, radius);
    for (int32_t i = 0; room && i < room->specialLightNodes.Count(); ++i)
        OfferNode(pick, room->specialLightNodes[i], centre, radius);
    float brightness = pick.Attach(list);
    bool attached = pick.Count() > 0;
    if (ambient) {
        // The overlay changes only which light is attached; the brightness below still uses the
        // ambient light's own colour. Ambient and glow come on top of the wanted count.
        HvLight* shown = overlay ? overlayLight_.get() : ambient->renderLight;
        if (shown) list.Append(shown);
        brightness += OrlLightSelection::Luminance(ambient->colour);
        attached = true;
    }
    // The map's glow goes with the sun; it adds nothing to the brightness.
    if (pick.SunChosen() && mapLight_) list.Append(mapLight_.get());
    if (!attached) {
        list.Append(sceneLight_.get());
        brightness += OrlLightSelection::Luminance(sceneLight_->ambientColor);
    }
    return std::clamp(brightness, 0.0f, 1.0f);
}

namespace {

// The lights hung directly under the carrier (a weapon's flash, a lamp on it).
float AddCarriedLights(HvTransformNode* node, HvNode* carrier, bool attach, float brightness)
{
    // Only direct children are looked at; a light deeper in the carrier's tree is not found.
    for (int32_t i = 0; i < carrier->children.Count(); ++i) {
        HvTransformNode* c = carrier->children[i];
        if (!c || !c->IsLight()) continue;
        auto* light = static_cast<HvLight*>(c);
        // The list holds lights it does not own (the carrier does), so no
        // reference is taken: nothing would ever give one back.
        if (attach && node) node->lights.Append(light);
        // Counted even when the light is not attached. The sum is clamped at each step: 0.8 plus a
        // luminance of 0.5 at intensity 1 gives 1.
        brightness = std::clamp(brightness + OrlLightSelection::Luminance(light->diffuseColor) * light->intensity,
                                0.0f, 1.0f);
    }
    return brightness;
}

} // namespace

float OrlEffectsMgr::SelectHumanLights(HvTransformNode* node, HvNode* carrier, bool attachCarried, bool countCarried,
                                       HvRoom* room, const HvVector3& point, int32_t wanted, bool testSun,
                                       uint8_t& sunBlocked)
{
    // When carried lights are not to be attached, the room's selection is cut to a single light.
    const float b = SelectLights(node, room, point, attachCarried ? wanted : 1, sunBlocked, kHumanRayMask, testSun,
                                 nightVisionOn_ != 0);
    // countCarried governs both effects: without it carried lights are neither counted nor
    // attached, whatever attachCarried says.
    return countCarried && carrier ? AddCarriedLights(node, carrier, attachCarried, b) : b;
}

float OrlEffectsMgr::SelectVehicleLights(HvTransformNode* node, bool attachCarried, bool countCarried,
                                         HvNode* carrier, HvRoom* room, const HvVector3& point, int32_t wanted,
                                         bool testSun, uint8_t& sunBlocked)
{
    const float b =
        SelectLights(node, room, point, attachCarried ? wanted : 1, sunBlocked, kVehicleRayMask, testSun, false);
    // The carried lights go in after the selection, which would otherwise have cleared them from
    // the node's list.
    return countCarried && carrier ? AddCarriedLights(node, carrier, attachCarried, b) : b;
}
