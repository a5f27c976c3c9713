// The command tests' world: a recording router that keeps every posted
// message (id, recipients, parameters), AI controllers that record the
// behaviours they are given, and a world that answers the commands' questions
// and records what they do to it.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ScriptTestEnv.h"
#include "data/SetupFileActorEntry.h"
#include "data/SetupFileCompanyEntry.h"
#include "data/SetupFilePlanEntry.h"
#include "data/SetupFilePlatoonEntry.h"
#include "data/SetupFileTeamEntry.h"
#include "foundation/HvArray.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "script/IOrlScriptController.h"

// One parameter as the test compares it: its type id and its value as text.
struct SeenParam {
    // Kept beside the text because the text alone is ambiguous: an Int 4 and a Long 4 both print
    // as "4", and only the ids 8 and 10 tell them apart.
    uint16_t type;
    std::string value;
    bool operator==(const SeenParam&) const = default;
};

// A posted message reduced to plain values at the moment of the call, so tests compare it without
// holding on to the message object. In recipients, bit n stands for player n: 0x6 is players 1 and
// 2.
struct SeenMessage {
    uint16_t id = 0;
    uint64_t recipients = 0;
    std::vector<SeenParam> params;
};

// The type id picks the cast, so each case has to name the class that reports that id. Floats go
// through %g, which turns 0.5f into "0.5" and 2.0f into "2"; expected values must be written in
// that form. An id without a case gives "?".
inline std::string ParamText(HvObject* p)
{
    // A float printed with %g takes at most 12 characters, as in -1.23457e-38, so three of them
    // with two blanks and the terminator need 39 bytes.
    char buf[96];
    switch (p->GetTypeId()) {
    case 1: return static_cast<HvBool*>(p)->value ? "true" : "false";
    case 5: return std::to_string(static_cast<HvUChar*>(p)->value);
    case 7: return std::to_string(static_cast<HvUShort*>(p)->value);
    case 8: return std::to_string(static_cast<HvInt*>(p)->value);
    case 9: return std::to_string(static_cast<HvUInt*>(p)->value);
    case 10: return std::to_string(static_cast<HvLong*>(p)->value);
    case 11: return std::to_string(static_cast<HvULong*>(p)->value);
    case 12: std::snprintf(buf, sizeof buf, "%g", static_cast<HvFloat*>(p)->value); return buf;
    case 14: {
        const float* v = static_cast<HvFloat3*>(p)->value;
        std::snprintf(buf, sizeof buf, "%g %g %g", v[0], v[1], v[2]);
        return buf;
    }
    case 17: return static_cast<HvStr*>(p)->value.CStr();
    default: return "?";
    }
}

// Keeps every message posted to it instead of delivering it.
class RecordingRouter : public HvGameMessageMgr {
public:
    RecordingRouter() : HvGameMessageMgr(600) {}
    // Takes the base type, so CommandEnv can publish its recorder here and its destructor can hand
    // env.router back through the same call.
    static void Install(HvGameMessageMgr* router) { Publish(router); }
    uint16_t GetTypeId() const override { return 28; }
    // Messages are stored in the order they are posted. The bool argument is dropped, so tests
    // cannot see how it was set.
    void Post(HvGameMessage* message, bool) override
    {
        SeenMessage s;
        s.id = message->GetId();
        s.recipients = message->GetRecipients();
        for (int32_t i = 0; i < message->GetParamCount(); ++i)
            s.params.push_back({message->GetParam(i)->GetTypeId(), ParamText(message->GetParam(i))});
        seen.push_back(s);
    }
    std::vector<uint16_t> Ids() const
    {
        std::vector<uint16_t> ids;
        for (const SeenMessage& s : seen) ids.push_back(s.id);
        return ids;
    }
    // Grows until a test clears it; tests with several phases do so in between, to index each
    // phase from 0 again.
    std::vector<SeenMessage> seen;
};

// A behaviour as a controller received it.
struct GivenBehaviour {
    std::string how; // "append" or "front"
    OrlScriptBehaviour behaviour;
};

