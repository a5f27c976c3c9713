// SimGroundVehicle: the land vehicle (class id 71), wheeled or tracked. It
// finds its running gear in the model ("<body>", "<leftwheel%d>" with
// "leftwheel%danchor", "<rightwheel%d>", "<lefttrack>"/"<righttrack>" with
// "contactpoint0/1", "bodyanchor%d"/"trackanchor%d", "staticengineblock"),
// springs its wheels or lays its tracks on the floor, sways its body, moves
// in sub-steps no longer than 0.95 of its bounding radius against the level
// and the objects of its room, runs soldiers over, takes bullet hits on
// tyres, engine and hull, and is destroyed.
//
// Rules:
// - A wheeled model needs at least one wheel on each side (four corner wheels
//   are read from indices 0, half - 1, half, n - 1), a tracked one both track
//   nodes with both contact points: InitModels refuses any other with a log
//   line.
// - The wheel springs run at a fixed 1/60 s step on the time of each movement
//   piece: a frame cut into pieces runs as many spring steps in all as one
//   uncut frame (the time short of a whole step is carried to the next call).
// - Movement pieces are capped at kMaxSubSteps a frame; a longer move (a huge
//   received velocity) stops at the cap and says so in the log, and a zero
//   bounding radius moves in one piece.
// - Run-over is decided on the owning machine and posted as the hit report 411
//   through the role-gated send, after the installed damage gate (SetDamageGate)
//   lets the human be hurt.
// - Run-over asks the soldier's own damage gate (SimHuman::PassesDamageGate)
//   unless a gate is installed; the report carries the soldier's death
//   motion for the mid-spine bone.
// - Hits are judged where the shot is simulated and travel as message 443
//   (role-gated); ApplyHitResult applies them on every machine.
// - Engine sounds: two emitters (IVehicleSounds), idle and load, chosen by
//   the kind codes; wheeled vehicles mix them by volume with speed, tracked
//   ones raise their frequencies with speed (changes of 200 Hz or less are not
//   passed on; a steering tank holds them). Tracked vehicles rumble a camera
//   within 35 m, switch their track dust and scroll their tracks. Destruction,
//   detachment and the destructor stop the engine.
// - Save form (after SimVehicle's): materialHitCount u32, suspensionSettled u8,
//   per wheel length, lengthRate, radius, steerAngle, spinAngle f32, destroyed,
//   deflating u8, destroyTime, lengthSum f32, lengthSamples u32; per track
//   pitch and the kept float f32; hasEngineBlock u8 (+ engineHitPoints f32,
//   engineDestroyed u8); body rotation 4 x f32; swayRate 3 x f32; lurchState
//   i32, lurchTime f32, joltPhase i32, joltStartTime f32, joltReverse u8.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/vehicles/SimVehicle.h"

class HvFloorTriangle;

struct GroundWheel {
    int32_t node = -1;
    HvVector3 anchorPoint;
    HvVector3 restPosition;
    float restHeight = 0.0f;
    float radius = 0.0f;
    float restLength = 0.0f;
    float length = 0.0f;
    float lengthRate = 0.0f;
    HvVector3 nodeRestPosition;
    float steerAngle = 0.0f;
    float spinAngle = 0.0f;
    float lengthSum = 0.0f;
    uint32_t lengthSamples = 0;
    uint8_t destroyed = 0;
    uint8_t deflating = 0;
    float destroyTime = 0.0f;
    void* dustEffect = nullptr; // the second and later wheel of each side only
};

struct GroundTrack {
    int32_t node = -1;
    HvVector3 contactPoints[2];
    float savedValue = 0.0f;
    float pitch = 0.0f;
    void* dustEffect = nullptr;
};

struct SuspensionAnchor {
    HvVector3 groundPoint;
    HvVector3 bodyPoint;
    float restDistance = 0.0f;
};

