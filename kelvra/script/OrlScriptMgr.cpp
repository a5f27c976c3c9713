/*
 * Turns world reports, game messages, timers and area checks into queued script blocks, runs that
 * queue, and saves and restores the whole script state. Enabled blocks are filed by ActivateBlock
 * under their trigger type; an event then looks up the matching blocks and calls QueueBlock, and
 * Update or Start drains the queue with RunQueue. BeginBlock and EndBlock frame a block's run,
 * passing event values into script variables and deciding whether the block ends or is armed
 * again. The lists, maps and timers hold plain pointers or ids of blocks that live in blocks_, so
 * they have to be emptied or corrected whenever blocks are deleted. Write and Read share one fixed
 * field order, and a change to either must be made in both.
 */
#include "script/OrlScriptMgr.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <istream>
#include <ostream>
#include <sstream>

#include "data/MissionScriptBlock.h"
#include "foundation/HvConsole.h"
#include "foundation/HvLog.h"
#include "foundation/HvStreamIO.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvTypedValue.h"

namespace {

constexpr float kRadiusEpsilon = 0.000001f;
// Runs parallel to the members array in RegisterTriggerHandlers: entry i here is handled by member
// i there. Adding, removing or moving an id means doing the same in that array.
constexpr uint16_t kTriggerMessages[] = {411, 443, 430, 405, 419, 434, 418, 464, 417};

// Parameters are read whatever 32-bit integer type the sender used.
uint32_t ParamULong(HvGameMessage* message, int32_t n)
{
    return message ? message->GetParamU32(n) : 0;
}

// Keeps the same 32 bits and reads them as signed, so 0xFFFFFFFF becomes -1. A null message gives
// 0, as in ParamULong.
int32_t ParamLong(HvGameMessage* message, int32_t n)
{
    return static_cast<int32_t>(ParamULong(message, n));
}

// Script parameters are stored as 32-bit words even when they mean a float; memcpy reinterprets
// the bits without breaking the aliasing rules, where a cast would convert the number instead.
float BitsToFloat(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// A unit address packs company, platoon and team from the top byte down, so 0x01020300 is company
// 1, platoon 2, team 3. The lowest byte is not looked at here.
uint8_t CompanyByte(uint32_t a) { return static_cast<uint8_t>(a >> 24); }
uint8_t PlatoonByte(uint32_t a) { return static_cast<uint8_t>(a >> 16); }
uint8_t TeamByte(uint32_t a) { return static_cast<uint8_t>(a >> 8); }

// Sends message 212 with the result code, then message 37 with the state to move to, both
// addressed to the local player, or to player 0 without a rules manager. Each message is released
// here after posting, even when there is no router to post to.
void EndMissionNow(int32_t code)
{
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    const int8_t local = static_cast<int8_t>(rules ? rules->GetLocalPlayer() : 0);
    if (HvGameMessage* m = HvGameMessage::Create(212)) {
        m->AddParam(HvInt::Create(code));
        m->AddParam(HvInt::Create(-1));
        m->AddParam(HvStr::Create(HvString("")));
        m->SetRecipients(0);
        m->SetRecipient(local);
        if (router) router->Post(m, false);
        m->Release();
    }
    HvGameStateMgr* state = HvGameStateMgr::Existing();
    uint32_t w = 0;
    if (state) {
        // The state is pushed before it is read, and the word read here is the base of the one
        // sent in message 37.
        state->PushState();
        w = state->GetCurrentState();
    }
    if (HvGameMessage* m = HvGameMessage::Create(37)) {
        // Keeps the low 24 bits of the current state and sets the top byte to 7, so 0x06020100
        // becomes 0x07020100. Without a state manager w is 0 and the word sent is 0x07000000.
        m->AddParam(HvULong::Create((w & 0xFFFFFFu) | 0x7000000u));
        m->SetRecipients(0);
        m->SetRecipient(local);
        if (router) router->Post(m, false);
        m->Release();
    }
    if (state) state->BroadcastState(1, true, false, false, false);
}

// These objects are built during static initialisation, which makes the commands exist without any
// call from the manager. The two commands differ only in the code they hand to EndMissionNow, 1 or
// 2.
const HvConsoleCmd g_autoWin("autowin", AutoWinCommand, 0);
const HvConsoleCmd g_autoLose("autolose", AutoLoseCommand, 0);

} // namespace

void AutoWinCommand(void*, int, char**)
{
    EndMissionNow(1);
}

void AutoLoseCommand(void*, int, char**)
{
    EndMissionNow(2);
}

// Creates the manager on first use. The destructor clears s_instance, so a call after deletion
// builds a new manager rather than returning a dangling pointer.
OrlScriptMgr* OrlScriptMgr::GetInstance()
{
    if (!s_instance) s_instance = new OrlScriptMgr();
    return s_instance;
}

OrlScriptMgr::OrlScriptMgr() = default;

// Handlers and hooks go first because they refer to this object; a message arriving after the
// state is torn down would otherwise reach it.
OrlScriptMgr::~OrlScriptMgr()
{
    UnregisterTriggerHandlers();
    UnregisterManagerHooks();
    Reset();
    if (s_instance == this) s_instance = nullptr;
}

// Only the manager's own hooks are set here. The trigger handlers wait for OnStateChanged to see a
// game begin.
int32_t OrlScriptMgr::RegisterHandlers()
{
    return RegisterManagerHooks();
}

int32_t OrlScriptMgr::Initialize()
{
    return HvManager::Initialize();
}

// ---- reset and start -------------------------------------------------------------

void OrlScriptMgr::ClearGameState()
{
    // These containers only point at blocks and do not own them, so clearing them deletes nothing.
    firstUpdateBlocks_.clear();
    startBlocks_.clear();
    timerBlocks_.clear();
    for (BlockList& l : lists_) l.clear();
    for (PairList& l : pairs_) l.clear();
    timers_.clear();
    // Block timers count downwards from -1, which keeps their ids apart from the non-negative ids
    // that FireTimer looks up in lists_[2].
    nextBlockTimerId_ = -1;
    scriptTime_ = 0.0f;
    boolVariables.clear();
    intVariables.clear();
    objectVariables.clear();
    unitVariables.clear();
    areaAliases.clear();
    nextPeriodicCheck_ = 1.0f;
    std::memset(voiceUsed, 0, sizeof voiceUsed);
    pendingItemSlot = 0;
    ending = 0;
    endingDelay = 0.0f;
    endKind = 0;
    winningCompany = -1;
    winnerName = "";
    started_ = false;
    firstUpdateDone_ = false;
    eliminationDone = 0;
    announceElimination = 1;
    automaticFailure = 1;
    missionRecord_ = nullptr;
    textReferences.clear();
    tempVariableCounter_ = kTempBase;
    tempStringCounter_ = kTempBase;
}

void OrlScriptMgr::Reset()
{
    // The pointers into the program are dropped before the base class deletes the blocks they
    // refer to.
    ClearGameState();
    HvScriptMgr::Reset();
    // The callback block points into the program just deleted.
    callbackBlock_ = nullptr;
}

void OrlScriptMgr::Shutdown()
{
    Reset();
}

// Runs the type 38 blocks once, straight away rather than at the next Update. started_ is part of
// the saved state, so a game loaded after its start does not run them again; Reset clears it.
void OrlScriptMgr::Start()
{
    if (started_) return;
    BindTags();
    for (Block* block : startBlocks_) QueueBlock(block);
    RunQueue();
    started_ = true;
}

// Each byte is two characters, low half first, with 'A' to 'P' standing for 0 to 15. For "CB" the
// sum is 0x420 + 0x43 - 0x51 = 0x412, and the mask leaves 0x12. A null text gives no bytes and an
// odd last character is ignored.
std::vector<uint8_t> OrlScriptMgr::DecodeScriptText(const char* text)
{
    std::vector<uint8_t> bytes;
    if (!text) return bytes;
    const size_t n = std::strlen(text) / 2;
    bytes.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const unsigned lo = static_cast<unsigned char>(text[2 * i]);
        const unsigned hi = static_cast<unsigned char>(text[2 * i + 1]);
        bytes[i] = static_cast<uint8_t>(((hi << 4) + lo - 0x51) & 0xFF);
    }
    return bytes;
}

