// The small choices of the motion handlers: the fire and recoil motions
// while moving, holster and draw motions with their lengths, peek motions,
// the turn report and the kind, reload and switch tests.
#include "data/InventoryItem.h"
#include "sim/human/HumanMotionShared.h"

using namespace humanmotion;

namespace {

// One moving fire or recoil table: [wounded][speed class - 1][direction],
// directions forward, backward, sidestep_left, sidestep_right; 0 is the base.
struct MovingTable {
    // Returned when there is no owner, no direction bit is set or the speed class is outside 1 to
    // 3, and in place of a zero entry.
    int32_t base;
    int16_t entry[2][3][4];
};

// Sound legs, speed class 1 and forward read entry 0, so the result is 228. A wounded leg, class 3
// and sidestep_left read 317.
constexpr MovingTable kUprightRifleFire = {228,
                                           {{{0, 273, 277, 281}, {0, 273, 277, 281}, {0, 273, 265, 279}},
                                            {{0, 325, 277, 281}, {0, 325, 277, 281}, {0, 273, 317, 279}}}};
constexpr MovingTable kUprightRifleRecoil = {253,
                                             {{{0, 0, 278, 282}, {0, 274, 278, 282}, {0, 0, 276, 280}},
                                              {{0, 316, 278, 282}, {0, 316, 278, 282}, {0, 0, 318, 280}}}};
// The sound row for speed class 3 is all zeros, so it gives 254 in every direction, while a
// wounded leg still gets its own motion there.
constexpr MovingTable kCrouchedRifleRecoil = {254,
                                              {{{266, 268, 270, 272}, {266, 268, 270, 272}, {0, 0, 0, 0}},
                                               {{320, 322, 270, 272}, {320, 322, 270, 272}, {320, 322, 270, 272}}}};
constexpr MovingTable kCrouchedRifleFire = {229,
                                            {{{275, 267, 270, 272}, {275, 275, 269, 271}, {0, 0, 0, 0}},
                                             {{319, 321, 269, 271}, {319, 321, 269, 271}, {319, 321, 270, 272}}}};
constexpr MovingTable kCrouchedPistolFire = {229,
                                             {{{292, 287, 293, 295}, {42, 42, 293, 295}, {42, 285, 289, 291}},
                                              {{42, 321, 293, 295}, {42, 321, 293, 295}, {42, 285, 289, 291}}}};
constexpr MovingTable kCrouchedPistolRecoil = {257,
                                               {{{284, 288, 294, 296}, {0, 0, 294, 296}, {0, 286, 290, 283}},
                                                {{0, 322, 294, 296}, {0, 322, 294, 296}, {0, 286, 290, 283}}}};
constexpr MovingTable kUprightPistolRecoil = {252,
                                              {{{304, 300, 310, 314}, {306, 300, 310, 314}, {302, 298, 308, 312}},
                                               {{306, 324, 330, 328}, {306, 324, 330, 328}, {304, 327, 332, 334}}}};
constexpr MovingTable kUprightPistolFire = {231,
                                            {{{303, 299, 309, 313}, {305, 299, 309, 313}, {301, 307, 297, 311}},
                                             {{305, 323, 329, 315}, {305, 323, 329, 315}, {303, 326, 331, 333}}}};

// Turns the owner's movement bits, leg wounds and speed class into one table index. Posture and
// weapon are not checked, so the caller must pick the matching table.
int32_t Moving(HumanMotion& m, const MovingTable& t)
{
    if (!m.owner) return t.base;
    const uint16_t bits = MoveBits(*m.owner);
    // The index follows the column order of the table, not the order of the tests. Forward with
    // sidestep_right gives 3, but forward with sidestep_left gives 0, because forward is tested
    // before the left side.
    int32_t dir;
    // sidestep_right, forward, backward, sidestep_left: the first set wins.
    if (bits & kSideRight) dir = 3;
    else if (bits & kForward) dir = 0;
    else if (bits & kBackward) dir = 1;
    else if (bits & kSideLeft) dir = 2;
    else return t.base;
    // Keeps speedClass - 1 within the three rows; without it a standing or unknown class would
    // read outside the array.
    if (m.speedClass < 1 || m.speedClass > 3) return t.base;
    // The right leg is asked only when the left one is sound.
    const bool wounded = m.owner->IsLeftLegWounded() || m.owner->IsRightLegWounded();
    const int32_t e = t.entry[wounded ? 1 : 0][m.speedClass - 1][dir];
    return e ? e : t.base;
}

// What HolsterOrDraw hands back: the motion to play and the length that the two Select methods
// return to their caller.
struct Choice {
    int16_t motion; // -1: drawMotion unchanged
    int16_t frames;
};

enum Posture { kUpOrCrouch, kProne, kSeated };

// Values other than 2 and 3, including ones out of range, count as upright or crouched, so the
// choice never fails on a posture.
Posture PostureGroup(int32_t posture)
{
    if (posture == 2) return kProne;
    if (posture == 3) return kSeated;
    return kUpOrCrouch;
}

// The holster (draw = false) or draw choice for an item.
Choice HolsterOrDraw(const InventoryItem* item, int32_t posture, bool alt, bool draw)
{
    const Posture p = PostureGroup(posture);
    // Serves both a missing item and, at the end, an item of none of the three kinds. Drawing
    // keeps the current drawMotion for 20 frames; holstering still has a real motion, 335.
    const Choice none = draw ? Choice{-1, 20} : Choice{335, 30};
    if (!item) return none;
    if (item->IsFirearm()) {
        const int32_t t = static_cast<const FirearmItem*>(item)->GetWeaponMotionType();
        // Only firearms treat the seated posture apart. Thrown and hand-held items fall through to
        // their upright choices when seated.
        if (p == kSeated) return draw ? Choice{-1, 20} : Choice{335, 30};
        switch (t) {
        case 0:
            if (p == kProne) return draw ? Choice{338, 50} : Choice{351, 60};
            if (draw) return alt ? Choice{366, 60} : Choice{338, 50};
            return alt ? Choice{365, 60} : Choice{337, 50};
        // These types differ from 2 and 3 in the prone pair and in the alternative holster: 368
        // for 25 frames here, 335 for 30 there. The alternative and normal draws are the same for
        // both groups.
        case 1: case 4: case 6: case 7:
            if (p == kProne) return draw ? Choice{349, 40} : Choice{348, 30};
            if (draw) return alt ? Choice{367, 40} : Choice{336, 45};
            return alt ? Choice{368, 25} : Choice{335, 30};
        case 2: case 3:
            if (p == kProne) return draw ? Choice{362, 30} : Choice{361, 30};
            if (draw) return alt ? Choice{367, 40} : Choice{336, 45};
            return Choice{335, 30};
        // One pair for upright, crouched and prone, with the alternative set ignored; seated has
        // already returned above.
        case 5:
            return draw ? Choice{341, 60} : Choice{342, 80};
        default:
            return draw ? Choice{336, 45} : Choice{335, 30};
        }
    }
    if (item->IsThrownItem()) {
        if (p == kProne) return draw ? Choice{353, 70} : Choice{356, 70};
        if (draw) return alt ? Choice{364, 50} : Choice{339, 60};
        return alt ? Choice{363, 60} : Choice{340, 42};
    }
    if (item->IsHandHeldItem()) {
        const bool prone = p == kProne;
        // The alternative set plays no part for hand-held items. Classes without a case also
        // ignore the prone posture.
        switch (ItemClass(item)) {
        case 0: return draw ? (prone ? Choice{359, 60} : Choice{343, 50}) : (prone ? Choice{360, 80} : Choice{344, 60});
        case 1: return draw ? (prone ? Choice{354, 80} : Choice{347, 50}) : (prone ? Choice{355, 80} : Choice{350, 48});
        case 2: case 5:
            return draw ? (prone ? Choice{357, 60} : Choice{345, 60}) : (prone ? Choice{358, 60} : Choice{346, 60});
        default: return draw ? Choice{336, 45} : Choice{350, 48};
        }
    }
    return none;
}

struct Turn {
    int16_t motion;
    int16_t degrees;
};
// Shared by IsTurnMotion and TakeTurnReport, so a new turn motion needs its row here for both. The
// size must match the rows: a spare row would be zero-filled and make motion 0 count as a turn.
constexpr Turn kTurns[12] = {{135, 180}, {137, 180}, {138, 180}, {139, 90},  {140, 270}, {143, 180},
                             {145, 90},  {146, 270}, {147, 180}, {150, 180}, {151, 90},  {152, 270}};

} // namespace

