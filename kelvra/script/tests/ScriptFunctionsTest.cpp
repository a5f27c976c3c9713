// Variables, tags, areas and the script functions.
#include <gtest/gtest.h>

#include <cstring>

#include "ScriptTestEnv.h"
#include "foundation/HvStrMgr.h"
#include "framework/HvTypedValue.h"

namespace {

uint32_t Fb(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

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
    const size_t before = m.OperandCount();
    for (uint32_t a : args) m.PushOperand(a);
    const uint32_t r = m.CallFunction(id);
    EXPECT_EQ(m.OperandCount(), before) << "function " << id;
    return r;
}

TEST(ScriptFunctions, ArithmeticAndComparisons)
{
    ScriptTestEnv env;
    OrlScriptMgr& m = *env.mgr;
    struct Row {
        uint32_t id;
        std::initializer_list<uint32_t> args;
        uint32_t want;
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
    env.mgr->PushOperand(5);
    EXPECT_EQ(env.mgr->CallFunction(100), 0u);
    EXPECT_EQ(env.mgr->CallFunction(0xFFFFFFFF), 0u);
    EXPECT_EQ(env.mgr->OperandCount(), 1u);
}

TEST(ScriptFunctions, EveryFunctionPopsItsArgumentsWithoutAWorld)
{
    ScriptTestEnv env;
    IOrlScriptWorld::Publish(nullptr);
    // 99 words is more than any function takes; each call must leave the rest.
    for (uint32_t id = 0; id < 100; ++id) {
        for (int i = 0; i < 3; ++i) env.mgr->PushOperand(7);
        env.mgr->CallFunction(id);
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
    m.unitVariables[5] = 0x01FFFF00;
    m.areaAliases[6] = 500;
    EXPECT_EQ(Call(m, 0, {1}) & 0xFF, 1u);
    EXPECT_EQ(Call(m, 0, {9}) & 0xFF, 0u);
    EXPECT_EQ(Call(m, 1, {2}), static_cast<uint32_t>(-9));
    EXPECT_EQ(Call(m, 1, {9}), 0u);
    EXPECT_EQ(Call(m, 14, {3, 4, 0}) & 0xFF, 1u);  // two variables of one object
    EXPECT_EQ(Call(m, 14, {3, 5, 0}) & 0xFF, 0u);  // object against unit
    EXPECT_EQ(Call(m, 14, {6, 500, 0}) & 0xFF, 1u); // alias against its area
    for (uint32_t v : {3u, 5u, 6u, 12345u}) EXPECT_EQ(Call(m, 14, {v, v, 1}) & 0xFF, 0u);
    EXPECT_EQ(Call(m, 14, {3, 4, 2}) & 0xFF, 0u);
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
    env.world.AddObject(1, "a", 0, 0, 0).kills = 3;
    env.world.AddObject(2, "b", 0, 0, 0).kills = 3;
    env.world.AddObject(3, "car", 0, 0, 0, IOrlScriptWorld::kOther).kills = 9;
    EXPECT_EQ(Call(m, 22, {}), 0xFFFFFFFFu);
    env.world.AddObject(4, "c", 0, 0, 0).kills = 4;
    const uint32_t v = Call(m, 22, {});
    ASSERT_NE(v, 0xFFFFFFFFu);
    EXPECT_EQ(m.objectVariables.at(static_cast<int32_t>(v)), 4);
    // Companies: 0 holds a and b (6), 1 holds c (4).
    env.world.AddMember(0, 0, 0, 1);
    env.world.AddMember(0, 0, 0, 2);
    env.world.AddMember(1, 0, 0, 4);
    const uint32_t u = Call(m, 23, {});
    ASSERT_NE(u, 0xFFFFFFFFu);
    EXPECT_EQ(m.unitVariables.at(static_cast<int32_t>(u)), 0x00FFFF00u);
    env.world.objects[4].kills = 6;
    EXPECT_EQ(Call(m, 23, {}), 0xFFFFFFFFu);
    m.objectVariables[20] = 1;
    m.unitVariables[21] = 0x00FFFF00;
    EXPECT_EQ(Call(m, 18, {20}), 3u);
    EXPECT_EQ(Call(m, 19, {21}), 6u);
    EXPECT_EQ(Call(m, 18, {99}), 0u);
}

TEST(ScriptFunctions, TemporariesAreFreshInABlockAndResetAfterIt)
{
    ScriptTestEnv env;
    env.world.AddObject(5, "guard", 0, 0, 0);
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
    EXPECT_EQ(m.intVariables.at(3) & 0xFF, 1);
    EXPECT_EQ(m.intVariables.at(4), OrlScriptMgr::kTempBase);
    // Released at the end of the run.
    EXPECT_EQ(m.objectVariables.count(OrlScriptMgr::kTempBase), 0u);
    EXPECT_EQ(m.Strings().count(OrlScriptMgr::kTempBase), 0u);
    env.mgr->OnEvent21();
    env.mgr->RunQueue();
    EXPECT_EQ(m.intVariables.at(1), OrlScriptMgr::kTempBase);
}

TEST(ScriptFunctions, ReleaseTemporariesSweepsAllThreeMapsInOneRun)
{
    ScriptTestEnv env;
    OrlScriptMgr& m = *env.mgr;
    EXPECT_EQ(m.NewObjectVariable(1), OrlScriptMgr::kTempBase);
    EXPECT_EQ(m.NewUnitVariable(2), OrlScriptMgr::kTempBase + 1);
    EXPECT_EQ(m.NewAreaAlias(3), OrlScriptMgr::kTempBase + 2);
    m.NewString(HvString("t"));
    m.ReleaseTemporaries();
    EXPECT_TRUE(m.objectVariables.empty());
    EXPECT_TRUE(m.unitVariables.empty());
    EXPECT_TRUE(m.areaAliases.empty());
    EXPECT_TRUE(m.Strings().empty());
    EXPECT_EQ(m.NewObjectVariable(1), OrlScriptMgr::kTempBase);
}

TEST(ScriptFunctions, LocationsDistanceAndNearestHuman)
{
    ScriptTestEnv env;
    OrlScriptMgr& m = *env.mgr;
    env.world.AddObject(1, "a", 0, 0, 0);
    env.world.AddObject(2, "b", 3, 4, 0);
    env.world.AddObject(3, "c", 1, 0, 0).destroyed = true;
    env.world.AddObject(4, "d", 6, 8, 0);
    env.world.locations[50] = {0, 0, 0};
    env.world.AddBox(60, 2, 2, 4, 6); // centre (3, 4, 5): the corners' midpoint
    m.objectVariables[10] = 1;
    EXPECT_NEAR(Bf(Call(m, 45, {10, 60})), 7.0710678f, 0.01f);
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
    m.unitVariables[20] = 0x00000000;
    m.unitVariables[21] = 0x0000FF00;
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
    EXPECT_EQ(area.kind, 0);
    EXPECT_EQ(area.radius, 0.0f);
    EXPECT_EQ(area.centre[0], 9.0f);
    ASSERT_TRUE(m.FindArea(9, area));
    EXPECT_EQ(area.centre[2], 6.0f);
    ASSERT_TRUE(m.FindArea(20, area));
    EXPECT_EQ(area.radius, 0.0f);
    env.world.AddObject(2, "b", 1, 1, 1);
    EXPECT_FALSE(m.IsObjectInArea(2, area)); // nobody is strictly inside radius 0
    EXPECT_FALSE(m.FindArea(21, area));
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
    env.world.companies[1].platoons[0].name = "P1";
    env.world.companies[1].platoons[0].teams[0].name = "Bravo"; // second Bravo: not bound
    auto add = [&](int list, const char* tag, int32_t id) {
        DependencyEntry e;
        e.tag = tag;
        e.id = id;
        env.world.mission.dependencies[list].Append(e);
    };
    add(MissionScriptBlock::kActor, "hero", 1);
    add(MissionScriptBlock::kActor, "nobody", 2);
    add(MissionScriptBlock::kTeam, "Bravo", 3);
    add(MissionScriptBlock::kPlatoon, "P1", 4);
    add(MissionScriptBlock::kCompany, "Red", 5);
    add(MissionScriptBlock::kVehicle, "truck", 6);
    env.world.mission.table = 3;
    ASSERT_TRUE(env.Load(R"(
        string 10 "?first"
        string 11 "plain"
        string 12 "?second"
    )"));
    OrlScriptMgr& m = *env.mgr;
    EXPECT_EQ(m.textReferences.size(), 2u);
    EXPECT_EQ(m.textReferences.at(10), (3u << 20) + 0);
    EXPECT_EQ(m.textReferences.at(12), (3u << 20) + 1);
    HvString s;
    EXPECT_TRUE(m.GetScriptString(10, s));
    EXPECT_TRUE(s == "first");
    EXPECT_FALSE(m.GetScriptString(11, s));
    EXPECT_TRUE(s == "plain");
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
    auto text = [&](uint32_t sid) { return std::string(m.Strings().at(static_cast<int32_t>(sid)).GetBuffer()); };
    EXPECT_EQ(text(Call(m, 73, {static_cast<uint32_t>(-12)})), "-12");
    EXPECT_EQ(text(Call(m, 74, {Fb(2.345f)})), "2.35");
    EXPECT_EQ(text(Call(m, 75, {1})), "hero");
    EXPECT_EQ(text(Call(m, 75, {77})), "Unknown");
    m.Strings()[30] = HvString("ab");
    m.Strings()[31] = HvString("?cd");
    EXPECT_EQ(text(Call(m, 76, {30, 31})), "abcd");
    EXPECT_EQ(m.unitVariables.at(static_cast<int32_t>(Call(m, 36, {1}))), 0x00010200u);
    EXPECT_EQ(m.unitVariables.at(static_cast<int32_t>(Call(m, 37, {1}))), 0x00FFFF00u);
    EXPECT_EQ(m.unitVariables.at(static_cast<int32_t>(Call(m, 96, {1}))), 0x0001FF00u);
    EXPECT_EQ(m.unitVariables.at(static_cast<int32_t>(Call(m, 49, {}))), 0x0001FF00u);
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
    env.world.objects[1].disabled = true;
    EXPECT_EQ(Call(m, 53, {2}) & 0xFF, 1u);
    EXPECT_EQ(Call(m, 54, {2}) & 0xFF, 0u);
    env.world.rulesValue = 2;
    EXPECT_EQ(Call(m, 26, {}) & 0xFF, 1u);
    EXPECT_EQ(Call(m, 24, {}) & 0xFF, 0u);
}

} // namespace