// The result tells only whether LoadProgram succeeded; the mission record and text references are
// set up in either case.
bool OrlScriptMgr::LoadCompiledScript(const char* text)
{
    const std::vector<uint8_t> bytes = DecodeScriptText(text);
    // Building the string from a range keeps zero bytes in the program, which a C string would cut
    // off.
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    const bool ok = LoadProgram(in);
    IOrlScriptWorld* world = IOrlScriptWorld::Existing();
    missionRecord_ = world ? world->GetMissionRecord() : nullptr;
    BuildTextReferences();
    return ok;
}

// ---- update ------------------------------------------------------------------------

void OrlScriptMgr::Update()
{
    // Script time moves only when all of these conditions hold, so timers stand still while the
    // mission is not ready, the state is a different one, or the rules manager does not report
    // group 1 for the local player.
    HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    if (!rules || !rules->IsLocalPlayerOfGroup(1)) return;
    HvGameStateMgr* state = HvGameStateMgr::Existing();
    if (!state || HvGameStateMgr::Level3(state->GetCurrentState()) != 6) return;
    IOrlScriptWorld* world = IOrlScriptWorld::Existing();
    if (!world || !world->IsMissionReady()) return;

    if (HvClock* clock = HvClock::Existing()) scriptTime_ += clock->frameTime;
    if (!firstUpdateDone_) {
        // Walking backwards while queueing at the front keeps the original order: for blocks A, B,
        // C the pushes are C, B, A, and A ends up first, ahead of anything already queued.
        for (auto it = firstUpdateBlocks_.rbegin(); it != firstUpdateBlocks_.rend(); ++it) QueueBlockFront(*it);
        firstUpdateDone_ = true;
    }
    // The list is sorted by due time, so the loop can stop at the first timer still ahead. A block
    // timer is armed again only in EndBlock, so one long frame fires it once: with a period of 1
    // due at 1, a jump to time 3 queues the block a single time.
    while (!timers_.empty() && timers_.front().due <= scriptTime_) {
        const Timer t = timers_.front();
        timers_.pop_front();
        FireTimer(t.id);
    }
    if (scriptTime_ > nextPeriodicCheck_) {
        RunPeriodicChecks();
        // Counts from the current time, not from the missed mark, so a slow frame does not cause a
        // burst of checks. A check at 1.02 puts the next one after 2.02.
        nextPeriodicCheck_ = scriptTime_ + 1.0f;
    }
    RunQueue();
    // Once an ending is under way, elimination is no longer checked, so a countdown in progress is
    // not judged again.
    if (ending) RunEndCountdown(HvClock::Existing() ? HvClock::Existing()->frameTime : 0.0f);
    else CheckElimination();
}

