// The ground vehicle's engine sounds, track effects and camera rumble.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "data/VehicleFile.h"
#include "foundation/HvRandom.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/camera/SimCamera.h"
#include "sim/vehicles/IVehicleEffects.h"
#include "sim/vehicles/IVehicleSounds.h"
#include "sim/vehicles/SimGroundVehicle.h"

namespace {

// Waves for one engine, as picked by WavesOf. A null name makes CreateEngineSounds set no wave
// from this record, and loadDistance is the update distance of the load emitter alone; the idle
// emitter gets a fixed 1.0.
struct EngineWaves {
    const char* idle;
    const char* load;
    float loadDistance;
};

// The waves by kind code. A heavy truck's idle is one of two diesels, drawn
// when its sounds are made.
EngineWaves WavesOf(int32_t wheelKind, int32_t trackKind)
{
    // The wheel kind wins: the track kind is read only when the wheel kind is not 0 to 3. With the
    // header's defaults, 4 and 7, both switches reach their default and no wave is named.
    switch (wheelKind) {
    case 0: return {"v_car_idle.wav", "v_humvee_c.wav", 1.0f};
    case 1:
    case 2: return {"v_humvee_id.wav", "v_humvee_g.wav", 1.0f};
    case 3: return {nullptr, "v_apc_g.wav", 1.0f};
    default: break;
    }
    switch (trackKind) {
    case 0:
    case 6: return {"v_bmp3.wav", "v_bmp_g.wav", 2.0f};
    case 1: return {"v_brad_id.wav", "v_m1_c.wav", 2.0f};
    case 2: return {"v_m1_id.wav", "v_m1_c.wav", 2.0f};
    case 3: return {"v_bmp3.wav", "v_bmp3_g.wav", 2.0f};
    // Kinds 4 and 5 give the load emitter "v_t72_pav.wav" and then
    // "v_bmp_g.wav": the second replaces the first, and only one load sound
    // plays. Nothing says the two were meant to sound together, so the
    // emitter keeps the last wave, as given (both are still set, in order).
    case 4:
    case 5: return {"v_t72_id.wav", "v_bmp_g.wav", 2.0f};
    default: return {nullptr, nullptr, 2.0f};
    }
}

float Speed(const HvVector3& v) { return std::sqrt(v.LengthSquared()); }

} // namespace

// Takes the pointer by reference so that the field itself is cleared, even with no sound system
// installed. The null field lets CreateEngineSounds build the emitter again.
void SimGroundVehicle::ReleaseSound(void*& emitter)
{
    if (!emitter) return;
    if (IVehicleSounds* sounds = IVehicleSounds::Installed()) sounds->ReleaseEmitter(emitter);
    emitter = nullptr;
}

// Makes just the emitters that are missing, so a repeated call keeps existing ones. If the idle
// emitter cannot be made, it returns before trying the load one.
void SimGroundVehicle::CreateEngineSounds()
{
    IVehicleSounds* sounds = IVehicleSounds::Installed();
    if (!sounds) return;
    const EngineWaves waves = WavesOf(wheelKind, trackKind);
    if (!idleSound) {
        idleSound = sounds->CreateEmitter(this, true);
        if (!idleSound) return;
        const char* idle = waves.idle;
        if (wheelKind == 3) idle = g_HvRandom.NextBool() ? "v_dieseltruck1.wav" : "v_dieseltruck2.wav";
        if (idle) sounds->SetWave(idleSound, idle);
        sounds->SetUpdateDistance(idleSound, 1.0f);
        if (wheelKind == 4) sounds->SetFrequency(idleSound, 12000);
    }
    // EngineFrequency never yields -1, so its next value is not dropped by SetIdleFrequency as
    // unchanged.
    idleFrequency = -1;
    if (!loadSound) {
        loadSound = sounds->CreateEmitter(this, true);
        if (!loadSound) return;
        if (wheelKind == 4 && (trackKind == 4 || trackKind == 5)) sounds->SetWave(loadSound, "v_t72_pav.wav");
        if (waves.load) sounds->SetWave(loadSound, waves.load);
        sounds->SetUpdateDistance(loadSound, waves.loadDistance);
    }
    PlaceEngineSounds();
}

