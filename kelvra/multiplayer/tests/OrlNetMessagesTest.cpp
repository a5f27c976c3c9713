// The replicated message family: wire bytes, quantisation, the place flag of
// 408, bulk data, refusals of short or unknown payloads, and which ports take
// which ids.
#include "multiplayer/OrlNetMessages.h"

#include <gtest/gtest.h>

#include <vector>

#include "../../net/tests/SessionTestEnv.h"
#include "data/GunFile.h"
#include "framework/HvTypedValue.h"
#include "multiplayer/OrlConnections.h"

using sessiontest::Buffer;
using sessiontest::Bytes;
using sessiontest::Env;

namespace {

// Sends a message through one carrier of class Net and reads the bytes back with a second one. The
// result is null when the reader refuses them; otherwise the caller owns one reference and has to
// release it.
template <class Net>
HvGameMessage* RoundTrip(HvGameMessage* sent, std::vector<uint8_t>* wire = nullptr)
{
    Net out;
    out.SetGameMessage(sent);
    const std::vector<uint8_t> bytes = Bytes(out);
    // Copied out before the decoding, so a caller still has the bytes when the reader refuses
    // them.
    if (wire) *wire = bytes;
    HvCommBuffer b = Buffer(bytes);
    Net in(0, &b);
    if (!in.IsValid() || !in.GetGameMessage()) return nullptr;
    HvGameMessage* m = in.GetGameMessage();
    // The reader is a local that dies on return, so the message needs a reference of its own to
    // outlive it.
    m->AddRef();
    return m;
}

const float* F3(HvGameMessage* m, int n)
{
    return m->GetParam(n)->AsFloat3();
}

} // namespace

TEST(OrlNetMessages, IdentitiesAndGoldenBytes)
{
    Env env;
    int32_t count = 0;
    const OrlNetMessages::Identity* table = OrlNetMessages::Table(count);
    // Fatal on a mismatch, because the loop below uses count to index order, which has twelve
    // entries.
    ASSERT_EQ(count, 12);
    // The registration order of the creators.
    const uint16_t order[] = {63, 69, 96, 140, 97, 98, 99, 100, 101, 102, 103, 104};
    for (int32_t i = 0; i < count; ++i) {
        EXPECT_EQ(table[i].typeCode, order[i]);
        // The net id must lead back to the game message id: the bytes C7 0B further down are net
        // id 3015, which stands for 414.
        EXPECT_EQ(OrlNetMessage::GameMessageIdOf(table[i].netId), table[i].gameMessageId);
        HvObject* o = table[i].createObject();
        EXPECT_EQ(o->GetTypeId(), table[i].typeCode);
        o->Release();
    }

    // 414 and 415: one 4-byte value; only the id tells them apart.
    HvGameMessage* m = HvGameMessage::Create(414);
    m->AddParam(HvLong::Create(0x01020304));
    OrlNetMessage414 a;
    a.SetGameMessage(m);
    OrlNetMessage415 b;
    // Both carriers get the very same message with id 414. The second still writes its own net id,
    // so the id on the wire comes from the carrier's class and not from the message it holds.
    b.SetGameMessage(m);
    // Net id and payload length come first, two bytes each with the low byte in front, and the
    // length leaves out these four bytes. The value follows in the same byte order, so 0x01020304
    // reads 4, 3, 2, 1.
    EXPECT_EQ(Bytes(a), (std::vector<uint8_t>{0xC7, 0x0B, 4, 0, 4, 3, 2, 1}));
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{0xC8, 0x0B, 4, 0, 4, 3, 2, 1}));
    m->Release();

    // 386: packed ids (0 is one flag byte; top byte 1 is flag 8 then 1).
    for (auto [id, want] : {std::pair<int32_t, std::vector<uint8_t>>{0, {0}}, {0x01000000, {8, 1}}}) {
        HvGameMessage* e = HvGameMessage::Create(386);
        e->AddParam(HvLong::Create(id));
        e->AddParam(HvChar::Create(int8_t{-2}));
        e->AddParam(HvFloat3::Create(HvVector3(0.0f, 0.0f, 1.0f)));
        OrlNetMessage386 n;
        n.SetGameMessage(e);
        // The 9 is one byte for the char and eight for the direction, so the length is 10 with id
        // 0 and 11 with id 0x01000000.
        std::vector<uint8_t> expected = {0xC6, 0x0B, static_cast<uint8_t>(want.size() + 9), 0};
        expected.insert(expected.end(), want.begin(), want.end());
        // The char -2 as a single byte in two's complement.
        expected.push_back(0xFE);
        // (0, 0, +1) packs as x + 10 = 10.0f, y = 0.
        for (uint8_t byte : {0x00, 0x00, 0x20, 0x41, 0x00, 0x00, 0x00, 0x00}) expected.push_back(byte);
        EXPECT_EQ(Bytes(n), expected);
        e->Release();
    }
}

