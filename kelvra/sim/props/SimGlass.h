// SimGlass: a pane of glass of the map (class id 78; nodes tagged
// "<glass>"): a dynamic prop that bullets pass with little loss, that
// shatters when destroyed, shows further bullet holes in its shattering
// effect and asks to be removed (425, on every peer) once the effect ends.
//
// Rules:
// - Hits always test the pane's polygons (collision kind 2).
// - Penetration: the node's "penetrationType=" while intact (kept and put
//   back by Reset); 5.0 and 0.05 once shattered, also when a save reads back
//   a shattered pane.
// - Destroy: the awareness manager is told, the pane leaves the voxels and
//   the effects manager makes the shattering effect with a break size (from
//   a projectile's blast class and distance) or a spray (0.1 bullet, 0.2
//   blast). No debris, destroy sounds or removal messages of SimDynamic.
// - Stream form: SimDynamic's, then shatterActive (u8).
// Main thread only.
#pragma once

#include <cstdint>

#include "sim/props/SimDynamic.h"

class SimGlass : public SimDynamic {
public:
    static constexpr uint16_t kClassId = 78;
    static constexpr float kShatteredResistance = 5.0f;
    static constexpr float kShatteredLoss = 0.05f;
    static constexpr float kHoleSize = 0.1f;
    static HvObject* Create();

    explicit SimGlass(const HvString& name = HvString());

    uint16_t GetTypeId() const override { return kClassId; }
    void InitFromMessage(HvGameMessage* message) override;
    void Run() override;

    void Reset() override;
    bool IsGlass() override { return true; }
    void ApplyHitResult(uint32_t hitWord, uint8_t flags, const HvVector3& a, const HvVector3& b,
                        const HvVector3& c) override;
    SimDynamicState* CreateState() const override { return new SimGlassState; }
    void Destroy(uint8_t flags, const HvVector3& point, const HvVector3& second, const HvVector3& third) override;
    int32_t GetFixedCollisionKind() const override { return kShapePolygon; }

    bool shatterActive = false;
    float intactResistance = 10.0f;
    float intactLoss = 0.05f;
    // What the last Destroy handed the shattering effect.
    float breakSize = 0.0f;
    float spray = 0.0f;

protected:
    bool ReadTail(std::istream& in) override { return ReadTailByte(in); }
    void TakeTail() override;
    void WriteTail(std::ostream& out) const override;

private:
    bool ReadTailByte(std::istream& in);
    uint8_t readShatter_ = 0;
};
