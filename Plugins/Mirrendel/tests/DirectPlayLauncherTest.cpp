// The DirectPlay launcher's record byte by byte, its checks of a peer's
// record, create or join by the preparing player's name, and its codes.
#include <gtest/gtest.h>

#include <cstring>

#include "Mirrendel/DirectPlayLauncher.h"

namespace {

using mirrendel::DirectPlayLauncher;
using mirrendel::kDirectPlayRecordSize;
using RecordBytes = std::vector<uint8_t>;

constexpr GUID kApp = {0x5E1A0C11, 0x2B3D, 0x4E5F, {0x8A, 0x9B, 0x0C, 0x1D, 0x2E, 0x3F, 0x4A, 0x5B}};

uint32_t U32(const RecordBytes& b, size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24; }

RecordBytes Get(DirectPlayLauncher& l, int32_t group)
{
    DWORD size = 0;
    EXPECT_EQ(l.GetRecord(group, nullptr, &size), 0);
    EXPECT_EQ(size, kDirectPlayRecordSize);
    RecordBytes b(size);
    EXPECT_EQ(l.GetRecord(group, b.data(), &size), 0);
    return b;
}

TEST(DirectPlayLauncherTest, ThePreparedRecordIsThePeerFormat)
{
    DirectPlayLauncher l;
    EXPECT_EQ(l.SetPlayerName("erin"), 0) << "success is 0";
    ASSERT_EQ(l.PrepareRecord(7, &kApp, 8, 0, "Night Raid", "127.0.0.1"), 0);
    const RecordBytes b = Get(l, 7);
    EXPECT_EQ(U32(b, 0), 80u);
    EXPECT_EQ(U32(b, 4), 0u);
    EXPECT_EQ(std::memcmp(b.data() + 24, &kApp, 16), 0);
    EXPECT_EQ(U32(b, 40), 8u);
    EXPECT_EQ(U32(b, 44), 0u);
    for (size_t i = 48; i < 80; ++i) EXPECT_EQ(b[i], 0) << i;
    EXPECT_EQ(U32(b, 80), 40u);
    EXPECT_EQ(U32(b, 88) | U32(b, 92) | U32(b, 112), 0u) << "no pointer on the wire";
    EXPECT_EQ(std::memcmp(b.data() + 96, &DPSPGUID_TCPIP, 16), 0);
    EXPECT_EQ(U32(b, 120), 66u);
    EXPECT_EQ(U32(b, 116), 66u);
    EXPECT_EQ(dplay::AddressHost(b.data() + 124, 66), "127.0.0.1");
    for (size_t i = 124 + 66; i < 380; ++i) ASSERT_EQ(b[i], 0) << i;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()) + 380), "erin");
    for (size_t i = 384; i < 416; ++i) ASSERT_EQ(b[i], 0) << i;
}

TEST(DirectPlayLauncherTest, PreparingTwiceKeepsTheSecondAndSmallBuffersAreRefused)
{
    DirectPlayLauncher l;
    l.SetPlayerName("erin");
    ASSERT_EQ(l.PrepareRecord(7, &kApp, 8, 0, "a", "10.0.0.1"), 0);
    const RecordBytes first = Get(l, 7);
    ASSERT_EQ(l.PrepareRecord(7, &kApp, 4, 1, "b", "10.0.0.2"), 0);
    const RecordBytes second = Get(l, 7);
    EXPECT_EQ(U32(second, 40), 4u);
    EXPECT_EQ(dplay::AddressHost(second.data() + 124, U32(second, 120)), "10.0.0.2");
    EXPECT_NE(std::memcmp(first.data() + 8, second.data() + 8, 16), 0) << "a new instance";
    RecordBytes small(415);
    DWORD size = 415;
    EXPECT_EQ(l.GetRecord(7, small.data(), &size), DirectPlayLauncher::kBufferTooSmall);
    EXPECT_EQ(l.GetRecord(8, small.data(), &size), DirectPlayLauncher::kNoRecord);
    EXPECT_EQ(l.PrepareRecord(9, nullptr, 8, 0, "c", "x"), DirectPlayLauncher::kNoRecord);
    EXPECT_EQ(l.PrepareRecord(9, &kApp, 8, 0, "c", std::string(250, '1')), DirectPlayLauncher::kAddressTooLarge);
    EXPECT_EQ(l.RemoveRecord(7), 0);
    EXPECT_EQ(l.RemoveRecord(7), DirectPlayLauncher::kNoRecord);
}

