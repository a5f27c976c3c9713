/*
 * Pins down how addresses are written, read, compared and shown, then how the interface helpers
 * and the host look-up produce them. The wire tests turn an address into bytes through
 * HvCommBuffer, rewind, and read it back into an object that is reused, so stale contents would
 * show. The interface tests rely on the machine's real network interfaces and on an override that
 * is shared by the process and has to be undone. The look-up tests poll with a bounded wait, since
 * a name is resolved in the background.
 */
#include "framework/HvAddress.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>
#include <vector>

#include "net/HvCommBuffer.h"
#include "net/HvIPInterface.h"

namespace {
std::vector<uint8_t> WireOf(const HvAddress& a)
{
    HvCommBuffer b;
    // EXPECT rather than ASSERT, because a fatal gtest assertion returns with no value and so does
    // not compile in a function that returns one.
    EXPECT_TRUE(a.Write(b));
    return {b.GetData(), b.GetData() + b.GetLength()};
}
std::string TextOf(const HvAddress& a)
{
    std::ostringstream out;
    out << a;
    return out.str();
}
} // namespace

TEST(HvAddress, KindNumbersAreThoseOfTheWire)
{
    EXPECT_EQ(int(HvAddress::kTcpIp), 1);
    EXPECT_EQ(int(HvAddress::kUdp), 2);
    // TCP/IP, host "a", port 1, not resolved, not named.
    EXPECT_EQ(WireOf(HvAddress(HvAddress::kTcpIp, "a", 1)), (std::vector<uint8_t>{1, 1, 0, 0x61, 1, 0, 0, 0, 0}));
    // An uninitialised address is its kind byte alone, with no host, port or flags after it.
    EXPECT_EQ(WireOf(HvAddress()), (std::vector<uint8_t>{0}));
}

TEST(HvAddress, WireRoundTripAndRefusals)
{
    HvAddress a(HvAddress::kUdp, "10.0.0.5", 2347);
    // Resolving first puts the resolved flag on the wire, which is why the copy read back is
    // resolved without a call of its own.
    ASSERT_TRUE(a.ResolveAndCache());
    a.SetName("host-a");
    HvCommBuffer b;
    ASSERT_TRUE(a.Write(b));
    HvAddress back;
    b.Rewind();
    ASSERT_TRUE(back.Read(b));
    EXPECT_EQ(back, a);
    EXPECT_TRUE(back.IsResolved());
    // Once a name is set, the host text is that name and no longer the dotted address.
    EXPECT_STREQ(back.GetHostText(), "host-a");

    HvCommBuffer zero;
    zero.WriteU8(0);
    zero.Rewind();
    // Kind 0 is a successful read that leaves the address uninitialised, so a true result alone
    // does not mean there is a host to use. It also replaces what was held before.
    EXPECT_TRUE(back.Read(zero));
    EXPECT_EQ(back.GetKind(), HvAddress::kUninitialised);

    // A host name on the wire is read as text; it is not looked up.
    HvCommBuffer named;
    HvAddress(HvAddress::kTcpIp, "host.example", 1).Write(named);
    named.Rewind();
    ASSERT_TRUE(back.Read(named));
    EXPECT_EQ(back.GetKind(), HvAddress::kTcpIp);
    EXPECT_STREQ(back.GetHostText(), "host.example");
    EXPECT_EQ(back.GetPort(), 1);
    EXPECT_FALSE(back.IsResolved());
    // A name sent empty (named, has name, length 0) is kept: the address
    // shows the empty text, and writes it again.
    const std::vector<uint8_t> emptyName = {1, 7, 0, '1', '.', '2', '.', '3', '.', '4', 9, 0, 0, 1, 1, 0, 0};
    HvCommBuffer e;
    e.SetData(uint16_t(emptyName.size()), emptyName.data(), 0);
    ASSERT_TRUE(back.Read(e));
    EXPECT_STREQ(back.GetHostText(), "");
    EXPECT_EQ(WireOf(back), emptyName);
    // Cut short and bad kind.
    const std::vector<uint8_t> wire = WireOf(HvAddress(HvAddress::kTcpIp, "1.2.3.4", 9));
    // The full form is 15 bytes: kind 1, length 2, text 7, port 2 and three flags. Each cut from 1
    // to 14 bytes must fail, and must clear the address instead of leaving it half read.
    for (size_t n = 1; n < wire.size(); ++n) {
        HvCommBuffer cut;
        cut.SetData(uint16_t(n), wire.data(), 0);
        EXPECT_FALSE(back.Read(cut)) << n;
        EXPECT_EQ(back.GetKind(), HvAddress::kUninitialised);
    }
    HvCommBuffer kind3;
    kind3.WriteU8(3);
    kind3.Rewind();
    EXPECT_FALSE(back.Read(kind3));
}

