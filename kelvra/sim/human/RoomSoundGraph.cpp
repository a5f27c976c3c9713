/*
 * Works out how much of a sound carries between rooms by treating rooms as nodes joined by
 * portals, with a cost for what fills each portal. Building prepares the links inside rooms, then
 * the table of room pairs, then a way for each pair; later queries reuse those ways or search
 * between exact points and overwrite the same records. Costs become a loudness for hearing or a
 * gain for played sounds. A door or window change waits in a slot, then alters costs, drops stored
 * ways and raises a version that outdates ways kept per sound. The services at the end gather
 * requests and answer them for one listener.
 */
#include "sim/human/RoomSoundGraph.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "data/OrlDataMgr.h"
#include "foundation/HvBoundingBox.h"
#include "foundation/HvRay.h"
#include "framework/HvClock.h"
#include "sim/OrlSimController.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/human/IHumanSounds.h"
#include "sim/props/SimDoor.h"
#include "sim/props/SimGlass.h"
#include "world/HvRayHit.h"
#include "world/HvSimPortal.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"
#include "foundation/HvString.h"
#include "framework/IOrlSoundMgr.h"
#include "sim/HvGameObjectMgr.h"
#include "sim/awareness/AwarenessMgr.h"
#include "sim/human/ISimHuman.h"
#include "sim/human/ISimSound.h"
#include "sim/human/SimSoundServices.h"
#include "sim/human/SoundListenerEnvironment.h"
#include "world/HvPolygonModel.h"
#include "world/HvRoomGroup.h"
#include <cfloat>

// Choices this graph makes where its rules leave them open, in one place:
// - A search step's g is the score of the whole way so far (obstruction +
//   kind cost + the attenuation of the summed distance), so a step costs
//   what it adds to that score; the log term makes the parts non-additive.
// - The way a search finds is written as the pair's path cost: the sum of
//   its steps' links, each crossed portal's kind cost counted once. The
//   last step into the goal room also carries the leg from the portal to
//   the end point (distance and obstruction).
// - A way longer than kMaxPath rooms is not searched further (no way).
// - The loudness walk along a cached way counts distances only on its two
//   end legs and the kind cost of every crossed portal, the first one too
//   (so a closed door between two neighbouring rooms does count).
// - A room's search point that lies outside the room is moved towards the
//   room's first portal: the first of the points 1/2, 3/4, ... of the way
//   there (eight tries) inside the room, else the portal itself.
// - The attenuation factor of a perception range is 10^(-(100 - loudness) x
//   0.025): 1 unattenuated, falling as the sound is attenuated.
// - A room without a graph entry (none, or not in the world the graph was
//   built for) hears and is heard as if both points were in one room.
// - A blocked-line test starts 0.01 along its line (see Blocked).
// - Measuring to a portal that is none or not the room's costs 6000 and
//   nothing else (no all-zero link).
// - GetLoudness answers true when it computed the loudness.
// - A controller hears (HearSound) while it is in the world.
// - A destroyed door is an opening even when a change names it shut.
namespace {

// A cached total is reused for a reference this close to the one it was computed with, so 2.0 and
// 2.005 share a total.
constexpr float kSameReferenceTolerance = 0.01f;
// Lengths and components up to this count as zero, so no ray is cast between points that coincide.
constexpr float kZeroComponent = 1e-6f;
constexpr int32_t kAttenuationCap = 100000; // any total above 8500 is silence already
// Added to the search's estimate for two rooms that are not neighbours, which steers it towards
// rooms next to the goal.
constexpr int32_t kFarRooms = 4800;
// Cost units per point of loudness: a total of 0 gives 100, 4250 gives 50 and 8500 gives 0.
constexpr float kLoudnessScale = 85.0f;
constexpr float kFactorRate = 0.025f;
// Nothing is lost to distance up to 2, and beyond 20 GetAttenuationFactor answers 0.
constexpr RoomSoundGraph::SoundRange kPerceptionRange{2.0f, 20.0f};
constexpr float kRayStart = 0.01f;

const HvVector3& PortalPoint(const HvSimPortal* p) { return p->referencePoint; }

// Without a clock the time stays 0, so a change scheduled with a positive delay does not come due.
float Now()
{
    const HvClock* clock = HvClock::Existing();
    return clock ? clock->gameTime : 0.0f;
}

HvVector3 BoxCentre(const HvSimRoom* room) { return (room->box.min + room->box.max) * 0.5f; }

// Whether the straight line from `from` along d (of length distance) is
// blocked in the room. Most lines start at a portal, in its plane, where
// the room's walk would take the line through that portal into the other
// room: they start kRayStart along the line instead.
bool Blocked(HvSimRoom* room, const HvVector3& from, const HvVector3& d, float distance)
{
    // A null room, a NaN distance or a line no longer than the skipped start counts as clear.
    if (!room || !(distance > kRayStart)) return false;
    // This gives a unit vector only if distance is the true length of d. The reach below is
    // shortened by the skipped start so that the ray still ends at the far point.
    const HvVector3 u = d * (1.0f / distance);
    HvRayHit hit;
    return room->RayCast(HvRay(from + u * kRayStart, u), &hit, distance - kRayStart, nullptr,
                         RoomSoundGraph::kRayFlags, 0, 0);
}

// Kinds 0 to 5 index the cost table; the -1 of a missing portal must not, and gets the
// unknown-portal cost.
int32_t KindCost(int32_t kind)
{
    return kind >= 0 && kind < 6 ? RoomSoundGraph::kKindCosts[kind] : RoomSoundGraph::kUnknownPortalCost;
}

// The first controller on a portal alone decides its kind and is the one matched when a change
// comes in.
HvSimController* FirstObject(const HvSimPortal* p)
{
    return p && p->controllers.Count() > 0 ? p->controllers[0] : nullptr;
}

} // namespace

// ---- PortalLink

int32_t PortalLink::Total(float reference)
{
    // The cache is checked against the reference alone, so code that alters a field after a call
    // here must call Forget, or it gets the old sum back.
    if (std::fabs(reference - cachedReference) < kSameReferenceTolerance) return cachedTotal;
    // Summed in 64 bits because three large parts could overflow 32; the result is then capped at
    // INT32_MAX.
    const int64_t t = int64_t(obstruction) + kindCost + RoomSoundGraph::DistanceAttenuation(distance, reference);
    cachedTotal = int32_t(std::min<int64_t>(t, INT32_MAX));
    cachedReference = reference;
    return cachedTotal;
}

// Adds the raw parts rather than the totals, so attenuation is later taken from the summed
// distance. With reference 2, two legs of 10 cost 2000 as one distance of 20, where two separate
// attenuations of 1397 would give 2794.
void PortalLink::Add(const PortalLink& other)
{
    distance += other.distance;
    obstruction += other.obstruction;
    kindCost += other.kindCost;
    Forget();
}

// Takes 2000 times the base-10 logarithm of the ratio, cut to a whole number: with reference 2,
// distance 4 costs 602 and distance 20 costs 2000. Up to the reference, and for a NaN distance,
// the cost is 0.
int32_t RoomSoundGraph::DistanceAttenuation(float distance, float reference)
{
    if (!(distance > reference)) return 0;
    const double v = 2000.0 * std::log10(double(distance) / double(reference));
    if (!(v < kAttenuationCap)) return kAttenuationCap; // L of 0 or below, or a huge distance
    return int32_t(v);
}

