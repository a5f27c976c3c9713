// AIPathSearch: an incremental route search over the world's path data, from
// a start position to a goal, handed back as stacks of location behaviours.
//
// Same level: one best-first search over the level's path points (stack 0).
// Different levels: a search over the transition lines, whose intermediate
// levels are crossed along their stored line-to-line routes (stack 1), then
// a point search on the start level to the first line (stack 0) and one on
// the goal level from the last line (stack 2).
//
// The point search expands the open point of smallest g + h, ties to the
// lowest point index, exactly as a scan of every point would, but takes it
// from a binary heap; the budget is charged as for the scan (kSeedUnits).
//
// A level's route table names its lines by their index in the scene, as the
// world builds it.
//
// Calling order: Reset, Start, Step until it fails or sets done, take the
// stacks, Reset. The per-point records live in the world's path points, keyed
// by the search id; Reset and the destructor give them back.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/HvVector3.h"

class AIBehaviorStack;
class IAIVehicle;
class OrlAIMgr;
class HvPathPoint;
class HvSimLevel;
class HvTransitionLine;
struct PathFindingData;

class AIPathSearch {
public:
    // Work units of the budget: seeding costs kSeedUnits a point; each pick
    // of the best open point costs as many units as the level has points
    // (the heap stands in for that scan), and each link relaxed one unit. A
    // step expands at least one point once seeding is over.
    static constexpr int32_t kSeedUnits = 2;

    // The straight-path test the search asks: true when a walker gets from a
    // to b on the level without leaving it. Tests may give their own.
    using SightTest = bool (*)(HvSimLevel* level, const HvVector3& a, const HvVector3& b);
    static bool WorldSight(HvSimLevel* level, const HvVector3& a, const HvVector3& b);
    // The straight path from a to b, tested from the level on, is not
    // blocked; it may cross into other levels. Junction smoothing asks it.
    static bool WorldClear(HvSimLevel* level, const HvVector3& a, const HvVector3& b);

    AIPathSearch();
    AIPathSearch(const AIPathSearch&) = delete;
    AIPathSearch& operator=(const AIPathSearch&) = delete;
    ~AIPathSearch();

    // False while running, without a start level, or when the goal lies on no level.
    bool Start(const HvVector3& start, const HvVector3& goal, HvSimLevel* startLevel, HvSimLevel*& goalLevel);
    // True while in progress or complete (done set); false when it failed or is not running.
    bool Step(int32_t budget, bool& done);
    void Reset();
    AIBehaviorStack* TakeStack0() { return Take(0); }
    AIBehaviorStack* TakeStack1() { return Take(1); }
    AIBehaviorStack* TakeStack2() { return Take(2); }
    void ReleaseStacks();

    float GetPathLength() const { return pathLength_; }
    int32_t GetRouteLength() const { return int32_t(route_.size()); }
    HvTransitionLine* GetRouteLine(int32_t i) const { return i >= 0 && i < GetRouteLength() ? route_[size_t(i)] : nullptr; }
    AIBehaviorStack* GetStack(int32_t i) const { return i >= 0 && i < 3 ? stacks_[i] : nullptr; }
    bool IsRunning() const { return running_; }
    int32_t GetSearchId() const { return searchId_; }

    void SetSightTest(SightTest test) { sight_ = test ? test : &WorldSight; }
    void SetClearTest(SightTest test) { clear_ = test ? test : &WorldClear; }
    // Pick the best open point by scanning every point (the reference order
    // the heap must reproduce); for tests and the benchmark's comparison.
    void SetLiteralScan(bool on) { literalScan_ = on; }
    // Points expanded since Start.
    int32_t GetExpansions() const { return expansions_; }

    // A line's cost on the route search when steep: 2d + 250, plus 750 while
    // that is below 750; 0 otherwise.
    static float LinePenalty(const HvTransitionLine& line);

private:
    AIBehaviorStack* Take(int32_t i);
    bool LevelSearch(int32_t& budget, bool& done, const HvVector3& from, const HvVector3& to, HvSimLevel* level,
                     AIBehaviorStack* stack);
    // Stage 2 until the budget is used: -1 failed, 0 budget used, 1 route found (stage 3).
    int32_t Expand(int32_t& budget, const HvVector3& to, HvSimLevel* level);
    bool CrossLevelStep(int32_t& budget, bool& done);
    bool FindTransitionRoute();
    void BuildMiddleStack();
    void SmoothJunctions();
    void PushLocation(AIBehaviorStack* stack, const HvVector3& p, HvSimLevel* level);
    static void PushLocation(OrlAIMgr* mgr, AIBehaviorStack* stack, const HvVector3& p, HvSimLevel* level);
    int32_t PopBest(int32_t n);
    void ReleaseRecords();
    void BindRecords(HvSimLevel* level)
    {
        if (recordsLevel_ != level) BindRecordsNow(level);
    }
    void BindRecordsNow(HvSimLevel* level);
    bool PointOnSide(HvTransitionLine* line, HvSimLevel* level, HvVector3& out) const;

    int32_t searchId_ = -1;
    bool running_ = false;
    int32_t seedIndex_ = 0;
    int32_t mode_ = 0;
    int32_t levelStage_ = 0;
    int32_t crossStage_ = 0;
    HvVector3 start_;
    HvVector3 goal_;
    HvSimLevel* startLevel_ = nullptr;
    HvSimLevel* goalLevel_ = nullptr;
    int32_t finalPoint_ = -1;
    std::vector<HvTransitionLine*> route_;
    AIBehaviorStack* stacks_[3] = {nullptr, nullptr, nullptr};
    float pathLength_ = 0.0f;

    SightTest sight_;
    SightTest clear_;
    bool literalScan_ = false;
    int32_t expansions_ = 0;
    // The records of the level being searched, by point index, and the open
    // points as (g + h, index) in a min-heap. The search reads its own flat
    // copy of the records' fields (nodes_) and writes every change to both,
    // so the records always hold the search's state. A heap key is the
    // value's bits in an order-keeping form above the index (OpenKey).
    struct Node {
        float cost;
        float estimate;
        int32_t previous;
        uint8_t closed;
    };
    HvSimLevel* recordsLevel_ = nullptr;
    std::vector<PathFindingData*> records_;
    std::vector<Node> nodes_;
    // Each point's distance to the leg's goal, worked out in runs while
    // seeding (the same fast root), taken as its estimate when the rules
    // compute one; the literal scan computes each one where the rules do.
    std::vector<float> toGoal_;
    // The points of a seeding step in sight of the start, and their
    // distances from it (one run).
    std::vector<int32_t> seen_;
    std::vector<float> fromStart_;
    std::vector<uint64_t> open_;
    // Levels whose points hold records of this search.
    std::vector<HvSimLevel*> touched_;
    // The transition lines' search fields, by scene index.
    struct LineState {
        float cost;
        int32_t previous;
        bool closed;
        int32_t hops;
    };
    std::vector<LineState> lines_;
};

// Pushes the corners a walker at p takes round an object's footprint (its
// local box grown by 1.0 a side) on its way to t: the nearest corner first,
// then, unless t lies inside the grown box, the neighbour of that corner
// nearer to t. Each corner is a location behaviour at local height 5.0 on the
// object's level. inside tells whether t lay inside. Always true.
bool PushDetourAroundObject(AIBehaviorStack* stack, const HvVector3& p, const HvVector3& t, IAIVehicle* object,
                            bool& inside);
