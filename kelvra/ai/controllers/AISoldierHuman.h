// IAISoldierHuman: the simulated human as its soldier controller reads and
// drives it, and the few world tests the soldier makes around it. The
// controller never reaches the human's classes directly: AISimHumanLink
// answers these from the simulation's published interfaces (the object
// manager's kind-checked lookups, ISimHuman, the human's state record), and
// the tests answer them from a hand-made human.
//
// The soldier only reads the human here and asks it for motions, flags and
// debug text; every key, facing, item and bearing change goes as an input
// message (AISoldierController::SendControls).
#pragma once

#include <cstdint>

#include "foundation/HvVector3.h"

class HvSimLevel;
class HvSimRoom;
class SimHumanState;

// One inventory slot as the weapon selector and the inventory queries see it.
struct AISoldierItem {
    enum Kind : uint8_t { kNone = 0, kFirearm = 1, kThrown = 2, kHandHeld = 3, kOther = 4 };
    struct FireMode {
        bool automatic = false;
        int32_t cartridgesPerShot = 1;
    };
    static constexpr int32_t kMaxFireModes = 4;
    static constexpr int32_t kMaxZoomSteps = 4;

    Kind kind = kNone;
    // Firearms.
    int32_t ammo = 0;            // every cartridge carried
    int32_t rounds = 0;          // cartridges in the current magazine
    int32_t magazineCapacity = 0;
    int32_t weaponType = 0;      // 1 to 6; 0 when the record says none
    bool reconPreferred = false;
    int32_t fireModeCount = 0;
    FireMode fireModes[kMaxFireModes];
    int32_t currentFireMode = 0;
    float throwValue = 0.0f;     // the catalogue entry's throw value (launchers)
    int32_t zoomSteps = 0;
    float magnification[kMaxZoomSteps] = {1.0f, 1.0f, 1.0f, 1.0f};
    // Thrown and hand-held items.
    bool flashbang = false;
    bool secondKind = false;     // a thrown item of the second kind (CountGrenadeItems)
    int32_t count = 0;
    int32_t itemClass = 0;       // the catalogue class

    bool IsFirearm() const { return kind == kFirearm; }
    bool IsThrown() const { return kind == kThrown; }
    bool HasAmmo() const { return kind == kFirearm && ammo > 0; }
};

class IAISoldierHuman {
public:
    static constexpr int32_t kNoSlot = 255;

    virtual ~IAISoldierHuman() = default;

    // ---- identity and state
    virtual int32_t GetObjectId() const = 0;
    virtual bool IsActive() = 0;
    virtual bool IsDestroyed() = 0;
    // Driven by this peer's AI (HvGameObject::IsAIControlled).
    virtual bool IsAIControlled() = 0;
    // The human's own replicated state record: keys, angles, item, field of view.
    virtual const SimHumanState* GetState() = 0;
    virtual int32_t GetCompanyNumber() = 0;
    virtual int32_t GetPlatoonNumber() = 0;
    virtual int32_t GetFireTeamNumber() = 0;

    // ---- body
    virtual HvVector3 GetWorldPosition() = 0;
    // World position to eye, the extra eye height included.
    virtual HvVector3 GetEyeOffset() = 0;
    virtual HvVector3 GetBodyForward() = 0;
    virtual HvVector3 GetVelocity() = 0;
    virtual HvVector3 GetAimPoint() = 0;
    virtual HvVector3 GetMuzzlePosition() = 0;
    virtual float GetRadius() = 0;
    virtual HvSimLevel* GetLevel() = 0;
    virtual HvSimRoom* GetRoom() = 0;
    virtual bool IsInVehicle() = 0;
    // The vehicle it rides, -1 for none.
    virtual int32_t GetVehicleId() { return -1; }
    // 0 standing, 1 crouched, 2 sitting, 3 prone.
    virtual int32_t GetStance() = 0;
    virtual int32_t GetAlertLevel() = 0;
    virtual void SetAlertLevel(int32_t level) = 0;

