// SimProjectile: a thrown or launched body in flight (class id 61): a rigid
// body that falls under gravity, is slowed by drag, bounces off (tumbling
// kinds) or stops at (kinds that end on impact) the world's surfaces, and ends
// on its first hit or when its lifetime runs out. Every peer flies it; the
// server alone reports its end (message 406), and the simulation manager
// resolves the blast. Two SimProjectileState records: current (integrated,
// sent as message 329) and previous (copied before each step and update).
//
// Rules:
// - Creation message 328: name, description index (u16), launch position,
//   launch velocity (kind 1: the constant thrust), launch time, reserved,
//   shooter id (HvLong), launch room id (u16). A message of other shape is
//   refused with a log line and the projectile stays without flight set-up.
// - The model is a VehicleModel node tree from the description's model file
//   or an installed source (SetModelSource); its collision radius is half the
//   median extent of the model's box. A projectile whose model cannot be had
//   is never integrated (no flight set-up).
// - Data from the files never divides by zero: a mass that is not positive
//   flies as kMinMass, and the inertia uses a radius of at least kMinRadius.
// - Kind 0 falls under 9.8, every other kind under 0.98; drag is the
//   description's linear drag, angular 0.1.
// - Collision checks run when more than 0.05 s have passed since the last or
//   once the body has moved 0.5 from the last check's position: a ray (kinds
//   ending on impact, flags 0x220) or a swept sphere (tumbling kinds, 0x2020).
//   A tumbling bounce uses restitution 0.75 and stops below 0.06 units/s;
//   the speed gravity gave the body after the contact point, before the
//   check found it, is taken back first, and a rebound slower than a fall of
//   one check interval leaves the body resting on the surface (so a body on
//   a floor comes to rest instead of hopping from check to check).
// - Message 410 (a contact with the world inside ±512 in x and y) goes out
//   once per contact: while the body stays in contact (a resting grenade) no
//   further 410 is sent.
// - An unplaced projectile looks for the room below it at most every
//   kPlacementRetry seconds; on the server a projectile that finds none sends
//   message 71 once. Message 406 is sent once.
// - Glass: on the server a body of 10 units a second or more that hits an
//   intact pane strikes it (ProjectileImpact, 1000.0); when that leaves the
//   pane destroyed or without hit points the body flies on (a tumbling one
//   at half its speed, without a bounce) and its hit does not count.
// - Stream form after OrlSimController's (little-endian): current and previous
//   records, the description's file name (HvString), launchTime f32,
//   shooterId i32, lastCheckTime f32, inContact u8, lastCheckPosition 3 x f32,
//   lastHitNormal 3 x f32, reserved f32, room id u16. Read refuses (failbit, a
//   log line) a short stream, an unknown description or a position that is
//   not finite.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>

#include "foundation/HvString.h"
#include "foundation/HvVector3.h"
#include "sim/OrlSimController.h"
#include "sim/state/SimProjectileState.h"
#include "sim/vehicles/VehicleModel.h"

class HvGameMessage;
class HvSimRoom;
class ProjectileFile;

class SimProjectile : public OrlSimController {
public:
    static constexpr uint16_t kClassId = 61;
    static constexpr uint16_t kMsgCreate = 328;
    static constexpr uint16_t kMsgState = SimProjectileState::kMessageId; // 329
    static constexpr uint16_t kMsgEnd = 406;
    static constexpr uint16_t kMsgContact = 410;
    static constexpr uint16_t kMsgSplash = 399;
    static constexpr uint16_t kMsgDelete = 71;

