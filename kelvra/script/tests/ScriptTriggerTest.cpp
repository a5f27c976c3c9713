// Triggers: the manager's per-frame work, timers, area checks, notifications
// and the handlers of the game messages that fire blocks.
#include <gtest/gtest.h>

#include "ScriptTestEnv.h"
#include "framework/HvTypedValue.h"

namespace {

// Uses find because operator[] would create the variable and spoil a later intVariables.empty()
// check. An unset variable reads as 0.
int32_t IntVar(OrlScriptMgr& m, int32_t id)
{
    auto it = m.intVariables.find(id);
    return it == m.intVariables.end() ? 0 : it->second;
}

// Parameters keep the order of the list, so the first one is parameter 0. The caller has to
// Release the message; Deliver and StateChange do that for the ones they handle.
HvGameMessage* Msg(uint16_t id, std::initializer_list<HvObject*> params)
{
    HvGameMessage* m = HvGameMessage::Create(id);
    for (HvObject* p : params) m->AddParam(p);
    return m;
}

// Addresses the message to the local player alone and sends it through the router, so the manager
// hears it only once a StateChange has registered its handlers. Callers follow up with RunQueue to
// execute the blocks that were triggered. The message is released here and must not be used
// afterwards.
void Deliver(ScriptTestEnv& env, HvGameMessage* m)
{
    m->SetRecipients(0);
    m->SetRecipient(static_cast<int8_t>(env.rules->GetLocalPlayer()));
    env.router->Post(m, false);
    m->Release();
}

// Calls the manager directly, with the new state first and the old one second; env.state keeps its
// value.
void StateChange(ScriptTestEnv& env, uint32_t now, uint32_t before)
{
    HvGameMessage* m = Msg(39, {HvUInt::Create(now), HvUInt::Create(before)});
    env.mgr->OnStateChanged(m);
    m->Release();
}

TEST(ScriptManager, StartRunsStartBlocksOnce)
{
    ScriptTestEnv env;
    // cmd 4 adds 1 to the variable whose number was pushed, so a second run of the block would
    // show as 2. The value is read without an Update, because Start itself runs the type 38 block.
    ASSERT_TRUE(env.Load("block 38\n push 1\n cmd 4\nend\n"));
    env.mgr->Start();
    env.mgr->Start();
    EXPECT_EQ(IntVar(*env.mgr, 1), 1);
    EXPECT_TRUE(env.mgr->IsStarted());
}

TEST(ScriptManager, MissionWithoutScriptStillStarts)
{
    ScriptTestEnv env;
    env.mgr->Reset();
    env.mgr->Start();
    EXPECT_TRUE(env.mgr->IsStarted());
}

TEST(ScriptManager, UpdateWorksOnlyOnTheServerInClassSixWithAReadyMission)
{
    struct Row {
        const char* what;
        bool server;
        uint32_t state;
        bool ready;
        bool runs;
    } rows[] = {
        {"server, class 6, ready", true, 0x06010000, true, true},
        {"client peer", false, 0x06010000, true, false},
        {"class 7", true, 0x07010000, true, false},
        {"mission not ready", true, 0x06010000, false, false},
    };
    for (const Row& r : rows) {
        ScriptTestEnv env;
        ASSERT_TRUE(env.Load("block 0\n push 1\n cmd 4\nend\nblock 1 1.0\n push 2\n cmd 4\nend\n"));
        if (!r.server) env.rules->SetLocalPlayer(5);
        env.state->SetState(r.state);
        env.world.ready = r.ready;
        // Twenty frames of 0.1 s give 2.0 s. The 1.0 s timer block still counts only 1, because it
        // lacks cmd 13 and so does not run again. A script time of 0 in the other rows shows that
        // Update did not even advance the time there.
        env.Frames(20);
        EXPECT_EQ(IntVar(*env.mgr, 1), r.runs ? 1 : 0) << r.what;
        EXPECT_EQ(IntVar(*env.mgr, 2), r.runs ? 1 : 0) << r.what;
        EXPECT_FLOAT_EQ(env.mgr->GetScriptTime(), r.runs ? 2.0f : 0.0f) << r.what;
    }
}

TEST(ScriptManager, FirstUpdateBlocksGoAheadOfTheQueueAndIgnoreTheirGroup)
{
    ScriptTestEnv env;
    ASSERT_TRUE(env.Load(R"(
        block 21
          push 1        # SetIntVariable(1, 5)
          push 5
          cmd 3
        end
        block 0
          push 1        # SetIntVariable(1, 7): runs first, so 5 stays
          push 7
          cmd 3
        end
    )"));
    // Block 21 is queued before the first Update, so block 0 has to be put in front of it. In that
    // order variable 1 goes to 7 and then 5; the other way round it would end as 7. The group is
    // disabled after the queueing, and block 21 runs all the same.
    env.mgr->OnEvent21();
    env.mgr->DisableGroup(-1);
    env.Frames(1);
    EXPECT_EQ(IntVar(*env.mgr, 1), 5);
}

TEST(ScriptTimers, BlockTimerOfPointTwoSecondsRepeatsEverySecond)
{
    ScriptTestEnv env;
    // cmd 13 keeps the block for another run. The requested 0.2 s is raised to a period of one
    // second, and the id -1 sets a block's own timer apart from command timers, which carry the id
    // they were started with.
    ASSERT_TRUE(env.Load("block 1 0.2\n push 1\n cmd 4\n cmd 13\nend\n"));
    ASSERT_EQ(env.mgr->Timers().size(), 1u);
    EXPECT_EQ(env.mgr->Timers().front().id, -1);
    EXPECT_FLOAT_EQ(env.mgr->Timers().front().period, 1.0f);
    // A step of 0.25 is exact in floating point, so four frames add up to exactly 1.0 and the
    // timer fires in the frame that reaches its due time, not in the one after.
    env.clock->frameTime = 0.25f;
    env.Frames(3); // 0.75 s
    EXPECT_EQ(IntVar(*env.mgr, 1), 0);
    env.Frames(1); // 1.0 s
    EXPECT_EQ(IntVar(*env.mgr, 1), 1);
    env.Frames(3);
    EXPECT_EQ(IntVar(*env.mgr, 1), 1);
    env.Frames(1); // 2.0 s
    EXPECT_EQ(IntVar(*env.mgr, 1), 2);
    env.Frames(8); // 4.0 s
    EXPECT_EQ(IntVar(*env.mgr, 1), 4);
}

TEST(ScriptTimers, UnkeptTimerBlockRunsOnce)
{
    ScriptTestEnv env;
    ASSERT_TRUE(env.Load("block 1 2.0\n push 1\n cmd 4\nend\n"));
    env.clock->frameTime = 0.5f;
    env.Frames(12);
    EXPECT_EQ(IntVar(*env.mgr, 1), 1);
    EXPECT_TRUE(env.mgr->Timers().empty());
}

TEST(ScriptTimers, EqualDueTimesFireInScheduleOrder)
{
    ScriptTestEnv env;
    // Variable 1 becomes ten times itself plus the digit: 0, 5, 53, 534. Sorting by timer id or
    // following the order of the blocks in the script would give 345, so only the order of the cmd
    // 0 calls yields 534.
    ASSERT_TRUE(env.Load(R"(
        block 38         # starts command timers 5, 3 and 4 for the same moment
          push 5
          pushf 1.5
          cmd 0
          push 3
          pushf 1.5
          cmd 0
          push 4
          pushf 1.5
          cmd 0
        end
        block 2 3        # each timer block appends its digit to variable 1
          push 1
          push 1
          call 1
          push 10
          call 4
          push 3
          call 2
          cmd 3
        end
        block 2 4
          push 1
          push 1
          call 1
          push 10
          call 4
          push 4
          call 2
          cmd 3
        end
        block 2 5
          push 1
          push 1
          call 1
          push 10
          call 4
          push 5
          call 2
          cmd 3
        end
    )"));
    env.mgr->Start();
    ASSERT_EQ(env.mgr->Timers().size(), 3u);
    env.clock->frameTime = 0.5f;
    env.Frames(3);
    EXPECT_EQ(IntVar(*env.mgr, 1), 534);
}

TEST(ScriptTimers, ShortCommandTimerIsRaisedToOneSecondAndStopTimerCancelsIt)
{
    ScriptTestEnv env;
    ASSERT_TRUE(env.Load(R"(
        block 38
          push 0
          pushf 0.1
          cmd 0
          push 9
          pushf 1.0
          cmd 0
          push 9
          cmd 1
        end
    )"));
    env.mgr->Start();
    ASSERT_EQ(env.mgr->Timers().size(), 1u);
    EXPECT_EQ(env.mgr->Timers().front().id, 0);
    EXPECT_FLOAT_EQ(env.mgr->Timers().front().due, 1.0f);
}

TEST(ScriptAreas, PositionReportIsStrictOnTheSphereBoundaryAndUsesP1ForAPoint)
{
    ScriptTestEnv env;
    env.world.AddSphere(100, 0, 0, 0, 2.0f);
    env.world.locations[200] = {10, 0, 0};
    env.world.AddBox(300, 20, 20, 22, 22);
    ASSERT_TRUE(env.Load(R"(
        block 15 100 0
          push 1
          cmd 4
          cmd 13
        end
        block 15 200 1.5     # a point: p1 is its radius
          push 2
          cmd 4
          cmd 13
        end
        block 15 300 0       # box edges count
          push 3
          cmd 4
          cmd 13
        end
    )"));
    // The sphere has radius 2 around the origin, and the point sits at x = 10 with radius 1.5. At
    // 11.49 the distance is 1.49 and the second block fires; at 11.5 it equals the radius and
    // nothing does. The box takes x = 22 on its edge, and a height of 50 does not put the position
    // outside it.
    struct Row {
        float p[3];
        int a, b, c;
    } rows[] = {
        {{2.0f, 0, 0}, 0, 0, 0},   // exactly on the sphere: out
        {{1.99f, 0, 0}, 1, 0, 0},
        {{0, 0, 2.0f}, 0, 0, 0},   // no level: three dimensions
        {{11.49f, 0, 0}, 0, 1, 0},
        {{11.5f, 0, 0}, 0, 0, 0},
        {{22.0f, 20.0f, 50.0f}, 0, 0, 1},
        {{22.01f, 20.0f, 0.0f}, 0, 0, 0},
    };
    for (const Row& r : rows) {
        // cmd 13 keeps the blocks alive from row to row, so the counts have to start from zero
        // each time.
        env.mgr->intVariables.clear();
        env.mgr->OnPositionReport(r.p);
        env.mgr->RunQueue();
        EXPECT_EQ(IntVar(*env.mgr, 1), r.a) << r.p[0] << "," << r.p[1] << "," << r.p[2];
        EXPECT_EQ(IntVar(*env.mgr, 2), r.b) << r.p[0];
        EXPECT_EQ(IntVar(*env.mgr, 3), r.c) << r.p[0];
    }
}

TEST(ScriptAreas, PeriodicChecksRunOnceASecond)
{
    ScriptTestEnv env;
    env.world.AddSphere(100, 0, 0, 0, 5.0f);
    env.world.AddObject(1, "alpha", 1, 0, 0);
    env.world.AddObject(2, "bravo", 50, 0, 0);
    // Alpha stands inside the sphere and bravo far outside. Fire team 1 holds only bravo, so
    // variable 2 stays 0; platoon 0 and company 0 hold both, and one member inside is enough for
    // their blocks to fire.
    env.world.AddMember(0, 0, 0, 1);
    env.world.AddMember(0, 0, 1, 2);
    env.mgr->objectVariables[10] = 1;
    env.mgr->unitVariables[20] = 0x00000100; // fire team 1: bravo only
    env.mgr->unitVariables[21] = 0x0000FF00; // platoon 0
    env.mgr->unitVariables[22] = 0x00FFFF00; // company 0
    ASSERT_TRUE(env.Load(R"(
        block 4 10 100 0
          push 1
          cmd 4
          cmd 13
        end
        block 5 20 100 0
          push 2
          cmd 4
          cmd 13
        end
        block 16 21 100 0
          push 3
          cmd 4
          cmd 13
        end
        block 6 22 100 0
          push 4
          cmd 4
          cmd 13
        end
        block 7 99 100 0     # no such variable: never fires
          push 5
          cmd 4
          cmd 13
        end
    )"));
    // Loading reset the variables; set them again.
    env.mgr->objectVariables[10] = 1;
    // Unit variables pack company, platoon and team as bytes from the top, with 0xFF standing for
    // the whole level: 0x0000FF00 is every team of platoon 0 in company 0.
    env.mgr->unitVariables[20] = 0x00000100;
    env.mgr->unitVariables[21] = 0x0000FF00;
    env.mgr->unitVariables[22] = 0x00FFFF00;
    env.clock->frameTime = 0.25f;
    env.Frames(4); // 1.0 s: not yet past the first check
    EXPECT_EQ(IntVar(*env.mgr, 1), 0);
    // Unlike a timer, the check waits until script time is past its due time, not equal to it. It
    // runs at 1.25, which makes the next one due at 2.25, and that one runs at 2.5.
    env.Frames(1); // 1.25 s
    EXPECT_EQ(IntVar(*env.mgr, 1), 1);
    EXPECT_EQ(IntVar(*env.mgr, 2), 0);
    EXPECT_EQ(IntVar(*env.mgr, 3), 1);
    EXPECT_EQ(IntVar(*env.mgr, 4), 1);
    EXPECT_EQ(IntVar(*env.mgr, 5), 0);
    env.Frames(4); // 2.25 s: the next check is due only after 2.25
    EXPECT_EQ(IntVar(*env.mgr, 1), 1);
    env.Frames(1);
    EXPECT_EQ(IntVar(*env.mgr, 1), 2);
    env.world.objects[1].destroyed = true;
    env.Frames(8);
    EXPECT_EQ(IntVar(*env.mgr, 1), 2);
}

TEST(ScriptNotifications, ObjectEventsFireOnlyTheirObject)
{
    ScriptTestEnv env;
    env.world.AddObject(7, "door7", 0, 0, 0, IOrlScriptWorld::kDoor);
    env.world.AddObject(8, "crate", 0, 0, 0, IOrlScriptWorld::kDynamicObject);
    env.world.AddObject(9, "lever", 0, 0, 0, IOrlScriptWorld::kManipulatable);
    env.world.worldObjects[70] = "door7";
    ASSERT_TRUE(env.Load(R"(
        string 1 "crate"
        string 2 "?lever"
        string 3 "lever"
        block 17 70
          push 1
          cmd 4
        end
        block 19 1
          push 2
          cmd 4
        end
        block 40 2
          push 3
          cmd 4
        end
        block 19 3           # a manipulatable object is no dynamic object
          push 4
          cmd 4
        end
    )"));
    // Each call misses for its own reason: object 8 is not a door, the block for door 7 does not
    // answer to closing, and object 9 is manipulatable although its name matches the last block.
    env.mgr->OnDoorOpened(8);
    env.mgr->OnDoorClosed(7);
    env.mgr->OnDynamicObjectHit(9);
    env.mgr->RunQueue();
    EXPECT_TRUE(env.mgr->intVariables.empty());
    env.mgr->OnDoorOpened(7);
    env.mgr->OnDynamicObjectHit(8);
    env.mgr->OnManipulatableObjectEvent(9);
    env.mgr->RunQueue();
    EXPECT_EQ(IntVar(*env.mgr, 1), 1);
    EXPECT_EQ(IntVar(*env.mgr, 2), 1);
    EXPECT_EQ(IntVar(*env.mgr, 3), 1);
    EXPECT_EQ(IntVar(*env.mgr, 4), 0);
}

TEST(ScriptHandlers, RegisteredOnlyWhileTheGameModeHolds)
{
    ScriptTestEnv env;
    StateChange(env, 0x06010000, 0x06000000);
    EXPECT_TRUE(env.mgr->HasTriggerHandlers());
    EXPECT_EQ(env.router->CountProcessors(411), 1);
    EXPECT_EQ(env.router->CountProcessors(464), 1);
    StateChange(env, 0x06020000, 0x06010000); // 1 to 2: nothing changes
    // A count of 1 rather than 2 shows that the handlers were not registered a second time.
    EXPECT_EQ(env.router->CountProcessors(417), 1);
    StateChange(env, 0x06030000, 0x06020000);
    EXPECT_FALSE(env.mgr->HasTriggerHandlers());
    for (uint16_t id : {411, 443, 430, 405, 419, 434, 418, 464, 417}) EXPECT_EQ(env.router->CountProcessors(id), 0);
}

// A company of two platoons: platoon 0 with teams of (1, 2) and (3); platoon 1 with (4).
struct Org {
    explicit Org(ScriptTestEnv& env)
    {
        for (int id = 1; id <= 4; ++id) env.world.AddObject(id, std::string("s").append(std::to_string(id)), 0, 0, 0);
        env.world.AddMember(0, 0, 0, 1, true);
        env.world.AddMember(0, 0, 0, 2, false);
        env.world.AddMember(0, 0, 1, 3, false);
        env.world.AddMember(0, 1, 0, 4, false);
    }
};

// Each block counts in its own variable, 1 to 6, so a test can see which ones fired. Types 10 and
// 9 share unit variable 60: type 10 fires when one member goes down, type 9 only when nobody in
// the team is left active. Variable 50 is an output, filled by type 41.
const char* kDownScript = R"(
    block 41 50
      push 1
      cmd 4
      cmd 13
    end
    block 8 51
      push 2
      cmd 4
      cmd 13
    end
    block 10 60
      push 3
      cmd 4
      cmd 13
    end
    block 9 60
      push 4
      cmd 4
      cmd 13
    end
    block 11 61
      push 5
      cmd 4
      cmd 13
    end
    block 12 62
      push 6
      cmd 4
      cmd 13
    end
)";

// Call this after Load, which resets the variables. Variable 50 is left out because the type 41
// block writes it.
void BindDownVariables(OrlScriptMgr& m)
{
    m.objectVariables[51] = 1;
    m.unitVariables[60] = 0x00000000; // team 0 of platoon 0
    m.unitVariables[61] = 0x0000FF00; // platoon 0
    m.unitVariables[62] = 0x00FFFF00; // company 0
}

TEST(ScriptHandlers, HumanDown411FollowsBitZeroAndTheDownRule)
{
    ScriptTestEnv env;
    Org org(env);
    ASSERT_TRUE(env.Load(kDownScript));
    BindDownVariables(*env.mgr);
    StateChange(env, 0x06010000, 0x06000000);

    // Bit 0 clear: nothing, not even type 41.
    Deliver(env, Msg(411, {HvLong::Create(1), HvLong::Create(0), HvUChar::Create(2)}));
    env.mgr->RunQueue();
    EXPECT_TRUE(env.mgr->intVariables.empty());

    // Human 1 down: team 0 still has nobody active (2 is inactive), team 1 and
    // platoon 1 are down too: everything fires.
    Deliver(env, Msg(411, {HvLong::Create(1), HvLong::Create(0), HvUChar::Create(3)}));
    env.mgr->RunQueue();
    EXPECT_EQ(IntVar(*env.mgr, 1), 1);
    EXPECT_EQ(env.mgr->objectVariables.at(50), 1); // type 41 stored the human
    EXPECT_EQ(IntVar(*env.mgr, 2), 1);
    EXPECT_EQ(IntVar(*env.mgr, 3), 1);
    EXPECT_EQ(IntVar(*env.mgr, 4), 1);
    EXPECT_EQ(IntVar(*env.mgr, 5), 1);
    EXPECT_EQ(IntVar(*env.mgr, 6), 1);

    // Soldier 2 still active by the rules manager: the team is not down.
    env.mgr->intVariables.clear();
    env.world.activeMembers[2] = true;
    Deliver(env, Msg(411, {HvLong::Create(1), HvLong::Create(0), HvUChar::Create(1)}));
    env.mgr->RunQueue();
    EXPECT_EQ(IntVar(*env.mgr, 3), 1);
    // One active teammate holds back team, platoon and company alike, since he belongs to all
    // three; the block for a single member's fall has still fired.
    EXPECT_EQ(IntVar(*env.mgr, 4), 0);
    EXPECT_EQ(IntVar(*env.mgr, 5), 0);
    EXPECT_EQ(IntVar(*env.mgr, 6), 0);
    StateChange(env, 0x06000000, 0x06010000);
}

TEST(ScriptHandlers, CompanyDownIsNotTestedWithAnEmptyTypeTwelveList)
{
    ScriptTestEnv env;
    Org org(env);
    // Platoon 1's soldier 4 is active: with a type-12 block the company test
    // would walk to it; without one the platoon still fires.
    env.world.activeMembers[4] = true;
    ASSERT_TRUE(env.Load(R"(
        block 11 61
          push 5
          cmd 4
        end
    )"));
    BindDownVariables(*env.mgr);
    StateChange(env, 0x06010000, 0x06000000);
    Deliver(env, Msg(411, {HvLong::Create(1), HvLong::Create(0), HvUChar::Create(1)}));
    env.mgr->RunQueue();
    EXPECT_EQ(IntVar(*env.mgr, 5), 1);
    // The second Load replaces the script and resets the variables, so they are bound again, while
    // the handlers registered by StateChange stay in place. Variable 5 is therefore 1 again rather
    // than 2, and soldier 4 keeps the company from counting as down.
    ASSERT_TRUE(env.Load(kDownScript));
    BindDownVariables(*env.mgr);
    Deliver(env, Msg(411, {HvLong::Create(1), HvLong::Create(0), HvUChar::Create(1)}));
    env.mgr->RunQueue();
    EXPECT_EQ(IntVar(*env.mgr, 5), 1);
    EXPECT_EQ(IntVar(*env.mgr, 6), 0);
    StateChange(env, 0x06000000, 0x06010000);
}

TEST(ScriptHandlers, HumanDown430IgnoresSecondFlagMembers)
{
    ScriptTestEnv env;
    for (int id = 1; id <= 2; ++id) env.world.AddObject(id, std::string("s").append(std::to_string(id)), 0, 0, 0);
    env.world.AddMember(0, 0, 0, 1, true);
    env.world.AddMember(0, 0, 0, 2, true, true); // active, but its second flag is set
    // Both members have flag1 set, but member 2 is left out by the second flag and member 1 is the
    // one reported down, so type 30 finds nobody left in the team.
    ASSERT_TRUE(env.Load(R"(
        block 29 51
          push 1
          cmd 4
        end
        block 30 60
          push 2
          cmd 4
        end
    )"));
    BindDownVariables(*env.mgr);
    StateChange(env, 0x06010000, 0x06000000);
    Deliver(env, Msg(430, {HvLong::Create(1)}));
    env.mgr->RunQueue();
    EXPECT_EQ(IntVar(*env.mgr, 1), 1);
    EXPECT_EQ(IntVar(*env.mgr, 2), 1);
    StateChange(env, 0x06000000, 0x06010000);
}

TEST(ScriptHandlers, EventBlocksOfMessages)
{
    ScriptTestEnv env;
    env.world.AddObject(5, "x", 0, 0, 0);
    ASSERT_TRUE(env.Load(R"(
        block 22
          push 1
          cmd 4
          cmd 13
        end
        block 23
          push 2
          cmd 4
          cmd 13
        end
        block 25
          push 3
          cmd 4
          cmd 13
        end
        block 13 40
          push 4
          cmd 4
          cmd 13
        end
        block 14 40
          push 5
          cmd 4
          cmd 13
        end
    )"));
    env.mgr->objectVariables[40] = 5;
    StateChange(env, 0x06010000, 0x06000000);
    // The five messages without parameters run three blocks: two of them once each and type 25
    // three times, which is why it needs cmd 13.
    Deliver(env, Msg(419, {}));
    Deliver(env, Msg(434, {}));
    Deliver(env, Msg(417, {}));
    Deliver(env, Msg(418, {}));
    Deliver(env, Msg(464, {}));
    // Message 443 carries 5, the object bound to variable 40, and its block fires; 405 carries 6,
    // which the variable does not hold, so variable 5 stays 0.
    Deliver(env, Msg(443, {HvLong::Create(5)}));
    Deliver(env, Msg(405, {HvLong::Create(6)}));
    env.mgr->RunQueue();
    EXPECT_EQ(IntVar(*env.mgr, 1), 1);
    EXPECT_EQ(IntVar(*env.mgr, 2), 1);
    EXPECT_EQ(IntVar(*env.mgr, 3), 3);
    EXPECT_EQ(IntVar(*env.mgr, 4), 1);
    EXPECT_EQ(IntVar(*env.mgr, 5), 0);
    StateChange(env, 0x06000000, 0x06010000);
}

} // namespace
