/*
 * Checks that net messages keep their bytes on the way out and back, and that cut, unknown or
 * wrongly sourced input is refused. Messages are written to a buffer, compared byte by byte, and
 * read again through the static creators or a client's Decode. Log output gathers in one shared
 * string, so the decode test clears it between comparisons.
 */
#include "net/HvNetMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/HvLog.h"
#include "net/HvClient.h"
#include "net/HvDiscovery.h"
#include "net/HvIPInterface.h"
#include "net/HvSocketPort.h"

namespace {
std::string g_log;
void Capture(const char* text) { g_log += text; }

// Routes the global log into g_log for one scope. It creates the log only when there is none, and
// destroys only a log it created, so one set up elsewhere outlives it.
struct LogCapture {
    bool created = false;
    LogCapture()
    {
        if (!HvLog::Get()) {
            HvLog::CreateGlobal();
            created = true;
        }
        HvLog::Get()->SetEcho(false);
        HvLog::Get()->SetCallback(&Capture);
        g_log.clear();
    }
    ~LogCapture()
    {
        HvLog::Get()->SetCallback(nullptr);
        if (created) HvLog::DestroyGlobal();
    }
};

HvCommBuffer Buffer(const std::vector<uint8_t>& bytes)
{
    HvCommBuffer b;
    b.SetData(uint16_t(bytes.size()), bytes.data(), 0);
    return b;
}

// A failed Write is reported with EXPECT because the ASSERT macros work only in functions that
// return void.
std::vector<uint8_t> Bytes(const HvNetMessage& m)
{
    HvCommBuffer b;
    EXPECT_TRUE(m.Write(b));
    return {b.GetData(), b.GetData() + b.GetLength()};
}

class RecordingClient : public HvClient {
public:
    using HvClient::HvClient;
    void OnPeerConnected(uint8_t id) override { connected.push_back(id); }
    std::vector<uint8_t> connected;
};
} // namespace

TEST(HvNetMessageFactory, DecodeFixtures)
{
    LogCapture log;
    HvIPInterface ip("127.0.0.1", 0);
    RecordingClient client(&ip, 0);

    // One byte cannot hold the 16-bit id, so decoding stops there and logs it.
    HvReceivedPacket shortId(255, Buffer({0x0E}));
    EXPECT_EQ(client.Decode(shortId), nullptr);
    EXPECT_EQ(g_log, "Farrow: Unable to determine packet type\n");
    g_log.clear();
    // The first attempt uses up the packet even though it gave no message.
    EXPECT_EQ(client.Decode(shortId), nullptr);
    EXPECT_EQ(g_log, "Farrow: Attempt to decode a packet twice\n");
    g_log.clear();

    // The id is complete but the flag byte after user 5 is absent. This gives null without a log
    // line, as does the unknown id 0x0539 below.
    HvReceivedPacket noFlag(255, Buffer({0x0E, 0x00, 0x05}));
    EXPECT_EQ(client.Decode(noFlag), nullptr);
    HvReceivedPacket unknown(255, Buffer({0x39, 0x05, 0x01}));
    EXPECT_EQ(client.Decode(unknown), nullptr);
    EXPECT_EQ(g_log, "");

    HvReceivedPacket good(255, Buffer({0x0E, 0x00, 0x05, 0x01}));
    HvNetMessage* m = client.Decode(good);
    ASSERT_NE(m, nullptr);
    m->Handle(&client);
    delete m;
    EXPECT_EQ(client.GetLocalId(), 5);
    // The peer reported is the packet's sender, 255, while the 5 in the payload became the local
    // id.
    EXPECT_EQ(client.connected, (std::vector<uint8_t>{255}));

    // 13 only from an address.
    HvCommBuffer hello = Buffer({0x0D, 0x00, 0x05});
    EXPECT_EQ(HvUdpHelloMessage::Create(255, nullptr, &hello), nullptr);
    // The message takes over the address, so deleting the message is the only cleanup needed.
    HvNetMessage* fromAddress =
        HvUdpHelloMessage::Create(253, new HvAddress(HvAddress::kUdp, "127.0.0.1", 9), &hello);
    ASSERT_NE(fromAddress, nullptr);
    EXPECT_TRUE(fromAddress->IsValid());
    delete fromAddress;
    // 14 never from an address (the address is deleted: no leak under ASan).
    HvCommBuffer id = Buffer({0x0E, 0x00, 0x05, 0x01});
    EXPECT_EQ(HvClientIdMessage::Create(253, new HvAddress(HvAddress::kUdp, "127.0.0.1", 9), &id), nullptr);
}