// Serves as soldier, team and platoon controller alike. The current behaviour is at stack[0].
// Calls that change the stack, the held state, the motion or a route also leave a line in log;
// SetState, RunTeamUpdateOnce and SetPlatoonFlag do not, and are seen in state, ranOnce and
// platoonFlag.
class FakeController : public IOrlScriptController {
public:
    void ClearBehaviours() override
    {
        stack.clear();
        log.push_back("clear");
    }
    void AppendBehaviour(const OrlScriptBehaviour& b) override
    {
        stack.push_back(b);
        log.push_back("append " + std::to_string(b.type));
    }
    // The new behaviour becomes the current one and the old one waits behind it: pushing 5 onto
    // [3, 4] gives [5, 3, 4].
    void PushFrontBehaviour(const OrlScriptBehaviour& b) override
    {
        stack.insert(stack.begin(), b);
        log.push_back("front " + std::to_string(b.type));
    }
    // Removes only the front entry, which makes the next one current. On an empty stack nothing is
    // removed, but the call is still logged.
    void EndCurrentBehaviour() override
    {
        if (!stack.empty()) stack.erase(stack.begin());
        log.push_back("end");
    }
    // -1 means no behaviour at all; the captive and hostage test relies on it for a soldier that
    // got no order.
    int32_t GetCurrentBehaviourType() const override { return stack.empty() ? -1 : stack.front().type; }
    bool IsActive() const override { return active; }
    void ResetMotionRequests() override { log.push_back("motion"); }
    void ClearHeldState() override { log.push_back("held"); }
    void SetState(int32_t s) override { state = s; }
    int32_t GetMemberCount() const override { return static_cast<int32_t>(members.size()); }
    IOrlScriptController* GetMember(int32_t i) override
    {
        return i >= 0 && size_t(i) < members.size() ? members[i] : nullptr;
    }
    // Kept apart from stack, so a test can show that an order was run once and not queued.
    void RunTeamUpdateOnce(const OrlScriptBehaviour& b) override { ranOnce.push_back(b); }
    bool GetSoldierPosition(float p[3]) const override
    {
        std::memcpy(p, soldierPos, sizeof soldierPos);
        return true;
    }
    void SetPlatoonFlag(bool on) override { platoonFlag = on ? 1 : 0; }
    void StartRoute(int32_t form) override { log.push_back("route " + std::to_string(form)); }
    // Only x is logged, cut to a whole number: (12.7, 3, 0) becomes "point 12".
    void AddRoutePoint(const float p[3]) override
    {
        log.push_back("point " + std::to_string(int(p[0])));
    }
    void FinishRoute() override { log.push_back("finish"); }

    std::vector<OrlScriptBehaviour> stack;
    std::vector<std::string> log;
    std::vector<OrlScriptBehaviour> ranOnce;
    // Borrowed pointers; the opposing-force test fills them with controllers owned by
    // CommandWorld::soldiers.
    std::vector<IOrlScriptController*> members;
    bool active = true;
    int32_t state = 0;
    // -1 until the flag is first set, so "never set" differs from off (0) and on (1).
    int platoonFlag = -1;
    float soldierPos[3] = {0, 0, 0};
};

// Tests fill the containers with answers before they run a command and read the recorded effects
// afterwards. An id without an entry gets a default answer, so a test sets up only what it is
// about.
class CommandWorld : public FakeScriptWorld {
public:
    // One Create call. args holds the integer and bool parameters in the order of that function's
    // signature; file, kit and pos are filled for soldiers only.
    struct Created {
        std::string what;
        std::string name;
        std::vector<int32_t> args;
        std::string file, kit;
        float pos[3] = {0, 0, 0};
    };

    // Per-object answers.
    std::map<int32_t, int32_t> controlKind; // absent: 1 (computer)
    std::map<int32_t, int32_t> owner;
    std::set<int32_t> wounded;
    // An absent id was never touched, which is not the same as false; the damage test uses count()
    // to show that a soldier outside the team was left alone.
    std::map<int32_t, bool> damage, perception;
    std::map<int32_t, std::vector<float>> moved;
    std::set<std::pair<int32_t, int32_t>> pendingGrants;
    std::map<int32_t, int32_t> companyNumbers;
    std::set<int32_t> playerCompanies;
    bool rulesFlag = false;
    int simulationFlag = -1;
    std::map<std::string, float> soundVolumes;
    std::map<int32_t, OrlScriptLocationRecord> locationRecords;
    std::map<std::string, int32_t> roomsByName;
    std::string winner;
    bool partialDefeat = false;
    int statisticsUpdates = 0;
    std::set<std::string> dataFiles;
    HvArray<SetupFilePlanEntry> plans{4};
    std::map<uint32_t, std::unique_ptr<FakeController>> teams, platoons;
    std::map<int32_t, std::unique_ptr<FakeController>> soldiers;
    std::set<int32_t> companySoldiers; // found among their company's soldiers
    // In call order. Platoon and team calls are entered before their indices are checked, so a
    // refused call appears here too.
    std::vector<Created> created;
    std::function<bool(const float*)> usable = [](const float*) { return true; };
    int32_t nextObjectId = 1000;