// Negative ids belong to a single type 1 block found through timerBlocks_. Other ids are matched
// against the first parameter of the type 2 blocks, and several blocks may wait on the same one.
void OrlScriptMgr::FireTimer(int32_t id)
{
    if (id < 0) {
        auto it = timerBlocks_.find(id);
        if (it != timerBlocks_.end()) QueueBlock(it->second);
        return;
    }
    for (Block* block : lists_[2])
        if (static_cast<int32_t>(block->params[0]) == id) QueueBlock(block);
}

// ---- timers ------------------------------------------------------------------------

float OrlScriptMgr::TimerPeriod(uint32_t bits)
{
    // The parameter holds float bits. Anything under one second is raised to one, so 0.25 becomes
    // 1 while 2.5 stays as it is.
    const float p = BitsToFloat(bits);
    // A NaN period from a damaged script is taken as the minimum too.
    return p >= 1.0f ? p : 1.0f;
}

// Keeps timers_ sorted by due time, which the loop in Update depends on. A new timer goes before
// the first strictly later one, so timers due at the same moment fire in the order they were
// scheduled.
void OrlScriptMgr::ScheduleTimer(const Timer& timer)
{
    auto it = std::find_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.due > timer.due; });
    timers_.insert(it, timer);
}

void OrlScriptMgr::CancelTimer(int32_t id)
{
    timers_.remove_if([id](const Timer& t) { return t.id == id; });
}

// ---- watch structures --------------------------------------------------------------

uint32_t OrlScriptMgr::GetTriggerParamCount(uint32_t type) const
{
    // Types 1 and 41 fall to the default, yet the code also keeps a run-time value in their
    // params[1]: the timer id or the human's id. Write and Read therefore carry that word
    // separately.
    switch (type) {
    case 15:
        return 2;
    case 4: case 5: case 6: case 7: case 16:
        return 3;
    case 0: case 3: case 20: case 21: case 22: case 23: case 24: case 25: case 33: case 38: case 39:
        return 0;
    default:
        return type <= kMaxTriggerType ? 1 : 0;
    }
}

// Returns null for a type past the limit, for types filed elsewhere (0, 1, 17, 18, 19, 38, 40) and
// for types that have no watch list. Callers must test the result before using it.
OrlScriptMgr::BlockList* OrlScriptMgr::ListOf(uint32_t type)
{
    if (type > kMaxTriggerType) return nullptr;
    switch (type) {
    case 0: case 1: case 17: case 18: case 19: case 40: case 24: case 33: case 34: case 35: case 36: case 37: case 38:
        return nullptr;
    default:
        return &lists_[type];
    }
}

OrlScriptMgr::PairList* OrlScriptMgr::PairListOf(uint32_t type)
{
    return (type == 17 || type == 18 || type == 19 || type == 40) ? &pairs_[type] : nullptr;
}

// Files an enabled block where its event will look for it. A block whose object cannot be found,
// or is of the wrong kind, is left out without an error and its event will not queue it.
void OrlScriptMgr::ActivateBlock(Block* block)
{
    IOrlScriptWorld* world = IOrlScriptWorld::Existing();
    const uint32_t type = block->triggerType;
    switch (type) {
    case 0:
        firstUpdateBlocks_.push_back(block);
        return;
    case 38:
        startBlocks_.push_back(block);
        return;
    case 1:
        // While a saved game is read this flag is off: the block already carries its saved id in
        // params[1], and the pending timer comes from the saved timer list. Scheduling here as
        // well would give the block two timers.
        if (assignNewTimers_) {
            const int32_t id = nextBlockTimerId_--;
            const float period = TimerPeriod(block->params[0]);
            // The first due time is one full period ahead: at script time 10 with a period of 2.5
            // the block is due at 12.5.
            ScheduleTimer({id, period, scriptTime_ + period});
            block->params[1] = static_cast<uint32_t>(id);
        }
        timerBlocks_[static_cast<int32_t>(block->params[1])] = block;
        return;
    case 17:
    case 18: {
        // An entry naming no existing object enters nothing: the watch needs
        // the object's game-object id.
        HvString name;
        // Types 17 and 18 name their object by a number the world turns into a name, whereas 19
        // and 40 take the name from the script's own strings.
        if (!world || !world->FindWorldObjectName(static_cast<int32_t>(block->params[0]), name)) return;
        const int32_t id = world->FindObjectByName(name.GetBuffer() ? name.GetBuffer() : "");
        if (id != -1) pairs_[type].emplace_back(id, block);
        return;
    }
    case 19:
    case 40: {
        HvString name;
        GetScriptString(static_cast<int32_t>(block->params[0]), name);
        if (!world) return;
        const int32_t id = world->FindObjectByName(name.GetBuffer() ? name.GetBuffer() : "");
        if (id == -1) return;
        const int32_t kind = world->GetObjectKind(id);
        // Type 19 accepts two object kinds and type 40 just one, so a name that resolves to
        // another kind of object enters nothing.
        const bool fits = type == 19 ? (kind == IOrlScriptWorld::kDynamicObject || kind == IOrlScriptWorld::kTarget)
                                     : kind == IOrlScriptWorld::kManipulatable;
        if (fits) pairs_[type].emplace_back(id, block);
        return;
    }
    default:
        if (BlockList* list = ListOf(type)) list->push_back(block);
        return;
    }
}