void SimGroundVehicle::PlaceEngineSounds()
{
    IVehicleSounds* sounds = IVehicleSounds::Installed();
    if (!sounds) return;
    HvVector3 at = currentState.position + HvVector3(0, 0, 1.5f);
    int32_t roomId = GetRoomId();
    if (hasEngineBlock && bodyNode >= 0) {
        // The centre of the engine box goes from the body node's frame to the vehicle's, and from
        // there through Pose to the world.
        at = Pose().Apply(model.Relative(bodyNode, 0).Apply((engineBox.min + engineBox.max) * 0.5f));
        roomId = -1;
    }
    if (idleSound) sounds->SetPosition(idleSound, at, roomId);
    if (loadSound) sounds->SetPosition(loadSound, at, roomId);
}

void SimGroundVehicle::SetIdleFrequency(int32_t hertz)
{
    if (detached != 0 || hertz == idleFrequency) return;
    idleFrequency = hertz;
    // 0 is the stop request: the emitter is released, not just stopped, and a later non-zero value
    // creates it again below.
    if (hertz == 0) {
        ReleaseSound(idleSound);
        return;
    }
    if (!idleSound) CreateEngineSounds();
    IVehicleSounds* sounds = IVehicleSounds::Installed();
    if (!sounds || !idleSound) return;
    idleFrequency = hertz; // the sounds' creation starts the count afresh
    sounds->SetFrequency(idleSound, hertz);
    if (!sounds->IsEmitterPlaying(idleSound)) sounds->PlayEmitter(idleSound, true);
}

// Volume also decides playback: an emitter at 0 or less is stopped, and one that rises above 0 is
// started. One already playing just gets its new volume, so its wave does not start over.
void SimGroundVehicle::SetEngineVolumes(float idle, float load)
{
    IVehicleSounds* sounds = IVehicleSounds::Installed();
    if (!sounds) return;
    const std::pair<void*, float> emitters[2] = {{idleSound, idle}, {loadSound, load}};
    for (const auto& [emitter, volume] : emitters) {
        if (!emitter) continue;
        sounds->SetEmitterVolume(emitter, volume);
        const bool playing = sounds->IsEmitterPlaying(emitter);
        if (playing && volume <= 0.0f) sounds->StopEmitter(emitter);
        else if (!playing && volume > 0.0f) sounds->PlayEmitter(emitter, true);
    }
}

void SimGroundVehicle::UpdateWheeledEngineSound()
{
    if (!IsIntact()) {
        ReleaseSound(idleSound);
        ReleaseSound(loadSound);
        return;
    }
    if (detached != 0) {
        if (!idleSound || !loadSound) CreateEngineSounds();
        SetEngineVolumes(0.0f, 0.0f);
        return;
    }
    // CreateEngineSounds ends by placing the emitters, so a separate placement is needed only when
    // they already exist.
    if (!idleSound) CreateEngineSounds();
    else PlaceEngineSounds();
    const float v = Speed(currentState.velocity), prev = Speed(referenceState.velocity);
    // Both the current and the reference speed must be near zero, so the frame in which the
    // vehicle comes to rest still uses the moving mix.
    if (suspensionSettled == 1 || (v <= 0.001f && prev <= 0.001f)) {
        SetEngineVolumes(1.0f, 0.0f);
        return;
    }
    // A missing vehicle file or a top speed of 0 counts as 1, which keeps the division below
    // defined.
    const float top = vehicleFile && vehicleFile->topSpeed != 0.0f ? vehicleFile->topSpeed : 1.0f;
    const float r = v / top;
    // At a tenth of top speed the idle plays at 0.9 and the load at 0.85. The load is full from r
    // = 0.25, and the idle stops falling at 0.4 from r = 0.6, so both stay audible while driving.
    SetEngineVolumes(std::max(0.4f, 1.0f - r), std::min(1.0f, r + 0.75f));
}