// Kinds are 0 intact pane, 1 shut door, 2 broken pane, 3 open or destroyed door, 4 low opening, 5
// higher opening, and -1 for no portal. The numbers index the cost table, and PortalIsOpen relies
// on 2 and above being open. A non-null knownOpen stands in for the object's own state.
int32_t RoomSoundGraph::ClassifyPortal(const HvSimPortal* portal, const bool* knownOpen)
{
    if (!portal) return -1;
    HvSimController* first = FirstObject(portal);
    if (auto* door = dynamic_cast<SimDoor*>(first)) {
        // A destroyed door is an opening whatever state a change names.
        if (door->destroyed) return 3;
        if (knownOpen) return *knownOpen ? 3 : 1;
        // A door still moving counts as open, whichever way it is going.
        const bool open = door->destroyed || door->open || (door->HasState() && door->State().IsAnimating());
        return open ? 3 : 1;
    }
    if (auto* pane = dynamic_cast<SimGlass*>(first)) {
        // For a pane, a change of either value means broken: the value itself is not read.
        if (knownOpen) return 2;
        return pane->destroyed ? 2 : 0;
    }
    // With neither door nor pane, the height of the opening decides. It is the spread of the
    // corners' z, so the order of the corners does not matter.
    float low = portal->corners[0].z, high = low;
    for (const HvVector3& c : portal->corners) {
        low = std::min(low, c.z);
        high = std::max(high, c.z);
    }
    return high - low < kLowOpening ? 4 : 5;
}

// ---- RoomPortalInfo

int32_t RoomPortalInfo::IndexOf(const HvSimPortal* portal) const
{
    // Null is refused first because an entry made from a null list element holds null too and
    // would match.
    if (!portal) return -1;
    for (int32_t i = 0; i < portalCount; ++i)
        if (portals[i].portal == portal) return i;
    return -1;
}

// Fills the portal list and an n by n table of links, where the row is the portal one comes in by
// and the column the one left by. The diagonal keeps its default link. A room without portals, or
// one whose memory could not be had, ends with a count of 0, so lookups treat every portal as
// foreign to it.
void RoomPortalInfo::Build(HvSimRoom* r)
{
    room = r;
    portalCount = 0;
    portals.reset();
    links.reset();
    if (!r) return;
    const int32_t n = r->portals.Count();
    if (n == 0) return;
    portals.reset(new (std::nothrow) PropPortalInfo[n]);
    links.reset(new (std::nothrow) PortalLink[size_t(n) * size_t(n)]);
    if (!portals || !links) {
        portals.reset();
        links.reset();
        return;
    }
    portalCount = n;
    for (int32_t i = 0; i < n; ++i) {
        portals[i].portal = r->portals[i];
        portals[i].kind = RoomSoundGraph::ClassifyPortal(r->portals[i]);
    }
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t j = i + 1; j < n; ++j) {
            PortalLink& ij = links[size_t(i) * n + j];
            PortalLink& ji = links[size_t(j) * n + i];
            const HvSimPortal* a = portals[i].portal;
            const HvSimPortal* b = portals[j].portal;
            if (a && b) {
                const HvVector3 d = PortalPoint(b) - PortalPoint(a);
                const float distance = d.Length();
                if (distance > kZeroComponent) {
                    ij.distance = ji.distance = distance;
                    // One ray from a to b serves both directions, so distance and obstruction are
                    // the same in ij and ji.
                    if (Blocked(r, PortalPoint(a), d, distance))
                        ij.obstruction = ji.obstruction = RoomSoundGraph::kObstruction;
                }
            }
            // A link carries the kind cost of the portal it leads to, not of the one it starts
            // from, so a chain of links pays for a crossing once. The two directions therefore
            // differ when, say, i is an opening and j a shut door.
            ij.kindCost = KindCost(portals[j].kind);
            ji.kindCost = KindCost(portals[i].kind);
        }
    }
}

// Measures the leg between a free point and a portal of this room. Forward, from point to portal,
// it includes the portal's kind cost; in reverse it does not, because the link that led to the
// portal has already paid it.
void RoomPortalInfo::Measure(const HvSimPortal* portal, const HvVector3& point, bool reverse, PortalLink& out) const
{
    out = PortalLink{};
    const int32_t i = IndexOf(portal);
    if (i < 0 || portals[i].kind < 0) {
        out.kindCost = RoomSoundGraph::kUnknownPortalCost;
        return;
    }
    const HvVector3& at = PortalPoint(portal);
    const HvVector3 d = reverse ? point - at : at - point;
    const int32_t cost = KindCost(portals[i].kind);
    // The point lies on the portal, so there is no direction for a ray and at most the kind cost
    // remains.
    if (std::fabs(d.x) <= kZeroComponent && std::fabs(d.y) <= kZeroComponent && std::fabs(d.z) <= kZeroComponent) {
        if (!reverse) out.kindCost = cost;
        return;
    }
    out.distance = d.Length();
    if (!reverse) out.kindCost = cost;
    if (Blocked(room, reverse ? at : point, d, out.distance)) out.obstruction = RoomSoundGraph::kObstruction;
}

// Gives the link for coming in by a and leaving by b, or null when either is not a portal of this
// room. The pointer leads into the table itself and is void after the next Build.
PortalLink* RoomPortalInfo::GetLink(const HvSimPortal* a, const HvSimPortal* b)
{
    const int32_t i = IndexOf(a), j = IndexOf(b);
    return i < 0 || j < 0 ? nullptr : &links[size_t(i) * portalCount + j];
}

// A portal that is not in the table, null included, still yields a number, so callers can take a
// minimum without a special case.
int32_t RoomPortalInfo::GetKindCost(const HvSimPortal* portal) const
{
    const int32_t i = IndexOf(portal);
    return i < 0 ? RoomSoundGraph::kNotInRoomCost : KindCost(portals[i].kind);
}

// Reclassifies the portals whose first controller is this object and says whether there was one.
// It must run for the rooms on both sides, since each holds its own copy of the kind.
bool RoomPortalInfo::UpdatePortal(OrlSimController* object, bool open)
{
    bool found = false;
    for (int32_t i = 0; i < portalCount; ++i) {
        if (!object || FirstObject(portals[i].portal) != object) continue;
        found = true;
        portals[i].kind = RoomSoundGraph::ClassifyPortal(portals[i].portal, &open);
        const int32_t cost = KindCost(portals[i].kind);
        // Column i alone holds this portal's cost, so the links into it are rewritten and those
        // out of it stay. Distance and obstruction are not measured again.
        for (int32_t from = 0; from < portalCount; ++from) {
            if (from == i) continue;
            PortalLink& l = links[size_t(from) * portalCount + i];
            l.unchanged = l.kindCost == cost;
            if (!l.unchanged) {
                l.kindCost = cost;
                l.Forget();
            }
        }
    }
    return found;
}

// ---- RoomSoundGraph: building

RoomSoundGraph::RoomSoundGraph() = default;
RoomSoundGraph::~RoomSoundGraph() = default;

// Pending changes go too, because they point at portals of the graph being dropped. The raised
// version makes ways kept by callers stale.
void RoomSoundGraph::Clear()
{
    pairs_.reset();
    rooms_.reset();
    roomCount_ = 0;
    scene_ = nullptr;
    for (PendingUpdate& p : pending_) p = PendingUpdate{};
    ++portalVersion_;
}

