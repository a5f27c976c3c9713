/*
 * Checks the byte form of a message against hand-built bytes, and the rules for its recipients,
 * parameters and references. The form starts with six bytes for id, time and parameter count; the
 * parameters follow, led by a two-byte type id. On bad input the reader logs a line and throws,
 * but the message keeps the parameters read so far. Reference counts and pool counts show who
 * still holds a message or a value.
 */
#include "framework/HvGameMessage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/HvFileException.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessageQueue.h"
#include "framework/HvTypedValue.h"
#include "FrameworkTestEnv.h"
#include "LogCapture.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string Str(const Bytes& b)
{
    // Built from the range and not as a C string, because the bytes contain zeros.
    return std::string(b.begin(), b.end());
}

Bytes WriteBytes(const HvGameMessage& m)
{
    std::ostringstream out;
    m.Write(out);
    const std::string s = out.str();
    return Bytes(s.begin(), s.end());
}

class HvGameMessageTest : public ::testing::Test {
protected:
    // Create takes its time stamp from the clock and the local player from the rules, so the
    // environment must stand before a test makes a message.
    FrameworkTestEnv env;
};

// Message 90 at 12.5 s with HvBool true, HvShort -2 and HvStr "ab" (capacity 3).
const Bytes kFixture = {
    0x5A, 0x00,                                     // id 90
    0x0C, 0x00,                                     // 12 whole seconds
    0x80,                                           // + 128/256
    0x03,                                           // three parameters
    0x01, 0x00, 0x01,                               // HvBool true
    0x06, 0x00, 0xFE, 0xFF,                         // HvShort -2
    0x11, 0x00, 0x03, 0x00, 0x00, 0x00, 'a', 'b', 0 // HvStr, capacity 3
};

TEST_F(HvGameMessageTest, StreamFormMatchesTheHandBuiltFixture)
{
    HvGameMessage* m = HvGameMessage::Create(90);
    m->SetTimeStamp(12.5f);
    m->AddParam(HvBool::Create(true));
    m->AddParam(HvShort::Create(-2));
    HvStr* s = HvStr::Create();
    // The three bytes include the terminator. The stream form stores the capacity, 3, and not the
    // two visible characters.
    std::memcpy(s->value.AllocBuffer(3), "ab", 3);
    m->AddParam(s);
    EXPECT_EQ(WriteBytes(*m), kFixture);
    m->Release();

    HvGameMessage* back = HvGameMessage::Create(0);
    std::istringstream in(Str(kFixture));
    back->Read(in);
    EXPECT_EQ(back->GetId(), 90);
    EXPECT_FLOAT_EQ(back->GetTimeStamp(), 12.5f);
    ASSERT_EQ(back->GetParamCount(), 3);
    EXPECT_TRUE(back->GetParam(0)->AsBool());
    EXPECT_EQ(back->GetParam(1)->AsShort(), -2);
    EXPECT_STREQ(back->GetParam(2)->AsStr(), "ab");
    EXPECT_EQ(back->GetParam(3), nullptr);
    EXPECT_EQ(WriteBytes(*back), kFixture);
    back->Release();
}

TEST_F(HvGameMessageTest, TimeStampTravelsAsWholeSecondsAndSixteenthsOfASecond)
{
    // Seconds are kept modulo 65536, with a fraction in 256ths. For 70000.25, 70000 - 65536 = 4464
    // = 0x1170 and 0.25 * 256 = 64 = 0x40, so 4464.25 reads back. A negative time is written as
    // zero.
    struct Row {
        float stamp;
        Bytes bytes;
        float readBack;
    } rows[] = {
        {12.5f, {0x0C, 0x00, 0x80}, 12.5f},
        {1.0f / 256, {0x00, 0x00, 0x01}, 1.0f / 256},
        {70000.25f, {0x70, 0x11, 0x40}, 4464.25f},
        {65535.99f, {0xFF, 0xFF, 0xFD}, 65535.0f + 253.0f / 256},
        {-3.0f, {0x00, 0x00, 0x00}, 0.0f},
    };
    for (const Row& r : rows) {
        HvGameMessage* m = HvGameMessage::Create(1);
        m->SetTimeStamp(r.stamp);
        const Bytes b = WriteBytes(*m);
        ASSERT_EQ(b.size(), 6u);
        // Bytes 2 to 4 hold the time; the id stands before them and the parameter count after.
        EXPECT_EQ(Bytes(b.begin() + 2, b.begin() + 5), r.bytes) << r.stamp;
        std::istringstream in(Str(b));
        m->Read(in);
        EXPECT_FLOAT_EQ(m->GetTimeStamp(), r.readBack) << r.stamp;
        m->Release();
    }
}

