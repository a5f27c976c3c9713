// The friends wrapper's own rules: presence numbers each way, and relayed
// peer blocks rebuilt into their message class for the observers.
#include "client/CTqNetFriends.h"

#include "FacadeTestSupport.h"

#include "Ossary/Messages.h"

#include <gtest/gtest.h>

using namespace facadetest;

namespace {

// The range constructor narrows each int to a byte, so rows can list plain numbers.
std::vector<uint8_t> Bytes(std::initializer_list<int> v) { return {v.begin(), v.end()}; }

// type, time stamp, then the texts of a counted-text message, by hand.
std::vector<uint8_t> Block(uint32_t type, std::initializer_list<std::string> texts)
{
    // The layout is eight fixed bytes, then a one-byte count before each text. Type and stamp go
    // out least significant byte first, so type 7 becomes 07 00 00 00. The count is cast to one
    // byte, so a text must stay under 256 bytes or the block no longer describes itself.
    std::vector<uint8_t> b;
    for (uint32_t v : {type, 1000000u})
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    for (const std::string& t : texts) {
        b.push_back(uint8_t(t.size()));
        b.insert(b.end(), t.begin(), t.end());
    }
    return b;
}

class PeerBlocks : public ::testing::Test {
protected:
    void SetUp() override { window = std::make_unique<ObserverWindow>(*TqNetInstance()); }
    void TearDown() override
    {
        // The window was built on a reference to the facade, so it goes first, while that facade
        // still exists.
        window.reset();
        CTqNet::DestroyInstance();
    }
    std::unique_ptr<ObserverWindow> window;
};

} // namespace

TEST(CTqNetFriends, PresenceNumbersTranslateEachWay)
{
    // The two tables are not plain mirrors. Service 1 and client 11 map to each other, yet client
    // 0 also becomes service 1; client 12 becomes service 6, which comes back as client 6.
    const std::pair<int32_t, int32_t> toClient[] = {{0, 1}, {1, 11}, {2, 3}, {3, 2}, {4, 4},
                                                    {5, 5}, {6, 6},  {7, 13}, {8, 8}, {9, 9}};
    for (auto [service, client] : toClient) EXPECT_EQ(FriendsClientStatus(service), client) << service;
    // Numbers with no translation of their own pass through unchanged, as 10, 14 and -3 do here.
    const std::pair<int32_t, int32_t> toService[] = {{0, 1}, {1, 0},  {2, 3},  {3, 2},  {4, 4},  {5, 5}, {6, 6},
                                                     {8, 8}, {10, 10}, {11, 1}, {12, 6}, {13, 7}, {14, 14}, {-3, -3}};
    for (auto [client, service] : toService) EXPECT_EQ(FriendsServiceStatus(client), service) << client;
}

TEST_F(PeerBlocks, OnlyAWholeBlockOfAKnownPeerTypeIsPosted)
{
    // The whole block takes 8 + 7 + 4 + 6 = 25 bytes. The cut row below drops the last two, so the
    // final count still promises five letters where three remain.
    const std::vector<uint8_t> go = Block(7, {"guid-1", "bob", "alice"});
    struct Row {
        const char* what;
        std::vector<uint8_t> bytes;
        bool posted;
    };
    const Row rows[] = {
        {"empty", {}, false},
        {"three bytes", Bytes({7, 0, 0}), false},
        {"type 16", Block(16, {"g", "b", "a"}), false},
        {"type 125", Block(125, {"g", "b", "a"}), false},
        {"cut inside a text", {go.begin(), go.end() - 2}, false},
        {"type and stamp only", Block(7, {}), false},
        {"a chat go", go, true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(PostPeerBlock("alice", row.bytes.data(), uint32_t(row.bytes.size())), row.posted) << row.what;
    // A null pointer is refused even though the length claims 12 bytes, enough for a type and a
    // stamp.
    EXPECT_FALSE(PostPeerBlock("alice", nullptr, 12));
    const auto* got = window->WaitFor<CMessagePeerChatGo>();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->GetGUID().Str(), "guid-1");
    EXPECT_EQ(got->GetFriendTo().Str(), "bob");
    EXPECT_EQ(got->GetFriendFrom().Str(), "alice");
    // Delivery is asynchronous, so the pause gives a wrongly posted block time to show up before
    // the count is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(window->Count(), 1u);
}

TEST_F(PeerBlocks, TheByteFormASenderWritesIsRebuiltOnTheOtherSide)
{
    // Unlike the hand-made blocks, this one comes from the class's own writer and also carries a
    // number, so reader and writer must agree on the field order and on the size's form.
    CMessagePeerReqXFer sent("guid-2", "bob", "alice", "map.zip", "a map", 123456);
    CByteArray bytes;
    sent.SerializeToByteArray(bytes);
    ASSERT_TRUE(PostPeerBlock("alice", bytes.GetData(), uint32_t(bytes.GetSize())));
    const auto* got = window->WaitFor<CMessagePeerReqXFer>();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->GetFilename().Str(), "map.zip");
    EXPECT_EQ(got->GetFileSize(), 123456u);
    EXPECT_EQ(got->GetFriendFrom().Str(), "alice");
}