TEST(HvNetMessage, ClientIdBytes)
{
    EXPECT_EQ(Bytes(HvClientIdMessage(5, true)), (std::vector<uint8_t>{0x0E, 0x00, 0x05, 0x01}));
    EXPECT_EQ(Bytes(HvClientIdMessage(48, false)), (std::vector<uint8_t>{0x0E, 0x00, 48, 0x00}));
    EXPECT_EQ(Bytes(HvUdpHelloMessage(7)), (std::vector<uint8_t>{0x0D, 0x00, 0x07}));
    // Ids and values go out low byte first: id 0x03F5 becomes F5 03, and 0x01020304 becomes 4, 3,
    // 2, 1.
    EXPECT_EQ(Bytes(HvPingMessage(0x01020304)), (std::vector<uint8_t>{0xF5, 0x03, 4, 3, 2, 1}));
    HvClientIdMessage copy(HvClientIdMessage(9, true));
    // A message built locally, not decoded from a packet, has 254 as its sender.
    EXPECT_EQ(copy.GetSender(), 254);
}

TEST(HvNetMessage, EveryCreatorRewritesTheSameBytes)
{
    const HvAddress a1(HvAddress::kTcpIp, "192.168.1.2", 2346);
    HvAddress a2(HvAddress::kUdp, "192.168.1.2", 2348);
    a2.ResolveAndCache();
    const HvAddress a3;
    HvVersion v(0x01050000), r(0x01020100);
    // The sender also selects the source: 253 gets a new address, 255 gets null.
    struct Row {
        HvNetMessage* message;
        HvNetMessageFactory::Creator create;
        uint8_t sender;
    };
    std::vector<Row> rows = {
        {new HvClientIdMessage(3, true), &HvClientIdMessage::Create, 255},
        {new HvUdpHelloMessage(3), &HvUdpHelloMessage::Create, 253},
        {new HvHostQueryMessage(7), &HvHostQueryMessage::Create, 253},
        {new HvHostAnnounceMessage(7, "host", a1, a2, a3), &HvHostAnnounceMessage::Create, 253},
        {new HvHostWithdrawMessage(), &HvHostWithdrawMessage::Create, 253},
        {new HvVersionMessage(v, r), &HvVersionMessage::Create, 255},
        {new HvPingReplyMessage(7, v, r, 123456), &HvPingReplyMessage::Create, 253},
        {new HvPingMessage(99), &HvPingMessage::Create, 253},
    };
    for (Row& row : rows) {
        const std::vector<uint8_t> first = Bytes(*row.message);
        HvCommBuffer b = Buffer(first);
        HvAddress* source = row.sender == 253 ? new HvAddress(HvAddress::kUdp, "127.0.0.1", 5) : nullptr;
        HvNetMessage* back = row.create(row.sender, source, &b);
        ASSERT_NE(back, nullptr) << row.message->GetId();
        EXPECT_TRUE(back->IsValid()) << row.message->GetId();
        // Comparing rewritten bytes lets one check serve all the message types, without access to
        // their fields.
        EXPECT_EQ(Bytes(*back), first) << row.message->GetId();
        HvNetMessage* clone = back->Clone();
        EXPECT_EQ(Bytes(*clone), first);
        delete clone;
        delete back;
        delete row.message;
    }
}

TEST(HvNetMessage, DiscoveryFixtures)
{
    HvVersion v(0x01050000);
    // The top byte of 0x01050000 gives 1 and the next gives 5; with the rest zero the letter is A.
    EXPECT_EQ(v.major, 1);
    EXPECT_EQ(v.minor, 5);
    EXPECT_EQ(v.letter, 'A');
    EXPECT_STREQ(v.GetText(), "001.05A");
    // A 1002 of format 3 is refused.
    HvCommBuffer b = Buffer({0xEA, 0x03, 3, 0, 7, 0, 0, 0, 0, 0});
    HvNetMessage* m = HvHostAnnounceMessage::Create(253, new HvAddress(HvAddress::kUdp, "127.0.0.1", 5), &b);
    // A refused format still yields an object, unlike the cut payload that gives null, so callers
    // must test IsValid as well and delete the message.
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->IsValid());
    delete m;
    // Only the format byte differs from the refused buffer, 2 instead of 3.
    HvCommBuffer good = Buffer({0xEA, 0x03, 2, 0, 7, 0, 0, 0, 0, 0});
    m = HvHostAnnounceMessage::Create(253, new HvAddress(HvAddress::kUdp, "127.0.0.1", 5), &good);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->IsValid());
    delete m;
    // A locally built reply without a game id is invalid and never sent.
    EXPECT_FALSE(HvPingReplyMessage(0, v, v, 1).IsValid());
    HvCommBuffer out;
    EXPECT_FALSE(HvPingReplyMessage(0, v, v, 1).Write(out));
}
