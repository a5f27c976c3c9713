/*
 * Encodes messages, decodes them again and compares exact wire bytes, fields and text forms. A
 * frame starts with a three-byte size, most significant byte first, that counts the header too;
 * the header takes six bytes for clTqMessage and seven for clGameMessage. A clTqMessage carries a
 * serialised clDataList that is scrambled on the wire, so frames built by hand scramble their
 * payload but not their header. Decode works in the caller's buffer while DecodeCopy leaves it
 * unchanged, which is why the tests hand Decode bytes they can spare. Malformed frames and
 * messages that cannot be sent give a null result.
 */
#include "connection/clMessage.h"

#include "connection/clDataSerialize.h"
#include "connection/clScramble.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The buffer from Encode belongs to the caller and goes back through ExtAllocFree, so it is copied
// into a vector first. A failed encode becomes an empty vector, which no successful one can be,
// since a frame holds at least its header.
Bytes Encode(const clMessage& m)
{
    uint32_t n = 0;
    uint8_t* p = m.Encode(n);
    if (!p) return {};
    Bytes b(p, p + n);
    ExtAllocFree(p);
    return b;
}

ExtAlloc::string Text(const clMessage& m)
{
    ExtAlloc::string s;
    m.ToText(s);
    return s;
}

} // namespace

TEST(clTqMessage, EmptyPayloadIsTheBareHeader)
{
    clTqMessage m(58, 0x3F, 15, 0);
    const Bytes b = Encode(m);
    // size 6; kind 0, overwrite kept, priority never sent; source 15, destination 0.
    EXPECT_EQ(b, (Bytes{0x00, 0x00, 0x06, 0x20, 58, 0xF0}));
    // Decode wants writable bytes, and b is const.
    Bytes copy = b;
    std::unique_ptr<clTqMessage> back(clTqMessage::Decode(copy.data(), uint32_t(copy.size())));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->m_type, 58);
    EXPECT_EQ(back->m_flags, 0x20);
    EXPECT_EQ(back->m_source, 15);
    EXPECT_EQ(back->m_destination, 0);
    EXPECT_EQ(back->m_payload->GetCount(), 0u);

    // Source and destination share byte 5, the source in the high half. Only the low four bits of
    // each survive: 0x1F gives F and 0x2A gives A, hence 0xFA.
    clTqMessage wide(1, 0, 0x1F, 0x2A); // nibbles only
    EXPECT_EQ(Encode(wide)[5], 0xFA);
}

TEST(clTqMessage, HandBuiltFrameDecodesWithAllSixFlagBits)
{
    // Payload: "s" "ok" NUL, scrambled behind a header with byte 3 = 0x25.
    Bytes payload = {0x73, 'o', 'k', 0x00};
    // Only the payload is scrambled; the header bytes below are written plain.
    ScramblePayload(payload.data(), 4);
    // Size 0x0A is 6 header bytes plus 4 of payload. Flags 0x25 include low bits that Encode would
    // not send, yet the decoder must report them as they arrive. Byte 0x41 means source 4,
    // destination 1.
    Bytes frame = {0x00, 0x00, 0x0A, 0x25, 102, 0x41};
    frame.insert(frame.end(), payload.begin(), payload.end());
    std::unique_ptr<clTqMessage> m(clTqMessage::Decode(frame.data(), uint32_t(frame.size())));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->m_flags, 0x25);
    EXPECT_EQ(m->m_source, 4);
    EXPECT_EQ(m->m_destination, 1);
    char text[4];
    ASSERT_TRUE(m->m_payload->GetString(text, 0));
    EXPECT_STREQ(text, "ok");
}

TEST(clTqMessage, RoundTripKeepsThePayload)
{
    clDataList list;
    list.AddString("alias");
    list.AddBinaryNumber(0xDEADBEEFu);
    clDataList inner;
    inner.AddLong(5u);
    list.AddList(inner);
    clTqMessage m(102, 0, 4, 1, &list);
    Bytes b = Encode(m);
    // The size in the header has to equal the length of the whole buffer, header included.
    ASSERT_EQ(GetMessageSize(b.data()), b.size());
    std::unique_ptr<clTqMessage> back(clTqMessage::Decode(b.data(), uint32_t(b.size())));
    ASSERT_TRUE(back);
    ExtAlloc::string a, c;
    list.ToText(a);
    back->m_payload->ToText(c);
    // The text forms stand in for a comparison of the lists, nested list included.
    EXPECT_EQ(a, c);
}

