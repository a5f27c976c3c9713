// Variables, tags, areas and the script functions.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ScriptTestEnv.h"
#include "foundation/HvStrMgr.h"
#include "framework/HvTypedValue.h"

namespace {

// Drives the script manager's numbered functions through its operand stack, with a fake world
// supplying objects, companies, rooms and areas. Arguments and results are raw 32-bit words, so
// floats travel as their bit patterns. Functions that find an object, unit or area return the id
// of a temporary variable, which the tests look up in the manager's maps, or 0xFFFFFFFF for none.
// Each test builds its own environment, because variables, temporaries and world state carry over
// from one call to the next. Later tests cover binding of mission tags, text references and the
// parameters that a script text adds to a message.
uint32_t Fb(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// Inverse of Fb. Copying the bytes keeps the bit pattern, which a numeric cast would not:
// 0x3F800000 comes back as 1.0, not as 1065353216.0. It also avoids reading an object through a
// pointer of the wrong type.
float Bf(uint32_t b)
{
    float f;
    std::memcpy(&f, &b, 4);
    return f;
}

// Pushes the arguments in order and calls the function, checking that it took
// exactly its arguments.
uint32_t Call(OrlScriptMgr& m, uint32_t id, std::initializer_list<uint32_t> args)
{
    // The depth is compared with its starting value, not with zero, so words already on the stack
    // do not disturb the check.
    const size_t before = m.OperandCount();
    // The last argument ends on top of the stack. For function 3 with 5 and 7, the 7 is on top and
    // the result is 5 - 7 = -2.
    for (uint32_t a : args) m.PushOperand(a);
    const uint32_t r = m.CallFunction(id);
    // This check is non-fatal, so the result still reaches the caller when the depth is wrong.
    EXPECT_EQ(m.OperandCount(), before) << "function " << id;
    return r;
}

TEST(ScriptFunctions, ArithmeticAndComparisons)
{
    ScriptTestEnv env;
    OrlScriptMgr& m = *env.mgr;
    // The division rows fix the edge cases: -7 / 2 truncates to -3, 0x80000000 / -1 stays
    // 0x80000000, and a float divisor of 0.0000005 returns the dividend 3.0 unchanged. Converting
    // 1e20 to an integer saturates at 0x7FFFFFFF. Comparison codes differ by type: code 0 is true
    // for the integers 3 and 3 under function 12, but for 1.0 and 2.0 under function 13.
    struct Row {
        uint32_t id;
        // Initializing the aggregate ties each list's backing array to the lifetime of rows. A Row
        // copied to somewhere that outlives this test would hold a dangling list.
        std::initializer_list<uint32_t> args;
        uint32_t want;
        // Selects the bits that count. Boolean results are compared in the low byte only, so 0xFF
        // hides whatever the upper three bytes hold; other results use all 32 bits.
        uint32_t mask;
    } rows[] = {
        {2, {0x7FFFFFFF, 1}, 0x80000000, ~0u},      // AddInt wraps
        {3, {5, 7}, static_cast<uint32_t>(-2), ~0u}, // a - b: b on top
        {4, {6, 7}, 42, ~0u},
        {5, {7, 0}, 7, ~0u},                         // 7 / 0 gives 7
        {5, {static_cast<uint32_t>(-7), 2}, static_cast<uint32_t>(-3), ~0u},
        {5, {0x80000000, static_cast<uint32_t>(-1)}, 0x80000000, ~0u},
        {6, {Fb(1.5f), Fb(2.0f)}, Fb(3.5f), ~0u},
        {7, {Fb(1.5f), Fb(2.0f)}, Fb(-0.5f), ~0u},
        {8, {Fb(1.5f), Fb(2.0f)}, Fb(3.0f), ~0u},
        {9, {Fb(3.0f), Fb(0.0000005f)}, Fb(3.0f), ~0u},
        {9, {Fb(3.0f), Fb(2.0f)}, Fb(1.5f), ~0u},
        {10, {static_cast<uint32_t>(-3)}, Fb(-3.0f), ~0u},
        {11, {Fb(-2.7f)}, static_cast<uint32_t>(-2), ~0u},
        {11, {Fb(1e20f)}, 0x7FFFFFFF, ~0u},
        {12, {3, 3, 0}, 1, 0xFF},
        {12, {static_cast<uint32_t>(-1), 1, 1}, 1, 0xFF}, // signed
        {12, {2, 1, 2}, 1, 0xFF},
        {12, {2, 2, 3}, 1, 0xFF},
        {12, {2, 3, 4}, 0, 0xFF},
        {12, {2, 3, 5}, 1, 0xFF},
        {12, {2, 3, 6}, 0, 0xFF},                   // operator 6: false
        {13, {Fb(1), Fb(2), 0}, 1, 0xFF},
        {13, {Fb(1), Fb(2), 1}, 0, 0xFF},
        {13, {Fb(1), Fb(2), 2}, 0, 0xFF},
        {15, {1, 0x100}, 0, 0xFF},                   // only the low byte counts
        {16, {0, 2}, 1, 0xFF},
        {17, {0x100}, 1, 0xFF},
        {20, {9}, 0, ~0u},
        {51, {}, 0xFFFFFFFF, ~0u},
        {100, {}, 0, ~0u},
    };
    for (const Row& r : rows) EXPECT_EQ(Call(m, r.id, r.args) & r.mask, r.want & r.mask) << "function " << r.id;
}

TEST(ScriptFunctions, IdAboveNinetyNineConsumesNothing)
{
    ScriptTestEnv env;
    // This word must survive both calls. Id 100 is the first one past the range, and 0xFFFFFFFF
    // would turn into -1 if the id were handled as a signed index.
    env.mgr->PushOperand(5);
    EXPECT_EQ(env.mgr->CallFunction(100), 0u);
    EXPECT_EQ(env.mgr->CallFunction(0xFFFFFFFF), 0u);
    EXPECT_EQ(env.mgr->OperandCount(), 1u);
}

TEST(ScriptFunctions, EveryFunctionPopsItsArgumentsWithoutAWorld)
{
    ScriptTestEnv env;
    // With no world published, the functions that query it have nothing to ask, and they still
    // have to take their arguments off the stack.
    IOrlScriptWorld::Publish(nullptr);
    // 99 words is more than any function takes; each call must leave the rest.
    for (uint32_t id = 0; id < 100; ++id) {
        // Three words go in for each id, and the loop below drains what is left, so the next id
        // starts from an empty stack.
        for (int i = 0; i < 3; ++i) env.mgr->PushOperand(7);
        env.mgr->CallFunction(id);
        // This is an upper bound: a function may take anything from none to all of the three
        // words, but must not leave extra ones. Exact argument counts are checked by Call in the
        // other tests.
        EXPECT_LE(env.mgr->OperandCount(), 3u);
        while (env.mgr->OperandCount()) env.mgr->PopOperand();
    }
}

TEST(ScriptFunctions, VariablesAndReferences)
{
    ScriptTestEnv env;
    OrlScriptMgr& m = *env.mgr;
    m.boolVariables[1] = true;
    m.intVariables[2] = -9;
    m.objectVariables[3] = 77;
    m.objectVariables[4] = 77;
    // A unit address packs company, platoon and team into its upper three bytes, with FF standing
    // for the whole level. 0x01FFFF00 is therefore all of company 1, and 0x00010200 is company 0,
    // platoon 1, team 2.
    m.unitVariables[5] = 0x01FFFF00;
    m.areaAliases[6] = 500;
    EXPECT_EQ(Call(m, 0, {1}) & 0xFF, 1u);
    // Reading a variable that was never set is not an error: variable 9 gives false here and 0 as
    // an integer below.
    EXPECT_EQ(Call(m, 0, {9}) & 0xFF, 0u);
    EXPECT_EQ(Call(m, 1, {2}), static_cast<uint32_t>(-9));
    EXPECT_EQ(Call(m, 1, {9}), 0u);
    // Function 14 compares what the ids stand for, not the ids. Variables 3 and 4 both hold object
    // 77, so operator 0 reports a match.
    EXPECT_EQ(Call(m, 14, {3, 4, 0}) & 0xFF, 1u);  // two variables of one object
    EXPECT_EQ(Call(m, 14, {3, 5, 0}) & 0xFF, 0u);  // object against unit
    EXPECT_EQ(Call(m, 14, {6, 500, 0}) & 0xFF, 1u); // alias against its area
    // Operator 1 on an id and itself is false whether the id is an object, a unit, an alias or,
    // like 12345, nothing registered at all.
    for (uint32_t v : {3u, 5u, 6u, 12345u}) EXPECT_EQ(Call(m, 14, {v, v, 1}) & 0xFF, 0u);
    EXPECT_EQ(Call(m, 14, {3, 4, 2}) & 0xFF, 0u);
    // Functions 47, 69 and 94 are true for an id held in the object, unit and alias map
    // respectively. Id 5 exists, but as a unit, so function 94 rejects it.
    EXPECT_EQ(Call(m, 47, {3}) & 0xFF, 1u);
    EXPECT_EQ(Call(m, 69, {5}) & 0xFF, 1u);
    EXPECT_EQ(Call(m, 94, {6}) & 0xFF, 1u);
    EXPECT_EQ(Call(m, 94, {5}) & 0xFF, 0u);
}

TEST(ScriptFunctions, TopKillerTiesGiveNone)
{
    ScriptTestEnv env;
    OrlScriptMgr& m = *env.mgr;
    EXPECT_EQ(Call(m, 22, {}), 0xFFFFFFFFu); // nobody killed anyone
    // Objects 1 and 2 tie at 3 kills. The car has 9 but is not a human, so it neither wins nor
    // breaks the tie.
    env.world.AddObject(1, "a", 0, 0, 0).kills = 3;
    env.world.AddObject(2, "b", 0, 0, 0).kills = 3;
    env.world.AddObject(3, "car", 0, 0, 0, IOrlScriptWorld::kOther).kills = 9;
    EXPECT_EQ(Call(m, 22, {}), 0xFFFFFFFFu);
    // Four kills beat the two threes, which leaves a single leader.
    env.world.AddObject(4, "c", 0, 0, 0).kills = 4;
    const uint32_t v = Call(m, 22, {});
    ASSERT_NE(v, 0xFFFFFFFFu);
    // The returned word is the id of a new object variable; the object id 4 is what that variable
    // holds.
    EXPECT_EQ(m.objectVariables.at(static_cast<int32_t>(v)), 4);
    // Companies: 0 holds a and b (6), 1 holds c (4).
    env.world.AddMember(0, 0, 0, 1);
    env.world.AddMember(0, 0, 0, 2);
    env.world.AddMember(1, 0, 0, 4);
    const uint32_t u = Call(m, 23, {});
    ASSERT_NE(u, 0xFFFFFFFFu);
    EXPECT_EQ(m.unitVariables.at(static_cast<int32_t>(u)), 0x00FFFF00u);
    // Raises company 1 from 4 to 6, level with company 0's 3 + 3, so no company leads any more.
    env.world.objects[4].kills = 6;
    EXPECT_EQ(Call(m, 23, {}), 0xFFFFFFFFu);
    m.objectVariables[20] = 1;
    m.unitVariables[21] = 0x00FFFF00;
    // Function 18 reads the kills of one object and function 19 adds up a unit's members: 3 for
    // object 1, 3 + 3 = 6 for company 0. An id that names nothing counts as 0.
    EXPECT_EQ(Call(m, 18, {20}), 3u);
    EXPECT_EQ(Call(m, 19, {21}), 6u);
    EXPECT_EQ(Call(m, 18, {99}), 0u);
}

TEST(ScriptFunctions, TemporariesAreFreshInABlockAndResetAfterIt)
{
    ScriptTestEnv env;
    // The guard is the only human, so both searches in the script must find the same object under
    // two different temporary ids.
    env.world.AddObject(5, "guard", 0, 0, 0);
    // In each group the target variable's number is pushed first and cmd 3 stores the result
    // there. Integer variables outlive the run, so the temporary ids can still be read once the
    // temporaries are gone.
    ASSERT_TRUE(env.Load(R"(
        block 21
          push 1          # int 1 = FirstLivingHuman
          call 31
          cmd 3
          push 2          # int 2 = FirstLivingHuman again: another id
          call 31
          cmd 3
          push 3          # int 3 = CompareReferences(first, second, 0)
          call 31
          call 31
          push 0
          call 14
          cmd 3
          push 4          # int 4 = IntToString(5): a temporary string
          push 5
          call 73
          cmd 3
          cmd 13
        end
    )"));
    env.mgr->OnEvent21();
    env.mgr->RunQueue();
    OrlScriptMgr& m = *env.mgr;
    EXPECT_EQ(m.intVariables.at(1), OrlScriptMgr::kTempBase);
    EXPECT_EQ(m.intVariables.at(2), OrlScriptMgr::kTempBase + 1);
    // The two ids differ but name the same guard, so the comparison by content is true.
    EXPECT_EQ(m.intVariables.at(3) & 0xFF, 1);
    // Strings are numbered separately from the other temporaries: two object variables were
    // already taken in this run, yet the first string still gets the base id.
    EXPECT_EQ(m.intVariables.at(4), OrlScriptMgr::kTempBase);
    // Released at the end of the run.
    EXPECT_EQ(m.objectVariables.count(OrlScriptMgr::kTempBase), 0u);
    EXPECT_EQ(m.Strings().count(OrlScriptMgr::kTempBase), 0u);
    env.mgr->OnEvent21();
    env.mgr->RunQueue();
    // The second run starts at the base again rather than at base + 2, so repeated events do not
    // use up ids.
    EXPECT_EQ(m.intVariables.at(1), OrlScriptMgr::kTempBase);
}

TEST(ScriptFunctions, ReleaseTemporariesSweepsAllThreeMapsInOneRun)
{
    ScriptTestEnv env;
    OrlScriptMgr& m = *env.mgr;
    // Object, unit and area temporaries share one counter, so the three calls give base, base + 1
    // and base + 2, each in a different map. A sweep that stopped at the first id absent from a
    // map would never reach the unit or the area.
    EXPECT_EQ(m.NewObjectVariable(1), OrlScriptMgr::kTempBase);
    EXPECT_EQ(m.NewUnitVariable(2), OrlScriptMgr::kTempBase + 1);
    EXPECT_EQ(m.NewAreaAlias(3), OrlScriptMgr::kTempBase + 2);
    m.NewString(HvString("t"));
    m.ReleaseTemporaries();
    EXPECT_TRUE(m.objectVariables.empty());
    EXPECT_TRUE(m.unitVariables.empty());
    EXPECT_TRUE(m.areaAliases.empty());
    EXPECT_TRUE(m.Strings().empty());
    // Releasing also resets the shared counter, so the next temporary gets the base id again.
    EXPECT_EQ(m.NewObjectVariable(1), OrlScriptMgr::kTempBase);
}

TEST(ScriptFunctions, LocationsDistanceAndNearestHuman)
{
    ScriptTestEnv env;
    OrlScriptMgr& m = *env.mgr;
    env.world.AddObject(1, "a", 0, 0, 0);
    env.world.AddObject(2, "b", 3, 4, 0);
    // At distance 1 this would be the nearest human if destroyed ones counted. The living
    // candidates are at 5 and 10.
    env.world.AddObject(3, "c", 1, 0, 0).destroyed = true;
    env.world.AddObject(4, "d", 6, 8, 0);
    env.world.locations[50] = {0, 0, 0};
    env.world.AddBox(60, 2, 2, 4, 6); // centre (3, 4, 5): the corners' midpoint
    m.objectVariables[10] = 1;
    // From (0, 0, 0) to (3, 4, 5) the distance is the square root of 9 + 16 + 25 = 50, about
    // 7.071.
    EXPECT_NEAR(Bf(Call(m, 45, {10, 60})), 7.0710678f, 0.01f);
    // An unknown destination gives the fixed value 1e9 instead of a failure, so a script testing
    // for "closer than" sees it as far away.
    EXPECT_EQ(Bf(Call(m, 45, {10, 999})), 1000000000.0f);
    // The object itself (distance 0) and the destroyed human are never the answer.
    const uint32_t near = Call(m, 46, {10});
    ASSERT_NE(near, 0xFFFFFFFFu);
    EXPECT_EQ(m.objectVariables.at(static_cast<int32_t>(near)), 2);
    EXPECT_EQ(Call(m, 46, {999}), 0xFFFFFFFFu);
    // Counts in an area, with the radius argument for a point location.
    env.world.AddMember(0, 0, 0, 1);
    env.world.AddMember(0, 0, 0, 2);
    env.world.AddMember(0, 0, 1, 4);
    // All zero bits is a real address, team 0 of platoon 0 in company 0, and must not be taken for
    // "no unit".
    m.unitVariables[20] = 0x00000000;
    m.unitVariables[21] = 0x0000FF00;
    // Around the origin, radius 5.5 takes in the humans at distances 0 and 5. The one at 10
    // belongs to team 1 and comes in only for the platoon with radius 10.5, making 3.
    EXPECT_EQ(Call(m, 78, {20, 50, Fb(5.5f)}), 2u);
    EXPECT_EQ(Call(m, 79, {21, 50, Fb(5.5f)}), 2u);
    EXPECT_EQ(Call(m, 79, {21, 50, Fb(10.5f)}), 3u);
    EXPECT_EQ(Call(m, 80, {99, 50, Fb(10.5f)}), 0u);
}

TEST(ScriptAreas, FindAreaRules)
{
    ScriptTestEnv env;
    OrlScriptMgr& m = *env.mgr;
    env.world.AddObject(1, "a", 9, 9, 9);
    env.world.AddSphere(7, 0, 0, 0, 3.0f);
    env.world.AddSphere(8, 1, 1, 1, 0.0f); // both points equal: radius 0
    env.world.locations[9] = {4, 5, 6};
    m.objectVariables[7] = 1; // an object variable with an area's id wins
    m.areaAliases[20] = 8;
    m.areaAliases[21] = 20; // an alias of an alias is not followed
    OrlScriptMgr::Area area;
    ASSERT_TRUE(m.FindArea(7, area));
    // Id 7 names both a sphere and an object variable. The answer is a point at the object's
    // position (9, 9, 9) with radius 0, not the sphere of radius 3 at the origin.
    EXPECT_EQ(area.kind, 0);
    EXPECT_EQ(area.radius, 0.0f);
    EXPECT_EQ(area.centre[0], 9.0f);
    ASSERT_TRUE(m.FindArea(9, area));
    EXPECT_EQ(area.centre[2], 6.0f);
    // One step of aliasing is followed: 20 leads to area 8, the sphere of radius 0.
    ASSERT_TRUE(m.FindArea(20, area));
    EXPECT_EQ(area.radius, 0.0f);
    env.world.AddObject(2, "b", 1, 1, 1);
    // The object stands exactly on the centre, but distance 0 is not less than radius 0.
    EXPECT_FALSE(m.IsObjectInArea(2, area)); // nobody is strictly inside radius 0
    // Alias 21 leads to 20, which is itself just an alias and no area of the world, so the search
    // ends there.
    EXPECT_FALSE(m.FindArea(21, area));
    // With the variable gone, the same id reaches the sphere it was hiding.
    m.objectVariables.erase(7);
    ASSERT_TRUE(m.FindArea(7, area));
    EXPECT_FLOAT_EQ(area.radius, 3.0f);
}

TEST(ScriptTags, BindingAndTextReferences)
{
    ScriptTestEnv env;
    env.world.AddObject(1, "hero", 0, 0, 0);
    env.world.AddObject(2, "truck", 0, 0, 0);
    env.world.AddMember(0, 0, 0, 1);
    env.world.AddMember(0, 0, 1, 2);
    env.world.AddMember(1, 0, 0, 2);
    env.world.companies[0].name = "Blue";
    env.world.companies[1].name = "Red";
    env.world.companies[0].platoons[0].name = "P1";
    env.world.companies[0].platoons[0].teams[0].name = "Alpha";
    env.world.companies[0].platoons[0].teams[1].name = "Bravo";
    // Platoon P1 exists in both companies. The tag below binds to the one in company 0, address
    // 0x0000FF00, so the first match is kept.
    env.world.companies[1].platoons[0].name = "P1";
    env.world.companies[1].platoons[0].teams[0].name = "Bravo"; // second Bravo: not bound
    // Adds a mission entry that pairs a name in the world with the script variable id it is to be
    // bound to.
    auto add = [&](int list, const char* tag, int32_t id) {
        DependencyEntry e;
        e.tag = tag;
        e.id = id;
        env.world.mission.dependencies[list].Append(e);
    };
    add(MissionScriptBlock::kActor, "hero", 1);
    // No object has this name, so variable 2 must stay absent after binding rather than hold a
    // placeholder.
    add(MissionScriptBlock::kActor, "nobody", 2);
    add(MissionScriptBlock::kTeam, "Bravo", 3);
    add(MissionScriptBlock::kPlatoon, "P1", 4);
    add(MissionScriptBlock::kCompany, "Red", 5);
    add(MissionScriptBlock::kVehicle, "truck", 6);
    // The table number has to be set before loading, because the text references are already built
    // when Load returns.
    env.world.mission.table = 3;
    ASSERT_TRUE(env.Load(R"(
        string 10 "?first"
        string 11 "plain"
        string 12 "?second"
    )"));
    OrlScriptMgr& m = *env.mgr;
    EXPECT_EQ(m.textReferences.size(), 2u);
    // A reference is the table number shifted left by 20 bits plus a running index. The index
    // counts only the strings marked with "?", so string 12 gets 1 although a plain string stands
    // between the two.
    EXPECT_EQ(m.textReferences.at(10), (3u << 20) + 0);
    EXPECT_EQ(m.textReferences.at(12), (3u << 20) + 1);
    HvString s;
    // The return value tells whether the string is a text reference. The output is filled either
    // way, without the leading mark: "?first" gives true and "first", while "plain" gives false
    // and its own text.
    EXPECT_TRUE(m.GetScriptString(10, s));
    EXPECT_TRUE(s == "first");
    EXPECT_FALSE(m.GetScriptString(11, s));
    EXPECT_TRUE(s == "plain");
    // Tags become variables at this step, so the maps are checked only after it.
    m.Start();
    EXPECT_EQ(m.objectVariables.at(1), 1);
    EXPECT_EQ(m.objectVariables.count(2), 0u);
    EXPECT_EQ(m.unitVariables.at(3), 0x00000100u);
    EXPECT_EQ(m.unitVariables.at(4), 0x0000FF00u);
    EXPECT_EQ(m.unitVariables.at(5), 0x01FFFF00u);
    EXPECT_EQ(m.objectVariables.at(6), 2);
}

TEST(ScriptTags, NoTextTableBuildsNoReferences)
{
    ScriptTestEnv env;
    // Table -1 means the mission has no text table, so even a marked string gets no reference.
    env.world.mission.table = -1;
    ASSERT_TRUE(env.Load("string 10 \"?first\"\n"));
    EXPECT_TRUE(env.mgr->textReferences.empty());
}

TEST(ScriptFunctions, TextsAndOrganisation)
{
    ScriptTestEnv env;
    OrlScriptMgr& m = *env.mgr;
    env.world.AddObject(1, "hero", 0, 0, 0);
    env.world.AddObject(2, "mate", 0, 0, 0);
    env.world.AddMember(0, 0, 0, 2, false);
    env.world.AddMember(0, 1, 2, 1, true);
    env.world.companies[0].flagged = true;
    env.world.companies[0].platoons[1].name = "_Platoon2";
    m.objectVariables[1] = 1;
    m.unitVariables[2] = 0x00FFFF00;
    // Text functions return a string id, so the characters have to be fetched from the manager's
    // string map.
    auto text = [&](uint32_t sid) { return std::string(m.Strings().at(static_cast<int32_t>(sid)).GetBuffer()); };
    EXPECT_EQ(text(Call(m, 73, {static_cast<uint32_t>(-12)})), "-12");
    // Two decimals, rounded: the float nearest to 2.345 lies slightly above it, which is why the
    // result is 2.35.
    EXPECT_EQ(text(Call(m, 74, {Fb(2.345f)})), "2.35");
    EXPECT_EQ(text(Call(m, 75, {1})), "hero");
    // An id that names no object still yields a usable text.
    EXPECT_EQ(text(Call(m, 75, {77})), "Unknown");
    m.Strings()[30] = HvString("ab");
    m.Strings()[31] = HvString("?cd");
    // Joining removes the leading mark of the second string, giving "abcd" and not "ab?cd".
    EXPECT_EQ(text(Call(m, 76, {30, 31})), "abcd");
    // The object's place is company 0, platoon 1, team 2. Functions 36, 37 and 96 return its team,
    // company and platoon, each widening the address by putting FF in the levels left open.
    EXPECT_EQ(m.unitVariables.at(static_cast<int32_t>(Call(m, 36, {1}))), 0x00010200u);
    EXPECT_EQ(m.unitVariables.at(static_cast<int32_t>(Call(m, 37, {1}))), 0x00FFFF00u);
    EXPECT_EQ(m.unitVariables.at(static_cast<int32_t>(Call(m, 96, {1}))), 0x0001FF00u);
    EXPECT_EQ(m.unitVariables.at(static_cast<int32_t>(Call(m, 49, {}))), 0x0001FF00u);
    // Company 0 has two living members, but the count is 1 until respawn is set for object 2, the
    // one added with false; then it becomes 2.
    EXPECT_EQ(Call(m, 35, {2}), 1u);
    env.world.respawn[2] = true;
    EXPECT_EQ(Call(m, 35, {2}), 2u);
    EXPECT_EQ(Call(m, 30, {}), 2u);
    EXPECT_EQ(Call(m, 32, {}), 1u);
    EXPECT_EQ(Call(m, 29, {1}) & 0xFF, 1u);
    env.world.objects[1].destroyed = true;
    EXPECT_EQ(Call(m, 29, {1}) & 0xFF, 0u);
    env.world.objects[2].disabled = true;
    EXPECT_EQ(Call(m, 53, {2}) & 0xFF, 0u); // not every member is disabled
    // Function 53 needs all members disabled, so it turns true only with this second one. Function
    // 54 stays false for the same unit and state.
    env.world.objects[1].disabled = true;
    EXPECT_EQ(Call(m, 53, {2}) & 0xFF, 1u);
    EXPECT_EQ(Call(m, 54, {2}) & 0xFF, 0u);
    env.world.rulesValue = 2;
    EXPECT_EQ(Call(m, 26, {}) & 0xFF, 1u);
    EXPECT_EQ(Call(m, 24, {}) & 0xFF, 0u);
}

// The world-query functions, one row per case: the arguments, what the fake
// world answers, and the result. A small fixed world underlies every row:
// humans 1 and 2 in company 0 (platoon 0, teams 0 and 1), humans 3 and 4 in
// company 1 (platoons 0 and 1), a target, a crate, a door and a lamp.
TEST(ScriptFunctions, WorldQueriesTable)
{
    // Chooses how a row is checked: the whole word, its low byte, or the entry behind a temporary
    // id in the object, unit or alias map.
    enum Kind { kWord, kBool, kObject, kUnit, kAlias };
    constexpr uint32_t kNoneWord = 0xFFFFFFFFu;
    using Setup = std::function<void(FakeScriptWorld&)>;
    struct Row {
        const char* what;
        uint32_t id;
        std::vector<uint32_t> args;
        Setup setup;
        Kind kind;
        uint32_t want; // the word, the bool, or the object id / address / area id behind the temporary
    };
    // Builds a setup that puts one record in an observer's list, 0 for A and 1 for B. The inner
    // lambda captures by value because it runs after this call has returned. Flags matter for unit
    // queries on list A: function 63 accepts 0x20 and rejects 0x40, while its list B counterpart
    // 64 accepts 0x40.
    const auto aware = [](int32_t observer, int list, uint32_t flags, int32_t object) {
        return [=](FakeScriptWorld& w) { w.objects[observer].awareness[list].push_back({flags, object}); };
    };
    // The record is stored under team 0/0/0, the address in unit variable 203. Function 62 names a
    // holder for behaviours 26 and 27, but only if the inner stack is not empty and an object is
    // set; function 61 is false for 27.
    const auto held = [](int32_t behaviour, bool innerEmpty, int32_t object) {
        return [=](FakeScriptWorld& w) { w.held[0x00000000u] = {behaviour, innerEmpty, object}; };
    };
    const auto firearm = [](int32_t type, int32_t rounds) {
        OrlScriptItem item;
        item.kind = OrlScriptItem::kFirearm;
        item.weaponType = type;
        item.rounds = rounds;
        return item;
    };
    const auto handHeld = [](int32_t itemClass, int32_t count) {
        OrlScriptItem item;
        item.kind = OrlScriptItem::kHandHeld;
        item.itemClass = itemClass;
        item.count = count;
        return item;
    };
    // The room is a cube from 0 to 2 on each axis, so location 401 at (1, 1, 1) falls inside it.
    const auto room = [](FakeScriptWorld& w, int32_t id, int32_t light) {
        FakeScriptWorld::Room r;
        r.id = id;
        r.light = light;
        for (int i = 0; i < 3; ++i) r.min[i] = 0, r.max[i] = 2;
        w.rooms.push_back(r);
    };
    // Both areas carry flag B, so function 89 has to return the first, 50. Only 51 carries flag A
    // and neither has C, which gives the cases of a later match and of none.
    const auto areas = [](FakeScriptWorld& w) {
        w.missionAreas.push_back({50, 1, {0, 1, 0}});
        w.missionAreas.push_back({51, 2, {1, 1, 0}});
    };
    const Setup none = [](FakeScriptWorld&) {};
    // Object variables 101 to 104 name humans 1 to 4; unit variables: 201 company 0,
    // 202 platoon 0/0, 203 team 0/0/0, 204 team 1/0/0, 205 platoon 1/0,
    // 206 company 1, 207 platoon 1/1. Strings 301 "?target", 302 "?crate",
    // 303 "?lamp", 304 "nobody", 305 "target" and 306 "lamp" (plain names);
    // door table entry 7 names "door1".
    const Row rows[] = {
        {"last attacker", 39, {101}, [](auto& w) { w.objects[1].lastAttacker = 3; }, kObject, 3},
        {"no last attacker", 39, {101}, none, kObject, kNoneWord},
        {"second form", 40, {102}, [](auto& w) { w.objects[2].lastAttacker = 4; }, kObject, 4},
        {"attacker of a non-object", 40, {999}, none, kObject, kNoneWord},

        {"A: object in a company soldier's list", 43, {103, 201}, aware(1, 0, 0, 3), kBool, 1},
        {"A: disabled observer", 43, {103, 201},
         [&](auto& w) { aware(1, 0, 0, 3)(w); w.objects[1].disabled = true; }, kBool, 0},
        {"A: destroyed observer, a later one knows", 43, {103, 201},
         [&](auto& w) { aware(1, 0, 0, 3)(w); aware(2, 0, 0, 3)(w); w.objects[1].destroyed = true; }, kBool, 1},
        {"A: only in list B", 43, {103, 201}, aware(1, 1, 0, 3), kBool, 0},
        {"A: observer not a unit", 43, {103, 999}, aware(1, 0, 0, 3), kBool, 0},
        {"B: object", 44, {103, 201}, aware(2, 1, 0, 3), kBool, 1},
        {"B: object not a human", 44, {103, 201},
         [&](auto& w) { aware(2, 1, 0, 3)(w); w.objects[3].kind = IOrlScriptWorld::kVehicle; }, kBool, 0},
        {"A: object not a human", 43, {103, 201},
         [&](auto& w) { aware(2, 0, 0, 3)(w); w.objects[3].kind = IOrlScriptWorld::kVehicle; }, kBool, 1},
        {"A: fire team, kind 1", 63, {204, 201}, aware(1, 0, 0x20, 3), kBool, 1},
        {"A: fire team, other kind", 63, {204, 201}, aware(1, 0, 0x40, 3), kBool, 0},
        {"A: fire team, other team's human", 63, {204, 201}, aware(1, 0, 0x20, 4), kBool, 0},
        {"B: fire team, any kind", 64, {204, 201}, aware(1, 1, 0x40, 3), kBool, 1},
        {"B: fire team, not a human", 64, {204, 201},
         [&](auto& w) { aware(1, 1, 0, 10)(w); w.objects[10].company = 1; w.objects[10].platoon = 0; }, kBool, 0},
        {"A: platoon", 65, {205, 201}, aware(2, 0, 0x20, 3), kBool, 1},
        {"A: other platoon", 65, {207, 201}, aware(2, 0, 0x20, 3), kBool, 0},
        {"B: platoon", 66, {205, 201}, aware(1, 1, 0, 3), kBool, 1},
        {"A: company, any platoon", 67, {206, 201}, aware(1, 0, 0x20, 4), kBool, 1},
        {"B: company", 68, {206, 201}, aware(1, 1, 0, 4), kBool, 1},
        {"B: company, own humans", 68, {201, 206}, aware(1, 1, 0, 4), kBool, 0},
        {"A: observer object", 83, {103, 101}, aware(1, 0, 0, 3), kBool, 1},
        {"A: another observer", 83, {103, 102}, aware(1, 0, 0, 3), kBool, 0},
        {"B: observer object", 84, {103, 101}, aware(1, 1, 0, 3), kBool, 1},
        {"A: platoon observers", 85, {205, 202}, aware(2, 0, 0x20, 3), kBool, 1},
        {"A: platoon observers elsewhere", 85, {205, 207}, aware(1, 0, 0x20, 3), kBool, 0},
        {"B: platoon observers", 86, {205, 202}, aware(1, 1, 0, 3), kBool, 1},

        {"no such room: set", 55, {5}, none, kBool, 1},
        {"light clear: set", 55, {5}, [&](auto& w) { room(w, 5, 0); }, kBool, 0},
        {"light set: set", 55, {5}, [&](auto& w) { room(w, 5, 1); }, kBool, 1},
        {"no such room: clear", 56, {5}, none, kBool, 0},
        {"light clear: clear", 56, {5}, [&](auto& w) { room(w, 5, 0); }, kBool, 1},
        {"room at a location", 57, {401}, [&](auto& w) { room(w, 9, 0); }, kWord, 9},
        {"no room there", 57, {401}, none, kWord, kNoneWord},
        {"unknown location", 57, {999}, [&](auto& w) { room(w, 9, 0); }, kWord, kNoneWord},

        {"target knocked down", 58, {301}, [](auto& w) { w.objects[10].knockedDown = true; }, kBool, 1},
        {"target standing", 58, {301}, none, kBool, 0},
        {"dynamic object destroyed", 58, {302}, [](auto& w) { w.objects[11].destroyed = true; }, kBool, 1},
        {"other object destroyed", 58, {303}, [](auto& w) { w.objects[13].destroyed = true; }, kBool, 0},
        {"no object of that name", 58, {304}, none, kBool, 0},
        {"door open", 59, {7}, [](auto& w) { w.objects[12].doorOpen = true; }, kBool, 1},
        {"door closed: open", 59, {7}, none, kBool, 0},
        {"door closed", 60, {7}, none, kBool, 1},
        {"door open: closed", 60, {7}, [](auto& w) { w.objects[12].doorOpen = true; }, kBool, 0},
        {"no door entry: open", 59, {8}, none, kBool, 0},
        {"no door entry: closed", 60, {8}, none, kBool, 0},
        {"not a door: closed", 60, {7}, [](auto& w) { w.objects[12].kind = IOrlScriptWorld::kOther; }, kBool, 0},
        {"spotlight with target", 92, {303}, [](auto& w) { w.objects[13].spotlightTarget = 2; }, kBool, 1},
        {"spotlight without target", 92, {303}, none, kBool, 0},
        {"spotlight target", 93, {303}, [](auto& w) { w.objects[13].spotlightTarget = 2; }, kObject, 2},
        {"no spotlight target", 93, {303}, none, kObject, kNoneWord},
        {"no spotlight of that name", 93, {304}, none, kObject, kNoneWord},
        {"plain name: target knocked down", 58, {305}, [](auto& w) { w.objects[10].knockedDown = true; }, kBool, 1},
        {"plain name: spotlight with target", 92, {306}, [](auto& w) { w.objects[13].spotlightTarget = 2; }, kBool, 1},
        {"plain name: spotlight target", 93, {306}, [](auto& w) { w.objects[13].spotlightTarget = 2; }, kObject, 2},
        // A string id the script lacks names nothing, not an unnamed object.
        {"missing string, unnamed target", 58, {399},
         [](auto& w) { w.objects[10].name.clear(); w.objects[10].knockedDown = true; }, kBool, 0},
        {"missing string, unnamed spotlight", 92, {399},
         [](auto& w) { w.objects[13].name.clear(); w.objects[13].spotlightTarget = 2; }, kBool, 0},
        {"missing string, unnamed spotlight's target", 93, {399},
         [](auto& w) { w.objects[13].name.clear(); w.objects[13].spotlightTarget = 2; }, kObject, kNoneWord},

        {"hostage held", 61, {203}, held(26, false, 3), kBool, 1},
        {"captive not held", 61, {203}, held(27, true, 3), kBool, 0},
        {"other behaviour", 61, {203}, held(5, false, 3), kBool, 0},
        {"no behaviour record", 61, {203}, none, kBool, 0},
        {"hostage holder", 62, {203}, held(26, false, 3), kUnit, 0x01FFFF00},
        {"captive holder", 62, {203}, held(27, false, 4), kUnit, 0x01FFFF00},
        {"hostage holding nobody", 62, {203}, held(26, false, -1), kUnit, kNoneWord},
        {"empty inner stack", 62, {203}, held(26, true, 3), kUnit, kNoneWord},
        {"other behaviour's holder", 62, {203}, held(5, false, 3), kUnit, kNoneWord},

        {"rounds: respawner counts 1000", 82, {202},
         [&](auto& w) {
             // A member who can respawn counts as a flat 1000 in place of his 30 rounds; with the
             // other's single round that makes 1001.
             w.objects[1].inventory = {firearm(5, 30)};
             w.objects[2].inventory = {firearm(5, 1)};
             w.respawn[1] = true;
         },
         kWord, 1001},
        {"rounds: arcade mode", 82, {202},
         [&](auto& w) {
             // In arcade mode a member holding this weapon type counts 1000 once, however many he
             // carries: two members give 2000, not 3000 for three firearms. The default item ahead
             // of the second member's firearm does not stop the search.
             w.objects[1].inventory = {firearm(5, 30), firearm(5, 9)};
             w.objects[2].inventory = {OrlScriptItem(), firearm(5, 1)};
             w.arcade = true;
         },
         kWord, 2000},
        {"rounds: other weapon types and the dead", 82, {202},
         [&](auto& w) {
             // Weapon type 4 is skipped and the two firearms of type 5 add up to 3 + 2 = 5. The
             // destroyed member's 8 rounds are left out.
             w.objects[1].inventory = {firearm(4, 30), firearm(5, 3), firearm(5, 2)};
             w.objects[2].inventory = {firearm(5, 8)};
             w.objects[2].destroyed = true;
         },
         kWord, 5},
        {"hand-held: none of class 3", 81, {202},
         [&](auto& w) {
             // Respawning alone adds nothing to the hand-held count: with no item of class 3 the
             // result stays 0.
             w.objects[1].inventory = {firearm(5, 30)};
             w.respawn[1] = true;
         },
         kWord, 0},
        {"hand-held: counts of class 3", 81, {202},
         [&](auto& w) { w.objects[1].inventory = {handHeld(2, 9), handHeld(3, 4), handHeld(3, 2)}; }, kWord, 6},
        {"hand-held: not a unit", 81, {999}, [&](auto& w) { w.objects[1].inventory = {handHeld(3, 4)}; }, kWord, 0},

        {"event stamp", 87, {101}, [](auto& w) { w.objects[1].eventStamp = true; }, kBool, 1},
        {"no event stamp", 87, {101}, none, kBool, 0},
        {"first area with flag A", 88, {}, areas, kAlias, 51},
        {"first area with flag B", 89, {}, areas, kAlias, 50},
        {"no area with flag C", 90, {}, areas, kAlias, kNoneWord},
        {"area with index 2", 91, {2}, areas, kAlias, 51},
        {"no area with index 3", 91, {3}, areas, kAlias, kNoneWord},
        {"index 4", 91, {4}, areas, kAlias, kNoneWord},
        {"index -1", 91, {kNoneWord}, areas, kAlias, kNoneWord},

        {"company value 1", 95, {206}, [](auto& w) { w.companies[1].value1 = 42; }, kWord, 42},
        {"company value 1 of a non-unit", 95, {999}, [](auto& w) { w.companies[1].value1 = 42; }, kWord, 0},
        {"company value 2 less 1", 99, {206}, [](auto& w) { w.companies[1].value2 = 5; }, kWord, 4},
        {"company value 2 less 1, wraps", 99, {206}, [](auto& w) { w.companies[1].value2 = INT32_MIN; }, kWord,
         0x7FFFFFFF},
        {"relation-1 players", 97, {205}, [](auto& w) { w.companies[1].relation1Players = 4; }, kBool, 1},
        {"no relation-1 players", 97, {206}, none, kBool, 0},
        {"flagged campaign", 98, {}, [](auto& w) { w.flaggedCampaign = true; }, kBool, 0},
        {"not a flagged campaign", 98, {}, none, kBool, 1},
    };
    for (const Row& r : rows) {
        // Many rows share a function id, so a failure has to name its row as well.
        SCOPED_TRACE(testing::Message() << "function " << r.id << ": " << r.what);
        // A new environment per row keeps one row's changes, such as a destroyed observer, away
        // from the next.
        ScriptTestEnv env;
        FakeScriptWorld& w = env.world;
        w.AddObject(1, "hero", 0, 0, 0);
        w.AddObject(2, "mate", 0, 0, 0);
        w.AddObject(3, "enemy", 0, 0, 0);
        w.AddObject(4, "enemy2", 0, 0, 0);
        w.AddObject(10, "target", 0, 0, 0, IOrlScriptWorld::kTarget);
        w.AddObject(11, "crate", 0, 0, 0, IOrlScriptWorld::kDynamicObject);
        w.AddObject(12, "door1", 0, 0, 0, IOrlScriptWorld::kDoor);
        w.AddObject(13, "lamp", 0, 0, 0, IOrlScriptWorld::kOther);
        w.AddMember(0, 0, 0, 1);
        w.AddMember(0, 0, 1, 2);
        w.AddMember(1, 0, 0, 3);
        w.AddMember(1, 1, 0, 4);
        w.locations[401] = {1, 1, 1};
        // Door functions take a number, not a name: 7 leads through this entry to "door1", while 8
        // has no entry and makes both door queries false.
        DependencyEntry door;
        door.tag = "door1";
        door.id = 7;
        w.mission.dependencies[MissionScriptBlock::kDoor].Append(door);
        w.mission.table = -1;
        // The setup runs after the common objects exist, because it changes them by index, and
        // before the script is loaded.
        r.setup(w);
        // A failed ASSERT returns from the test function, so the rows after it would not run.
        ASSERT_TRUE(env.Load(R"(
            string 301 "?target"
            string 302 "?crate"
            string 303 "?lamp"
            string 304 "nobody"
            string 305 "target"
            string 306 "lamp"
        )"));
        OrlScriptMgr& m = *env.mgr;
        // Variables 101 to 104 are set directly after loading, so no tag binding is needed to name
        // the humans.
        for (int32_t o = 1; o <= 4; ++o) m.objectVariables[100 + o] = o;
        m.unitVariables[201] = 0x00FFFF00;
        m.unitVariables[202] = 0x0000FF00;
        m.unitVariables[203] = 0x00000000;
        m.unitVariables[204] = 0x01000000;
        m.unitVariables[205] = 0x0100FF00;
        m.unitVariables[206] = 0x01FFFF00;
        m.unitVariables[207] = 0x0101FF00;
        // The sizes of the three maps are added together so that a temporary registered in any one
        // of them shows up, even in the wrong one.
        const size_t before = m.objectVariables.size() + m.unitVariables.size() + m.areaAliases.size();
        for (uint32_t a : r.args) m.PushOperand(a);
        const uint32_t got = m.CallFunction(r.id);
        EXPECT_EQ(m.OperandCount(), 0u);
        const size_t after = m.objectVariables.size() + m.unitVariables.size() + m.areaAliases.size();
        switch (r.kind) {
        case kWord: EXPECT_EQ(got, r.want); break;
        // The bits above the low byte are no part of a boolean result and may hold anything.
        case kBool: EXPECT_EQ(got & 0xFF, r.want); break;
        case kObject: case kUnit: case kAlias:
            if (r.want == kNoneWord) {
                EXPECT_EQ(got, kNoneWord);
                EXPECT_EQ(after, before); // none registers nothing
                break;
            }
            // The result must be a new temporary. Without this check a returned 103, the prepared
            // variable for human 3, would pass as a correct answer.
            ASSERT_GE(got, static_cast<uint32_t>(OrlScriptMgr::kTempBase));
            if (r.kind == kObject) {
                // A temporary filed in another map makes at() throw, so the type of reference is
                // tested along with its value.
                EXPECT_EQ(static_cast<uint32_t>(m.objectVariables.at(got)), r.want);
            } else if (r.kind == kUnit) {
                EXPECT_EQ(m.unitVariables.at(got), r.want);
            } else {
                EXPECT_EQ(static_cast<uint32_t>(m.areaAliases.at(got)), r.want);
            }
            break;
        }
    }
}

TEST(ScriptFunctions, AreaWithIndexOutsideZeroToThreeWalksNothing)
{
    ScriptTestEnv env;
    // The area has index 3 and all three flags, so only the index given as argument can keep it
    // from being found.
    env.world.missionAreas.push_back({50, 3, {1, 1, 1}});
    for (uint32_t index : {4u, 0xFFFFFFFFu}) EXPECT_EQ(Call(*env.mgr, 91, {index}), 0xFFFFFFFFu);
    // Counting walks separates an index refused up front from one that merely matched nothing;
    // both return 0xFFFFFFFF.
    EXPECT_EQ(env.world.missionAreaWalks, 0);
    EXPECT_EQ(env.mgr->areaAliases.at(static_cast<int32_t>(Call(*env.mgr, 91, {3}))), 50);
    // A valid index walks the list exactly once, which also shows that the zero above was not due
    // to a counter that never moves.
    EXPECT_EQ(env.world.missionAreaWalks, 1);
}

// "strings.res" with one table of two texts: id 0 is empty, id 1 "Hello".
std::string TwoTexts()
{
    std::string out;
    const auto u32 = [&](uint32_t v) {
        // Writes the low byte first whatever the host's byte order: 5 becomes 05 00 00 00.
        for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    const auto text = [&](const std::string& t) {
        u32(static_cast<uint32_t>(t.size()));
        out += t;
        // The explicit length is what adds two zero bytes; a plain literal would end at its first
        // zero and add nothing.
        out += std::string(2, '\0'); // the entry's 16-bit value
    };
    u32(1); // one table
    u32(2);
    text("");
    text("Hello");
    u32(0); // no extras
    u32(0); // no keyed texts
    return out;
}

TEST(ScriptFunctions, AddTextParams)
{
    ScriptTestEnv env;
    HvStrMgr strings;
    std::istringstream res(TwoTexts());
    ASSERT_TRUE(strings.Read(res, "strings.res"));
    // With table 0 the shifted part vanishes and a reference equals its index: string 10 refers to
    // the empty text 0 and string 11 to "Hello" at 1.
    env.world.mission.table = 0;
    ASSERT_TRUE(env.Load(R"(
        string 10 "?empty"
        string 11 "?hello"
        string 12 "plain"
        string 13 ""
    )"));
    OrlScriptMgr& m = *env.mgr;
    ASSERT_EQ(m.textReferences.at(11), 1u);
    // Planted by hand, since loading with table 0 gives only 0 and 1 here. 0xFFFFFFFF is also the
    // id sent with a literal text, so as a reference it counts as no text.
    m.textReferences[14] = 0xFFFFFFFFu;
    struct Row {
        int32_t id;
        bool appended;
        uint32_t textId;
        const char* text;
    } rows[] = {
        {11, true, 1, ""},               // a text reference: its id and an empty text
        {12, true, 0xFFFFFFFF, "plain"}, // a literal: -1 and the text
        {10, false, 0, nullptr},         // a reference to an empty text
        {14, false, 0, nullptr},         // a reference to text id -1
        {13, false, 0, nullptr},         // an empty literal
        {99, false, 0, nullptr},         // no such string
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        HvGameMessage* msg = HvGameMessage::Create(39);
        ASSERT_NE(msg, nullptr);
        EXPECT_EQ(m.AddTextParams(msg, r.id), r.appended);
        // A refused string must leave the message without parameters, not with half of the pair.
        ASSERT_EQ(msg->GetParamCount(), r.appended ? 2 : 0);
        if (r.appended) {
            EXPECT_EQ(msg->GetParamU32(0), r.textId);
            // The cast gives null if the second parameter is not a string, which the next check
            // reports before it is used.
            auto* text = dynamic_cast<HvStr*>(msg->GetParam(1));
            ASSERT_NE(text, nullptr);
            // An empty string may have a null buffer, and EXPECT_STREQ treats null and "" as
            // different, so null is mapped to "" first.
            EXPECT_STREQ(text->Get().GetBuffer() ? text->Get().GetBuffer() : "", r.text);
        }
        msg->Release();
    }
}

TEST(ScriptFunctions, AddTextParamsDropsTheMarkOfALiteral)
{
    ScriptTestEnv env;
    env.world.mission.table = -1; // no text table: "?" strings are literals
    ASSERT_TRUE(env.Load("string 10 \"?lit\"\n"));
    HvGameMessage* msg = HvGameMessage::Create(39);
    ASSERT_NE(msg, nullptr);
    EXPECT_TRUE(env.mgr->AddTextParams(msg, 10));
    ASSERT_EQ(msg->GetParamCount(), 2);
    EXPECT_EQ(msg->GetParamU32(0), 0xFFFFFFFFu);
    // The mark is removed although no reference exists, so the player-facing text is "lit", sent
    // with id -1 like any other literal.
    EXPECT_STREQ(dynamic_cast<HvStr*>(msg->GetParam(1))->Get().GetBuffer(), "lit");
    msg->Release();
}

} // namespace