    // ---- motions
    virtual bool HasMotionRequest() = 0;
    virtual void RequestMotion(int32_t motion, bool held) = 0;
    virtual void ClearMotionRequests() = 0;
    virtual bool IsStanceChangeBlocked() = 0;
    // A finished turn-in-place motion in degrees (90, 180, 270), else 0; the
    // call consumes it.
    virtual int32_t TakeCompletedTurn() = 0;
    virtual int32_t GetAmbientAnimationCode() = 0;
    virtual void SetAmbientAnimationCode(int32_t code) = 0;
    virtual void PrepareAnimation(int32_t argument) = 0;

    // ---- items
    virtual int32_t GetSlotCount() = 0;
    virtual AISoldierItem GetItem(int32_t slot) = 0;
    // The slot in the hands, kNoSlot for none.
    virtual int32_t GetHeldSlot() = 0;
    virtual bool IsHoldingItem() = 0;
    virtual float GetFieldOfView() = 0;
    // The human's state 3, its two busy markers and its two weapon actions.
    virtual bool IsBusy() = 0;
    virtual bool IsWeaponActionRunning() = 0;

    // ---- flags the soldier reads or sets directly
    virtual bool GetHoldFire() = 0;
    virtual void SetHoldFire(bool on) = 0;
    virtual bool IsFreeToMove() = 0;
    virtual bool MaySidestep() = 0;
    virtual bool IsSurrendered() = 0;
    virtual void SetSurrendered() = 0;
    virtual bool IsNightVisionOn() = 0;
    virtual bool IsLowActorClass() = 0;
    virtual float GetLightLevel() = 0;
    virtual bool IsFlashProtected() = 0;
    virtual void SetCurrentTarget(int32_t objectId) = 0;
    virtual void SetDebugText(const char* text) = 0;

    // ---- touching objects: ids of what the body touches this tick
    virtual int32_t GetTouchingCount() = 0;
    virtual int32_t GetTouching(int32_t i) = 0;
    // The vehicle among the touching objects, -1 for none.
    virtual int32_t GetTouchingVehicle() = 0;

    // ---- world tests around the human
    // False when the point lies on no level; may move it inside the level.
    virtual bool ClampPointToLevel(HvVector3& point) = 0;
    virtual bool IsStraightPathBlocked(const HvVector3& from, const HvVector3& to) = 0;
    // The same test, also telling whether the way is passable only with the
    // action key pressed (it climbs over a low wall).
    virtual bool IsStraightPathBlockedPressing(const HvVector3& from, const HvVector3& to, bool& pressAction)
    {
        pressAction = false;
        return IsStraightPathBlocked(from, to);
    }
    // A sweep of the radius from one point to another; true on a hit, with
    // the radius of what was hit.
    virtual bool Sweep(const HvVector3& from, const HvVector3& to, float radius, float& hitRadius) = 0;
    // A ray through the human's room, the human ignored; true on a hit.
    virtual bool RayHits(const HvVector3& from, const HvVector3& to) = 0;

    // ---- what the fighting behaviours read; a human that cannot tell
    // answers these defaults: skill 1, no manned gun, a settled aim, no bones
    // (the aim point stands for every body part)
    // The "Weapon" attribute of the human's actor data.
    virtual int32_t GetWeaponSkill() { return 1; }
    virtual bool IsManningGun() { return false; }
    // The aim's current spread over its largest.
    virtual float GetAimSpreadRatio() { return 0.0f; }
    // A bone's world position by its number in the skeleton's list (from 1).
    virtual bool GetBonePosition(int32_t /*bone*/, HvVector3& /*out*/) { return false; }

    // ---- what the hostage and captive behaviours set and read; a human that
    // cannot tell holds no request and ignores the calls
    // Asks the server for the human's state flag (the surrendered pose).
    virtual void RequestStateFlag(bool /*on*/) {}
    // The human's second (held) motion request: a motion index, 0 for none.
    virtual void SetHeldMotion(int32_t /*motion*/) {}
    virtual int32_t GetHeldMotion() { return 0; }
    // The object id of the captive the human holds; -1 for none (the
    // simulation's humans hold none yet).
    virtual int32_t GetHeldCaptiveId() { return -1; }
};
