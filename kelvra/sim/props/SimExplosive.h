// SimExplosive: a hand-held item a soldier has put down in the world (class
// id 85): a charge or another placed device. A dynamic prop whose model, kind
// and owner come from the hand-held item description instead of a map node;
// it is damaged and destroyed like any prop and sets off its item's explosion
// when a soldier fires it (message 441, the simulation manager's blast).
//
// Rules:
// - Creation message 340: name (Str), item index (UShort), position
//   (Float3), orientation quaternion (Float4), reserved (Float: the placing
//   time; kept and saved, not used), owner id (Long). A message of another
//   shape is refused with a log line.
// - The item's type is the explosive's kind: 1 a device that takes its
//   owner's side and shares what it senses with the soldiers of that side
//   every 2.0 s (and is a proximity device to the awareness manager), 3 not
//   damageable, 4 a charge linked to its owner (the owner's placed-device
//   id). Other kinds change nothing.
// - Placed on the floor under the point 0.2 above the given position, 0.02
//   above it; where no level is found the explosive stays unplaced, without
//   a model and without a log line.
// - Destroying a charge releases the owner's placed device, once, and only
//   while that device is this charge.
// - Stream form: the item's file name (HvString), reserved f32, owner id i32,
//   position 3 x f32, orientation 4 x f32 (x, y, z, w), then SimDynamic's
//   form. A short stream, an unknown item or a value that is not finite is
//   refused (failbit, a log line).
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>

#include "sim/props/SimDynamic.h"

class HandHeldItemFile;
class HvSimRoom;
class SimHuman;

class SimExplosive : public SimDynamic {
public:
    static constexpr uint16_t kClassId = 85;
    static constexpr uint16_t kMsgCreate = 340;
    static constexpr int32_t kKindProximity = 1;
    static constexpr int32_t kKindUndamageable = 3;
    static constexpr int32_t kKindCharge = 4;
    static constexpr float kShareInterval = 2.0f;
    static constexpr float kProbeRise = 0.2f;   // the level is looked for this far above the point
    static constexpr float kFloorGap = 0.02f;   // and the explosive stands this far above its floor
    static constexpr float kLoadRoomRise = 1.0f; // a loaded explosive's room is the one 1.0 above it

    // Finds an item description by index, or by file name when name is
    // given; the data manager's table without one (the fuzz target installs
    // one).
    using ItemSource = std::function<const HandHeldItemFile*(int32_t index, const HvString* name)>;
    static void SetItemSource(ItemSource source);
    static HvObject* Create();

    explicit SimExplosive(const HvString& name = HvString());
    ~SimExplosive() override;

    uint16_t GetTypeId() const override { return kClassId; }
    void Read(std::istream& in) override;
    void Write(std::ostream& out) const override;
    void InitFromMessage(HvGameMessage* message) override;
    void Run() override;

    bool IsExplosive() override { return true; }
    void Destroy(uint8_t flags, const HvVector3& point, const HvVector3& second, const HvVector3& third) override;
    const ExplosionData* GetExplosionData() override;

    bool InitializeModels(HvSimRoom* inRoom);
    int32_t Kind() const;
    bool IsProximityDevice() const { return Kind() == kKindProximity; }
    // Still able to go off: not destroyed (a charge that went off, or one
    // destroyed by a hit, is no longer armed). A dead soldier's armed
    // explosives are taken away when he respawns.
    bool IsArmed() const { return !destroyed; }

    const HandHeldItemFile* item = nullptr;
    float reserved = 0.0f;
    int32_t ownerId = -1;
    float nextShareTime = 0.0f;

private:
    SimHuman* Owner() const;
    void PlaceNode(const HvVector3& position, const HvQuaternion& orientation);
    void ShareContacts();
    std::unique_ptr<HvNode> ownedModel_;
    // The orientation as placed or read: the node keeps it as a matrix, and
    // the way back through it would move the saved value by a rounding.
    HvQuaternion orientation_;
    bool keysRead_ = false;
};
