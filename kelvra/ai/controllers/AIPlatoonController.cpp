// The platoon controller: its fire teams, the contacts they share and the
// waypoints it hands out to its soldiers.
#include <algorithm>
#include <istream>
#include <memory>
#include <ostream>

#include "ai/OrlAIMgr.h"
#include "ai/controllers/AIControllers.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AISoldierController.h"
#include "foundation/HvGeometry.h"
#include "foundation/HvStreamIO.h"
#include "framework/HvClock.h"

namespace {

bool Fail(std::istream& in)
{
    in.setstate(std::ios::failbit);
    return false;
}

float Now()
{
    HvClock* c = HvClock::Existing();
    return c ? c->gameTime : 0.0f;
}

constexpr uint64_t kWaypointBytes = 41;
// The shortest fire-team record: an empty base part and the fixed fields.
constexpr uint64_t kMinFireTeamBytes = 6 + 1 + 4 + 24 + 4 + 4 + 1 + 4 + 4 + 12 + 1 + 4 + 4 + 4 + 1 + 4 + 1 + 4 + 3 +
                                       4 + 4 + 4 + 1 + 4;

bool Alive(const AISoldierController* m)
{
    return m && m->human && !m->human->IsDestroyed();
}

} // namespace

AIPlatoonController::AIPlatoonController() = default;

AIPlatoonController::~AIPlatoonController()
{
    ClearFireTeams();
}

void AIPlatoonController::ClearFireTeams()
{
    for (AIFireTeamController*& t : fireTeams) {
        delete t;
        t = nullptr;
    }
    fireTeams.clear();
    nearestTeam = farthestTeam = nullptr;
}

AIFireTeamController* AIPlatoonController::GetFireTeam(int32_t k) const
{
    return k >= 0 && k < GetFireTeamCount() ? fireTeams[size_t(k)] : nullptr;
}

AIFireTeamController* AIPlatoonController::CreateFireTeam(int32_t platoon, int32_t team, const HvString& name)
{
    if (team != GetFireTeamCount()) return nullptr;
    auto t = std::make_unique<AIFireTeamController>();
    t->name = name;
    t->setupId = uint32_t(platoon);
    t->platoon = this;
    fireTeams.push_back(t.get());
    return t.release();
}

AISoldierController* AIPlatoonController::CreateSoldier(int32_t team, int32_t member, const HvString& name,
                                                        uint32_t objectId)
{
    AIFireTeamController* t = GetFireTeam(team);
    return t ? t->AddMember(team, member, name, objectId) : nullptr;
}

void AIPlatoonController::AddWaypoint(int32_t number, const HvVector3& position, const HvVector3& facing,
                                      float halfAngle, int32_t priority, bool kind)
{
    AIPlatoonWaypoint w;
    w.position = position;
    w.facing = facing.LengthSquared() < 0.01f ? HvVector3(1.0f, 0.0f, 0.0f) : facing;
    w.halfAngle = halfAngle;
    w.kind = kind ? 1 : 0;
    w.priority = priority;
    w.assignedObject = -1;
    w.number = number;
    waypoints.push_back(w);
}

AIPlatoonWaypoint* AIPlatoonController::FindWaypoint(int32_t number)
{
    for (AIPlatoonWaypoint& w : waypoints)
        if (w.number == number) return &w;
    return nullptr;
}

const std::vector<AISoldierController*>& AIPlatoonController::LauncherCarriers() const
{
    const uint32_t kits = AISoldierController::GetLinks().kitChanges();
    size_t i = 0;
    bool same = carriersKept_ && kits == carriersKitChanges_;
    for (const AIFireTeamController* t : fireTeams)
        for (const AISoldierController* m : t->members) {
            const RosterEntry e{m, m ? m->human : nullptr, m ? m->humanId : 0};
            if (same && (i >= carriersRoster_.size() || !(carriersRoster_[i] == e))) same = false;
            ++i;
        }
    if (same && i == carriersRoster_.size()) return carriers_;
    carriersRoster_.clear();
    carriers_.clear();
    for (const AIFireTeamController* t : fireTeams)
        for (AISoldierController* m : t->members) {
            carriersRoster_.push_back({m, m ? m->human : nullptr, m ? m->humanId : 0});
            if (m && m->CarriesWeaponType5()) carriers_.push_back(m);
        }
    carriersKitChanges_ = kits;
    carriersKept_ = true;
    return carriers_;
}