// Vector components of 327 travel as signed 16-bit counts of 1/64, with the fraction cut off
// toward zero. The inputs are picked to show the wrap, the cut on either side of zero, and values
// that survive exactly.
TEST(OrlNetMessages, HumanStateQuantisesAndDropsTheAlternateFlag)
{
    Env env;
    HvGameMessage* m = HvGameMessage::Create(327);
    m->SetTimeStamp(2.5f);
    m->AddParam(HvLong::Create(77));
    m->AddParam(HvBool::Create(true));
    m->AddParam(HvFloat3::Create(HvVector3(600.0f, 1.999f, -0.01f)));
    m->AddParam(HvFloat3::Create(HvVector3(0.5f, -63.0f, 0.001f)));
    m->AddParam(HvFloat::Create(3.14159265f));
    m->AddParam(HvFloat::Create(0.0f));
    // The largest 16-bit value here, and 200 and -5 after it, show that the integers keep their
    // full range and sign while the floats lose precision.
    m->AddParam(HvUShort::Create(uint16_t{65535}));
    m->AddParam(HvUChar::Create(uint8_t{200}));
    m->AddParam(HvChar::Create(int8_t{-5}));
    m->AddParam(HvFloat::Create(1.0f));
    m->AddParam(HvUShort::Create(uint16_t{7}));
    m->AddParam(HvUChar::Create(uint8_t{9}));
    OrlNetMessage327 sending;
    sending.SetGameMessage(m);
    EXPECT_TRUE(sending.SendsUnreliably());

    std::vector<uint8_t> wire;
    HvGameMessage* r = RoundTrip<OrlNetMessage327>(m, &wire);
    ASSERT_NE(r, nullptr);
    // id, block length, 3 time bytes, 1+1 packed, 6 + 6 vectors, 2 angles,
    // 2 + 1 + 1, an angle, 2 + 1.
    EXPECT_EQ(wire.size(), 4u + 3 + 2 + 12 + 2 + 4 + 1 + 3);
    EXPECT_EQ(r->GetId(), 327);
    EXPECT_FLOAT_EQ(r->GetTimeStamp(), 2.5f);
    ASSERT_EQ(r->GetParamCount(), 12);
    EXPECT_EQ(r->GetParam(0)->AsLong(), 77);
    // Sent as true, but read back as false.
    EXPECT_FALSE(r->GetParam(1)->AsBool());
    // 600 * 64 is 38400, which as a signed 16-bit number is 38400 - 65536 = -27136, and -27136 /
    // 64 is -424. A coordinate outside -512 to just under 512 wraps and is not clamped.
    EXPECT_FLOAT_EQ(F3(r, 2)[0], -424.0f); // 38400 wraps in 16 bits
    // 1.999 * 64 is 127.936, cut to 127, and 127 / 64 is 1.984375. Rounding to the nearest step
    // would give 2.0.
    EXPECT_FLOAT_EQ(F3(r, 2)[1], 1.984375f);
    // -0.01 * 64 is -0.64, which is cut to 0; rounding down would give -1/64 instead.
    EXPECT_FLOAT_EQ(F3(r, 2)[2], 0.0f);
    EXPECT_FLOAT_EQ(F3(r, 3)[0], 0.5f);
    EXPECT_FLOAT_EQ(F3(r, 3)[1], -63.0f);
    EXPECT_FLOAT_EQ(F3(r, 3)[2], 0.0f);
    EXPECT_EQ(r->GetParam(6)->AsUShort(), 65535);
    EXPECT_EQ(r->GetParam(7)->AsUChar(), 200);
    EXPECT_EQ(r->GetParam(8)->AsChar(), -5);
    EXPECT_EQ(r->GetParam(10)->AsUShort(), 7);
    EXPECT_EQ(r->GetParam(11)->AsUChar(), 9);
    r->Release();
    m->Release();

    // Other classes always ask for the reliable form.
    HvGameMessage* e = HvGameMessage::Create(409);
    e->AddParam(HvLong::Create(1));
    e->AddParam(HvBool::Create(true));
    OrlNetMessage409 event;
    event.SetGameMessage(e);
    EXPECT_FALSE(event.SendsUnreliably());
    e->Release();
}

