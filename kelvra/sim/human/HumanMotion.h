// HumanMotion: a soldier's body that moves. It owns the soldier's own motion
// manager (character models by detail level, skeleton, motion channels) and
// the bone map from the canonical bone names to that skeleton, registers the
// soldier's motion set and keeps the state of the motion selection.
//
// Rules:
// - Motions live in one table that every motion manager shares
//   (SetSharedMotionTable): the first soldier to load loads the set, every
//   later one finds each motion by name and only stores the row's flag word
//   again, so the flag word stored last for a name wins.
// - Motion indices, postures and climb kinds that come from messages or saves
//   pass the checks below before they are used; FindMotion answers null for
//   an index outside 1 to 617 or a motion the table lacks, so no caller plays
//   or reads a missing motion.
// - Memory log lines report the process's mapped memory in bytes
//   (HvMemoryLog::UsedVirtualMemory, /proc/self/statm).
// Main thread only.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "foundation/HvQuaternion.h"
#include "foundation/HvString.h"
#include "foundation/HvVector3.h"
#include "scene/animation/HvMotionPlayInfo.h"
#include "sim/human/BoneNameMap.h"

class ActorFile;
class HvMotion;
class IOrlMotionMgr;
class InventoryItem;
class OrlMotionMgr;
class SimHuman;

// The display's progress view of a soldier's longer actions (reload 1, item
// use 3, 6 and 7, bolt cycle 5, item switch 8, timed actions 0, 9 and 10,
// throw 11). The display installs one (HumanMotion::SetProgressView); without
// one the views are simply not shown.
class IHumanProgressView {
public:
    virtual ~IHumanProgressView() = default;
    // Shows (or updates) a view of the kind at the progress; answers its id.
    virtual int32_t ShowProgressView(float progress, int32_t kind) = 0;
    virtual void SetViewVisible(bool visible, int32_t id) = 0;
};

// The fixed values the motion code reads (the game constants of the motion).
struct HumanMotionConstants {
    float breathRateLow = 2.0f;
    float breathRateHigh = 4.0f;
    float breathAmplitude = 0.025f;
    float breathScaleX = 1.0f;
    float breathScaleY = 0.8f;
    float breathScaleZ = 1.0f;
    uint8_t boneScaleFlag = 0;
    int32_t deviceUseCount = 1;
    uint8_t freezeDeadBodies = 1;
    float longThrowSpeed = 25.0f;
    float shortThrowSpeed = 10.0f;
};

// The motion flag word: kind bits registered with every motion.
enum : uint32_t {
    kMotionUpright = 0x1,
    kMotionCrouched = 0x2,
    kMotionProne = 0x4,
    kMotionHeightChange = 0x8,
    kMotionProneChange = 0x10,
    kMotionOverride = 0x20,
    kMotionHitOrDeath = 0x40,
    kMotionHitReaction = 0x80,
    kMotionDeath = 0x100,
    kMotionBody = 0x200,
    kMotionEquipment = 0x400,
    kMotionHolster = 0x800,
    kMotionThrow = 0x1000,
    kMotionReload = 0x2000,
    kMotionDraw = 0x4000,
    kMotionSeated = 0x8000,
    kMotionPostureChange = 0x10000,
    kMotionSurrender = 0x20000,
    kMotionPeek = 0x40000,
    kMotionClimb = 0x80000,
    kMotionTurn = 0x100000,
    kMotionLocomotion = 0x200000,
};

// One row group of the registration table: motions first..last (indices)
// registered in segment with the key step and flag word.
struct HumanMotionRow {
    uint16_t first;
    uint16_t last;
    uint8_t segment;
    uint32_t flags;
    uint8_t keyStep;
};

class HumanMotion {
public:
    // The registration table in segment order (segments 1 to 4).
    static const HumanMotionRow kRows[];
    static const int32_t kRowCount;

