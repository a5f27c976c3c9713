#include "client/clCallbacks.h"
#include "client/clLoginService.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
std::vector<std::string> g_calls;
void OnLogin(uint8_t result, int32_t reason) { g_calls.push_back(std::to_string(result) + "/" + std::to_string(reason)); }
void OnNewRoom(uint16_t type, const char* name, int32_t groupId, int32_t server, int32_t parent, int32_t config,
               uint16_t level, const char* master, const char* allowed, const char* game, const char* gameVersion,
               const char* clientVersion, const void* info, int32_t infoLength, int32_t maxPlayers, int32_t players,
               int32_t maxVisitors, int32_t visitors, const char* ip, const char* altIp, int32_t eventId)
{
    g_calls.push_back(std::to_string(type) + name + std::to_string(groupId) + std::to_string(server) +
                      std::to_string(parent) + std::to_string(config) + std::to_string(level) + master + allowed +
                      game + gameVersion + clientVersion + static_cast<const char*>(info) +
                      std::to_string(infoLength) + std::to_string(maxPlayers) + std::to_string(players) +
                      std::to_string(maxVisitors) + std::to_string(visitors) + ip + altIp + std::to_string(eventId));
}
void Third(int32_t a, int32_t b, int32_t c, const void*, int32_t n)
{
    g_calls.push_back("third" + std::to_string(a + b + c + n));
}
void Fourth(int32_t a, int32_t b, int32_t c) { g_calls.push_back("fourth" + std::to_string(a + b + c)); }

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
struct CountingLogin : clLoginCallbacks {
#define COUNT(name, params, args) void name params override { ++calls; }
    CL_LOGIN_OPERATIONS(COUNT)
#undef COUNT
    int calls = 0;
};
#pragma GCC diagnostic pop
} // namespace

TEST(clCallbacks, UnsetOperationDoesNothingAndSetForwardsExactly)
{
    g_calls.clear();
    clLoginCB cb;
    cb.OnLogin(38, 0);
    cb.OnDisconnection();
    EXPECT_TRUE(g_calls.empty());
    cb.SetOnLogin(&OnLogin);
    cb.OnLogin(39, 13);
    cb.SetOnLogin(nullptr);
    cb.OnLogin(39, 20);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"39/13"}));
}

TEST(clCallbacks, RoomRecordReachesTheFunctionWithAll21Values)
{
    g_calls.clear();
    clLobbyCB cb;
    cb.SetOnNewRoom(&OnNewRoom);
    cb.OnNewRoom(2, "room", 1001, 7, 1000, 5, 3, "mast", "allow", "game", "gv", "cv", "inf", 4, 8, 2, 4, 1, "1.2.3.4",
                 "5.6.7.8", 99);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0], "2room10017100053mastallowgamegvcvinf48241" "1.2.3.45.6.7.899");
}

TEST(clCallbacks, PersistentSettersReachTheSwappedSlots)
{
    g_calls.clear();
    clPersistentCB cb;
    cb.OnFirst(1, 2);
    cb.OnSecond();
    cb.SetFourth(&Fourth);
    cb.SetThird(&Third);
    cb.OnFourth(1, 2, 3);
    cb.OnThird(1, 1, 1, "x", 1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"fourth6", "third4"}));
}

TEST(clCallbacks, CallerObjectReplacesTheDefaultOnceAndIsNeverDeleted)
{
    CountingLogin mine, other;
    {
        clLoginService service;
        ASSERT_NE(service.DefaultCallbacks(), nullptr);
        EXPECT_TRUE(service.SetCallbacks(&mine));
        EXPECT_EQ(service.DefaultCallbacks(), nullptr);
        EXPECT_EQ(service.m_external, 1);
        EXPECT_TRUE(service.Register(&clLoginCB::SetOnLogin, &OnLogin)); // goes nowhere now
        service.OnDisconnected();
        EXPECT_TRUE(service.SetCallbacks(&other)); // nothing of the caller's is deleted
        service.OnDisconnected();
    } // the service ends without touching either object (ASan would see a bad delete)
    EXPECT_EQ(mine.calls, 1);
    EXPECT_EQ(other.calls, 1);
}