TEST(OrlNetMessages, VehicleEventAndTheEventPlaceFlag)
{
    Env env;
    HvGameMessage* v = HvGameMessage::Create(332);
    v->AddParam(HvLong::Create(0x1234));
    v->AddParam(HvBool::Create(false));
    // Six shorts fill the indexes 2 to 7, four unsigned bytes 8 to 11, three more shorts 12 to 14,
    // and the char is 15. The checks below read the last value of each run, so a field lost or
    // doubled inside a run would show.
    for (int i = 0; i < 6; ++i) v->AddParam(HvShort::Create(static_cast<int16_t>(-100 * i)));
    for (int i = 0; i < 4; ++i) v->AddParam(HvUChar::Create(static_cast<uint8_t>(250 + i)));
    for (int i = 0; i < 3; ++i) v->AddParam(HvShort::Create(static_cast<int16_t>(i + 1)));
    v->AddParam(HvChar::Create(int8_t{-1}));
    HvGameMessage* rv = RoundTrip<OrlNetMessage332>(v);
    ASSERT_NE(rv, nullptr);
    ASSERT_EQ(rv->GetParamCount(), 16);
    EXPECT_EQ(rv->GetParam(7)->AsShort(), -500);
    // 250 + 3. Being above 127, it would come back negative if the byte were read as signed.
    EXPECT_EQ(rv->GetParam(11)->AsUChar(), 253);
    EXPECT_EQ(rv->GetParam(14)->AsShort(), 3);
    EXPECT_EQ(rv->GetParam(15)->AsChar(), -1);
    rv->Release();
    v->Release();

    // No object manager: the object of P3 is unknown (type 0), so the place
    // travels and the message arrives with seven parameters.
    HvGameMessage* e = HvGameMessage::Create(408);
    e->AddParam(HvLong::Create(5));
    e->AddParam(HvChar::Create(int8_t{2}));
    // A direction has to be of unit length (0.36 + 0.64 = 1), because just x and y travel and the
    // reader works out the size of z from them. The negative z tests the other sign marker than
    // the (0, 0, 1) of 386.
    e->AddParam(HvFloat3::Create(HvVector3(0.6f, 0.0f, -0.8f)));
    e->AddParam(HvLong::Create(44));
    e->AddParam(HvULong::Create(0xFFFFFFFFu));
    e->AddParam(HvFloat3::Create(HvVector3(10.0f, 20.5f, -3.0f)));
    e->AddParam(HvFloat3::Create(HvVector3(1.0f, 0.0f, 0.0f)));
    HvGameMessage* re = RoundTrip<OrlNetMessage408>(e);
    ASSERT_NE(re, nullptr);
    ASSERT_EQ(re->GetParamCount(), 7);
    // Compared with a tolerance since z is recomputed, while the place below is expected back as
    // sent.
    EXPECT_NEAR(F3(re, 2)[2], -0.8f, 1e-5f); // z < 0 travels as the offset on y
    EXPECT_EQ(re->GetParam(4)->AsULong(), 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(F3(re, 5)[1], 20.5f);
    re->Release();
    e->Release();
}

TEST(OrlNetMessages, BulkDataRebuildsTheInnerMessage)
{
    Env env;
    // The reader builds records from the type code in the payload, and a code with no creator is
    // refused, so the class has to be registered before the round trip.
    HvClassUtils::GetInstance()->Register(GunFile::kTypeId, &GunFile::Create);
    HvGameMessage* m = HvGameMessage::Create(362);
    m->SetTimeStamp(1.0f);
    // The first two parameters are the header: the id of the inner message and the type code of
    // its records. They are used up on the way, so the receiver sees message 360 with two records
    // and not 362 with four parameters.
    m->AddParam(HvUShort::Create(uint16_t{360}));
    m->AddParam(HvUShort::Create(GunFile::kTypeId));
    for (const char* name : {"m4.gun", "mp5.gun"}) {
        auto* gun = static_cast<GunFile*>(GunFile::Create());
        gun->name = HvFileName(name);
        gun->magazineCapacity = 30;
        m->AddParam(gun);
    }
    HvGameMessage* r = RoundTrip<OrlNetMessage362>(m);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetId(), 360);
    EXPECT_FLOAT_EQ(r->GetTimeStamp(), 1.0f);
    ASSERT_EQ(r->GetParamCount(), 2);
    ASSERT_EQ(r->GetParam(1)->GetTypeId(), GunFile::kTypeId);
    // Reading the second record proves that the first was consumed to its exact end; a wrong
    // length there would have shifted this one.
    const auto* second = static_cast<const GunFile*>(r->GetParam(1));
    EXPECT_EQ(second->name, HvString("mp5.gun"));
    EXPECT_EQ(second->magazineCapacity, 30);
    r->Release();
    m->Release();

    // No records: a count of 0 and an empty message with the inner id.
    HvGameMessage* empty = HvGameMessage::Create(362);
    empty->AddParam(HvUShort::Create(uint16_t{360}));
    empty->AddParam(HvUShort::Create(GunFile::kTypeId));
    std::vector<uint8_t> wire;
    HvGameMessage* re = RoundTrip<OrlNetMessage362>(empty, &wire);
    ASSERT_NE(re, nullptr);
    EXPECT_EQ(re->GetId(), 360);
    EXPECT_EQ(re->GetParamCount(), 0);
    // The payload is two bytes of inner id (0x0168 is 360), one byte of type code, four of time
    // stamp and four of count, which makes 11.
    EXPECT_EQ(wire, (std::vector<uint8_t>{0xCF, 0x0B, 11, 0, 0x68, 1, 141, 0, 0, 0, 0, 0, 0, 0, 0}));
    re->Release();
    empty->Release();

    // Refused: a type code with no creator, counts the payload cannot hold (a
    // huge one too), a record cut short, and the pointer value.
    const std::vector<std::vector<uint8_t>> refused = {
        {0xCF, 0x0B, 15, 0, 0x68, 1, 0xEE, 0xEE, 0, 0, 0, 1, 0, 0, 0, 1, 2, 3, 4},
        {0xCF, 0x0B, 11, 0, 0x68, 1, HvChar::kTypeId, 0, 0, 0, 0, 0, 1, 0, 0},
        {0xCF, 0x0B, 11, 0, 0x68, 1, 141, 0, 0, 0, 0, 0xFF, 0, 0, 0},
        {0xCF, 0x0B, 19, 0, 0x68, 1, 141, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0xC0, 0x3F, 0, 0, 0, 0},
        {0xCF, 0x0B, 11, 0, 0x68, 1, 141, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F},
        {0xCF, 0x0B, 19, 0, 0x68, 1, 141, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0xC0, 0x3F, 9, 0, 0, 0},
        {0xCF, 0x0B, 19, 0, 0x68, 1, HvVoidPtr::kTypeId, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    // The length field of each row agrees with the bytes that follow it, so the refusal comes from
    // the contents. In the second row, for example, the count reads 0x100, or 256 values, with
    // nothing left behind it; in the fifth it is 0x7FFFFFFF. No partly built message may remain.
    for (const auto& bytes : refused) {
        HvCommBuffer b = Buffer(bytes);
        OrlNetMessage362 in(0, &b);
        EXPECT_FALSE(in.IsValid());
        EXPECT_EQ(in.GetGameMessage(), nullptr);
    }
}

TEST(OrlNetMessages, BulkDataTakesShortValuesAndLongCounts)
{
    Env env;
    // Short-typed values, as many as a message holds: 255 one-byte values.
    HvGameMessage* m = HvGameMessage::Create(362);
    m->AddParam(HvUShort::Create(uint16_t{360}));
    m->AddParam(HvUShort::Create(HvChar::kTypeId));
    // 253 values and the two header parameters make 255. The cast wraps above 127, so the last
    // value, 252, is sent and expected as -4.
    for (int i = 0; i < 253; ++i) m->AddParam(HvChar::Create(int8_t(i)));
    HvGameMessage* r = RoundTrip<OrlNetMessage362>(m);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->GetParamCount(), 253);
    EXPECT_EQ(r->GetParam(252)->AsChar(), int8_t(252));
    r->Release();
    m->Release();
    // A peer may send more than our own sender fits beside its two header
    // parameters: 255 two-byte values, byte by byte.
    std::vector<uint8_t> wire = {0xCF, 0x0B, 0, 0, 0x68, 1, HvShort::kTypeId, 0, 0, 0, 0, 255, 0, 0, 0};
    for (int i = 0; i < 255; ++i) {
        wire.push_back(uint8_t(i));
        wire.push_back(0);
    }
    // Filled in last, when the size is known: 11 header bytes and 255 * 2 of values are 521, or
    // 0x0209, written as 9 and 2.
    const uint16_t payload = uint16_t(wire.size() - 4);
    wire[2] = uint8_t(payload & 0xFF);
    wire[3] = uint8_t(payload >> 8);
    HvCommBuffer b = Buffer(wire);
    OrlNetMessage362 in(0, &b);
    ASSERT_TRUE(in.IsValid());
    ASSERT_NE(in.GetGameMessage(), nullptr);
    ASSERT_EQ(in.GetGameMessage()->GetParamCount(), 255);
    EXPECT_EQ(in.GetGameMessage()->GetParam(254)->AsShort(), 254);
    // The count is bounded by the payload alone: more values than a game
    // message's stream form counts, one byte each, arrive whole.
    for (const int32_t count : {256, 1000, 16000}) {
        SCOPED_TRACE(count);
        std::vector<uint8_t> many = {0xCF, 0x0B, 0, 0, 0x68, 1, HvChar::kTypeId, 0, 0, 0, 0};
        // The count takes four bytes, low byte first: 1000 is E8 03 00 00.
        for (int k = 0; k < 4; ++k) many.push_back(uint8_t(uint32_t(count) >> (8 * k)));
        // Steps of 7 give 256 different bytes before the pattern repeats, so a value read from a
        // neighbouring place would not match.
        for (int32_t i = 0; i < count; ++i) many.push_back(uint8_t(i * 7));
        // The largest case, 16000 values and 11 header bytes, is 16011 and still fits the 16-bit
        // length field.
        const size_t size = many.size() - 4;
        many[2] = uint8_t(size & 0xFF);
        many[3] = uint8_t(size >> 8);
        HvCommBuffer bulk = Buffer(many);
        OrlNetMessage362 got(0, &bulk);
        ASSERT_TRUE(got.IsValid());
        ASSERT_NE(got.GetGameMessage(), nullptr);
        ASSERT_EQ(got.GetGameMessage()->GetParamCount(), count);
        // With a count of 256 the last value is 255 * 7 = 1785, whose low byte is 249, or -7 as a
        // signed char.
        EXPECT_EQ(got.GetGameMessage()->GetParam(count - 1)->AsChar(), int8_t(uint8_t((count - 1) * 7)));
    }
    // A sender's message of 300 values travels whole as well.
    HvGameMessage* big = HvGameMessage::Create(362);
    big->AddParam(HvUShort::Create(uint16_t{360}));
    big->AddParam(HvUShort::Create(HvShort::kTypeId));
    for (int i = 0; i < 300; ++i) big->AddParam(HvShort::Create(int16_t(-i)));
    HvGameMessage* back = RoundTrip<OrlNetMessage362>(big);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->GetParamCount(), 300);
    EXPECT_EQ(back->GetParam(299)->AsShort(), -299);
    back->Release();
    big->Release();
    // A negative count gives no values.
    HvCommBuffer neg = Buffer({0xCF, 0x0B, 11, 0, 0x68, 1, HvShort::kTypeId, 0, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF});
    // The count bytes are FE FF FF FF, which is -2. Unlike a positive count that is too large,
    // this still yields a message, just without values.
    OrlNetMessage362 none(0, &neg);
    ASSERT_NE(none.GetGameMessage(), nullptr);
    EXPECT_EQ(none.GetGameMessage()->GetParamCount(), 0);
}