void RoomSoundGraph::Build(HvSimScene* scene)
{
    Clear();
    if (!scene) return;
    Build(scene->rooms);
    if (!IsBuilt()) return;
    // Set after the room build, because that build begins with Clear and would null it again.
    // ScanRoofs then reads it.
    scene_ = scene;
    ScanRoofs();
}

// Builds from a bare room list and leaves scene_ null. On a bad list or a failed allocation the
// graph stays empty, with IsBuilt as the sign for callers.
void RoomSoundGraph::Build(const HvArray<HvSimRoom*>& list)
{
    Clear();
    const int32_t n = list.Count();
    if (n < 1 || n > kMaxRooms) return;
    // The index doubles as the position in rooms_ and in both directions of pairs_, so a gap or
    // another order would mix up records.
    for (int32_t i = 0; i < n; ++i)
        if (!list[i] || list[i]->index != i) return; // every room at its own place
    rooms_.reset(new (std::nothrow) RoomPortalInfo[n]);
    pairs_.reset(new (std::nothrow) RoomPairRecord[size_t(n) * size_t(n)]);
    if (!rooms_ || !pairs_) {
        Clear();
        return;
    }
    roomCount_ = n;
    // The portal kinds of all rooms must stand before the pair loop below asks for kind costs.
    for (int32_t i = 0; i < n; ++i) rooms_[i].Build(list[i]);
    for (int32_t i = 0; i < n; ++i) {
        HvSimRoom* ri = list[i];
        for (int32_t j = i + 1; j < n; ++j) {
            HvSimRoom* rj = list[j];
            RoomPairRecord& r = pairs_[size_t(i) * n + j];
            for (HvSimRoom* nb : ri->neighbours)
                if (nb == rj) r.adjacent = 1;
            int32_t least = INT32_MAX;
            for (HvSimPortal* p : ri->portals) {
                if (!p || !((p->roomA == ri && p->roomB == rj) || (p->roomA == rj && p->roomB == ri))) continue;
                // Portals beyond kMaxShared are left out of the pair, and so out of searches and
                // loudness as well.
                if (r.sharedPortalCount >= RoomPairRecord::kMaxShared) break;
                r.sharedPortals[r.sharedPortalCount++] = p;
                least = std::min(least, rooms_[i].GetKindCost(p));
            }
            if (r.sharedPortalCount > 0) r.directLink.kindCost = least;
            // Copied before any search has run, so both directions start with the same shared
            // portals and no path; Search later fills the path fields of both.
            pairs_[size_t(j) * n + i] = r;
        }
    }
    // This needs the whole pair table, since a search may pass through any room. Half the pairs
    // are enough because Search writes both directions, and ways found early give later searches
    // real costs as estimates.
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = i + 1; j < n; ++j) EnsurePath(i, j);
    ++portalVersion_;
}

RoomPortalInfo* RoomSoundGraph::GetRoomInfo(int32_t room)
{
    return room >= 0 && room < roomCount_ ? &rooms_[room] : nullptr;
}

RoomPairRecord* RoomSoundGraph::GetRecord(int32_t from, int32_t to)
{
    if (from < 0 || to < 0 || from >= roomCount_ || to >= roomCount_) return nullptr;
    return &pairs_[size_t(from) * roomCount_ + to];
}

// Compares the pointer as well as the index, so a room of another scene with an index in range is
// refused.
bool RoomSoundGraph::ValidRoom(const HvSimRoom* room) const
{
    return room && room->index >= 0 && room->index < roomCount_ && rooms_[room->index].room == room;
}

HvVector3 RoomSoundGraph::SearchPoint(int32_t i) const
{
    const HvSimRoom* room = rooms_[i].room;
    const HvVector3 centre = BoxCentre(room);
    if (room->ContainsPoint(centre) || room->portals.Count() == 0 || !room->portals[0]) return centre;
    const HvVector3 portal = PortalPoint(room->portals[0]);
    // The share runs 0.5, 0.75, 0.875 and so on to about 0.996 at the eighth try, so the point
    // taken is the tried one farthest from the portal.
    float share = 0.5f;
    for (int32_t k = 0; k < 8; ++k, share += (1.0f - share) * 0.5f) {
        const HvVector3 p = centre + (portal - centre) * share;
        if (room->ContainsPoint(p)) return p;
    }
    return portal;
}

// Searches the pair only if its record is not current, which makes it cheap to call before reading
// a stored way. It uses the rooms' search points and kBuildReference, not the points of a
// particular sound.
void RoomSoundGraph::EnsurePath(int32_t a, int32_t b)
{
    RoomPairRecord* r = GetRecord(a, b);
    if (!r || r->computed || a == b) return;
    const HvSimRoom* ra = rooms_[a].room;
    const HvSimRoom* rb = rooms_[b].room;
    const bool pointsA = ra->ContainsPoint(BoxCentre(ra)) || ra->portals.Count() > 0;
    const bool pointsB = rb->ContainsPoint(BoxCentre(rb)) || rb->portals.Count() > 0;
    PortalLink link;
    if (pointsA && pointsB) {
        Search(a, SearchPoint(a), b, SearchPoint(b), kBuildReference, link);
    } else {
        // A room with no point to start from: no way, searched.
        r->computed = GetRecord(b, a)->computed = 1;
        r->pathLength = GetRecord(b, a)->pathLength = 0;
    }
}

// ---- the search

int32_t RoomSoundGraph::Heuristic(int32_t room, int32_t goal, float reference)
{
    if (room == goal) return 0;
    RoomPairRecord& r = *GetRecord(room, goal);
    // A way already found gives its stored cost for the asked reference. Its end legs belong to
    // the points it was searched with, so for other points it remains an estimate.
    if (r.computed && r.pathLength > 0) return r.pathCost.Total(reference);
    int32_t least = 0;
    for (int32_t k = 0; k < r.sharedPortalCount; ++k) {
        const int32_t c = rooms_[room].GetKindCost(r.sharedPortals[k]);
        least = k == 0 ? c : std::min(least, c);
    }
    // Adds half the gap between the box centres, the cheapest shared portal and the surcharge for
    // rooms that are not neighbours. Two such rooms 30 apart with no shared portal give 15 + 0 +
    // 4800 = 4815.
    const float gap = (BoxCentre(rooms_[room].room) - BoxCentre(rooms_[goal].room)).Length();
    return int32_t(0.5f * gap) + least + (r.adjacent ? 0 : kFarRooms);
}

// Appending may move the whole array, so nodes are referred to by index.
int32_t RoomSoundGraph::NewNode()
{
    nodes_.emplace_back();
    return int32_t(nodes_.size()) - 1;
}

