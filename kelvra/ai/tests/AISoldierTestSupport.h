// Helpers of the soldier-controller tests and benchmark: a hand-made human
// that takes the soldier's input messages as the simulation would (keys and
// angles into its state record), a plain team, and the links that reach them.
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "ai/OrlAIMgr.h"
#include "ai/controllers/AISoldierController.h"
#include "ai/controllers/AISoldierHuman.h"
#include "ai/controllers/AISoldierTeam.h"
#include "foundation/HvMath.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "sim/SimHumanState.h"

namespace aisoldiertest {

// One posted message reduced to plain values. The second parameter is stored in three readings,
// and Apply picks the one that suits the message id.
struct Sent {
    uint16_t id;
    int32_t object;
    bool flag;
    float value;
    int32_t number;
};

// Most getters return a public field that the test sets directly, and some give a fixed answer.
// Input comes back through World::Record, which passes each message to Apply, so a soldier that
// posts its keys and angles sees their effect in GetState on its next read.
class FakeHuman : public IAISoldierHuman {
public:
    explicit FakeHuman(int32_t id_) : id(id_) {}

    int32_t GetObjectId() const override { return id; }
    bool IsActive() override { return active; }
    bool IsDestroyed() override { return dead; }
    bool IsAIControlled() override { return aiControlled; }
    const SimHumanState* GetState() override { return &state; }
    int32_t GetCompanyNumber() override { return company; }
    int32_t GetPlatoonNumber() override { return 0; }
    int32_t GetFireTeamNumber() override { return 0; }
    HvVector3 GetWorldPosition() override { return position; }
    // An offset from the position, unlike GetAimPoint and GetMuzzlePosition, which return world
    // points; the eye is 0.1 above both.
    HvVector3 GetEyeOffset() override { return HvVector3(0.0f, 0.0f, 1.6f); }
    HvVector3 GetBodyForward() override { return state.bodyDirection; }
    HvVector3 GetVelocity() override { return state.velocity; }
    HvVector3 GetAimPoint() override { return position + HvVector3(0.0f, 0.0f, 1.5f); }
    HvVector3 GetMuzzlePosition() override { return position + HvVector3(0.0f, 0.0f, 1.5f); }
    float GetRadius() override { return 0.4f; }
    HvSimLevel* GetLevel() override { return level; }
    HvSimRoom* GetRoom() override { return nullptr; }
    bool IsInVehicle() override { return false; }
    int32_t GetStance() override { return stance; }
    int32_t GetAlertLevel() override { return alert; }
    void SetAlertLevel(int32_t level) override { alert = level; }
    // Motion 0 stands for no request, so requesting motion 0 leaves this false.
    bool HasMotionRequest() override { return requested != 0; }
    // Only the latest request is held, but motions keeps the full sequence, which
    // ClearMotionRequests does not erase.
    void RequestMotion(int32_t motion, bool held) override
    {
        requested = motion;
        requestedHeld = held;
        motions.push_back(motion);
    }
    void ClearMotionRequests() override { requested = 0; }
    bool IsStanceChangeBlocked() override { return stanceBlocked; }
    // Hands out a completed turn once: the value is cleared on reading, so a second call returns 0
    // until a test sets another.
    int32_t TakeCompletedTurn() override
    {
        const int32_t t = completedTurn;
        completedTurn = 0;
        return t;
    }
    int32_t GetAmbientAnimationCode() override { return ambientCode; }
    void SetAmbientAnimationCode(int32_t code) override { ambientCode = code; }
    void PrepareAnimation(int32_t) override {}
    int32_t GetSlotCount() override { return int32_t(items.size()); }
    // A slot outside the list gives a default item, so callers may probe negative or too large
    // slots.
    AISoldierItem GetItem(int32_t slot) override
    {
        return slot >= 0 && slot < int32_t(items.size()) ? items[size_t(slot)] : AISoldierItem{};
    }
    // A negative item index means empty hands and is reported as kNoSlot.
    int32_t GetHeldSlot() override { return state.itemIndex < 0 ? kNoSlot : state.itemIndex; }
    bool IsHoldingItem() override { return state.itemIndex >= 0; }
    float GetFieldOfView() override { return fieldOfView; }
    bool IsBusy() override { return false; }
    bool IsWeaponActionRunning() override { return false; }
    bool GetHoldFire() override { return holdFire; }
    void SetHoldFire(bool on) override { holdFire = on; }
    bool IsFreeToMove() override { return true; }
    bool MaySidestep() override { return true; }
    bool IsSurrendered() override { return surrenderedState; }
    void SetSurrendered() override { surrenderedState = true; }
    bool IsNightVisionOn() override { return false; }
    bool IsLowActorClass() override { return false; }
    float GetLightLevel() override { return 1.0f; }
    bool IsFlashProtected() override { return false; }
    void SetCurrentTarget(int32_t) override {}
    void SetDebugText(const char* text) override { debugText = text; }
    int32_t GetTouchingCount() override { return int32_t(touching.size()); }
    // Not range-checked; the index must stay below GetTouchingCount.
    int32_t GetTouching(int32_t i) override { return touching[size_t(i)]; }
    int32_t GetTouchingVehicle() override { return touchingVehicle; }
    // Moves the point by clampShift, which can stand for a correction onto the level. Off the
    // level it returns false and leaves the point as it was.
    bool ClampPointToLevel(HvVector3& p) override
    {
        if (!onLevel) return false;
        p += clampShift;
        return true;
    }
    bool IsStraightPathBlocked(const HvVector3&, const HvVector3&) override { return pathBlocked; }
    // The action key flag is filled in whether or not the path is blocked, so a test can set the
    // two independently.
    bool IsStraightPathBlockedPressing(const HvVector3&, const HvVector3&, bool& press) override
    {
        press = pathNeedsAction;
        return pathBlocked;
    }
    bool Sweep(const HvVector3&, const HvVector3&, float, float&) override { return false; }
    bool IsManningGun() override { return manningGun; }
    void RequestStateFlag(bool on) override { stateFlagRequests.push_back(on); }
    void SetHeldMotion(int32_t motion) override { heldMotion = motion; }
    int32_t GetHeldMotion() override { return heldMotion; }
    // Only the ray's end counts: it hits when that end lies less than 0.1 from a listed point
    // (0.01 squared). The start is ignored, so a ray that passes through a listed point and ends
    // farther on does not hit.
    bool RayHits(const HvVector3&, const HvVector3& to) override
    {
        for (const HvVector3& b : blockedRayEnds)
            if (to.DistanceSquared(b) < 0.01f) return true;
        return false;
    }