TEST(OrlNetMessages, BulkValuesNestedTooDeepAreRefused)
{
    Env env;
    int32_t count = 0;
    const OrlNetMessages::Identity* table = OrlNetMessages::Table(count);
    // The nested levels carry type code 140, which needs a creator in the registry like any other
    // record class. The creator comes from the table itself, so the test builds the real class.
    for (int32_t i = 0; i < count; ++i)
        if (table[i].typeCode == 140) HvClassUtils::GetInstance()->Register(140, table[i].createObject);
    // A bulk value of the bulk class itself, nested: each level is the 362
    // payload header and a count of 1.
    auto nested = [](int levels) {
        std::vector<uint8_t> body;
        for (int i = 0; i < levels; ++i) {
            // The innermost level holds a single char, the 7 added after the loop, and the outer
            // ones announce one more bulk value.
            const bool last = i == levels - 1;
            const std::vector<uint8_t> head = {0x68, 1, uint8_t(last ? HvChar::kTypeId : 140), 0, 0, 0, 0, 1, 0, 0, 0};
            body.insert(body.end(), head.begin(), head.end());
        }
        body.push_back(7);
        // Each level adds 11 bytes and the char one more: 34 bytes for 3 levels, 2201 for 200. The
        // high length byte is therefore needed, and the deep message is complete in its length and
        // refused for its depth.
        std::vector<uint8_t> wire = {0xCF, 0x0B, uint8_t(body.size() & 0xFF), uint8_t(body.size() >> 8)};
        wire.insert(wire.end(), body.begin(), body.end());
        return wire;
    };
    // Accepted, to show that nesting as such is allowed. The limit lies somewhere from 3 up to 200
    // levels, and this test does not pin it down.
    HvCommBuffer shallow = Buffer(nested(3));
    OrlNetMessage362 ok(0, &shallow);
    EXPECT_NE(ok.GetGameMessage(), nullptr);
    HvCommBuffer deep = Buffer(nested(200));
    OrlNetMessage362 refused(0, &deep);
    EXPECT_EQ(refused.GetGameMessage(), nullptr);
}

