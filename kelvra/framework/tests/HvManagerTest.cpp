/*
 * Checks how a manager passes operations to its children, runs its initialization steps and
 * receives state messages from the router. Child and TestManager append a name to a shared Calls
 * list on each logged call, and most tests compare that list, so order and repeats matter as much
 * as content. Both hold a bare pointer to the list, which therefore has to outlive them. Tests
 * that need a router create a FrameworkTestEnv before initializing the manager.
 */
#include "framework/HvManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "FrameworkTestEnv.h"

namespace {

using Calls = std::vector<std::string>;

// The overrides that change state call the base first, so GetState stays meaningful, and then log.
// Update and Reset only log; Reset adds its argument, as in "a.Reset1".
struct Child : HvRunnable {
    Child(Calls* c, std::string n) : calls(c), name(std::move(n)) {}
    void Update() override { calls->push_back(name + ".Update"); }
    void Start() override { HvRunnable::Start(); calls->push_back(name + ".Start"); }
    void Stop() override { HvRunnable::Stop(); calls->push_back(name + ".Stop"); }
    void SetFlag1() override { HvRunnable::SetFlag1(); calls->push_back(name + ".SetFlag1"); }
    void ClearFlag1() override { HvRunnable::ClearFlag1(); calls->push_back(name + ".ClearFlag1"); }
    void SetFlag2() override { HvRunnable::SetFlag2(); calls->push_back(name + ".SetFlag2"); }
    void ClearFlag2() override { HvRunnable::ClearFlag2(); calls->push_back(name + ".ClearFlag2"); }
    void Reset(bool b) override { calls->push_back(name + ".Reset" + (b ? "1" : "0")); }
    void Shutdown() override { HvRunnable::Shutdown(); calls->push_back(name + ".Shutdown"); }
    Calls* calls;
    std::string name;
};

// A manager that notes its initialisation hooks and its three state hooks.
class TestManager : public HvManager {
public:
    explicit TestManager(Calls* c) : calls(c) {}
    uint16_t GetTypeId() const override { return 99; }
    HvRunnable* GetRunnable() override { return this; }
    int32_t CreateChildren() override { return Step("CreateChildren"); }
    int32_t CreateObjects() override { return Step("CreateObjects"); }
    int32_t CreatePools() override { return Step("CreatePools"); }
    int32_t RegisterHandlers() override
    {
        const int32_t r = Step("RegisterHandlers");
        // A failing step returns before the base hooks are registered; otherwise the result of the
        // registration becomes the result of this step.
        return r ? r : RegisterManagerHooks();
    }
    int32_t PostInitialize() override { return Step("PostInitialize"); }
    void OnStateChanging(HvGameMessage* m) override { Hook("OnStateChanging", m); }
    void OnStateChanged(HvGameMessage* m) override { Hook("OnStateChanged", m); }
    void OnGameCleared(HvGameMessage* m) override { Hook("OnGameCleared", m); }
    using HvManager::UnregisterManagerHooks;