TEST(HvAddress, ComparisonsUseStoredAddresses)
{
    // Port 0 compares equal to port 2349 on the same host and kind, so equality does not prove
    // that two ports match. The kind still has to agree; SameHost ignores it.
    const HvAddress any(HvAddress::kTcpIp, "10.0.0.5", 0);
    const HvAddress tcp(HvAddress::kTcpIp, "10.0.0.5", 2349);
    const HvAddress udp(HvAddress::kUdp, "10.0.0.5", 2349);
    EXPECT_EQ(any, tcp);
    EXPECT_NE(udp, tcp);
    EXPECT_NE(udp, any);
    EXPECT_TRUE(HvAddress::SameHost(udp, tcp));
    // Names are never looked up: they compare as texts.
    EXPECT_EQ(HvAddress(HvAddress::kUdp, "kilo", 1), HvAddress(HvAddress::kUdp, "kilo", 1));
    EXPECT_NE(HvAddress(HvAddress::kUdp, "localhost", 1), HvAddress(HvAddress::kUdp, "127.0.0.1", 1));
    uint32_t ip = 0;
    EXPECT_FALSE(HvAddress(HvAddress::kUdp, "localhost", 1).Resolve(&ip));
    // This address parses to all ones, the value inet_addr uses for failure, so success has to be
    // taken from the return value and not from the number.
    EXPECT_TRUE(HvAddress(HvAddress::kUdp, "255.255.255.255", 1).Resolve(&ip));
    EXPECT_EQ(ip, 0xFFFFFFFFu);
    // Ordering: uninitialised, TCP/IP, UDP; then port; resolved before not.
    EXPECT_LT(HvAddress(), tcp);
    EXPECT_LT(tcp, udp);
    EXPECT_LT(HvAddress(HvAddress::kUdp, "10.0.0.5", 1), HvAddress(HvAddress::kUdp, "10.0.0.4", 2));
    EXPECT_LT(HvAddress(HvAddress::kUdp, "10.0.0.9", 1), HvAddress(HvAddress::kUdp, "name", 1));
    // The text of an unresolved name gives no order here, so a is not less than b.
    EXPECT_FALSE(HvAddress(HvAddress::kUdp, "a", 1) < HvAddress(HvAddress::kUdp, "b", 1));
}

TEST(HvAddress, TextAndSet)
{
    EXPECT_EQ(TextOf(HvAddress(HvAddress::kTcpIp, "10.0.0.5", 2349)), "TCP/IP address of 10.0.0.5 Port 2349");
    EXPECT_EQ(TextOf(HvAddress(HvAddress::kUdp, "10.0.0.5", 7)), "UDP address of 10.0.0.5 Port 7");
    EXPECT_EQ(TextOf(HvAddress()), "");
    HvAddress a;
    // A refused Set must not keep part of its arguments: the port stays 0, not 5.
    EXPECT_FALSE(a.Set(HvAddress::kTcpIp, nullptr, 5));
    EXPECT_EQ(a.GetKind(), HvAddress::kUninitialised);
    EXPECT_EQ(a.GetPort(), 0);
    EXPECT_FALSE(a.Set(HvAddress::Kind(3), "1.2.3.4", 5));
}