TEST(clTqMessage, DecoderRefusesBadFrames)
{
    clDataList list;
    list.AddString("x");
    const Bytes good = Encode(clTqMessage(20, 0, 4, 1, &list));
    struct Row {
        const char* name;
        Bytes bytes;
    };
    Bytes longer = good;
    longer.push_back(0);
    Bytes wrongSize = good;
    wrongSize[2] = uint8_t(good.size() - 1);
    // The kind lies above the six flag bits of byte 3, so 0x40 is kind 1, a game message, which
    // this class must refuse even though the size is right.
    Bytes gameKind = good;
    gameKind[3] = 0x40;
    // The header is valid, with size 7 for 7 bytes. The single payload byte is scrambled so that
    // the decoder gets back a 0, which begins no list item; the refusal thus comes from the
    // payload and not from the header.
    Bytes badPayload = {0x00, 0x00, 0x07, 0x00, 20, 0x41, 0x00};
    ScramblePayload(badPayload.data() + 6, 1);
    // The size must match the byte count exactly, so the rows are off in both directions: more
    // bytes than announced, and a size one too small.
    const Row rows[] = {
        {"empty", {}},
        {"five bytes", {0, 0, 5, 0, 0}},
        {"size says 7 for 8 bytes", {0, 0, 7, 0, 1, 0, 0, 0}},
        {"trailing byte", longer},
        {"size one short", wrongSize},
        {"game kind", gameKind},
        {"payload is no list", badPayload},
    };
    // Each row is taken by value because Decode needs writable bytes. DecodeCopy must run first,
    // so that its check for unchanged bytes is not disturbed by Decode.
    for (Row r : rows) {
        // The copying decoder refuses the same frames and leaves them as they were.
        const Bytes before = r.bytes;
        EXPECT_EQ(clTqMessage::DecodeCopy(r.bytes.data(), uint32_t(r.bytes.size())), nullptr) << r.name;
        EXPECT_EQ(r.bytes, before) << r.name;
        EXPECT_EQ(clTqMessage::Decode(r.bytes.data(), uint32_t(r.bytes.size())), nullptr) << r.name;
    }
}

TEST(clTqMessage, CopyingDecoderReadsWhatTheInPlaceOneReadsAndKeepsTheBytes)
{
    clDataList list;
    list.AddString("alias");
    list.AddBinary("\x00\x01\x02", 3);
    clDataList inner;
    inner.AddLong(uint32_t(-9));
    list.AddList(inner);
    const Bytes longPayload(5000, 0x5A); // past the scrambler's short-payload tables
    list.AddBinary(longPayload.data(), uint32_t(longPayload.size()));
    // Flags 0x21 are bit 5 plus a low priority bit; only the 0x20 arrives.
    const Bytes wire = Encode(clTqMessage(102, 0x21, 4, 1, &list));
    Bytes kept = wire;
    std::unique_ptr<clTqMessage> copied(clTqMessage::DecodeCopy(kept.data(), uint32_t(kept.size())));
    ASSERT_TRUE(copied);
    EXPECT_EQ(kept, wire);
    // A fresh copy of the wire bytes, since Decode works in the buffer it gets. Both decoders must
    // then give the same list.
    Bytes inPlace = wire;
    std::unique_ptr<clTqMessage> decoded(clTqMessage::Decode(inPlace.data(), uint32_t(inPlace.size())));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(copied->m_type, 102);
    EXPECT_EQ(copied->m_flags, 0x20); // the priority is never sent
    EXPECT_EQ(copied->m_source, 4);
    EXPECT_EQ(copied->m_destination, 1);
    ExtAlloc::string a, b;
    copied->m_payload->ToText(a);
    decoded->m_payload->ToText(b);
    EXPECT_EQ(a, b);
    clDataBin* block = nullptr;
    // Index 3 follows the alias, the short block and the nested list. The bytes are compared
    // directly here, as a check apart from the text forms.
    ASSERT_TRUE(copied->m_payload->GetBinaryItemAt(block, 3));
    EXPECT_EQ(Bytes(block->begin(), block->end()), longPayload);
}

