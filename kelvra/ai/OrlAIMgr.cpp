/*
 * Owns the AI's companies, through which platoons, fire teams, soldiers and vehicle controllers
 * are created and found by company number. It also holds the memory pools for behaviours and their
 * stacks, and installs hooks for path requests, human teams and order checks, which the destructor
 * takes out again. Initialize sets up the pools and two of the hooks; companies are then created
 * one by one or read from a stream, and Update drives them in two passes. Read replaces the whole
 * set of companies, and Write saves it.
 */
#include "ai/OrlAIMgr.h"

#include <istream>
#include <memory>
#include <ostream>

#include "ai/behaviours/AIBehaviors.h"
#include "ai/controllers/AIControllers.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AISoldierController.h"
#include "ai/controllers/AIFireTeamWorld.h"
#include "ai/controllers/AIVehicleController.h"
#include "ai/manager/AIBehaviorRegistry.h"
#include "ai/manager/AIConsoleCommands.h"
#include "ai/manager/AISimHumanTeams.h"
#include "ai/path/AIPathRequest.h"
#include "ai/path/AIPathSearch.h"
#include "foundation/HvStreamIO.h"
#include "framework/HvClassUtils.h"
#include "framework/HvMessageOrigin.h"

namespace {
// The AI state's first word: a company count (version 1, no vehicle kinds)
// or this tag followed by the count (version 2, a kind byte per vehicle).
constexpr int32_t kVersion2Tag = -2;
// The console commands' registrations come with the manager.
[[maybe_unused]] const bool g_consoleCommands = aiconsole::Linked();
} // namespace

// Creates the manager on first use. The destructor clears s_instance, so a call after that builds
// a new manager, which still has to be initialised.
OrlAIMgr* OrlAIMgr::GetInstance()
{
    if (!s_instance) s_instance = new OrlAIMgr();
    return s_instance;
}

// The simulation's path requests search with the AI's path search while the
// manager lives.
OrlAIMgr::OrlAIMgr()
{
    ISimPathSearch::Install(&AIPathRequest::Create);
}

namespace {

// The network's check of an order to a fire team (HvMessageOrigin::Check):
// the fire team exists and the player owns a member of a fire team of the
// same platoon (his own soldier). The command keys and the map's notices
// order all three fire teams of the player's platoon (Alpha, Bravo and
// Charlie), and only Alpha holds his soldier; a fire team of another platoon
// is not his.
bool OwnsFireTeamMember(int32_t company, int32_t platoon, int32_t team, uint8_t player)
{
    const OrlAIMgr* ai = OrlAIMgr::Existing();
    const AIPlatoonController* ordered = ai ? ai->GetPlatoon(company, platoon) : nullptr;
    const HvMessageOrigin::OwnerLookup owner = HvMessageOrigin::GetOwnerLookup();
    if (!ordered || !ordered->GetFireTeam(team) || !owner) return false;
    for (int32_t k = 0; k < ordered->GetFireTeamCount(); ++k) {
        const AIFireTeamController* fireTeam = ordered->GetFireTeam(k);
        if (!fireTeam) continue;
        for (int32_t i = 0; i < fireTeam->GetMemberCount(); ++i) {
            const AISoldierController* member = fireTeam->GetMember(i);
            // The player lies between 0 and 255 once widened, so a negative answer from the lookup
            // matches nobody.
            if (member && owner(static_cast<int32_t>(member->humanId)) == static_cast<int32_t>(player)) return true;
        }
    }
    return false;
}

} // namespace

// Hooks are removed only if they are still the ones set from here, so one installed by other code
// in the meantime stays. The companies go before the pools, so that a behaviour given back while
// they are deleted still finds its pool.
OrlAIMgr::~OrlAIMgr()
{
    UnregisterManagerHooks();
    if (ISimPathSearch::Installed() == &AIPathRequest::Create) ISimPathSearch::Install(nullptr);
    if (humanTeams_ && ISimHumanTeams::Installed() == humanTeams_.get()) ISimHumanTeams::Install(nullptr);
    if (HvMessageOrigin::GetTeamLookup() == &OwnsFireTeamMember) HvMessageOrigin::SetTeamLookup(nullptr);
    ClearCompanies();
    engageThreatPool_.reset();
    coverAreaPool_.reset();
    moveInFormationPool_.reset();
    locationPool_.reset();
    stackPool_.reset();
    if (s_instance == this) s_instance = nullptr;
}

int32_t OrlAIMgr::RegisterHandlers()
{
    return RegisterManagerHooks();
}

int32_t OrlAIMgr::Initialize()
{
    const int32_t result = HvManager::Initialize();
    if (result != 0) return result;
    CreatePoolsNow();
    if (!humanTeams_) humanTeams_ = std::make_unique<AISimHumanTeams>(*this);
    ISimHumanTeams::Install(humanTeams_.get());
    HvMessageOrigin::SetTeamLookup(&OwnsFireTeamMember);
    return 0;
}

// Makes no pool, despite its name: it registers the creators of the behaviour classes. The pools
// come from CreatePoolsNow.
int32_t OrlAIMgr::CreatePools()
{
    return RegisterBehaviourCreators();
}

