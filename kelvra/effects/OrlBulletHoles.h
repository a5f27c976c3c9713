// OrlBulletHoles: the ring of bullet holes. PrepareMission fills it with
// kSlots copies of one template quad (an 8 cm square showing one cell of the
// 2 x 2 atlas "bulletholes.hvb"); each impact takes the slot under the cursor,
// so once the ring is full the oldest hole is moved to the new impact.
//
// The cursor runs modulo the number of slots in use: the options'
// "BulletHoleMax", or the ring's size when that is larger. An empty ring
// (before Prepare, after a full Reset) or a maximum of 0 or less makes no
// hole, so there is never a division by 0.
//
// References: the ring holds one reference on each quad, the node a quad
// hangs under another; a hit node destroyed with a hole under it clears the
// quad's parent (HvNode::DestroyChildren) and gives its reference back.
// Main thread only.
#pragma once

#include <cstdint>

#include "foundation/HvArray.h"
#include "foundation/HvVector3.h"

class HvGeometryNode;
class HvNode;

struct BulletHoleSlot {
    int32_t surface = 0;
    float u = 0.0f, v = 0.0f;
    HvGeometryNode* node = nullptr; // one reference held by the ring
};

class OrlBulletHoles {
public:
    static constexpr int32_t kSlots = 200;
    static constexpr float kHalfSize = 0.04f;
    static constexpr float kLift = 0.02f;

    OrlBulletHoles() = default;
    OrlBulletHoles(const OrlBulletHoles&) = delete;
    OrlBulletHoles& operator=(const OrlBulletHoles&) = delete;
    ~OrlBulletHoles() { Reset(true); }

    // Fills the ring (kSlots copies of the template), cursor 0. Does nothing
    // when the ring is already filled.
    void Prepare();
    // Detaches every hole (cursor 0); full empties the ring.
    void Reset(bool full);

    // The atlas cell of a surface index; false for a surface that takes no hole.
    static bool CellOf(uint32_t surface, float& u, float& v);
    static void MakeTemplate(HvGeometryNode& node);
    static void SetCell(HvGeometryNode& node, float u, float v);

    // Places a hole at point (in the node's space) facing along normal; the
    // cursor moves on. False when nothing is placed (no slot in use, a
    // surface without a hole, no node, values that are not finite).
    bool Place(const HvVector3& point, const HvVector3& normal, uint32_t surface, HvNode* node, int32_t maximum);

    int32_t Count() const { return slots_.Count(); }
    int32_t Cursor() const { return cursor_; }
    const BulletHoleSlot& Slot(int32_t i) const { return slots_[i]; }
    // The slot whose quad this is, -1 for none.
    int32_t SlotOf(const HvGeometryNode* node) const;
    // Takes a hole off the node it hangs under, giving that reference back
    // (a quad no ring holds is then destroyed).
    static void TakeOff(HvGeometryNode* quad);

private:
    HvArray<BulletHoleSlot> slots_{16};
    int32_t cursor_ = 0;
};