    // The motion table that every soldier's motion manager uses (not owned);
    // without one no motion registers.
    static void SetSharedMotionTable(HvMotionTable* table);
    // The motion set's folder the state manager holds (the working folder's
    // before there is one); the menu soldiers load from it too.
    static HvString MotionFolder();
    static HvMotionTable* GetSharedMotionTable();

    // The checks of values that come from outside.
    static bool IsValidMotionIndex(int64_t index) { return index >= 1 && index <= 617; }
    static bool IsValidPosture(int64_t posture) { return posture >= 0 && posture <= 3; }
    static bool IsValidClimbKind(int64_t kind) { return kind >= 0 && kind <= 2; }

    // One of the 18 head and face death motions, drawn from g_HvRandom.
    static int32_t PickRandomHeadDeathMotion();

    explicit HumanMotion(SimHuman* owner);
    HumanMotion(const HumanMotion&) = delete;
    HumanMotion& operator=(const HumanMotion&) = delete;
    ~HumanMotion();

    // Models, bone map, attachment names (into the owner), scale, motion set.
    void Load(const ActorFile* actor);
    void LoadMotions();

    // The registered motion of the index, or null (outside 1..617, or the
    // shared table lacks it).
    HvMotion* FindMotion(int32_t index) const;
    // Its flag word; 0 for a motion FindMotion does not answer.
    uint32_t GetMotionFlags(int32_t index) const;

    // The spawn's posture: refused (false, nothing changed) outside 0 to 3;
    // otherwise posture takes it and the owner's state records its request.
    bool SetPosture(int32_t value);

    static HumanMotionConstants constants;
    static void SetProgressView(IHumanProgressView* view);
    static IHumanProgressView* GetProgressView();
    // The motion manager the selection drives: the own one unless a test
    // hands it another (not owned); null gives the own one back.
    void UseMotionManager(IOrlMotionMgr* mgr);
    IOrlMotionMgr& Mgr() const { return *driver; }

    // The per-frame pair (HumanMotionPose.cpp).
    void Update();
    void FinishPose();
    void TwistSpineToAim();
    void UpdateEyePoint();
    bool PeekActiveOrRecent();
    bool IntersectRay(const float ray[6], const HvQuaternion& bodyRotation, const HvVector3& bodyPosition,
                      uint32_t& bone, float& radial, HvVector3& point);
    void TwistForMountedGun();
    bool CanGripWeapon();
    void GripWeapon();

    // The body selection and its stand and movement handlers (HumanMotionBody.cpp).
    void SelectBodyMotion();
    void UpdateSpeedClass();
    void PlayStandMotion(float blendFrames);
    void PlayStandMotionDefault();
    void MoveForward();
    void MoveBackward();
    void MoveLeft();
    void MoveRight();
    void TakeForwardVelocity();
    void TakeBackwardVelocity();
    // Posture, pivot, peek, climb, fall, surrender and requested motions.
    void StartCrouch();
    void StartStand();
    void FinishPostureChange();
    void PivotLeft();
    void PivotRight();
    void Peek(int32_t side);
    void StartClimb(int32_t kind);
    void Climb();
    void Fall();
    void Surrender();
    void PlayRequestedMotion();
    void PlayRequestedMotionB();
    void CommitRequestedPosture();

    // The upper body (HumanMotionUpper.cpp).
    void SelectUpperBodyMotion();
    void Reload(int32_t weaponType);
    void SwitchItem();
    void UseBinoculars();
    bool UseItemA();
    void UseItemB();
    void CloseItemView();

    // Deaths and hit reactions (HumanMotionDeath.cpp).
    int32_t SelectDeathMotion(int32_t hitBone);
    bool IsGroundUnevenAround();
    bool CanDieRunning();
    void PlayDeath();
    void PlayHitReaction();

