// The effect-instance services of OrlEffectsMgr: they move values into and out
// of effects already made (particle systems, lights, one element's timing or
// place) and keep nothing of their own.
#include <algorithm>
#include <cmath>
#include <vector>

#include "effects/OrlEffectsMgr.h"
#include "effects/elements/BatchedModelElement.h"
#include "effects/elements/DecalElement.h"
#include "effects/elements/HvBeamElement.h"
#include "effects/elements/HvBillboardElement.h"
#include "effects/elements/HvLightHaloElement.h"
#include "effects/elements/HvSpotlightElement.h"
#include "effects/elements/HvTracerElement.h"
#include "effects/elements/ModelBurstElement.h"
#include "effects/elements/ParticleElement.h"
#include "scene/nodes/HvLODNode.h"
#include "scene/nodes/HvNode.h"
#include "scene/particles/HvParticleSystemNode.h"

namespace {

HvParticleSystemNode* FirstSystem(HvNode* node)
{
    return node ? static_cast<HvParticleSystemNode*>(node->FindFirstParticleSystem(true)) : nullptr;
}

bool Finite(float v) { return std::isfinite(v); }

// The field each kind times itself by (milliseconds); null for the kinds
// without one (colour fades, the unused kind 9, the texture animations).
float* TimingField(HvEffectElement& e)
{
    switch (static_cast<HvEffectElementKind>(e.elementKind)) {
    case HvEffectElementKind::Beam: return &static_cast<HvBeamElement&>(e).travelTime;
    case HvEffectElementKind::Billboard: return &static_cast<HvBillboardElement&>(e).duration;
    case HvEffectElementKind::Decal: return &static_cast<HvDecalElement&>(e).cycle;
    case HvEffectElementKind::Spotlight:
    case HvEffectElementKind::ProjectedLight: return &static_cast<HvProjectedLightElement&>(e).duration;
    case HvEffectElementKind::Particle: return &static_cast<HvParticleElement&>(e).duration;
    case HvEffectElementKind::Tracer: return &static_cast<HvTracerElement&>(e).travelTime;
    case HvEffectElementKind::BatchedModel: return &static_cast<HvBatchedModelElement&>(e).savedA;
    case HvEffectElementKind::ModelBurst: return &static_cast<HvModelBurstElement&>(e).duration;
    case HvEffectElementKind::Halo: return &static_cast<HvHaloElement&>(e).life;
    default: return nullptr;
    }
}

void MoveNode(HvTransformNode* node, const HvVector3& w)
{
    if (!node) return;
    node->localPosition = w;
    node->UpdateTransform();
}

} // namespace

void OrlEffectsMgr::GetParticleSystemPair(HvNode* node, float& first, float& second)
{
    if (HvParticleSystemNode* s = FirstSystem(node)) {
        first = s->effectPair[0];
        second = s->effectPair[1];
    }
}

void OrlEffectsMgr::SetParticleSystemPair(HvNode* node, float first, float second)
{
    if (!Finite(first) || !Finite(second)) return;
    if (HvParticleSystemNode* s = FirstSystem(node)) {
        s->effectPair[0] = first;
        s->effectPair[1] = second;
    }
}

void OrlEffectsMgr::SetParticleColour(HvNode* node, const float (&c)[4])
{
    for (float v : c)
        if (!Finite(v)) return;
    if (HvParticleSystemNode* s = FirstSystem(node)) s->color = s->colorStart = s->colorEnd = HvColor{c[0], c[1], c[2], c[3]};
}

void OrlEffectsMgr::SetEffectPosition(HvEffectElement* effect, const HvVector3& p)
{
    if (!effect || !HvFinite(p)) return;
    HvTransformNode* owner = effect->Owner();
    const HvVector3 w = owner ? HvFollowedNode::Place(*owner, p) : p;
    switch (static_cast<HvEffectElementKind>(effect->elementKind)) {
    case HvEffectElementKind::Particle: {
        auto& e = static_cast<HvParticleElement&>(*effect);
        if (!e.started) {
            e.localPosition = e.fixedPosition = e.worldPosition = p;
            return;
        }
        // The owner's frame is followed again each frame from localPosition.
        (owner ? e.localPosition : e.fixedPosition) = p;
        e.worldPosition = w;
        MoveNode(e.Node(), w);
        return;
    }
    case HvEffectElementKind::Billboard: {
        auto& e = static_cast<HvBillboardElement&>(*effect);
        if (!e.started) {
            e.position = p;
            return;
        }
        e.position = w;
        MoveNode(e.node, w);
        return;
    }
    case HvEffectElementKind::Halo: {
        auto& e = static_cast<HvHaloElement&>(*effect);
        if (!e.nodeBuilt) {
            e.localPosition = e.worldPosition = p;
            return;
        }
        e.localPosition = p;
        e.worldPosition = w;
        MoveNode(e.node, w);
        return;
    }
    default:
        return; // two ends or a projection frame: moved by their own ends
    }
}

void OrlEffectsMgr::SetEffectFlag(HvEffectElement* effect, uint8_t flag)
{
    if (effect) effect->flag = flag;
}

bool OrlEffectsMgr::GetLightValues(const HvTransformNode* node, float& a, float& b)
{
    if (!node || node->attachments.Count() < 2) return false;
    auto* light = dynamic_cast<HvSpotlightElement*>(node->attachments[0]);
    if (!light || light->elementKind != static_cast<uint32_t>(HvEffectElementKind::Spotlight)) return false;
    // The light's two values are the cone's width and reach (what the props'
    // light projection answers too).
    a = light->width * 0.5f;
    b = light->farDistance;
    return true;
}

void OrlEffectsMgr::SetEffectDuration(HvEffectElement* effect, float seconds)
{
    if (!effect || !Finite(seconds)) return;
    if (float* field = TimingField(*effect)) *field = seconds * 1000.0f;
}

void OrlEffectsMgr::NotifyControllers(HvTransformNode* node, int32_t argument)
{
    if (!node) return;
    // A controller may leave the node (or take another off) while it is
    // told: the list is taken first, and one no longer on the node is not
    // told.
    const std::vector<HvNodeAttachment*> told(node->attachments.begin(), node->attachments.end());
    for (HvNodeAttachment* a : told)
        if (a && std::find(node->attachments.begin(), node->attachments.end(), a) != node->attachments.end())
            a->Notify(argument, 0);
}