// Undoes ActivateBlock, except for types 0 and 38, which stay in their arrays until OnBlockDeleted
// removes them. For type 1 the map entry goes along with the timer, and its absence tells EndBlock
// not to arm the block again.
void OrlScriptMgr::DeactivateBlock(Block* block)
{
    const uint32_t type = block->triggerType;
    if (type == 1) {
        const int32_t id = static_cast<int32_t>(block->params[1]);
        CancelTimer(id);
        timerBlocks_.erase(id);
        return;
    }
    if (PairList* pairs = PairListOf(type)) {
        pairs->remove_if([block](const std::pair<int32_t, Block*>& p) { return p.second == block; });
        return;
    }
    if (BlockList* list = ListOf(type)) list->remove(block);
}

void OrlScriptMgr::FireList(uint32_t type)
{
    for (Block* block : lists_[type]) QueueBlock(block);
}

// The block names a variable, not an object, and its value is looked up when the event arrives. A
// variable that was never set matches nothing.
void OrlScriptMgr::FireObjectVariableList(uint32_t type, int32_t objectId)
{
    for (Block* block : lists_[type]) {
        auto it = objectVariables.find(static_cast<int32_t>(block->params[0]));
        if (it != objectVariables.end() && it->second == objectId) QueueBlock(block);
    }
}

void OrlScriptMgr::FirePairs(uint32_t type, int32_t objectId)
{
    for (const auto& p : pairs_[type])
        if (p.first == objectId) QueueBlock(p.second);
}

void OrlScriptMgr::OnPositionReport(const float position[3])
{
    for (Block* block : lists_[15]) {
        Area area;
        if (!FindArea(static_cast<int32_t>(block->params[0]), area)) continue;
        // An area without a radius of its own borrows the one given in the block. FindArea filled
        // a local copy, so the change does not reach other blocks using the area.
        if (area.kind == 0 && std::fabs(area.radius) <= kRadiusEpsilon) area.radius = BitsToFloat(block->params[1]);
        bool pass = false;
        if (area.kind == 0) {
            const float dx = position[0] - area.centre[0], dy = position[1] - area.centre[1];
            // Height counts only when the area's level is -1; otherwise the test is flat. The
            // circle's edge is outside: with radius 5 and offsets 3 and 4, 25 < 25 fails. The box
            // test below includes its edges and ignores height.
            const float dz = area.level == -1 ? position[2] - area.centre[2] : 0.0f;
            pass = dx * dx + dy * dy + dz * dz < area.radius * area.radius;
        } else {
            pass = position[0] >= area.boxMin[0] && position[0] <= area.boxMax[0] && position[1] >= area.boxMin[1] &&
                   position[1] <= area.boxMax[1];
        }
        if (pass) QueueBlock(block);
    }
}

// The world reports its events through these calls. They only queue blocks; the blocks run when
// the queue is next drained.
void OrlScriptMgr::OnDoorOpened(int32_t objectId) { FirePairs(17, objectId); }
void OrlScriptMgr::OnDoorClosed(int32_t objectId) { FirePairs(18, objectId); }
void OrlScriptMgr::OnDynamicObjectHit(int32_t objectId) { FirePairs(19, objectId); }
void OrlScriptMgr::OnManipulatableObjectEvent(int32_t objectId) { FirePairs(40, objectId); }
void OrlScriptMgr::OnEvent21() { FireList(21); }
void OrlScriptMgr::OnObjectEvent26(int32_t objectId) { FireObjectVariableList(26, objectId); }
void OrlScriptMgr::OnObjectEvent27(int32_t objectId) { FireObjectVariableList(27, objectId); }
void OrlScriptMgr::OnObjectEvent28(int32_t objectId) { FireObjectVariableList(28, objectId); }

void OrlScriptMgr::RunPeriodicChecks()
{
    // This order decides which blocks are queued first when several areas are satisfied in the
    // same check.
    static constexpr uint32_t kOrder[] = {4, 5, 16, 6, 7};
    for (uint32_t type : kOrder) {
        for (Block* block : lists_[type]) {
            const int32_t var = static_cast<int32_t>(block->params[0]);
            int32_t objectId = -1;
            uint32_t address = 0;
            // Types 4 and 7 watch a single object, while 5, 16 and 6 watch a team, platoon or
            // company address. In all of them params[0] is the variable, params[1] the area and
            // params[2] the fallback radius. An unset variable or unknown area skips the block.
            if (type == 4 || type == 7) {
                auto it = objectVariables.find(var);
                if (it == objectVariables.end()) continue;
                objectId = it->second;
            } else {
                auto it = unitVariables.find(var);
                if (it == unitVariables.end()) continue;
                address = it->second;
            }
            Area area;
            if (!FindArea(static_cast<int32_t>(block->params[1]), area)) continue;
            if (area.kind == 0 && std::fabs(area.radius) <= kRadiusEpsilon) area.radius = BitsToFloat(block->params[2]);
            bool pass = false;
            switch (type) {
            case 4: case 7: pass = IsObjectInArea(objectId, area); break;
            case 5: pass = CountTeamInArea(address, area) > 0; break;
            case 16: pass = CountPlatoonInArea(address, area) > 0; break;
            default: pass = CountCompanyInArea(address, area) > 0; break;
            }
            if (pass) QueueBlock(block);
        }
    }
}