int32_t OrlAIMgr::RegisterBehaviourCreators()
{
    HvClassUtils* utils = HvClassUtils::GetInstance();
    const AIBehaviorClass* classes = AIBehaviorClasses();
    for (int32_t i = 0; i < kAIBehaviorClassCount; ++i)
        utils->Register(classes[i].classId, classes[i].createObject);
    return 0;
}

void OrlAIMgr::CreatePoolsNow()
{
    // The five pools are made together, so this one stands for all of them and a repeated call
    // does nothing.
    if (stackPool_) return;
    stackPool_ = std::make_unique<HvMemoryPool<AIBehaviorStack>>("AIBehaviorBehaviorStack", 50, 1, 12);
    locationPool_ = std::make_unique<HvMemoryPool<LocationBehavior>>("LocationBehavior", 50, 1, 4);
    moveInFormationPool_ =
        std::make_unique<HvMemoryPool<MoveInFormationBehavior>>("MoveInFormationBehavior", 10, 1, 5);
    coverAreaPool_ = std::make_unique<HvMemoryPool<CoverAreaBehavior>>("CoverAreaBehavior", 5, 1, 10);
    engageThreatPool_ = std::make_unique<HvMemoryPool<EngageThreatBehavior>>("EngageThreatBehavior", 5, 1, 10);
}

void OrlAIMgr::Update()
{
    // An unset gate does not hold the update back. The first gate stops it by answering true, the
    // next two by answering false.
    if (gates_.mode1Active && gates_.mode1Active()) return;
    if (gates_.inStateGroup6 && !gates_.inStateGroup6()) return;
    if (gates_.objectsActive && !gates_.objectsActive()) return;
    if (gates_.ensureAwareness) gates_.ensureAwareness();
    // Two loops, so that every company has finished PreUpdate before the first Update runs; in a
    // merged loop a company's Update could meet others not yet prepared.
    for (AICompanyController* c : companies_) c->PreUpdate();
    for (AICompanyController* c : companies_) c->Update();
}

void OrlAIMgr::Reset(bool arg)
{
    HvManager::Reset(arg);
    ClearCompanies();
    aiEnabled_ = true;
    debugDisplayMode_ = 0;
}

AICompanyController* OrlAIMgr::CreateCompany(int32_t number, const HvString& name)
{
    // A company's number is its index in the list, so only the next free one is accepted: with two
    // companies present, 2 works, while 1 and 3 give null.
    if (number != GetCompanyCount()) return nullptr;
    auto c = std::make_unique<AICompanyController>();
    c->name = name;
    // The unique_ptr still owns the company while the list grows, so nothing leaks if push_back
    // throws. After release() the list is the owner and the caller's pointer is only borrowed.
    companies_.push_back(c.get());
    return c.release();
}

AICompanyController* OrlAIMgr::GetCompany(int32_t number) const
{
    return number >= 0 && number < GetCompanyCount() ? companies_[size_t(number)] : nullptr;
}

AIPlatoonController* OrlAIMgr::CreatePlatoon(int32_t company, int32_t platoon, const HvString& name)
{
    AICompanyController* c = GetCompany(company);
    return c ? c->CreatePlatoon(company, platoon, name) : nullptr;
}

AIFireTeamController* OrlAIMgr::CreateFireTeam(int32_t company, int32_t platoon, int32_t team, const HvString& name)
{
    AICompanyController* c = GetCompany(company);
    return c ? c->CreateFireTeam(platoon, team, name) : nullptr;
}

AISoldierController* OrlAIMgr::CreateSoldier(int32_t company, int32_t platoon, int32_t team, int32_t member,
                                             const HvString& name, uint32_t objectId)
{
    AICompanyController* c = GetCompany(company);
    return c ? c->CreateSoldier(platoon, team, member, name, objectId) : nullptr;
}

AIVehicleController* OrlAIMgr::CreateGroundVehicleController(int32_t company, int32_t vehicle, const HvString& name,
                                                             uint32_t objectId)
{
    AICompanyController* c = GetCompany(company);
    return c ? c->CreateGroundVehicleController(company, vehicle, name, objectId) : nullptr;
}

AIVehicleController* OrlAIMgr::CreateAirVehicleController(int32_t company, int32_t vehicle, const HvString& name,
                                                          uint32_t objectId)
{
    AICompanyController* c = GetCompany(company);
    return c ? c->CreateAirVehicleController(company, vehicle, name, objectId) : nullptr;
}

// Finds a controller by the vehicle's object id: the team world names the company, whose list is
// then searched. Null means that the object is no vehicle, its company does not exist or the list
// holds no controller for it.
AIVehicleController* OrlAIMgr::GetVehicleController(uint32_t vehicleObjectId) const
{
    AITeamWorld& w = AITeamWorld::Get();
    if (!w.IsVehicle(vehicleObjectId)) return nullptr;
    const AICompanyController* c = GetCompany(w.GetCompanyNumber(vehicleObjectId));
    if (!c) return nullptr;
    for (AIVehicleController* v : c->vehicles)
        if (v && v->vehicleId == vehicleObjectId) return v;
    return nullptr;
}