// A best-first search over rooms in the manner of A*, with one current node per room in best_.
// Besides out it overwrites the stored records of the pair in both directions, so a search between
// two exact points also replaces the way that later cached queries use. The rooms must be valid
// and different.
bool RoomSoundGraph::Search(int32_t a, const HvVector3& pointA, int32_t b, const HvVector3& pointB, float reference,
                            PortalLink& out, SoundWay* way)
{
    ++searches_;
    RoomPairRecord& ab = *GetRecord(a, b);
    RoomPairRecord& ba = *GetRecord(b, a);
    // These three are scratch storage of the graph, kept between calls, so one search must not
    // start inside another.
    nodes_.clear();
    heap_.clear();
    best_.assign(size_t(roomCount_), -1);
    // Smallest f first.
    auto later = [this](int32_t x, int32_t y) { return nodes_[x].f > nodes_[y].f; };

    const int32_t start = NewNode();
    nodes_[start].room = a;
    nodes_[start].h = nodes_[start].f = Heuristic(a, b, reference);
    nodes_[start].open = 1;
    best_[a] = start;
    heap_.push_back(start);

    int32_t goal = -1;
    while (!heap_.empty()) {
        std::pop_heap(heap_.begin(), heap_.end(), later);
        const int32_t at = heap_.back();
        heap_.pop_back();
        if (best_[nodes_[at].room] != at || !nodes_[at].open) continue; // replaced by a better node
        nodes_[at].open = 0;
        nodes_[at].closed = 1;
        if (nodes_[at].room == b) {
            goal = at;
            break;
        }
        if (nodes_[at].depth >= RoomPairRecord::kMaxPath) continue;
        const int32_t r = nodes_[at].room;
        for (int32_t n = 0; n < roomCount_; ++n) {
            if (n == r) continue;
            const RoomPairRecord& rn = *GetRecord(r, n);
            if (rn.sharedPortalCount == 0) continue;
            // The cheapest shared portal into n from where the way stands.
            bool found = false;
            PortalLink bestLink;
            HvSimPortal* bestPortal = nullptr;
            int32_t bestScore = 0;
            for (int32_t k = 0; k < rn.sharedPortalCount; ++k) {
                HvSimPortal* q = rn.sharedPortals[k];
                PortalLink link;
                // The start has no entry portal, so its leg is measured from the point with a ray.
                // Later rooms use their prepared links and need no ray.
                if (!nodes_[at].entry) {
                    rooms_[r].Measure(q, pointA, false, link);
                } else {
                    const PortalLink* step = rooms_[r].GetLink(nodes_[at].entry, q);
                    if (!step) continue;
                    link = *step;
                }
                link.unchanged = 0;
                link.Add(nodes_[at].link);
                // The leg to the end point is added before the comparison, so the last portal is
                // chosen for the whole way and not just for reaching the room.
                if (n == b) {
                    PortalLink last;
                    rooms_[n].Measure(q, pointB, true, last);
                    link.Add(last);
                }
                const int32_t score = link.Total(reference);
                if (!found || score < bestScore) {
                    found = true;
                    bestScore = score;
                    bestLink = link;
                    bestPortal = q;
                }
            }
            if (!found) continue;
            const int32_t known = best_[n];
            // On equal scores the older node stays. A cheaper one takes its place even if the
            // older was already expanded.
            if (known >= 0 && nodes_[known].g <= bestScore) continue;
            const int32_t next = NewNode(); // nodes_ may move: no references kept across
            SearchNode& node = nodes_[next];
            node.parent = at;
            node.room = n;
            node.entry = bestPortal;
            node.link = bestLink;
            node.g = bestScore;
            node.h = Heuristic(n, b, reference);
            node.f = int32_t(std::min<int64_t>(int64_t(node.g) + node.h, INT32_MAX));
            node.depth = nodes_[at].depth + 1;
            node.open = 1;
            // The old entry cannot be taken out of the middle of the heap, so it is marked here
            // and dropped when it is popped.
            if (known >= 0) nodes_[known].open = 0;
            best_[n] = next;
            heap_.push_back(next);
            std::push_heap(heap_.begin(), heap_.end(), later);
        }
    }

    // The failure is stored as a way of length 0 with computed set, so EnsurePath does not repeat
    // the search.
    if (goal < 0) {
        ab.pathLength = ba.pathLength = 0;
        ab.exitPortal = ba.exitPortal = nullptr;
        ab.computed = ba.computed = 1;
        out = PortalLink{};
        out.kindCost = kNotInRoomCost;
        return false;
    }
    // Link the solution from the start to the goal and copy its rooms.
    int32_t length = 0;
    // Nodes know their parents only, so the chain is walked back from the goal to set the child
    // links that the forward copies below follow.
    for (int32_t k = goal; nodes_[k].parent >= 0; k = nodes_[k].parent) nodes_[nodes_[k].parent].child = k;
    int32_t second = -1;
    for (int32_t k = start; k >= 0; k = nodes_[k].child) {
        if (k != start && second < 0) second = k;
        ab.path[length] = nodes_[k].room;
        ++length;
        if (k == goal) break;
    }
    ab.pathLength = ba.pathLength = length;
    for (int32_t k = 0; k < length; ++k) ba.path[k] = ab.path[length - 1 - k];
    // An exit portal is the first one crossed from that end. On a way through rooms 4, 7 and 9,
    // the record from 4 gets the portal into 7 and the record from 9 gets the portal between 7 and
    // 9.
    ab.exitPortal = second >= 0 ? nodes_[second].entry : nullptr;
    ba.exitPortal = nodes_[goal].entry;
    ab.pathCost = ba.pathCost = nodes_[goal].link;
    ab.pathCost.Forget();
    ba.pathCost.Forget();
    ab.computed = ba.computed = 1;
    out = nodes_[goal].link;
    // portals[i] is the portal by which rooms[i] is entered, so portals[0] is null. A failed
    // search returns earlier and leaves the way as the caller set it.
    if (way) {
        way->count = 0;
        for (int32_t k = start; k >= 0 && way->count < RoomPairRecord::kMaxPath; k = nodes_[k].child) {
            way->rooms[way->count] = nodes_[k].room;
            way->portals[way->count] = nodes_[k].entry;
            ++way->count;
            if (k == goal) break;
        }
    }
    return true;
}

// Between different rooms this searches anew each time instead of reading the stored way. On
// false, out carries kNotInRoomCost, so its total can still be compared.
bool RoomSoundGraph::SearchPointPath(HvSimRoom* a, const HvVector3& pointA, HvSimRoom* b, const HvVector3& pointB,
                                     const SoundRange& sound, PortalLink& out)
{
    out = PortalLink{};
    if (!ValidRoom(a) || !ValidRoom(b)) {
        out.kindCost = kNotInRoomCost;
        return false;
    }
    if (a == b) {
        // One room: the straight line between the points.
        const HvVector3 d = pointB - pointA;
        out.distance = d.Length();
        if (Blocked(a, pointA, d, out.distance)) out.obstruction = kObstruction;
        return true;
    }
    return Search(a->index, pointA, b->index, pointB, sound.reference, out);
}

HvSimPortal* RoomSoundGraph::GetPortalTowards(HvSimRoom* a, HvSimRoom* b)
{
    if (a == b || !ValidRoom(a) || !ValidRoom(b)) return nullptr;
    EnsurePath(a->index, b->index);
    const RoomPairRecord& r = *GetRecord(a->index, b->index);
    if (r.pathLength < 2) return nullptr;
    // The answer is read from the record of the way's first two rooms. That record can have been
    // dropped while the longer one stayed current, so it is renewed first.
    EnsurePath(r.path[0], r.path[1]);
    return GetRecord(r.path[0], r.path[1])->exitPortal;
}

// ---- loudness

HvSimRoom* RoomSoundGraph::RoomOf(OrlSimController* object, const HvVector3& point)
{
    // An object's view room goes before its room. The point is looked up only when the object is
    // null or has neither.
    if (object && object->viewRoom) return object->viewRoom;
    if (object && object->room) return object->room;
    const HvSimScene* scene = HvSimScene::Get();
    return scene ? scene->FindRoomAtPoint(point) : nullptr;
}