TEST_F(HvGameMessageTest, ReaderRefusesBadInputWithALogLineAndKeepsWhatItRead)
{
    // Ids are little-endian: 0x04, 0x02 is 516, one past the last valid id. paramsKept counts what
    // was read before the failure; in the second row the HvUChar 7 stays and type 2 is refused.
    struct Row {
        const char* name;
        Bytes bytes;
        const char* logLine;
        int paramsKept;
    } rows[] = {
        {"id past the table", {0x04, 0x02, 0, 0, 0, 0}, "HvGameMessage: Message id out of range 516\n", 0},
        {"second parameter of type 2",
         {0x5A, 0, 0, 0, 0, 2, 0x05, 0x00, 0x07, 0x02, 0x00, 0xAA},
         "HvGameMessage: Could not create object for id 2\n", 1},
        {"pointer from the wire", {0x5A, 0, 0, 0, 0, 1, 0x13, 0x00}, "Could not create object for id 19\n", 0},
        {"short header", {0x5A, 0, 0}, "Stream ended inside the header", 0},
        {"short value", {0x5A, 0, 0, 0, 0, 1, 0x08, 0x00, 0x01, 0x02}, "Could not read parameter of type id 8\n", 0},
        {"fewer parameters than counted", {0x5A, 0, 0, 0, 0, 3, 0x05, 0x00, 0x07}, "Stream ended before parameter 1\n", 1},
    };
    LogCapture capture;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Cleared for each row, or a line logged by an earlier one could satisfy the search below.
        LogCapture::Text().clear();
        HvGameMessage* m = HvGameMessage::Create(0);
        std::istringstream in(Str(r.bytes));
        EXPECT_THROW(m->Read(in), HvFileException);
        EXPECT_NE(LogCapture::Text().find(r.logLine), std::string::npos) << LogCapture::Text();
        EXPECT_EQ(m->GetParamCount(), r.paramsKept);
        if (r.paramsKept) {
            EXPECT_EQ(m->GetParam(0)->AsUChar(), 7);
        }
        m->Release();
    }
}

// Message 90 holding one message 90 as its parameter, depth times over.
Bytes Nested(int depth)
{
    // A six-byte header with time zero, then type id 27 and the inner message. A level adds eight
    // bytes, so Nested(0) has 6 bytes and Nested(7) has 62.
    Bytes b = {0x5A, 0x00, 0x00, 0x00, 0x00, static_cast<uint8_t>(depth > 0 ? 1 : 0)};
    if (depth > 0) {
        b.push_back(27);
        b.push_back(0);
        const Bytes inner = Nested(depth - 1);
        b.insert(b.end(), inner.begin(), inner.end());
    }
    return b;
}

TEST_F(HvGameMessageTest, MessagesNestAsParametersOnlyEightDeep)
{
    LogCapture capture;
    HvGameMessage* m = HvGameMessage::Create(0);
    // Nested(7) is eight messages counting the outermost, the full depth. Without a limit, another
    // eight bytes of input would buy one more level.
    std::istringstream ok(Str(Nested(7)));
    m->Read(ok);
    ASSERT_EQ(m->GetParamCount(), 1);
    EXPECT_EQ(m->GetParam(0)->GetTypeId(), HvGameMessage::kTypeId);
    EXPECT_EQ(WriteBytes(*m), Nested(7));
    m->Release();

    m = HvGameMessage::Create(0);
    std::istringstream tooDeep(Str(Nested(100)));
    EXPECT_THROW(m->Read(tooDeep), HvFileException);
    EXPECT_NE(LogCapture::Text().find("Messages nested deeper than 8"), std::string::npos);
    m->Release();
}

TEST_F(HvGameMessageTest, CreateStampsTheGameTimeAndAddressesTheLocalPlayer)
{
    HvClock* clock = HvClock::GetInstance();
    clock->gameTime = 3.25f;
    env.rules->SetLocalPlayer(5);
    HvGameMessage* m = HvGameMessage::Create(90);
    EXPECT_EQ(m->GetId(), 90);
    EXPECT_EQ(m->GetTimeStamp(), 3.25f);
    EXPECT_EQ(m->GetSender(), 5);
    EXPECT_EQ(m->GetRecipients(), uint64_t(1) << 5);
    EXPECT_TRUE(m->IsForLocal());
    EXPECT_FALSE(m->HasRemoteRecipients());
    EXPECT_FALSE(m->IsRouted());
    EXPECT_EQ(m->GetParamCount(), 0);
    m->Release();
    // Gives back the reference that GetInstance handed out.
    clock->Release();
}