    // Takes one input message as the simulation would.
    void Apply(const Sent& m)
    {
        // Movement keys live in the 16-bit actionFlags. A set flag presses the key and a clear one
        // releases it; the cast is there because ~ widens its operand to int.
        const auto bit = [&](uint16_t b) {
            if (m.flag) state.actionFlags |= b; else state.actionFlags &= uint16_t(~b);
        };
        // The same for the item and action keys, which live in the 8-bit statusFlags.
        const auto action = [&](uint8_t b) {
            if (m.flag) state.statusFlags |= b; else state.statusFlags &= uint8_t(~b);
        };
        switch (m.id) {
        case 1: bit(AISoldierController::kForward); break;
        case 2: bit(AISoldierController::kBackward); break;
        case 3: bit(AISoldierController::kSidestepLeft); break;
        case 4: bit(AISoldierController::kSidestepRight); break;
        case 12: bit(AISoldierController::kRun); break;
        case 13: bit(AISoldierController::kShuffle); break;
        case 14: bit(AISoldierController::kPeekLeft); break;
        case 15: bit(AISoldierController::kPeekRight); break;
        // No key bit is stored for the stance key. Four stances wrap round, so a press at stance 3
        // gives 0, and the release changes nothing.
        case 20:
            // The human takes a press as one stance step and lets the key up.
            if (m.flag) stance = (stance + 1) % 4;
            break;
        case 7:
            // The message carries a change, not an absolute angle. A yaw of 6.2 turned by 0.2
            // gives 6.4 and wraps to about 0.117; fmod keeps the sign, so a negative yaw stays
            // negative.
            state.yaw = std::fmod(state.yaw + m.value, kHvTwoPi);
            // Facing is derived from the angles, so it is recomputed after each change; otherwise
            // the soldier would read a stale direction.
            state.ComputeFacingFromAngles();
            break;
        case 8:
            // Pitch is also a change, but it is neither wrapped nor limited here.
            state.pitch += m.value;
            state.ComputeFacingFromAngles();
            break;
        case 432: state.modeC = uint32_t(m.number); break;
        case 11: action(AISoldierController::kUseItem); break;
        case 205: action(AISoldierController::kChangeMagazine); break;
        case 204: action(AISoldierController::kNextSelective); break;
        case 18: action(AISoldierController::kPerformAction); break;
        default:
            // Ids 198 to 202 select slots 0 to 4, so 200 holds slot 2. The flag is not looked at,
            // and other ids not listed above are ignored.
            if (m.id >= 198 && m.id <= 202) state.itemIndex = int8_t(m.id - 198);
            break;
        }
    }

