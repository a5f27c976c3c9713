// The file-transfer handshake without windows: both sides driven by peer
// messages and component notices into a fake transfer component, each case
// a row of (steps, what went out, what the component was asked, the end).
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FriendsPlugin/FileTransfer.h"
#include "Ossary/Messages.h"
#include "com/Com.h"
#include "FakeTransfer.h"

namespace filetransfertest {

using friendstest::FakeTransfer;

using cordeline::FileTransferMachine;
using cordeline::ReceiveFileMachine;
using cordeline::SendFileMachine;
using State = FileTransferMachine::State;

// The window's side: what went out, as short texts ("ans 1", "ip 41500",
// "req report.txt 2048", "done", "abort", "local-abort"), the notices, the
// question's answer, the ports.
class FakeSides : public cordeline::TransferSides {
public:
    // Messages to the friend and to the own window share one list, so their order can be checked:
    // a cancelled transfer gives "abort" and then "local-abort".
    void SendPeer(const CMessage& m) override { out.push_back(Describe(m)); }
    void PostLocal(const CMessage& m) override { out.push_back("local-" + Describe(m)); }
    void Notice(const char* key) override { notices.push_back(key); }
    // Questions go into the same list as notices, marked with "ask ", and get the answer that the
    // case chose.
    bool AskAbort(const char* key) override
    {
        notices.push_back(std::string("ask ") + key);
        return abortYes;
    }
    // Each call gives the same port, so a needless second round shows up as a repeated "ip 41500"
    // and not as another number.
    uint16_t TakePort() override { return 41500; }
    // Releases are listed among the messages. The handshake rows that end Closed list none, while
    // the creation-failure test finds one after Shutdown.
    void ReleasePort(uint16_t port) override { out.push_back("release " + std::to_string(port)); }
    // A count and not a flag, so that closing twice would be noticed.
    void Close() override { ++closed; }
    void Redraw() override { ++redraws; }

    // The type number decides the cast, so each case must name the class that carries that number.
    // Other types are still listed by number, which makes an unexpected message fail a comparison
    // instead of vanishing.
    static std::string Describe(const CMessage& m)
    {
        switch (m.GetMessageType()) {
        case 8: {
            const auto& r = static_cast<const CMessagePeerReqXFer&>(m);
            return "req " + r.GetFilename().Str() + " " + std::to_string(r.GetFileSize());
        }
        case 9: return "ans " + std::to_string(static_cast<const CMessagePeerAnsXFer&>(m).GetAccept());
        case 10: return "ip " + std::to_string(static_cast<const CMessagePeerIPAndPort&>(m).GetPortNumber());
        case 13: return "done";
        case 14: return "abort";
        default: return "type " + std::to_string(m.GetMessageType());
        }
    }

