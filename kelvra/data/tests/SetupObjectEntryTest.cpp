/*
 * Checks the default values of setup-file entries and the way entries are cloned. The team and
 * platoon cases compare the id lists of source and clone, while the plan case follows action
 * objects through a shared log of destructions. That log shows which plan deletes which action,
 * and when.
 */
#include "data/SetupObjectEntry.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "data/SetupFileActorEntry.h"
#include "data/SetupFileCompanyEntry.h"
#include "data/SetupFilePlanEntry.h"
#include "data/SetupFilePlatoonEntry.h"
#include "data/SetupFileTeamEntry.h"

namespace {

// An action that notes its destruction in a shared log.
struct NotedAction : SetupFilePlanAction {
    NotedAction(int id, std::vector<int>* deaths) : mark(id), deaths(deaths) {}
    // Writes through a borrowed pointer, so the log must outlive every action that holds it.
    ~NotedAction() override { deaths->push_back(mark); }
    int32_t GetType() const override { return 0; }
    // The copy's mark is 100 higher, so a clone of action 1 shows up as 101 and can be told from
    // its source.
    SetupFilePlanAction* Clone() const override { return new NotedAction(mark + 100, deaths); }
    void ReadAttribute(const HvString&, const HvString&) override {}
    void WriteAttributes(HvXMLTag&) const override {}
    int mark;
    std::vector<int>* deaths;
};

TEST(SetupObjectEntry, NewActorHasTheGameDefaults)
{
    SetupFileActorEntry a;
    EXPECT_EQ(a.file, "camo.atr");
    EXPECT_EQ(a.kit, "default.kit");
    EXPECT_EQ(a.easy + a.normal + a.hard, 3);
    EXPECT_EQ(a.hidden, 0);
    EXPECT_EQ(a.owner, -1);
    EXPECT_EQ(a.vaskId, 0);
    EXPECT_TRUE(a.name.Length() == 0);

    SetupFileCompanyEntry c;
    EXPECT_EQ(c.platoonIds.Capacity(), 5);
    EXPECT_EQ(c.vehicleIds.Count(), 0);
}

TEST(SetupObjectEntry, CloneOfATeamHasItsOwnList)
{
    SetupFileTeamEntry t;
    t.name = "Alpha";
    t.plan = 4;
    t.hasPlan = 1;
    for (int i : {1, 2, 3}) t.actorIds.Append(i);
    // The caller owns what Clone returns; here it is also deleted through the base type.
    std::unique_ptr<SetupObjectEntry> base(t.Clone());
    auto* copy = dynamic_cast<SetupFileTeamEntry*>(base.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name, "Alpha");
    EXPECT_EQ(copy->plan, 4);
    ASSERT_EQ(copy->actorIds.Count(), 3);
    EXPECT_EQ(copy->actorIds.Capacity(), t.actorIds.Capacity());
    // Overwrites one element and appends another, because a shared buffer would show either change
    // in the source list as well.
    copy->actorIds[0] = 99;
    copy->actorIds.Append(4);
    EXPECT_EQ(t.actorIds[0], 1);
    EXPECT_EQ(t.actorIds.Count(), 3);

    SetupFilePlatoonEntry p;
    p.teamIds.Append(8);
    std::unique_ptr<SetupFilePlatoonEntry> pc(p.Clone());
    EXPECT_NE(pc->teamIds.Data(), p.teamIds.Data());
}

TEST(SetupObjectEntry, PlanCloneCopiesEveryActionAndOwnsThem)
{
    // Declared outside the inner block so that it is still there when both plans have been
    // destroyed.
    std::vector<int> deaths;
    {
        auto plan = std::make_unique<SetupFilePlanEntry>();
        plan->AddAction(new NotedAction(1, &deaths));
        plan->AddAction(new NotedAction(2, &deaths));
        plan->assigned = 1;
        std::unique_ptr<SetupObjectEntry> copy(plan->Clone());
        auto* c = static_cast<SetupFilePlanEntry*>(copy.get());
        ASSERT_EQ(c->actions.Count(), 2);
        std::vector<int> ids;
        for (SetupFilePlanAction* a : c->actions) ids.push_back(static_cast<NotedAction*>(a)->mark);
        EXPECT_EQ(ids, (std::vector<int>{101, 102})) << "new objects, same order";
        EXPECT_EQ(c->assigned, 1u);
        // Destroys the clone while the source plan still lives, so only 101 and 102 may be in the
        // log at this point.
        copy.reset();
        EXPECT_EQ(deaths, (std::vector<int>{101, 102})) << "the source's actions stay alive";
    }
    // Leaving the block destroyed the source plan, which adds 1 and 2 in list order.
    EXPECT_EQ(deaths, (std::vector<int>{101, 102, 1, 2}));

    SetupFilePlanEntry empty; // destroying an empty plan frees only the list head
}

} // namespace