    Calls* calls;
    // Name of the step that shall fail with 7. Left empty it matches no step, so all of them
    // succeed.
    std::string failAt;

private:
    int32_t Step(const char* name)
    {
        calls->emplace_back(name);
        return failAt == name ? 7 : 0;
    }
    // Logs the hook's name followed by each parameter in decimal; a message without parameters
    // leaves the bare name.
    void Hook(const char* name, HvGameMessage* m)
    {
        std::string call = name;
        for (int i = 0; i < m->GetParamCount(); ++i) call.append(" ").append(std::to_string(m->GetParam(i)->AsUInt()));
        calls->push_back(call);
    }
};

TEST(HvManager, ForwardsEveryOperationToItsChildrenInOrder)
{
    Calls calls;
    TestManager m(&calls);
    Child a(&calls, "a"), b(&calls, "b");
    EXPECT_EQ(m.AddChild(&a), 1);
    EXPECT_EQ(m.AddChild(&b), 2);
    EXPECT_EQ(m.AddChild(&a), 3) << "a runnable may be added twice";
    m.Update();
    m.Start();
    m.SetFlag1();
    m.ClearFlag2();
    m.Reset(true);
    m.Stop();
    EXPECT_EQ(calls, (Calls{"a.Update", "b.Update", "a.Update", "a.Start", "b.Start", "a.Start", "a.SetFlag1",
                            "b.SetFlag1", "a.SetFlag1", "a.ClearFlag2", "b.ClearFlag2", "a.ClearFlag2", "a.Reset1",
                            "b.Reset1", "a.Reset1", "a.Stop", "b.Stop", "a.Stop"}));
    // The manager goes through the same state changes as its children, so both end with the same
    // value.
    EXPECT_EQ(m.GetState(), 0x31);
    EXPECT_EQ(b.GetState(), 0x31);

    calls.clear();
    // The guard against a repeated shutdown is the manager's: within the first call, a is still
    // shut down twice because it was added twice.
    m.Shutdown();
    m.Shutdown();
    EXPECT_EQ(calls, (Calls{"a.Shutdown", "b.Shutdown", "a.Shutdown"})) << "the second shutdown reaches no child";
    EXPECT_TRUE(m.IsShutDown());
}

TEST(HvManager, TheThirtyThirdChildIsDropped)
{
    Calls calls;
    TestManager m(&calls);
    std::vector<Child> children;
    // All 33 children are built before the first AddChild. The manager is given pointers into this
    // vector, and a reallocation after that would leave them dangling.
    children.reserve(33);
    for (int i = 0; i < 33; ++i) children.emplace_back(&calls, std::string("c").append(std::to_string(i)));
    for (int i = 0; i < 32; ++i) EXPECT_EQ(m.AddChild(&children[i]), i + 1);
    EXPECT_EQ(m.AddChild(&children[32]), 32);
    EXPECT_EQ(m.AddChild(nullptr), 32);
    EXPECT_EQ(m.GetChildCount(), 32);
    m.Update();
    EXPECT_EQ(calls.size(), 32u);
    EXPECT_EQ(calls.back(), "c31.Update");
}

TEST(HvManager, InitializeRunsTheHooksInOrderAndStopsAtTheFirstFailure)
{
    FrameworkTestEnv env;
    const char* steps[] = {"CreateChildren", "CreateObjects", "CreatePools", "RegisterHandlers", "PostInitialize"};
    // Values 0 to 4 pick the failing step and 5 lets all succeed. With fail at 2, the log must
    // hold the first three steps, Initialize returns 7 and the manager stays uninitialized.
    for (int fail = 0; fail <= 5; ++fail) {
        Calls calls;
        TestManager m(&calls);
        m.failAt = fail < 5 ? steps[fail] : "";
        SCOPED_TRACE(m.failAt);
        EXPECT_EQ(m.Initialize(), fail < 5 ? 7 : 0);
        EXPECT_EQ(calls, Calls(steps, steps + (fail < 5 ? fail + 1 : 5)));
        EXPECT_EQ(m.IsInitialized(), fail == 5);
        // The manager dies at the end of the round, so it leaves the router first. In rounds that
        // failed before registration there is nothing to undo, and the call must cope with that.
        m.UnregisterManagerHooks();
    }
}

TEST(HvManager, StateHooksRunFromMessages38_39And125)
{
    FrameworkTestEnv env;
    Calls calls;
    TestManager m(&calls);
    ASSERT_EQ(m.Initialize(), 0);
    calls.clear();
    EXPECT_TRUE(env.router->IsRegistered(static_cast<HvManager*>(&m)));

    for (uint16_t id : {38, 39}) {
        HvGameMessage* msg = HvGameMessage::Create(id);
        msg->AddParam(HvUInt::Create(0x03010000));
        msg->AddParam(HvUInt::Create(0x02000000));
        env.router->PostAndRelease(msg);
    }
    // Delivery is immediate: the list is compared right after posting, with nothing pumped in
    // between. The numbers expected there are 0x03010000 and 0x02000000 in decimal.
    env.router->PostAndRelease(HvGameMessage::Create(125));
    EXPECT_EQ(calls, (Calls{"OnStateChanging 50397184 33554432", "OnStateChanged 50397184 33554432",
                            "OnGameCleared"}));

    m.UnregisterManagerHooks();
    EXPECT_FALSE(env.router->IsRegistered(static_cast<HvManager*>(&m)));
    env.router->PostAndRelease(HvGameMessage::Create(125));
    EXPECT_EQ(calls.size(), 3u);
}

TEST(HvManager, WithoutARouterRegistrationFailsClearly)
{
    Calls calls;
    TestManager m(&calls);
    EXPECT_EQ(m.Initialize(), -1);
    EXPECT_FALSE(m.IsInitialized());
}

} // namespace