// A decoded payload's first root-list blocks are kept in the message's own
// block: they read as copied ones, a taken one is a copy that outlives the
// message, and removing, replacing, growing or deleting them frees nothing
// twice (the sanitizer build checks the last).
TEST(clTqMessage, BlocksKeptInTheMessageBlockBehaveAsOwnedOnes)
{
    // One row of the table: the shape of the payload and how many of its blocks are expected to
    // lie in the message's own allocation.
    struct Case {
        const char* what;
        int blocks;       // root-list blocks of 4 bytes each, before the nested list
        uint32_t padding; // bytes of a trailing text item
        int hosted;       // how many of the blocks lie in the message's block
    };
    // The rows cover fewer blocks than there are places, more than there are, and a payload whose
    // padding alone reaches HostedPayload, so that nothing is kept and all blocks are owned.
    const Case cases[] = {
        {"one block", 1, 0, 1},
        {"more blocks than rooms", 6, 0, int(clTqMessage::HostedBlocks)},
        {"a payload too long to keep", 3, clTqMessage::HostedPayload, 0},
    };
    for (const Case& c : cases) {
        clDataList list;
        for (int i = 0; i < c.blocks; ++i) list.AddBinaryNumber(uint32_t(0x01020304 * (i + 1)));
        clDataList inner;
        inner.AddBinary("\x07\x08", 2); // nested: never kept
        list.AddList(inner);
        if (c.padding) list.AddString(std::string(c.padding, 'p').c_str());
        const Bytes wire = Encode(clTqMessage(19, 0, 4, 1, &list));
        ASSERT_FALSE(wire.empty()) << c.what;
        // The 24 asks for extra room in the message's allocation. The upper bound checked below
        // therefore adds it to the object size and the frame length.
        auto* m = clTqMessage::DecodeCopy(wire.data(), uint32_t(wire.size()), 24);
        ASSERT_TRUE(m) << c.what;
        // The root list holds the blocks, one nested list and, if there is padding, one string:
        // the second case has 6 + 1 = 7 items.
        ASSERT_EQ(m->m_payload->size(), size_t(c.blocks + 1 + (c.padding ? 1 : 0))) << c.what;
        const char* begin = reinterpret_cast<const char*>(m);
        int hosted = 0;
        for (int i = 0; i < c.blocks; ++i) {
            uint32_t v = 0;
            ASSERT_TRUE(m->m_payload->GetBinaryNumber(v, uint32_t(i))) << c.what << " " << i;
            EXPECT_EQ(v, uint32_t(0x01020304 * (i + 1))) << c.what << " " << i;
            clDataBin* b = nullptr;
            ASSERT_TRUE(m->m_payload->GetBinaryItemAt(b, uint32_t(i)));
            // A kept block must point into the message's allocation, which the two address checks
            // confirm. Blocks beyond the limit still read correctly but are not counted.
            if (b->IsHosted()) {
                ++hosted;
                EXPECT_GE(b->data(), begin) << c.what;
                EXPECT_LT(b->data(), begin + sizeof(clTqMessage) + 24 + wire.size()) << c.what;
            }
        }
        EXPECT_EQ(hosted, c.hosted) << c.what;
        clDataList* nested = nullptr;
        clDataBin* deep = nullptr;
        ASSERT_TRUE(m->m_payload->GetListItemAt(nested, uint32_t(c.blocks)));
        ASSERT_TRUE(nested->GetBinaryItemAt(deep, 0));
        EXPECT_FALSE(deep->IsHosted()) << c.what;

        // Taken: a copy of its own, which lives on after the message.
        clDataBin* taken = nullptr;
        // The taken block belongs to the test from here on; it is deleted at the end of the case,
        // after the message.
        ASSERT_TRUE(m->m_payload->TakeBinaryItem(taken, 0)) << c.what;
        EXPECT_FALSE(taken->IsHosted()) << c.what;
        // Grown past its bytes, replaced by a copy, removed: each as for an owned block.
        if (c.blocks > 2) {
            clDataBin* grown = nullptr;
            // Taking item 0 must not shift the others: index 1 is still the second block,
            // 0x02040608. Had the items moved up, the first byte would be 0x03.
            ASSERT_TRUE(m->m_payload->GetBinaryItemAt(grown, 1));
            // The 4 bytes grow to 104, more than the block had on the wire, and the original ones
            // must survive the growth.
            for (int k = 0; k < 100; ++k) grown->push_back(char(k));
            EXPECT_EQ(grown->size(), 104u) << c.what;
            EXPECT_EQ(uint8_t(grown->data()[0]), 0x02) << c.what; // 0x01020304 * 2, most significant first
            m->m_payload->RemoveAt(2);
        }
        // The message goes first on purpose: a taken block that still pointed into it would be
        // read after the free below.
        delete m;
        ASSERT_EQ(taken->size(), 4u) << c.what;
        EXPECT_EQ(std::memcmp(taken->data(), "\x01\x02\x03\x04", 4), 0) << c.what;
        delete taken;

        // A list assigned over a decoded one drops the kept blocks without freeing them.
        auto* again = clTqMessage::DecodeCopy(wire.data(), uint32_t(wire.size()));
        ASSERT_TRUE(again) << c.what;
        *again->m_payload = inner;
        EXPECT_EQ(again->m_payload->size(), 1u) << c.what;
        delete again;
    }
}