// Turns the cost between two points into a loudness from 0 to 100. Unlike SearchPointPath it
// follows the stored way and picks portals along it. Beyond the sound's maximum straight distance
// it returns false and leaves loudness untouched.
bool RoomSoundGraph::GetLoudness(OrlSimController* source, const HvVector3& sourcePoint, OrlSimController* listener,
                                 const HvVector3& listenerPoint, const SoundRange& sound, float& loudness)
{
    const float d = (listenerPoint - sourcePoint).Length();
    if (!(d <= sound.maximum)) return false;
    const float L = sound.reference;
    HvSimRoom* rs = RoomOf(source, sourcePoint);
    HvSimRoom* rl = RoomOf(listener, listenerPoint);
    int64_t total = 0;
    if (rs == rl || !ValidRoom(rs) || !ValidRoom(rl)) {
        // Within the reference distance the total stays 0, whatever stands between the points.
        if (d > L) {
            HvSimRoom* room = ValidRoom(rs) ? rs : ValidRoom(rl) ? rl : nullptr;
            total = DistanceAttenuation(d, L) + (Blocked(room, sourcePoint, listenerPoint - sourcePoint, d) ? kObstruction : 0);
        }
    } else {
        EnsurePath(rs->index, rl->index);
        const RoomPairRecord& way = *GetRecord(rs->index, rl->index);
        if (way.pathLength < 2) {
            total = kNotInRoomCost;
        } else {
            PortalLink acc;
            const HvSimPortal* entry = nullptr;
            for (int32_t k = 0; k + 1 < way.pathLength; ++k) {
                const int32_t from = way.path[k], to = way.path[k + 1];
                const RoomPairRecord& step = *GetRecord(from, to);
                const HvSimPortal* chosen = nullptr;
                PortalLink chosenLink;
                int32_t chosenScore = 0;
                for (int32_t q = 0; q < step.sharedPortalCount; ++q) {
                    const HvSimPortal* p = step.sharedPortals[q];
                    PortalLink link;
                    if (!entry) {
                        // The first step is tied to the stored way's exit portal; later steps take
                        // the shared portal with the lowest running total.
                        if (way.exitPortal && p != way.exitPortal) continue;
                        // The leg from the source counts distance and kind cost, with no ray cast
                        // for obstruction.
                        link.distance = (PortalPoint(p) - sourcePoint).Length();
                        link.kindCost = rooms_[from].GetKindCost(p);
                    } else {
                        const PortalLink* l = rooms_[from].GetLink(entry, p);
                        if (!l) continue;
                        // The link is taken whole, so the distance and obstruction between the two
                        // portals count here along with the kind cost of p.
                        link = *l;
                    }
                    link.Add(acc);
                    const int32_t score = link.Total(L);
                    if (!chosen || score < chosenScore) {
                        chosen = p;
                        chosenScore = score;
                        chosenLink = link;
                    }
                }
                if (!chosen) { // the cached way no longer fits the rooms' portals
                    acc = PortalLink{};
                    acc.kindCost = kNotInRoomCost;
                    entry = nullptr;
                    break;
                }
                acc = chosenLink;
                entry = chosen;
            }
            // Skipped when the walk gave up, since entry is null then. The total is summed by hand
            // below because acc still caches a total from before this leg, which Total would
            // return.
            if (entry) acc.distance += (listenerPoint - PortalPoint(entry)).Length();
            total = int64_t(acc.obstruction) + acc.kindCost + DistanceAttenuation(acc.distance, L);
        }
    }
    // With reference 2, a clear line of 20 costs 2000 and gives 100 - 23.5 = 76.5. Costs of 8500
    // and above end at 0.
    loudness = std::max(0.0f, 100.0f - float(total) / kLoudnessScale);
    return true;
}

// Out of range the factor is 0, while a sound in range but at loudness 0 still gives 10^-2.5,
// about 0.003. A clear line of 20 has loudness 76.5 and gives about 0.26.
float RoomSoundGraph::GetAttenuationFactor(OrlSimController* source, const HvVector3& sourcePoint,
                                           OrlSimController* listener, const HvVector3& listenerPoint)
{
    float loudness = 0.0f;
    if (!GetLoudness(source, sourcePoint, listener, listenerPoint, kPerceptionRange, loudness)) return 0.0f;
    const float f = std::pow(10.0f, -(100.0f - loudness) * kFactorRate);
    return std::clamp(f, 0.0f, 1.0f);
}

void RoomSoundGraph::HearSound(OrlSimController* source, const HvString& soundName, const HvVector3& position,
                               HeardFn heard, void* context)
{
    const OrlDataMgr* data = OrlDataMgr::Existing();
    if (!data || soundName.Length() == 0) return;
    const SoundVolEntry& entry = data->GetSoundVolume(soundName);
    // The table answers an unknown name with its default record: no sound.
    if (entry.fileName.Length() == 0) return;
    HearSound(source, SoundRange{entry.minDistance, entry.maxDistance}, position, heard, context);
}

// Offers the sound to the other controllers in the world. A maximum of 0 means it is heard by
// nobody; without a source there is nothing to measure from or leave out.
void RoomSoundGraph::HearSound(OrlSimController* source, const SoundRange& sound, const HvVector3& position,
                               HeardFn heard, void* context)
{
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    if (!sim || !source || sound.maximum == 0.0f) return;
    IOrlSimController* head = sim->GetListHead();
    IOrlSimController* tail = sim->GetListTail();
    // Head and tail are end markers and are not visited. The next link is read after the callback
    // has returned, so the callback must leave the current controller in the list.
    for (IOrlSimController* i = head ? head->GetNextObject() : nullptr; i && i != tail; i = i->GetNextObject()) {
        OrlSimController* c = i->GetOrlSimController();
        if (!c || c == source || c->index == source->index || !c->IsInWorld()) continue;
        const HvVector3* ear = c->GetAimPoint();
        float loudness = 0.0f;
        if (!ear || !GetLoudness(source, position, c, *ear, sound, loudness)) continue;
        // A controller already alert above this loudness is passed over, without a callback; an
        // equal loudness still counts.
        if (c->alertLevel > loudness) continue;
        c->RaiseAlertLevel(loudness);
        if (heard) heard(context, c, loudness);
    }
}

// ---- doors and windows

void RoomSoundGraph::ScheduleUpdate(OrlSimController* object, bool open)
{
    // Without a built graph there are no links to correct, so the change is dropped.
    if (!object || !IsBuilt()) return;
    HvSimPortal* portal = nullptr;
    for (int32_t r = 0; r < roomCount_ && !portal; ++r)
        for (int32_t i = 0; i < rooms_[r].portalCount; ++i)
            if (FirstObject(rooms_[r].portals[i].portal) == object) {
                portal = rooms_[r].portals[i].portal;
                break;
            }
    if (!portal) return;
    // A change still waiting for the same object is overwritten, so the latest state wins and its
    // delay starts again. A null portal marks a slot as free.
    PendingUpdate* slot = nullptr;
    for (PendingUpdate& p : pending_)
        if (p.portal && p.object == object) slot = &p;
    for (int32_t i = 0; i < kPendingSlots && !slot; ++i)
        if (!pending_[i].portal) slot = &pending_[i];
    if (!slot) return; // all slots busy: the change is not recorded
    auto* door = dynamic_cast<SimDoor*>(object);
    slot->isDoor = door ? 1 : 0;
    slot->object = object;
    slot->roomA = portal->roomA;
    slot->roomB = portal->roomB;
    slot->portal = portal;
    slot->open = open ? 1 : 0;
    const float now = Now();
    // The slot is filled before this point because ApplyUpdate reads it and then frees it. A
    // destroyed door takes effect at once, without a delay.
    if (door && door->destroyed) {
        ApplyUpdate(*slot);
        return;
    }
    slot->dueTime = now + (door ? (open ? kDoorOpenDelay : kDoorCloseDelay) : kWindowDelay);
}

