// The session's network messages: wire bytes, reading, the carriers' delivery
// and relay under the origin table, and the packed values.
#include "net/HvGameNetMessages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "SessionTestEnv.h"
#include "framework/HvMessageOrigin.h"
#include "net/HvGameInfoTransport.h"
#include "net/HvPackedValues.h"
#include "net/HvUserConnection.h"

using sessiontest::Buffer;
using sessiontest::Bytes;
using sessiontest::Env;

namespace {

HvGameMessage* Chat(uint16_t id, uint64_t recipients)
{
    HvGameMessage* m = HvGameMessage::Create(id);
    m->SetTimeStamp(2.5f);
    m->AddParam(HvInt::Create(7));
    m->SetRecipients(recipients);
    return m;
}

// The game message's stream form above: id, 2 s, 128/256, one HvInt 7.
std::vector<uint8_t> ChatForm(uint16_t id)
{
    return {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), 2, 0, 0x80, 1, 8, 0, 7, 0, 0, 0};
}

// Receiving ports without a transport behind them: the carriers ask only
// which side they arrived on.
struct Ports {
    Ports() : ip("127.0.0.1", 0), client(nullptr, &ip), server(nullptr, &ip) {}
    HvIPInterface ip;
    HvGameClient client;
    HvGameServer server;
};

} // namespace

TEST(HvSessionMessages, CarrierGoldenBytes)
{
    Env env;
    HvGameMessage* m = Chat(91, 0x5);
    HvGameMessageTransfer transfer(m);
    std::vector<uint8_t> want = {0xBA, 0x0B, 12, 0};
    for (uint8_t b : ChatForm(91)) want.push_back(b);
    EXPECT_EQ(Bytes(transfer), want);

    HvGameMessageRelay relay(m);
    want = {0xC2, 0x0B, 20, 0, 0, 0, 0, 0, 5, 0, 0, 0};
    for (uint8_t b : ChatForm(91)) want.push_back(b);
    EXPECT_EQ(Bytes(relay), want);

    // A forwarded relay names its first sender after the game message.
    HvGameMessageRelay forwarded(m, 3);
    want[2] = 21;
    want.push_back(3);
    EXPECT_EQ(Bytes(forwarded), want);
    m->Release();

    HvCommBuffer b = Buffer(want);
    HvGameMessageRelay read(7, &b);
    ASSERT_TRUE(read.IsValid());
    EXPECT_EQ(read.GetOrigin(), 3);
    EXPECT_EQ(read.GetGameMessage()->GetId(), 91);
    EXPECT_EQ(read.GetGameMessage()->GetRecipients(), 5u);
    EXPECT_FLOAT_EQ(read.GetTime(), 2.5f);
}

TEST(HvSessionMessages, HandshakeGoldenBytesAndReads)
{
    Env env;
    HvVersion v;
    v.major = 1;
    v.minor = 2;
    v.letter = 'c';
    EXPECT_EQ(Bytes(HvVersionReport(9, v)), (std::vector<uint8_t>{0xBB, 0x0B, 9, 1, 2, 'c'}));
    EXPECT_EQ(Bytes(HvEntryGrant(5)), (std::vector<uint8_t>{0xBE, 0x0B, 5}));
    EXPECT_EQ(Bytes(HvDisconnectNotice(12)), (std::vector<uint8_t>{0xBF, 0x0B, 12}));
    EXPECT_EQ(Bytes(HvPasswordRequest(0)), (std::vector<uint8_t>{0xC1, 0x0B, 0}));
    EXPECT_EQ(Bytes(HvPasswordReply(0, HvString("ab"))), (std::vector<uint8_t>{0xC0, 0x0B, 0, 2, 0, 'a', 'b'}));

    // A reason of 200 arrives as one signed byte, widened: -56.
    HvCommBuffer b = Buffer(Bytes(HvDisconnectNotice(200)));
    HvDisconnectNotice notice(255, &b);
    ASSERT_TRUE(notice.IsValid());
    EXPECT_EQ(notice.mReason, -56);

    HvCommBuffer r = Buffer(Bytes(HvPasswordReply(1, HvString("secret"))));
    HvPasswordReply reply(4, &r);
    ASSERT_TRUE(reply.IsValid());
    EXPECT_EQ(reply.mKind, 1);
    EXPECT_STREQ(reply.mPassword.GetBuffer(), "secret");

    // Cut short: invalid.
    HvCommBuffer cut = Buffer({0xBB, 0x0B, 9, 1});
    EXPECT_FALSE(HvVersionReport(4, &cut).IsValid());
    // From an address that is no peer: no message, and the address is freed.
    HvCommBuffer any = Buffer({0xBE, 0x0B, 5});
    EXPECT_EQ(HvEntryGrant::Create(HvSender::kAddress, new HvAddress(), &any), nullptr);
}

