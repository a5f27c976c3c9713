// Feeds arbitrary bytes to the placed explosive's save-stream reader, as a
// damaged saved game could hold them. The reader must refuse the stream (the
// failbit) or take it, never crash, hang or read past the end; an explosive
// it takes writes bytes that read back and write the same, then runs, is
// hit, destroyed and reset.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "FuzzSimEnv.h"
#include "data/HandHeldItemFile.h"
#include "foundation/HvFileException.h"
#include "foundation/HvLog.h"
#include "framework/HvClock.h"
#include "scene/nodes/HvNode.h"
#include "sim/props/SimExplosive.h"

namespace {

// The items the streams may name: a sensor (kind 1), a flare (3), a charge
// (4) and a marker (0), each with the box model "c4.pob".
bool SetUp()
{
    static const bool ready = [] {
        if (!HvLog::Get()) HvLog::CreateGlobal()->SetEcho(false);
        if (!FuzzObjectMgr()) return false;
        HvClock::GetInstance()->frameTime = 1.0f / 60.0f;
        static HandHeldItemFile items[4];
        const char* names[4] = {"sensor.itm", "flare.itm", "c4.itm", "marker.itm"};
        const int32_t kinds[4] = {1, 3, 4, 0};
        for (int i = 0; i < 4; ++i) {
            items[i].name = HvFileName(names[i]);
            items[i].modelFileName = HvFileName("c4.pob");
            items[i].itemType = kinds[i];
        }
        SimExplosive::SetItemSource([](int32_t index, const HvString* name) -> const HandHeldItemFile* {
            for (int i = 0; i < 4; ++i)
                if (name ? std::string(name->CStr()) == items[i].name.CStr() : index == i) return &items[i];
            return nullptr;
        });
        SimDynamic::SetModelSource([](const HvString& file) -> HvNode* {
            if (std::string(file.CStr()) != "c4.pob") return nullptr;
            auto* n = new HvNode;
            n->propertyText = HvString("collision2d=box\ncollision3d=box\nhitSound=0:tick.wav:0:0:\n"
                                       "destroySound=0:bang.wav:0:0:\n");
            return n;
        });
        return true;
    }();
    return ready;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!SetUp()) return 0;
    auto object = FuzzReadRoundTrip(std::string(reinterpret_cast<const char*>(data), size),
                                    [] { return std::make_unique<SimExplosive>(); });
    if (!object) return 0;
    HvClock* clock = HvClock::GetInstance();
    for (int i = 0; i < 3; ++i) {
        clock->gameTime += clock->frameTime;
        object->Run();
    }
    object->ApplyHitResult(0, 0x12, HvVector3(), HvVector3(), HvVector3(1, 0, 0));
    object->Destroy(0x03, HvVector3(), HvVector3(), HvVector3());
    object->Destroy(0x03, HvVector3(), HvVector3(), HvVector3());
    object->Run();
    object->Reset();
    object->Run();
    return 0;
}