// This and the seven methods below only bind a table to Moving. They change no state, so they can
// be called repeatedly.
int32_t HumanMotion::SelectUprightRifleFireMotion() { return Moving(*this, kUprightRifleFire); }
int32_t HumanMotion::SelectUprightRifleRecoilMotion() { return Moving(*this, kUprightRifleRecoil); }
int32_t HumanMotion::SelectCrouchedRifleFireMotion() { return Moving(*this, kCrouchedRifleFire); }
int32_t HumanMotion::SelectCrouchedRifleRecoilMotion() { return Moving(*this, kCrouchedRifleRecoil); }
int32_t HumanMotion::SelectUprightPistolFireMotion() { return Moving(*this, kUprightPistolFire); }
int32_t HumanMotion::SelectUprightPistolRecoilMotion() { return Moving(*this, kUprightPistolRecoil); }
int32_t HumanMotion::SelectCrouchedPistolFireMotion() { return Moving(*this, kCrouchedPistolFire); }
int32_t HumanMotion::SelectCrouchedPistolRecoilMotion() { return Moving(*this, kCrouchedPistolRecoil); }

// The motion is written on every path and is never -1, since only draw choices use that value.
int32_t HumanMotion::SelectHolsterMotion(int32_t& motion)
{
    const Choice c = HolsterOrDraw(owner ? ItemInHand(*owner) : nullptr, posture, altMotionSet != 0, false);
    motion = c.motion;
    return c.frames;
}