TEST(HvSessionMessages, BlockLimitAndPlayerInfoClass)
{
    Env env;
    // A block of 16385 bytes makes the carrier invalid.
    std::vector<uint8_t> big = {0xBA, 0x0B, 0x01, 0x40};
    big.resize(big.size() + 16385, 0);
    HvCommBuffer b = Buffer(big);
    EXPECT_FALSE(HvGameMessageTransfer(3, &b).IsValid());

    HvPlayerInfo* info = new HvPlayerInfo;
    info->username.Assign("Ann");
    const std::vector<uint8_t> good = Bytes(HvPlayerInfoReport(info));
    info->Release();
    HvCommBuffer g = Buffer(good);
    HvPlayerInfoReport read(2, &g);
    ASSERT_TRUE(read.IsValid());
    EXPECT_STREQ(read.GetInfo()->username.GetBuffer(), "Ann");

    // Any other class in the block (here a typed value, id 8) is refused.
    std::vector<uint8_t> other = {0xBD, 0x0B, 6, 0, 8, 0, 1, 0, 0, 0};
    HvCommBuffer o = Buffer(other);
    EXPECT_FALSE(HvPlayerInfoReport(2, &o).IsValid());
}

TEST(HvSessionMessages, ServerRecipientListStopsAtPlayer35)
{
    Env env;
    env.BeServer();
    HvGameMessage* m = Chat(91, (uint64_t{1} << 0) | (uint64_t{1} << 3) | (uint64_t{1} << 40));
    HvGameMessageTransfer t(m);
    m->Release();
    std::vector<uint8_t> list;
    for (uint8_t p : t.GetRecipientList()) list.push_back(p);
    EXPECT_EQ(list, (std::vector<uint8_t>{0, 3}));
}