// ---- game messages -------------------------------------------------------------------

void OrlScriptMgr::OnStateChanged(HvGameMessage* message)
{
    // Parameter 0 is the new state and parameter 1 the old one. Levels 0 and 3 count as idle, 1
    // and 2 as in game, and only a crossing between the groups acts: 0 to 1 registers the
    // handlers, 2 to 3 removes them, 1 to 2 does nothing.
    const uint8_t now = HvGameStateMgr::Level2(ParamULong(message, 0));
    const uint8_t before = HvGameStateMgr::Level2(ParamULong(message, 1));
    const bool wasIdle = before == 0 || before == 3, isIdle = now == 0 || now == 3;
    const bool wasGame = before == 1 || before == 2, isGame = now == 1 || now == 2;
    if (wasIdle && isGame) RegisterTriggerHandlers();
    else if (wasGame && isIdle) UnregisterTriggerHandlers();
}

void OrlScriptMgr::RegisterTriggerHandlers()
{
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (!router) return;
    using H = HvGameMessageHandler<OrlScriptMgr>;
    // Must stay in step with kTriggerMessages. The last three entries let messages 418, 464 and
    // 417 share one handler, which fires list 25.
    const H::Member members[] = {&OrlScriptMgr::OnHumanDown411, &OrlScriptMgr::OnMessage443,
                                 &OrlScriptMgr::OnHumanDown430, &OrlScriptMgr::OnMessage405,
                                 &OrlScriptMgr::OnMessage419,   &OrlScriptMgr::OnMessage434,
                                 &OrlScriptMgr::OnMessage417,   &OrlScriptMgr::OnMessage417,
                                 &OrlScriptMgr::OnMessage417};
    for (size_t i = 0; i < std::size(kTriggerMessages); ++i)
        router->RegisterProcessor(kTriggerMessages[i], new H(this, members[i]), 0, true);
    triggerHandlers_ = true;
}

void OrlScriptMgr::UnregisterTriggerHandlers()
{
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (!router) return;
    // Removal goes by owner, so the handler objects made during registration need not be
    // remembered.
    for (uint16_t id : kTriggerMessages) router->UnregisterProcessor(id, static_cast<const void*>(this));
    triggerHandlers_ = false;
}

void OrlScriptMgr::OnMessage443(HvGameMessage* message) { FireObjectVariableList(13, ParamLong(message, 0)); }
void OrlScriptMgr::OnMessage405(HvGameMessage* message) { FireObjectVariableList(14, ParamLong(message, 0)); }
void OrlScriptMgr::OnMessage419(HvGameMessage*) { FireList(22); }
void OrlScriptMgr::OnMessage434(HvGameMessage*) { FireList(23); }
void OrlScriptMgr::OnMessage417(HvGameMessage*) { FireList(25); }

void OrlScriptMgr::OnHumanDown411(HvGameMessage* message)
{
    HvObject* flags = message ? message->GetParam(2) : nullptr;
    // Bit 0 of the third parameter must be set for the message to count; without that parameter
    // the message is ignored.
    if (!flags || (flags->AsUChar() & 1) == 0) return;
    const int32_t human = ParamLong(message, 0);
    for (Block* block : lists_[41]) {
        // The block runs later, when the message is gone, so the human's id is parked in the
        // block. BeginBlock then copies it into the script variable named by params[0].
        block->params[1] = static_cast<uint32_t>(human);
        QueueBlock(block);
    }
    HumanDown(human, false, 8, 9, 11, 12);
}

void OrlScriptMgr::OnHumanDown430(HvGameMessage* message)
{
    HumanDown(ParamLong(message, 0), true, 29, 30, 31, 32);
}

// True when nobody but the given human is still up. That human is skipped because its own fall is
// being reported, whatever the world says of it. A team with no members counts as down, and
// without a world the answer is false.
bool OrlScriptMgr::TeamDown(int32_t c, int32_t p, int32_t t, int32_t human, bool rule430) const
{
    IOrlScriptWorld* world = IOrlScriptWorld::Existing();
    if (!world) return false;
    const int32_t n = world->GetMemberCount(c, p, t);
    for (int32_t m = 0; m < n; ++m) {
        OrlScriptMember member;
        if (!world->GetMember(c, p, t, m, member) || member.objectId == human) continue;
        // Under the 430 rule a member with flag2 set does not keep the team up; under the 411 rule
        // it does, if flag1 is set or the world calls it active.
        if (rule430 && member.flag2) continue;
        if (member.flag1 || world->IsMemberActive(member.objectId)) return false;
    }
    return true;
}