class SimGroundVehicle : public SimVehicle {
public:
    static constexpr uint16_t kClassId = 71;
    static constexpr uint16_t kMsgHitResult = 443;
    static constexpr uint16_t kMsgHitReport = 411;
    static constexpr float kSpringStep = 0.01666f;
    static constexpr int32_t kMaxSubSteps = 64;
    static constexpr float kRunOverSpeedWheeled = 2.0f;
    static constexpr float kRunOverSpeedTracked = 1.0f;
    // Damage flags of message 443.
    static constexpr uint16_t kDestroyed = 0x0001, kBullet = 0x0002, kBlast = 0x0004, kDirect = 0x0008,
                              kEngineOut = 0x0010, kArmourBreak = 0x0020, kWheelBase = 0x0040;

    // Whether a human may be hurt (the soldier's damage gate); without one,
    // every human may.
    using DamageGate = bool (*)(OrlSimController* human);
    static void SetDamageGate(DamageGate gate);

    explicit SimGroundVehicle(const HvString& name);
    ~SimGroundVehicle() override;
    static HvObject* Create();
    uint16_t GetTypeId() const override { return kClassId; }

    // A destroyed vehicle keeps a target speed of 0.
    void Run() override;
    bool InitModels() override;
    void PlacementHook() override;
    void FrameHook() override;
    void UpdateFrame() override;
    void UpdateSpeed() override;
    void UpdateAnimation() override;
    void OnDestroyMessage(HvGameMessage* message) override;
    // Headlights: nodes the model has lost stay dark (shot out before a save).
    void FirstRunHook() override;
    // The base's scene node, then every track stands still (period 1.0e9).
    void RegisterWithScene() override;
    // Stops the engine, then leaves the world.
    void DetachFromWorld() override;
    bool NeedsDriver() override { return isWheeled != 0; }
    bool IsGroundVehicle() const { return true; }
    uint32_t GetTargetPointCount() override { return 3; }
    HvVector3* GetTargetPoint(HvVector3* out, int32_t i) override;
    void FireRound(int32_t index, uint32_t shot) override;

    HvVector3 GetSeatPosition(int32_t index) override;
    HvQuaternion GetSeatRotation(int32_t index) override;
    HvVector3 GetEjectPosition(int32_t index) override;
    HvQuaternion GetEjectRotation(int32_t index) override;

    // ---- suspension and placement
    bool SimulateSuspension(float dt);
    void SnapToGround();
    void FollowTrackGround(float dt);
    void RotateWheels();
    void UpdateTyres();
    void UpdateBodySway();
    // The floor height under p (false: none, height = p.z).
    bool FloorHeight(const HvVector3& p, float& height, const HvFloorTriangle** triangle = nullptr) const;

    // ---- engine sounds, track effects and rumble
    void CreateEngineSounds();
    void PlaceEngineSounds();
    void SetIdleFrequency(int32_t hertz);
    void SetEngineVolumes(float idle, float load);
    void UpdateWheeledEngineSound();
    void UpdateTrackedEngineSound();
    void UpdateTrackEffects();
    // Whether the simulation's lights-on flag is set (off with no simulation).
    static bool LightsOn();

    // ---- movement
    bool MoveWithCollision(const HvVector3& from, HvVector3& to);
    bool CollideWithObjects(const HvVector3& from, const HvVector3& to);
    void RunOver(OrlSimController* human);
    float BoundingRadius() const;

