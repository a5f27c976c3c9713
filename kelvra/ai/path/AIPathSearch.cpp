#include "ai/path/AIPathSearch.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>

#include "ai/OrlAIMgr.h"
#include "ai/behaviours/AIBehaviors.h"
#include "ai/controllers/AIVehicle.h"
#include "foundation/HvFastSqrt.h"
#include "foundation/HvGeometry2D.h"
#include "foundation/HvLog.h"
#include "world/HvPathPoint.h"
#include "world/HvSceneSettings.h"
#include "world/HvSimLevel.h"
#include "world/HvSimScene.h"
#include "world/HvTransitionLine.h"

namespace {
float Distance(const HvVector3& a, const HvVector3& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return HvFastSqrt(dx * dx + dy * dy + dz * dz);
}

HvVector3 Midpoint(const HvTransitionLine& line)
{
    HvVector3 m;
    return line.GetMidpoint(m);
}

// Lines at one place (midpoints closer than 1.0) are never joined.
float LineDistance(const HvTransitionLine& a, const HvTransitionLine& b)
{
    const float d = Distance(Midpoint(a), Midpoint(b));
    return d < 1.0f ? FLT_MAX : d;
}

// The clearance of a standing body, and the height above which a line is
// steep: the scene settings' body radius and height and its vault height.
struct Clearance {
    float radius = 0.35f;
    float height = 1.8f;
    float steep = 1.0f;
};
Clearance GetClearance()
{
    Clearance c;
    if (const HvSceneSettings* s = HvSceneSettings::Get()) {
        c.radius = s->bodyRadius;
        c.height = s->bodyHeight;
        c.steep = s->vaultHeight;
    }
    return c;
}

// The open list's key for (g + h, index): the value's bits turned so that
// unsigned order is float order (negatives flipped, -0 taken as +0, which
// compare equal), above the index. The smallest key is the lowest value,
// then the lowest index, as a scan from the first point with a strict
// comparison picks; one integer compare a heap step. NaN is never queued.
inline uint64_t OpenKey(float f, int32_t index)
{
    uint32_t bits = std::bit_cast<uint32_t>(f);
    if (bits == 0x80000000u) bits = 0;
    bits = (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
    return uint64_t(bits) << 32 | uint32_t(index);
}

// The budget is counted in a local, which the record stores cannot alias,
// and handed back to the caller's counter on every return.
struct BudgetHandBack {
    int32_t& out;
    const int32_t& value;
    ~BudgetHandBack() { out = value; }
};

// A min-heap of keys. Places key at hole i or above it, moving larger
// parents down.
inline void OpenSiftUp(uint64_t* h, size_t i, uint64_t key)
{
    while (i > 0) {
        const size_t up = (i - 1) / 2;
        if (h[up] <= key) break;
        h[i] = h[up];
        i = up;
    }
    h[i] = key;
}

inline void OpenPush(std::vector<uint64_t>& heap, uint64_t key)
{
    heap.push_back(key);
    OpenSiftUp(heap.data(), heap.size() - 1, key);
}

// The hole left by the top moves down to a leaf along the smaller child,
// then the last key rises from there (fewer compares than sifting the last
// key down from the top, as it mostly belongs near a leaf).
inline uint64_t OpenPop(std::vector<uint64_t>& heap)
{
    uint64_t* h = heap.data();
    const uint64_t top = h[0];
    const size_t n = heap.size() - 1;
    const uint64_t last = h[n];
    heap.pop_back();
    if (n == 0) return top;
    size_t i = 0;
    for (size_t c = 1; c < n; c = 2 * i + 1) {
        if (c + 1 < n && h[c + 1] < h[c]) ++c;
        h[i] = h[c];
        i = c;
    }
    OpenSiftUp(h, i, last);
    return top;
}
} // namespace

bool AIPathSearch::WorldClear(HvSimLevel* level, const HvVector3& a, const HvVector3& b)
{
    const Clearance c = GetClearance();
    uint8_t vault = 0;
    // The object test: the level's solid props stand in the way as its walls do.
    return !HvSimScene::IsStraightPathBlocked(a, b, level, c.radius, c.height, vault, false, nullptr, true) &&
           !level->IsPathObstructed(a, b, c.radius);
}

bool AIPathSearch::WorldSight(HvSimLevel* level, const HvVector3& a, const HvVector3& b)
{
    return WorldClear(level, a, b) && level->LevelAcrossTransitionAt(a, b) == level;
}

AIPathSearch::AIPathSearch() : sight_(&WorldSight), clear_(&WorldClear) {}

AIPathSearch::~AIPathSearch()
{
    // The per-point records go back to their pool even when the caller did
    // not Reset: a search dropped half-way must not leave them behind.
    ReleaseStacks();
    ReleaseRecords();
}

AIBehaviorStack* AIPathSearch::Take(int32_t i)
{
    AIBehaviorStack* s = stacks_[i];
    stacks_[i] = nullptr;
    return s;
}

void AIPathSearch::ReleaseStacks()
{
    OrlAIMgr* mgr = OrlAIMgr::Existing();
    for (AIBehaviorStack*& s : stacks_) {
        if (!s) continue;
        s->Clear();
        if (mgr) mgr->FreeStack(s);
        s = nullptr;
    }
}

void AIPathSearch::ReleaseRecords()
{
    if (searchId_ >= 0)
        for (HvSimLevel* level : touched_) level->RemovePathDataFromAll(uint32_t(searchId_));
    touched_.clear();
    recordsLevel_ = nullptr;
    open_.clear();
}

void AIPathSearch::Reset()
{
    running_ = false;
    ReleaseStacks();
    route_.clear();
    ReleaseRecords();
    startLevel_ = goalLevel_ = nullptr;
    searchId_ = -1;
    finalPoint_ = -1;
}

bool AIPathSearch::Start(const HvVector3& start, const HvVector3& goal, HvSimLevel* startLevel,
                         HvSimLevel*& goalLevel)
{
    if (running_ || !startLevel) return false;
    HvSimScene* scene = HvSimScene::Get();
    // A search left over from an earlier Start gives its records back first.
    ReleaseRecords();
    running_ = true;
    pathLength_ = 0.0f;
    seedIndex_ = 0;
    expansions_ = 0;
    searchId_ = scene ? int32_t(++scene->searchSerialB & 0x7FFFFFFF) : 1;
    if (!goalLevel && scene) goalLevel = scene->FindLevelAtPoint(goal);
    if (!goalLevel) {
        running_ = false;
        return false;
    }
    start_ = start;
    goal_ = goal;
    startLevel_ = startLevel;
    goalLevel_ = goalLevel;
    ReleaseStacks();
    OrlAIMgr* mgr = OrlAIMgr::GetInstance();
    levelStage_ = 0;
    crossStage_ = 0;
    if (startLevel == goalLevel) {
        mode_ = 0;
        stacks_[0] = mgr->AllocStack();
    } else {
        mode_ = 1;
        for (AIBehaviorStack*& s : stacks_) s = mgr->AllocStack();
    }
    finalPoint_ = -1;
    route_.clear();
    return true;
}

bool AIPathSearch::Step(int32_t budget, bool& done)
{
    done = false;
    if (!running_) return false;
    if (mode_ == 0) return LevelSearch(budget, done, start_, goal_, startLevel_, stacks_[0]);
    return CrossLevelStep(budget, done);
}

void AIPathSearch::PushLocation(AIBehaviorStack* stack, const HvVector3& p, HvSimLevel* level)
{
    PushLocation(OrlAIMgr::GetInstance(), stack, p, level);
}

void AIPathSearch::PushLocation(OrlAIMgr* mgr, AIBehaviorStack* stack, const HvVector3& p, HvSimLevel* level)
{
    LocationBehavior* b = mgr->AllocLocationBehavior();
    if (!b) return;
    b->target = p;
    b->targetLevel = level;
    stack->PushFront(b);
}

void AIPathSearch::BindRecordsNow(HvSimLevel* level)
{
    recordsLevel_ = level;
    open_.clear();
    HvArray<HvPathPoint>& points = level->pathPoints;
    // Seeding claims each point's record and writes its entry before
    // anything reads it, so entries left from an earlier search stay.
    records_.resize(size_t(points.Count()));
    nodes_.resize(size_t(points.Count()));
    toGoal_.resize(size_t(points.Count()));
    if (std::find(touched_.begin(), touched_.end(), level) == touched_.end()) touched_.push_back(level);
}

inline int32_t AIPathSearch::PopBest(int32_t n)
{
    const Node* nodes = nodes_.data();
    if (literalScan_) {
        int32_t best = -1;
        float bestValue = FLT_MAX;
        for (int32_t k = 0; k < n; ++k) {
            const Node& r = nodes[k];
            if (r.closed) continue;
            const float f = r.cost + r.estimate;
            if (f < bestValue) {
                bestValue = f;
                best = k;
            }
        }
        return best;
    }
    while (!open_.empty()) {
        const int32_t k = int32_t(uint32_t(OpenPop(open_)));
        // Entries of points closed since, or improved since, are stale; an
        // improved point has a newer entry with a value no larger.
        if (!nodes[k].closed) return k;
    }
    return -1;
}

// Inlined into the level search: a search of a large level expands one
// point a step, and a call of its own would save its registers every step.
[[gnu::always_inline]] inline int32_t AIPathSearch::Expand(int32_t& budgetLeft, const HvVector3& to,
                                                           HvSimLevel* level)
{
    int32_t budget = budgetLeft;
    const BudgetHandBack handBack{budgetLeft, budget};
    const HvPathPoint* const points = level->pathPoints.Data();
    const int32_t n = level->pathPoints.Count();
    Node* const nodes = nodes_.data();
    PathFindingData* const* const records = records_.data();
    const float* const toGoal = toGoal_.data();
    do {
        // The pick is charged as the scan of every point it stands for.
        budget -= n;
        const int32_t best = PopBest(n);
        if (best < 0) return -1;
        Node& b = nodes[best];
        b.closed = 1;
        records[best]->closed = 1;
        ++expansions_;
        if (b.previous < -1 || b.previous >= n) {
            HvLog::Line("PATHFINDER ERROR: Could not find pathPoint ", b.previous, " in level ", level->name);
            return -1;
        }
        const HvPathPoint& bp = points[best];
        if (sight_(level, bp.position, to)) {
            finalPoint_ = best;
            pathLength_ += b.cost + b.estimate;
            levelStage_ = 3;
            return 1;
        }
        // One unit a link, skipped ones included.
        const HvPathLink* const links = bp.links.Data();
        const int32_t linkCount = bp.links.Count();
        budget -= linkCount;
        const float bCost = b.cost;
        for (int32_t l = 0; l < linkCount; ++l) {
            const int32_t j = links[l].index;
            if (j < 0 || j >= n) continue;
            Node& q = nodes[j];
            if (q.closed) continue;
            PathFindingData* r = records[j];
            if (q.estimate == FLT_MAX) {
                q.estimate = literalScan_ ? Distance(points[j].position, to) : toGoal[j];
                r->estimate = q.estimate;
            }
            const float g = links[l].cost + bCost;
            if (g < q.cost) {
                q.cost = g;
                q.previous = best;
                r->cost = g;
                r->previous = best;
                const float f = g + q.estimate;
                if (f < FLT_MAX) OpenPush(open_, OpenKey(f, j));
            }
        }
    } while (budget > 0);
    return 0;
}

// Inlined into Step and the cross-level step, as the expansion is into it.
[[gnu::always_inline]] inline bool AIPathSearch::LevelSearch(int32_t& budgetLeft, bool& done, const HvVector3& from,
                                                             const HvVector3& to, HvSimLevel* level,
                                                             AIBehaviorStack* stack)
{
    int32_t budget = budgetLeft;
    const BudgetHandBack handBack{budgetLeft, budget};
    // The level's arrays are read through plain pointers: every index used
    // is checked against the count first.
    HvPathPoint* const points = level->pathPoints.Data();
    const int32_t n = level->pathPoints.Count();
    if (levelStage_ == 0) {
        if (sight_(level, from, to)) {
            PushLocation(stack, to, level);
            PushLocation(stack, from, level);
            pathLength_ += Distance(from, to);
            done = true;
            return true;
        }
        levelStage_ = 1;
        seedIndex_ = 0;
        recordsLevel_ = nullptr;
        BindRecords(level);
    }
    if (levelStage_ == 1) {
        BindRecords(level);
        // The points this step seeds (2 units each while the units used do
        // not exceed the budget), their distances to the goal in one run.
        const int32_t count = budget < 0 ? 0 : std::min(n - seedIndex_, budget / kSeedUnits + 1);
        if (!literalScan_) {
            float* d = toGoal_.data() + seedIndex_;
            const float tx = to.x, ty = to.y, tz = to.z;
            for (int32_t k = 0; k < count; ++k) {
                const HvVector3& p = points[seedIndex_ + k].position;
                const float dx = p.x - tx, dy = p.y - ty, dz = p.z - tz;
                d[k] = dx * dx + dy * dy + dz * dz;
            }
            HvFastSqrtMany(d, d, count);
        }
        // Reset each point's record; note those in sight of the start.
        // The loop keeps its state in locals: the sight test is an opaque
        // call, after which every member would be read again.
        HvMemoryPool<PathFindingData>& pool = PathFindingData::Pool();
        seen_.clear();
        Node* const seedNodes = nodes_.data();
        PathFindingData** const seedRecords = records_.data();
        const uint32_t key = uint32_t(searchId_);
        const SightTest sight = sight_;
        const int32_t end = seedIndex_ + count;
        for (int32_t i = seedIndex_; i < end; ++i) {
            seedNodes[i] = Node{FLT_MAX, FLT_MAX, -1, 0};
            PathFindingData* r = PathFindingData::FindOrCreate(points[i].records, key, pool);
            // No record to be had (the pool cannot grow): the search fails
            // as one with no route does. Its records go back at its Reset.
            if (!r) [[unlikely]] {
                HvLog::Line("AIPathSearch: no path-finding record for a point of level ", level->name,
                            ", the search ends without a path");
                return false;
            }
            seedRecords[i] = r;
            r->closed = 0;
            r->previous = -1;
            r->cost = FLT_MAX;
            r->estimate = FLT_MAX;
            if (sight(level, from, points[i].position)) seen_.push_back(i);
        }
        seedIndex_ = end;
        // Their distances from the start in one run, then their g and h and
        // their heap entries in index order, as one pass would make them.
        if (!literalScan_) {
            fromStart_.resize(seen_.size());
            for (size_t k = 0; k < seen_.size(); ++k) {
                const HvVector3& p = points[seen_[k]].position;
                const float dx = from.x - p.x, dy = from.y - p.y, dz = from.z - p.z;
                fromStart_[k] = dx * dx + dy * dy + dz * dz;
            }
            HvFastSqrtMany(fromStart_.data(), fromStart_.data(), int32_t(fromStart_.size()));
        }
        for (size_t k = 0; k < seen_.size(); ++k) {
            const int32_t i = seen_[k];
            Node& q = nodes_[size_t(i)];
            const HvVector3& p = points[i].position;
            q.cost = literalScan_ ? Distance(from, p) : fromStart_[k];
            q.estimate = literalScan_ ? Distance(p, to) : toGoal_[size_t(i)];
            PathFindingData* r = records_[size_t(i)];
            r->cost = q.cost;
            r->estimate = q.estimate;
            const float f = q.cost + q.estimate;
            if (f < FLT_MAX) OpenPush(open_, OpenKey(f, i));
        }
        budget -= count * kSeedUnits;
        if (seedIndex_ < n) return true;
        seedIndex_ = 0;
        levelStage_ = 2;
    }
    if (levelStage_ == 2) {
        BindRecords(level);
        const int32_t outcome = Expand(budget, to, level);
        if (outcome < 0) return false;
        if (outcome == 0) return true;
    }
    if (levelStage_ == 3) {
        if (finalPoint_ >= 0) {
            OrlAIMgr* mgr = OrlAIMgr::GetInstance();
            PushLocation(mgr, stack, to, level);
            int32_t k = finalPoint_;
            for (int32_t guard = 0; k >= 0 && k < n && guard <= n; ++guard) {
                PushLocation(mgr, stack, points[k].position, level);
                k = nodes_[size_t(k)].previous;
            }
            PushLocation(mgr, stack, from, level);
        }
        done = true;
    }
    return true;
}

float AIPathSearch::LinePenalty(const HvTransitionLine& line)
{
    if (!line.levelA || !line.levelB) return 0.0f;
    HvVector3 a, b;
    const int32_t ia = line.sideIndexA, ib = line.sideIndexB;
    if (ia < 0 || ia >= line.levelA->pathPoints.Count() || ib < 0 || ib >= line.levelB->pathPoints.Count())
        return 0.0f;
    a = line.levelA->pathPoints[ia].position;
    b = line.levelB->pathPoints[ib].position;
    const float d = std::fabs(a.z - b.z);
    if (d <= GetClearance().steep) return 0.0f;
    float p = 2.0f * d + 250.0f;
    if (p < 750.0f) p += 750.0f;
    return p;
}

bool AIPathSearch::PointOnSide(HvTransitionLine* line, HvSimLevel* level, HvVector3& out) const
{
    int32_t side = -1;
    if (line->levelA == level) side = line->sideIndexA;
    else if (line->levelB == level) side = line->sideIndexB;
    if (side < 0 || side >= level->pathPoints.Count()) return false;
    out = level->pathPoints[side].position;
    return true;
}

bool AIPathSearch::FindTransitionRoute()
{
    if (startLevel_ == goalLevel_) return false;
    HvSimScene* scene = HvSimScene::Get();
    if (!scene) return false;
    const int32_t count = scene->transitionLines.Count();
    lines_.assign(size_t(count), LineState{FLT_MAX, -1, false, 0});
    auto indexOf = [&](const HvTransitionLine* l) {
        return l && l->index >= 0 && l->index < count && scene->transitionLines[l->index] == l ? l->index : -1;
    };
    for (HvTransitionLine* l : startLevel_->transitionLines) {
        const int32_t i = indexOf(l);
        if (i < 0) continue;
        const HvVector3 m = Midpoint(*l);
        lines_[size_t(i)].cost = LinePenalty(*l) + Distance(m, start_) + Distance(m, goal_);
    }
    auto hasBothSides = [](const HvTransitionLine* l) {
        return l->levelA && l->levelB && l->sideIndexA >= 0 && l->sideIndexA < l->levelA->pathPoints.Count() &&
               l->sideIndexB >= 0 && l->sideIndexB < l->levelB->pathPoints.Count();
    };
    for (;;) {
        int32_t best = -1;
        float bestCost = FLT_MAX;
        for (int32_t i = 0; i < count; ++i) {
            const LineState& s = lines_[size_t(i)];
            if (s.closed || !(s.cost < bestCost) || !hasBothSides(scene->transitionLines[i])) continue;
            bestCost = s.cost;
            best = i;
        }
        if (best < 0) return false;
        LineState& bs = lines_[size_t(best)];
        bs.closed = true;
        HvTransitionLine* line = scene->transitionLines[best];
        HvSimLevel* current = nullptr;
        if (bs.previous < 0) {
            bs.hops = 1;
            current = line->levelA == startLevel_ ? line->levelB : line->levelA;
        } else {
            const HvTransitionLine* prev = scene->transitionLines[bs.previous];
            bs.hops = lines_[size_t(bs.previous)].hops + 1;
            if (line->levelA == prev->levelA || line->levelA == prev->levelB) current = line->levelB;
            else if (line->levelB == prev->levelA || line->levelB == prev->levelB) current = line->levelA;
        }
        if (current == goalLevel_) {
            pathLength_ += bs.cost;
            route_.assign(size_t(bs.hops), nullptr);
            int32_t k = best;
            for (int32_t pos = bs.hops - 1; pos >= 0 && k >= 0; --pos) {
                route_[size_t(pos)] = scene->transitionLines[k];
                k = lines_[size_t(k)].previous;
            }
            return true;
        }
        if (!current) continue;
        HvLevelRoutes& table = current->routes;
        for (int32_t r = 0; r < table.Count(); ++r) {
            int32_t first = -1, second = -1;
            float routeCost = 0.0f;
            if (!table.GetRouteLines(r, first, second) || !table.GetRouteCost(r, routeCost)) continue;
            auto lineAt = [&](int32_t i) { return scene->GetTransitionLine(i); };
            HvTransitionLine* a = lineAt(first);
            HvTransitionLine* b = lineAt(second);
            HvTransitionLine* other = a == line ? b : (b == line ? a : nullptr);
            const int32_t oi = indexOf(other);
            if (oi < 0 || lines_[size_t(oi)].closed) continue;
            const float cost = LineDistance(*line, *other) + routeCost + LinePenalty(*other) + bs.cost;
            if (lines_[size_t(oi)].cost > cost) {
                lines_[size_t(oi)].cost = cost;
                lines_[size_t(oi)].previous = best;
            }
        }
    }
}

void AIPathSearch::BuildMiddleStack()
{
    HvSimScene* scene = HvSimScene::Get();
    HvSimLevel* level = goalLevel_;
    for (int32_t i = int32_t(route_.size()) - 1; i >= 1; --i) {
        HvTransitionLine* li = route_[size_t(i)];
        HvTransitionLine* lp = route_[size_t(i - 1)];
        level = li->GetOtherLevel(level);
        if (!level) return;
        HvLevelRoutes& table = level->routes;
        for (int32_t r = 0; r < table.Count(); ++r) {
            int32_t first = -1, second = -1;
            if (!table.GetRouteLines(r, first, second)) continue;
            auto lineAt = [&](int32_t k) { return scene ? scene->GetTransitionLine(k) : nullptr; };
            HvTransitionLine* a = lineAt(first);
            HvTransitionLine* b = lineAt(second);
            const bool forward = a == li && b == lp;
            const bool backward = a == lp && b == li;
            if (!forward && !backward) continue;
            const int32_t n = table.GetRoutePointCount(r);
            for (int32_t k = 0; k < n; ++k) {
                const int32_t pos = forward ? k : n - 1 - k;
                int32_t point = -1;
                if (!table.GetRoutePoint(r, pos, point) || point < 0 || point >= level->pathPoints.Count()) continue;
                PushLocation(stacks_[1], level->pathPoints[point].position, level);
            }
            break;
        }
    }
}

namespace {
// The stack's behaviour before its last, and whether it holds two or more.
AIBehavior* NextToLast(AIBehaviorStack* s)
{
    AIBehavior* tail = s->Tail();
    return tail ? tail->previous : nullptr;
}

LocationBehavior* AsLocation(AIBehavior* b)
{
    return b && b->typeIndex == LocationBehavior::kTypeIndex ? static_cast<LocationBehavior*>(b) : nullptr;
}

// The segment p-q crosses the junction's transition line, so it is tested
// for walls only (clear), on p's level and on q's level.
void SmoothJunction(AIBehaviorStack* a, AIBehaviorStack* b, AIPathSearch::SightTest clear)
{
    if (!a || !b || !a->Head() || !b->Head()) return;
    LocationBehavior* p = AsLocation(NextToLast(a));
    if (!AsLocation(a->Head()) || !p) return;
    if (!AsLocation(b->Head()) || !b->Head()->next) return;
    LocationBehavior* q = AsLocation(b->Head()->next);
    if (!q || !p->targetLevel || !q->targetLevel) return;
    if (!clear(p->targetLevel, p->target, q->target) || !clear(q->targetLevel, p->target, q->target)) return;
    HvTransitionLine* line = nullptr;
    p->targetLevel->FindTransitionLineAt(p->target, q->target, line);
    if (!line) return;
    HvVector2 x;
    float s = 0.0f;
    if (SegmentIntersection2D(HvVector2(p->target.x, p->target.y), HvVector2(q->target.x, q->target.y), line->endA,
                              line->endB, x, s) != 1)
        return;
    float dx = q->target.x - p->target.x, dy = q->target.y - p->target.y;
    const float len2 = dx * dx + dy * dy;
    if (len2 <= 0.0f) return;
    const float inv = HvFastInvSqrt(len2);
    dx *= inv;
    dy *= inv;
    // The floor is looked up below the neighbouring waypoint's height: a
    // lookup from height 0 finds no floor on a level above it.
    HvVector3 c1(x.x - 0.5f * dx, x.y - 0.5f * dy, p->target.z), c2(x.x + 0.5f * dx, x.y + 0.5f * dy, q->target.z);
    float h1 = 0.0f, h2 = 0.0f;
    const HvFloorTriangle* t = nullptr;
    if (!p->targetLevel->GetFloorHeightAt(c1, h1, t) || !q->targetLevel->GetFloorHeightAt(c2, h2, t)) return;
    c1.z = h1;
    c2.z = h2;
    if (LocationBehavior* last = AsLocation(a->Tail())) last->target = c1;
    if (LocationBehavior* first = AsLocation(b->Head())) first->target = c2;
}
} // namespace

void AIPathSearch::SmoothJunctions()
{
    const bool has0 = stacks_[0] && stacks_[0]->Head();
    const bool has1 = stacks_[1] && stacks_[1]->Head();
    const bool has2 = stacks_[2] && stacks_[2]->Head();
    if (has0 && has1) SmoothJunction(stacks_[0], stacks_[1], clear_);
    if (has1 && has2) SmoothJunction(stacks_[1], stacks_[2], clear_);
    if (!has1 && has0 && has2) SmoothJunction(stacks_[0], stacks_[2], clear_);
}

bool AIPathSearch::CrossLevelStep(int32_t& budget, bool& done)
{
    if (crossStage_ == 0) {
        if (!FindTransitionRoute() || route_.empty()) return false;
        BuildMiddleStack();
        crossStage_ = 1;
        levelStage_ = 0;
    }
    if (crossStage_ == 1) {
        HvVector3 p;
        if (!PointOnSide(route_.front(), startLevel_, p)) return false;
        bool legDone = false;
        if (!LevelSearch(budget, legDone, start_, p, startLevel_, stacks_[0])) return false;
        if (!legDone || budget <= 0) {
            if (legDone) {
                crossStage_ = 2;
                levelStage_ = 0;
            }
            return true;
        }
        crossStage_ = 2;
        levelStage_ = 0;
    }
    if (crossStage_ == 2) {
        HvVector3 p;
        if (!PointOnSide(route_.back(), goalLevel_, p)) return false;
        bool legDone = false;
        if (!LevelSearch(budget, legDone, p, goal_, goalLevel_, stacks_[2])) return false;
        if (legDone) {
            SmoothJunctions();
            done = true;
        }
    }
    return true;
}

bool PushDetourAroundObject(AIBehaviorStack* stack, const HvVector3& p, const HvVector3& t, IAIVehicle* object,
                            bool& inside)
{
    inside = false;
    if (!stack || !object) return true;
    const HvVector3 facing = object->GetBodyDirection();
    const float heading = std::atan2(facing.y, facing.x);
    const float c = std::cos(heading), s = std::sin(heading);
    const HvVector3 origin = object->GetPosition();
    const auto toLocal = [&](const HvVector3& w) {
        const float dx = w.x - origin.x, dy = w.y - origin.y;
        return HvVector2(c * dx + s * dy, -s * dx + c * dy);
    };
    const HvVector2 lp = toLocal(p), lt = toLocal(t);
    const HvVector3 lo = object->GetLocalBoundsMin(), hi = object->GetLocalBoundsMax();
    const HvVector2 corners[4] = {{lo.x - 1.0f, lo.y - 1.0f},
                                  {hi.x + 1.0f, lo.y - 1.0f},
                                  {hi.x + 1.0f, hi.y + 1.0f},
                                  {lo.x - 1.0f, hi.y + 1.0f}};
    const auto distanceSquared = [](const HvVector2& a, const HvVector2& b) {
        const float dx = a.x - b.x, dy = a.y - b.y;
        return dx * dx + dy * dy;
    };
    int32_t nearest = 0;
    for (int32_t i = 1; i < 4; ++i)
        if (distanceSquared(corners[i], lp) < distanceSquared(corners[nearest], lp)) nearest = i;
    // The edges from each corner to the next, counter-clockwise, face out
    // along -y, +x, +y and -x.
    const bool faces = lt.y < corners[0].y || lt.x > corners[1].x || lt.y > corners[2].y || lt.x < corners[3].x;
    inside = !faces;

    HvSimLevel* level = object->GetLevel();
    const auto push = [&](int32_t i) {
        LocationBehavior* b = OrlAIMgr::GetInstance()->AllocLocationBehavior();
        if (!b) return;
        const HvVector2& q = corners[i];
        b->target = HvVector3(origin.x + c * q.x - s * q.y, origin.y + s * q.x + c * q.y, origin.z + 5.0f);
        b->targetLevel = level;
        stack->PushFront(b);
    };
    if (!inside) {
        const int32_t before = (nearest + 3) % 4, after = (nearest + 1) % 4;
        // A tie goes to the next corner counter-clockwise.
        push(distanceSquared(corners[before], lt) < distanceSquared(corners[after], lt) ? before : after);
    }
    push(nearest);
    return true;
}
