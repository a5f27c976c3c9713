#include "Ossary/CMessage.h"

#include <gtest/gtest.h>

#include <memory>

#include "ByteFixture.h"
#include "Ossary/Messages.h"

namespace {

std::vector<uint8_t> ByteForm(CMessage& m)
{
    CByteArray out;
    m.SerializeToByteArray(out);
    return out.Vector();
}

TEST(CMessage, DefaultMessageIsTypeOneInEightBytes)
{
    CMessage m;
    EXPECT_EQ(m.GetMessageType(), 1);
    const auto bytes = ByteForm(m);
    ByteFixture want;
    want.U32(1).U32(m.GetTimestamp().GetTime());
    EXPECT_EQ(bytes, want.Data());
}

// The counted-text length forms: 1 byte below 255, 0xFF + 2 bytes below
// 0xFFFE, else 0xFF, 0xFFFF and 4 bytes.
TEST(CMessage, TextLengthForms)
{
    struct Row {
        size_t length;
        std::vector<uint8_t> prefix;
    } rows[] = {
        {0, {0x00}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {0xFFFD, {0xFF, 0xFD, 0xFF}},
        {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
    };
    for (const Row& row : rows) {
        CMessageTqIRCInStatus m{CString(std::string(row.length, 'x'))};
        const auto bytes = ByteForm(m);
        ASSERT_EQ(bytes.size(), 8 + row.prefix.size() + row.length) << row.length;
        EXPECT_TRUE(std::equal(row.prefix.begin(), row.prefix.end(), bytes.begin() + 8)) << row.length;
        // Read back through the factory.
        std::unique_ptr<CMessage> copy(m.CreateCopy());
        EXPECT_EQ(static_cast<CMessageTqIRCInStatus&>(*copy).GetMessage().GetLength(), int(row.length));
    }
}

TEST(CMessage, ByteArrayCountForms)
{
    struct Row {
        size_t count;
        std::vector<uint8_t> prefix;
    } rows[] = {
        {0, {0x00, 0x00}},
        {3, {0x03, 0x00}},
        {0xFFFE, {0xFE, 0xFF}},
        {0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {70000, {0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
    };
    for (const Row& row : rows) {
        CByteArray data;
        for (size_t i = 0; i < row.count; ++i) data.Add(BYTE(i * 7));
        CMessageTqNetInGameData m(5, data, 6);
        const auto bytes = ByteForm(m);
        ASSERT_EQ(bytes.size(), 8 + row.prefix.size() + row.count + 8) << row.count;
        EXPECT_TRUE(std::equal(row.prefix.begin(), row.prefix.end(), bytes.begin() + 8)) << row.count;
        std::unique_ptr<CMessage> copy(m.CreateCopy());
        auto& c = static_cast<CMessageTqNetInGameData&>(*copy);
        EXPECT_EQ(c.GetData()->Vector(), data.Vector());
        EXPECT_EQ(c.GetGroupId(), 5);
        EXPECT_EQ(c.GetLobbySrvId(), 6);
    }
}

TEST(CMessage, WritingIntoALongerArrayKeepsItsTail)
{
    CMessageTqAUEndOfDownload m(7);
    CByteArray out;
    for (int i = 0; i < 20; ++i) out.Add(0xEE);
    m.SerializeToByteArray(out);
    ASSERT_EQ(out.GetSize(), 20);
    ByteFixture head;
    head.U32(125).U32(m.GetTimestamp().GetTime()).U32(7);
    EXPECT_TRUE(std::equal(head.Data().begin(), head.Data().end(), out.GetData()));
    for (int i = 12; i < 20; ++i) EXPECT_EQ(out[i], 0xEE);
}

TEST(CMessage, ReadingFromBytesKeepsTheirTimeStampAndType)
{
    ByteFixture f;
    f.U32(125).U32(12345).U32(99);
    CByteArray in = f.Array();
    CMessageTqAUEndOfDownload m;
    m.SerializeFromByteArray(in);
    EXPECT_EQ(BytesOf(in), f.Data()); // the input is unchanged
    EXPECT_EQ(m.GetMessageType(), 125);
    EXPECT_EQ(m.GetTimestamp().GetTime(), 12345u);
    std::unique_ptr<CMessage> copy(m.CreateCopy());
    EXPECT_EQ(copy->GetTimestamp().GetTime(), 12345u);
    EXPECT_EQ(copy->GetMessageType(), 125);
    EXPECT_EQ(static_cast<CMessageTqAUEndOfDownload&>(*copy).getId(), 99);
}

TEST(CMessage, ShortByteFormThrowsAndLeavesTheInputAlone)
{
    ByteFixture f;
    f.U32(25).U32(1000).U8(38).U16(0); // reason cut after 2 of its 4 bytes
    CByteArray in = f.Array();
    CMessage* made = static_cast<CMessage*>(RUNTIME_CLASS(CMessageTqNetInLogin)->CreateObject());
    std::unique_ptr<CMessage> m(made);
    EXPECT_THROW(m->SerializeFromByteArray(in), CArchiveException);
    EXPECT_EQ(BytesOf(in), f.Data());
    auto& login = static_cast<CMessageTqNetInLogin&>(*m);
    EXPECT_EQ(login.GetMessageType(), 25); // the fields read before the end stay
    EXPECT_EQ(login.GetResult(), 38);
}

TEST(CMessage, ByteFormOfAnotherTypeIsRefused)
{
    struct Row {
        uint32_t type;
        bool accepted;
    } rows[] = {{25, true}, {1, true}, {26, false}, {0, false}, {0xFFFFFFFF, false}};
    for (const Row& row : rows) {
        ByteFixture f;
        f.U32(row.type).U32(0).U8(38).U32(0);
        CByteArray in = f.Array();
        std::unique_ptr<CObject> m(RUNTIME_CLASS(CMessageTqNetInLogin)->CreateObject());
        auto* msg = static_cast<CMessage*>(m.get());
        if (row.accepted)
            EXPECT_NO_THROW(msg->SerializeFromByteArray(in)) << row.type;
        else
            EXPECT_THROW(msg->SerializeFromByteArray(in), CArchiveException) << row.type;
    }
}

TEST(CMessage, TextLongerThanTheBytesLeftIsRefusedBeforeAllocating)
{
    ByteFixture f;
    f.U32(98).U32(0).Raw({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}).Raw({'a', 'b'});
    CByteArray in = f.Array();
    std::unique_ptr<CObject> m(RUNTIME_CLASS(CMessageTqIRCInStatus)->CreateObject());
    EXPECT_THROW(static_cast<CMessage*>(m.get())->SerializeFromByteArray(in), CArchiveException);
}

} // namespace
