// The script's 144 commands (ExecuteCommand) and the mission's end: the
// automatic ends, the elimination check and the ending countdown.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "data/MissionScriptBlock.h"
#include "data/SetupFileActorEntry.h"
#include "data/SetupFileCompanyEntry.h"
#include "data/SetupFilePlanEntry.h"
#include "data/SetupFilePlatoonEntry.h"
#include "data/SetupFileTeamEntry.h"
#include "foundation/HvConsole.h"
#include "foundation/HvLog.h"
#include "foundation/HvRandom.h"
#include "foundation/HvStrMgr.h"
#include "foundation/HvWString.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvTypedValue.h"
#include "script/IOrlScriptController.h"
#include "script/OrlPlanOrders.h"
#include "script/OrlScriptMgr.h"

namespace {

// Sent as the text id when a message carries its text as a literal, or when the string table has
// no text for the id.
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr float kTwoPi = 6.283185307178f;
// Selects the platoons that the elimination check and the casualty voice look at. The name command
// 105 gives, "_Spawned Platoon", does not begin with it.
constexpr const char* kPlatoonPrefix = "_Platoon";
constexpr const char* kAnnounceSound = "i_ui6.wav";
constexpr int32_t kMaxOpposingFiles = 1000;
constexpr int32_t kMaxTeams = 256;

// Words each command pops (push order is the row's argument order): every
// command consumes exactly these before it looks anything up.
constexpr uint8_t kArgCounts[OrlScriptMgr::kCommandCount] = {
    2, 1, 2, 2, 1, 1, 2, 2, 2, 2, // 0-9
    2, 1, 1, 0, 0, 1, 1, 1, 2, 2, // 10-19
    1, 1, 1, 3, 3, 1, 2, 2, 1, 1, // 20-29
    1, 2, 3, 3, 3, 1, 1, 1, 1, 2, // 30-39
    1, 2, 2, 1, 1, 2, 1, 1, 1, 1, // 40-49
    1, 1, 1, 1, 1, 1, 1, 1, 2, 0, // 50-59
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 60-69
    1, 1, 1, 1, 1, 1, 1, 1, 0, 0, // 70-79
    1, 0, 0, 1, 1, 1, 1, 1, 1, 1, // 80-89
    1, 5, 0, 0, 0, 2, 4, 3, 1, 2, // 90-99
    2, 1, 1, 5, 2, 2, 1, 1, 2, 2, // 100-109
    2, 2, 1, 2, 2, 1, 1, 1, 1, 2, // 110-119
    2, 2, 2, 2, 2, 2, 2, 1, 1, 1, // 120-129
    1, 1, 2, 1, 2, 2, 3, 1, 2, 2, // 130-139
    1, 1, 1, 1,                   // 140-143
};

// Operands travel as raw 32-bit words. Copying the bits turns 0x3F800000 into 1.0, where a cast
// would convert the integer's value instead.
float F(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The same bits read as signed: 0xFFFFFFFF becomes -1, which command 119 tests for.
int32_t I(uint32_t word) { return static_cast<int32_t>(word); }
// Only the low byte decides, so 0x100 is false and 0x101 is true.
bool T(uint32_t word) { return (word & 0xFF) != 0; }
// Never returns null. The pointer belongs to the string, so it must not outlive s or a change to
// it.
const char* Text(const HvString& s) { return s.GetBuffer() ? s.GetBuffer() : ""; }

// A unit address holds company, platoon and team in its three upper bytes, from the top down, with
// the low byte zero: company 2, platoon 1, team 3 is 0x02010300.
int32_t CompanyOf(uint32_t a) { return static_cast<int32_t>(a >> 24); }
int32_t PlatoonOf(uint32_t a) { return static_cast<int32_t>((a >> 16) & 0xFF); }
int32_t TeamOf(uint32_t a) { return static_cast<int32_t>((a >> 8) & 0xFF); }
// 0xFF in a field means that the address names no unit at that level: company 2 as a whole is
// 0x02FFFF00, its platoon 1 is 0x0201FF00. Level() reads these marks back, so index 255 cannot
// name a single platoon or team.
uint32_t CompanyUnit(int32_t c) { return (static_cast<uint32_t>(c) << 24) | 0xFFFF00u; }
uint32_t PlatoonUnit(int32_t c, int32_t p)
{
    return (static_cast<uint32_t>(c) << 24) | ((static_cast<uint32_t>(p) & 0xFF) << 16) | 0xFF00u;
}
uint32_t TeamUnit(int32_t c, int32_t p, int32_t t)
{
    return (static_cast<uint32_t>(c) << 24) | ((static_cast<uint32_t>(p) & 0xFF) << 16) |
           ((static_cast<uint32_t>(t) & 0xFF) << 8);
}

uint64_t Everyone() { return HvGameMessage::PlayerMask(1, 1); }
uint64_t Server() { return HvGameMessage::PlayerMask(1, 0); }
// Without a script world the mask is 0, which names no player.
uint64_t CompanyMask(int32_t c)
{
    IOrlScriptWorld* world = IOrlScriptWorld::Existing();
    return world ? world->GetCompanyPlayerMask(c, 1) : 0;
}
// The range test keeps the shift defined, since shifting a 64-bit value by a negative count or by
// 64 and more is undefined. Commands 18 and 32 take the 0 as "nobody to tell".
uint64_t PlayerBit(int32_t player) { return player >= 0 && player < 64 ? uint64_t(1) << player : 0; }

// One message built, posted once with the role-gated post for group 1, and
// released with the builder.
class Msg {
public:
    // Create may give null; the other methods then do nothing, so a chain of calls needs no test
    // between its steps.
    explicit Msg(uint16_t id) : m_(HvGameMessage::Create(id)) {}
    ~Msg()
    {
        // A temporary Msg lives to the end of its full expression, so a one-line chain is posted
        // before it is released here.
        if (m_) m_->Release();
    }
    // A copy would be a second owner and release the same message twice.
    Msg(const Msg&) = delete;
    Msg& operator=(const Msg&) = delete;

    HvGameMessage* Get() const { return m_; }
    template <class V, class X>
    Msg& Add(const X& x)
    {
        if (m_) m_->AddParam(V::Create(x));
        return *this;
    }
    // These methods fix the parameter class, which matters even where the C++ types agree: Int and
    // Long both take an int32_t but add an HvInt and an HvLong. The order of the calls is the
    // order in which parameters are added.
    Msg& Bool(bool v) { return Add<HvBool>(v); }
    Msg& UChar(uint8_t v) { return Add<HvUChar>(v); }
    Msg& UShort(uint16_t v) { return Add<HvUShort>(v); }
    Msg& Int(int32_t v) { return Add<HvInt>(v); }
    Msg& UInt(uint32_t v) { return Add<HvUInt>(v); }
    Msg& Long(int32_t v) { return Add<HvLong>(v); }
    Msg& ULong(uint32_t v) { return Add<HvULong>(v); }
    Msg& Float(float v) { return Add<HvFloat>(v); }
    Msg& Str(const char* v)
    {
        // A null text still adds a parameter, so those after it keep their places.
        if (m_) m_->AddParam(HvStr::Create(v ? v : ""));
        return *this;
    }
    Msg& F3(float x, float y, float z)
    {
        if (!m_) return *this;
        if (HvFloat3* v = HvFloat3::Create()) {
            const float f[3] = {x, y, z};
            v->Set(f);
            m_->AddParam(v);
        }
        return *this;
    }
    Msg& F3(const float p[3]) { return F3(p[0], p[1], p[2]); }
    void Post(uint64_t mask)
    {
        if (!m_) return;
        m_->SetRecipients(mask);
        // With no router the message goes nowhere and the destructor still releases it.
        if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->PostIfLocalRole(1, m_, false);
    }

private:
    HvGameMessage* m_;
};

// Gives the same parameters as PostSound with kAnnounceSound, volume 1 and a false last flag.
void PostAnnounceSound(uint64_t mask)
{
    Msg(398).F3(0, 0, 0).Bool(false).Bool(false).Float(0.0f).Str(kAnnounceSound).Float(1.0f).Bool(false).Post(mask);
}

void PostSound(const char* file, float volume, bool last, uint64_t mask)
{
    // The zero position goes with a false first flag; command 96 sends true there together with a
    // real place, so a positioned sound must be built that way and not through this helper.
    Msg(398).F3(0, 0, 0).Bool(false).Bool(false).Float(0.0f).Str(file).Float(volume).Bool(last).Post(mask);
}

// Calls f(objectId) for every member of the addressed level, in member order.
template <class Fn>
void ForTeam(IOrlScriptWorld& w, int32_t c, int32_t p, int32_t t, Fn&& f)
{
    // The count is read once before the loop, so members that f adds are not visited. f is handed
    // down as an lvalue through the levels because it is called many times.
    for (int32_t m = 0, n = w.GetMemberCount(c, p, t); m < n; ++m) {
        OrlScriptMember member;
        if (w.GetMember(c, p, t, m, member)) f(member.objectId);
    }
}
template <class Fn>
void ForPlatoon(IOrlScriptWorld& w, int32_t c, int32_t p, Fn&& f)
{
    for (int32_t t = 0, n = w.GetTeamCount(c, p); t < n; ++t) ForTeam(w, c, p, t, f);
}
template <class Fn>
void ForCompany(IOrlScriptWorld& w, int32_t c, Fn&& f)
{
    for (int32_t p = 0, n = w.GetPlatoonCount(c); p < n; ++p) ForPlatoon(w, c, p, f);
}
// The level a unit address names: 0 company, 1 platoon, 2 fire team.
int Level(uint32_t a)
{
    // The platoon must be tested first, because a company address has 0xFF in both fields and
    // would otherwise pass for a platoon: 0x02FFFF00 gives 0, 0x0201FF00 gives 1.
    if (PlatoonOf(a) == 0xFF) return 0;
    return TeamOf(a) == 0xFF ? 1 : 2;
}
template <class Fn>
void ForUnit(IOrlScriptWorld& w, uint32_t a, int level, Fn&& f)
{
    // The level comes from the caller and not from the address. Level 0 on a team's address
    // therefore reaches its whole company, whereas level 2 on a company's address asks for platoon
    // 255, team 255.
    if (level == 0) ForCompany(w, CompanyOf(a), f);
    else if (level == 1) ForPlatoon(w, CompanyOf(a), PlatoonOf(a), f);
    else ForTeam(w, CompanyOf(a), PlatoonOf(a), TeamOf(a), f);
}

// Commands 117: which console lines a mission's script may run. Mission data
// comes from mods, so only these commands and variables (compared without
// regard to case) are reached, one per line; a line that chains another
// (";") is refused whole.
constexpr const char* kConsoleAllowList[] = {"echo", "rem", "autowin", "autolose"};

} // namespace

// Judges a line by its first word alone; what follows that word is passed on unexamined. Null and
// blank lines are refused.
bool OrlScriptMgr::IsConsoleLineAllowed(const char* line)
{
    if (!line) return false;
    const std::string text(line);
    // A backquote refuses the line just as a semicolon does, wherever it stands, even inside a
    // quoted argument.
    if (text.find(';') != std::string::npos || text.find('`') != std::string::npos) return false;
    const size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return false;
    // A quote ends the name as a blank does, so echo"hi" is looked up as echo.
    const size_t end = text.find_first_of(" \t\"", begin);
    std::string name = text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    // Only the script's word is lowered, so entries added to ConsoleVariableAllowList must be in
    // lower case to match. The unsigned char parameter matters because tolower is undefined for
    // negative values other than EOF.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) { return std::tolower(ch); });
    for (const char* allowed : kConsoleAllowList)
        if (name == allowed) return true;
    for (const std::string& allowed : ConsoleVariableAllowList())
        if (name == allowed) return true;
    return false;
}

// Returns the one shared list by reference; callers extend it in place, and it is created on the
// first call.
std::vector<std::string>& OrlScriptMgr::ConsoleVariableAllowList()
{
    // Console variables a mission may set; the game adds its own at start-up.
    static std::vector<std::string> names;
    return names;
}

void OrlScriptMgr::RunConsoleLine(const char* line)
{
    const bool allowed = IsConsoleLineAllowed(line);
    // Refused lines are logged as well, and the log is flushed before the line runs, so the entry
    // is written whatever the command then does.
    if (HvLog* log = HvLog::Get()) {
        *log << "OrlScriptMgr: console line \"" << (line ? line : "") << "\" "
             << (allowed ? "run" : "refused: not on the allow-list") << "\n";
        log->Flush();
    }
    if (!allowed) return;
    if (HvConsole* console = HvConsole::GetInstance()) console->ExecuteLine(true, line);
}

// ---- mission end -------------------------------------------------------------------

void OrlScriptMgr::AnnounceAutomaticEnd(uint32_t textId, int32_t kind)
{
    Msg(505).UInt(textId).Str("").Float(3.0f).Bool(false).Bool(false).Post(Everyone());
    PostAnnounceSound(Everyone());
    Msg(454).Bool(true).Post(Everyone());
    ending = 1;
    endingDelay = 3.0f;
    endKind = kind;
}

void OrlScriptMgr::OnTimeLimitReached()
{
    // List 3 is fired even when the mission is already ending or command 82 has switched the
    // automatic failure off, so a script can react to the time limit itself.
    if (!ending && automaticFailure) AnnounceAutomaticEnd(0x2600183u, 0);
    FireList(3);
}

void OrlScriptMgr::CheckElimination()
{
    HvGameStateMgr* state = HvGameStateMgr::Existing();
    // eliminationDone lets the check succeed once; until then each call counts the soldiers
    // afresh.
    if (!state || HvGameStateMgr::Level3(state->GetCurrentState()) != 6 || eliminationDone) return;
    IOrlScriptWorld* world = IOrlScriptWorld::Existing();
    bool allDown = true, someDown = false, examined = false;
    if (world) {
        for (int32_t c = 0, nc = world->GetCompanyCount(); c < nc; ++c) {
            // A platoon takes part only when its company is flagged and its name has the prefix;
            // soldiers elsewhere neither keep the mission going nor end it.
            if (!world->IsCompanyFlagged(c)) continue;
            for (int32_t p = 0, np = world->GetPlatoonCount(c); p < np; ++p) {
                HvString name;
                if (!world->GetPlatoonName(c, p, name) || !name.StartsWith(kPlatoonPrefix)) continue;
                // One active soldier is enough to clear allDown and one inactive soldier to set
                // someDown. With three active and one inactive, allDown is false and someDown
                // true, so the mission ends only if the world allows a partial defeat.
                ForPlatoon(*world, c, p, [&](int32_t objectId) {
                    examined = true;
                    if (world->IsMemberActive(objectId)) allDown = false;
                    else someDown = true;
                });
            }
        }
        someDown = someDown && world->IsPartialDefeatAllowed();
    } else {
        someDown = false;
    }
    if (!allDown && !someDown) return;
    eliminationDone = 1;
    if (!examined) {
        // Kept as it is (missions may rely on it): nothing to examine counts as
        // every soldier down.
        if (HvLog* log = HvLog::Get()) {
            *log << "OrlScriptMgr: no soldier of a \"_Platoon\" platoon to examine, the mission ends by elimination\n";
            log->Flush();
        }
    }
    // allDown is tested first because with all soldiers down both flags can be set. Command 81
    // clears announceElimination and so stops the announcement and the countdown, but list 39
    // below is fired either way.
    if (announceElimination) AnnounceAutomaticEnd(allDown ? 0x2600184u : 0x2600185u, 2);
    FireList(39);
}

void OrlScriptMgr::RunEndCountdown(float dt)
{
    // Nothing more happens until the delay is used up: from 3 seconds with dt at 0.5, the sixth
    // call brings it to 0 and goes on.
    endingDelay -= dt;
    if (endingDelay > 0.0f) return;
    IOrlScriptWorld* world = IOrlScriptWorld::Existing();
    if (world) world->UpdateShooterStatistics();
    Msg(212).Int(endKind).Int(winningCompany).Str(Text(winnerName)).Post(Everyone());
    HvGameStateMgr* state = HvGameStateMgr::Existing();
    uint32_t w = 0;
    if (state) {
        // The current state is pushed before it is read and before the change is posted.
        state->PushState();
        w = state->GetCurrentState();
    }
    // Keeps the low 24 bits of the state word and puts 7 in the top byte: 0x01020304 becomes
    // 0x07020304. This goes to the server mask alone, while the result above goes to everyone.
    Msg(37).ULong((w & 0xFFFFFFu) | 0x7000000u).Post(Server());
    if (state) state->BroadcastState(1, true, false, false, false);
}

// ---- the commands -----------------------------------------------------------------------

bool OrlScriptMgr::FindObjectVariable(uint32_t id, int32_t& objectId) const
{
    auto it = objectVariables.find(I(id));
    if (it == objectVariables.end()) return false;
    objectId = it->second;
    return true;
}

bool OrlScriptMgr::FindUnitVariable(uint32_t id, uint32_t& address) const
{
    auto it = unitVariables.find(I(id));
    if (it == unitVariables.end()) return false;
    address = it->second;
    return true;
}

// All operands are taken off the stack before the command runs, so it stays balanced when a lookup
// fails or a command returns early. An id out of range pops nothing, since its argument count is
// unknown.
bool OrlScriptMgr::ExecuteOtherCommand(uint32_t id)
{
    // Unsigned: a negative id is above 143 too.
    if (id >= static_cast<uint32_t>(kCommandCount)) return true;
    uint32_t a[5] = {0, 0, 0, 0, 0};
    // The last argument pushed comes off first, so filling from the end puts the first one in
    // a[0]: with three arguments the order is a[2], a[1], a[0]. The array holds 5 words, the
    // largest count in the table (commands 91 and 103).
    for (int32_t i = kArgCounts[id] - 1; i >= 0; --i) a[i] = PopOperand();
    return RunCommand(id, a);
}

// False is returned only by the conditions 11 and 12 and by command 108. The rest return true even
// when a variable, object or world is absent, so a failed lookup skips one command and is not
// reported to the caller.
bool OrlScriptMgr::RunCommand(uint32_t id, const uint32_t* a)
{
    IOrlScriptWorld* world = IOrlScriptWorld::Existing();
    // obj and unt write their results here, so object and unit mean something only after the
    // matching call has returned true.
    int32_t object = -1;
    uint32_t unit = 0;
    const auto obj = [&](uint32_t var) { return FindObjectVariable(var, object); };
    const auto unt = [&](uint32_t var) { return FindUnitVariable(var, unit); };
    HvString s;

    switch (id) {
    // -- timers, variables, flow ------------------------------------------------------
    case 0: {
        const float seconds = F(a[1]);
        // Periods under one second are raised to 1; since the comparison fails for a NaN, that
        // becomes 1 as well. The first expiry is one full period after the current script time.
        const float period = seconds >= 1.0f ? seconds : 1.0f;
        ScheduleTimer({I(a[0]), period, scriptTime_ + period});
        return true;
    }
    case 1:
        CancelTimer(I(a[0]));
        return true;
    case 2:
        boolVariables[I(a[0])] = T(a[1]);
        return true;
    case 3:
        intVariables[I(a[0])] = I(a[1]);
        return true;
    case 4:
    case 5: {
        auto it = intVariables.find(I(a[0]));
        // A counter that was never set starts from 0, so a first decrement gives -1. The sum is
        // done unsigned because signed overflow would be undefined.
        const uint32_t old = it == intVariables.end() ? 0u : static_cast<uint32_t>(it->second);
        intVariables[I(a[0])] = static_cast<int32_t>(id == 4 ? old + 1u : old - 1u);
        return true;
    }
    case 6: case 7: case 8:
        // The address is copied, so a later change of the source variable does not reach the
        // target. An unset source leaves the target as it was.
        if (unt(a[1])) unitVariables[I(a[0])] = unit;
        return true;
    case 9: case 10:
        if (obj(a[1])) objectVariables[I(a[0])] = object;
        return true;
    case 11:
        return !T(a[0]);
    case 12:
        return T(a[0]);
    case 13:
        keepBlock_ = true;
        return true;
    case 14:
        keepBlock_ = false;
        return true;
    case 15:
        EnableGroup(I(a[0]));
        return true;
    case 16:
        DisableGroup(I(a[0]));
        return true;

    // -- texts and timed messages -------------------------------------------------------
    case 17: {
        Msg m(478);
        // AddTextParams returning false means there is no text to show; the message is then
        // released without being posted.
        if (AddTextParams(m.Get(), I(a[0]))) m.Post(Everyone());
        return true;
    }
    case 18:
    case 32: {
        // Command 32 has the display time as its second argument, which moves the object variable
        // from a[1] to a[2]. Objects whose control kind is 1 are passed over, as are owners
        // without a player bit.
        if (!obj(a[id == 18 ? 1 : 2]) || !world || world->GetControlKind(object) == 1) return true;
        const uint64_t mask = PlayerBit(world->GetOwningPlayer(object));
        if (!mask) return true;
        Msg m(id == 18 ? 478 : 505);
        if (!AddTextParams(m.Get(), I(a[0]))) return true;
        // Message 505 takes a time and two flags after the text parameters, message 478 takes
        // none; the order must match the other 505 messages.
        if (id == 32) m.Float(F(a[1])).Bool(false).Bool(false);
        m.Post(mask);
        return true;
    }
    case 19: {
        if (!unt(a[1])) return true;
        Msg m(478);
        // The text goes to the whole company even if the variable names only a platoon or team of
        // it.
        if (AddTextParams(m.Get(), I(a[0]))) m.Post(CompanyMask(CompanyOf(unit)));
        return true;
    }
    case 31: {
        Msg m(505);
        if (AddTextParams(m.Get(), I(a[0]))) m.Float(F(a[1])).Bool(false).Bool(false).Post(Everyone());
        return true;
    }
    case 33: {
        if (!unt(a[2])) return true;
        Msg m(505);
        if (AddTextParams(m.Get(), I(a[0])))
            m.Float(F(a[1])).Bool(false).Bool(false).Post(CompanyMask(CompanyOf(unit)));
        return true;
    }
    case 34: {
        GetScriptString(I(a[1]), s);
        // A sound without a volume record plays at full volume: a missing
        // record must not silence the cue.
        float volume = 1.0f;
        if (world) world->FindSoundVolume(Text(s), volume);
        {
            Msg m(505);
            if (AddTextParams(m.Get(), I(a[0]))) m.Float(F(a[2])).Bool(true).Bool(false).Post(Everyone());
        }
        // Posted even when the text was not, so a missing text does not silence the sound.
        PostSound(Text(s), volume, true, Everyone());
        return true;
    }

    // -- mission end ----------------------------------------------------------------------
    case 20: case 21: case 22:
        // The first end wins: a later end command changes neither the text, the kind nor the
        // remaining time.
        if (ending) return true;
        {
            Msg m(505);
            if (AddTextParams(m.Get(), I(a[0]))) {
                m.Float(3.0f).Bool(false).Bool(false).Post(Everyone());
                PostAnnounceSound(Everyone());
            }
        }
        Msg(454).Bool(true).Post(Everyone());
        ending = 1;
        endingDelay = 3.0f;
        // The kinds match the automatic ends: command 22 gives 0 like the time limit, command 21
        // gives 2 like the elimination, and command 20 gives 1.
        endKind = id == 20 ? 1 : (id == 21 ? 2 : 0);
        return true;
    case 24: {
        if (ending || !unt(a[0])) return true;
        const int32_t c = CompanyOf(unit);
        // The losers are all players outside the winning company's mask: everyone 1111 and winners
        // 0011 leaves 1100.
        const uint64_t winners = CompanyMask(c), everyone = Everyone(), losers = everyone & ~winners;
        for (int side = 0; side < 2; ++side) {
            // Side 0 uses a[1] for the winners and side 1 uses a[2] for the others. A side without
            // a text gets no sound either, but its result message below is still sent.
            const uint64_t mask = side == 0 ? winners : losers;
            Msg m(505);
            if (AddTextParams(m.Get(), I(a[1 + side]))) {
                m.Float(3.0f).Bool(false).Bool(false).Post(mask);
                PostAnnounceSound(mask);
            }
        }
        Msg(213).Int(1).Post(winners);
        Msg(213).Int(2).Post(losers);
        Msg(454).Bool(true).Post(everyone);
        ending = 1;
        endingDelay = 3.0f;
        winningCompany = c;
        winnerName = "";
        // The name is looked up from the winners' player mask now and kept until the countdown
        // sends it with message 212.
        if (world) world->GetWinnerName(winners, winnerName);
        return true;
    }
    case 124: case 125: case 126: {
        if (!unt(a[0])) return true;
        // These commands give one company its result without setting ending or the delay. Several
        // companies can thus get results before another command ends the mission.
        const int32_t c = CompanyOf(unit);
        const uint64_t mask = CompanyMask(c);
        {
            Msg m(505);
            if (AddTextParams(m.Get(), I(a[1]))) {
                m.Float(3.0f).Bool(false).Bool(false).Post(mask);
                PostAnnounceSound(mask);
            }
        }
        Msg(213).Int(id == 124 ? 1 : (id == 125 ? 2 : 0)).Post(mask);
        if (id == 124) {
            if (winningCompany == -1) {
                winningCompany = c;
                winnerName = "";
                if (world) world->GetWinnerName(mask, winnerName);
            } else {
                // A second winner: no single company won.
                winningCompany = -1;
                winnerName = "";
            }
        }
        return true;
    }
    case 81:
        // Stops only the announcement and the countdown of an elimination; CheckElimination still
        // fires list 39.
        announceElimination = 0;
        return true;
    case 82:
        automaticFailure = 0;
        return true;

    // -- objectives -------------------------------------------------------------------------
    case 54: case 55:
        Msg(id == 54 ? 435 : 436).Int(I(a[0])).Post(Everyone());
        return true;
    case 120: case 121:
        if (unt(a[1])) Msg(id == 120 ? 435 : 436).Int(I(a[0])).Post(CompanyMask(CompanyOf(unit)));
        return true;
    case 56: case 57:
        ObjectiveResult(I(a[0]), id == 56, Everyone());
        return true;
    case 122: case 123:
        if (unt(a[1])) ObjectiveResult(I(a[0]), id == 122, CompanyMask(CompanyOf(unit)));
        return true;

    // -- sounds, effects, weather ----------------------------------------------------------
    case 95:
        GetScriptString(I(a[0]), s);
        PostSound(Text(s), F(a[1]), false, Everyone());
        return true;
    case 96: {
        GetScriptString(I(a[0]), s);
        Area area;
        if (!FindArea(I(a[1]), area)) return true;
        float p[3];
        PlaceCentre(area, p);
        const float range = F(a[3]);
        // The second flag says whether a range applies: a range within 0.000001 of zero clears it,
        // although the number itself is sent in either case.
        Msg(398).F3(p).Bool(true).Bool(std::fabs(range) > 0.000001f).Float(range).Str(Text(s)).Float(F(a[2]))
            .Bool(false).Post(Everyone());
        return true;
    }
    case 97:
        PlayCasualtyVoice(a);
        return true;
    case 98: {
        OrlScriptLocationRecord loc;
        if (!world || !world->FindLocationRecord(I(a[0]), loc)) return true;
        char name[16];
        // Rooms are looked up by name, so the record's number is written out as text; a 32-bit int
        // with sign and terminator needs at most 12 characters.
        std::snprintf(name, sizeof name, "%d", loc.room);
        const int32_t room = world->FindRoomByName(name);
        if (room < 0) return true;
        // The heading is an angle in the horizontal plane, sent as a unit vector: heading 0 gives
        // (1, 0, 0).
        Msg(400).Str(loc.effect).F3(loc.position).F3(std::cos(loc.heading), std::sin(loc.heading), 0.0f)
            .UShort(static_cast<uint16_t>(room)).Post(Everyone());
        return true;
    }
    case 101:
        Msg(401).Int(I(a[0])).Float(0.5f).Float(0.5f).Post(Everyone());
        return true;
    case 135: case 136: case 137: case 138: case 139:
        AreaMarker(id, a);
        return true;

    // -- actors and objects ------------------------------------------------------------------
    case 35: case 36: case 37: case 38:
        if (world && obj(a[0])) {
            // The even ids 36 and 38 set the flag, 35 and 37 clear it.
            if (id <= 36) world->SetDamageFlag(object, id == 36);
            else world->SetPerceptionFlag(object, id == 38);
        }
        return true;
    case 66: case 67: case 68: case 69: case 70: case 71:
    case 72: case 73: case 74: case 75: case 76: case 77: {
        if (!world || !unt(a[0])) return true;
        // The twelve ids are six for damage followed by six for perception, in pairs of clear and
        // set going from team to company. Id 70 is step 4: company level, clear, damage. Id 75 is
        // step 9: platoon level, set, perception.
        const int step = static_cast<int>(id - 66);
        const int level = 2 - (step % 6) / 2; // team, platoon, company
        const bool set = step % 2 == 1, damage = step < 6;
        ForUnit(*world, unit, level, [&](int32_t o) {
            if (damage) world->SetDamageFlag(o, set);
            else world->SetPerceptionFlag(o, set);
        });
        return true;
    }
    case 39: {
        Area area;
        if (!FindArea(I(a[1]), area) || !world || !obj(a[0])) return true;
        const int32_t kind = world->GetObjectKind(object);
        // Only humans and vehicles are moved; other kinds of object stay in place.
        if (kind != IOrlScriptWorld::kHuman && kind != IOrlScriptWorld::kVehicle) return true;
        float p[3];
        PlaceCentre(area, p);
        world->SetObjectPosition(object, p);
        return true;
    }
    case 40:
        if (obj(a[0]))
            Msg(411).Long(object).UChar(7).UChar(3).F3(0, 0, 0).F3(1.0f, 0, 0)
                .Int(world ? world->PickHeadDeathMotion() : 0).Post(Everyone());
        return true;
    case 41:
        GetScriptString(I(a[1]), s);
        return true;
    case 42:
        GetScriptString(I(a[1]), s);
        if (obj(a[0])) Msg(448).Long(object).Str(Text(s)).Post(Everyone());
        return true;
    case 43: case 44: {
        const uint16_t mid = id == 43 ? 336 : 335;
        // An object variable takes precedence; the same id is tried as a unit variable only when
        // no object has it. Objects and units have separate maps, so one id may exist in both.
        if (obj(a[0])) Msg(mid).Long(object).Post(Everyone());
        else if (world && unt(a[0]))
            ForUnit(*world, unit, Level(unit), [&](int32_t o) { Msg(mid).Long(o).Post(Everyone()); });
        return true;
    }
    case 45:
        if (unt(a[0])) Msg(460).ULong(static_cast<uint32_t>(CompanyOf(unit))).Int(I(a[1])).Post(Everyone());
        return true;
    case 46: case 47: {
        int32_t number = 0;
        // Reads the present number and posts the finished new one, in the same message that
        // command 45 uses for a number given by the script.
        if (world && unt(a[0]) && world->GetCompanyNumber(CompanyOf(unit), number))
            Msg(460).ULong(static_cast<uint32_t>(CompanyOf(unit))).Int(id == 46 ? number + 1 : number - 1)
                .Post(Everyone());
        return true;
    }
    case 50: case 53: case 128: case 129: {
        GetScriptString(I(a[0]), s);
        const int32_t o = world ? world->FindObjectByName(Text(s)) : -1;
        // -1 also stands for a null world, so from here on world can be used without a test.
        if (o == -1) return true;
        // Command 50 acts on targets alone; 53, 128 and 129 take an object of any kind.
        if (id == 50 && world->GetObjectKind(o) != IOrlScriptWorld::kTarget) return true;
        const uint16_t mid = id == 50 ? 427 : id == 53 ? 429 : id == 128 ? 336 : 335;
        Msg(mid).Long(o).Post(Everyone());
        return true;
    }
    case 127:
        if (obj(a[0])) Msg(429).Long(object).Post(Everyone());
        return true;
    case 80:
        if (obj(a[0])) Msg(446).Long(object).Post(Everyone());
        return true;
    case 142: case 143:
        if (obj(a[0])) Msg(465).Long(object).Bool(id == 142).Post(Everyone());
        return true;
    case 51: case 52: case 140: case 141: {
        HvString name;
        // Two steps lead to the door: the script's id gives an object name, and the name gives the
        // object. Anything that is not a door is ignored.
        if (!world || !world->FindWorldObjectName(I(a[0]), name)) return true;
        const int32_t door = world->FindObjectByName(Text(name));
        if (door == -1 || world->GetObjectKind(door) != IOrlScriptWorld::kDoor) return true;
        const bool open = world->IsDoorOpen(door);
        // Command 52 acts on an open door, the other three on a closed one. A door already in the
        // wrong state for the command gets no message.
        if (id == 52 ? !open : open) return true;
        const uint16_t mid = id == 51 ? 457 : id == 52 ? 423 : 462;
        Msg(mid).Long(door).Long(-1).Bool(id == 51 || id == 140).Post(Everyone());
        return true;
    }
    case 58:
        pendingItemSlot = I(a[0]);
        if (obj(a[1])) GiveItem(object, I(a[0]));
        return true;
    case 99: case 100:
        pendingItemSlot = I(a[0]);
        // Command 99 reaches the members of one team, 100 those of the whole platoon. GiveItem
        // decides for each soldier separately, so those who already hold something in the slot are
        // passed over.
        if (world && unt(a[1])) ForUnit(*world, unit, id == 99 ? 2 : 1, [&](int32_t o) { GiveItem(o, I(a[0])); });
        return true;
    case 78: case 79: {
        const bool flag = world && world->GetRulesFlag();
        // Posted only when it changes something: 78 needs the flag clear, 79 needs it set. Without
        // a world the flag counts as clear.
        if (id == 78 ? !flag : flag) Msg(445).Bool(id == 78).Post(Everyone());
        return true;
    }
    case 91:
        Msg(381).Bool(true).UInt(a[0]).UInt(a[1]).UInt(a[2]).Float(F(a[3])).Float(F(a[4])).Post(Everyone());
        return true;
    case 92:
        Msg(381).Bool(false).Int(0).Int(0).Int(0).Float(0.0f).Float(0.0f).Post(Everyone());
        return true;
    case 93: case 94:
        if (world) world->SetSimulationFlag(id == 93);
        return true;
    case 102:
        Msg(113).Float(F(a[0])).Post(Everyone());
        return true;
    case 130:
        GetScriptString(I(a[0]), s);
        Msg(214).Str(Text(s)).Post(Everyone());
        return true;

    // -- AI orders --------------------------------------------------------------------------------
    case 26: {
        if (!world || !unt(a[1])) return true;
        IOrlScriptController* team = world->GetTeamController(CompanyOf(unit), PlatoonOf(unit), TeamOf(unit));
        // The plan is checked first because AssignTeamPlan empties the stacks before its own
        // lookup; without this test an unknown id would cancel the team's present orders.
        if (team && HasPlan(I(a[0]))) AssignTeamPlan(*team, world->GetPlanList(), I(a[0]));
        return true;
    }
    case 27: {
        if (!world || !obj(a[1])) return true;
        IOrlScriptController* soldier = world->FindCompanySoldierController(object);
        // A soldier's plan is built as a one-member team's would be.
        if (soldier && HasPlan(I(a[0]))) AssignTeamPlan(*soldier, world->GetPlanList(), I(a[0]));
        return true;
    }
    case 29:
        // Clears the team's own stack only; the members' stacks are left alone here, unlike when a
        // plan is assigned.
        if (world && unt(a[0]))
            if (IOrlScriptController* team = world->GetTeamController(CompanyOf(unit), PlatoonOf(unit), TeamOf(unit)))
                team->ClearBehaviours();
        return true;
    case 30:
        if (world && obj(a[0]))
            if (IOrlScriptController* soldier = world->FindCompanySoldierController(object)) soldier->ClearBehaviours();
        return true;
    case 62: case 63: case 64: case 65: {
        if (!world) return true;
        const auto flee = [&](int32_t o) {
            IOrlScriptController* soldier = world->GetSoldierController(o);
            if (!soldier) return;
            // The old behaviours go first, so fleeing is the sole entry on the stack when the
            // state is changed.
            soldier->ClearBehaviours();
            OrlScriptBehaviour b;
            b.type = OrlScriptBehaviour::kFlee;
            b.value = 6;
            soldier->PushFrontBehaviour(b);
            soldier->SetState(4);
        };
        if (id == 62) {
            if (obj(a[0])) flee(object);
        } else if (unt(a[0])) {
            // 63 addresses a team, 64 a platoon and 65 a company, whatever level the variable's
            // address names.
            ForUnit(*world, unit, id == 65 ? 0 : (id == 64 ? 1 : 2), flee);
        }
        return true;
    }
    case 83: case 84: case 85: case 86: case 87: case 88: case 89: case 90: {
        if (!world) return true;
        // Ids 83 to 86 are for captives and 87 to 90 for hostages. Within each four, the first
        // pair takes one soldier and the second pair a team; the odd id starts the behaviour and
        // the even one ends it.
        const bool captive = id <= 86;
        const int32_t type = captive ? OrlScriptBehaviour::kCaptive : OrlScriptBehaviour::kHostage;
        const bool start = id == 83 || id == 85 || id == 87 || id == 89;
        const auto apply = [&](int32_t o) {
            IOrlScriptController* soldier = world->GetSoldierController(o);
            if (!soldier || !soldier->IsActive()) return;
            // Starting twice leaves the running behaviour alone. Ending works only if the current
            // behaviour is of the same type, so command 88 does not release a soldier made captive
            // by 83.
            const bool current = soldier->GetCurrentBehaviourType() == type;
            if (start && !current) {
                soldier->ClearBehaviours();
                OrlScriptBehaviour b;
                b.type = type;
                soldier->PushFrontBehaviour(b);
            } else if (!start && current) {
                soldier->EndCurrentBehaviour();
            }
        };
        const bool team = id == 85 || id == 86 || id == 89 || id == 90;
        if (!team) {
            if (obj(a[0])) apply(object);
        } else if (unt(a[0])) {
            ForUnit(*world, unit, 2, apply);
        }
        return true;
    }
    case 60: case 61: {
        if (!world || !unt(a[0])) return true;
        if (IOrlScriptController* team = world->GetTeamController(CompanyOf(unit), PlatoonOf(unit), TeamOf(unit))) {
            OrlScriptBehaviour b;
            b.type = OrlScriptBehaviour::kTeamStateChange;
            b.setting = 8;
            b.value = id == 61 ? 1 : 0;
            b.flag = 0;
            // Handed over directly instead of being appended, so it does not wait its turn behind
            // the team's other orders. Setting 8 with the values 1 and 0 is the one plan action 22
            // uses.
            team->RunTeamUpdateOnce(b);
        }
        return true;
    }
    case 115: case 116:
        if (world && unt(a[0]))
            if (IOrlScriptController* platoon = world->GetPlatoonController(CompanyOf(unit), PlatoonOf(unit)))
                platoon->SetPlatoonFlag(id == 115);
        return true;
    case 117:
        GetScriptString(I(a[0]), s);
        RunConsoleLine(Text(s));
        return true;

    // -- spawning -----------------------------------------------------------------------------------
    case 103: case 104: case 105: case 106: case 118:
        // Nothing is spawned once started_ is set. The world test also counts for Spawn,
        // SpawnActor and SpawnOpposingForce, which use the world without testing it again.
        if (started_ || !world) return true;
        Spawn(id, a);
        return true;

    // -- block triggers ----------------------------------------------------------------------------
    case 107:
        FireKeyed(33, I(a[0]), [&](Block* b) { QueueBlock(b); });
        return true;
    case 108:
        // A false condition lets the caller go on as usual; a true one queues the matching blocks
        // and then returns false.
        if (!T(a[0])) return true;
        FireKeyed(33, I(a[1]), [&](Block* b) { QueueBlock(b); });
        return false;
    case 109: case 110: case 111: {
        if (!world || !unt(a[0])) return true;
        const int level = static_cast<int>(id - 109); // company, platoon, fire team
        FireKeyed(34, I(a[1]), [&](Block* b) {
            callbackBlock_ = b;
            // Each queued block gets its event value pushed directly after it, so the two
            // sequences stay in step. Two matching blocks and four soldiers make eight entries of
            // each. The commands below keep the same order.
            ForUnit(*world, unit, level, [&](int32_t o) {
                QueueBlock(b);
                eventValues_.push_back(static_cast<uint32_t>(o));
            });
        });
        return true;
    }
    case 112:
        FireKeyed(37, I(a[0]), [&](Block* b) {
            // Without a world the count is 0, so the blocks are found but not queued.
            for (int32_t c = 0, n = world ? world->GetCompanyCount() : 0; c < n; ++c) {
                QueueBlock(b);
                eventValues_.push_back(CompanyUnit(c));
            }
        });
        return true;
    case 113:
        if (!world || !unt(a[0])) return true;
        FireKeyed(36, I(a[1]), [&](Block* b) {
            const int32_t c = CompanyOf(unit);
            for (int32_t p = 0, n = world->GetPlatoonCount(c); p < n; ++p) {
                QueueBlock(b);
                // The event value is a full unit address, the same form that unit variables hold,
                // not a bare index.
                eventValues_.push_back(PlatoonUnit(c, p));
            }
        });
        return true;
    case 114:
        if (!world || !unt(a[0])) return true;
        FireKeyed(35, I(a[1]), [&](Block* b) {
            const int32_t c = CompanyOf(unit), p = PlatoonOf(unit);
            for (int32_t t = 0, n = world->GetTeamCount(c, p); t < n; ++t) {
                QueueBlock(b);
                eventValues_.push_back(TeamUnit(c, p, t));
            }
        });
        return true;

    case 119:
        if (I(a[1]) != -1) {
            auto it = areaAliases.find(I(a[1]));
            // An alias of an alias is resolved at once, which keeps the map one step deep: if 5
            // stands for 9, aliasing 7 to 5 stores 9 under 7. Redirecting 5 afterwards does not
            // move 7. A target of -1 changes nothing.
            areaAliases[I(a[0])] = it != areaAliases.end() ? it->second : I(a[1]);
        }
        return true;

    // 23, 25, 28, 48, 49, 131 to 134 only pop; 59 does nothing.
    default:
        return true;
    }
}

// Calls f for each unfinished block of the given trigger type and key, in the order of blocks_.
// The loop runs over blocks_ itself, so f must not add or remove entries there.
template <class Fn>
void OrlScriptMgr::FireKeyed(uint32_t type, int32_t key, Fn&& f)
{
    for (Block* block : blocks_)
        if (block->triggerType == type && block->group == key && !block->finished) f(block);
}

void OrlScriptMgr::PlaceCentre(const Area& area, float p[3])
{
    // Kind 1 is a box and gives the midpoint, so limits of 2 and 6 give 4; other kinds have their
    // centre stored.
    for (int i = 0; i < 3; ++i) p[i] = area.kind == 1 ? (area.boxMin[i] + area.boxMax[i]) * 0.5f : area.centre[i];
}

// Looks in the same list that the plan commands pass to AssignTeamPlan, so true here means its
// lookup succeeds.
bool OrlScriptMgr::HasPlan(int32_t planId) const
{
    IOrlScriptWorld* world = IOrlScriptWorld::Existing();
    const OrlPlanList* plans = world ? world->GetPlanList() : nullptr;
    if (!plans) return false;
    for (int32_t i = 0; i < plans->Count(); ++i)
        if ((*plans)[i].vaskId == planId) return true;
    return false;
}

void OrlScriptMgr::GiveItem(int32_t objectId, int32_t item)
{
    IOrlScriptWorld* world = IOrlScriptWorld::Existing();
    // A grant still pending for this soldier and slot blocks a second one; the slot itself may not
    // yet show the item.
    if (!world || world->HasPendingItemGrant(objectId, item)) return;
    OrlScriptItem slot;
    // Only a slot known to be filled stops the grant; if the inventory cannot be read, the message
    // is still posted.
    if (world->GetInventoryItem(objectId, item, slot) && slot.kind != OrlScriptItem::kEmpty) return;
    Msg(447).Long(objectId).Int(item).Int(1).Post(Everyone());
}

void OrlScriptMgr::ObjectiveResult(int32_t objective, bool completed, uint64_t mask)
{
    // The result and the sound go out even when there is no mission record or no such objective;
    // only the text further down depends on them.
    Msg(completed ? 437 : 438).Int(objective).Post(mask);
    PostAnnounceSound(mask);
    const MissionScriptBlock* mission = missionRecord_;
    if (!mission) return;
    for (int32_t i = 0; i < mission->objectives.Count(); ++i) {
        const MissionObjective& o = mission->objectives[i];
        if (o.scriptId != objective) continue;
        uint32_t textId = kNone;
        const char* text = "";
        // -1 means that the objective carries its own text. Otherwise the id is sent only if the
        // string table has text for it; if not, kNone goes out with the literal left blank.
        if (o.stringId != -1) {
            const HvStrMgr* strings = HvStrMgr::Get();
            const HvWString wide = strings ? strings->GetText(static_cast<uint32_t>(o.stringId)) : HvWString();
            if (wide.GetBuffer() && *wide.GetBuffer()) textId = static_cast<uint32_t>(o.stringId);
        } else {
            text = Text(o.text);
        }
        Msg(505).UInt(textId).Str(text).Float(3.0f).Bool(false).Bool(true)
            .UInt(completed ? 0x2600182u : 0x26001A7u).Str("").Post(mask);
        // The first objective with this id supplies the text; a duplicate further on would show a
        // second one.
        return;
    }
}

void OrlScriptMgr::PlayCasualtyVoice(const uint32_t* a)
{
    IOrlScriptWorld* world = IOrlScriptWorld::Existing();
    if (!world) return;
    int32_t company = -1, platoon = -1;
    // The break leaves only the platoon loop; the test of platoon in this condition ends the
    // company loop, so the first match is kept.
    for (int32_t c = 0, nc = world->GetCompanyCount(); c < nc && platoon < 0; ++c) {
        if (!world->IsPlayerCompany(c)) continue;
        for (int32_t p = 0, np = world->GetPlatoonCount(c); p < np; ++p) {
            HvString name;
            if (world->GetPlatoonName(c, p, name) && name.StartsWith(kPlatoonPrefix)) {
                company = c, platoon = p;
                break;
            }
        }
    }
    if (platoon < 0) return;
    int32_t wounded = 0, others = 0;
    for (int32_t t = 0, nt = world->GetTeamCount(company, platoon); t < nt; ++t)
        for (int32_t m = 0, nm = world->GetMemberCount(company, platoon, t); m < nm; ++m) {
            OrlScriptMember member;
            // Members without flag1 count neither as wounded nor among the others.
            if (!world->GetMember(company, platoon, t, m, member) || !member.flag1) continue;
            if (world->IsWounded(member.objectId)) ++wounded;
            else ++others;
        }
    // A line needs at least two counted soldiers, one of them wounded.
    if (wounded + others < 2 || wounded < 1) return;
    int candidates[3];
    int n = 0;
    if (!voiceUsed[0] && (!voiceUsed[1] || wounded > 1)) candidates[n++] = 0;
    if (!voiceUsed[1] && (!voiceUsed[0] || wounded > 1)) candidates[n++] = 1;
    if (!voiceUsed[2] && others >= 1) candidates[n++] = 2;
    if (n == 0) return;
    // The upper bound is part of the range, hence n - 1. The pick indexes both voiceUsed and the
    // command's arguments, so candidate 2 plays the string in a[2].
    const int pick = candidates[g_HvRandom.RangeInt(0, n - 1)];
    voiceUsed[pick] = 1;
    HvString voice;
    GetScriptString(I(a[pick]), voice);
    PostSound(Text(voice), 0.3f, false, Everyone());
}

void OrlScriptMgr::AreaMarker(uint32_t id, const uint32_t* a)
{
    IOrlScriptWorld* world = IOrlScriptWorld::Existing();
    uint32_t unit = 0;
    const bool byCompany = id == 136 || id == 138;
    // The company's unit variable is the last argument: a[2] for 136, which has a flag before it,
    // and a[1] for 138.
    if (byCompany && !FindUnitVariable(a[id == 136 ? 2 : 1], unit)) return;
    auto alias = areaAliases.find(I(a[0]));
    // One lookup is enough, because command 119 stores aliases already resolved.
    const int32_t areaId = alias != areaAliases.end() ? alias->second : I(a[0]);
    OrlScriptAreaRecord rec;
    // A record whose marker is -1 has none to show, so no message is sent.
    if (!world || !world->FindAreaRecord(areaId, rec) || rec.marker == -1) return;
    const uint64_t mask = byCompany ? CompanyMask(CompanyOf(unit)) : Everyone();
    const uint32_t marker = static_cast<uint32_t>(rec.marker);
    if (id == 137 || id == 138) {
        Msg(514).ULong(marker).Post(mask);
        return;
    }
    if (id == 139) {
        // Adding 1 keeps the value 0 apart from the plain form below, which sends 0 in this place:
        // an argument of 0 is sent as 1.
        Msg(513).ULong(marker).Bool(false).ULong(a[1] + 1u).Post(mask);
        return;
    }
    const bool flag = T(a[1]);
    Msg(513).ULong(marker).Bool(flag).ULong(0).Post(mask);
    if (!flag) return;
    float p[3];
    // Shape 0 is a box with two corners; for other shapes the first point is the centre.
    for (int i = 0; i < 3; ++i) p[i] = rec.shape == 0 ? (rec.first[i] + rec.second[i]) * 0.5f : rec.first[i];
    const float above[3] = {p[0], p[1], p[2] + 3.0f};
    // The room is searched 3 units above the area's centre, while the effect itself is placed at
    // the centre.
    const int32_t room = world->FindRoomAt(above);
    // Both forms of "no room" are refused. The index is sent as 16 bits, where -1 would turn into
    // 0xFFFF.
    if (room < 0 || room == 0xFFFF) return;
    float d[3];
    world->GetMarkerEffectDirection(d);
    // The marker effect goes to everyone, also for a company's marker.
    Msg(400).Str("general_type48(1000000)").F3(p).F3(d).UShort(static_cast<uint16_t>(room)).Post(Everyone());
}

// ---- spawning ------------------------------------------------------------------------------------

void OrlScriptMgr::Spawn(uint32_t id, const uint32_t* a)
{
    IOrlScriptWorld& world = *IOrlScriptWorld::Existing();
    uint32_t unit = 0;
    switch (id) {
    case 106: {
        const int32_t c = world.GetCompanyCount();
        SetupFileCompanyEntry entry;
        entry.name = "_Spawned Company";
        // The new unit's index is the count read before it is created: with two companies present
        // the new one is 2, stored as 0x02FFFF00. The platoon and team cases work alike, and a
        // failed creation leaves the variable untouched.
        if (world.CreateCompany(entry, 0, 0)) unitVariables[I(a[0])] = CompanyUnit(c);
        return;
    }
    case 105: {
        if (!FindUnitVariable(a[1], unit)) return;
        const int32_t c = CompanyOf(unit);
        const int32_t p = world.GetPlatoonCount(c);
        SetupFilePlatoonEntry entry;
        entry.name = "_Spawned Platoon";
        if (world.CreatePlatoon(entry, 0, c, world.IsPlayerCompany(c))) unitVariables[I(a[0])] = PlatoonUnit(c, p);
        return;
    }
    case 104: {
        if (!FindUnitVariable(a[1], unit)) return;
        const int32_t c = CompanyOf(unit), p = PlatoonOf(unit);
        const int32_t t = world.GetTeamCount(c, p);
        SetupFileTeamEntry entry;
        entry.name = "_Spawned Team";
        if (world.CreateFireTeam(entry, 0, c, p, 1, world.IsPlayerCompany(c))) unitVariables[I(a[0])] = TeamUnit(c, p, t);
        return;
    }
    case 103:
        SpawnActor(a);
        return;
    case 118:
        SpawnOpposingForce(I(a[0]));
        return;
    default:
        return;
    }
}

// True if a human that is not destroyed stands less than 1 unit away in three dimensions; squares
// are compared, so no root is needed. The caller must make sure that the world exists.
bool OrlScriptMgr::IsSoldierNear(const float p[3]) const
{
    IOrlScriptWorld* world = IOrlScriptWorld::Existing();
    for (int32_t i = 0, n = world->GetObjectCount(); i < n; ++i) {
        const int32_t o = world->GetObjectAt(i);
        if (world->GetObjectKind(o) != IOrlScriptWorld::kHuman || world->IsObjectDestroyed(o)) continue;
        float q[3];
        if (!world->GetObjectPosition(o, q)) continue;
        const float dx = q[0] - p[0], dy = q[1] - p[1], dz = q[2] - p[2];
        if (dx * dx + dy * dy + dz * dz < 1.0f) return true;
    }
    return false;
}

// a[0] is the object variable that receives the soldier, a[1] the team, a[2] and a[3] the
// character and kit strings, a[4] the area. The variable is written only when the soldier was
// created and can be read back.
void OrlScriptMgr::SpawnActor(const uint32_t* a)
{
    IOrlScriptWorld& world = *IOrlScriptWorld::Existing();
    uint32_t unit = 0;
    if (!FindUnitVariable(a[1], unit)) return;
    const int32_t c = CompanyOf(unit), p = PlatoonOf(unit), t = TeamOf(unit);
    // The present count is the index the new soldier will have, and it is used again at the end to
    // find that soldier's object id.
    const int32_t m = world.GetMemberCount(c, p, t);
    if (m > 5) return; // a fire team holds at most 6 soldiers
    HvString character, kit;
    GetScriptString(I(a[2]), character);
    GetScriptString(I(a[3]), kit);
    Area area;
    if (!FindArea(I(a[4]), area)) return;
    float pos[3];
    bool found = false;
    if (area.kind == 1) {
        const float* A = area.boxMin;
        const float* B = area.boxMax;
        // Starts at a random corner and tries each of the four once. Corner 0 is (min x, min y), 1
        // is (max x, min y), 2 is (min x, max y) and 3 is (max x, max y), all at the height of the
        // box's top.
        int32_t k = g_HvRandom.RangeInt(0, 3);
        for (int tries = 0; tries < 4 && !found; ++tries, k = (k + 1) % 4) {
            pos[0] = (k == 0 || k == 2) ? A[0] : B[0];
            pos[1] = k < 2 ? A[1] : B[1];
            pos[2] = B[2];
            found = world.IsPositionUsable(pos, area.level) && !IsSoldierNear(pos);
        }
    } else {
        // Tries random points within the radius, all at the height of the centre, and gives up
        // after 100.
        for (int tries = 0; tries < 100 && !found; ++tries) {
            const float angle = g_HvRandom.RangeFloat(0.0f, kTwoPi);
            const float d = g_HvRandom.RangeFloat(0.0f, area.radius);
            pos[0] = area.centre[0] + std::cos(angle) * d;
            pos[1] = area.centre[1] + std::sin(angle) * d;
            pos[2] = area.centre[2];
            found = world.IsPositionUsable(pos, area.level);
        }
    }
    // A refused spawn is logged (the script goes on): a designer must see why
    // a reinforcement never came.
    const auto refuse = [&](const char* why) {
        if (HvLog* log = HvLog::Get()) {
            *log << "OrlScriptMgr: SpawnActor into area " << I(a[4]) << " spawns nothing: " << why << "\n";
            log->Flush();
        }
    };
    if (!found) {
        refuse("no usable place (occupied, or no floor)");
        return;
    }
    // The small lift is applied before the room search and stays in the position the soldier gets.
    pos[2] += 0.01f;
    if (world.FindRoomAt(pos) < 0) {
        refuse("no room at the place");
        return;
    }
    SetupFileActorEntry entry;
    entry.name = "_Spawned Actor";
    entry.file = HvFileName(Text(character));
    entry.kit = HvFileName(Text(kit));
    entry.hasPosition = 1;
    for (int i = 0; i < 3; ++i) entry.position[i] = pos[i];
    entry.facing = g_HvRandom.RangeFloat(0.0f, kTwoPi);
    if (!world.CreateSoldier(entry, c, p, t, m, world.IsPlayerCompany(c))) return;
    OrlScriptMember member;
    if (world.GetMember(c, p, t, m, member)) objectVariables[I(a[0])] = member.objectId;
}

// Creates one company with one platoon, numbered 0, and in it up to the given number of teams with
// one soldier each. Each company, platoon or team is addressed by the index it is expected to
// take, so the company count must be read before CreateCompany.
void OrlScriptMgr::SpawnOpposingForce(int32_t teams)
{
    IOrlScriptWorld& world = *IOrlScriptWorld::Existing();
    const int32_t c = world.GetCompanyCount();
    const auto count = [&world](const char* format) {
        int32_t n = 0;
        char name[64];
        // Bounded: a finder that resolves every name must not hang the start.
        for (; n < kMaxOpposingFiles; ++n) {
            std::snprintf(name, sizeof name, format, n);
            // Files must be numbered from 0 without gaps, because counting stops at the first name
            // that does not resolve: 0, 1 and 3 give a count of 2, and file 3 is never picked.
            if (!world.ResolvesDataFile(name)) break;
        }
        return n;
    };
    const int32_t characters = count("opposing_force_%i.atr");
    const int32_t kits = count("opposing_force_%i.kit");
    SetupFileCompanyEntry company;
    company.name = opposingCompanyName;
    if (!world.CreateCompany(company, 0, 0)) return;
    SetupFilePlatoonEntry platoon;
    platoon.name = opposingPlatoonName;
    if (!world.CreatePlatoon(platoon, 0, c, false)) return;
    // Without a character or a kit file there is nothing to dress a soldier
    // in: the company and platoon stand empty.
    if (characters == 0 || kits == 0) {
        if (teams > 0)
            if (HvLog* log = HvLog::Get()) {
                *log << "OrlScriptMgr: no opposing_force_0.atr or opposing_force_0.kit, the opposing force has no soldiers\n";
                log->Flush();
            }
        return;
    }
    char text[128];
    // Team indices are one byte of a unit address: a larger count from a
    // damaged script stops there instead of spawning without end.
    if (teams > kMaxTeams) teams = kMaxTeams;
    for (int32_t i = 0; i < teams; ++i) {
        SetupFileTeamEntry team;
        std::snprintf(text, sizeof text, "%s%i", opposingTeamName, i);
        team.name = text;
        if (!world.CreateFireTeam(team, 0, c, 0, 1, false)) continue;
        SetupFileActorEntry actor;
        std::snprintf(text, sizeof text, "%s%i", opposingHumanName, i);
        actor.name = text;
        // Character and kit are drawn independently, so any character can appear with any kit.
        std::snprintf(text, sizeof text, "opposing_force_%i.atr", g_HvRandom.RangeInt(0, characters - 1));
        actor.file = HvFileName(text);
        std::snprintf(text, sizeof text, "opposing_force_%i.kit", g_HvRandom.RangeInt(0, kits - 1));
        actor.kit = HvFileName(text);
        if (!world.CreateSoldier(actor, c, 0, i, 0, false)) continue;
        // The draw must be below 0.8 for the team to get a patrol; otherwise it is left without
        // orders from here.
        if (!(g_HvRandom.NextFloat() < 0.8f)) continue;
        IOrlScriptController* controller = world.GetTeamController(c, 0, i);
        if (!controller) continue;
        controller->ClearBehaviours();
        // The soldiers' own stacks and held state are cleared too, so the patrol zone does not
        // compete with behaviours they already have.
        for (int32_t m = 0, n = controller->GetMemberCount(); m < n; ++m)
            if (IOrlScriptController* soldier = controller->GetMember(m)) {
                soldier->ClearBehaviours();
                soldier->ClearHeldState();
            }
        OrlScriptBehaviour patrol;
        patrol.type = OrlScriptBehaviour::kTeamPatrolZone;
        OrlScriptBehaviour::Shape shape;
        shape.sphere = true;
        // The first point of a sphere is its centre, as in AddZone, so the team patrols within 15
        // units of the position reported here.
        controller->GetSoldierPosition(shape.first);
        shape.radius = 15.0f;
        patrol.shapes.push_back(shape);
        controller->AppendBehaviour(patrol);
    }
}