// The level sets how much of the address must match: 0 the company, 1 also the platoon, 2 also the
// team. A variable holding 0x01020300 matches company 1, platoon 2, team 4 at level 1 but not at
// level 2.
void OrlScriptMgr::FireUnitList(uint32_t type, int32_t c, int32_t p, int32_t t, int level)
{
    for (Block* block : lists_[type]) {
        auto it = unitVariables.find(static_cast<int32_t>(block->params[0]));
        if (it == unitVariables.end()) continue;
        const uint32_t a = it->second;
        bool match = CompanyByte(a) == c;
        if (level >= 1) match = match && PlatoonByte(a) == p;
        if (level >= 2) match = match && TeamByte(a) == t;
        if (match) QueueBlock(block);
    }
}

// Works outwards from the human to its team, platoon and company, and stops at the first unit that
// still has someone up. If the last member of one team falls while another team of the platoon
// stands, the team blocks fire and the platoon blocks do not.
void OrlScriptMgr::HumanDown(int32_t human, bool rule430, uint32_t objectType, uint32_t teamType,
                             uint32_t platoonType, uint32_t companyType)
{
    IOrlScriptWorld* world = IOrlScriptWorld::Existing();
    if (!world) return;
    const int32_t c = world->GetObjectCompany(human);
    const int32_t p = world->GetObjectPlatoon(human);
    // The human's team index: the fire team of its platoon that lists it.
    int32_t t = -1;
    for (int32_t i = 0, n = world->GetTeamCount(c, p); i < n && t < 0; ++i)
        for (int32_t m = 0, k = world->GetMemberCount(c, p, i); m < k; ++m) {
            OrlScriptMember member;
            if (world->GetMember(c, p, i, m, member) && member.objectId == human) {
                t = i;
                break;
            }
        }
    FireObjectVariableList(objectType, human);
    // List 10 fires for any loss in the team, even when others still stand, but only for message
    // 411.
    if (!rule430 && t >= 0) FireUnitList(10, c, p, t, 2);
    // A human that no team lists has no unit to judge, so only the blocks watching the human
    // itself were queued.
    if (t < 0 || !TeamDown(c, p, t, human, rule430)) return;
    FireUnitList(teamType, c, p, t, 2);
    for (int32_t i = 0, n = world->GetTeamCount(c, p); i < n; ++i)
        if (!TeamDown(c, p, i, human, rule430)) return;
    FireUnitList(platoonType, c, p, t, 1);
    // The walk over the whole company is skipped when no block waits for its result.
    if (lists_[companyType].empty()) return;
    for (int32_t q = 0, np = world->GetPlatoonCount(c); q < np; ++q)
        for (int32_t i = 0, n = world->GetTeamCount(c, q); i < n; ++i)
            if (!TeamDown(c, q, i, human, rule430)) return;
    FireUnitList(companyType, c, p, t, 0);
}

// ---- block runs ----------------------------------------------------------------------

void OrlScriptMgr::BeginBlock(Block* block)
{
    const uint32_t type = block->triggerType;
    if (type == 34 || (type >= 35 && type <= 37)) {
        // Event values are matched to blocks purely by order, one taken per run, so they must be
        // queued in the same order as their blocks. If none is left the variable is set to 0.
        const uint32_t value = eventValues_.empty() ? 0u : eventValues_.front();
        if (!eventValues_.empty()) eventValues_.pop_front();
        if (type == 34) objectVariables[static_cast<int32_t>(block->params[0])] = static_cast<int32_t>(value);
        else unitVariables[static_cast<int32_t>(block->params[0])] = value;
    } else if (type == 41) {
        objectVariables[static_cast<int32_t>(block->params[0])] = static_cast<int32_t>(block->params[1]);
    }
}

void OrlScriptMgr::EndBlock(Block* block)
{
    ReleaseTemporaries();
    switch (block->triggerType) {
    case 0: case 3: case 38: case 39:
        // Blocks of these types run once and are finished whatever keepBlock_ says.
        FinishBlock(block);
        return;
    case 1: {
        if (!keepBlock_) {
            FinishBlock(block);
            return;
        }
        const int32_t id = static_cast<int32_t>(block->params[1]);
        // A block that was disabled during its own run has lost its map entry and is not armed
        // again. Otherwise the next period counts from the current time: with period 2 and time
        // 10.3 it is due at 12.3, however late this run was.
        if (timerBlocks_.count(id)) {
            const float period = TimerPeriod(block->params[0]);
            ScheduleTimer({id, period, scriptTime_ + period});
        }
        return;
    }
    default:
        HvScriptMgr::EndBlock(block);
        return;
    }
}

void OrlScriptMgr::OnBlockDeleted(Block* block)
{
    // Blocks of types 0 and 38 stay in their arrays after they ran; once
    // deleted they must not be reached from there.
    std::erase(startBlocks_, block);
    std::erase(firstUpdateBlocks_, block);
    if (callbackBlock_ == block) callbackBlock_ = nullptr;
}

// ---- saved games ------------------------------------------------------------------------