    // ---- hits
    // gun: the firing gun's catalogue record (null: no damage); the bullet's
    // power is used up.
    void BulletHit(OrlSimController* shooter, uint16_t gunId, uint32_t hitInfo, float distance,
                   const HvVector3& hitPoint, const HvVector3& surfaceVector, const HvVector3& shotOrigin,
                   const HvVector3& shotDirection, float& power);
    // The simulation's shot reaches BulletHit through the object's ray hit.
    void ApplyRayHit(OrlSimController* shooter, uint16_t gunId, uint32_t hitCode, float distance,
                     const HvVector3& point, const HvVector3& normal, const HvVector3& start,
                     const HvVector3& direction, float& power) override;
    // One share of an explosion. zonePlanes: null or the blast zone's four
    // planes; firstPoint is not read here.
    void BlastHit(OrlSimController* shooter, const ExplosionData* explosion, uint32_t hitInfo, bool direct,
                  bool directional, bool inFront, bool inZone, const OrlBlastVolume* zonePlanes, float distance,
                  const HvVector3& centre, const HvVector3& towardsCentre, bool firstPoint);
    // An explosion around a point: the first target point the blast reaches
    // (at once when direct) takes one share, and the blast is done.
    void ApplyBlast(OrlSimController* shooter, bool direct, HvSimRoom* room, const HvVector3& blastPoint,
                    const OrlBlastProfile* profile, int32_t eventNumber) override;
    void ApplyDirectedBlast(OrlSimController* shooter, bool direct, HvSimRoom* room, const HvVector3& blastPoint,
                            void* unused, const HvPlane& facing, const OrlBlastVolume& front,
                            const OrlBlastVolume& back, const OrlBlastProfile* profile,
                            int32_t eventNumber) override;
    void ApplyHitResult(uint32_t hitInfo, uint16_t flags, const HvVector3& position, const HvVector3& direction);
    void PerformDestruction(uint16_t flags, const HvVector3& position);
    void BlowTyre(int32_t index);
    // The model node of a hit part (the part byte indexes the model's nodes).
    int32_t HitNode(uint32_t hitInfo) const { return static_cast<int32_t>(hitInfo & 255u); }

    uint8_t isWheeled = 0;
    int32_t bodyNode = -1;
    HvVector3 swayRate;
    std::vector<SuspensionAnchor> anchors;
    float dustLevel[2] = {0.0f, 0.0f};
    uint8_t suspensionSettled = 0;
    std::vector<GroundWheel> wheels;
    std::vector<GroundTrack> tracks;
    int32_t lurchState = 0;
    float lurchTime = 0.0f;
    uint8_t recoilJoltEnabled = 0;
    int32_t joltPhase = 0;
    uint8_t joltReverse = 0;
    float joltStartTime = -100.0f;
    uint8_t hasEngineBlock = 0;
    uint8_t engineDestroyed = 0;
    HvBoundingBox engineBox;
    float engineHitPoints = -1.0f;
    uint32_t materialHitCount = 0;
    int32_t wheelKind = 4;
    int32_t trackKind = 7;
    int32_t rumbleHandle = -1;
    void* idleSound = nullptr;
    void* loadSound = nullptr;
    int32_t idleFrequency = -1; // 0: stopped
    int32_t loadFrequency = 0;
    // Spring time short of a whole step, carried to the next call.
    float springCarry = 0.0f;
    // Pieces the last frame's move took (the benchmark reads it).
    int32_t lastSubSteps = 0;

protected:
    void WriteOwn(std::ostream& out) const override;
    bool ReadOwn(std::istream& in) override;

private:
    bool FindParts();
    void SetKindCodes();
    void PlaceHull(const HvVector3 corners[4]);
    HvVector3 WheelProbe(const GroundWheel& w) const;
    bool WheelOut(int32_t i, uint16_t flags) const;
    void ReleaseSound(void*& emitter);
    void MakeDust();
    void SendHitResult(uint32_t hitInfo, uint16_t flags, const HvVector3& point, const HvVector3& vector);
    // The blast point in the vehicle's frame, and whether a sphere there
    // touches the shape box.
    HvVector3 ToLocal(const HvVector3& p) const;
    bool SphereTouchesShape(const HvVector3& local, float radius) const;
    // The first target point the blast reaches from blastPoint through room
    // (index 0 at once when direct): false when none is.
    bool FirstReachedPoint(bool direct, HvSimRoom* room, const HvVector3& blastPoint, float& distance,
                           HvVector3& towardsCentre);
};
