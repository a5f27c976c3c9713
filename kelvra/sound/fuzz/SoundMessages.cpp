// Any typed parameter list for each of the sound manager's messages (105,
// 24, 431, 398, 212, 407-409): the checks drop what the handlers cannot read,
// and what they read plays on the loopback device without a fault.
//
// Input: byte 0 picks the id; then, per parameter, a type byte and its value
// bytes (taken as far as they go): 0 bool, 1 char, 2 uchar, 3 short,
// 4 ushort, 5 int, 6 uint, 7 long, 8 ulong, 9 float, 10 float3, 11 string
// (a length byte, then the text), 12 double, 13 float2, 14 int64.
#include <cstdint>
#include <cstring>
#include <string>

#include "dsound/DSound.h"
#include "foundation/HvLog.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "sound/OrlSoundMgr.h"
#include "sound/OrlSoundWorld.h"
#include "sound/device/HvSoundMgrPC.h"

namespace {

// A cursor over the fuzzer's bytes, which it borrows and does not copy. Take and More both test at
// against size, so at stops at size and nothing past the end is read.
struct Reader {
    const uint8_t* data;
    size_t size, at = 0;
    template <class T> T Take()
    {
        // Bytes that are missing stay zero, so a value cut off by the end of the input still has a
        // defined content. With the single byte 0x05 left, Take<int32_t>() gives 5 on a
        // little-endian machine. The copy through bytes also avoids reading a T from an unaligned
        // address.
        T v{};
        uint8_t bytes[sizeof(T)] = {};
        for (size_t i = 0; i < sizeof(T) && at < size; ++i) bytes[i] = data[at++];
        std::memcpy(&v, bytes, sizeof(T));
        return v;
    }
    bool More() const { return at < size; }
};

// Two soldiers, a player and a shooter, every point in one room.
struct World final : OrlSoundWorld {
    bool IsMissionPlaying() override { return true; }
    bool GetLocalPlayer(int32_t& id, HvVector3& p, int32_t& room) override
    {
        id = 1;
        p = HvVector3(0.0f, 0.0f, 0.0f);
        room = 3;
        return true;
    }
    bool GetObjectPosition(int32_t id, HvVector3& p) override
    {
        if (id != 9) return false;
        p = HvVector3(-20.0f, 1.0f, 0.0f);
        return true;
    }
    int32_t GetRoomAt(const HvVector3&) override { return 3; }
    bool GetSpeaker(int32_t id, Speaker& out) override
    {
        if (id != 5 && id != 8) return false;
        out.voiceSet = id == 5 ? 6 : 0;
        out.soundPosition = HvVector3(2.0f, 0.0f, 1.5f);
        return true;
    }
    void GiveRadioLine(int32_t id, void* sound) override
    {
        IHumanSounds* human = OrlSoundMgr::Existing();
        // Ids 5 and 8, the ones GetSpeaker knows, fall into slots 1 and 0. The sound held from an
        // earlier line is released before its slot is overwritten; the world is static, so a slot
        // can still hold one from an earlier input.
        if (kept[id & 1]) human->ReleaseEmitter(kept[id & 1]);
        kept[id & 1] = sound;
        human->StartAt(sound, HvVector3(2.0f, 0.0f, 1.5f), 3);
    }
    void* kept[2] = {};
};

OrlSoundMgr* Manager()
{
    static World world;
    static HvSoundMgrPC device;
    // Built on the first input and reused by all later ones, so the manager's state carries over
    // between inputs. It keeps pointers to world and device, which are static for that reason.
    static OrlSoundMgr* sounds = [] {
        HvLog* log = HvLog::Get() ? HvLog::Get() : HvLog::CreateGlobal();
        log->SetEcho(false);
        dsound::SetLoopback(true, 8000, 2);
        HvClock::GetInstance()->frameTime = 0.05f;
        device.Setup(nullptr, 8);
        OrlSoundMgr* s = OrlSoundMgr::GetInstance();
        s->SetDevice(&device);
        s->SetWorld(&world);
        s->OpenDevice();
        uint32_t index = 0;
        for (const char* name : {"e_bullet_wiz1.wav", "e_bullet_wiz2.wav", "e_bullet_wiz3.wav", "e_bullet_wiz4.wav",
                                 "tf1_orders_generic1.wav", "em1_killed1.wav", "siren.wav"}) {
            SoundVolEntry e;
            e.soundNumber = index++;
            s->AddSoundEntry(name, e);
        }
        return s;
    }();
    return sounds;
}

HvObject* MakeParam(Reader& in)
{
    switch (in.Take<uint8_t>() % 15) {
    case 0: return HvBool::Create(in.Take<uint8_t>() != 0);
    case 1: return HvChar::Create(in.Take<int8_t>());
    case 2: return HvUChar::Create(in.Take<uint8_t>());
    case 3: return HvShort::Create(in.Take<int16_t>());
    case 4: return HvUShort::Create(in.Take<uint16_t>());
    case 5: return HvInt::Create(in.Take<int32_t>());
    case 6: return HvUInt::Create(in.Take<uint32_t>());
    case 7: return HvLong::Create(in.Take<int32_t>());
    case 8: return HvULong::Create(in.Take<uint32_t>());
    case 9: return HvFloat::Create(in.Take<float>());
    case 10: {
        // Three declarations rather than three arguments: the order in which arguments are
        // evaluated is not fixed, and x, y and z must come from the input in that order.
        const float x = in.Take<float>(), y = in.Take<float>(), z = in.Take<float>();
        return HvFloat3::Create(HvVector3(x, y, z));
    }
    case 11: {
        std::string text;
        // A length byte of 200 with 3 bytes left gives a text of 3. The string is handed on as a
        // bare pointer, so a zero byte inside the text ends it there.
        for (uint8_t n = in.Take<uint8_t>(); n > 0 && in.More(); --n) text += char(in.Take<uint8_t>());
        return HvStr::Create(HvString(text.c_str()));
    }
    case 12: return HvDouble::Create(in.Take<double>());
    case 13: {
        HvFloat2* v = HvFloat2::Create();
        v->value[0] = in.Take<float>();
        v->value[1] = in.Take<float>();
        return v;
    }
    default: return HvInt64::Create(in.Take<int64_t>());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OrlSoundMgr* sounds = Manager();
    Reader in{data, size};
    // A first byte of 10 picks entry 2. Empty input reads as 0 and sends entry 0 without
    // parameters.
    const uint16_t id = OrlSoundMgr::kMessageIds[in.Take<uint8_t>() % 8];
    // MakeParam takes at least its type byte, so the loop below ends with the input or at 16
    // parameters.
    HvGameMessage* m = HvGameMessage::Create(id);
    while (in.More() && m->GetParamCount() < 16) m->AddParam(MakeParam(in));
    sounds->HandleMessage(m);
    m->Release();
    // One frame passes per input, the same 0.05 s that Manager sets as frameTime.
    HvClock::GetInstance()->gameTime += 0.05f;
    sounds->Update();
    sounds->Startup(true);
    return 0;
}