void RoomSoundGraph::ProcessUpdates()
{
    const float now = Now();
    for (PendingUpdate& p : pending_)
        if (p.portal && !(p.dueTime > now)) ApplyUpdate(p);
}

// The order matters: kind costs in both rooms first, then the direct links that take their minimum
// from them, then the stored ways. The sounds are told last, when the graph is consistent again,
// and the slot is freed only after its fields have been used.
void RoomSoundGraph::ApplyUpdate(PendingUpdate& slot)
{
    // -1 stands for a side that is not in the graph; it matches no room in a stored path.
    int32_t a = -1, b = -1;
    if (ValidRoom(slot.roomA)) {
        a = slot.roomA->index;
        rooms_[a].UpdatePortal(slot.object, slot.open != 0);
    }
    if (ValidRoom(slot.roomB) && slot.roomB != slot.roomA) {
        b = slot.roomB->index;
        rooms_[b].UpdatePortal(slot.object, slot.open != 0);
    }
    RefreshDirectLinks(slot.portal);
    InvalidateThrough(a, b);
    ++portalVersion_; // the sounds' kept ways are searched again
    if (IHumanSounds* sounds = IHumanSounds::Installed()) sounds->RefreshRoomAcoustics();
    slot = PendingUpdate{};
}

// Takes the minimum over all shared portals of a pair again, since the changed portal may have
// become the cheapest or ceased to be it. Pairs that do not share the portal keep their link.
void RoomSoundGraph::RefreshDirectLinks(const HvSimPortal* portal)
{
    for (int32_t i = 0; i < roomCount_; ++i)
        for (int32_t j = 0; j < roomCount_; ++j) {
            RoomPairRecord& r = *GetRecord(i, j);
            bool touches = false;
            int32_t least = INT32_MAX;
            for (int32_t k = 0; k < r.sharedPortalCount; ++k) {
                touches = touches || r.sharedPortals[k] == portal;
                least = std::min(least, rooms_[i].GetKindCost(r.sharedPortals[k]));
            }
            if (touches) {
                r.directLink.kindCost = least;
                r.directLink.Forget();
            }
        }
}

// Marks stored ways through either room as not computed, and EnsurePath searches them again when
// they are next needed. A pair without a way lists no rooms and keeps its mark, as a change of
// kind alters costs but not which rooms share portals.
void RoomSoundGraph::InvalidateThrough(int32_t roomA, int32_t roomB)
{
    for (int32_t i = 0; i < roomCount_ * roomCount_; ++i) {
        RoomPairRecord& r = pairs_[size_t(i)];
        if (!r.computed) continue;
        for (int32_t k = 0; k < r.pathLength; ++k)
            if (r.path[k] == roomA || r.path[k] == roomB) {
                r.computed = 0;
                break;
            }
    }
}

// ---- the sound manager's answers: occlusion, the listener's surroundings, roofs
// Choices made here, in one place:
// - A sound in no room is heard from the listener's room alone (the
//   fallback); its blocked-line test runs from the listener towards the
//   sound, for their distance.
// - A sound's room number is checked against the scene's rooms: one that
//   names no room is tested as a sound in no room.
// - A sound's kept way is searched again when its rooms differ or any
//   portal changed (a change is rare; telling which ways it touches is not
//   worth the bookkeeping).

namespace {

// Looks straight up from the point. On a miss, point and material are left as they were; a hit
// without a polygon gives a null material.
bool DefaultRoofRayCast(HvSimRoom& room, const HvVector3& from, float reach, HvVector3& point, const uint8_t*& material)
{
    HvRayHit hit;
    if (!room.RayCast(HvRay(from, HvVector3(0.0f, 0.0f, 1.0f)), &hit, reach, nullptr, RoomSoundGraph::kRoofRayFlags, 0,
                      0))
        return false;
    point = hit.point;
    material = hit.polygon ? hit.polygon->GetMaterial() : nullptr;
    return true;
}

// One holder for the whole process, so a replaced ray function applies to every graph.
RoomSoundGraph::RoofRayFn& RoofRayHook()
{
    static RoomSoundGraph::RoofRayFn ray = &DefaultRoofRayCast;
    return ray;
}

// Null for a negative id, without an object manager, or when the object is of another type.
OrlSimController* OcclusionEmitter(int32_t id)
{
    HvGameObjectMgr* objects = HvGameObjectMgr::Existing();
    if (!objects || id < 0) return nullptr;
    return dynamic_cast<OrlSimController*>(objects->GetGameObject(id));
}

// A null portal has kind -1 and so counts as not open.
bool PortalIsOpen(const HvSimPortal* p)
{
    const int32_t kind = RoomSoundGraph::ClassifyPortal(p);
    return kind >= 2; // a broken window, an open door or an opening
}

// The open portals of an examined list: their count, the nearest to the
// point and whether any touches an outdoor room.
int32_t ExaminePortals(const HvArray<HvSimPortal*>& list, const HvVector3& point, SoundListenerEnvironment& out)
{
    int32_t open = 0;
    for (const HvSimPortal* p : list) {
        if (!p) continue;
        // Checked before the open test, so a shut door to the outside also counts as an outdoor
        // neighbour.
        if ((p->roomA && p->roomA->IsOutdoor()) || (p->roomB && p->roomB->IsOutdoor())) out.outdoorNeighbour = 1;
        if (!PortalIsOpen(p)) continue;
        ++open;
        // A squared distance, kept as a running minimum over several lists; the caller must set it
        // high before the first one.
        out.nearestOpen = std::min(out.nearestOpen, p->referencePoint.DistanceSquared(point));
    }
    return open;
}

// Counts shut portals as well as open ones.
int32_t PortalsTouching(const HvArray<HvSimPortal*>& list, const HvSimRoom* room)
{
    int32_t n = 0;
    for (const HvSimPortal* p : list)
        if (p && (p->roomA == room || p->roomB == room)) ++n;
    return n;
}

} // namespace

// Null brings back the default ray. Set it before Build, which scans the roofs at its end.
void RoomSoundGraph::SetRoofRay(RoofRayFn ray) { RoofRayHook() = ray ? ray : &DefaultRoofRayCast; }

// Like SearchPointPath, but remembers the way for a sound, so that frames in which the points move
// within their rooms cost two end legs instead of a search.
bool RoomSoundGraph::WayLink(HvSimRoom* a, const HvVector3& pointA, HvSimRoom* b, const HvVector3& pointB,
                             float reference, SoundWay& way, PortalLink& out)
{
    out = PortalLink{};
    if (!ValidRoom(a) || !ValidRoom(b)) {
        out.kindCost = kNotInRoomCost;
        return false;
    }
    // The order of the rooms counts, since the way is stored from a to b. A failed search leaves
    // count at 0, so it is tried again on the next call.
    const bool kept = way.a == a && way.b == b && way.version == portalVersion_ && way.count >= 2;
    if (!kept) {
        way.a = a;
        way.b = b;
        way.version = portalVersion_;
        way.count = 0;
        return Search(a->index, pointA, b->index, pointB, reference, out, &way);
    }
    // The portals stay as first chosen and only the end legs are measured anew. The first leg runs
    // to portals[1], the way out of the first room, and the last starts at the portal into the
    // last room.
    PortalLink step;
    rooms_[way.rooms[0]].Measure(way.portals[1], pointA, false, step);
    out = step;
    for (int32_t i = 1; i + 1 < way.count; ++i) {
        const PortalLink* inside = rooms_[way.rooms[i]].GetLink(way.portals[i], way.portals[i + 1]);
        if (!inside) {
            way.count = 0;
            return Search(a->index, pointA, b->index, pointB, reference, out, &way);
        }
        out.Add(*inside);
    }
    PortalLink last;
    rooms_[way.rooms[way.count - 1]].Measure(way.portals[way.count - 1], pointB, true, last);
    out.Add(last);
    out.unchanged = 0;
    return true;
}

