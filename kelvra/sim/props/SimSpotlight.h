// SimSpotlight: a searchlight (class id 86; nodes tagged "<spotlight>"): a
// dynamic prop whose model animation sweeps a light beam. On the owning peer
// it looks for humans in the beam every 0.25 s; when it finds one it stops
// sweeping and follows that human (message 452), turning at 25 degrees a
// second within its limits. A lost human is waited for 10 s with the beam
// held; then the light turns back to where it left the sweep and sweeps on.
//
// Rules:
// - The turning node is the model's child "<tracking>", else the whole model.
//   Its property line "basedirection" gives up to three angles in degrees,
//   each in parentheses: yaw limit, lowest pitch, highest pitch (defaults 45,
//   -60, 45). The beam runs along the node's forward axis (1, 0, 0); yaw
//   turns about (0, 0, 1), pitch about (0, -1, 0), so a positive pitch
//   raises the beam.
// - Range and half-width come from the light projection the effects manager
//   put on the tracking node (20.0 and 2.0 without one, and a log line).
// - Modes in the state record's flags beside the animating bit: none
//   sweeping, bit 1 tracking, bit 2 lost, bit 3 returning. Only the owner
//   changes modes, except that any peer's tracking check may lose the target.
// - A human is seen when its "SpineMid" bone lies within the half-width of
//   the beam's segment (not at either end) and a ray from the tracking node
//   to the bone meets nothing before the human's own body. A target that no
//   longer resolves to a human is lost like one out of sight.
// - Side filter (outside network games, and in one of game type 2): only
//   humans of the player soldier's side are looked for; with no player
//   soldier, every human is.
// - Stream form: SimDynamic's, then yaw, pitch f32, returnPoint 3 x f32,
//   lastTrackTime, lostTime f32, targetId i32, beamHalfWidth, beamRange f32.
// Main thread only.
#pragma once

#include <cstdint>

#include "sim/props/SimDynamic.h"

class SimHuman;

class SimSpotlight : public SimDynamic {
public:
    static constexpr uint16_t kClassId = 86;
    static constexpr uint16_t kMsgTrack = 452;
    static constexpr uint8_t kTracking = 0x02;
    static constexpr uint8_t kLost = 0x04;
    static constexpr uint8_t kReturning = 0x08;
    static constexpr uint8_t kModeBits = kTracking | kLost | kReturning;
    static constexpr float kPi = 3.1415927f;
    static constexpr float kTurnRate = kPi * 0.1388889f; // 25 degrees a second
    static constexpr float kScanInterval = 0.25f;
    // The game type of a network game whose searchlights still look only for
    // the player soldier's side.
    static constexpr int32_t kSidedGameType = 2;
    static constexpr float kRecheckInterval = 0.1f;
    static constexpr float kTrackWidening = 0.2f;
    static constexpr float kLostWait = 10.0f;
    static constexpr int32_t kSpineMid = 3;
    static HvObject* Create();

    explicit SimSpotlight(const HvString& name = HvString());

    uint16_t GetTypeId() const override { return kClassId; }
    void InitFromMessage(HvGameMessage* message) override;
    void HandleGameMessage(HvGameMessage* message) override;
    int32_t RegisterHandlers() override;
    void UnregisterHandlers() override;
    void Run() override;

    void Reset() override;
    SimDynamicState* CreateState() const override { return new SimSpotlightState; }
    void Destroy(uint8_t flags, const HvVector3& point, const HvVector3& second, const HvVector3& third) override;
    void PlayPendingSounds() override;
    virtual bool IsSpotlight() { return true; }

    void ReadTrackingSetup();
    void OnTrackRequest(int32_t humanId);
    // Turns the beam towards the point by at most one frame's turn; false in
    // withinLimits when a limit held it. True when neither angle moved.
    bool AimAt(const HvVector3& point, bool& withinLimits);
    bool CanSee(OrlSimController* human, float halfWidth);
    void Scan();
    // The beam's unit direction in the world, and where it starts.
    HvVector3 BeamDirection() const;
    HvVector3 BeamOrigin() const;
    uint8_t Mode() const { return uint8_t(CurrentState().flags & kModeBits); }

    HvNode* trackingNode = nullptr;
    float yaw = 0.0f;
    float pitch = 0.0f;
    HvVector3 returnPoint;
    float lastTrackTime = 0.0f;
    float lostTime = 0.0f;
    OrlSimController* target = nullptr;
    int32_t targetId = -1;
    float yawLimit = kPi * 0.25f;
    float pitchMin = kPi * -0.33333334f;
    float pitchMax = kPi * 0.25f;
    float beamRange = 20.0f;
    float beamHalfWidth = 2.0f;
    float lastScanTime = -1.0f;

protected:
    bool ReadTail(std::istream& in) override;
    void TakeTail() override;
    void WriteTail(std::ostream& out) const override;

private:
    struct Tail {
        float yaw = 0, pitch = 0;
        HvVector3 returnPoint;
        float lastTrackTime = 0, lostTime = 0;
        int32_t targetId = -1;
        float halfWidth = 2.0f, range = 20.0f;
    };
    void SetMode(uint8_t mode);
    void ResolveTarget();
    void ApplyAngles();
    // Yaw and pitch of a direction in the frame the angles are measured in.
    void AnglesOf(const HvVector3& direction, float& outYaw, float& outPitch) const;
    bool TargetPoint(HvVector3& out);
    Tail read_;
};
