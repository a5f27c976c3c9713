// Byte forms of the message families: hand-built fixtures from the field
// lists (one or more per family), and a round trip of every class.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <type_traits>

#include "ByteFixture.h"
#include "MessageSamples.h"
#include "Ossary/Messages.h"

namespace {

struct Golden {
    const char* what;
    std::function<CMessage*()> make;
    int type;
    ByteFixture fields; // the bytes after the type and time stamp
};

CByteArray Array(std::initializer_list<int> bytes)
{
    CByteArray a;
    for (int b : bytes) a.Add(BYTE(b));
    return a;
}

std::vector<Golden> Goldens()
{
    std::vector<Golden> g;
    auto add = [&](const char* what, int type, std::function<CMessage*()> make, ByteFixture f) {
        g.push_back({what, std::move(make), type, std::move(f)});
    };
    // Peer family.
    add("PeerChatGo", 7, [] { return new CMessagePeerChatGo("g", "a", "b"); },
        ByteFixture().Raw({0x01, 0x67, 0x01, 0x61, 0x01, 0x62}));
    add("PeerVoiceChatReq writes the peer part before the IP", 126,
        [] { return new CMessagePeerVoiceChatReq("1.2", "g", "t", "f", "s", 0x01020304); },
        ByteFixture().Text("g").Text("t").Text("f").Text("1.2").Text("s").U32(0x01020304));
    add("PeerReqXFer", 8, [] { return new CMessagePeerReqXFer("g", "t", "f", "a.txt", "d", 70000); },
        ByteFixture().Text("g").Text("t").Text("f").Text("a.txt").Text("d").U32(70000));
    add("TransferFile has no peer part", 16,
        [] { return new CMessageTransferFile("t", "f", "n", "d", 9); },
        ByteFixture().Text("t").Text("f").Text("n").Text("d").U32(9));
    add("GroupChatJoinLeave", 19, [] { return new CMessageGroupChatJoinLeave("p", 1); },
        ByteFixture().Text("p").U32(1));
    add("Ping", 2, [] { return new CMessagePing; }, ByteFixture());
    // Login family.
    add("InLogin", 25, [] { return new CMessageTqNetInLogin(38, -2); }, ByteFixture().U8(38).U32(0xFFFFFFFE));
    add("InJoinWaitModule", 28, [] { return new CMessageTqNetInJoinWaitModule(38, 7, "127.0.0.1", 8080); },
        ByteFixture().U8(38).U32(7).Text("127.0.0.1").U32(8080));
    add("OutLoginRouter", 43, [] { return new CMessageTqNetOutLoginRouter("al", "pw", "v1", 5); },
        ByteFixture().Text("al").Text("pw").Text("v1").U32(5));
    add("OutLoginSleep", 48, [] { return new CMessageTqNetOutLoginSleep; }, ByteFixture());
    // Session family.
    add("InSessionGroupData puts the data first", 81,
        [] { return new CMessageTqNetInSessionGroupData(7, Array({1, 2, 3})); },
        ByteFixture().U16(3).Raw({1, 2, 3}).U32(7));
    add("InSessionUpdatePlayerPing", 96,
        [] { return new CMessageTqNetInSessionUpdatePlayerPing("p", 20, 7, 300); },
        ByteFixture().Text("p").U8(20).U32(7).U16(300));
    add("OutSessionRootGroupSizeRequest", 75,
        [] {
            CList<LONG, LONG> l;
            l.AddTail(5);
            l.AddTail(9);
            return new CMessageTqNetOutSessionRootGroupSizeRequest(l);
        },
        ByteFixture().U16(2).U32(5).U32(9));
    add("InSessionNewSession has ParentGroupId eleventh", 91,
        [] { return new CMessageTqNetInSessionNewSession("", 1, 2, 3, 4, 5, "", 6, "", "", 7, "", "", "", ""); },
        ByteFixture().Text("").U32(1).U32(2).U32(3).U32(4).U32(5).Text("").U32(6).Text("").Text("").U32(7)
            .Text("").Text("").Text("").Text(""));
    add("InSessionGroupInfo has ParentGroupId third", 82,
        [] { return new CMessageTqNetInSessionGroupInfo("", 1, 7, 2, 3, 4, 5, "", 6, "", "", "", "", "", ""); },
        ByteFixture().Text("").U32(1).U32(7).U32(2).U32(3).U32(4).U32(5).Text("").U32(6).Text("").Text("")
            .Text("").Text("").Text("").Text(""));
    add("InSessionBeginClientHostGame", 143,
        [] { return new CMessageTqNetInSessionBeginClientHostGame(38, 1, 2, "s", "u", "ip", 3); },
        ByteFixture().U8(38).U32(1).U32(2).Text("s").Text("u").Text("ip").U32(3));
    // Friends family.
    add("InUpdateFriend writes Status before Friend", 36,
        [] { return new CMessageTqNetInUpdateFriend("ab", 1, "", 0, 0); },
        ByteFixture().U32(1).Raw({0x02, 0x61, 0x62}).U8(0).U32(0).U32(0));
    add("OutFriendsSearchPlayer", 50,
        [] { return new CMessageTqNetOutFriendsSearchPlayer("a", "l", "f", "c", "e", 'M', "g"); },
        ByteFixture().Text("a").Text("l").Text("f").Text("c").Text("e").U8(0x4D).Text("g"));
    add("InPager", 31, [] { return new CMessageTqNetInPager("fr", "hi", ""); },
        ByteFixture().Text("fr").Text("hi").U8(0));
    add("InAddFriend", 28, [] { return new CMessageTqNetInAddFriend(39, 4, "x"); },
        ByteFixture().U8(39).U32(4).Text("x"));
    // Player family.
    add("OutLoginPhoto", 47,
        [] {
            CByteArray photo = Array({0xB1, 0xB2});
            return new CMessageTqNetOutLoginPhoto(&photo, "");
        },
        ByteFixture().U16(2).Raw({0xB1, 0xB2}).U8(0));
    add("InPlayerInfo has the reason before the real address", 21,
        [] { return new CMessageTqNetInPlayerInfo("a", "l", "f", "c", "e", "n", 6, "r"); },
        ByteFixture().Text("a").Text("l").Text("f").Text("c").Text("e").Text("n").U32(6).Text("r"));
    add("OutLoginCreateAccount", 42,
        [] { return new CMessageTqNetOutLoginCreateAccount("a", "p", "l", "f", "c", "e", "d", 'F', 1, 2, "g", "w"); },
        ByteFixture().Text("a").Text("p").Text("l").Text("f").Text("c").Text("e").Text("d").U8(0x46).U32(1).U32(2)
            .Text("g").Text("w"));
    // Lobby family.
    add("OutLeaveGroup", 168, [] { return new CMessageTqNetOutLeaveGroup(3, 4); }, ByteFixture().U32(3).U32(4));
    add("InMemberJoined", 150,
        [] { return new CMessageTqNetInMemberJoined("abc", 1, 2, 3, "1.2.3.4", "", 20); },
        ByteFixture().Text("abc").U32(1).U32(2).U32(3).Text("1.2.3.4").Text("").U16(20));
    add("InNewRoom writes GameVersion before TqVersion", 159,
        [] {
            return new CMessageTqNetInNewRoom(1, "n", 2, 3, 4, 5, 6, "m", "a", "g", "T", "G", "i", 7, 8, 9, 10, "ip",
                                              "alt", 11);
        },
        ByteFixture().U32(1).Text("n").U32(2).U32(3).U32(4).U32(5).U32(6).Text("m").Text("a").Text("g").Text("G")
            .Text("T").Text("i").U32(7).U32(8).U32(9).U32(10).Text("ip").Text("alt").U32(11));
    add("InRoomInfo writes TqVersion before GameVersion", 162,
        [] {
            return new CMessageTqNetInRoomInfo(1, "n", 2, 3, 4, 5, 6, "m", "a", "g", "T", "G", "i", 7, 8, 9, 10, "ip",
                                               "alt", 11);
        },
        ByteFixture().U32(1).Text("n").U32(2).U32(3).U32(4).U32(5).U32(6).Text("m").Text("a").Text("g").Text("T")
            .Text("G").Text("i").U32(7).U32(8).U32(9).U32(10).Text("ip").Text("alt").U32(11));
    add("InLobbyInfo writes the member counts before Info", 161,
        [] { return new CMessageTqNetInLobbyInfo(1, "n", 2, 3, 4, 5, 6, "m", "a", "g", "i", 7, 8, 9); },
        ByteFixture().U32(1).Text("n").U32(2).U32(3).U32(4).U32(5).U32(6).Text("m").Text("a").Text("g").U32(7)
            .U32(8).Text("i").U32(9));
    add("OutCreateRoom", 170,
        [] { return new CMessageTqNetOutCreateRoom(1, "r", "g", 2, 3, 4, "info", "pw", "v", 5); },
        ByteFixture().U32(1).Text("r").Text("g").U32(2).U32(3).U32(4).Text("pw").Text("v").Text("info").U32(5));
    add("OutCreateLobby", 169,
        [] { return new CMessageTqNetOutCreateLobby(1, "l", "g", "a", 2, "info", "pw", 3); },
        ByteFixture().U32(1).Text("l").Text("g").Text("a").U32(2).Text("pw").Text("info").U32(3));
    add("OutLobbyConnect", 163, [] { return new CMessageTqNetOutLobbyConnect; }, ByteFixture());
    // Match family.
    add("OutSetGameData from an empty array", 171,
        [] {
            CByteArray none;
            return new CMessageTqNetOutSetGameData(3, &none, 4);
        },
        ByteFixture().U16(0).U32(3).U32(4));
    add("InSessionUpdateInfo writes its text first", 146,
        [] { return new CMessageTqNetInSessionUpdateInfo(5, "i"); }, ByteFixture().Raw({0x01, 0x69}).U32(5));
    add("InMatchStarted", 186,
        [] { return new CMessageTqNetInMatchStarted(1, 2, 3, 4000000000u, "ip", "alt", 5); },
        ByteFixture().U32(1).U32(2).U32(3).U32(4000000000u).Text("ip").Text("alt").U32(5));
    add("OutSubmitMatchResult", 193, [] { return new CMessageTqNetOutSubmitMatchResult(1, 2); },
        ByteFixture().U32(1).U32(2));
    add("InSubmitMatchResult", 193, [] { return new CMessageTqNetInSubmitMatchResult(38, 1, 2); },
        ByteFixture().U8(38).U32(1).U32(2));
    add("OutClearMatchResult", 195, [] { return new CMessageTqNetOutClearMatchResult; }, ByteFixture());
    // Chat family.
    add("IRCInChannel", 99, [] { return new CMessageTqIRCInChannel("s", "m", "12345"); },
        ByteFixture().Text("s").Text("m").Text("12345"));
    add("IRCInChannelMy writes Nick, Channel, Message", 100,
        [] { return new CMessageTqIRCInChannelMy("n", "c", "m"); }, ByteFixture().Text("n").Text("c").Text("m"));
    add("IRCInRegistration", 118, [] { return new CMessageTqIRCInRegistration; }, ByteFixture());
    // Auto-update family.
    add("AUEndOfDownload", 125, [] { return new CMessageTqAUEndOfDownload(7); }, ByteFixture().U32(7));
    add("AUFileStatus", 122, [] { return new CMessageTqAUFileStatus("abcdefgh", 1, 2, 3, 4); },
        ByteFixture().Text("abcdefgh").U32(1).U32(2).U32(3).U32(4));
    return g;
}

TEST(MessageFamilies, ByteFormsMatchTheHandBuiltFixtures)
{
    for (const Golden& golden : Goldens()) {
        SCOPED_TRACE(golden.what);
        std::unique_ptr<CMessage> m(golden.make());
        EXPECT_EQ(m->GetMessageType(), golden.type);
        ByteFixture want;
        want.U32(uint32_t(golden.type)).U32(m->GetTimestamp().GetTime());
        for (uint8_t b : golden.fields.Data()) want.U8(b);
        CByteArray out;
        m->SerializeToByteArray(out);
        EXPECT_EQ(out.Vector(), want.Data());

        // The fixture read into a factory-made object writes back the same bytes.
        std::unique_ptr<CObject> read(m->GetRuntimeClass()->CreateObject());
        CByteArray in = want.Array();
        static_cast<CMessage*>(read.get())->SerializeFromByteArray(in);
        CByteArray again;
        static_cast<CMessage*>(read.get())->SerializeToByteArray(again);
        EXPECT_EQ(again.Vector(), want.Data());
    }
}

TEST(MessageFamilies, EveryClassRoundTripsThroughItsByteFormAndCreateCopy)
{
    ASSERT_GT(AllMessageSamples().size(), 180u);
    for (const MessageSample& s : AllMessageSamples()) {
        SCOPED_TRACE(s.className);
        EXPECT_STREQ(s.runtimeClass->m_lpszClassName, s.className);
        EXPECT_EQ(s.runtimeClass->m_wSchema, 1u);
        EXPECT_EQ(CRuntimeClass::FromName(s.className), s.runtimeClass);
        std::unique_ptr<CMessage> m(s.make());
        EXPECT_EQ(m->GetMessageType(), s.type);
        s.check(*m);

        std::unique_ptr<CMessage> copy(m->CreateCopy());
        EXPECT_EQ(copy->GetRuntimeClass(), s.runtimeClass);
        EXPECT_EQ(copy->GetMessageType(), m->GetMessageType());
        EXPECT_EQ(copy->GetTimestamp(), m->GetTimestamp());
        s.check(*copy);
        CByteArray a, b;
        m->SerializeToByteArray(a);
        copy->SerializeToByteArray(b);
        EXPECT_EQ(a.Vector(), b.Vector());

        // Every shorter prefix of the byte form is refused.
        for (INT_PTR n = 0; n < a.GetSize(); ++n) {
            CByteArray prefix;
            prefix.Vector().assign(a.Vector().begin(), a.Vector().begin() + n);
            std::unique_ptr<CObject> made(s.runtimeClass->CreateObject());
            EXPECT_THROW(static_cast<CMessage*>(made.get())->SerializeFromByteArray(prefix), CArchiveException)
                << n;
        }
    }
}

TEST(MessageFamilies, SharedTypeNumbersAreToldApartByClass)
{
    std::unique_ptr<CMessage> join(CMessageTqNetInJoinWaitModule(38, 1, "ip", 2).CreateCopy());
    std::unique_ptr<CMessage> add(CMessageTqNetInAddFriend(38, 1, "fr").CreateCopy());
    EXPECT_EQ(join->GetMessageType(), MSGTYP_TqNET_IN_JOINWAITMODULE);
    EXPECT_EQ(add->GetMessageType(), MSGTYP_TqNET_IN_ADDFRIEND);
    EXPECT_EQ(join->GetMessageType(), add->GetMessageType());
    EXPECT_TRUE(join->IsKindOf(RUNTIME_CLASS(CMessageTqNetInJoinWaitModule)));
    EXPECT_FALSE(add->IsKindOf(RUNTIME_CLASS(CMessageTqNetInJoinWaitModule)));

    std::unique_ptr<CMessage> in(CMessageTqNetInSubmitMatchResult(38, 1, 2).CreateCopy());
    std::unique_ptr<CMessage> out(CMessageTqNetOutSubmitMatchResult(1, 2).CreateCopy());
    EXPECT_EQ(in->GetMessageType(), 193);
    EXPECT_EQ(out->GetMessageType(), 193);
    EXPECT_TRUE(out->IsKindOf(RUNTIME_CLASS(CMessageTqNetOutSubmitMatchResult)));
    EXPECT_FALSE(in->IsKindOf(RUNTIME_CLASS(CMessageTqNetOutSubmitMatchResult)));
}

TEST(MessageFamilies, FieldOnlyClassesMadeByTheFactoryKeepTheirType)
{
    struct Row {
        const CRuntimeClass* cls;
        int type;
    } rows[] = {{RUNTIME_CLASS(CMessageTqIRCInStartChannelList), 103},
                {RUNTIME_CLASS(CMessageTqIRCInRegistration), 118},
                {RUNTIME_CLASS(CMessageTqNetOutLobbyConnect), 163},
                {RUNTIME_CLASS(CMessageTqNetInSystemPage), 1}};
    for (const Row& row : rows) {
        std::unique_ptr<CObject> m(row.cls->CreateObject());
        EXPECT_EQ(static_cast<CMessage*>(m.get())->GetMessageType(), row.type) << row.cls->m_lpszClassName;
    }
}

TEST(MessageFamilies, GroupListIsInsertedAtTheHeadOfTheCallersList)
{
    CList<LONG, LONG> values;
    values.AddTail(5);
    values.AddTail(9);
    CMessageTqNetOutSessionRootGroupSizeRequest m(values);
    CList<LONG, LONG> caller;
    caller.AddTail(1);
    m.GetListGroups(&caller);
    std::vector<LONG> got;
    for (POSITION p = caller.GetHeadPosition(); p;) got.push_back(caller.GetNext(p));
    EXPECT_EQ(got, (std::vector<LONG>{5, 9, 1}));
    m.GetListGroups(nullptr); // nothing to fill: no effect

    CList<LONG, LONG> none;
    CMessageTqNetOutSessionRootGroupSizeRequest empty(none);
    CByteArray out;
    empty.SerializeToByteArray(out);
    EXPECT_EQ(out.GetSize(), 10); // base and the 2-byte count 0
}

TEST(MessageFamilies, ReasonTextCanBeChangedThroughItsAccessor)
{
    CMessageTqNetInJoinRoomResult m(39, 2, "full", 3, 4);
    m.GetReasonStr() = "closed";
    EXPECT_EQ(m.GetReasonStr(), CString("closed"));
    std::unique_ptr<CMessage> copy(m.CreateCopy());
    EXPECT_EQ(static_cast<CMessageTqNetInJoinRoomResult&>(*copy).GetReasonStr(), CString("closed"));
}

TEST(MessageFamilies, NullGameDataIsTakenAsEmpty)
{
    CMessageTqNetOutSetGameData data(3, nullptr, 4);
    EXPECT_EQ(data.GetGameData()->GetSize(), 0);
    CMessageTqNetOutLoginPhoto photo(nullptr, "jpg");
    EXPECT_EQ(photo.GetData()->GetSize(), 0);
    CMessageTqNetOutSessionSetGroupData group(3, nullptr);
    EXPECT_EQ(group.GetGroupData()->GetSize(), 0);
}

} // namespace

namespace {

// The lobby family's generic messages and the answers a plug-in builds empty
// have public default constructors; other classes with fields keep theirs
// for the factory.
TEST(MessageFamilies, LobbyDefaultConstructorsArePublicWhereListed)
{
    EXPECT_TRUE(std::is_default_constructible_v<CMessageTqNetInGenericDummy04>);
    EXPECT_TRUE(std::is_default_constructible_v<CMessageTqNetInGenericDummy06>);
    EXPECT_TRUE(std::is_default_constructible_v<CMessageTqNetOutGenericDummy01>);
    EXPECT_TRUE(std::is_default_constructible_v<CMessageTqNetOutGenericDummy02>);
    EXPECT_TRUE(std::is_default_constructible_v<CMessageTqNetOutGenericDummy03>);
    EXPECT_TRUE(std::is_default_constructible_v<CMessageTqNetInSystemPage>);
    EXPECT_FALSE(std::is_default_constructible_v<CMessageTqNetOutJoinLobby>);
    CMessageTqNetOutGenericDummy02 empty;
    EXPECT_EQ(empty.GetMessageType(), 1);
    EXPECT_TRUE(empty.GetArg1().IsEmpty());
}

} // namespace