void OrlScriptMgr::Write(std::ostream& out) const
{
    // Nothing in the stream labels the fields; counts precede their entries, and Read must take
    // everything in exactly this order.
    WriteLE(out, static_cast<uint32_t>(strings_.size()));
    for (const auto& [id, text] : strings_) {
        WriteLE(out, id);
        HvString::Write(out, text);
    }
    // Finished blocks are gone from the program as far as the script can tell:
    // neither they nor their queue entries are written, so a load cannot bring
    // an ended block back to life.
    std::vector<const Block*> live;
    for (const Block* block : blocks_)
        if (!block->finished) live.push_back(block);
    WriteLE(out, static_cast<uint32_t>(live.size()));
    for (const Block* block : live) {
        if (!block->Write(out, *this)) return;
        // The count is stored beside the queue itself so that Read can check one against the
        // other.
        WriteLE(out, static_cast<uint32_t>(block->queueCount));
        if (block->triggerType == 1 || block->triggerType == 41) WriteLE(out, block->params[1]);
    }
    WriteLE(out, static_cast<uint32_t>(enabledGroups_.size()));
    for (int32_t g : enabledGroups_) WriteLE(out, g);
    std::vector<uint32_t> positions;
    // Pointers mean nothing in a saved game, so each queue entry becomes an index into the live
    // blocks. With blocks A, B, C and a queue of A, C, A the positions are 0, 2, 0.
    for (const Block* entry : runQueue_) {
        auto it = std::find(live.begin(), live.end(), entry);
        if (it != live.end()) positions.push_back(static_cast<uint32_t>(it - live.begin()));
    }
    WriteLE(out, static_cast<uint32_t>(positions.size()));
    for (uint32_t p : positions) WriteLE(out, p);
    WriteLE(out, static_cast<uint32_t>(timers_.size()));
    // Timers go out in due order, which lets Read append them without sorting.
    for (const Timer& t : timers_) {
        WriteLE(out, t.id);
        WriteLE(out, t.period);
        WriteLE(out, t.due);
    }
    WriteLE(out, nextBlockTimerId_);
    WriteLE(out, scriptTime_);
    WriteLE(out, nextPeriodicCheck_);
    WriteLE(out, static_cast<uint32_t>(boolVariables.size()));
    for (const auto& [id, v] : boolVariables) {
        WriteLE(out, id);
        WriteLE(out, static_cast<uint8_t>(v ? 1 : 0));
    }
    const auto writeMap = [&out](const auto& map) {
        WriteLE(out, static_cast<uint32_t>(map.size()));
        for (const auto& [id, v] : map) {
            WriteLE(out, id);
            WriteLE(out, v);
        }
    };
    writeMap(intVariables);
    writeMap(objectVariables);
    writeMap(unitVariables);
    writeMap(areaAliases);
    for (uint8_t v : voiceUsed) WriteLE(out, v);
    WriteLE(out, ending);
    WriteLE(out, endingDelay);
    WriteLE(out, endKind);
    WriteLE(out, winningCompany);
    HvString::Write(out, winnerName);
    WriteLE(out, static_cast<uint8_t>(started_));
    WriteLE(out, static_cast<uint8_t>(firstUpdateDone_));
    WriteLE(out, eliminationDone);
    WriteLE(out, announceElimination);
    WriteLE(out, automaticFailure);
}

