// SimBird: ambient wildlife (class id 166; nodes tagged "<bird>"): a dynamic
// prop that perches and plays an idle animation, takes off (message 453) when
// a human or vehicle comes within 6.0 or a shot passes within 6.0 of it, and,
// when shot, dies where it perches or falls out of the sky under gravity until
// it meets a surface. "<idlereset>" in the node name makes it settle again
// after each flight.
//
// Rules:
// - Animations are named after the "specialfx=" animation file: its text
//   before the first "." is the stem; stem + "_fly.anm" on take-off,
//   "_falling.anm" when shot in flight, "_dying.anm" when it dies. The key's
//   file itself is the idle animation, started at a random phase (0 to 4 s
//   back) so that birds do not move in step. A bird with a "specialfx=" model
//   takes off by showing that model instead.
// - Only the server decides a take-off (the proximity test in Run, CheckShot
//   for the shots the simulation manager reports); every peer acts on 453.
//   A dead bird, or one in the air already, ignores 453.
// - IsDestroyed answers whether the bird is flying (what the simulation
//   manager's shot wake and the prop code ask of a bird: a bird in the air is
//   not startled again). Everything here that means "shot dead" tests the
//   destroyed field instead.
// - The fall: the velocity of its last second of flight (zero when it has
//   not flown a moment yet), gravity (0, 0, -9.8), a 0.1 sphere traced from
//   the last position; the first surface stops it, dead, without collision.
// - A bird that is relinked into no voxel at all asks to be removed (425),
//   once until it is linked again or reset.
// - Stream form: flying u8, falling u8, fallStartTime f32, fallVelocity
//   3 x f32, fallPosition 3 x f32, the world position 3 x f32, then
//   SimDynamic's form. idleReset and homePosition are not saved. Read takes
//   it all or nothing.
// Main thread only.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "sim/props/SimDynamic.h"

class SimBird : public SimDynamic {
public:
    static constexpr uint16_t kClassId = 166;
    static constexpr uint16_t kMsgTakeOff = 453;
    static constexpr float kStartleRangeSquared = 36.0f; // 6.0, for humans, vehicles and shots
    static constexpr float kIdlePhase = 4.0f;
    static constexpr float kFallRadius = 0.1f;
    static constexpr float kFlightWindow = 1.0f;
    static constexpr float kGravity = -9.8f;
    static HvObject* Create();

    explicit SimBird(const HvString& name = HvString());

    uint16_t GetTypeId() const override { return kClassId; }
    void Read(std::istream& in) override;
    void Write(std::ostream& out) const override;
    void InitFromMessage(HvGameMessage* message) override;
    void HandleGameMessage(HvGameMessage* message) override;
    int32_t RegisterHandlers() override;
    void UnregisterHandlers() override;
    void Run() override;

    void RelinkToVoxels() override;
    void Reset() override;
    bool IsBird() override { return true; }
    bool IsDestroyed() override { return flying; }
    SimDynamicState* CreateState() const override { return new SimBirdState; }
    void Destroy(uint8_t flags, const HvVector3& point, const HvVector3& second, const HvVector3& third) override;
    // The simulation manager's shot wake: the shot from origin along
    // direction, reaching range.
    void Startle(const HvVector3& origin, const HvVector3& direction, float range) override
    {
        CheckShot(origin, direction, range);
    }

    void CheckShot(const HvVector3& origin, const HvVector3& direction, float range);
    void TakeOff();
    // The animated body under the model: the single child (or the single
    // child's single child, and so on) that is an animated group.
    static HvNode* FindBodyNode(HvNode* node);
    // The text of the "specialfx=" animation before its first "."; false when
    // the name has none.
    bool AnimationStem(HvString& stem) const;

    HvNode* bodyNode = nullptr;
    HvVector3 homePosition;
    bool flying = false;
    bool idleReset = false;
    bool falling = false;
    float fallStartTime = 0.0f;
    HvVector3 fallVelocity;
    HvVector3 fallPosition;

private:
    void ProximityTest();
    void FallStep();
    void MoveTo(const HvVector3& position);
    void PlayStemAnimation(const char* suffix);
    void SendTakeOff();
    bool removalSent_ = false;
};