TEST(OrlNetMessages, ShortPayloadsAreRefused)
{
    Env env;
    // 416 needs 1 + 1 + 6 + 8 + 4 bytes after a packed id of 0.
    HvCommBuffer b = Buffer({0xC9, 0x0B, 5, 0, 0, 1, 2, 3, 4});
    // After the packed id just four bytes are left where 20 are needed, and the result is a
    // refusal with no message, not one with missing fields.
    OrlNetMessage416 in(0, &b);
    EXPECT_FALSE(in.IsValid());
    EXPECT_EQ(in.GetGameMessage(), nullptr);
    // Sender 253 builds nothing.
    HvCommBuffer c = Buffer({0xC7, 0x0B, 4, 0, 1, 2, 3, 4});
    // The four payload bytes are all that 414 needs, so it is the sender alone that makes Create
    // return null.
    EXPECT_EQ(OrlNetMessage414::Create(HvSender::kAddress, nullptr, &c), nullptr);
}

TEST(OrlNetMessages, PortsTakeTheirStatesIds)
{
    Env env;
    HvIPInterface ip("127.0.0.1", 0);
    OrlClientSetupConnection setup(nullptr, &ip);
    OrlClientGameConnection game(nullptr, &ip);
    OrlServerSetupConnection serverSetup(nullptr, &ip);
    OrlServerGameConnection serverGame(nullptr, &ip);
    // 3023 is the net id of 362 (bytes CF 0B), the bulk message. The client takes it during setup
    // and no longer in the game.
    EXPECT_TRUE(setup.IsRegistered(3023));
    EXPECT_FALSE(game.IsRegistered(3023));
    EXPECT_FALSE(serverGame.IsRegistered(3023));
    // These eleven ids and 3023 make twelve, as many as the table has entries. Both game ports
    // take them and neither setup port does; the id is printed on failure to tell which one went
    // wrong.
    for (uint16_t id = 3012; id <= 3022; ++id) {
        EXPECT_FALSE(setup.IsRegistered(id)) << id;
        EXPECT_TRUE(game.IsRegistered(id)) << id;
        EXPECT_FALSE(serverSetup.IsRegistered(id)) << id;
        EXPECT_TRUE(serverGame.IsRegistered(id)) << id;
    }
}
