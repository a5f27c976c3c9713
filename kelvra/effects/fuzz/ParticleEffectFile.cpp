// Fuzz target for a particle-effect file as the definitions take it: the
// first byte picks the definition (modulo 59), the others are the file's
// bytes. A file that loads is created as that effect and run for 50 frames
// of 33 ms; the system's capacity is held low so that one input stays small.
// Checks: the element's placement and its node's stay finite, and so does
// every live particle of a system whose own parameters are of a sane size.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <sstream>
#include <string>

#include "effects/EffectManager.h"
#include "effects/elements/ParticleEffectDefinitions.h"
#include "foundation/HvLog.h"
#include "scene/nodes/HvNode.h"
#include "scene/particles/HvParticleAffector.h"
#include "scene/particles/HvParticleSystemNode.h"
#include "scene/primitives/HvSpriteListNode.h"
#include "scene/primitives/HvTriangleListNode.h"
#include "scene/tests/StateSetStub.h"
#include "world/HvModelFileLoaders.h"

namespace {

constexpr uint32_t kPfCapacity = 64;

// The fuzzed file under the one name it was given; every other name fails.
class PfOneFile : public HvEffectResources {
public:
    HvSurface* AcquireSurface(const HvString&) override { return nullptr; }
    void ReleaseSurface(HvSurface*) override {}
    void* MakeTextureState(HvSurface*) override { return nullptr; }
    void ReleaseTextureState(void*) override {}
    HvNode* LoadModel(const HvString& name) override
    {
        if (name != HvString(fileName.c_str())) return nullptr;
        std::istringstream in(bytes, std::ios::binary);
        POBLoader loader;
        return loader.ReadFile(in, fileName.c_str(), 1 | 2);
    }
    HvNode* CloneModel(const HvNode* m) override { return m ? HvNode::Clone(*m) : nullptr; }
    void DeleteModel(HvNode* m) override { delete m; }
    void* LoadBillboardModel(const HvString&) override { return nullptr; }
    void ReleaseBillboardModel(void*) override {}
    std::string fileName;
    std::string bytes;
};

// The other 58 definitions' files do not load: their lines are not wanted.
void PfQuiet(const char*) {}

bool PfSane(float v)
{
    return std::isfinite(v) && std::fabs(v) < 1e6f;
}

bool PfSaneSystem(const HvParticleSystemNode& s)
{
    // Every float parameter of the system, the controller's times too.
    for (float v : {s.sampleInterval, s.lastSampleTime, s.boundScale, s.emitWidth, s.emitHeight, s.reserved1,
                    s.speed, s.speedVariance, s.sizeIn, s.sizeOut, s.alphaIn, s.alphaOut, s.colorIn, s.colorOut,
                    s.color.red, s.color.green, s.color.blue, s.color.alpha, s.colorStart.red, s.colorStart.green,
                    s.colorStart.blue, s.colorStart.alpha, s.colorEnd.red, s.colorEnd.green, s.colorEnd.blue,
                    s.colorEnd.alpha, s.lifeTime, s.lifeVariance, s.size, s.sizeVariance, s.reserved2,
                    s.fixedAxis.x, s.fixedAxis.y, s.fixedAxis.z, s.reserved3, s.direction.x, s.direction.y,
                    s.direction.z, s.directionU.x, s.directionU.y, s.directionU.z, s.directionV.x, s.directionV.y,
                    s.directionV.z, s.jitterDirection, s.thetaCentre, s.thetaRange, s.phiCentre, s.phiRange,
                    s.spinPeriod, s.spinVariance, s.reserved4, s.reserved5, s.reserved6, s.reserved7,
                    s.trailMultiplier, s.trailDirectionChaos, s.simStart, s.simEnd, s.reserved8, s.emitStart,
                    s.emitEnd, s.startTime, s.endTime, s.offset, s.HvKeyframeController::speed})
        if (!PfSane(v)) return false;
    // The emitter's placement (the renderer's, or the system's own).
    for (const HvTransformNode* t : {static_cast<const HvTransformNode*>(&s),
                                     static_cast<const HvTransformNode*>(s.spriteRenderer),
                                     static_cast<const HvTransformNode*>(s.triangleRenderer)}) {
        if (!t) continue;
        for (float v : {t->worldPosition.x, t->worldPosition.y, t->worldPosition.z, t->worldScale})
            if (!PfSane(v)) return false;
        for (float v : t->worldRotation.m)
            if (!PfSane(v)) return false;
    }
    // Forces of the file's own may push particles anywhere: only the
    // library's shared ones are allowed for the check.
    for (const auto* list : {&s.affectorsA, &s.affectorsB})
        for (auto* n = list->Begin(); n; n = n->next)
            if (n->value && !n->value->shared) return false;
    return true;
}

void PfCheck(HvParticleElement* e)
{
    for (const HvVector3& v : {e->worldPosition, e->worldDirection})
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) std::abort();
    HvNode* node = e->Node();
    if (!node) return;
    const HvVector3 p = node->worldPosition;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) std::abort();
    HvParticleSystemNode* s = e->System();
    if (!s || !PfSaneSystem(*s)) return;
    for (uint32_t i = 0; i < s->liveCount && i < s->positions.size(); ++i) {
        const HvVector3 q = s->spriteRenderer && i < s->spriteRenderer->sprites.size() &&
                                    s->particleKind != HvParticleSystemNode::kTrailParticleKind
                                ? s->spriteRenderer->sprites[i].vertex.position
                                : s->positions[i];
        if (std::isnan(q.x) || std::isnan(q.y) || std::isnan(q.z)) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    StateSetStub sets;
    HvLog::CreateGlobal();
    HvLog::Get()->SetCallback(&PfQuiet);
    HvParticleSystemNode::SetCapacityLimit(kPfCapacity);
    const int32_t index = int32_t(data[0] % HvParticleEffects::kCount);
    PfOneFile files;
    files.fileName = HvParticleEffects::FileName(index);
    files.bytes.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    EffectManager::SetResources(&files);
    HvParticleEffects::Install();
    {
        EffectManager library;
        library.Initialize();
        EffectManager::LoadSharedResources();
        HvParticleEffectRequest r;
        r.position = HvVector3(1.0f, 2.0f, 3.0f);
        r.direction = HvVector3(0.0f, 0.6f, 0.8f);
        if (HvParticleElement* e = HvParticleEffects::Create(index, r)) {
            for (int frame = 0; frame < 50 && HvParticleElement::Live().Head(); ++frame) {
                HvParticleElement::UpdateAll(float(frame) * 33.0f);
                if (HvParticleElement::Live().Head() == e) PfCheck(e);
            }
        }
        HvParticleElement::ReleaseAll(false);
        library.Shutdown();
    }
    EffectManager::SetFamilyTypes(1, nullptr, 0);
    HvEffectKinds::Install(static_cast<uint32_t>(HvEffectElementKind::Particle), nullptr);
    EffectManager::ClearRegistries();
    EffectManager::SetResources(nullptr);
    HvParticleSystemNode::SetCapacityLimit(0);
    HvLog::Get()->SetCallback(nullptr);
    HvLog::DestroyGlobal();
    return 0;
}
