// ISimPathSearch: one incremental route search as the simulation's path
// requests drive it. The search itself is the AI's (ai/path/AIPathSearch),
// which sits above the simulation: the AI manager installs a factory here
// while it lives, and without one no search can start, so every request
// answers the goal alone at once.
#pragma once

#include <cstdint>

#include "foundation/HvVector3.h"
#include "framework/OrlPath.h"

class HvSimLevel;

class ISimPathSearch {
public:
    using Factory = ISimPathSearch* (*)();

    virtual ~ISimPathSearch() = default;

    // Starts a search from start on startLevel toward goal; false when it
    // cannot start (no start level, a goal on no level).
    virtual bool Start(const HvVector3& start, const HvVector3& goal, HvSimLevel* startLevel) = 0;
    // One step of at most budget work units; false when the search failed,
    // else true with done set once it has finished.
    virtual bool Step(int32_t budget, bool& done) = 0;
    // A finished search's route: the points of the location entries of its
    // three result stacks, stack by stack, appended to out; the stacks go
    // back to their pool.
    virtual void AppendPath(OrlPath& out) = 0;

    static void Install(Factory factory) { s_factory = factory; }
    static Factory Installed() { return s_factory; }

private:
    static inline Factory s_factory = nullptr;
};
