/*
 * Drives the message router and checks who hears a message, in what order and when. Receivers
 * append their names to one shared list, so a test reads the delivery order back as strings, while
 * the environment's network object records what was sent. Posted messages go to the network and
 * the local handlers, or wait in a queue during a deferral; dispatched ones reach the handlers at
 * once; enqueued ones wait for the next update. Pool counts taken before and after show whether
 * references and records came back.
 */
#include "framework/HvGameMessageMgr.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/HvMemoryPool.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvTypedValue.h"
#include "FrameworkTestEnv.h"
#include "LogCapture.h"

namespace {

// Receives messages and notes its name, and optionally runs an action.
struct Receiver {
    std::vector<std::string>* calls;
    std::string name;
    std::function<void(HvGameMessage*)> action;
    uint64_t seenRecipients = 0;

    void On(HvGameMessage* m)
    {
        // The name goes in before the action runs, so when an action sends again, the outer
        // receiver stands ahead of the nested ones in the list.
        calls->push_back(name);
        seenRecipients = m->GetRecipients();
        if (action) action(m);
    }
    void OnOther(HvGameMessage*) { calls->push_back(name + "'"); }
};

class HvGameMessageMgrTest : public ::testing::Test {
protected:
    // The router knows a registration by the receiver's address, so r must stay where it is while
    // its record exists. The last argument, true, hands the handler object over to the router.
    void Register(Receiver& r, uint16_t id, int32_t priority)
    {
        env.router->RegisterProcessor(id, new HvGameMessageHandler<Receiver>(&r, &Receiver::On), priority, true);
    }
    Receiver Make(const char* name) { return Receiver{&calls, name, {}}; }
    void Send(uint16_t id)
    {
        HvGameMessage* m = HvGameMessage::Create(id);
        env.router->PostAndRelease(m);
    }
    // Builds the message that starts (true) or ends (false) a deferral. The caller owns the
    // returned reference; AddParam takes over that of the HvBool.
    static HvGameMessage* Deferral(bool on)
    {
        HvGameMessage* m = HvGameMessage::Create(HvGameMessageMgr::kMsgDeferral);
        m->AddParam(HvBool::Create(on));
        return m;
    }