AISoldierController* AIPlatoonController::FindNearestLauncherHolder(AISoldierController* soldier) const
{
    AISoldierController* best = nullptr;
    float bestD = 1e8f;
    if (!soldier) return nullptr;
    const auto consider = [&](AISoldierController* m) {
        if (m == soldier || !m->IsAvailable() || !m->IsHoldingWeaponType5()) return;
        const float d = m->eyePosition.DistanceSquared(soldier->eyePosition);
        if (d < bestD) {
            bestD = d;
            best = m;
        }
    };
    if (AISoldierController::GetLinks().kitChanges) {
        for (AISoldierController* m : LauncherCarriers()) consider(m);
        return best;
    }
    for (const AIFireTeamController* t : fireTeams)
        for (AISoldierController* m : t->members) consider(m);
    return best;
}

AISoldierController* AIPlatoonController::FindNearestFreeSoldier(const HvVector3& point) const
{
    AISoldierController* best = nullptr;
    float bestD = 1e8f;
    for (const AIFireTeamController* t : fireTeams)
        for (AISoldierController* m : t->members) {
            if (!m->IsAvailable() || m->startWaypoint) continue;
            const float d = point.DistanceSquared(m->eyePosition);
            if (d < bestD) {
                bestD = d;
                best = m;
            }
        }
    return best;
}

void AIPlatoonController::AssignWaypoints(bool kind, const HvVector3& point)
{
    const int32_t wanted = kind ? 1 : 2;
    if (waypointAssignmentState == wanted) return;
    if (waypointAssignmentState != 0) {
        for (AIFireTeamController* t : fireTeams)
            for (AISoldierController* m : t->members) {
                if (!m->startWaypoint) continue;
                for (AIPlatoonWaypoint& w : waypoints)
                    if (&w == m->startWaypoint) w.assignedObject = -1;
                m->SetStartPathPoint(nullptr);
            }
    }
    waypointAssignmentState = wanted;
    // The priority levels in use, lowest first. Walking every integer between
    // the lowest and the highest would take 2^31 steps for priorities 0 and
    // 2^31-1; levels without waypoints assign nothing, so only those in use
    // are visited.
    std::vector<int32_t> levels;
    for (const AIPlatoonWaypoint& w : waypoints) levels.push_back(w.priority);
    std::sort(levels.begin(), levels.end());
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
    const uint8_t k = kind ? 1 : 0;
    std::vector<AIPlatoonWaypoint*> order;
    for (int32_t level : levels) {
        order.clear();
        std::vector<AIPlatoonWaypoint*> deferred;
        for (AIPlatoonWaypoint& w : waypoints) {
            if (w.priority != level || w.kind != k) continue;
            HvVector3 to = point - w.position;
            to.z = 0.0f;
            const float len = to.Length();
            bool faces = len < 0.1f;
            if (!faces) faces = AngleBetweenUnit(w.facing, to * (1.0f / len)) < w.halfAngle;
            (faces ? order : deferred).push_back(&w);
        }
        order.insert(order.end(), deferred.begin(), deferred.end());
        for (AIPlatoonWaypoint* w : order) {
            AISoldierController* s = FindNearestFreeSoldier(w->position);
            if (!s) return;
            s->SetStartPathPoint(w);
            w->assignedObject = int32_t(s->humanId);
        }
    }
}

int32_t AIPlatoonController::CountAlive() const
{
    int32_t n = 0;
    for (const AIFireTeamController* t : fireTeams) n += t->aliveCount;
    return n;
}

void AIPlatoonController::MakeTeamFirst(AIFireTeamController* team)
{
    int32_t smallest = 99999;
    for (const AIFireTeamController* t : fireTeams) smallest = std::min(smallest, t->serial);
    for (AIFireTeamController* t : fireTeams) t->serial -= smallest - 1;
    if (team) team->serial = 0;
}

void AIPlatoonController::Update()
{
    OrlAIMgr* mgr = OrlAIMgr::Existing();
    if ((mgr && !mgr->IsAIEnabled()) || !active) return;
    for (AIFireTeamController* t : fireTeams) t->Update();
    contactShared = ShareContacts();
}

bool AIPlatoonController::ShareContacts()
{
    bool result = false;
    for (AIFireTeamController* t : fireTeams) {
        if (!t->actingLeader) continue;
        if (t->threatLevel > 0 && Alive(t->actingLeader)) {
            AIContact* c = t->GetLatestContact();
            if (c && c->reportTime - lastShareTime > 2.0f) {
                const AIContact copy = *c;
                ShareContact(copy, t);
                result = true;
            }
        }
        if (!t->autonomous) result = false;
    }
    return result;
}