TEST_F(HvGameMessageTest, RecipientOperations)
{
    // Player 2 is the server; this peer is player 7, an ordinary member of group 1.
    env.rules->SetLocalPlayer(7);
    env.rules->SetGroupPlayer(2, 1);
    // The arguments are player, group, relation. Player 0 is already in relation 1 of group 1, so
    // that relation will hold players 0, 2 and 7, and relation 3 player 7 alone.
    env.rules->AddToMask(2, 1, 1);
    env.rules->AddToMask(7, 1, 1);
    env.rules->AddToMask(7, 1, 3);
    HvGameMessage* m = HvGameMessage::Create(1);

    m->SetRecipient(-1);
    EXPECT_EQ(m->GetRecipients(), 0u);
    EXPECT_FALSE(m->IsForLocal());
    m->AddRecipient(64);
    m->AddRecipient(-3);
    EXPECT_EQ(m->GetRecipients(), 0u) << "indices outside 0..63 name no bit";
    m->AddRecipient(63);
    m->AddServerRecipient();
    EXPECT_EQ(m->GetRecipients(), (uint64_t(1) << 63) | 4u);
    EXPECT_TRUE(m->HasRemoteRecipients());
    // Players 0, 2 and 7 without the excepted 2 leave bits 0 and 7; taking out the local player 7
    // then leaves bit 0.
    m->SetRecipientsRelation1Except(1, 2);
    EXPECT_EQ(m->GetRecipients(), (uint64_t(1) << 7) | 1u);
    m->RemoveLocalRecipient();
    EXPECT_EQ(m->GetRecipients(), 1u);
    // Player 2 is in this relation through SetGroupPlayer; no AddToMask above put it there.
    m->SetRecipientsRelation2(1);
    EXPECT_EQ(m->GetRecipients(), 4u);
    m->SetRecipientsRelation3(1);
    EXPECT_EQ(m->GetRecipients(), uint64_t(1) << 7);
    m->SetRecipientsRelation0(9);
    EXPECT_EQ(m->GetRecipients(), 0u) << "no group 9";

    m->SetRecipients(0x0000000100000002ull);
    std::ostringstream out;
    m->WriteRecipients(out);
    // The upper 32 bits go first, and within each half the lowest byte: 1 as 01 00 00 00, then 2
    // as 02 00 00 00. The explicit length keeps the zero bytes in the expected string.
    EXPECT_EQ(out.str(), std::string("\x01\x00\x00\x00\x02\x00\x00\x00", 8));
    m->SetRecipients(0);
    std::istringstream in(out.str());
    EXPECT_TRUE(m->ReadRecipients(in));
    EXPECT_EQ(m->GetRecipients(), 0x0000000100000002ull);
    std::istringstream shortIn(std::string("\x01\x02", 2));
    // Two bytes of the eight are there: the read fails and the old set stays whole.
    EXPECT_FALSE(m->ReadRecipients(shortIn));
    EXPECT_EQ(m->GetRecipients(), 0x0000000100000002ull);
    m->Release();
}

TEST_F(HvGameMessageTest, SharedParametersOutliveTheMessageAndReturnWithTheLastHolder)
{
    HvGameMessage* a = HvGameMessage::Create(1);
    HvInt* shared = HvInt::Create(11);
    a->AddParam(shared);
    HvGameMessage* b = HvGameMessage::Create(2);
    // AddParam took over the reference from Create, so shared stood at 1. AppendParams adds a
    // reference to the same object instead of copying the value.
    b->AppendParams(*a);
    EXPECT_EQ(shared->GetRefCount(), 2u);
    a->Release();
    EXPECT_EQ(shared->GetRefCount(), 1u);
    EXPECT_EQ(b->GetParam(0)->AsInt(), 11);

    const int32_t freeValues = HvInt::Pool().FreeCount();
    const int32_t freeMessages = HvGameMessage::Pool().FreeCount();
    b->Release();
    EXPECT_EQ(HvInt::Pool().FreeCount(), freeValues + 1);
    EXPECT_EQ(HvGameMessage::Pool().FreeCount(), freeMessages + 1);
}