    // Packs the indices one per byte from the top: (1, 0, 2) gives 0x01000200. The masks keep
    // platoon and team inside their own byte, so indices are distinct only from 0 to 255.
    static uint32_t Key(int32_t c, int32_t p, int32_t t = 0)
    {
        return (uint32_t(c) << 24) | (uint32_t(p & 0xFF) << 16) | (uint32_t(t & 0xFF) << 8);
    }
    // Creates the controller at first use, and this decides what commands find: GetTeamController
    // never creates, so it returns null for a team not asked for here first. Soldier and
    // GetSoldierController work the same way.
    FakeController& Team(int32_t c, int32_t p, int32_t t)
    {
        auto& slot = teams[Key(c, p, t)];
        if (!slot) slot = std::make_unique<FakeController>();
        return *slot;
    }
    FakeController& Soldier(int32_t id)
    {
        auto& slot = soldiers[id];
        if (!slot) slot = std::make_unique<FakeController>();
        return *slot;
    }

    bool FindLocationRecord(int32_t id, OrlScriptLocationRecord& out) const override
    {
        auto it = locationRecords.find(id);
        if (it == locationRecords.end()) return false;
        out = it->second;
        return true;
    }
    int32_t FindRoomByName(const char* name) const override
    {
        auto it = roomsByName.find(name);
        return it == roomsByName.end() ? -1 : it->second;
    }
    int32_t GetControlKind(int32_t id) const override
    {
        auto it = controlKind.find(id);
        return it == controlKind.end() ? 1 : it->second;
    }
    int32_t GetOwningPlayer(int32_t id) const override
    {
        auto it = owner.find(id);
        return it == owner.end() ? -1 : it->second;
    }
    bool IsWounded(int32_t id) const override { return wounded.count(id) != 0; }
    void SetDamageFlag(int32_t id, bool on) override { damage[id] = on; }
    void SetPerceptionFlag(int32_t id, bool on) override { perception[id] = on; }
    // Only notes the target in moved; the object's own stored position is not changed here.
    bool SetObjectPosition(int32_t id, const float p[3]) override
    {
        moved[id] = {p[0], p[1], p[2]};
        return true;
    }
    // A fixed value makes the kill message predictable; the message table expects it as Int(42).
    int32_t PickHeadDeathMotion() override { return 42; }
    bool HasPendingItemGrant(int32_t id, int32_t item) const override { return pendingGrants.count({id, item}) != 0; }
    bool GetCompanyNumber(int32_t c, int32_t& n) const override
    {
        auto it = companyNumbers.find(c);
        if (it == companyNumbers.end()) return false;
        n = it->second;
        return true;
    }
    bool IsPlayerCompany(int32_t c) const override { return playerCompanies.count(c) != 0; }
    bool GetRulesFlag() const override { return rulesFlag; }
    void SetSimulationFlag(bool on) override { simulationFlag = on; }
    bool FindSoundVolume(const char* name, float& v) const override
    {
        auto it = soundVolumes.find(name);
        if (it == soundVolumes.end()) return false;
        v = it->second;
        return true;
    }
    // Needs both a winner and a nonzero mask; otherwise name is left as it was.
    bool GetWinnerName(uint64_t mask, HvString& name) const override
    {
        if (winner.empty() || !mask) return false;
        name = winner.c_str();
        return true;
    }
    bool IsPartialDefeatAllowed() const override { return partialDefeat; }
    void UpdateShooterStatistics() override { ++statisticsUpdates; }
    bool ResolvesDataFile(const char* name) const override { return dataFiles.count(name) != 0; }
    const HvArray<SetupFilePlanEntry>* GetPlanList() const override { return &plans; }
    IOrlScriptController* GetTeamController(int32_t c, int32_t p, int32_t t) override
    {
        auto it = teams.find(Key(c, p, t));
        return it == teams.end() ? nullptr : it->second.get();
    }
    IOrlScriptController* GetPlatoonController(int32_t c, int32_t p) override
    {
        auto it = platoons.find(Key(c, p));
        return it == platoons.end() ? nullptr : it->second.get();
    }
    IOrlScriptController* GetSoldierController(int32_t id) override
    {
        auto it = soldiers.find(id);
        return it == soldiers.end() ? nullptr : it->second.get();
    }
    // Both the entry in companySoldiers and a controller in soldiers are needed; without either
    // the result is null.
    IOrlScriptController* FindCompanySoldierController(int32_t id) override
    {
        return companySoldiers.count(id) ? GetSoldierController(id) : nullptr;
    }
    // Also extends companies, so later commands find the new company by index: with company 0
    // present it becomes 1.
    bool CreateCompany(const SetupFileCompanyEntry& e, int32_t a, int32_t b) override
    {
        created.push_back({"company", e.name.CStr(), {a, b}, "", "", {0, 0, 0}});
        companies.emplace_back();
        companies.back().name = e.name.CStr();
        return true;
    }
    bool CreatePlatoon(const SetupFilePlatoonEntry& e, int32_t a, int32_t c, bool flag) override
    {
        created.push_back({"platoon", e.name.CStr(), {a, c, flag}, "", "", {0, 0, 0}});
        if (c < 0 || c >= GetCompanyCount()) return false;
        companies[c].platoons.emplace_back();
        companies[c].platoons.back().name = e.name.CStr();
        return true;
    }
    bool CreateFireTeam(const SetupFileTeamEntry& e, int32_t a, int32_t c, int32_t p, int32_t one, bool flag) override
    {
        created.push_back({"team", e.name.CStr(), {a, c, p, one, flag}, "", "", {0, 0, 0}});
        if (c < 0 || c >= GetCompanyCount() || p < 0 || size_t(p) >= companies[c].platoons.size()) return false;
        companies[c].platoons[p].teams.emplace_back();
        companies[c].platoons[p].teams.back().name = e.name.CStr();
        return true;
    }
    // Adds a real object and member as well, so later member counts include the soldier. Ids are
    // handed out from 1000 upwards, clear of the small ones tests assign by hand.
    bool CreateSoldier(const SetupFileActorEntry& e, int32_t c, int32_t p, int32_t t, int32_t m, bool flag) override
    {
        Created k{"soldier", e.name.CStr(), {c, p, t, m, flag}, e.file.CStr(), e.kit.CStr(), {0, 0, 0}};
        std::memcpy(k.pos, e.position, sizeof k.pos);
        created.push_back(k);
        const int32_t id = nextObjectId++;
        AddObject(id, e.name.CStr(), e.position[0], e.position[1], e.position[2]);
        AddMember(c, p, t, id);
        return true;
    }
    bool IsPositionUsable(const float p[3], int32_t) const override { return usable(p); }
};