    static constexpr float kCheckInterval = 0.05f;
    static constexpr float kCheckDistanceSquared = 0.25f;
    static constexpr float kRestSpeedSquared = 0.0036f;
    static constexpr float kDefaultRestitution = 0.75f;
    static constexpr float kLaunchRestitution = 0.1f;
    static constexpr float kContactRange = 512.0f;
    static constexpr float kPlacementRayLength = 1000.0f;
    // How often an unplaced projectile casts its rays for a room below.
    static constexpr float kPlacementRetry = 0.1f;
    // The floors of the data values the body's set-up divides by.
    static constexpr float kMinMass = 0.001f;
    static constexpr float kMinRadius = 0.01f;
    static constexpr uint32_t kRayFlags = 0x220;
    static constexpr uint32_t kSweepFlags = 0x2020;
    // Glass: a body at least this fast (squared) strikes an intact pane with
    // kGlassImpact; the room past the pane is looked up from this far before
    // its surface (so that a portal in the pane's plane is crossed).
    static constexpr float kGlassSpeedSquared = 100.0f;
    static constexpr float kGlassImpact = 1000.0f;
    static constexpr float kGlassClearance = 0.01f;

    // Builds a projectile model for a model-file name; false when it has
    // none. An empty source puts the model loader back.
    using ModelSource = std::function<bool(const HvString& modelName, VehicleModel& out)>;
    static void SetModelSource(ModelSource source);
    // Finds a description by index, or by file name when name is given; the
    // data manager's table without one (tools and the fuzz target install one).
    using TypeSource = std::function<const ProjectileFile*(int32_t index, const HvString* name)>;
    static void SetTypeSource(TypeSource source);
    // The class registry's creator.
    static HvObject* Create();

    explicit SimProjectile(const HvString& name = HvString());
    ~SimProjectile() override;

    uint16_t GetTypeId() const override { return kClassId; }
    void Read(std::istream& in) override;
    void Write(std::ostream& out) const override;
    void InitFromMessage(HvGameMessage* message) override;
    HvGameObjectState* GetStateRecord() override { return &current; }
    void HandleGameMessage(HvGameMessage* message) override;
    int32_t RegisterHandlers() override;
    void UnregisterHandlers() override;
    void Update() override { Run(); }

    bool IsProjectile() override { return true; }
    bool IsDamageable() override { return true; }
    bool IsInWorld() override { return detached == 0; }
    const HvVector3* GetWorldPosition() override { return &current.Current().position; }

    bool InitializeModels(HvSimRoom* launchRoom);
    // Links the body into its room's voxels; needsPlacement when it lands in none.
    void RelinkToRoom();
    void Run();

    // The description, or null before a successful creation or load.
    const ProjectileFile* Type() const { return type; }
    bool FlightReady() const { return flightReady != 0; }
    bool Ended() const { return endSent != 0; }

    // ---- fields
    SimProjectileState current;
    SimProjectileState previous;
    const ProjectileFile* type = nullptr;
    float launchTime = 0.0f;
    float lastCheckTime = 0.0f;
    HvVector3 lastCheckPosition;
    uint8_t inContact = 0;
    HvVector3 lastHitNormal{1.0f, 0.0f, 0.0f};
    uint8_t tumbling = 0;
    int32_t shooterId = -1;
    float reserved = 0.0f;
    uint8_t needsPlacement = 0;
    float radius = 0.0f;
    VehicleModel model;
    // Counters the benchmark reads: rays and sweeps cast by this body.
    uint32_t raysCast = 0;
    uint32_t sweepsCast = 0;

private:
    struct CheckResult {
        bool hit = false;
        int32_t hitObjectId = -1;
    };
    void SetUpBody(const HvVector3& position, const HvVector3& velocity);
    void FindPlacement(float now);
    CheckResult RayTest(HvSimController* shooter);
    CheckResult SweepTest(HvSimController* shooter);
    // The glass rule of both tests: true when the body broke the pane it hit
    // and flies on.
    bool BreaksGlass(HvSimController* object, const HvVector3& point, const HvVector3& velocity);
    void EnterRoom(HvSimRoom* room);
    void PlaceNode();
    void SendContact(const HvVector3& point, const HvVector3& normal, const uint8_t* material, HvSimRoom* room);
    HvSimController* Shooter() const;

    uint8_t flightReady = 0;
    uint8_t endSent = 0;
    uint8_t deleteSent = 0;
    float nextPlacementTime = 0.0f;
    float sinceCheck = 0.0f; // flight time integrated since the last check
};