    // Also the key under which World finds this human, so it must be unique among the humans
    // added.
    int32_t id;
    SimHumanState state;
    HvVector3 position;
    bool active = true, dead = false, aiControlled = true, stanceBlocked = false, holdFire = false;
    bool surrenderedState = false, onLevel = true, pathBlocked = false, manningGun = false;
    HvSimLevel* level = nullptr;
    HvVector3 clampShift;
    int32_t company = 0, stance = 0, alert = 0, requested = 0, completedTurn = 0, ambientCode = 0;
    int32_t touchingVehicle = -1;
    bool pathNeedsAction = false; // the straight way is passable with the action key
    bool requestedHeld = false;
    int32_t heldMotion = 0;
    std::vector<bool> stateFlagRequests;
    float fieldOfView = SimHumanState::kDefaultFieldOfView;
    std::vector<AISoldierItem> items;
    std::vector<int32_t> motions;
    std::vector<int32_t> touching;
    // Ray ends that RayHits reports as blocked.
    std::vector<HvVector3> blockedRayEnds;
    // Only the pointer is kept, so the text must live as long as a test may read it.
    const char* debugText = "";
};

// A team without rules of its own: each answer is a field that the test fills in, and voices
// records what was played.
class FakeTeam : public IAISoldierTeam {
public:
    bool IsAutonomous() const override { return autonomous; }
    int32_t GetMovementRule() const override { return movementRule; }
    int32_t GetCombatRule() const override { return combatRule; }
    int32_t GetThreatLevel() const override { return threatLevel; }
    bool GetChatterFlag() const override { return chatter; }
    AISoldierController* GetActingLeader() const override { return leader; }
    int32_t GetMemberCount() const override { return int32_t(members.size()); }
    // Not range-checked; the index must stay below GetMemberCount.
    AISoldierController* GetMember(int32_t i) const override { return members[size_t(i)]; }
    // Set by the test and not counted from members, so the two can differ.
    int32_t CountActiveMembers() const override { return active; }
    // Keeps the voice code in order of play and drops the second argument.
    void PlayVoice(int32_t code, int32_t) override { voices.push_back(code); }

    bool autonomous = false, chatter = false;
    int32_t movementRule = kAdvance, combatRule = kAssault, threatLevel = 0, active = 0;
    AISoldierController* leader = nullptr;
    std::vector<AISoldierController*> members;
    std::vector<int32_t> voices;
};

// The world of the tests: humans and soldiers by object id, the vehicles, and
// every message the soldiers posted.
struct World {
    std::map<int32_t, FakeHuman*> humans;
    std::map<int32_t, AISoldierController*> soldiers;
    // The first vector of each pair goes out through findVehicle's first output and the second
    // through the other.
    std::map<int32_t, std::pair<HvVector3, HvVector3>> vehicles;
    std::vector<Sent> sent;
    // When false, sent stops growing, which suits long runs, but the humans still receive each
    // message.
    bool keep = true;