// A message holds any number of parameters; its stream form counts them in
// one byte and writes the first (count mod 256), so it always reads back.
TEST_F(HvGameMessageTest, MoreThan255ParametersAreHeldAndTheStreamFormWritesCountMod256)
{
    // 300 mod 256 is 44, so the first 44 parameters are written; 256 gives 0 and a bare header. An
    // HvUChar takes three bytes, two for its type id and one for the value, hence 6 + 44 * 3 =
    // 138.
    const struct {
        int32_t held;
        uint8_t written;
    } rows[] = {{255, 255}, {256, 0}, {300, 44}, {513, 1}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.held);
        HvGameMessage* m = HvGameMessage::Create(3);
        for (int i = 0; i < r.held; ++i) ASSERT_TRUE(m->AddParam(HvUChar::Create(static_cast<uint8_t>(i))));
        EXPECT_EQ(m->GetParamCount(), r.held);
        EXPECT_EQ(m->GetParam(r.held - 1)->AsUChar(), uint8_t(r.held - 1));
        const Bytes b = WriteBytes(*m);
        EXPECT_EQ(b[5], r.written);
        EXPECT_EQ(b.size(), 6u + r.written * 3u);
        m->Release();
    }
    HvGameMessage* m = HvGameMessage::Create(3);
    // AddParam uses up a reference even when it refuses, so one is added first. The count then
    // ends at 1, which the Release below gives back.
    m->AddRef();
    EXPECT_FALSE(m->AddParam(m)) << "a message is never its own parameter";
    EXPECT_EQ(m->GetRefCount(), 1u);
    m->Release();
}

TEST_F(HvGameMessageTest, ParamU32WidensEveryIntegerKind)
{
    HvGameMessage* m = HvGameMessage::Create(4);
    m->AddParam(HvBool::Create(true));
    m->AddParam(HvChar::Create(-3));
    m->AddParam(HvUChar::Create(200));
    m->AddParam(HvShort::Create(-2));
    m->AddParam(HvUShort::Create(65000));
    m->AddParam(HvInt::Create(-1));
    m->AddParam(HvUInt::Create(0x80000000u));
    m->AddParam(HvLong::Create(7));
    m->AddParam(HvULong::Create(9));
    m->AddParam(HvFloat::Create(2.5f));
    // Signed values are sign-extended: the HvChar -3 becomes 0xFFFFFFFD. An HvFloat is not
    // converted and gives 0, the same answer as an absent parameter, so a 0 alone does not tell
    // these cases apart.
    const uint32_t expected[] = {1u, 0xFFFFFFFDu, 200u, 0xFFFFFFFEu, 65000u, 0xFFFFFFFFu, 0x80000000u, 7u, 9u, 0u};
    for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(m->GetParamU32(i), expected[i]) << "parameter " << i;
    EXPECT_EQ(m->GetParamU32(10), 0u) << "absent";
    m->Release();
}

TEST_F(HvGameMessageTest, QueueIsFirstInFirstOutAndHoldsItsOwnReference)
{
    LogCapture capture;
    HvGameMessageQueue queue;
    EXPECT_EQ(queue.Pop(), nullptr);
    EXPECT_FALSE(queue.Push(nullptr));
    HvGameMessage* a = HvGameMessage::Create(1);
    HvGameMessage* b = HvGameMessage::Create(2);
    EXPECT_TRUE(queue.Push(a));
    EXPECT_TRUE(queue.Push(b));
    EXPECT_FALSE(queue.Push(a)) << "a message sits in one queue at a time";
    // The refused push added no reference: these two are the creator's and the queue's.
    EXPECT_EQ(a->GetRefCount(), 2u);
    EXPECT_EQ(queue.Count(), 2);
    EXPECT_EQ(queue.Pop(), a);
    // Pop gave up the queue's reference, so the returned pointer now rests on the creator's own.
    EXPECT_EQ(a->GetRefCount(), 1u);
    EXPECT_EQ(queue.Pop(), b);
    EXPECT_EQ(queue.Pop(), nullptr);
    EXPECT_TRUE(queue.IsEmpty());

    // Clear drops the queue's reference, the last one here.
    const int32_t freeBefore = HvGameMessage::Pool().FreeCount();
    queue.Push(a);
    a->Release();
    queue.Clear();
    EXPECT_EQ(HvGameMessage::Pool().FreeCount(), freeBefore + 1);
    b->Release();
}

} // namespace