namespace {

// 12000 Hz plus a quarter of the speed times the range, at most the range
// above 12000. Capped before the conversion: a speed read back or received
// may be huge or not a number.
int32_t EngineFrequency(float speed, float range)
{
    float above = speed * 0.25f * range;
    // Written as a negated "less than" because a comparison with NaN is false, so NaN takes the
    // cap too. With range 6000, speed 2 gives 15000 Hz, and speed 4 or more gives 18000 Hz.
    if (!(above < range)) above = range;
    return static_cast<int32_t>(above) + 12000;
}

} // namespace

void SimGroundVehicle::UpdateTrackedEngineSound()
{
    const float prev = Speed(referenceState.velocity), v = Speed(currentState.velocity);
    if (!IsIntact() || detached != 0) {
        if (idleSound) SetIdleFrequency(0);
        if (!IsIntact()) ReleaseSound(loadSound);
        return;
    }
    const bool moving = v > 1e-6f;
    const bool steering = moving && currentState.heading != currentState.desiredHeading;
    const bool wasMoving = prev > 1e-6f;
    IVehicleSounds* sounds = IVehicleSounds::Installed();
    // Clearing loadFrequency on the stop makes the next start differ by at least 12000 Hz, so its
    // first frequency passes the 200 Hz test below.
    if (wasMoving && !moving) {
        if (sounds && loadSound) sounds->StopEmitter(loadSound);
        loadFrequency = 0;
    }
    PlaceEngineSounds();
    if (moving) {
        if (!steering) {
            const int32_t f = EngineFrequency(v, 10050.0f);
            // The change is measured from the last value kept, not from the last frame, so slow
            // acceleration adds up until it passes 200 Hz.
            if (std::abs(f - loadFrequency) > 200) {
                if (sounds && loadSound) sounds->SetFrequency(loadSound, f);
                loadFrequency = f;
            }
        }
        // Outside the steering test, so a tank that sets off while turning still starts its load
        // sound.
        if (sounds && loadSound && !sounds->IsEmitterPlaying(loadSound)) sounds->PlayEmitter(loadSound, true);
    }
    if (!steering) {
        // Also runs at standstill, where it gives 12000 Hz. Against the initial -1 that is a large
        // change, so this call is what first creates both emitters and starts the idle.
        const int32_t f = EngineFrequency(v, 6000.0f);
        if (std::abs(f - idleFrequency) > 200) SetIdleFrequency(f);
    }
}

void SimGroundVehicle::UpdateTrackEffects()
{
    const float prev = Speed(referenceState.velocity), v = Speed(currentState.velocity);
    const bool moving = v > 1e-6f, wasMoving = prev > 1e-6f;
    UpdateTrackedEngineSound();
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    if (SimCamera* camera = sim ? sim->GetCamera() : nullptr) {
        const float d = std::sqrt((currentState.position - camera->position).LengthSquared());
        // Strength falls in a straight line from 0.002 at the camera to 0 at 35 m, so 17.5 m gives
        // 0.001. The returned handle is kept and handed back on the next call.
        if (moving && IsIntact() && d < 35.0f) rumbleHandle = camera->RumbleOn((35.0f - d) / 35.0f * 0.002f, 0.01f, rumbleHandle);
        else camera->RumbleOff(rumbleHandle);
    }
    IVehicleEffects* effects = IVehicleEffects::Installed();
    // Dust is switched only when the vehicle starts or stops, so its levels are not updated during
    // a drive.
    if (effects && moving != wasMoving)
        for (GroundTrack& t : tracks)
            if (t.dustEffect) {
                if (moving) effects->SwitchDust(t.dustEffect, true, dustLevel[0], dustLevel[1]);
                else effects->SwitchDust(t.dustEffect, false, 0.0f, 0.0f);
            }
    if (std::fabs(prev - v) >= 0.001f) {
        // Bit 0 of driveBits sets the scroll direction through the sign. A speed of 5 gives a
        // period of 200 or -200, and 0 gives the huge period that RegisterWithScene uses for
        // standing tracks.
        const float s = (currentState.driveBits & 1) ? v : -v;
        const float period = s != 0.0f ? 1000.0f / s : 1.0e9f;
        for (const GroundTrack& t : tracks) SetTexturePeriod(t.node, period);
    }
}