// The motion goes into drawMotion and only the length is returned. The item comes from the given
// slot, not from the hand, because it is not held yet.
int32_t HumanMotion::SelectDrawMotion(uint8_t slot)
{
    const Choice c = HolsterOrDraw(owner ? ItemInSlot(*owner, slot) : nullptr, posture, altMotionSet != 0, true);
    // With -1 the earlier drawMotion stays in force, though the returned length is still the 20
    // frames of that choice.
    if (c.motion >= 0) drawMotion = c.motion;
    return c.frames;
}

// Picks a row by the item in hand and a column by posture. Side 1 is right and every other value
// is left. The result is the row's full flag, except for type 5 firearms and binoculars.
bool HumanMotion::SelectPeekMotion(int32_t side, int32_t& motion, float& holdFrame)
{
    const InventoryItem* item = owner ? ItemInHand(*owner) : nullptr;
    const bool right = side == 1;
    // [upright, crouched, prone, seated] left / right.
    struct Row {
        int16_t left[4], right[4];
        bool full;
    };
    // Has the same motions as kOther but a different full flag, so the two rows cannot be merged.
    static const Row kLong = {{105, 115, 134, 105}, {106, 116, 133, 106}, true};
    static const Row kPistol = {{117, 115, 127, 105}, {120, 116, 128, 106}, false};
    static const Row kFree = {{108, 113, 123, 108}, {110, 114, 122, 110}, true};
    static const Row kBinoculars = {{108, 113, 125, 105}, {110, 114, 126, 106}, false};
    static const Row kOther = {{105, 115, 134, 105}, {106, 116, 133, 106}, false};
    // Stays chosen for a missing owner, an empty hand, thrown items and hand-held items of a class
    // other than 0.
    const Row* row = &kFree;
    if (item && item->IsFirearm()) {
        const int32_t t = static_cast<const FirearmItem*>(item)->GetWeaponMotionType();
        // This type has no peek: motion 0 and a hold frame of -1 go out, and fullBodyBusy is left
        // alone.
        if (t == 5) {
            motion = 0;
            holdFrame = -1.0f;
            return false;
        }
        if (t == 0) row = &kPistol;
        else if (t >= 1 && t <= 7) {
            row = &kLong;
            // A side effect on the object, made only for types 1 to 7 without 5. Nothing in this
            // method clears it again.
            fullBodyBusy = 1;
        } else row = &kOther;
    } else if (IsHandHeld(item) && ItemClass(item) == 0) {
        row = &kBinoculars;
    }
    // An unknown posture reads the upright column instead of running past the four entries.
    const int32_t p = posture >= 0 && posture <= 3 ? posture : 0;
    motion = right ? row->right[p] : row->left[p];
    holdFrame = 60.0f;
    // The row is recognised by its address. With binoculars the answer depends on posture, and
    // only prone gives true.
    if (row == &kBinoculars) return p == 2;
    return row->full;
}