void AIPlatoonController::ShareContact(const AIContact& contact, AIFireTeamController* source)
{
    if (!source || !source->actingLeader) return;
    lastShareTime = Now();
    for (AIFireTeamController* t : fireTeams) {
        if (!t->actingLeader || !t->autonomous || !Alive(t->actingLeader)) continue;
        if (contact.position.DistanceSquared(t->actingLeader->human->GetWorldPosition()) < 15625.0f)
            t->ShareContact(contact);
    }
    nearestTeam = NearestFireTeam(contact.position);
    farthestTeam = FarthestFireTeam(contact.position);
}

AIFireTeamController* AIPlatoonController::NearestFireTeam(const HvVector3& point) const
{
    AIFireTeamController* best = nullptr;
    float bestD = 1e8f;
    for (AIFireTeamController* t : fireTeams)
        if (AISoldierController* m = t->FindNearestMember(point)) {
            const float d = m->eyePosition.DistanceSquared(point);
            if (d < bestD) {
                bestD = d;
                best = t;
            }
        }
    return best;
}

AIFireTeamController* AIPlatoonController::FarthestFireTeam(const HvVector3& point) const
{
    AIFireTeamController* best = nullptr;
    float bestD = -1.0f;
    for (AIFireTeamController* t : fireTeams)
        if (AISoldierController* m = t->FindNearestMember(point)) {
            const float d = m->eyePosition.DistanceSquared(point);
            if (d > bestD) {
                bestD = d;
                best = t;
            }
        }
    return best;
}

bool AIPlatoonController::Read(std::istream& in, AIBehaviorReadLimits& limits)
{
    if (!AIController::Read(in, limits)) return false;
    int32_t teams = 0;
    if (!ReadLE(in, parentNumber) || !ReadLE(in, teams)) return false;
    if (teams < 0 || teams > kAIMaxChildren || !HvStreamHolds(in, uint64_t(teams), kMinFireTeamBytes)) return Fail(in);
    for (int32_t i = 0; i < teams; ++i) {
        auto t = std::make_unique<AIFireTeamController>();
        t->platoon = this;
        if (!t->Read(in, limits)) return Fail(in);
        fireTeams.push_back(t.release());
    }
    int32_t n = 0;
    if (!ReadLE(in, n)) return false;
    if (n < 0 || n > kAIMaxChildren || !HvStreamHolds(in, uint64_t(n), kWaypointBytes)) return Fail(in);
    waypoints.clear();
    for (int32_t i = 0; i < n; ++i) {
        AIPlatoonWaypoint w;
        if (!ReadLE(in, w.position.x) || !ReadLE(in, w.position.y) || !ReadLE(in, w.position.z) ||
            !ReadLE(in, w.facing.x) || !ReadLE(in, w.facing.y) || !ReadLE(in, w.facing.z) || !ReadLE(in, w.halfAngle) ||
            !ReadLE(in, w.kind) || !ReadLE(in, w.priority) || !ReadLE(in, w.assignedObject) || !ReadLE(in, w.number))
            return false;
        waypoints.push_back(w);
    }
    uint8_t b = 0;
    if (!ReadLE(in, b) || !ReadLE(in, waypointAssignmentState)) return false;
    flag = b != 0;
    return true;
}

void AIPlatoonController::Write(std::ostream& out) const
{
    AIController::Write(out);
    WriteLE<int32_t>(out, parentNumber);
    WriteLE<int32_t>(out, GetFireTeamCount());
    for (const AIFireTeamController* t : fireTeams) t->Write(out);
    WriteLE<int32_t>(out, int32_t(waypoints.size()));
    for (const AIPlatoonWaypoint& w : waypoints) {
        for (float f : {w.position.x, w.position.y, w.position.z, w.facing.x, w.facing.y, w.facing.z, w.halfAngle})
            WriteLE<float>(out, f);
        WriteLE<uint8_t>(out, w.kind);
        WriteLE<int32_t>(out, w.priority);
        WriteLE<int32_t>(out, w.assignedObject);
        WriteLE<int32_t>(out, w.number);
    }
    WriteLE<uint8_t>(out, flag);
    WriteLE<int32_t>(out, waypointAssignmentState);
}
