// AIPathRequest: the AI's path search as the simulation's path requests
// drive it (sim/ISimPathSearch). The AI manager installs its factory while
// it lives.
#pragma once

#include "ai/path/AIPathSearch.h"
#include "sim/ISimPathSearch.h"

class AIPathRequest : public ISimPathSearch {
public:
    static ISimPathSearch* Create() { return new AIPathRequest(); }

    bool Start(const HvVector3& start, const HvVector3& goal, HvSimLevel* startLevel) override;
    bool Step(int32_t budget, bool& done) override { return search_.Step(budget, done); }
    // Entries of kind 1 (location behaviours) give their targets; the
    // stacks are cleared and go back to the AI manager's pool.
    void AppendPath(OrlPath& out) override;

    AIPathSearch& Search() { return search_; }

private:
    AIPathSearch search_;
};
