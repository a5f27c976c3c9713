// Feeds arbitrary bytes to the save-stream readers of the pop-up target, the
// bird and the searchlight, as a damaged saved game could hold them: the
// first byte picks the class, the rest is the stream. The reader must refuse
// the stream (the failbit) or take it, never crash, hang or read past the
// end; a prop it takes writes bytes that read back and write the same, then
// runs, is hit, raised or startled, destroyed and reset.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "FuzzSimEnv.h"
#include "foundation/HvFileException.h"
#include "foundation/HvLog.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "scene/nodes/HvKeyframedNode.h"
#include "scene/nodes/HvNode.h"
#include "sim/props/SimBird.h"
#include "sim/props/SimSpotlight.h"
#include "sim/props/SimTarget.h"

namespace {

bool SetUp()
{
    static const bool ready = [] {
        if (!HvLog::Get()) HvLog::CreateGlobal()->SetEcho(false);
        if (!FuzzObjectMgr()) return false;
        HvClock::GetInstance()->frameTime = 1.0f / 60.0f;
        return true;
    }();
    return ready;
}

// One model per class, made once: the target's box, the bird with its
// animated body, the searchlight with its turning "<tracking>" node.
HvNode& Model(uint8_t kind)
{
    static HvNode* models[3] = {};
    HvNode*& m = models[kind % 3];
    if (m) return *m;
    m = new HvNode;
    switch (kind % 3) {
    case 0:
        m->name = HvString("1_target<target>");
        m->propertyText = HvString("collision2d=box\ncollision3d=box\nstartSound=0:up.wav:0:0:\n"
                                   "destroySound=0:ding.wav:0:0:\nhitSound=0:hit.wav:0:0:\n");
        break;
    case 1: {
        m->name = HvString("1_bird<bird><idlereset>");
        m->propertyText = HvString("collision2d=box\ncollision3d=box\nspecialfx=pigeon.anm\n");
        auto* group = new HvNode;
        group->AddChild(new HvKeyframedNode);
        m->AddChild(group);
        break;
    }
    default: {
        m->name = HvString("1_light<spotlight>");
        m->propertyText = HvString("collision2d=box\ncollision3d=box\nstartsanimating\n");
        auto* tracking = new HvNode;
        tracking->name = HvString("<tracking>");
        tracking->propertyText = HvString("basedirection=(30)(-20)(40)\n");
        m->AddChild(tracking);
        break;
    }
    }
    return *m;
}

std::unique_ptr<SimDynamic> Make(uint8_t kind)
{
    std::unique_ptr<SimDynamic> p;
    switch (kind % 3) {
    case 0: p = std::make_unique<SimTarget>(); break;
    case 1: p = std::make_unique<SimBird>(); break;
    default: p = std::make_unique<SimSpotlight>(); break;
    }
    HvGameMessage* m = HvGameMessage::Create(SimDynamic::kMsgCreate);
    m->AddParam(HvVoidPtr::Create(&Model(kind)));
    m->AddParam(HvVoidPtr::Create(&Model(kind)));
    m->AddParam(HvVoidPtr::Create(nullptr));
    m->AddParam(HvBool::Create(true));
    p->InitFromMessage(m);
    m->Release();
    return p;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!SetUp() || size == 0) return 0;
    const uint8_t kind = data[0];
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::unique_ptr<SimDynamic> object = FuzzReadRoundTrip(bytes, [kind] { return Make(kind); });
    if (!object) return 0;
    HvClock* clock = HvClock::GetInstance();
    for (int i = 0; i < 3; ++i) {
        clock->gameTime += clock->frameTime;
        object->Run();
    }
    float power = 1.0f;
    object->BulletHit(nullptr, 0, 0, 5.0f, HvVector3(), HvVector3(1, 0, 0), HvVector3(), HvVector3(-1, 0, 0), power);
    if (auto* t = dynamic_cast<SimTarget*>(object.get())) t->Raise();
    if (auto* b = dynamic_cast<SimBird*>(object.get())) {
        b->TakeOff();
        b->CheckShot(HvVector3(1, 0, 0), HvVector3(-1, 0, 0), 100.0f);
    }
    if (auto* s = dynamic_cast<SimSpotlight*>(object.get())) {
        bool within = true;
        s->AimAt(HvVector3(5, 5, 0), within);
        s->OnTrackRequest(s->targetId);
    }
    object->ApplyHitResult(0, 0x13, HvVector3(), HvVector3(), HvVector3(1, 0, 0));
    object->Run();
    object->Destroy(0x03, HvVector3(), HvVector3(), HvVector3());
    object->Run();
    object->Reset();
    object->Run();
    return 0;
}