    // Choices (HumanMotionChoice.cpp).
    int32_t SelectUprightRifleFireMotion();
    int32_t SelectUprightRifleRecoilMotion();
    int32_t SelectCrouchedRifleFireMotion();
    int32_t SelectCrouchedRifleRecoilMotion();
    int32_t SelectUprightPistolFireMotion();
    int32_t SelectUprightPistolRecoilMotion();
    int32_t SelectCrouchedPistolFireMotion();
    int32_t SelectCrouchedPistolRecoilMotion();
    int32_t SelectHolsterMotion(int32_t& motion);
    int32_t SelectDrawMotion(uint8_t slot);
    bool SelectPeekMotion(int32_t side, int32_t& motion, float& holdFrame);
    static bool IsTurnMotion(int32_t motion);
    bool TakeTurnReport(int32_t& degrees);
    bool IsBinocularsRaiseMotion(const HvMotion* record) const;
    bool IsBinocularsHoldMotion(const HvMotion* record) const;
    bool IsUprightMotion(const HvMotion* m) const { return HasFlag(m, kMotionUpright); }
    bool IsCrouchedMotion(const HvMotion* m) const { return HasFlag(m, kMotionCrouched); }
    bool IsThrowMotion(const HvMotion* m) const { return HasFlag(m, kMotionThrow); }
    bool IsPostureChangeMotion(const HvMotion* m) const { return HasFlag(m, kMotionPostureChange); }
    bool CurrentIsOverride() const { return HasFlag(currentMotion, kMotionOverride); }
    bool CurrentIsHitOrDeath() const { return HasFlag(currentMotion, kMotionHitOrDeath); }
    bool CurrentIsHitReaction() const { return HasFlag(currentMotion, kMotionHitReaction); }
    bool CurrentIsDeath() const { return HasFlag(currentMotion, kMotionDeath); }
    bool CurrentIsPeek() const { return HasFlag(currentMotion, kMotionPeek); }
    bool LegsInLocomotion();
    bool CanReload();
    bool NeedsItemSwitch();

    // Throws, sniper fire, timed actions, pull-up, fixed gun (HumanMotionActions.cpp).
    void ThrowGrenade();
    void FireSniper();
    void DoorAction();
    void CancelDoorAction();
    int32_t RequestObjectiveAction(int32_t motion, float seconds);
    void ObjectiveAction();
    void CancelObjectiveAction();
    void PullUp(int32_t weaponType);
    void ManFixedGun();
    void StartHolster();
    void HolsterStep();
    void DrawStep();

    // The stream form (HumanMotionStream.cpp): the 66 values, then the
    // manager's state when it has a skeleton. Read checks every value and
    // changes nothing unless the whole record is sound.
    void Write(std::ostream& out) const;
    bool Read(std::istream& in);

