/*
 * Builds, runs, streams and destroys a company's platoons and vehicles. Update runs the platoons
 * before the vehicles and PreUpdate runs the vehicles alone; both do nothing when a manager exists
 * with its AI switched off. The two vectors hold owning raw pointers, and a child's number is its
 * index in them. Read and Write go through the same order, platoons then vehicles, so a change to
 * one needs the same change in the other.
 */
#include "ai/controllers/AIControllers.h"

#include <istream>
#include <memory>
#include <ostream>

#include "ai/OrlAIMgr.h"
#include "foundation/HvStreamIO.h"

namespace {
bool Fail(std::istream& in)
{
    in.setstate(std::ios::failbit);
    return false;
}

// A count of children that the rest of the stream can hold, each at least
// `minBytes` long.
bool ReadCount(std::istream& in, int32_t& n, uint64_t minBytes)
{
    if (!ReadLE(in, n)) return false;
    // Checked before a child is built, so a damaged count cannot start a long loop. At 23 bytes
    // for the shortest platoon, a count of 10 needs 230 bytes left in the stream.
    if (n < 0 || n > kAIMaxChildren || !HvStreamHolds(in, uint64_t(n), minBytes)) return Fail(in);
    return true;
}

// The shortest controller base part: an empty name's capacity and the end of
// an empty chain.
constexpr uint64_t kMinBase = 4 + 2;
constexpr uint64_t kMinPlatoon = kMinBase + 4 + 4 + 4 + 1 + 4;
// Comes to 91 bytes. The kind byte is left out because version 1 records have none, and a minimum
// set too high would refuse good saves.
constexpr uint64_t kMinVehicle = kMinBase + 4 + 4 + 1 + 4 + 1 + 4 + 1 + 4 + 4 + 12 + 12 + 4 + 4 + 2 + 24;
} // namespace

// ---- company

AICompanyController::~AICompanyController()
{
    // Runs before the base destructor gives back the company's own stack.
    for (AIPlatoonController* p : platoons) delete p;
    for (AIVehicleController* v : vehicles) delete v;
}

void AICompanyController::Update()
{
    OrlAIMgr* mgr = OrlAIMgr::Existing();
    // A missing manager counts as AI enabled.
    if (mgr && !mgr->IsAIEnabled()) return;
    for (AIPlatoonController* p : platoons) p->Update();
    for (AIVehicleController* v : vehicles) v->Update();
}

void AICompanyController::PreUpdate()
{
    OrlAIMgr* mgr = OrlAIMgr::Existing();
    if (mgr && !mgr->IsAIEnabled()) return;
    for (AIVehicleController* v : vehicles) v->PreUpdate();
}

AIPlatoonController* AICompanyController::GetPlatoon(int32_t j) const
{
    return j >= 0 && j < GetPlatoonCount() ? platoons[size_t(j)] : nullptr;
}

AIVehicleController* AICompanyController::GetVehicleController(int32_t i) const
{
    return i >= 0 && i < GetVehicleCount() ? vehicles[size_t(i)] : nullptr;
}

AIPlatoonController* AICompanyController::CreatePlatoon(int32_t company, int32_t platoon, const HvString& name)
{
    // Numbers are handed out without gaps: with two platoons, only number 2 is accepted, so a
    // repeated or skipped number gives null and changes nothing.
    if (platoon != GetPlatoonCount()) return nullptr;
    auto p = std::make_unique<AIPlatoonController>();
    p->name = name;
    p->parentNumber = company;
    // Stored before the release, so the platoon is still owned here if the vector fails to grow.
    platoons.push_back(p.get());
    return p.release();
}

AIFireTeamController* AICompanyController::CreateFireTeam(int32_t platoon, int32_t team, const HvString& name)
{
    AIPlatoonController* p = GetPlatoon(platoon);
    return p ? p->CreateFireTeam(platoon, team, name) : nullptr;
}

AISoldierController* AICompanyController::CreateSoldier(int32_t platoon, int32_t team, int32_t member,
                                                        const HvString& name, uint32_t objectId)
{
    AIPlatoonController* p = GetPlatoon(platoon);
    return p ? p->CreateSoldier(team, member, name, objectId) : nullptr;
}

AIVehicleController* AICompanyController::AddVehicle(AIVehicleController* v, int32_t company, int32_t vehicle,
                                                     const HvString& name, uint32_t objectId)
{
    // Takes ownership at once: a vehicle with a refused number is deleted on return, and the
    // caller must not use v again.
    std::unique_ptr<AIVehicleController> owned(v);
    if (vehicle != GetVehicleCount()) return nullptr;
    v->name = name;
    v->vehicleId = objectId;
    v->companyNumber = company;
    vehicles.push_back(v);
    return owned.release();
}

AIVehicleController* AICompanyController::CreateGroundVehicleController(int32_t company, int32_t vehicle,
                                                                        const HvString& name, uint32_t objectId)
{
    // Tested here as well as in AddVehicle, so that a refused number does not build a controller
    // and take a stack from the pool.
    if (vehicle != GetVehicleCount()) return nullptr;
    return AddVehicle(new AIGroundVehicleController, company, vehicle, name, objectId);
}

AIVehicleController* AICompanyController::CreateAirVehicleController(int32_t company, int32_t vehicle,
                                                                     const HvString& name, uint32_t objectId)
{
    if (vehicle != GetVehicleCount()) return nullptr;
    return AddVehicle(new AIAirVehicleController, company, vehicle, name, objectId);
}

int32_t AICompanyController::CountAlive() const
{
    // Sums the platoons; vehicles are not counted.
    int32_t n = 0;
    for (const AIPlatoonController* p : platoons) n += p->CountAlive();
    return n;
}

bool AICompanyController::Read(std::istream& in, AIBehaviorReadLimits& limits, int32_t version)
{
    // Children are appended to what the company already holds. On failure those read so far stay
    // in the vectors and are freed with the company.
    if (!AIController::Read(in, limits)) return false;
    int32_t n = 0;
    if (!ReadCount(in, n, kMinPlatoon)) return false;
    for (int32_t i = 0; i < n; ++i) {
        auto p = std::make_unique<AIPlatoonController>();
        if (!p->Read(in, limits)) return Fail(in);
        platoons.push_back(p.release());
    }
    if (!ReadCount(in, n, kMinVehicle)) return false;
    for (int32_t i = 0; i < n; ++i) {
        uint8_t kind = AIVehicleController::kGround;
        // For version 1 the first test is false, so no byte is consumed and the kind stays ground.
        if (version >= 2 && !ReadLE(in, kind)) return false;
        std::unique_ptr<AIVehicleController> v;
        // An unknown kind fails the whole read, since the layout of its record, and so the start
        // of the next, is not known.
        if (kind == AIVehicleController::kGround) v = std::make_unique<AIGroundVehicleController>();
        else if (kind == AIVehicleController::kAir) v = std::make_unique<AIAirVehicleController>();
        else return Fail(in);
        if (!v->Read(in, limits)) return Fail(in);
        vehicles.push_back(v.release());
    }
    return true;
}

void AICompanyController::Write(std::ostream& out) const
{
    AIController::Write(out);
    WriteLE<int32_t>(out, GetPlatoonCount());
    for (const AIPlatoonController* p : platoons) p->Write(out);
    WriteLE<int32_t>(out, GetVehicleCount());
    for (const AIVehicleController* v : vehicles) {
        // Written for every vehicle, so the output reads back as version 2 and not as version 1.
        WriteLE<uint8_t>(out, v->GetKind());
        v->Write(out);
    }
}