TEST(HvIPInterface, MakersShareOneScratchAddress)
{
    HvIPInterface ip("127.0.0.1", 1);
    const HvAddress* first = ip.GetDefaultAddress();
    EXPECT_EQ(first->GetPort(), 2349);
    const HvAddress* second = ip.GetUDPAddressOnPort(5);
    // Both calls return the same object, so the first pointer now shows the UDP address. A caller
    // that needs a result beyond the next maker call has to copy it.
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->GetKind(), HvAddress::kUdp);
    HvIPInterface other("10.1.1.1", 0);
    EXPECT_TRUE(ip.IsSamePlatform(&other));
    EXPECT_FALSE(ip.IsSamePlatform(nullptr));
    const HvAddress tcp(HvAddress::kTcpIp, "10.2.3.4", 77);
    const HvAddress* u = ip.GetUDPAddressAndPortOf(tcp);
    EXPECT_EQ(*u, HvAddress(HvAddress::kUdp, "10.2.3.4", 77));
    EXPECT_EQ(ip.GetUDPAddressOf(tcp)->GetPort(), 0);
    EXPECT_FALSE(ip.GetBroadcastAddress(2347)->IsResolved());
    EXPECT_EQ(ip.CreateListenPort(HvAddress()), nullptr);
}

TEST(HvIPInterface, LocalAddressComesFromTheInterfaces)
{
    // Held as a string of its own, so the override set below cannot change it.
    const std::string found = GetLocalIPAddress();
    ASSERT_FALSE(found.empty());
    // Never the host name's 127.0.1.1, and one of the interfaces' own.
    EXPECT_NE(found, "127.0.1.1");
    std::set<std::string> all;
    EXPECT_GT(EnumerateLocalIPAddresses(&all), 0u);
    EXPECT_TRUE(all.count(found)) << found;
    SetLocalIPAddressOverride("10.9.8.7");
    EXPECT_STREQ(GetLocalIPAddress(), "10.9.8.7");
    SetLocalIPAddressOverride("not an address");
    EXPECT_EQ(std::string(GetLocalIPAddress()), found);
    uint32_t loop = 0;
    HvParseDottedIP("127.0.0.1", &loop);
    EXPECT_TRUE(IsOnLocalSubnet(loop));
    uint32_t far = 0;
    // From a range reserved for documentation, so no real interface should be on its subnet.
    HvParseDottedIP("203.0.113.9", &far);
    EXPECT_FALSE(IsOnLocalSubnet(far));
}

TEST(HvHostLookup, DottedIsImmediateAndNamesAreBounded)
{
    HvHostLookup lookup;
    ASSERT_TRUE(lookup.Start("127.0.0.1", 100));
    EXPECT_EQ(lookup.Poll(), HvHostLookup::kDone);
    EXPECT_EQ(lookup.GetResult(), "127.0.0.1");
    EXPECT_FALSE(lookup.Start("", 100));
    // "localhost" resolves locally through the hosts file; the wait is bounded.
    ASSERT_TRUE(lookup.Start("localhost", 2000));
    HvHostLookup::Status st = HvHostLookup::kPending;
    // 400 rounds of 5 ms give about 2 seconds, the same as the look-up's own limit. A failed
    // look-up is accepted too; one still pending is not.
    for (int i = 0; i < 400 && st == HvHostLookup::kPending; ++i) {
        st = lookup.Poll();
        if (st == HvHostLookup::kPending) usleep(5000);
    }
    EXPECT_NE(st, HvHostLookup::kPending);
    if (st == HvHostLookup::kDone) {
        EXPECT_EQ(lookup.GetResult(), "127.0.0.1");
    }
}

// A look-up given up before the resolver is done is freed once it is done,
// not lost (nor freed while the resolver still writes it).
TEST(HvHostLookup, AGivenUpLookUpIsFreedOnceTheResolverIsDone)
{
    {
        HvHostLookup lookup;
        ASSERT_TRUE(lookup.Start("localhost", 0));
        usleep(1000);
        EXPECT_EQ(lookup.Poll() == HvHostLookup::kPending, false) << "the time limit of 0 has passed";
        // Starting again on the same object must work although the resolver may still be busy with
        // the timed-out request.
        ASSERT_TRUE(lookup.Start("localhost", 2000));
    } // given up while pending
    size_t left = HvHostLookup::AbandonedCount();
    // The resolver finishes in its own time, so the count gets up to 5 seconds to reach zero. It
    // is shared by the process and may include look-ups from earlier tests.
    for (int i = 0; i < 1000 && left > 0; ++i) {
        usleep(5000);
        left = HvHostLookup::AbandonedCount();
    }
    EXPECT_EQ(left, 0u);
}