TEST(HvSessionMessages, OriginTable)
{
    using namespace HvMessageOrigin;
    struct Case {
        uint16_t id;
        bool localIsServer, fromServer, accepted;
    } cases[] = {
        {305, false, true, true},   // an assignment from the server
        {305, false, false, false}, // the same relayed from a client
        {305, true, false, false},  // a client's forged one at the server
        {137, false, false, false}, {140, false, true, true}, {57, false, true, false},
        {38, true, false, false},   {89, true, false, true},  {92, false, true, false},
        {91, false, false, false},  {91, true, false, true},  {91, false, true, true},  {2000, false, false, false}, // beyond the table: local
        // A mission choice and the shooter table only from the server (the rules
        // manager checks who may choose a mission before it posts 383).
        {383, true, false, false},  {383, false, true, true}, {369, true, false, false}, {369, false, true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Accepts(c.id, c.localIsServer, c.fromServer), c.accepted)
            << c.id << " server " << c.localIsServer << " from server " << c.fromServer;
    EXPECT_FALSE(MayForward(305));
    EXPECT_TRUE(MayForward(95));
    EXPECT_FALSE(MayForward(91)) << "the chat relay decides who hears a line";
}

TEST(HvSessionMessages, RelayOnTheServerDeliversForwardsAndRefuses)
{
    Env env({95, 305});
    env.BeServer();
    Ports ports;
    // From client 3 to the server and player 5: delivered here with sender 3,
    // and handed to the network manager with the mask less the server's bit.
    HvGameMessage* m = Chat(95, 1 | (uint64_t{1} << 5));
    HvCommBuffer b = Buffer(Bytes(HvGameMessageRelay(m)));
    m->Release();
    HvGameMessageRelay relay(3, &b);
    relay.Handle(&ports.server);
    ASSERT_EQ(env.catcher.Count(95), 1);
    EXPECT_EQ(env.catcher.Last(95)->sender, 3);
    ASSERT_EQ(env.net->sent, std::vector<uint16_t>{95});
    EXPECT_EQ(env.net->sentMasks[0], uint64_t{1} << 5);
    // One that does not name the server is only forwarded.
    HvGameMessage* only = Chat(95, uint64_t{1} << 6);
    HvCommBuffer ob = Buffer(Bytes(HvGameMessageRelay(only)));
    only->Release();
    HvGameMessageRelay(3, &ob).Handle(&ports.server);
    EXPECT_EQ(env.catcher.Count(95), 1);
    ASSERT_EQ(env.net->sent.size(), 2u);
    EXPECT_EQ(env.net->sentMasks[1], uint64_t{1} << 6);

    // A client's forged assignment, plain or relayed, reaches no handler.
    HvGameMessage* forged = Chat(305, 1);
    HvCommBuffer fb = Buffer(Bytes(HvGameMessageTransfer(forged)));
    HvCommBuffer rb = Buffer(Bytes(HvGameMessageRelay(forged)));
    forged->Release();
    HvGameMessageTransfer(3, &fb).Handle(&ports.server);
    HvGameMessageRelay(3, &rb).Handle(&ports.server);
    EXPECT_EQ(env.catcher.Count(305), 0);
    EXPECT_NE(env.capture.Text().find("Dropped game message 305 from player 3"), std::string::npos);
}

TEST(HvSessionMessages, ClientTakesServerMessagesAndRelaysWithTheirFirstSender)
{
    Env env({95, 305});
    env.BeClient(2);
    Ports ports;
    HvGameMessage* a = Chat(305, uint64_t{1} << 2);
    HvCommBuffer ab = Buffer(Bytes(HvGameMessageTransfer(a)));
    HvCommBuffer forgedb = Buffer(Bytes(HvGameMessageRelay(a, 4)));
    a->Release();
    HvGameMessageTransfer(HvSender::kServer, &ab).Handle(&ports.client);
    ASSERT_EQ(env.catcher.Count(305), 1);
    EXPECT_EQ(env.catcher.Last(305)->sender, 0); // the server's player
    // The same id forwarded from player 4: not the server's, refused.
    HvGameMessageRelay(HvSender::kServer, &forgedb).Handle(&ports.client);
    EXPECT_EQ(env.catcher.Count(305), 1);

    HvGameMessage* c = Chat(95, (uint64_t{1} << 2) | (uint64_t{1} << 6));
    HvCommBuffer cb = Buffer(Bytes(HvGameMessageRelay(c, 4)));
    HvCommBuffer other = Buffer(Bytes(HvGameMessageRelay(c, 4)));
    c->Release();
    HvGameMessageRelay(HvSender::kServer, &cb).Handle(&ports.client);
    ASSERT_EQ(env.catcher.Count(95), 1);
    EXPECT_EQ(env.catcher.Last(95)->sender, 4);
    EXPECT_TRUE(env.net->sent.empty()); // a client never sends a relay on
    // A relay that does not name this player is not delivered here.
    env.BeClient(3);
    HvGameMessageRelay(HvSender::kServer, &other).Handle(&ports.client);
    EXPECT_EQ(env.catcher.Count(95), 1);
}

TEST(HvPackedValues, PackedUInt32)
{
    struct Case {
        uint32_t value;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {0, {0}},
        {16777216, {8, 1}},
        {16711935, {5, 255, 255}},
        {4294967295u, {15, 255, 255, 255, 255}},
        {0x00000100, {2, 1}},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        WritePackedUInt32(out, c.value);
        const std::string s = out.str();
        EXPECT_EQ(std::vector<uint8_t>(s.begin(), s.end()), c.bytes) << c.value;
        std::istringstream in(s);
        EXPECT_EQ(ReadPackedUInt32(in), c.value);
    }
    // Flag bits 4-7 are ignored; a short stream fails without a throw.
    std::istringstream high(std::string("\xF1\x07", 2));
    EXPECT_EQ(ReadPackedUInt32(high), 7u);
    std::istringstream cut(std::string("\x03\x07", 2));
    ReadPackedUInt32(cut);
    EXPECT_TRUE(cut.fail());
}

TEST(HvPackedValues, UnitVectors)
{
    const HvCompressedUnitVector down = CompressUnitVector(HvVector3(0, 0, -1));
    EXPECT_EQ(down.a, 0.0f);
    EXPECT_EQ(down.b, 10.0f);
    const HvVector3 back = ExpandUnitVector(down);
    EXPECT_EQ(back.z, -1.0f);
    const HvCompressedUnitVector flat = CompressUnitVector(HvVector3(1, 0, 0));
    EXPECT_EQ(flat.a, 11.0f);
    EXPECT_EQ(ExpandUnitVector(flat).z, 0.0f);
    const HvVector3 v = ExpandUnitVector(CompressUnitVector(HvVector3(0.6f, 0.0f, 0.8f)));
    EXPECT_NEAR(v.z, 0.8f, 1e-5);
}

TEST(HvPackedValues, Angles)
{
    EXPECT_EQ(HvAngleFull::EncodeAngle(6.2831855f), 255);
    EXPECT_EQ(HvAngleHalf::EncodeAngle(1.5707964f), 127);
    EXPECT_FLOAT_EQ(HvAngleSigned::DecodeAngle(255), 1.5707966f);
    EXPECT_EQ(HvAngleFull::EncodeAngle(-0.01f), 0);
    // Outside the range: the low byte of the truncated value, defined.
    EXPECT_EQ(HvAngleFull::EncodeAngle(-0.1f), 252);
    EXPECT_EQ(HvAngleFull::EncodeAngle(1.0e30f), 0);
    EXPECT_EQ(HvAngleSigned::EncodeAngle(0.0f), 127);

    Env env;
    HvGameMessage* m = HvGameMessage::Create(91);
    m->AddParam(HvFloat::Create(3.1415927f));
    std::ostringstream out;
    EXPECT_TRUE(HvAngleFull::WriteAngleParam(out, *m, 0));
    EXPECT_FALSE(HvAngleFull::WriteAngleParam(out, *m, 1));
    std::istringstream in(out.str());
    EXPECT_TRUE(HvAngleFull::ReadAngleParam(in, *m));
    EXPECT_FALSE(HvAngleFull::ReadAngleParam(in, *m));
    ASSERT_EQ(m->GetParamCount(), 2);
    EXPECT_NEAR(m->GetParam(1)->AsFloat(), 3.1415927f, 0.02f);
    m->Release();
}

TEST(HvSessionMessages, GameInfoReplyReadsOnlyGameInformation)
{
    Env env;
    HvGameInfoReply::SetLocalProtocol(14);
    auto reply = [](std::vector<uint8_t> block) {
        std::vector<uint8_t> bytes = {0xF4, 0x03, 14, 1, 2, 'a', 1, 2, 'a', 0, 1, 0, 0, 0};
        bytes.push_back(static_cast<uint8_t>(block.size()));
        bytes.push_back(static_cast<uint8_t>(block.size() >> 8));
        bytes.insert(bytes.end(), block.begin(), block.end());
        return bytes;
    };
    // A typed value (class 8) where the record belongs: dropped unread.
    HvCommBuffer b = Buffer(reply({8, 0, 1, 0, 0, 0}));
    HvNetMessage* m = HvGameInfoReply::Create(HvSender::kAddress, new HvAddress(HvAddress::kUdp, "127.0.0.1", 5), &b);
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->IsValid());
    delete m;
    // The engine's record (class 46) is read.
    std::ostringstream out;
    sessiontest::Game info;
    info.mMaxPlayers = 9;
    env.classes->Register(46, [] { return static_cast<HvObject*>(new sessiontest::Game); });
    env.classes->WriteObject(&info, out);
    const std::string s = out.str();
    HvCommBuffer g = Buffer(reply(std::vector<uint8_t>(s.begin(), s.end())));
    auto* ok = static_cast<HvGameInfoReply*>(
        HvGameInfoReply::Create(HvSender::kAddress, new HvAddress(HvAddress::kUdp, "127.0.0.1", 5), &g));
    ASSERT_NE(ok, nullptr);
    ASSERT_TRUE(ok->IsValid());
    EXPECT_EQ(ok->GetInfo()->mMaxPlayers, 9u);
    delete ok;
}