// False means too far away or no first room, and the caller mutes. True with a gain of 0 means in
// range but silenced by the cost.
bool RoomSoundGraph::OcclusionGain(HvSimRoom* roomA, const HvVector3& a, HvSimRoom* roomB, const HvVector3& b,
                                   const ISimSound& sound, float straight, SoundWay* way, float& gain)
{
    if (!roomA) return false;
    const ISimSound::Params params = sound.GetOcclusionParams();
    PortalLink link;
    if (roomB && roomB != roomA) {
        SoundWay local;
        WayLink(roomA, a, roomB, b, params.reference, way ? *way : local, link);
    } else if (straight > kStraightMinimum) {
        // The ray here starts at the point itself, unlike in Blocked, and is handed the sound's
        // emitter.
        link.distance = straight;
        const HvVector3 u = (b - a) * (1.0f / straight);
        HvRayHit hit;
        if (roomA->RayCast(HvRay(a, u), &hit, straight, OcclusionEmitter(params.emitter), kRayFlags, 0, 0))
            link.obstruction = kObstruction;
    }
    if (!roomB) {
        // With no source room, an outdoor listener has the obstruction capped, while an indoor one
        // is charged at least kIndoorNoRoomCost.
        if (roomA->IsOutdoor()) link.obstruction = std::min(link.obstruction, kOutdoorNoRoomObstruction);
        else link.kindCost = std::max(link.kindCost, kIndoorNoRoomCost);
    }
    // Tests the length of the way through the portals, so a sound near in a straight line can
    // still be out of range by a long detour.
    if (!(link.distance < params.maximum)) return false;
    const int32_t total = link.Total(params.reference);
    if (total > kSilence) {
        gain = 0.0f;
        return true;
    }
    // The attenuation of the straight distance is left out of the gain: obstruction, portal costs
    // and the detour beyond the straight line are what lower it.
    int64_t excess = int64_t(link.obstruction) + link.kindCost;
    if (link.distance > straight) excess += DistanceAttenuation(link.distance - straight, params.reference);
    // Whole hundreds count, so an excess below 100 leaves the gain at 1. An excess of 1250 gives q
    // = 12 and a gain of 10^-0.3, about 0.5.
    const int64_t q = excess / 100;
    gain = q == 0 ? 1.0f : std::clamp(float(std::pow(10.0, -double(q) * 0.025)), 0.0f, 1.0f);
    return true;
}

// Goes through the cases from cheapest to dearest and ends each by muting the sound or by unmuting
// it and setting a volume. The room and path work is reached only by sounds in range of a listener
// who is in a room.
void RoomSoundGraph::UpdateSoundOcclusion(ISimSound& sound, bool outdoorPass, const Listener& listener, SoundWay* way)
{
    const auto whole = [&sound] {
        sound.SetMuted(false);
        sound.SetVolume(1.0f, 0.0f);
    };
    const ISimSound::Params params = sound.GetOcclusionParams();
    if (!listener.valid) {
        sound.SetMuted(true);
        return;
    }
    // The player's own sounds play whole, but not while a camera listens.
    if (!listener.camera && params.emitter >= 0 && params.emitter == listener.playerId) {
        whole();
        return;
    }
    HvSimRoom* listenerRoom = listener.room;
    if (!listenerRoom) {
        sound.SetMuted(true);
        return;
    }
    const float d = std::sqrt(listener.point.DistanceSquared(params.position));
    if (!(d < params.maximum)) {
        sound.SetMuted(true);
        return;
    }
    if (outdoorPass && listenerRoom->IsOutdoor()) {
        whole();
        return;
    }
    HvSimRoom* source = nullptr;
    if (params.room == ISimSound::kRoomUnknown) {
        const HvSimScene* scene = scene_ ? scene_ : HvSimScene::Get();
        source = scene ? scene->FindRoomAtPoint(params.position) : nullptr;
        // The room found is handed to the sound by its number, with kNoRoom when the point lies in
        // none.
        sound.SetOcclusionRoom(source ? uint32_t(source->id) : ISimSound::kNoRoom);
    } else if (params.room != ISimSound::kNoRoom) {
        const HvSimScene* scene = scene_ ? scene_ : HvSimScene::Get();
        // Checked before the cast to 16 bits, where a larger number would wrap to another room:
        // 65537 would become 1.
        source = scene && params.room < 0xFFFF ? scene->FindRoomById(uint16_t(params.room)) : nullptr;
    }
    // A scene room the graph was not built with has no links, so the sound is treated as being in
    // no room.
    if (source && !ValidRoom(source)) source = nullptr;
    float gain = 0.0f;
    bool computed;
    if (source) {
        // A near sound inside the listener room's box is taken as being in that room, so it gets a
        // straight line instead of a way through portals.
        if (source != listenerRoom && d <= kSameRoomReach && listenerRoom->box.Contains(params.position))
            source = listenerRoom;
        computed = OcclusionGain(source, params.position, listenerRoom, listener.point, sound, d, way, gain);
    } else {
        // The ends are swapped because the first room must not be null.
        computed = OcclusionGain(listenerRoom, listener.point, nullptr, params.position, sound, d, way, gain);
    }
    if (!computed) {
        sound.SetMuted(true);
        return;
    }
    sound.SetMuted(false);
    sound.SetVolume(gain, 0.0f);
}

// Describes what surrounds a soldier, not a camera. Outdoors just the position, the outdoor mark
// and the surface are filled in. A false answer can come after some fields are written, so out is
// to be used on true alone.
bool RoomSoundGraph::FillListenerEnvironment(const Listener& listener, SoundListenerEnvironment& out)
{
    if (listener.camera || !listener.valid || !listener.room) return false;
    HvSimRoom* room = listener.room;
    out.position = listener.point;
    out.outdoors = room->IsOutdoor() ? 1 : 0;
    if (out.outdoors) {
        ISimHuman* human = listener.soldier ? listener.soldier->GetSimHuman() : nullptr;
        if (const uint8_t* record = human ? static_cast<const uint8_t*>(human->GetSurface()) : nullptr)
            out.surface = record[0];
        return true;
    }
    // Stays at FLT_MAX when no open portal is found.
    out.nearestOpen = FLT_MAX;
    const HvSimScene* scene = scene_ ? scene_ : HvSimScene::Get();
    HvRoomGroup* group = scene ? scene->FindRoomGroupOfRoom(room->id) : nullptr;
    if (!group) return false;
    out.outdoorNeighbour = 0;
    // Groups of this kind use the first two exit lists whatever the listener's height, and their
    // roof code is not passed on.
    if (group->kind == 1) {
        out.firstList = out.secondList = 1;
        out.severalLevels = 0;
        out.openFirst = ExaminePortals(group->exits[0], listener.point, out);
        out.openSecond = ExaminePortals(group->exits[1], listener.point, out);
        out.portalsToRoom = PortalsTouching(group->exits[1], room);
        return true;
    }
    out.roofCode = group->roofCode;
    out.severalLevels = room->entries.Count() > 1 ? 1 : 0;
    // On the lowest floor the first two exit lists count; on a higher one the third list alone
    // does, reported as the second.
    if (room->FloorIndexBelow(listener.point.z) == 0) {
        out.firstList = 1;
        out.secondList = 0;
        out.openFirst = ExaminePortals(group->exits[0], listener.point, out);
        out.openSecond = ExaminePortals(group->exits[1], listener.point, out);
        out.portalsToRoom = PortalsTouching(group->exits[1], room);
        return true;
    }
    out.firstList = 0;
    out.secondList = 1;
    out.openFirst = 0;
    out.openSecond = ExaminePortals(group->exits[2], listener.point, out);
    out.portalsToRoom = PortalsTouching(group->exits[2], room);
    return true;
}

