// Fuzz target for the effect messages: the input picks one of the eighteen
// ids and builds its parameters, each of a class the input chooses (often the
// right one), with random bits for its value; pointers are one of the fakes'
// (a hit node, a room, a scene object) or null. Whatever arrives, the handler
// makes only what its checks let through, on recording creators.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "effects/OrlEffectsMgr.h"
#include "effects/tests/EffectMessageFakes.h"

namespace {

struct Input {
    const uint8_t* data;
    size_t size, at = 0;
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    uint32_t Word()
    {
        uint32_t w = 0;
        for (int i = 0; i < 4; ++i) w = (w << 8) | Byte();
        return w;
    }
    float Float()
    {
        const uint32_t w = Word();
        float f;
        std::memcpy(&f, &w, sizeof f);
        return f;
    }
};

HvObject* Value(Input& in, effectmsg::World& w)
{
    switch (in.Byte() % 12) {
    case 0: return HvFloat3::Create(HvVector3(in.Float(), in.Float(), in.Float()));
    case 1: return HvFloat::Create(in.Float());
    case 2: return HvLong::Create(int32_t(in.Word()));
    case 3: return HvChar::Create(int8_t(in.Byte()));
    case 4: return HvUChar::Create(in.Byte());
    case 5: return HvUShort::Create(uint16_t(in.Word()));
    case 6: return HvInt::Create(int32_t(in.Word()));
    case 7: return HvULong::Create(in.Word());
    case 8: return HvBool::Create((in.Byte() & 1) != 0);
    case 9: {
        static const char* kNames[] = {"fire_small_type1(3)", "DAMAGE(1)", "explosion_large_type3", "", "x"};
        return effectmsg::Str(kNames[in.Byte() % 5]);
    }
    case 10: {
        // The right kind for the id in most cases; the check refuses the rest.
        const void* fakes[] = {nullptr, w.hit.AsInterface(), w.room0, w.room1, w.object};
        const uint8_t pick = in.Byte() % 5;
        // 387 calls its interface: only a node interface or null stands there.
        return effectmsg::Ptr(fakes[pick]);
    }
    default: return HvDouble::Create(double(in.Float()));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in{data, size};
    OrlEffectsMgr* mgr = OrlEffectsMgr::GetInstance();
    effectmsg::InstallRecorders();
    {
        effectmsg::World w;
        mgr->PrepareMission();
        const int rounds = 1 + in.Byte() % 4;
        for (int r = 0; r < rounds; ++r) {
            const uint16_t id = OrlEffectsMgr::kEffectMessageIds[in.Byte() % 18];
            HvGameMessage* m = HvGameMessage::Create(id);
            const int count = in.Byte() % 9;
            for (int i = 0; i < count; ++i) {
                HvObject* v = Value(in, w);
                // A pointer at 387's place must be a node interface or null.
                if (id == 387 && v->GetTypeId() == HvVoidPtr::kTypeId && v->AsVoidPtr() &&
                    v->AsVoidPtr() != w.hit.AsInterface()) {
                    v->Release();
                    v = effectmsg::Ptr(w.hit.AsInterface());
                }
                m->AddParam(v);
            }
            mgr->HandleEffectMessage(m);
            m->Release();
        }
        mgr->Reset(false, true);
    }
    EffectManager::ClearRegistries();
    effectmsg::Log().clear();
    return 0;
}