    // Declared ahead of env, so it is in place before the environment is built and goes after it
    // is torn down.
    LogCapture capture;
    FrameworkTestEnv env;
    std::vector<std::string> calls;
};

// The priorities are 0, 5, 5 and -1. C and B share the highest, and C goes first because it was
// registered later.
TEST_F(HvGameMessageMgrTest, DescendingPriorityAndTheNewestFirstAmongEquals)
{
    Receiver a = Make("A"), b = Make("B"), c = Make("C"), d = Make("D");
    Register(a, 200, 0);
    Register(b, 200, 5);
    Register(c, 200, 5);
    Register(d, 200, -1);
    Send(200);
    EXPECT_EQ(calls, (std::vector<std::string>{"C", "B", "A", "D"}));
    EXPECT_TRUE(env.net->sent.empty()) << "a fresh message names the local player alone";
}

TEST_F(HvGameMessageMgrTest, RegisteringAnObjectAgainReplacesItsRecord)
{
    Receiver a = Make("A"), b = Make("B");
    Register(a, 200, 0);
    Register(b, 200, 1);
    // Both the method and the priority are replaced. At the new priority 2, A' runs before B at 1;
    // had the old 0 been kept, B would come first.
    env.router->RegisterProcessor(200, new HvGameMessageHandler<Receiver>(&a, &Receiver::OnOther), 2, true);
    EXPECT_EQ(env.router->CountProcessors(200), 2);
    Send(200);
    EXPECT_EQ(calls, (std::vector<std::string>{"A'", "B"}));

    EXPECT_TRUE(env.router->IsRegistered(&a));
    env.router->UnregisterProcessor(200, &a);
    EXPECT_FALSE(env.router->IsRegistered(&a));
    Receiver idle = Make("idle");
    EXPECT_FALSE(env.router->IsRegistered(&idle));
}

TEST_F(HvGameMessageMgrTest, RemoteRecipientsGoToTheNetworkWithoutTheLocalBit)
{
    Receiver a = Make("A");
    Register(a, 200, 0);

    // Create already addressed the local player and AddRecipient adds to that set, so this message
    // is both local and remote. Post takes the local bit off before it sends and before it
    // delivers.
    HvGameMessage* m = HvGameMessage::Create(200);
    m->AddRecipient(3);
    env.router->Post(m, true);
    ASSERT_EQ(env.net->sent.size(), 1u);
    EXPECT_EQ(env.net->sent[0].recipients, uint64_t(1) << 3);
    EXPECT_TRUE(env.net->sent[0].flush);
    EXPECT_EQ(a.seenRecipients, uint64_t(1) << 3) << "local handlers see the set without the local bit";
    EXPECT_EQ(calls.size(), 1u);
    m->Release();

    // Only remote: sent, not delivered here.
    m = HvGameMessage::Create(200);
    m->SetRecipient(4);
    env.router->PostAndRelease(m);
    EXPECT_EQ(env.net->sent.size(), 2u);
    EXPECT_EQ(calls.size(), 1u);

    // From a peer: delivered here whatever its set, never sent again.
    m = HvGameMessage::Create(200);
    m->SetRecipient(4);
    // The routed mark overrides the recipient set; without it, this message would go out to player
    // 4 like the one before and skip the local handlers.
    m->SetRouted(true);
    env.router->PostAndRelease(m);
    EXPECT_EQ(env.net->sent.size(), 2u);
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(HvGameMessageMgrTest, DeferralQueuesPostsAndNeverGoesBelowZero)
{
    Receiver a = Make("A"), b = Make("B");
    Register(a, 200, 0);
    Register(b, 201, 0);
    HvGameMessage* start = Deferral(true);
    // Dispatch runs the handlers directly, so a deferral message takes effect even while posts are
    // held. Two starts give a count of 2 and need two ends.
    env.router->Dispatch(start, false);
    env.router->Dispatch(start, false);
    EXPECT_EQ(env.router->GetDeferCount(), 2);
    Send(200);
    Send(201);
    Send(200);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(env.router->GetDeferredCount(), 3);
    env.router->Post(start, false);
    EXPECT_EQ(env.router->GetDeferCount(), 2) << "a posted 156 waits like any other message";
    EXPECT_EQ(env.router->GetDeferredCount(), 4);
    start->Release();

    HvGameMessage* end = Deferral(false);
    env.router->Dispatch(end, false);
    EXPECT_EQ(env.router->GetDeferCount(), 1);
    EXPECT_TRUE(calls.empty());
    // The count drops from 1 to 0 and the queue empties in posting order: 200, 201, 200, then the
    // stored start, which raises the count to 1 again.
    env.router->Dispatch(end, false);
    EXPECT_EQ(calls, (std::vector<std::string>{"A", "B", "A"}));
    EXPECT_EQ(env.router->GetDeferCount(), 1) << "the queued 156 with true deferred again";
    EXPECT_EQ(env.router->GetDeferredCount(), 0);
    env.router->Dispatch(end, false);

    // The count is already 0 and must stay there; at -1, the next start would only bring it back
    // to 0 and posts would not be held.
    env.router->Dispatch(end, false);
    EXPECT_EQ(env.router->GetDeferCount(), 0) << "an end without a deferral changes nothing";
    env.router->PostAndRelease(Deferral(true));
    EXPECT_EQ(env.router->GetDeferCount(), 1) << "one true defers again from zero";
    env.router->Dispatch(end, false);
    end->Release();

    // A deferral message without its flag is ignored.
    Send(HvGameMessageMgr::kMsgDeferral);
    EXPECT_EQ(env.router->GetDeferCount(), 0);
}

TEST_F(HvGameMessageMgrTest, DeferredMessagesGoBackToThePoolAfterDelivery)
{
    // Five messages leave the pool from here on, three of them through the deferral queue. Equal
    // counts at the end mean that all five came back.
    const int32_t freeBefore = HvGameMessage::Pool().FreeCount();
    HvGameMessage* start = Deferral(true);
    env.router->Dispatch(start, false);
    start->Release();
    Send(200);
    Send(201);
    env.router->PostAndRelease(Deferral(false)); // waits too
    HvGameMessage* end = Deferral(false);
    env.router->Dispatch(end, false);
    end->Release();
    EXPECT_EQ(env.router->GetDeferCount(), 0);
    EXPECT_EQ(HvGameMessage::Pool().FreeCount(), freeBefore);
}

TEST_F(HvGameMessageMgrTest, UpdateDeliversEnqueuedMessagesAndThoseEnqueuedMeanwhile)
{
    Receiver a = Make("A"), b = Make("B");
    // The handler adds to the queue while Update is emptying it, so Update must go on until
    // nothing is left.
    a.action = [&](HvGameMessage*) {
        HvGameMessage* next = HvGameMessage::Create(201);
        next->SetRecipient(9); // Update does not look at recipients
        env.router->Enqueue(next);
        next->Release();
    };
    Register(a, 200, 0);
    Register(b, 201, 0);
    HvGameMessage* m = HvGameMessage::Create(200);
    env.router->Enqueue(m);
    m->Release();
    EXPECT_TRUE(calls.empty());
    // The 200 is now held by the queue alone and is still out of the pool. Update gives it back,
    // while the 201 is both taken and returned meanwhile, hence a gain of one.
    const int32_t freeBefore = HvGameMessage::Pool().FreeCount();
    env.router->Update();
    EXPECT_EQ(calls, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(env.router->GetPendingCount(), 0);
    EXPECT_EQ(HvGameMessage::Pool().FreeCount(), freeBefore + 1) << "both back in the pool";
    EXPECT_TRUE(env.net->sent.empty());
}

TEST_F(HvGameMessageMgrTest, HandlersMayUnregisterThemselvesOrOthersDuringDelivery)
{
    Receiver a = Make("A"), b = Make("B"), c = Make("C"), d = Make("D");
    // Delivery order: A, B, C, D.
    Register(d, 200, 0);
    Register(c, 200, 1);
    Register(b, 200, 2);
    Register(a, 200, 3);
    const int32_t freeRecords = env.router->RecordPool().FreeCount();
    a.action = [&](HvGameMessage*) { env.router->UnregisterProcessor(200, &a); };
    b.action = [&](HvGameMessage*) {
        // C is removed before its turn and must be skipped although the outer delivery has begun.
        // The nested Send finds D alone, then the outer one goes on to D as well, which gives A,
        // B, D, D.
        env.router->UnregisterProcessor(200, &c);
        env.router->UnregisterProcessor(200, &b);
        Send(200); // re-entrant delivery sees only D
    };
    Send(200);
    EXPECT_EQ(calls, (std::vector<std::string>{"A", "B", "D", "D"}));
    EXPECT_EQ(env.router->CountProcessors(200), 1);
    EXPECT_EQ(env.router->RecordPool().FreeCount(), freeRecords + 3) << "records recycled after delivery";
    calls.clear();
    Send(200);
    EXPECT_EQ(calls, (std::vector<std::string>{"D"}));
}

TEST_F(HvGameMessageMgrTest, IdsOutsideTheTableAreRefused)
{
    Receiver a = Make("A");
    EXPECT_EQ(env.router->GetMaxMessageId(), 515);
    Register(a, 516, 0); // owned handler is deleted, not leaked
    EXPECT_FALSE(env.router->IsRegistered(&a));
    EXPECT_NE(LogCapture::Text().find("message id out of range: 516"), std::string::npos);
    Register(a, 515, 0);
    Send(515);
    Send(600);
    HvGameMessage* remote = HvGameMessage::Create(600);
    remote->AddRecipient(3);
    // Player 3 would make a message with a valid id go out, so the empty sent list shows that the
    // id is checked before the network step.
    env.router->PostAndRelease(remote);
    EXPECT_TRUE(env.net->sent.empty()) << "nor does it reach the network";
    env.router->UnregisterProcessor(9999, &a);
    EXPECT_EQ(calls, (std::vector<std::string>{"A"}));
}

TEST_F(HvGameMessageMgrTest, RoleChecksFollowTheRulesManager)
{
    Receiver a = Make("A");
    Register(a, 200, 0);
    // Role 1 belongs to player 0 here, so local player 3 fails the check in both calls below. The
    // Update shows that nothing was enqueued either.
    env.rules->SetLocalPlayer(3); // the server stays player 0
    HvGameMessage* m = HvGameMessage::Create(200);
    env.router->PostIfLocalRole(1, m, false);
    env.router->PostToNetworkIfLocalRole(1, m, false);
    env.router->Update();
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(env.net->sent.empty());

    env.rules->SetGroupPlayer(3, 1);
    m->AddRecipient(5);
    // This path sends the set as it is, bits 3 and 5, where Post would take out the local bit 3.
    env.router->PostToNetworkIfLocalRole(1, m, false);
    ASSERT_EQ(env.net->sent.size(), 1u);
    EXPECT_EQ(env.net->sent[0].recipients, (uint64_t(1) << 3) | (uint64_t(1) << 5)) << "local bit left set";
    EXPECT_TRUE(calls.empty()) << "enqueued, delivered at the next update";
    env.router->Update();
    EXPECT_EQ(calls, (std::vector<std::string>{"A"}));
    env.router->PostIfLocalRole(1, m, false);
    EXPECT_EQ(calls.size(), 2u);
    m->Release();
}

TEST_F(HvGameMessageMgrTest, ShutdownRemovesEveryRecordAndDestructionFreesQueuedMessages)
{
    Receiver a = Make("A");
    Register(a, 200, 0);
    EXPECT_GT(env.router->CountProcessors(HvManager::kMsgStateChanging), 0);

    const int32_t freeMessages = HvGameMessage::Pool().FreeCount();
    HvGameMessage* start = Deferral(true);
    env.router->Dispatch(start, false);
    start->Release();
    // One message waits in the deferral queue and the next in the update queue, so the router's
    // release has to empty both.
    Send(201);
    HvGameMessage* m = HvGameMessage::Create(200);
    env.router->Enqueue(m);
    m->Release();

    const int32_t freeRecords = env.router->RecordPool().FreeCount();
    env.router->Shutdown();
    EXPECT_TRUE(env.router->IsShutDown());
    EXPECT_FALSE(env.router->IsRegistered(&a));
    EXPECT_EQ(env.router->CountProcessors(HvGameMessageMgr::kMsgDeferral), 0);
    // One of the five records is A's; the other four were registered before the test body began.
    EXPECT_EQ(env.router->RecordPool().FreeCount(), freeRecords + 5);

    env.router->Release();
    // A new instance goes into env.router, so the fixture is not left with a pointer to the
    // released one.
    env.router = OrlMessageMgr::GetInstance();
    env.router->Initialize();
    EXPECT_EQ(HvGameMessage::Pool().FreeCount(), freeMessages);
}

} // namespace