// A payload cut inside a block after kept ones does not decode, and what was
// read is let go without a fault.
TEST(clTqMessage, CutPayloadAfterKeptBlocksDoesNotDecode)
{
    // A 4-byte block, then a block announcing 8 bytes of which 5 came.
    const uint8_t plain[] = {'b', 0, 0, 0, 4, 0, 0, 0, 7, 'b', 0, 0, 0, 8, 'a', 'b', 'c', 'd', 'e'};
    Bytes frame(TqHEADERSIZE + sizeof plain);
    SetMessageSize(frame.data(), uint32_t(frame.size()));
    // The vector starts out zeroed, so size and type are all the header needs; kind and flags stay
    // 0.
    SetMessageType(frame.data(), 19);
    ScramblePayloadTo(plain, frame.data() + TqHEADERSIZE, uint32_t(sizeof plain));
    EXPECT_EQ(clTqMessage::DecodeCopy(frame.data(), uint32_t(frame.size()), 24), nullptr);
    // Whole, the same bytes decode (the fixture is a frame).
    const uint8_t whole[] = {'b', 0, 0, 0, 4, 0, 0, 0, 7, 'b', 0, 0, 0, 3, 'a', 'b', 'c'};
    // No type is set this time, so it stays 0, and the frame still decodes: the failure above is
    // due to the cut block alone.
    Bytes good(TqHEADERSIZE + sizeof whole);
    SetMessageSize(good.data(), uint32_t(good.size()));
    ScramblePayloadTo(whole, good.data() + TqHEADERSIZE, uint32_t(sizeof whole));
    std::unique_ptr<clTqMessage> m(clTqMessage::DecodeCopy(good.data(), uint32_t(good.size()), 24));
    ASSERT_TRUE(m);
    uint32_t v = 0;
    EXPECT_TRUE(m->m_payload->GetBinaryNumber(v, 0));
    EXPECT_EQ(v, 7u);
}

// A room so large that the kept payload no longer fits the block's size is
// refused, not allocated short.
TEST(clTqMessage, RoomLeavingNoPlaceForAKeptPayloadIsRefused)
{
    const uint8_t plain[] = {'b', 0, 0, 0, 4, 0, 0, 0, 7};
    Bytes frame(TqHEADERSIZE + sizeof plain);
    SetMessageSize(frame.data(), uint32_t(frame.size()));
    ScramblePayloadTo(plain, frame.data() + TqHEADERSIZE, uint32_t(sizeof plain));
    // Object and room together stay 16 below the 32-bit maximum, so they fit by themselves and it
    // is the payload's share that no longer does.
    const uint32_t largest = UINT32_MAX - uint32_t(sizeof(clTqMessage)) - 16;
    // This refusal is an exception, whereas a malformed frame gives null.
    EXPECT_THROW(clTqMessage::DecodeCopy(frame.data(), uint32_t(frame.size()), largest), std::bad_alloc);
}

TEST(clMessage, HeaderCheckAtItsBounds)
{
    // At least 6 bytes must be available and the size must lie between 6 and 3000000. A size above
    // the available count passes, as in the row with 3000000 and 6, so a header can be checked
    // before its payload has arrived.
    const struct {
        uint32_t size;
        uint32_t available;
        bool ok;
    } rows[] = {
        {6, 5, false}, {5, 6, false}, {6, 6, true}, {3000000, 6, true}, {3000001, 6, false}, {0xFFFFFF, 7, false},
    };
    for (const auto& r : rows) {
        uint8_t h[7] = {};
        SetMessageSize(h, r.size);
        EXPECT_EQ(CheckMessageHeader(h, r.available), r.ok) << r.size << " " << r.available;
    }
}