    OrlMotionMgr* motionMgr = nullptr;
    SimHuman* owner = nullptr;
    BoneNameMap* boneMap = nullptr;
    HvVector3 moveVelocity;
    int32_t posture = 0;
    uint8_t postureChanging = 0;
    uint8_t throwRelease = 0;
    int32_t longThrow = 0;
    uint8_t throwInProgress = 0;
    uint8_t upperBodyBlocked = 0;
    float throwReleaseTime = 0.0f;
    float throwTime = 0.0f;
    float throwDuration = 0.0f;
    float throwHoldTime = 0.0f;
    uint8_t upperBodyHold = 0;
    int32_t speedClass = 1;
    HvMotion* currentMotion = nullptr;
    HvMotion* leftArmMotion = nullptr;
    HvMotion* rightArmMotion = nullptr;
    HvVector3 eyeOffset;
    uint8_t frozen = 0;
    uint8_t magazineSwapped = 0;
    uint8_t reloadActive = 0;
    int32_t reloadFrames = 0;
    float reloadTime = 0.0f;
    float reloadDuration = 0.0f;
    uint8_t reloadOnArms = 0;
    uint8_t reloadChosen = 0;
    uint8_t fullBodyBusy = 0;
    float aimYaw = 0.0f;
    float appliedPitch = 0.0f;
    float aimPitch = 0.0f;
    uint8_t switchActive = 0;
    uint8_t switchHolstering = 0;
    uint8_t switchDrawing = 0;
    int32_t spareInt = -1;
    int32_t drawMotion = 1;
    int32_t drawFrames = 0;
    int32_t holsterFrames = 0;
    float drawTime = 0.0f;
    float holsterTime = 0.0f;
    float drawDuration = 0.0f;
    float holsterDuration = 0.0f;
    uint8_t binocularsUp = 0;
    uint8_t itemUseAActive = 0;
    float itemUseATime = 0.0f;
    float itemUseADuration = 0.0f;
    uint8_t itemUseAPending = 0;
    uint8_t itemUseAPlaced = 0;
    uint8_t itemUseBActive = 0;
    float itemUseBTime = 0.0f;
    float itemUseBDuration = 0.0f;
    uint8_t itemUseBPlaced = 0;
    uint8_t itemUseBRequested = 0;
    uint8_t spareByte = 0;
    uint8_t altMotionSet = 0;
    uint8_t fireHoldActive = 0;
    float fireHoldTime = 0.0f;
    uint8_t requestedMotionPlaying = 0;
    float requestedMotionDuration = 0.0f;
    float requestedMotionTime = 0.0f;
    float spareFloat = 0.0f;
    uint8_t spareFlag = 0;
    int32_t itemViewId = -1;
    uint8_t specialWalk = 0;
    uint8_t actionARequested = 0;
    uint8_t actionAUnlock = 0;
    uint8_t actionAActive = 0;
    float actionAStart = 0.0f;
    float actionAEnd = 0.0f;
    uint8_t actionAMark = 0;
    uint8_t actionBRequested = 0;
    uint8_t actionBActive = 0;
    float actionBStart = 0.0f;
    float actionBEnd = 0.0f;
    uint8_t actionBStarted = 0;
    int32_t actionBMotion = 0;
    float actionBDuration = 0.0f;
    int32_t actionPhase = 0;
    uint8_t peeking = 0;
    int32_t climbKind = 0;
    float climbDuration = 0.0f;
    float climbTime = 0.0f;
    uint8_t falling = 0;
    uint8_t landing = 0;
    float fallTime = 0.0f;
    float fallLandDelay = 0.71666664f;
    uint8_t pullUpPlaying = 0;
    uint8_t surrendered = 0;
    uint8_t mountedMode = 0;
    uint8_t mountHolstering = 0;
    int32_t holsterMotion = 0;
    uint8_t leaveGunRequested = 0;
    uint8_t leaveGunDrawing = 0;
    uint8_t boltReady = 1;
    float boltCycleDuration = 0.0f;
    float boltCycleTime = 0.0f;
    HvQuaternion torsoAimRotation;
    uint8_t turnReported = 0;
    float breathPhase = 0.0f;
    int32_t pullUpKind = 0;
    float pullUpTimer = 0.0f;
    uint8_t hitByVehicle = 0;
    int32_t vehicleHitSide = 0;
    float peekTime = 100.0f;
    HvVector3 peekHeadStart;
    HvVector3 peekEyeStart;
    int32_t deathMotion = 0;
    float forwardRunTime = 0.0f;
    float pulseTime = 0.0f;
    float pulseDuration = 0.0f;
    uint8_t pulseActive = 0;
    uint8_t turnPending = 0;
    int32_t turnMotion = 0;
    float postureSettleTime = 0.0f;
    uint8_t eyeRising = 0;
    uint8_t eyeLowering = 0;
    float eyeHeight = 0.0f;
    float climbHeight = 0.0f;
    int32_t actionAViewKind = 0;
    // The slot an item switch takes out.
    uint8_t switchSlot = 0;

private:
    bool HasFlag(const HvMotion* m, uint32_t flag) const;
    // Helpers shared by the handlers (HumanMotionBody.cpp).
    friend struct HumanMotionAccess;
    IOrlMotionMgr* driver = nullptr;
};