// Stores a roof code per room group for FillListenerEnvironment and reports surfaces for rain to
// the sound manager. The codes are stored even when there is no sound manager.
void RoomSoundGraph::ScanRoofs()
{
    const HvSimScene* scene = scene_ ? scene_ : HvSimScene::Get();
    if (!scene) return;
    IOrlSoundMgr* sounds = IOrlSoundMgr::Existing();
    for (HvRoomGroup* group : scene->roomGroups) {
        if (!group) continue;
        // The first upper room stands for the group, or the first lower one where there is no
        // upper; an empty group is skipped.
        HvSimRoom* room = group->upperRooms.Count() > 0   ? group->upperRooms[0]
                          : group->lowerRooms.Count() > 0 ? group->lowerRooms[0]
                                                          : nullptr;
        if (!room) continue;
        const HvVector3 centre = (room->box.min + room->box.max) * 0.5f;
        HvVector3 hit;
        const uint8_t* material = nullptr;
        if (!RoofRayHook()(*room, centre, kRoofReach, hit, material)) {
            group->roofCode = kOpenSkyCode;
            // With no roof hit there is no surface point, so one 3 above the room's centre is
            // used.
            if (sounds) sounds->AddRainMaterialSurface(centre + HvVector3(0.0f, 0.0f, 3.0f), uint32_t(kOpenSkyCode));
            continue;
        }
        // A roof of unknown material leaves the group's code as it was.
        if (!material) continue;
        group->roofCode = material[0];
        if (group->roofCode == kNoRainCode) continue;
        if (sounds) sounds->AddRainMaterialSurface(hit + HvVector3(0.0f, 0.0f, 2.0f), uint32_t(group->roofCode));
    }
}

// ---- SimSoundServices (sim/human/SimSoundServices.h)

RoomSoundGraph* SimSoundServices::Graph()
{
    // A given graph wins even when it is not built. Next comes the own one, and the awareness
    // graph last, so an own graph stays in use until Free even if the other is built later.
    if (given_) return given_;
    if (own_.IsBuilt()) return &own_;
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    AwarenessMgr* awareness = sim ? sim->GetAwareness() : nullptr;
    if (awareness) {
        RoomSoundGraph& g = awareness->GetPropagation();
        if (g.IsBuilt()) return &g;
    }
    return nullptr;
}

void SimSoundServices::Prepare()
{
    // Builds an own graph only when no other can be used.
    if (given_ || Graph()) return;
    if (HvSimScene* scene = HvSimScene::Get()) own_.Build(scene);
}

void SimSoundServices::Free()
{
    own_.Clear();
    // The kept ways hold pointers to rooms and must go with the graph.
    ways_.clear();
}

// A sound has at most one waiting request; asking again just replaces the pass.
void SimSoundServices::Request(ISimSound& sound, bool outdoorPass)
{
    for (Request_& r : pending_)
        if (r.sound == &sound) {
            r.outdoorPass = outdoorPass;
            return;
        }
    pending_.push_back(Request_{&sound, outdoorPass});
}

// The request list and the kept ways hold the sound by address, so this must be called before the
// sound is destroyed.
void SimSoundServices::Forget(ISimSound& sound)
{
    for (size_t i = 0; i < pending_.size(); ++i)
        if (pending_[i].sound == &sound) {
            pending_.erase(pending_.begin() + std::ptrdiff_t(i));
            break;
        }
    ways_.erase(&sound);
}

// The result stays invalid when there is no player or no aim point, and UpdateSoundOcclusion then
// mutes. A camera listener gets neither player id nor soldier, so tests for the player's own
// sounds do not apply.
RoomSoundGraph::Listener SimSoundServices::FindListener()
{
    RoomSoundGraph::Listener l;
    const IOrlSoundMgr* sounds = IOrlSoundMgr::Existing();
    const HvSimScene* scene = HvSimScene::Get();
    if (sounds && sounds->UsesOwnClock()) {
        l.valid = true;
        l.camera = true;
        l.point = sounds->GetListenerPosition();
        l.room = scene ? scene->FindRoomAtPoint(l.point) : nullptr;
        return l;
    }
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    IOrlSimController* player = sim ? sim->GetSubjectInterface() : nullptr;
    auto* soldier = dynamic_cast<OrlSimController*>(player);
    const HvVector3* aim = soldier ? soldier->GetAimPoint() : nullptr;
    if (!aim) return l;
    l.valid = true;
    l.playerId = soldier->GetObjectId();
    l.soldier = soldier;
    l.point = *aim;
    l.room = RoomSoundGraph::RoomOf(soldier, *aim);
    return l;
}

void SimSoundServices::Process()
{
    if (pending_.empty()) return;
    RoomSoundGraph* graph = Graph();
    // Found once, so the whole batch is judged from the same ear.
    const RoomSoundGraph::Listener listener = FindListener();
    // Taken out first: a sound's refresh may ask again. The requests leave
    // for the spare storage, which becomes the next frame's list, and return
    // theirs as the spare: no list is made per frame.
    std::vector<Request_> due = std::move(spare_);
    due.clear();
    due.swap(pending_);
    for (const Request_& r : due) {
        // The lookup makes an empty way on first use, which WayLink takes as not searched yet.
        if (graph) graph->UpdateSoundOcclusion(*r.sound, r.outdoorPass, listener, &ways_[r.sound]);
        // Runs after the occlusion has set its volume, and also when there is no graph.
        r.sound->RefreshVolume();
    }
    // Drops the sound pointers but keeps the storage for the next round.
    due.clear();
    spare_ = std::move(due);
}

bool SimSoundServices::FillListenerEnvironment(SoundListenerEnvironment& out)
{
    RoomSoundGraph* graph = Graph();
    return graph && graph->FillListenerEnvironment(FindListener(), out);
}

// Passes a spoken wave on as a sound made by its speaker. A missing name, a negative id or an
// object that is no OrlSimController is ignored.
void SimSoundServices::HandOverVoice(const char* wave, int32_t speakerId)
{
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    AwarenessMgr* awareness = sim ? sim->GetAwareness() : nullptr;
    HvGameObjectMgr* objects = HvGameObjectMgr::Existing();
    if (!awareness || !objects || !wave || speakerId < 0) return;
    auto* speaker = dynamic_cast<OrlSimController*>(objects->GetGameObject(speakerId));
    if (speaker) awareness->EmitSound(HvString(wave), speaker);
}
