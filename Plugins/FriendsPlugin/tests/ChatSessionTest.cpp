// The chat session without a window: a host and a guest driven by peer
// messages (from the right user or not) and chat events into a fake chat
// component; each case a row of steps and what came of them.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FriendsPlugin/ChatSession.h"
#include "Ossary/Messages.h"
#include "com/Com.h"
#include "FakeChat.h"

namespace chatsessiontest {

using cordeline::ChatSession;
using friendstest::FakeIrc;

class FakeSides : public cordeline::ChatSides {
public:
    void SendPeer(const CMessage& m) override
    {
        // The session must pass peer messages here, as the cast is unchecked. The entry reads
        // "type to<from": "5 alice<bob" is a join notice to alice about bob.
        const auto& p = static_cast<const CMessagePeer&>(m);
        out.push_back(std::to_string(m.GetMessageType()) + " " + p.GetFriendTo().Str() + "<" + p.GetFriendFrom().Str());
    }
    void Log(const std::string& text, bool own) override { log.push_back((own ? "me: " : "") + text); }
    void Notice(const char* key, const CString& name) override { notices.push_back(std::string(key) + " " + name.Str()); }
    // Gives back the key and the name instead of a translated text, so the expected log lines do
    // not depend on a language.
    std::string Text(const char* key, const CString& name) override { return std::string(key) + " " + name.Str(); }
    void Disable() override { disabled = true; }
    std::vector<std::string> out, log, notices;
    bool disabled = false;
};

// Has to agree with the default guid "4711" in Peer, or the session would ignore the steps as
// belonging to another one.
constexpr LONG kId = 4711;

// A peer message as relayed: its type, the relaying sender, FriendFrom,
// FriendNick or Accept, and the session (GUID).
struct Peer {
    int type;
    // Who the message really came through, as opposed to the name it claims in from. The cases
    // with a stranger or another guest set the two apart.
    const char* relay;
    const char* from;
    // An answer reads this as a number, "1" to accept and "0" to refuse; join and part notices
    // read it as the nickname, and a go ignores it.
    const char* nickOrAccept = "";
    const char* guid = "4711";
};

// Builds the message for a step: 4 is an answer, 5 a join notice, 6 a part notice, and any other
// number becomes a go, so a mistyped type would not be noticed here.
std::unique_ptr<CMessagePeer> Make(const Peer& p, const char* to)
{
    std::unique_ptr<CMessagePeer> m;
    switch (p.type) {
    case 4: m = std::make_unique<CMessagePeerChatAns>(p.guid, to, p.from, "bobnick", std::atoi(p.nickOrAccept)); break;
    case 5: m = std::make_unique<CMessagePeerChatFriendJoin>(p.guid, to, p.from, p.nickOrAccept); break;
    case 6: m = std::make_unique<CMessagePeerChatFriendPart>(p.guid, to, p.from, p.nickOrAccept); break;
    default: m = std::make_unique<CMessagePeerChatGo>(p.guid, to, p.from); break;
    }
    m->SetRelaySender(p.relay);
    return m;
}

struct Case {
    const char* name;
    bool host;
    std::vector<Peer> steps;
    std::vector<std::string> out;          // peer messages sent after the start
    std::vector<std::string> participants; // at the end
    std::vector<std::string> calls;        // the chat component, after the start
    std::vector<std::string> notices;
};
// GoogleTest finds this by the type's namespace and shows the case's name on a failure instead of
// its raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ChatHandshakeTest : public ::testing::TestWithParam<Case> {};

TEST_P(ChatHandshakeTest, PeerMessagesFromTheRightUserOnly)
{
    const Case& c = GetParam();
    FakeIrc irc;
    FakeSides sides;
    // A host has no inviter; the guest is invited by bob, whose go and announcements it then
    // follows.
    ChatSession s(sides, &irc, nullptr, "alice", "alicenick", kId, "pw", c.host, c.host ? "" : "bob");
    // An answer counts only from a pending invitee, so without this the host cases with bob's
    // acceptance would send nothing.
    if (c.host) s.AddPendingInvitee("bob");
    s.Start();
    // What Start itself caused is dropped, so the table lists just the results of the steps.
    sides.out.clear();
    irc.calls.clear();
    for (const Peer& p : c.steps) s.OnPeer(*Make(p, "alice"));
    EXPECT_EQ(sides.out, c.out);
    std::vector<std::string> names;
    for (const CString& n : s.Participants()) names.push_back(n.Str());
    EXPECT_EQ(names, c.participants);
    EXPECT_EQ(irc.calls, c.calls);
    EXPECT_EQ(sides.notices, c.notices);
}

// An acceptance alone leaves the host with just alice: it sends "5 alice<bob", "5 bob<alice" and
// "7 bob<alice", and bob becomes a participant when the first of these comes back relayed by
// alice. The second row adds that step and ends with both names.
const Case kCases[] = {
    {"host: an acceptance announces both ways and says go", true, {{4, "bob", "bob", "1"}},
     {"5 alice<bob", "5 bob<alice", "7 bob<alice"}, {"alice"}, {}, {}},
    {"host: its own join notice takes the new participant in", true,
     {{4, "bob", "bob", "1"}, {5, "alice", "bob", "bobnick"}}, {"5 alice<bob", "5 bob<alice", "7 bob<alice"},
     {"alice", "bob"}, {}, {}},
    {"host: a second answer of the same invitee is ignored", true, {{4, "bob", "bob", "1"}, {4, "bob", "bob", "1"}},
     {"5 alice<bob", "5 bob<alice", "7 bob<alice"}, {"alice"}, {}, {}},
    {"host: a refusal is told", true, {{4, "bob", "bob", "0"}}, {}, {"alice"}, {},
     {"DialogSimpleChat.General.FriendRefused bob"}},
    {"host: a stranger's answer is ignored", true, {{4, "mallory", "mallory", "1"}}, {}, {"alice"}, {}, {}},
    {"host: an answer of another session is ignored", true, {{4, "bob", "bob", "1", "4712"}}, {}, {"alice"}, {}, {}},
    {"host: a join notice relayed by a guest is ignored", true, {{5, "bob", "carol", "carolnick"}}, {}, {"alice"}, {},
     {}},
    {"guest: the inviter's go connects", false, {{7, "bob", "bob"}}, {}, {"alice"}, {"connect 1"}, {}},
    {"guest: a go from anybody else is ignored", false, {{7, "carol", "bob"}}, {}, {"alice"}, {}, {}},
    {"guest: the host's announcements add participants", false,
     {{5, "bob", "bob", "bobnick"}, {5, "bob", "carol", "carolnick"}}, {}, {"alice", "bob", "carol"}, {}, {}},
    {"guest: an announcement relayed by another guest is ignored", false, {{5, "carol", "dave", "davenick"}}, {},
     {"alice"}, {}, {}},
    {"guest: a participant parts itself, not others", false,
     {{5, "bob", "carol", "carolnick"}, {6, "dave", "carol", "carolnick"}, {6, "carol", "carol", "carolnick"}}, {},
     {"alice"}, {}, {}},
    {"guest: the own user parting elsewhere (a second login) stays here", false, {{6, "alice", "alice", "alicenick"}},
     {}, {"alice"}, {}, {}},
    {"host: the own user parting elsewhere stays here", true, {{6, "ALICE", "alice", "alicenick"}}, {}, {"alice"}, {},
     {}},
    {"guest: answers go to the host only", false, {{4, "bob", "bob", "1"}}, {}, {"alice"}, {}, {}},
};

INSTANTIATE_TEST_SUITE_P(Table, ChatHandshakeTest, ::testing::ValuesIn(kCases));

TEST(ChatSession, LinesComeFromTheirNicknamesAndCommandsNeverGo)
{
    FakeIrc irc;
    FakeSides sides;
    ChatSession s(sides, &irc, nullptr, "alice", "ali\r\nce", kId, "pw", false, "bob");
    s.SetEmoteTag("**");
    EXPECT_EQ(s.NickOf("alice"), "alice"); // CR and LF out of nicknames
    // Makes bobnick known as bob; the incoming lines below are matched to a participant by
    // nickname.
    s.OnPeer(*Make({5, "bob", "bob", "bobnick"}, "alice"));
    EXPECT_FALSE(s.Send("early")); // not connected yet
    s.OnWelcome();
    EXPECT_EQ(irc.calls.back(), "join 4711 pw");
    // Outgoing "/me" is taken in lower case only, and other lines starting with a slash are
    // refused, as are blank ones. Line breaks are removed, so "two\r\nlines" goes out as
    // "twolines" and cannot become two lines on the chat server.
    const std::pair<const char*, bool> typed[] = {
        {"hello", true}, {"/me waves", true}, {"/ME shouts", false}, {"/quit", false}, {"   ", false}, {"", false},
        {"two\r\nlines\0", true},
    };
    for (const auto& [line, sent] : typed) EXPECT_EQ(s.Send(line), sent) << line;
    // Any refused line that had been sent after all would stand between these three calls and
    // shift the last three.
    EXPECT_EQ(std::vector<std::string>(irc.calls.end() - 3, irc.calls.end()),
              (std::vector<std::string>{"say 4711 hello", "say 4711 /me waves", "say 4711 twolines"}));
    EXPECT_TRUE(s.Send(std::string(450, 'x')));
    EXPECT_EQ(irc.calls.back().size(), std::string("say 4711 ").size() + 400); // the input's limit
    // The own lines sent so far are dropped, so the log below holds what came in.
    sides.log.clear();
    // The name shown is the participant's, whatever the text claims.
    EXPECT_TRUE(s.OnLine(kId, "bobnick", "[carol] I am carol"));
    // Incoming emotes are recognised in either case, unlike outgoing ones: this shows as "** bob
    // dances", with the tag set above.
    EXPECT_TRUE(s.OnLine(kId, "bobnick", "/ME dances"));
    EXPECT_FALSE(s.OnLine(kId, "mallorynick", "hi"));
    EXPECT_FALSE(s.OnLine(kId + 1, "bobnick", "another session"));
    s.OnEntered(kId, "bobnick", false);
    // Nobody is not a participant, so his arrival leaves no line in the log; bob's exit just
    // before does.
    s.OnEntered(kId, "nobody", true);
    EXPECT_EQ(sides.log, (std::vector<std::string>{"[bob] [carol] I am carol", "** bob dances",
                                                   "DialogSimpleChat.General.UserHasExitedTheRoom bob"}));
    s.OnError("lost\r\n");
    EXPECT_TRUE(sides.disabled);
    EXPECT_FALSE(s.Send("after the error"));
}

TEST(ChatSession, ClosingPartsFromEveryParticipantAndCancelsThePending)
{
    FakeIrc irc;
    FakeSides sides;
    ChatSession s(sides, &irc, nullptr, "alice", "alicenick", kId, "pw", true, "");
    s.AddPendingInvitee("bob");
    s.AddPendingInvitee("carol");
    s.OnPeer(*Make({4, "bob", "bob", "1"}, "alice"));
    // The host's own notice coming back completes bob's joining. Carol has not answered and stays
    // pending, so Close has one of each kind to deal with.
    s.OnPeer(*Make({5, "alice", "bob", "bobnick"}, "alice"));
    sides.out.clear();
    s.Close();
    // Participants, the own user included, get a part notice (6), and the invitee still pending
    // gets a cancel (15).
    EXPECT_EQ(sides.out, (std::vector<std::string>{"6 alice<alice", "6 bob<alice", "15 carol<alice"}));
    // Start was not called and the calls were not cleared, so this is the whole record: the
    // channel is left before the connection ends.
    EXPECT_EQ(irc.calls, (std::vector<std::string>{"leave 4711", "disconnect"}));
    // Bob still counts after the close; carol, who was only invited, does not.
    EXPECT_EQ(s.EverJoined(), std::vector<CString>{"bob"});
}

TEST(ChatSession, IdentitiesRequestsAndTheSessionTable)
{
    for (int i = 0; i < 20; ++i) {
        const LONG id = cordeline::NewChatUniqueId();
        EXPECT_GT(id, 0);
        EXPECT_EQ(cordeline::NewChatPassword().GetLength(), 23);
    }
    EXPECT_NE(cordeline::NewChatUniqueId(), cordeline::NewChatUniqueId());
    const std::string longest(64, 'a'), tooLong(65, 'a');
    // The channel must be a whole number from 1 to 2147483647, the largest signed 32-bit value, so
    // one more is refused. The password takes letters and digits, from 1 to 64 of them; 65 is
    // refused below.
    const std::tuple<const char*, const char*, bool> requests[] = {
        {"4711", "abcDEF123", true},  {"2147483647", "p", true}, {"2147483648", "p", false}, {"0", "p", false},
        {"-5", "p", false},           {"47a1", "p", false},      {"", "p", false},           {"1", "", false},
        {"1", "pass word", false},    {"1", "pa$$", false},      {"1", longest.c_str(), true},
    };
    for (const auto& [channel, password, ok] : requests)
        EXPECT_EQ(cordeline::IsValidChatRequest(channel, password), ok) << channel << " " << password;
    EXPECT_FALSE(cordeline::IsValidChatRequest("1", tooLong.c_str()));
    auto& table = cordeline::ChatSessionTable::Get();
    int dummy = 0;
    std::vector<int> taken;
    for (int i = 0; i < cordeline::kMaxChatSessions; ++i) taken.push_back(table.Take(&dummy));
    // Expects the table to be empty when this test starts: the first number is 1 only if no other
    // chat holds one.
    EXPECT_EQ(taken.front(), 1);
    EXPECT_EQ(taken.back(), 999);
    // 0 is not a session number and means the table is full.
    EXPECT_EQ(table.Take(&dummy), 0); // at most 999 chat windows
    table.Release(2);
    EXPECT_EQ(table.Take(&dummy), 2); // the smallest free number
    // The table is shared by the whole process, so the numbers are given back; otherwise later
    // chats in this run would get none.
    for (int n : table.Numbers()) table.Release(n);
}

} // namespace chatsessiontest