void OrlScriptMgr::Read(std::istream& in)
{
    Reset();
    // A cut or damaged form ends the read where it goes wrong: the stream is
    // left failed (the game's load reports it) and the state read so far
    // stays. Each field is read only when the bytes left hold it, so the read
    // stops exactly at a cut. Only a queue that contradicts the queue counts
    // drops the script whole: it would keep an ended block forever or delete
    // one that still stands in the queue.
    bool queueRead = false;
    // Leaves a usable state behind an early end: new timers are allowed again, and the record and
    // text references are rebuilt just as after a full read.
    const auto stop = [this, &in, &queueRead](const char* what) {
        if (HvLog* log = HvLog::Get()) {
            *log << "OrlScriptMgr::Read() - " << what << ", the saved script is read only up to there\n";
            log->Flush();
        }
        in.setstate(std::ios::failbit);
        assignNewTimers_ = true;
        // Queue counts not yet matched by a whole queue follow the entries read.
        if (!queueRead)
            for (Block* block : blocks_)
                block->queueCount = static_cast<int32_t>(std::count(runQueue_.begin(), runQueue_.end(), block));
        IOrlScriptWorld* world = IOrlScriptWorld::Existing();
        missionRecord_ = world ? world->GetMissionRecord() : nullptr;
        BuildTextReferences();
    };
    const auto holds = [&in](uint64_t bytes) { return HvStreamHolds(in, 1, bytes); };
    const auto count = [&in, &holds](uint32_t& n) { return holds(4) && ReadLE(in, n); };
    uint32_t n = 0;
    if (!count(n)) return stop("no string count");
    for (uint32_t i = 0; i < n; ++i) {
        int32_t id = 0;
        HvString text;
        // Eight bytes cover the id and the first four bytes of the string's own form;
        // HvString::Read deals with the rest.
        if (!holds(8) || !ReadLE(in, id) || !HvString::Read(in, text)) return stop("short string");
        strings_[id] = std::move(text);
    }
    if (!count(n)) return stop("no block count");
    // Keeps the blocks in saved order, since the queue entries below refer to them by position.
    std::vector<Block*> list;
    for (uint32_t i = 0; i < n; ++i) {
        Block* block = new Block;
        uint32_t queueCount = 0;
        if (!block->Read(in, *this) || !holds(4) || !ReadLE(in, queueCount) ||
            ((block->triggerType == 1 || block->triggerType == 41) && (!holds(4) || !ReadLE(in, block->params[1])))) {
            // The block has not joined blocks_ yet, so nothing else would delete it.
            delete block;
            return stop("bad block record");
        }
        block->queueCount = static_cast<int32_t>(queueCount);
        blocks_.push_back(block);
        list.push_back(block);
    }
    if (!count(n)) return stop("no group count");
    for (uint32_t i = 0; i < n; ++i) {
        int32_t group = 0;
        if (!holds(4) || !ReadLE(in, group)) return stop("short group");
        assignNewTimers_ = false;
        // Groups come after the blocks because enabling one files its blocks under their triggers.
        // The watch lists are not saved; they are rebuilt this way.
        EnableGroup(group);
        assignNewTimers_ = true;
    }
    if (!count(n)) return stop("no queue length");
    std::vector<int32_t> entries(list.size(), 0);
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t position = 0;
        if (!holds(4) || !ReadLE(in, position)) return stop("short queue entry");
        // A position past the end is dropped and not counted, so a block that should have had that
        // entry fails the comparison below.
        if (position >= list.size()) continue;
        runQueue_.push_back(list[position]);
        ++entries[position];
    }
    // From here the counts are compared with the complete queue, so a later stop no longer needs
    // to recount them.
    queueRead = true;
    // Positions 0, 2, 0 over three blocks give the counts 2, 0, 1, and each must equal the count
    // saved with its block.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]->queueCount != entries[i]) {
            if (HvLog* log = HvLog::Get()) {
                *log << "OrlScriptMgr::Read() - queue count does not match the queue, the saved script is refused\n";
                log->Flush();
            }
            in.setstate(std::ios::failbit);
            Reset();
            return;
        }
    if (!count(n)) return stop("no timer count");
    for (uint32_t i = 0; i < n; ++i) {
        Timer t;
        if (!holds(12) || !ReadLE(in, t.id) || !ReadLE(in, t.period) || !ReadLE(in, t.due)) return stop("short timer");
        // A NaN due time would stand before every later timer for ever.
        if (!std::isfinite(t.period) || !std::isfinite(t.due)) return stop("timer time not finite");
        timers_.push_back(t);
    }
    int32_t nextId = 0;
    float time = 0.0f, check = 0.0f;
    if (!holds(12) || !ReadLE(in, nextId) || !ReadLE(in, time) || !ReadLE(in, check)) return stop("short times");
    if (!std::isfinite(time) || !std::isfinite(check)) return stop("script time not finite");
    // The three values are taken over only once both times are known to be finite, so a bad record
    // leaves the values set by Reset.
    nextBlockTimerId_ = nextId;
    scriptTime_ = time;
    nextPeriodicCheck_ = check;
    if (!count(n)) return stop("no boolean count");
    for (uint32_t i = 0; i < n; ++i) {
        int32_t id = 0;
        uint8_t v = 0;
        if (!holds(5) || !ReadLE(in, id) || !ReadLE(in, v)) return stop("short boolean");
        boolVariables[id] = v != 0;
    }
    const auto readMap = [&in, &n, &holds, &count](auto& map) {
        if (!count(n)) return false;
        for (uint32_t i = 0; i < n; ++i) {
            int32_t id = 0;
            typename std::remove_reference_t<decltype(map)>::mapped_type v{};
            // The value size comes from the map's own type, so a map of four-byte values needs
            // eight bytes per entry.
            if (!holds(4 + sizeof v) || !ReadLE(in, id) || !ReadLE(in, v)) return false;
            map[id] = v;
        }
        return true;
    };
    if (!readMap(intVariables) || !readMap(objectVariables) || !readMap(unitVariables) || !readMap(areaAliases))
        return stop("short variables");
    // The mission-end fields are taken together: a part of them means nothing.
    uint8_t voices[3] = {}, flags[5] = {};
    uint8_t endingRead = 0;
    float delay = 0.0f;
    int32_t kind = 0, company = 0;
    HvString name;
    // The sixteen bytes are three voice marks, the ending byte, and four bytes each for delay,
    // kind and company. The name has no fixed length, so the five flags behind it are checked
    // separately.
    if (!holds(16) || !HvReadBytes(in, voices, sizeof voices) || !ReadLE(in, endingRead) || !ReadLE(in, delay) ||
        !ReadLE(in, kind) || !ReadLE(in, company) || !HvString::Read(in, name) || !holds(sizeof flags) ||
        !HvReadBytes(in, flags, sizeof flags))
        return stop("short mission-end fields");
    for (int i = 0; i < 3; ++i) voiceUsed[i] = voices[i];
    ending = endingRead;
    endingDelay = delay;
    endKind = kind;
    winningCompany = company;
    winnerName = std::move(name);
    // Restoring these two flags keeps Start and the first Update from queueing blocks that had
    // their turn before the save.
    started_ = flags[0] != 0;
    firstUpdateDone_ = flags[1] != 0;
    eliminationDone = flags[2];
    announceElimination = flags[3];
    automaticFailure = flags[4];
    IOrlScriptWorld* world = IOrlScriptWorld::Existing();
    // The record is a pointer owned elsewhere and is not saved, so it is fetched again from the
    // current world.
    missionRecord_ = world ? world->GetMissionRecord() : nullptr;
    BuildTextReferences();
}
