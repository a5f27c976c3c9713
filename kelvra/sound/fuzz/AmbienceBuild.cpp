// Any mission sound data: the setup's SoundList, RoomList and ZoneList as
// text, built into the mission's sound surroundings, then the ambience's
// start, the zone table, the wind controller and a few seconds of play on
// the loopback device with the listener walking every source's points and
// the rain turned on and off. What the reader keeps must play without a
// fault, whatever the numbers (NaN, huge, negative) or the counts.
//
// Input: byte 0 sets the rain (bit 0 on, bits 1-2 its level), the rest is
// the text of an "Engine" section's children.
#include <cstdint>
#include <sstream>
#include <string>

#include "data/OrlSoundEnvironment.h"
#include "data/SetupFile.h"
#include "dsound/DSound.h"
#include "foundation/HvLog.h"
#include "foundation/HvXMLDocument.h"
#include "framework/HvClock.h"
#include "sound/OrlSoundMgr.h"
#include "sound/OrlSoundWorld.h"
#include "sound/device/HvSoundMgrPC.h"

namespace {

// The player at the listener; rooms 1 and 2 split at x = 0, their names
// numbers 3 and 7.
struct World final : OrlSoundWorld {
    bool IsMissionPlaying() override { return true; }
    bool GetLocalPlayer(int32_t& id, HvVector3& p, int32_t& room) override
    {
        id = 1;
        p = player;
        room = p.x < 0.0f ? 1 : 2;
        return true;
    }
    bool GetObjectPosition(int32_t, HvVector3&) override { return false; }
    int32_t GetRoomAt(const HvVector3& p) override { return p.x < 0.0f ? 1 : 2; }
    int32_t GetRoomNumberAt(const HvVector3& p) override { return p.x < 0.0f ? 3 : 7; }
    int32_t GetLocalPlayerRoomNumber() override { return GetRoomNumberAt(player); }
    bool GetSpeaker(int32_t, Speaker&) override { return false; }
    void GiveRadioLine(int32_t, void*) override {}
    const OrlSoundEnvironment* GetMissionSoundEnvironment() override { return &environment; }
    OrlSoundEnvironment environment;
    HvVector3 player{0.0f, 0.0f, 0.0f};
};

World& TheWorld()
{
    static World world;
    return world;
}

OrlSoundMgr* Manager()
{
    static HvSoundMgrPC device;
    static OrlSoundMgr* sounds = [] {
        HvLog* log = HvLog::Get() ? HvLog::Get() : HvLog::CreateGlobal();
        log->SetEcho(false);
        dsound::SetLoopback(true, 8000, 2);
        HvClock::GetInstance()->frameTime = 0.25f;
        device.Setup(nullptr, 8);
        OrlSoundMgr* s = OrlSoundMgr::GetInstance();
        s->SetDevice(&device);
        s->SetWorld(&TheWorld());
        s->OpenDevice();
        return s;
    }();
    return sounds;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OrlSoundMgr* sounds = Manager();
    World& world = TheWorld();
    const uint8_t rain = size > 0 ? data[0] : 0;
    const std::string text = size > 1 ? std::string(reinterpret_cast<const char*>(data + 1), size - 1) : "";
    SetupFile setup;
    HvXMLDocument doc;
    std::istringstream in("<Engine>" + text + "</Engine>");
    if (doc.Parse(in))
        if (const HvXMLTag* root = doc.GetParsedRoot())
            for (const HvXMLTag* c = root->firstChild; c; c = c->nextSibling) setup.ReadEngineElement(*c);
    world.environment.Build(setup);

    sounds->Startup(true);
    sounds->SetRainActive(rain & 1);
    sounds->SetRainIntensity(float((rain >> 1) & 3));
    // Walk the listener to every point of the first sources, then off them.
    int steps = 0;
    auto walk = [&](const HvVector3& p) {
        world.player = p;
        sounds->MoveListener(p, HvVector3(1.0f, 0.0f, 0.0f));
        HvClock::GetInstance()->gameTime += 0.25f;
        sounds->Update();
        ++steps;
    };
    walk(HvVector3(0.5f, 0.5f, 0.0f));
    for (const OrlAmbientRecord& r : world.environment.ambients) {
        HvList<HvVector3> points = r.points; // the list walks only mutable
        for (const HvVector3& p : points) {
            if (steps >= 24) break;
            walk(p);
        }
    }
    for (const OrlZoneSoundRecord& z : world.environment.zones) {
        if (steps >= 32) break;
        walk(z.first);
        walk(z.second);
    }
    walk(HvVector3(-5000.0f, 0.0f, 0.0f));
    sounds->SetRainActive(false);
    sounds->Update();
    sounds->StopForEndOfPlay();
    sounds->Startup(true);
    return 0;
}