// Who relayed a block is the service's word; the FriendFrom a sender writes
// must agree with it (ignoring case) and takes its spelling.
TEST_F(PeerBlocks, ABlockMustComeFromWhomItNames)
{
    struct Row {
        const char* what;
        uint32_t type;
        const char* from;   // FriendFrom written by the sender
        const char* sender; // the service's relaying sender
        bool posted;
        const char* friendFrom; // as posted
    };
    const Row rows[] = {
        {"the same name", 13, "alice", "alice", true, "alice"},
        {"other letter case", 13, "ALICE", "Alice", true, "Alice"},
        {"another user", 13, "carol", "alice", false, ""},
        {"a longer name", 13, "alice2", "alice", false, ""},
        {"no relaying sender", 13, "alice", "", false, ""},
        {"a join announcement names another participant", 5, "carol", "alice", true, "carol"},
    };
    size_t posted = 0;
    for (const Row& row : rows) {
        // The row's name doubles as the GUID. Messages from earlier rows stay in the window, and
        // the predicate below uses the GUID to pick out this row's own.
        const std::string guid = row.what;
        const std::vector<uint8_t> b = Block(row.type, {guid, "bob", row.from, "nick"});
        EXPECT_EQ(PostPeerBlock(row.sender, b.data(), uint32_t(b.size())), row.posted) << row.what;
        if (!row.posted) continue;
        ++posted;
        const auto same = [&](const CMessagePeer& m) { return m.GetGUID().Str() == guid; };
        const CMessagePeer* got = nullptr;
        // Type 5 is rebuilt as the join class and type 13 as the done class, so the wait has to
        // name the matching class; both are then read through their common base.
        if (row.type == 5) got = window->WaitFor<CMessagePeerChatFriendJoin>(5000, same);
        else got = window->WaitFor<CMessagePeerDone>(5000, same);
        ASSERT_TRUE(got) << row.what;
        EXPECT_EQ(got->GetFriendFrom().Str(), row.friendFrom) << row.what;
        // The relaying sender is kept beside FriendFrom: for the join row the message names carol
        // while the relay stays alice.
        EXPECT_EQ(got->GetRelaySender().Str(), row.sender) << row.what;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The refused rows left nothing behind: the window holds exactly as many messages as rows
    // marked as posted.
    EXPECT_EQ(window->Count(), posted);
}

TEST(CMessagePeerRelay, TheRelayingSenderIsKeptByCopiesButNotWritten)
{
    CMessagePeerAbort abort("g", "bob", "alice");
    abort.SetRelaySender("alice");
    // CreateCopy hands over a heap object, which the unique_ptr frees.
    std::unique_ptr<CMessage> copy(abort.CreateCopy());
    EXPECT_EQ(static_cast<CMessagePeer*>(copy.get())->GetRelaySender().Str(), "alice");
    CByteArray with, without;
    abort.SerializeToByteArray(with);
    CMessagePeerAbort("g", "bob", "alice").SerializeToByteArray(without);
    // Sizes are compared rather than bytes, because the byte form holds a time stamp that may
    // differ between the two objects. An added relay sender would make the first one longer.
    ASSERT_EQ(with.GetSize(), without.GetSize());
}