struct StoreCase {
    const char* what;
    std::function<void(RecordBytes&)> change;
    int code;
};

TEST(DirectPlayLauncherTest, APeersRecordIsCheckedAndItsPointersZeroed)
{
    DirectPlayLauncher master;
    master.SetPlayerName("bob");
    ASSERT_EQ(master.PrepareRecord(7, &kApp, 8, 0, "Night Raid", "10.0.0.9"), 0);
    const RecordBytes good = Get(master, 7);
    const StoreCase cases[] = {
        {"as sent", [](RecordBytes&) {}, 0},
        {"pointers set", [](RecordBytes& b) { std::memset(b.data() + 48, 0xAB, 8), std::memset(b.data() + 88, 0xCD, 8); }, 0},
        {"one byte less", [](RecordBytes& b) { b.pop_back(); }, 8},
        {"one byte more", [](RecordBytes& b) { b.push_back(0); }, 8},
        {"address over 256", [](RecordBytes& b) { b[120] = 1, b[121] = 1; }, 8},
        {"element past the address", [](RecordBytes& b) { b[124 + 16] = 200; }, 8},
        {"address cut in an element", [](RecordBytes& b) { b[120] = 30; }, 8},
        {"name without NUL", [](RecordBytes& b) { std::memset(b.data() + 380, 'x', 36); }, 8},
    };
    for (const StoreCase& c : cases) {
        DirectPlayLauncher member;
        member.SetPlayerName("erin");
        RecordBytes b = good;
        c.change(b);
        GUID app{};
        EXPECT_EQ(member.StoreRecord(7, "Night Raid", b.data(), static_cast<DWORD>(b.size()), &app), c.code) << c.what;
        if (c.code != 0) {
            DWORD size = 416;
            RecordBytes out(416);
            EXPECT_EQ(member.GetRecord(7, out.data(), &size), DirectPlayLauncher::kNoRecord) << c.what;
            continue;
        }
        EXPECT_TRUE(app == kApp);
        const RecordBytes kept = Get(member, 7);
        EXPECT_EQ(U32(kept, 48) | U32(kept, 52) | U32(kept, 88) | U32(kept, 92), 0u) << c.what;
        EXPECT_TRUE(member.Joins(7)) << "bob prepared it: erin joins";
        EXPECT_FALSE(master.Joins(7)) << "bob creates";
    }
    DirectPlayLauncher none;
    EXPECT_EQ(none.StoreRecord(7, "x", nullptr, 416, nullptr), 8);
}

TEST(DirectPlayLauncherTest, WithoutALobbyOrANameEveryCallSaysSo)
{
    DirectPlayLauncher l([] { return static_cast<IDirectPlayLobby3A*>(nullptr); });
    DWORD size = 0, id = 0;
    EXPECT_EQ(l.SetPlayerName("erin"), 1);
    EXPECT_EQ(l.PrepareRecord(1, &kApp, 2, 0, "a", "b"), 1);
    EXPECT_EQ(l.GetRecord(1, nullptr, &size), 1);
    EXPECT_EQ(l.StoreRecord(1, "a", nullptr, 0, nullptr), 1);
    EXPECT_EQ(l.Run(1, reinterpret_cast<HANDLE>(1), &id), 1);
    EXPECT_EQ(l.ReceiveLobbyMessage(1, nullptr, nullptr, &size), 1);
    DirectPlayLauncher unnamed;
    EXPECT_EQ(unnamed.SetPlayerName(""), 4);
    EXPECT_EQ(unnamed.GetRecord(1, nullptr, &size), 4);
    EXPECT_EQ(unnamed.Run(1, reinterpret_cast<HANDLE>(1), &id), 4);
    unnamed.SetPlayerName("erin");
    EXPECT_EQ(unnamed.Run(1, nullptr, &id), 10);
    EXPECT_EQ(unnamed.Run(1, reinterpret_cast<HANDLE>(1), &id), 7);
    EXPECT_EQ(unnamed.ReceiveLobbyMessage(99, nullptr, nullptr, &size), 12);
}

} // namespace