TEST(clMessage, HeaderAccessorsTouchOnlyTheirBits)
{
    // Bytes 3 and 5 start with bits already set, so a setter that overwrites its neighbours' bits
    // shows up.
    uint8_t h[7] = {0, 0, 0, 0x1F, 0, 0x5A, 0};
    SetMessageSize(h, 0x123456);
    EXPECT_EQ(h[0], 0x12);
    EXPECT_EQ(h[2], 0x56);
    EXPECT_EQ(GetMessageSize(h), 0x123456u);
    // Kind 1 adds 0x40 to the 0x1F already there and leaves the flag bits alone.
    SetMessageKind(h, 1);
    EXPECT_EQ(h[3], 0x5F);
    SetMessageFlags(h, 0x1F); // only bit 5 is ORed in
    EXPECT_EQ(h[3], 0x5F);
    SetMessageFlags(h, 0x20);
    // Byte 3 is now 0x7F; the getter returns its low six bits, without the kind.
    EXPECT_EQ(GetMessageFlags(h), 0x3F);
    // Only the low half of the argument counts: 0x13 puts 3 into the high half of byte 5 and keeps
    // the A. The destination 0xF7 likewise puts 7 into the low half.
    SetMessageSource(h, 0x13);
    EXPECT_EQ(h[5], 0x3A);
    SetMessageDestination(h, 0xF7);
    EXPECT_EQ(h[5], 0x37);
    // A game message uses bytes 5 and 6 for one 16-bit sender, low byte first, the reverse of the
    // size field's order. It replaces the source and destination written above.
    SetGameMessageSender(h, 0x1234);
    EXPECT_EQ(h[5], 0x34);
    EXPECT_EQ(h[6], 0x12);
    EXPECT_EQ(GetGameMessageSender(h), 0x1234);
}

TEST(clGameMessage, WireFormAndRoundTrip)
{
    const uint8_t payload[3] = {243, 1, 2};
    clGameMessage m(0x1234, 3, 0x3F, payload, 3);
    Bytes b = Encode(m);
    ASSERT_EQ(b.size(), 10u);
    EXPECT_EQ(b[2], 10);
    // 0x40 for the game kind plus 0x20, the one flag bit of 0x3F that is sent.
    EXPECT_EQ(b[3], 0x60);
    EXPECT_EQ(b[4], 3);
    EXPECT_EQ(b[5], 0x34);
    EXPECT_EQ(b[6], 0x12);
    std::unique_ptr<clGameMessage> back(clGameMessage::Decode(b.data(), uint32_t(b.size())));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->m_sender, 0x1234);
    EXPECT_EQ(back->m_flags, 0x20);
    ASSERT_EQ(back->m_length, 3u);
    EXPECT_EQ(std::memcmp(back->m_payload, payload, 3), 0);
    // Send mode 3 gives the first name and the first payload byte, 243, the second. Sender 0x1234
    // prints as 4660, and each payload byte as a decimal followed by a dash.
    EXPECT_EQ(Text(*back), "SENDTOPLAYER:EVENT_NEWPLAYER:     Sender=4660  Message=243-1-2-\n");

    // Kind and size are consistent, but the sender needs a seventh byte, so a bare six-byte header
    // is too short here.
    Bytes six = {0, 0, 6, 0x40, 1, 0};
    EXPECT_EQ(clGameMessage::Decode(six.data(), 6), nullptr);
    clGameMessage copy(m);
    clGameMessage other(1, 1, 0, nullptr, 0);
    other = copy;
    EXPECT_EQ(other.m_length, 3u);
    EXPECT_EQ(other.m_sender, 0x1234);
}

TEST(clMessage, OversizedMessagesDoNotEncode)
{
    // The payload alone has the maximum size, so the header and the block's own prefix push the
    // message over it.
    std::vector<char> big(MAXMESSAGESIZE);
    clDataList list;
    list.AddBinary(big.data(), uint32_t(big.size()));
    uint32_t n = 77;
    EXPECT_EQ(clTqMessage(1, 0, 4, 1, &list).Encode(n), nullptr);
    // A failed encode leaves the caller's length untouched.
    EXPECT_EQ(n, 77u);
}