    // A static inside an inline function gives one shared pointer to all sources that include this
    // header, without a separate definition.
    static World*& Current()
    {
        static World* w = nullptr;
        return w;
    }
    // Takes over the message: it is released at the end whether or not a World exists or the
    // object is known, so the poster must not touch it afterwards.
    static void Record(HvGameMessage* message)
    {
        World* w = Current();
        if (w) {
            // Without a first parameter the object is -1, which matches no human unless one was
            // added under that id.
            Sent s{message->GetId(), message->GetParam(0) ? message->GetParam(0)->AsLong() : -1, false, 0.0f, 0};
            if (HvObject* v = message->GetParam(1)) {
                s.flag = v->AsBool();
                s.value = v->AsFloat();
                s.number = v->AsInt();
            }
            if (w->keep) w->sent.push_back(s);
            // Runs after the message is recorded; a message for an unknown object is kept in sent
            // but changes no state.
            auto h = w->humans.find(s.object);
            if (h != w->humans.end()) h->second->Apply(s);
        }
        message->Release();
    }
    // Gated messages are recorded like plain ones; the extra argument is dropped, so a test cannot
    // tell the two apart.
    static void RecordGated(HvGameMessage* message, uint8_t) { Record(message); }

    World()
    {
        // Set before the links go in, because they look up Current() at each call and need a World
        // there.
        Current() = this;
        AISoldierController::Links links;
        links.findHuman = [](int32_t id) -> IAISoldierHuman* {
            auto it = Current()->humans.find(id);
            return it == Current()->humans.end() ? nullptr : it->second;
        };
        links.findSoldier = [](int32_t id) -> AISoldierController* {
            auto it = Current()->soldiers.find(id);
            return it == Current()->soldiers.end() ? nullptr : it->second;
        };
        // An unknown id counts as not alive. Only the dead flag is read, so an inactive human is
        // still alive here.
        links.isAlive = [](int32_t id) {
            auto it = Current()->humans.find(id);
            return it != Current()->humans.end() && !it->second->dead;
        };
        // The outputs are written only when the vehicle is found; on false they keep the caller's
        // values.
        links.findVehicle = [](int32_t id, HvVector3& p, HvVector3& v) {
            auto it = Current()->vehicles.find(id);
            if (it == Current()->vehicles.end()) return false;
            p = it->second.first;
            v = it->second.second;
            return true;
        };
        links.post = Record;
        links.postGated = RecordGated;
        AISoldierController::SetLinks(links);
    }
    ~World()
    {
        // The default links go back in as well, since the lookups above dereference Current() and
        // would fail once it is null.
        Current() = nullptr;
        AISoldierController::SetLinks(AISoldierDefaultLinks());
    }
    // Ties the three together through the human's id. A second Add with the same id replaces the
    // first in both maps.
    void Add(AISoldierController* s, FakeHuman* h)
    {
        humans[h->id] = h;
        soldiers[h->id] = s;
        s->humanId = uint32_t(h->id);
    }
    // Swapping empties the record, so each call returns just the messages posted since the one
    // before.
    std::vector<Sent> Take()
    {
        std::vector<Sent> out;
        out.swap(sent);
        return out;
    }
};

// One tick of the game clock.
inline void Step(float dt)
{
    HvClock* clock = HvClock::GetInstance();
    // Both values move together: from 100, a step of 0.1 leaves a frame time of 0.1 and a game
    // time of 100.1. The frame time stays until the next step.
    clock->frameTime = dt;
    clock->gameTime += dt;
}

inline float Length3(const HvVector3& v) { return std::sqrt(v.LengthSquared()); }

} // namespace aisoldiertest
