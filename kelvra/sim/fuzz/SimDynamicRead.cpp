// Feeds arbitrary bytes to the save-stream readers of the map's props, as a
// damaged saved game could hold them: the first byte picks the class (a
// dynamic prop, a door or a pane), the rest is the stream. The reader must
// refuse the stream (the failbit) or take it, never crash, hang or read past
// the end; a prop it takes writes bytes that read back and write the same,
// then runs, is hit, destroyed and reset.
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
#include "scene/nodes/HvNode.h"
#include "sim/props/SimDoor.h"
#include "sim/props/SimDynamic.h"
#include "sim/props/SimGlass.h"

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

HvNode& Model()
{
    static HvNode* node = [] {
        auto* n = new HvNode;
        n->name = HvString("1_prop<dyn>");
        n->propertyText = HvString("collision2d=box\ncollision3d=box\nstartsanimating\ndebris=a.pob\n"
                                   "hitSound=0:hit.wav:0:0:\noperatingSound=0:hum.wav:1:0:\n");
        return n;
    }();
    return *node;
}

std::unique_ptr<SimDynamic> Make(uint8_t kind)
{
    std::unique_ptr<SimDynamic> p;
    switch (kind % 3) {
    case 0: p = std::make_unique<SimDynamic>(); break;
    case 1: p = std::make_unique<SimDoor>(); break;
    default: p = std::make_unique<SimGlass>(); break;
    }
    HvGameMessage* m = HvGameMessage::Create(SimDynamic::kMsgCreate);
    m->AddParam(HvVoidPtr::Create(&Model()));
    m->AddParam(HvVoidPtr::Create(&Model()));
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
    object->ApplyHitResult(0, 0x12, HvVector3(), HvVector3(), HvVector3(1, 0, 0));
    object->Destroy(0x03, HvVector3(), HvVector3(), HvVector3());
    object->Run();
    object->Reset();
    object->Run();
    return 0;
}