    bool abortYes = true;
    int closed = 0, redraws = 0;
    std::vector<std::string> out, notices;
};

// It has 32 characters, the length that NewTransferGuid gives.
constexpr const char* kGuid = "0123456789abcdef0123456789abcdef";

// One step of a case: a peer message from someone, a component notice, or a
// user's act.
struct Step {
    enum Kind { Peer, Component, Cancel, AnswerNo, AnswerYes } kind;
    int type = 0;        // peer message type
    ULONG value = 0;     // Accept, Result, or the component's code
    DWORD bytes = 0;     // the component's byte count
    const char* from = "bob";
    const char* guid = kGuid;
    const char* ip = "127.0.0.1";
};

// The fields left out keep their defaults: bob as the sender, the right GUID and a numeric
// address. A row therefore states only what differs from a proper message.
Step FromFriend(int type, ULONG value = 0) { return Step{Step::Peer, type, value}; }
Step Component(ULONG code, DWORD bytes = 0) { return Step{Step::Component, 0, code, bytes}; }

// `value` is used only by types 9 and 11, and `ip` only by type 10, whose port is always 5000. Any
// type not listed, 14 included, becomes an abort.
std::unique_ptr<CMessagePeer> Make(const Step& s, const char* to)
{
    switch (s.type) {
    case 9: return std::make_unique<CMessagePeerAnsXFer>(s.guid, to, s.from, s.value);
    case 10: return std::make_unique<CMessagePeerIPAndPort>(s.guid, to, s.from, s.ip, 5000);
    case 11: return std::make_unique<CMessagePeerConnectionDetails>(s.guid, to, s.from, s.value, "why");
    case 13: return std::make_unique<CMessagePeerDone>(s.guid, to, s.from);
    default: return std::make_unique<CMessagePeerAbort>(s.guid, to, s.from);
    }
}

// `out` leaves out what the opening sent. abortYes stands last with a default, so only a row that
// answers "no" has to name it.
struct Case {
    const char* name;
    bool sender;
    std::vector<Step> steps;
    std::vector<std::string> out;      // what the window sent, after the opening
    std::vector<std::string> calls;    // what the component was asked
    std::vector<std::string> notices;  // message boxes and questions
    State end;
    bool abortYes = true;
};

// GoogleTest finds this through the namespace of Case and prints the row's name in place of the
// object's raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class HandshakeTest : public ::testing::TestWithParam<Case> {};

TEST_P(HandshakeTest, StepsGiveTheirMessagesCallsAndEnd)
{
    const Case& c = GetParam();
    // The fakes are declared before the machine and so are destroyed after it, because it is built
    // on `sides` and a pointer to `transfer`.
    FakeTransfer transfer;
    FakeSides sides;
    sides.abortYes = c.abortYes;
    std::unique_ptr<FileTransferMachine> m;
    if (c.sender) {
        // Alice is the local user in both roles and bob the friend. The opening uses calls of the
        // concrete class, after which the machine moves to the base pointer and both roles take
        // their steps the same way.
        auto s = std::make_unique<SendFileMachine>(sides, &transfer, "alice", "127.0.0.2", "bob", nullptr, 0);
        ASSERT_TRUE(s->Offer("C:\\Files\\report.txt", 2048, kGuid));
        m = std::move(s);
    } else {
        auto r = std::make_unique<ReceiveFileMachine>(sides, &transfer, "alice", "127.0.0.2", "bob", nullptr, 0);
        // The offer has to be known before it can be accepted.
        r->SetOffer(kGuid, "report.txt", 2048);
        r->Accept("C:\\Down\\report.txt");
        m = std::move(r);
    }
    // This drops the opening's own message, the sender's "req report.txt 2048" or the receiver's
    // "ans 1", so the rows list only what their steps cause.
    sides.out.clear();
    for (const Step& s : c.steps) {
        switch (s.kind) {
        // The message is a temporary that lasts only for this call.
        case Step::Peer: m->OnPeer(*Make(s, "alice")); break;
        case Step::Component: m->OnComponent(s.value, s.bytes); break;
        case Step::Cancel: m->Cancel(); break;
        default: break;
        }
    }
    // The comparison comes before any Shutdown, so a closed row shows neither a stop nor a port
    // release.
    EXPECT_EQ(sides.out, c.out);
    EXPECT_EQ(transfer.calls, c.calls);
    EXPECT_EQ(sides.notices, c.notices);
    EXPECT_EQ(m->GetState(), c.end);
    // The window is asked to close exactly once when the machine ends, and not at all otherwise.
    EXPECT_EQ(sides.closed, c.end == State::Closed ? 1 : 0);
}

// The local port comes from TakePort, and the address and port 5000 from the message that Make
// builds. Both strings must stand above kCases, since objects of one source file are initialised
// in order and the table copies them.
const std::string kSender = "create-sender 41500>127.0.0.1:5000 C:\\Files\\report.txt";
const std::string kReceiver = "create-receiver 41500>127.0.0.1:5000 C:\\Down\\report.txt";

// All is right except who sends it, so only the check of the sender can reject the step.
Step Stranger(int type, ULONG value = 0)
{
    Step s = FromFriend(type, value);
    s.from = "mallory";
    return s;
}
// Here the sender is right and only the GUID differs from the offer's.
Step Stale(int type, ULONG value = 0)
{
    Step s = FromFriend(type, value);
    s.guid = "1234";
    return s;
}
// An address message in which a host name stands where a numeric address is expected.
Step HostName()
{
    Step s = FromFriend(10);
    s.ip = "evil.example";
    return s;
}

// In the first row bob's acceptance (9 with 1) makes alice send "ip 41500", and his address (10)
// creates the transfer and starts it with "send 7". Component code 8 and bob's message 13 both
// follow, yet there is one FileDone notice and one close. In the cancel rows "ans 2" and "pause 7"
// go out before the question. A "no" then undoes them with "ans 3" and "resume 7", while a "yes"
// sends the aborts.
const Case kCases[] = {
    // The sender.
    {"sender: accepted, addresses, data, done", true,
     {FromFriend(9, 1), FromFriend(10), Component(0), Component(1, 1024), Component(8), FromFriend(13)},
     {"ip 41500"}, {kSender, "send 7"}, {"DialogSendFile.FileDone"}, State::Closed},
    {"sender: refused", true, {FromFriend(9, 0)}, {}, {}, {"DialogSendFile.FileRefused"}, State::Closed},
    {"sender: a second address is ignored", true, {FromFriend(9, 1), FromFriend(10), FromFriend(10)}, {"ip 41500"},
     {kSender, "send 7"}, {}, State::Transferring},
    {"sender: an address before the acceptance is ignored", true, {FromFriend(10)}, {}, {}, {}, State::Offered},
    {"sender: an address that is a host name is ignored", true, {FromFriend(9, 1), HostName()}, {"ip 41500"}, {},
     {}, State::Accepted},
    {"sender: a stranger's acceptance is ignored", true, {Stranger(9, 1), Stranger(14)}, {}, {}, {},
     State::Offered},
    {"sender: a stale GUID is ignored", true, {Stale(9, 1), Stale(14)}, {}, {}, {}, State::Offered},
    {"sender: the friend pauses and resumes", true, {FromFriend(9, 1), FromFriend(10), FromFriend(9, 2),
                                                     FromFriend(9, 3)},
     {"ip 41500"}, {kSender, "send 7", "pause 7", "resume 7"}, {}, State::Transferring},
    {"sender: a second acceptance takes no second port", true, {FromFriend(9, 1), FromFriend(9, 1)},
     {"ip 41500"}, {}, {}, State::Accepted},
    {"sender: the component cannot read the file", true, {FromFriend(9, 1), FromFriend(10), Component(6)},
     {"ip 41500"}, {kSender, "send 7"}, {"DialogSendFile.FileReadError"}, State::Closed},
    {"sender: no answer from the other side", true, {FromFriend(9, 1), FromFriend(10), Component(4)},
     {"ip 41500"}, {kSender, "send 7"}, {"DialogSendFile.FileConnectionFailed"}, State::Closed},
    {"sender: connection details with result 0", true, {FromFriend(11, 0)}, {}, {},
     {"DialogSendFile.FileConnectionFailed"}, State::Closed},
    {"sender: the friend aborts", true, {FromFriend(9, 1), FromFriend(14)}, {"ip 41500"}, {},
     {"DialogSendFile.FileAborted"}, State::Closed},
    {"sender: cancel before the transfer exists aborts at once", true, {Step{Step::Cancel}},
     {"abort", "local-abort"}, {}, {}, State::Closed},
    {"sender: cancel during the transfer, kept", true, {FromFriend(9, 1), FromFriend(10), Step{Step::Cancel}},
     {"ip 41500", "ans 2", "ans 3"}, {kSender, "send 7", "pause 7", "resume 7"},
     {"ask DialogSendFile.FileAbortConfirmation"}, State::Transferring, false},
    {"sender: cancel during the transfer, aborted", true, {FromFriend(9, 1), FromFriend(10), Step{Step::Cancel}},
     {"ip 41500", "ans 2", "abort", "local-abort"}, {kSender, "send 7", "pause 7"},
     {"ask DialogSendFile.FileAbortConfirmation"}, State::Closed},
    {"sender: its own local abort notice is not the friend's", true, {Step{Step::Peer, 14, 0, 0, "alice"}}, {}, {},
     {}, State::Offered},
    // The receiver.
    {"receiver: the sender's address, data, done", false,
     {FromFriend(10), Component(0), Component(1, 2048), Component(8)}, {"ip 41500", "done"},
     {kReceiver, "size 7 2048", "receive 7"}, {"DialogReceiveFile.FileDone"}, State::Closed},
    {"receiver: an abort after the whole file is ignored", false, {FromFriend(10), Component(8), FromFriend(14)},
     {"ip 41500", "done"}, {kReceiver, "size 7 2048", "receive 7"}, {"DialogReceiveFile.FileDone"}, State::Closed},
    {"receiver: the sender aborts", false, {FromFriend(10), FromFriend(14)}, {"ip 41500"},
     {kReceiver, "size 7 2048", "receive 7"}, {"DialogReceiveFile.FileAborted"}, State::Closed},
    {"receiver: a write error", false, {FromFriend(10), Component(7)}, {"ip 41500"},
     {kReceiver, "size 7 2048", "receive 7"}, {"DialogReceiveFile.FileWriteError"}, State::Closed},
    {"receiver: a stranger's address is ignored", false, {Stranger(10)}, {}, {}, {}, State::Accepted},
    {"receiver: the sender pauses and resumes", false, {FromFriend(10), FromFriend(9, 2), FromFriend(9, 3)},
     {"ip 41500"},
     {kReceiver, "size 7 2048", "receive 7", "pause 7", "resume 7"}, {}, State::Transferring},
    {"receiver: cancel before the address", false, {Step{Step::Cancel}}, {"abort", "local-abort"}, {}, {},
     State::Closed},
};

// Without a name generator the tests are numbered, so the readable names appear only through
// PrintTo.
INSTANTIATE_TEST_SUITE_P(Table, HandshakeTest, ::testing::ValuesIn(kCases));

TEST(FileTransfer, CreationFailuresCloseWithTheirNotice)
{
    // The kind of failure picks the notice: a file error reads as a write error, a socket error as
    // a failed connection.
    const std::pair<HRESULT, const char*> rows[] = {{FT_E_FILE, "DialogReceiveFile.FileWriteError"},
                                                    {FT_E_SOCKET, "DialogReceiveFile.FileConnectionFailed"}};
    for (const auto& [hr, key] : rows) {
        FakeTransfer transfer;
        transfer.createResult = hr;
        FakeSides sides;
        ReceiveFileMachine r(sides, &transfer, "alice", "127.0.0.2", "bob", nullptr, 0);
        r.SetOffer(kGuid, "report.txt", 10);
        r.Accept("C:\\Down\\report.txt");
        // Accept has only sent "ans 1". The transfer is created when this address arrives, and as
        // that fails, "ip 41500" never goes out and the abort follows the acceptance directly.
        r.OnPeer(CMessagePeerIPAndPort(kGuid, "alice", "bob", "127.0.0.1", 5000));
        EXPECT_EQ(sides.notices, std::vector<std::string>{key});
        EXPECT_EQ(r.GetState(), State::Closed);
        EXPECT_EQ(sides.out, std::vector<std::string>({"ans 1", "abort"})) << "the sender is told at once";
        r.Shutdown();
        EXPECT_EQ(sides.out.back(), "release 41500"); // no transfer to stop
    }
}

// The sender of a file whose name the receiver cannot write (254 bytes, past
// the receiver's folder's limit) hears the refusal at once: it closes with its
// notice instead of waiting for a connection until its time-out.
TEST(FileTransfer, AReceiverThatCannotWriteTheFileRefusesItBackAtOnce)
{
    // 250 letters and the four characters of ".bin" make 254.
    const std::string name = std::string(250, 'n') + ".bin";
    ASSERT_EQ(name.size(), 254u);
    // Two components, so that creation fails on the receiving side alone.
    FakeTransfer sending, receiving;
    receiving.createResult = FT_E_FILE;
    FakeSides senderSide, receiverSide;
    // Each machine names the other's user as its friend. Nothing connects the two, so the test
    // carries each message across by hand.
    SendFileMachine s(senderSide, &sending, "bob", "127.0.0.1", "alice", nullptr, 0);
    ReceiveFileMachine r(receiverSide, &receiving, "alice", "127.0.0.2", "bob", nullptr, 0);
    s.Offer(("C:\\Out\\" + name).c_str(), 10, kGuid);
    r.SetOffer(kGuid, name.c_str(), 10);
    r.Accept(("C:\\Down\\" + name).c_str());
    s.OnPeer(CMessagePeerAnsXFer(kGuid, "bob", "alice", 1));
    r.OnPeer(CMessagePeerIPAndPort(kGuid, "alice", "bob", "127.0.0.1", 5000));
    // The abort passed on below stands for this one, so the test stops here if the receiver did
    // not send it.
    ASSERT_EQ(receiverSide.out.back(), "abort");
    s.OnPeer(CMessagePeerAbort(kGuid, "bob", "alice"));
    EXPECT_EQ(s.GetState(), State::Closed);
    EXPECT_EQ(senderSide.notices.back(), "DialogSendFile.FileAborted");
    s.Shutdown();
    r.Shutdown();
}

TEST(FileTransfer, SizesProgressAndTheRelayingSender)
{
    FakeTransfer transfer;
    FakeSides sides;
    SendFileMachine s(sides, &transfer, "alice", "127.0.0.2", "bob", nullptr, 0);
    // 0x100000000 is 4294967296, one more than a 32-bit size can hold. The refused offer leaves
    // the machine usable, as the next offer on it succeeds.
    EXPECT_FALSE(s.Offer("big.iso", 0x100000000ull, kGuid));
    EXPECT_EQ(sides.notices, std::vector<std::string>{"DialogSendFile.FileTooLarge"});
    ASSERT_TRUE(s.Offer("empty.txt", 0, kGuid));
    EXPECT_EQ(s.Percent(), 100); // nothing to send is all sent
    SendFileMachine t(sides, &transfer, "alice", "127.0.0.2", "bob", nullptr, 0);
    // 4000000000 is past the signed 32-bit maximum of 2147483647 but fits an unsigned one, so a
    // signed step on the way would show as a negative size.
    ASSERT_TRUE(t.Offer("a.bin", 4000000000u, kGuid));
    EXPECT_EQ(sides.out.back(), "req a.bin 4000000000"); // unsigned all the way
    CMessagePeerAnsXFer yes(kGuid, "alice", "BOB", 1);
    EXPECT_TRUE(t.OnPeer(yes)); // letter case aside
    // The message names bob and carries the right GUID, so only the relaying user gives it away.
    // OnPeer answers false and the state stays Offered.
    CMessagePeerAnsXFer forged(kGuid, "alice", "bob", 1);
    forged.SetRelaySender("mallory"); // relayed by another user, whatever it says
    SendFileMachine u(sides, &transfer, "alice", "127.0.0.2", "bob", nullptr, 0);
    ASSERT_TRUE(u.Offer("a.bin", 10, kGuid));
    EXPECT_FALSE(u.OnPeer(forged));
    EXPECT_EQ(u.GetState(), State::Offered);
    // Machine t was accepted above, and this address starts its transfer so that the byte counts
    // below apply to it.
    t.OnPeer(CMessagePeerIPAndPort(kGuid, "alice", "bob", "127.0.0.1", 5000));
    t.OnComponent(1, 4100000000u); // past the size: held at it
    EXPECT_EQ(t.Done(), 4000000000u);
    EXPECT_EQ(t.Percent(), 100);
    // A smaller count is taken as it comes: 1000000000 of 4000000000 is 25 per cent. Multiplied by
    // 100 the count no longer fits 32 bits, so the sum needs a wider type.
    t.OnComponent(1, 1000000000u);
    EXPECT_EQ(t.Percent(), 25);
}

TEST(FileTransfer, OfferedNamesAndIdentities)
{
    // Only the part after the last slash or backslash is kept, and control characters are dropped.
    // An empty result means that no usable name is left, as for "..", "." or a trailing slash. The
    // literal holding \x01 is split in two because the b after it would otherwise be read as
    // another hex digit.
    const std::pair<const char*, const char*> names[] = {
        {"report.txt", "report.txt"}, {"C:\\secret\\..\\report.txt", "report.txt"}, {"../../etc/passwd", "passwd"},
        {"a\x01" "b\r\n.txt", "ab.txt"}, {"..", ""}, {".", ""}, {"dir/", ""}, {"\x02\x03", ""},
    };
    for (const auto& [offered, safe] : names) EXPECT_EQ(cordeline::SafeOfferedName(offered), safe) << offered;
    // Exactly four decimal parts of at most 255 pass. Missing, extra or empty parts, letters and a
    // leading space are refused.
    const std::pair<const char*, bool> addresses[] = {
        {"127.0.0.1", true}, {"10.0.255.255", true}, {"256.1.1.1", false}, {"1.2.3", false}, {"1.2.3.4.5", false},
        {"localhost", false}, {"1.2.3.x", false}, {"", false}, {"1..2.3", false}, {" 1.2.3.4", false},
    };
    for (const auto& [text, ok] : addresses) EXPECT_EQ(cordeline::IsIPv4Literal(text), ok) << text;
    const CString a = cordeline::NewTransferGuid(), b = cordeline::NewTransferGuid();
    EXPECT_EQ(a.GetLength(), 32);
    EXPECT_NE(a, b);
    // Being static, the list can be used by the lambda without a capture. It is filled by
    // assignment, so each run of the test starts from the same names.
    static std::vector<std::string> taken;
    taken = {"C:\\Down\\report.txt", "C:\\Down\\report (1).txt", "C:\\Down\\notes"};
    auto isTaken = [](const CString& p) {
        return std::find(taken.begin(), taken.end(), p.GetString()) != taken.end();
    };
    // report.txt and "report (1).txt" are both taken, so the count goes on to 2 and is placed
    // before the extension. A name without an extension gets it at the end, and a free path comes
    // back unchanged.
    EXPECT_EQ(cordeline::UnusedPath("C:\\Down\\report.txt", isTaken), "C:\\Down\\report (2).txt");
    EXPECT_EQ(cordeline::UnusedPath("C:\\Down\\notes", isTaken), "C:\\Down\\notes (1)");
    EXPECT_EQ(cordeline::UnusedPath("C:\\Down\\free.txt", isTaken), "C:\\Down\\free.txt");
}

} // namespace filetransfertest