// The script manager with the command world and the recording router
// published; everyone is players 0 to 3, the server player 0.
struct CommandEnv {
    // The body runs after all members exist, so these publish calls come after whatever env's
    // constructor did. Adding players 1 to 3 gives, with player 0, the mask 0xF.
    CommandEnv()
    {
        IOrlScriptWorld::Publish(&world);
        RecordingRouter::Install(&router);
        for (uint8_t p = 1; p <= 3; ++p) env.rules->AddToMask(p, 1, 1);
    }
    // Reset runs while world and router are still alive. They are destroyed before env, so env's
    // own router has to be published again first.
    ~CommandEnv()
    {
        env.mgr->Reset();
        RecordingRouter::Install(env.router);
    }
    // Pushes the words and runs the command; its result.
    bool Run(uint32_t id, const std::vector<uint32_t>& args)
    {
        // Pushed left to right, so args reads like the push lines of a listing and its last word
        // is on top of the stack.
        for (uint32_t w : args) env.mgr->PushOperand(w);
        return env.mgr->ExecuteCommand(id);
    }
    // Operands are 32-bit words and a float travels as its bit pattern, not converted: 2.0f is
    // 0x40000000. Copying the bytes avoids the undefined behaviour of reading through a cast
    // pointer.
    static uint32_t Bits(float f)
    {
        uint32_t b;
        std::memcpy(&b, &f, sizeof b);
        return b;
    }
    void String(int32_t id, const char* text) { env.mgr->Strings()[id] = text; }

    // Declared first because the initializer of mgr reads it.
    ScriptTestEnv env;
    CommandWorld world;
    RecordingRouter router;
    OrlScriptMgr* mgr = env.mgr;
};