TEST(clTqMessage, ListThatDoesNotSerialiseDoesNotEncode)
{
    // Too deep for any reader: sent, it would arrive cut short as another list.
    clDataList root;
    root.AddString("before");
    clDataList* at = &root;
    // Running up to and including MaxDepth hangs MaxDepth + 1 lists below the root, one after the
    // other.
    for (int i = 0; i <= clDataSerialize::MaxDepth; ++i) {
        auto* next = new clDataList;
        at->AddItem(next);
        at = next;
    }
    uint32_t n = 77;
    EXPECT_EQ(clTqMessage(24, 0, 4, 1, &root).Encode(n), nullptr);
    // The static form that encodes without a message object must refuse the same list.
    EXPECT_EQ(clTqMessage::EncodeFields(24, 0, 4, 1, &root, n), nullptr);
    EXPECT_EQ(n, 77u);
    // The next message of the thread encodes as if none had failed before it.
    clDataList plain;
    plain.AddString("after");
    uint8_t* bytes = clTqMessage::EncodeFields(24, 0, 4, 1, &plain, n);
    ASSERT_NE(bytes, nullptr);
    std::unique_ptr<clTqMessage> back(clTqMessage::Decode(bytes, n));
    // The buffer is released before the decoded message is read, so the payload must not refer
    // back to it. Doing it ahead of the assertion also frees it when decoding fails.
    ExtAllocFree(bytes);
    ASSERT_TRUE(back);
    char text[16] = {};
    EXPECT_TRUE(back->m_payload->GetString(text, 0));
    EXPECT_STREQ(text, "after");
    EXPECT_EQ(back->m_payload->GetCount(), 1u);
}

TEST(clMessage, NameTables)
{
    char out[32];
    // The three lookups have the same signature, so one table can drive them all through a
    // function pointer.
    const struct {
        void (*get)(int, char*);
        int number;
        const char* name;
    } rows[] = {
        {GetTqMessageName, 58, "STILLALIVE"},     {GetTqMessageName, 6, "6"},
        {GetTqMessageName, 213, "213"},           {GetTqMessageName, 209 + 256, "LOBBY_MSG"},
        {GetLobbyMessageName, 155, "LB_GMUPDATEGROUPSETTINGS"}, {GetLobbyMessageName, 1000, "1000"},
        {GetLobbyMessageName, 38, "TqSUCCESS"},   {GetGameSendModeName, 5, "SENDTOALLPLAYERS"},
        {GetGameSendModeName, 9, "9"},
    };
    for (const auto& r : rows) {
        r.get(r.number, out);
        EXPECT_STREQ(out, r.name) << r.number;
    }
}

TEST(clTqMessage, TextFormsOfRepliesAndLobbyMessages)
{
    clDataList reply;
    reply.AddBinary("\x66", 1); // answers LOGIN (102)
    clDataList detail;
    const int32_t reason = 3;
    // A number item prints in quotes just as a string does, so 3 appears as "3" in the expected
    // text.
    detail.AddNumber(reason);
    reply.AddList(detail);
    EXPECT_EQ(Text(clTqMessage(39, 0, 1, 4, &reply)), "[TqFAIL] [ LOGIN [\"3\" ]]\n");

    clDataList lobby;
    const int32_t join = 23;
    lobby.AddNumber(join);
    clDataList fields;
    fields.AddString("room");
    lobby.AddList(fields);
    EXPECT_EQ(Text(clTqMessage(209, 0, 12, 4, &lobby)), "[LOBBY_MSG] [ LB_LOBBYJOIN [\"room\" ]]\n");

    // A lobby message may also start with a string instead of a number. The list after it then
    // holds a result code, 38 for TqSUCCESS, and a list with the request it answers, 21 for
    // LB_LOBBYLOGIN, and its data, here empty.
    clDataList named;
    named.AddString("srv");
    clDataList inner;
    const int32_t ok = 38, request = 21;
    inner.AddNumber(ok);
    clDataList data;
    data.AddNumber(request);
    data.AddList(clDataList());
    inner.AddList(data);
    named.AddList(inner);
    EXPECT_EQ(Text(clTqMessage(209, 0, 12, 4, &named)),
              "[LOBBY_MSG] [\"srv\" [ TqSUCCESS [ LB_LOBBYLOGIN []] ]\n");

    // A type without a special form prints as its name followed by the list's own text.
    clDataList plain;
    plain.AddString("hi");
    EXPECT_EQ(Text(clTqMessage(24, 0, 4, 1, &plain)), "[CHAT] [\"hi\" ]\n");
}