bool HumanMotion::IsTurnMotion(int32_t motion)
{
    for (const Turn& t : kTurns)
        if (t.motion == motion) return true;
    return false;
}

// Hands out a finished turn once: the pending mark is cleared on success, so the next call gives
// false until it is set again. While pulseActive holds, the report waits and nothing is lost.
bool HumanMotion::TakeTurnReport(int32_t& degrees)
{
    degrees = 0;
    bool result = false;
    if (!pulseActive && turnPending) {
        turnPending = 0;
        result = true;
    }
    // Runs whether or not a report is due, so degrees can be non-zero with a false result; callers
    // must test the result. A turnMotion of 139 gives 90, one outside the table gives 0.
    for (const Turn& t : kTurns)
        if (t.motion == turnMotion) degrees = t.degrees;
    if (result) turnReported = 1;
    return result;
}

bool HumanMotion::IsBinocularsRaiseMotion(const HvMotion* r) const
{
    return r && (r->GetName() == MotionString(369) || r->GetName() == MotionString(375));
}

bool HumanMotion::IsBinocularsHoldMotion(const HvMotion* r) const
{
    return r && (r->GetName() == MotionString(16) || r->GetName() == MotionString(377));
}

// Accepts null and answers false, which lets callers pass a current or active motion without
// testing it first.
bool HumanMotion::HasFlag(const HvMotion* m, uint32_t flag) const
{
    return m && (m->GetFlags() & flag) != 0;
}

bool HumanMotion::LegsInLocomotion()
{
    // The left thigh channel answers for both legs; without that channel the legs count as not
    // moving.
    const HvString* c = BoneChannel(*this, kLThigh);
    return c && HasFlag(Mgr().GetActiveMotion(*c), kMotionLocomotion);
}

// Each failed test returns the state of reloadActive instead of false, so a reload already running
// stays true when its request ends or the item changes.
bool HumanMotion::CanReload()
{
    if (!owner) return reloadActive != 0;
    // Either the action bit or the owner's reloadRequest is enough, and neither is cleared here.
    if (!(ActionBits(*owner) & kChangeMagazine) && !owner->reloadRequest) return reloadActive != 0;
    if (postureChanging || switchDrawing || switchHolstering || switchActive) return reloadActive != 0;
    const InventoryItem* item = ItemInHand(*owner);
    if (!item || !item->IsFirearm()) return reloadActive != 0;
    // Only the low 16 bits count: 0x10000 is treated as zero and starts no new reload, 0x10001 as
    // one.
    if ((static_cast<const FirearmItem*>(item)->GetAmmoCount() & 0xFFFF) == 0) return reloadActive != 0;
    if (ActionBits(*owner) & kUseItem) return reloadActive != 0;
    return true;
}

bool HumanMotion::NeedsItemSwitch()
{
    if (!owner) return false;
    const uint8_t* r = owner->switchRequest;
    const bool any = r[0] || r[1] || r[2] || r[3];
    // For a human not owned locally the request is followed at once, and a running switch keeps
    // the answer true. The reload and posture tests below hold back only the local one.
    if (!owner->IsLocallyOwned()) return any || switchActive;
    if (!any) return false;
    if (reloadActive || postureChanging) return false;
    if (HasFlag(currentMotion, kMotionPostureChange)) return false;
    return true;
}
