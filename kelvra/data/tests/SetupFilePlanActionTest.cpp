/*
 * Covers the actions that a mission setup keeps under its plans: making them by element name,
 * cloning, reading, writing and copying. ReadPlans turns text into a setup, and the text written
 * from one setup goes back through it. Actions are reached through base pointers, so the tests
 * cast down only where the order of the input fixes the class.
 */
#include "data/SetupFilePlanAction.h"

#include <gtest/gtest.h>

#include <memory>

#include "RecordTestSupport.h"
#include "data/SetupFile.h"

namespace {

TEST(SetupFilePlanAction, EveryKindIsMadeFromItsNameAndClonedAsItsOwnClass)
{
    // Kinds run from 0 to kKindCount - 1, and for each of them Create must undo ElementName.
    for (int32_t type = 0; type < SetupFilePlanAction::kKindCount; ++type) {
        const char* name = SetupFilePlanAction::ElementName(type);
        std::unique_ptr<SetupFilePlanAction> a(SetupFilePlanAction::Create(name));
        ASSERT_NE(a, nullptr) << name;
        EXPECT_EQ(a->GetType(), type) << name;
        // A different id for each kind shows up a clone that kept a default id.
        a->id = 40 + type;
        std::unique_ptr<SetupFilePlanAction> c(a->Clone());
        ASSERT_NE(c, nullptr);
        EXPECT_NE(c.get(), a.get());
        EXPECT_EQ(c->GetType(), type);
        // GetType could agree on two different classes; typeid of the objects themselves compares
        // their real ones.
        EXPECT_EQ(typeid(*c), typeid(*a)) << name;
        EXPECT_EQ(c->id, 40 + type);
    }
    EXPECT_EQ(SetupFilePlanAction::Create("wait"), nullptr) << "names are case-sensitive";
}

// Hands the PlanList itself to ReadEngineElement, without an Engine element around it. Text that
// does not parse gives a setup without plans, not a null pointer.
std::unique_ptr<SetupFile> ReadPlans(const std::string& text)
{
    auto s = std::make_unique<SetupFile>();
    HvXMLDocument doc;
    HvXMLTag* root = ParseRoot(doc, "<PlanList>" + text + "</PlanList>");
    if (root) s->ReadEngineElement(*root);
    return s;
}

TEST(SetupFilePlanAction, PlansReadTheirActionsInOrderAndWriteTheirRules)
{
    auto s = ReadPlans("<Plan VaskId=\"1\" Assigned=\"1\"><Wait Time=\"2.5\" VaskId=\"3\"/><Patrol/><Bogus/>"
                       "<Wait Time=\"0.0000001\"/><Grenades Available=\"TRUE\"/>"
                       "<Disengage Flee=\"1\" Change=\"4\"/>"
                       "<Path Action=\"2\"><Point Pos=\"1;2;3;\" Lvl=\"1\"/><Spot Pos=\"4;5;6;\"/></Path>"
                       "<Follow Target=\"t\" Range=\"3\"/><Cover Pos0=\"1;1;1;\" Time=\"1\"/>"
                       "<DestroyTarget Target=\"tank\" Vehicle=\"1\"/><Stance Change=\"1\" Type=\"2\"/></Plan>");
    ASSERT_EQ(s->plans.Count(), 1);
    SetupFilePlanEntry& p = s->plans[0];
    EXPECT_EQ(p.assigned, 1u);
    std::vector<int32_t> types;
    for (SetupFilePlanAction* a : p.actions) types.push_back(a->GetType());
    // Eleven elements go in and ten actions come out: Bogus is skipped without ending the plan, so
    // Grenades becomes the fourth action.
    EXPECT_EQ(types, (std::vector<int32_t>{23, 18, 23, 16, 11, 5, 14, 3, 10, 21}));
    auto it = p.actions.begin();
    EXPECT_EQ((*it)->id, 3);
    // Three steps pass Wait, Patrol and the second Wait. The casts below are unchecked and rely on
    // this order.
    ++it;
    ++it;
    ++it;
    EXPECT_EQ(static_cast<PlanActionGrenades*>(*it)->flag, 0) << "only \"1\" is true";
    ++it;
    EXPECT_EQ(static_cast<PlanActionDisengage*>(*it)->change, 4) << "both kept in memory";
    ++it;
    EXPECT_EQ(static_cast<PlanActionPath*>(*it)->points.Count(), 2) << "children of any name are points";

    HvXMLDocument doc("Engine");
    s->WriteEngine(*doc.GetRoot());
    const std::string text = Compact(TreeText(doc));
    EXPECT_TRUE(Contains(text, "<Wait Time=\"2.50\" VaskId=\"3\"")) << text;
    EXPECT_TRUE(Contains(text, "<Wait VaskId=\"0\"")) << "an insignificant time is not written";
    EXPECT_TRUE(Contains(text, "<Disengage Flee=\"1\" VaskId=\"0\"")) << "a fleeing disengage writes only Flee";
    EXPECT_TRUE(Contains(text, "<Point Pos=\"1.00;2.00;3.00;\" Lvl=\"1\""));
    EXPECT_TRUE(Contains(text, "<DestroyTarget Target=\"tank\" Vehicle=\"1\" VaskId=\"0\""));

    // Cuts out the plan without its PlanList, which ReadPlans adds again. The space in the search
    // text keeps it from matching the PlanList tag itself.
    auto back = ReadPlans(text.substr(text.find("<Plan "), text.find("</PlanList>") - text.find("<Plan ")));
    ASSERT_EQ(back->plans.Count(), 1);
    EXPECT_EQ(back->plans[0].actions.Count(), 10);
}

TEST(SetupFilePlanAction, CopyingAPlanGivesDistinctActionsWithEqualFields)
{
    auto s = ReadPlans("<Plan><Orientation Pos=\"1;2;3;\" Facing=\"2\" VaskId=\"6\"/><Voice File=\"v\\a.wav\"/></Plan>");
    SetupFilePlanEntry copy;
    // Assigning to an existing entry tests the assignment operator; a declaration with an
    // initializer would call the copy constructor instead.
    copy = s->plans[0];
    ASSERT_EQ(copy.actions.Count(), 2);
    auto* src = static_cast<PlanActionOrientation*>(*s->plans[0].actions.begin());
    auto* dst = static_cast<PlanActionOrientation*>(*copy.actions.begin());
    EXPECT_NE(src, dst);
    EXPECT_EQ(dst->id, 6);
    EXPECT_FLOAT_EQ(dst->facing, 2.0f);
    EXPECT_FLOAT_EQ(dst->position[1], 2.0f);
    EXPECT_EQ(static_cast<PlanActionVoice*>(copy.actions.LastNode()->value)->file, "v\\a.wav");
}

} // namespace