AIVehicleController* OrlAIMgr::GetGroundVehicleController(int32_t company, int32_t vehicle) const
{
    const AICompanyController* c = GetCompany(company);
    AIVehicleController* v = c ? c->GetVehicleController(vehicle) : nullptr;
    // The number may belong to a vehicle of another kind, which gives null here.
    return v && v->IsGroundVehicle() ? v : nullptr;
}

void OrlAIMgr::ClearCompanies()
{
    for (AICompanyController*& c : companies_) {
        delete c;
        // Emptied at once, so that GetCompany gives null for a company already deleted while the
        // later ones are being destroyed.
        c = nullptr;
    }
    companies_.clear();
    companies_.shrink_to_fit();
}

// Runs a whole search inside the call, repeating Step until it fails or reports that it is done.
// Only that outcome is returned; the search object is local, so no path is handed out.
bool OrlAIMgr::RunPathSearch(HvSimLevel* startLevel, const HvVector3& start, const HvVector3& goal)
{
    AIPathSearch search;
    search.Reset();
    HvSimLevel* goalLevel = nullptr;
    bool finished = false;
    if (search.Start(start, goal, startLevel, goalLevel)) {
        for (;;) {
            bool done = false;
            if (!search.Step(50, done)) break;
            if (done) {
                finished = true;
                break;
            }
        }
    }
    search.Reset();
    return finished;
}

void OrlAIMgr::Read(std::istream& in)
{
    // A load replaces the companies: appending would double a mission's AI.
    ClearCompanies();
    int32_t first = 0;
    if (!ReadLE(in, first)) return;
    int32_t version = 1, count = first;
    // The tag is negative and so cannot be a valid count: a first word of 3 means version 1 with
    // three companies, while -2 followed by 3 means version 2 with three.
    if (first == kVersion2Tag) {
        version = 2;
        if (!ReadLE(in, count)) return;
    }
    // The smallest company record: an empty base part and two zero counts.
    if (count < 0 || count > kMaxCompanies || !HvStreamHolds(in, uint64_t(count), 4 + 2 + 4 + 4)) {
        in.setstate(std::ios::failbit);
        return;
    }
    AIBehaviorReadLimits limits;
    for (int32_t i = 0; i < count; ++i) {
        auto c = std::make_unique<AICompanyController>();
        // One bad company discards those already read, so this loop ends with every company or
        // with none; the failbit tells the caller.
        if (!c->Read(in, limits, version)) {
            in.setstate(std::ios::failbit);
            ClearCompanies();
            return;
        }
        companies_.push_back(c.release());
    }
}

void OrlAIMgr::Write(std::ostream& out) const
{
    // The newer form is written even if the state came from a version 1 load.
    WriteLE<int32_t>(out, kVersion2Tag);
    WriteLE<int32_t>(out, GetCompanyCount());
    for (const AICompanyController* c : companies_) c->Write(out);
}

// ---- pools

AIBehaviorStack* OrlAIMgr::AllocStack()
{
    // Makes the pools on demand, so an allocation works before Initialize() too.
    CreatePoolsNow();
    return stackPool_->Alloc();
}

void OrlAIMgr::FreeStack(AIBehaviorStack* stack)
{
    if (stack && stackPool_) stackPool_->Release(stack);
}

LocationBehavior* OrlAIMgr::AllocLocationBehavior()
{
    CreatePoolsNow();
    return locationPool_->Alloc();
}

MoveInFormationBehavior* OrlAIMgr::AllocMoveInFormationBehavior()
{
    CreatePoolsNow();
    return moveInFormationPool_->Alloc();
}

CoverAreaBehavior* OrlAIMgr::AllocCoverAreaBehavior()
{
    CreatePoolsNow();
    return coverAreaPool_->Alloc();
}

EngageThreatBehavior* OrlAIMgr::AllocEngageThreatBehavior()
{
    CreatePoolsNow();
    return engageThreatPool_->Alloc();
}

void OrlAIMgr::FreeLocationBehavior(LocationBehavior* b)
{
    // Without a pool the call does nothing, which allows a late release during teardown.
    if (locationPool_) locationPool_->Release(b);
}

void OrlAIMgr::FreeMoveInFormationBehavior(MoveInFormationBehavior* b)
{
    if (moveInFormationPool_) moveInFormationPool_->Release(b);
}

void OrlAIMgr::FreeCoverAreaBehavior(CoverAreaBehavior* b)
{
    if (coverAreaPool_) coverAreaPool_->Release(b);
}

void OrlAIMgr::FreeEngageThreatBehavior(EngageThreatBehavior* b)
{
    if (engageThreatPool_) engageThreatPool_->Release(b);
}

HvMemoryPool<AIBehaviorStack>* OrlAIMgr::StackPool()
{
    // Null until the pools exist; unlike AllocStack(), asking for the pool does not create it.
    return stackPool_.get();
}

HvMemoryPool<LocationBehavior>* OrlAIMgr::LocationPool()
{
    return locationPool_.get();
}
