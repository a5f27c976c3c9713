// The room chat panel with a recording chat component: the lines it shows
// and copies, what it sends and keeps, the notices, the reconnection
// schedule, the message of the day and the views' limit.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "GoldenImage.h"
#include "LobbyTestSupport.h"
#include "Chattock/ICoIrc.h"
#include "Mirrendel/DialogChat.h"
#include "Mirrendel/LobbySkin.h"
#include "Mirrendel/DialogCreateSession.h"
#include "Mirrendel/DialogLobby.h"
#include "Mirrendel/LobbyConfig.h"
#include "Ossary/Messages.h"
#include "Ossary/OssaryModule.h"
#include "client/CTqNet.h"
#include "testsupport/LoopbackHttp.h"
#include "testsupport/WindowDriver.h"
#include "win/WindowTree.h"

namespace chatpaneltest {

// The chat component as the panel sees it: every call is written down.
class RecordingIrc final : public ICoIrc {
public:
    // One text entry per recorded call, in the order the panel made them. The tests compare whole
    // lists, so an extra or missing call fails as well as a wrong one.
    std::vector<std::string> calls;
    HWND window = nullptr;
    // No other interface is offered. The out pointer is nulled before the refusal, as COM
    // requires, so a caller never holds an unset pointer.
    HRESULT QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The references are only counted. Release deletes nothing at zero, because the recorder is a
    // member of the fixture and not a heap object.
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT Initialize() override { return S_OK; }
    // S_OK here means only that the dial was taken. The panel counts as connected once a test
    // sends it WM_APP_CHAT_WELCOME, so a test can hold it between the two states.
    HRESULT ConnectToIrc(HWND h, LONG) override
    {
        window = h;
        // As the real component while the user's chat nickname is unknown.
        if (refusals > 0) {
            --refusals;
            calls.push_back("Refused");
            return E_FAIL;
        }
        calls.push_back("Connect");
        return S_OK;
    }
    // How many dials are still turned down; each refusal uses one up. It has to be set before
    // Open, because the panel's first dial happens in there.
    int refusals = 0;
    HRESULT DisconnectFromIrc(HWND) override
    {
        calls.push_back("Disconnect");
        return S_OK;
    }
    HRESULT SendMessage(HWND, LONG group, BSTR text) override
    {
        calls.push_back("Send(" + std::to_string(group) + "," + com::AnsiFromBstr(text) + ")");
        return S_OK;
    }
    // The Fix_ calls succeed without an entry in the log, so they cannot disturb the exact lists
    // the tests expect. The same holds for the font calls below.
    HRESULT Fix_PublicMessage(HWND, ULONG) override { return S_OK; }
    HRESULT Fix_PrivateMessage(HWND, ULONG) override { return S_OK; }
    HRESULT Fix_OnError(HWND, ULONG) override { return S_OK; }
    HRESULT Fix_Welcome(HWND, ULONG) override { return S_OK; }
    HRESULT Fix_PlayerJoinChannel(HWND, ULONG) override { return S_OK; }
    HRESULT Fix_PlayerLeaveChannel(HWND, ULONG) override { return S_OK; }
    // The entry holds the group and the game key, as in "Join(5,KELVRA)". The last argument is
    // left out, so no test checks it.
    HRESULT JoinChannel(HWND, LONG group, BSTR games, BSTR) override
    {
        calls.push_back("Join(" + std::to_string(group) + "," + com::AnsiFromBstr(games) + ")");
        return S_OK;
    }
    HRESULT LeaveChannel(HWND, LONG group) override
    {
        calls.push_back("Leave(" + std::to_string(group) + ")");
        return S_OK;
    }
    HRESULT SetFontProperties(LONG, int, LONG, int, BSTR) override { return S_OK; }
    // Fails without writing to the out parameter, so only the result may be looked at.
    // GetFontProperties does the same.
    HRESULT GetDmUserName(BSTR*) override { return E_NOTIMPL; }
    HRESULT Fix_OnFontChanged(HWND, ULONG) override { return S_OK; }
    HRESULT GetFontProperties(LONG*, int*, LONG*, int*, BSTR*) override { return E_NOTIMPL; }
    ULONG refs = 1;
    // Hands over the calls made since the last Take and leaves the log empty. Calling it and
    // dropping the result is the way to forget earlier calls.
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }
};

// The facade's copies of the chat lines, caught by an observer window of the test.
std::vector<std::string> g_copies;

// Sets one chat panel between two ends the test controls: the recorder takes what the panel asks
// of the chat component, and In, Line and the WM_APP_CHAT_ messages bring what would come from the
// services. The parent window doubles as the observer that catches the copies of chat lines.
// Window time moves when a test advances it through the driver or a ClockMover.
class ChatPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(lobbytest::StartForUser("nadia", &app_, &config_));
        // The window class belongs to the process while SetUp runs for each test, and registering
        // the same name twice fails. The static runs the registration once and keeps its result
        // for the later tests.
        static const bool registered = [] {
            WNDCLASSEXA wc{};
            // A window procedure is a plain function pointer, so this lambda can capture nothing;
            // that is why the copies go to a global instead of a fixture member.
            wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                if (m == OssaryWindowMessage()) {
                    // The message arrives as a raw pointer in lParam and this window owns it from
                    // here on. The unique_ptr frees the kinds that are not recorded too.
                    std::unique_ptr<CMessage> message(reinterpret_cast<CMessage*>(l));
                    if (auto* c = dynamic_cast<CMessageTqIRCInChannel*>(message.get()))
                        g_copies.push_back(std::string(c->GetSender()) + "|" + std::string(c->GetMessage()) + "|" +
                                           std::string(c->GetChannel()));
                    return 0;
                }
                return DefWindowProcA(h, m, w, l);
            };
            wc.lpszClassName = "ChatPanelParent";
            return RegisterClassExA(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        // The list outlives the fixture, so copies from an earlier test have to go.
        g_copies.clear();
        parent_ = CreateWindowExA(0, "ChatPanelParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 420, 300, nullptr, nullptr,
                                  nullptr, nullptr);
        host_.Attach(parent_);
        observer_.AttachToSubject(TqNetInstance(), parent_);
    }
    // Runs even when an assertion stopped SetUp early, hence the null checks. The panel goes
    // first, while its parent and the recorder still exist, and the observer is detached before
    // the window it names is destroyed.
    void TearDown() override
    {
        if (chat_ && chat_->GetSafeHwnd()) chat_->DestroyWindow();
        chat_.reset();
        observer_.DetachFromSubject(TqNetInstance());
        DestroyWindow(parent_);
        if (config_) config_->Release();
        if (app_) app_->Release();
        CoUninitialize();
    }
    // The panel connected (welcome) and in lobby 5.
    void Open(bool welcome = true, bool lobby = true)
    {
        chat_ = std::make_unique<CDialogChat>(&host_);
        // Has to be set before Create, so that the first dial already reaches the recorder. The
        // panel gets the address of the fixture's own member at each request.
        chat_->SetComponentFactory([this] { return &irc_; });
        chat_->SetOwnName("nadia");
        chat_->SetGameKey("KELVRA");
        ASSERT_TRUE(chat_->Create(IDD_LOBBY_CHAT, &host_));
        MoveWindow(chat_->GetSafeHwnd(), 0, 0, 420, 300, TRUE);
        ShowWindow(chat_->GetSafeHwnd(), SW_SHOW);
        // Sent, not posted: the welcome is fully handled before the lobby result follows. Tests
        // that need another order pass false and deliver the two themselves.
        if (welcome) SendMessageA(chat_->GetSafeHwnd(), WM_APP_CHAT_WELCOME, 0, 0);
        // The panel acts on result 38; the same message with 39 is ignored, as the first test
        // shows. The 5 is the lobby's group, which the channel calls name later.
        if (lobby) In(new CMessageTqNetInJoinLobbyResult(38, 0, "", 5, 3));
        driver_.Pump();
        // Drops the dial and the join made while opening, so each test sees only the calls it
        // causes itself.
        irc_.Take();
    }
    // Calls the panel directly instead of going through the net's subject. The reaction to the
    // message has happened on return, so the tests can look at the recorder right after it.
    void In(CMessage* m) { chat_->OnObserverUpdate(m->GetMessageType(), m); }
    // Delivers a chat line by posting a heap message whose pointer travels in wParam; nothing here
    // frees it after the post. claimedName lets a line carry a sender name that differs from its
    // nick. The pump makes the panel handle the line before this returns.
    void Line(long group, const char* nick, const char* text, const char* claimedName = "")
    {
        auto* m = new IrcChatMessage;
        m->group = static_cast<int32_t>(group);
        m->senderNick = nick;
        m->senderName = claimedName;
        m->text = text;
        PostMessageA(chat_->GetSafeHwnd(), WM_APP_CHAT_LINE, reinterpret_cast<WPARAM>(m), 0);
        driver_.Pump();
    }
    std::vector<std::string> Lines(bool room = false)
    {
        std::vector<std::string> out;
        const std::string text = chat_->ViewText(room);
        size_t start = 0;
        // An empty view gives no lines at all, not one empty line. With "a\nb" the result is "a"
        // and "b"; a text ending in a line break would give a last empty entry, which is why start
        // may equal the size.
        while (start <= text.size() && !text.empty()) {
            const size_t end = text.find('\n', start);
            out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return out;
    }
    // Sets the input text and sends it without any key or focus message. Tests about keys and
    // focus use driver_.Type instead, which goes through the window that has the focus.
    void Type(const std::string& text)
    {
        chat_->SetInputText(text);
        chat_->SendInput();
    }

    testsupport::WindowDriver driver_;
    ICoAppInfo* app_ = nullptr;
    ICoExtendedConfig* config_ = nullptr;
    HWND parent_ = nullptr;
    VoControl host_;
    CObserverEx observer_;
    // Declared before chat_, so it is destroyed after the panel that holds a pointer to it.
    RecordingIrc irc_;
    std::unique_ptr<CDialogChat> chat_;
};

TEST_F(ChatPanelTest, ALobbyJoinJoinsItsChannelAndEnablesTheInput)
{
    ASSERT_NO_FATAL_FAILURE(Open(true, false));
    // Three states are told apart in these tests: -1 before any lobby was joined, 1 for an input
    // that takes text and 0 for one turned off.
    EXPECT_EQ(chat_->InputState(), -1);
    In(new CMessageTqNetInJoinLobbyResult(39, 0, "", 5, 3));
    EXPECT_TRUE(irc_.Take().empty()) << "a failed join is ignored";
    In(new CMessageTqNetInJoinLobbyResult(38, 0, "", 5, 3));
    EXPECT_EQ(irc_.Take(), std::vector<std::string>{"Join(5,KELVRA)"});
    EXPECT_EQ(chat_->InputState(), 1);
    // The result code says success, but group 0 means there is no room, so the code alone must not
    // enable the input.
    In(new CMessageTqNetInJoinRoomResult(38, 0, "", 0, 3));
    EXPECT_EQ(chat_->InputState(), 0) << "a room join without a room turns the input off";
    EXPECT_EQ(chat_->InputText(), lobbytest::Translated("DialogChat.General.CommandDisabled"));
}

// (The first chat start of a process is the case that once stayed out of
// the channel: the two lobby processes of LobbyChatBetweenProcesses pin it.)
TEST_F(ChatPanelTest, ALobbyJoinBeforeTheWelcomeJoinsItsChannelAtTheWelcome)
{
    ASSERT_NO_FATAL_FAILURE(Open(false, false));
    In(new CMessageTqNetInJoinLobbyResult(38, 0, "", 5, 3));
    EXPECT_TRUE(irc_.Take().empty()) << "not connected yet";
    // Only "not enabled" is asked for: which of the other two states the panel shows before the
    // welcome is left open.
    EXPECT_NE(chat_->InputState(), 1);
    SendMessageA(chat_->GetSafeHwnd(), WM_APP_CHAT_WELCOME, 0, 0);
    EXPECT_EQ(irc_.Take(), std::vector<std::string>{"Join(5,KELVRA)"});
    EXPECT_EQ(chat_->InputState(), 1);
    SendMessageA(chat_->GetSafeHwnd(), WM_APP_CHAT_WELCOME, 0, 0);
    EXPECT_TRUE(irc_.Take().empty()) << "a second welcome joins nothing again";
}

TEST_F(ChatPanelTest, LinesShowByTheirKindAndEveryObserverGetsItsCopy)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Line(5, "bram", "hello there");
    Line(5, "bram", "/me waves");
    // The nick decides the kind of a line: one that begins with "obra" in either case gets angle
    // brackets. The next line has a plain nick and only claims such a name, so it keeps its square
    // brackets.
    Line(5, "OBRAmax", "rules apply");
    Line(5, "cleo", "no\x01 bells\x07 here", "obraFake");
    // The panel is not in group 9, so this line is neither shown nor copied. A copy of it would
    // stand before the last of the five expected below.
    Line(9, "dan", "elsewhere");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"[bram] hello there", "* bram waves", "<OBRAmax> rules apply",
                                                 "[cleo] no bells here"}))
        << "the sender is the line's prefix, never the name inside its text";
    // Blocked: not shown, still copied.
    std::string name = "bram";
    // The message carries the address of a local string. That works because SendMessageA returns
    // only after the panel has handled it; a post could outlive the string.
    EXPECT_EQ(SendMessageA(chat_->GetSafeHwnd(), WM_APP_CHAT_BLOCK, reinterpret_cast<WPARAM>(&name), 0), S_OK);
    Line(5, "bram", "can you see me");
    EXPECT_EQ(Lines().back(), "The lines of bram are hidden.");
    EXPECT_EQ(SendMessageA(chat_->GetSafeHwnd(), WM_APP_CHAT_ALLOW, reinterpret_cast<WPARAM>(&name), 0), S_OK);
    // The name was taken off the list by the call before, so there is nothing left to allow and
    // the panel reports a failure.
    EXPECT_EQ(SendMessageA(chat_->GetSafeHwnd(), WM_APP_CHAT_ALLOW, reinterpret_cast<WPARAM>(&name), 0), E_FAIL);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (g_copies.size() < 5 && std::chrono::steady_clock::now() < until) driver_.Pump();
    // The copies keep the raw text, with "/me waves" unformatted, but the control characters are
    // already gone. The blocked line is among them, since blocking concerns only the view.
    EXPECT_EQ(g_copies, (std::vector<std::string>{"bram|hello there|5", "bram|/me waves|5", "OBRAmax|rules apply|5",
                                                  "cleo|no bells here|5", "bram|can you see me|5"}));
}

TEST_F(ChatPanelTest, SlashInputIsNotSentAndTheHistoryKeepsSixteenDifferentLines)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // Sends are kept 600 ms apart on the window clock. The mover carries that clock forward, so
    // the twenty sends below need not wait in real time.
    lobbytest::ClockMover clock;
    Line(5, "bram", "hi");
    Type("/clear");
    EXPECT_TRUE(chat_->ViewText(false).empty());
    EXPECT_TRUE(chat_->InputText().empty());
    Type("/quit now");
    EXPECT_TRUE(chat_->InputText().empty());
    Type("   ");
    EXPECT_TRUE(irc_.Take().empty()) << "nothing sent";
    // The one slash input here that goes out, and it is sent with its "/me" in place. The recorder
    // echoes nothing, so the line shown below is the panel's own, built from the name given to
    // SetOwnName.
    Type("/me dances");
    EXPECT_EQ(irc_.Take(), std::vector<std::string>{"Send(5,/me dances)"});
    EXPECT_EQ(Lines(), std::vector<std::string>{"* nadia dances"});
    Type("again");
    Type("again");
    // The two are "/me dances" and "again": neither the slash commands nor the blank line entered
    // the history.
    EXPECT_EQ(chat_->History().size(), 2u) << "the same line twice is kept once";
    for (int i = 0; i < 17; ++i) Type("line " + std::to_string(i));
    ASSERT_EQ(chat_->History().size(), 16u);
    EXPECT_EQ(chat_->History().front(), "line 1");
    EXPECT_EQ(chat_->History().back(), "line 16");
    // Up and Down in the input line browse it; past the last line it is empty.
    SetFocus(GetDlgItem(chat_->GetSafeHwnd(), IDC_CHAT_INPUT));
    driver_.Key(VK_UP);
    EXPECT_EQ(chat_->InputText(), "line 16");
    for (int i = 0; i < 20; ++i) driver_.Key(VK_UP);
    EXPECT_EQ(chat_->InputText(), "line 1") << "not below the oldest";
    driver_.Key(VK_DOWN);
    EXPECT_EQ(chat_->InputText(), "line 2");
    for (int i = 0; i < 15; ++i) driver_.Key(VK_DOWN);
    EXPECT_TRUE(chat_->InputText().empty()) << "past the newest";
    driver_.Key(VK_UP);
    EXPECT_EQ(chat_->InputText(), "line 16");
}

TEST_F(ChatPanelTest, TwoSendsAreAtLeast600MillisecondsApart)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    lobbytest::ClockMover clock;
    const DWORD before = win::ClockNow();
    Type("one");
    Type("two");
    // The difference is unsigned, so it stays right if the clock wraps between the two readings.
    // The list below shows that the second line was delayed, not dropped.
    EXPECT_GE(win::ClockNow() - before, 600u);
    EXPECT_EQ(irc_.Take(), (std::vector<std::string>{"Send(5,one)", "Send(5,two)"}));
}

TEST_F(ChatPanelTest, EntryNoticesAreHeldBackAfterASessionJoinAndOnlyStaffIsAnnounced)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // Counted from this join, obraAnn comes at 1000 ms and obraBen at 2000 ms, both held back.
    // obraCyd comes at 3500 ms, 1500 ms after the last one held back, and is announced. bram
    // arrives at that same moment and still gets no notice, because his name lacks the staff
    // prefix.
    In(new CMessageTqNetInSessionJoinSession(38, 0, 5));
    driver_.Advance(1000);
    In(new CMessageTqNetInMemberJoined("obraAnn", 0, 5, 3, "", "", 0));
    driver_.Advance(1000);
    In(new CMessageTqNetInMemberJoined("obraBen", 0, 5, 3, "", "", 0));
    EXPECT_TRUE(chat_->ViewText(false).empty()) << "each held-back notice extends the quiet time";
    driver_.Advance(1500);
    In(new CMessageTqNetInMemberJoined("bram", 0, 5, 3, "", "", 0));
    In(new CMessageTqNetInMemberJoined("obraCyd", 0, 5, 3, "", "", 0));
    In(new CMessageTqNetInMemberLeave("obraCyd", 5, 3));
    EXPECT_EQ(Lines(), (std::vector<std::string>{"obraCyd has come in.", "obraCyd has left."}));
}

TEST_F(ChatPanelTest, GroupInformationLateAfterASessionJoinIsIgnored)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    In(new CMessageTqNetInSessionJoinSession(38, 0, 5));
    // Six seconds is too late for the information to belong to the join. It must neither open the
    // room view nor touch a channel; the second half sends the same message at once and gets both.
    driver_.Advance(6000);
    In(new CMessageTqNetInSessionGroupInfo("Evening", 5, 10, 8, 0, 2, 0, "bram", 0, "", "KELVRA", "", "", "", ""));
    EXPECT_FALSE(chat_->RoomViewShown());
    EXPECT_TRUE(irc_.Take().empty());
    In(new CMessageTqNetInSessionJoinSession(38, 0, 5));
    In(new CMessageTqNetInSessionGroupInfo("Evening", 5, 10, 8, 0, 2, 0, "bram", 0, "", "KELVRA", "", "", "", ""));
    EXPECT_TRUE(chat_->RoomViewShown()) << "in time, a session becomes the room";
    EXPECT_EQ(chat_->RoomGroup(), 5);
    EXPECT_EQ(chat_->LobbyGroup(), 10);
    // The exact list also shows that no Leave comes first, although group 5 was the lobby until
    // now.
    EXPECT_EQ(irc_.Take(), std::vector<std::string>{"Join(5,KELVRA)"});
}

TEST_F(ChatPanelTest, SleepLeavesTheChannelsAndWakeUpComesBack)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // These are the client's own outgoing messages. The panel observes them to learn that the user
    // went into a game or came back.
    In(new CMessageTqNetOutLoginSleep());
    EXPECT_EQ(irc_.Take(), std::vector<std::string>{"Leave(5)"});
    Type("anyone?");
    EXPECT_TRUE(irc_.Take().empty()) << "nothing is sent while the user plays";
    In(new CMessageTqNetOutLoginWakeUp());
    // The group was remembered through the sleep: no new lobby result is needed to return to the
    // channel.
    EXPECT_EQ(irc_.Take(), std::vector<std::string>{"Join(5,KELVRA)"});
    EXPECT_EQ(Lines().back(), lobbytest::Translated("DialogChat.General.WakingUp"));
}

TEST_F(ChatPanelTest, ALostConnectionIsRetriedTenTimesThenGivenUp)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    auto* lost = new IrcErrorNotice;
    lost->lost = 1;
    PostMessageA(chat_->GetSafeHwnd(), WM_APP_CHAT_ERROR, reinterpret_cast<WPARAM>(lost), 0);
    driver_.Pump();
    EXPECT_EQ(irc_.Take(), std::vector<std::string>{"Connect"}) << "at once";
    EXPECT_EQ(chat_->InputState(), 0);
    // With the dial made at once these nine waits give the ten tries: one after 5 s, four 21 s
    // apart and four 10 minutes apart.
    const DWORD waits[] = {5000, 21000, 21000, 21000, 21000, 600000, 600000, 600000, 600000};
    for (DWORD w : waits) {
        // Stopping one millisecond short and then going the last one pins each wait exactly, so a
        // dial that comes early fails as well as one that comes late.
        driver_.Advance(w - 1);
        EXPECT_TRUE(irc_.Take().empty()) << w;
        driver_.Advance(1);
        EXPECT_EQ(irc_.Take(), std::vector<std::string>{"Connect"}) << w;
    }
    driver_.Advance(600000 * 3);
    EXPECT_TRUE(irc_.Take().empty()) << "the tenth retry was the last";
    // The welcome at last: back in the channel, the input on again.
    SendMessageA(chat_->GetSafeHwnd(), WM_APP_CHAT_WELCOME, 0, 0);
    EXPECT_EQ(irc_.Take(), std::vector<std::string>{"Join(5,KELVRA)"});
    EXPECT_EQ(chat_->InputState(), 1);
    // The counter is static and outlives the panel. The welcome sets it back to 1; otherwise the
    // next test would start in the middle of the schedule.
    EXPECT_EQ(CDialogChat::ReconnectCounter(), 1);
}

// The client opens the lobby at login; the chat nickname comes a moment later
// with the own player information, and the component refuses to dial before.
TEST_F(ChatPanelTest, TheStartUpDialIsRepeatedQuietlyUntilTheComponentTakesIt)
{
    // The dial inside Open uses up the first refusal and the one at 250 ms the second, so the dial
    // at 500 ms is taken. Open throws its calls away, so the first refusal shows only in the
    // counter.
    irc_.refusals = 2;
    ASSERT_NO_FATAL_FAILURE(Open(false, false));
    using Calls = std::vector<std::string>;
    EXPECT_EQ(irc_.refusals, 1) << "the dial at the start";
    driver_.Advance(249);
    EXPECT_TRUE(irc_.Take().empty());
    driver_.Advance(1);
    EXPECT_EQ(irc_.Take(), Calls{"Refused"});
    driver_.Advance(250);
    EXPECT_EQ(irc_.Take(), Calls{"Connect"});
    driver_.Advance(1000);
    EXPECT_TRUE(irc_.Take().empty()) << "taken: no more dials";
    In(new CMessageTqNetInJoinLobbyResult(38, 0, "", 5, 3));
    SendMessageA(chat_->GetSafeHwnd(), WM_APP_CHAT_WELCOME, 0, 0);
    EXPECT_EQ(irc_.Take(), Calls{"Join(5,KELVRA)"});
    EXPECT_EQ(chat_->InputState(), 1);
    // Timer by timer (the help blink runs to its end on the way).
    for (int step = 0; step < 120; ++step) driver_.Advance(250);
    EXPECT_TRUE(irc_.Take().empty());
    EXPECT_EQ(chat_->ViewText(false).find("cannot be reached"), std::string::npos) << chat_->ViewText(false);
}

TEST_F(ChatPanelTest, AComponentThatNeverTakesTheDialIsReportedAndTheQuietDialsEnd)
{
    // More refusals than the test can use up, so no dial ever succeeds.
    irc_.refusals = 1000000;
    ASSERT_NO_FATAL_FAILURE(Open(false, false));
    size_t dials = 0;
    // Each step is 250 ms, so the loop covers 20 s: step 19 is 4.75 s, step 20 is 5 s and step 41
    // lies just past the ten seconds.
    for (int step = 1; step <= 80; ++step) {
        driver_.Advance(250);
        const size_t now = irc_.Take().size();
        dials += now;
        if (step == 19) {
            EXPECT_EQ(chat_->ViewText(false).find("cannot be reached"), std::string::npos);
        }
        if (step == 20) {
            EXPECT_NE(chat_->ViewText(false).find("cannot be reached"), std::string::npos) << "at 5 s";
        }
        // Past the ten seconds of quiet dials only the reconnect schedule
        // dials, and its next retry is 21 s after the one at 5 or 10 s.
        if (step > 41) {
            EXPECT_EQ(now, 0u) << step;
        }
    }
    // Forty quiet dials fit into ten seconds at 250 ms each, and the retry at 5 s makes 41. The
    // dial inside Open is not counted, as Open has already dropped it.
    EXPECT_GE(dials, 41u); // the tries and the retry at 5 s
    EXPECT_LE(dials, 42u); // and the one at 10 s when this is the process's first start
    // The welcome at last ends the process's retry count.
    SendMessageA(chat_->GetSafeHwnd(), WM_APP_CHAT_WELCOME, 0, 0);
    EXPECT_EQ(CDialogChat::ReconnectCounter(), 1);
}

TEST_F(ChatPanelTest, TheViewsKeepTheirLimitByWholeLines)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // The rule is the same at any limit; a small one keeps the test quick.
    constexpr LONG kLimit = 2048;
    chat_->SetViewLimit(kLimit);
    const std::string filler(99, 'x');
    // With its prefix each line has about 108 characters, so sixty of them are some three times
    // the limit and the view has to drop old lines again and again.
    for (int i = 0; i < 60; ++i) Line(5, "bram", (std::to_string(i) + filler).c_str());
    const std::string text = chat_->ViewText(false);
    EXPECT_LT(static_cast<LONG>(text.size()), kLimit);
    // The margin of 250 is a little over two lines: the view may drop what it must to get below
    // the limit, but not much more.
    EXPECT_GT(static_cast<LONG>(text.size()), kLimit - 250);
    // Searching backwards from position 0 can match only at the start. A cut inside a line would
    // leave the text beginning with filler instead of the prefix.
    EXPECT_EQ(text.rfind("[bram] ", 0), 0u) << "the first line left whole";
    EXPECT_EQ(Lines().back(), "[bram] 59" + filler);
}

TEST_F(ChatPanelTest, TheMessageOfTheDayComesFromTheGamesDataAddress)
{
    testsupport::LoopbackHttp server;
    // The address asked for is the configured data address followed by "MOTD/1.0/", the game key
    // and ".en". The line break in the body has to split it into two view lines without a stray
    // carriage return.
    server.Set("/data/MOTD/1.0/KELVRA.en", {200, "", "Welcome!\r\nServers restart at noon."});
    const std::string profile = mirrendel::AppText(app_, &ICoAppInfo::GetAppUserProfilePath);
    {
        // The address goes into the profile's own Tq.ini, so it has to be written before the
        // download reads it. The block frees the strings right after the call.
        com::AnsiBstr file((profile + "Core\\Tq.ini").c_str()), section("Games"), key("VantorGamesDataURL"),
            value(server.Url("/data/").c_str());
        ASSERT_EQ(config_->SetConfigStringEx(file.b, section.b, key.b, value.b), S_OK);
    }
    ASSERT_NO_FATAL_FAILURE(Open());
    chat_->DownloadMessageOfTheDay(false);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Welcome!", "Servers restart at noon."}));
    EXPECT_FALSE(chat_->MotdPending());
    // Another game has none: nothing is shown.
    chat_->SetGameKey("SOLO");
    // The server has nothing under this key. The two lines from before stay, and no error text is
    // added to them.
    chat_->DownloadMessageOfTheDay(true);
    EXPECT_EQ(Lines().size(), 2u);
}

TEST_F(ChatPanelTest, TheHelpBlinkStopsAtTheFirstKeyAndNeverErasesTyping)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const std::string help = lobbytest::Translated("DialogChat.General.ChatHelp");
    driver_.Advance(250);
    // The blink counter is the process's: a blink an earlier test cut short
    // left it where it stopped, so this blink may begin with an empty tick.
    if (chat_->InputText().empty()) driver_.Advance(250);
    EXPECT_EQ(chat_->InputText(), help) << "the blink shows the help";
    // The input line has had the focus since it was enabled, and focusing it again would send no
    // message. Moving the focus to the view first makes the return a real focus change.
    SetFocus(chat_->View(false).GetSafeHwnd());
    SetFocus(GetDlgItem(chat_->GetSafeHwnd(), IDC_CHAT_INPUT));
    driver_.Pump();
    EXPECT_TRUE(chat_->InputText().empty()) << "the click took the help away";
    driver_.Type("hello");
    driver_.Advance(3000);
    EXPECT_EQ(chat_->InputText(), "hello") << "the blink is over: the user's text stays";
}

// The input line has the focus from its enabling: the first key typed while
// the help shows takes the help away and stays itself.
TEST_F(ChatPanelTest, TheFirstKeyTypedOverTheBlinkingHelpStays)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const std::string help = lobbytest::Translated("DialogChat.General.ChatHelp");
    HWND input = GetDlgItem(chat_->GetSafeHwnd(), IDC_CHAT_INPUT);
    // Everything typed below relies on this: the test never clicks or focuses the line itself.
    ASSERT_EQ(GetFocus(), input);
    driver_.Advance(250);
    if (chat_->InputText().empty()) driver_.Advance(250);
    ASSERT_EQ(chat_->InputText(), help);
    driver_.Type("hi alice");
    EXPECT_EQ(chat_->InputText(), "hi alice");
    driver_.Advance(3000);
    EXPECT_EQ(chat_->InputText(), "hi alice") << "the blink is over";
    // An empty tick of the blink: the first key is kept as well.
    chat_->DestroyWindow();
    ASSERT_NO_FATAL_FAILURE(Open());
    driver_.Advance(250);
    // The opposite phase is wanted this time: if the tick shows the help, one more tick brings the
    // empty line.
    if (!chat_->InputText().empty()) driver_.Advance(250);
    ASSERT_TRUE(chat_->InputText().empty());
    driver_.Type("yo");
    driver_.Advance(3000);
    EXPECT_EQ(chat_->InputText(), "yo");
}

// The create-session dialog is open over the room pane when the chat's
// channel comes: the input line is enabled and blinks, but the focus and the
// keys typed stay in the dialog.
TEST_F(ChatPanelTest, TheChannelComingTakesNoFocusFromAModalDialog)
{
    ASSERT_NO_FATAL_FAILURE(Open(true, false));
    HWND room = CreateWindowExA(0, "ChatPanelParent", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, parent_, nullptr,
                                nullptr, nullptr);
    VoControl roomWnd;
    roomWnd.Attach(room);
    GameInfo kelvra;
    kelvra.prettyName = "Kelvra";
    kelvra.keyName = "KELVRA";
    kelvra.minPlayers = 2;
    kelvra.maxPlayers = 8;
    CDialogCreateSession dialog(&roomWnd);
    dialog.SetGameKey("KELVRA");
    dialog.SetGames({&kelvra});
    HWND input = GetDlgItem(chat_->GetSafeHwnd(), IDC_CHAT_INPUT);
    // Has to be registered before DoModal, which returns only when the dialog closes; the steps
    // inside run while it is open.
    driver_.OnModal([&](HWND window) {
        HWND name = driver_.Find(window, IDC_CREATE_NAME);
        driver_.Click(name);
        // Selects whatever name the dialog proposes, so that the typing replaces it.
        SendMessageA(name, EM_SETSEL, 0, -1);
        driver_.Type("Ni");
        In(new CMessageTqNetInJoinLobbyResult(38, 0, "", 5, 3));
        driver_.Pump();
        EXPECT_EQ(chat_->InputState(), 1) << "the channel came";
        // The name is typed in three parts with a possible focus thief before each later one: the
        // channel's arrival before "ght", the end of the blink and the change of view before "
        // Raid". A key that went astray would be missing from "Night Raid".
        driver_.Type("ght");
        for (int tick = 0; tick < 12; ++tick) driver_.Advance(250); // the blink ends by focusing its line
        chat_->ChatPanelShowRoomView(true);
        driver_.Type(" Raid");
        EXPECT_EQ(GetFocus(), name);
        char typed[64] = {};
        GetWindowTextA(name, typed, sizeof typed);
        EXPECT_STREQ(typed, "Night Raid");
        // Closes the dialog; without it DoModal would not return and the test would hang.
        driver_.Click(driver_.Find(window, IDC_CREATE_CANCEL));
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(chat_->InputText(), "") << "no key went to the chat";
    // The dialog gone, the panel takes the focus to its line again.
    chat_->ChatPanelShowRoomView(false);
    EXPECT_EQ(GetFocus(), input);
    DestroyWindow(room);
}

TEST_F(ChatPanelTest, GoldenLinesOfEveryKindAndTheDisabledInput)
{
    const std::string golden = MIRRENDEL_GOLDEN_DIR;
    ASSERT_NO_FATAL_FAILURE(Open());
    // The help blink that the channel starts runs to its end first, tick by
    // tick: left to the moving clock, a slow machine took the picture with
    // the help text still blinking in the line.
    for (int tick = 0; tick < 12; ++tick) driver_.Advance(250);
    lobbytest::ClockMover clock;
    Line(5, "bram", "hello there");
    Line(5, "bram", "/me waves at everybody");
    Line(5, "obraMax", "the servers restart at noon");
    std::string name = "cleo";
    SendMessageA(chat_->GetSafeHwnd(), WM_APP_CHAT_BLOCK, reinterpret_cast<WPARAM>(&name), 0);
    Line(5, "cleo", "this line is hidden");
    Type("hi all, see http://example.org/news");
    chat_->SetInputText("");
    driver_.Pump();
    EXPECT_TRUE(testsupport::MatchesGolden(driver_.Snapshot(chat_->GetSafeHwnd()), golden + "/chat_lines.png", 0));
    // A successful lobby join with group 0 turns the input off, as the room join with group 0 does
    // in the first test.
    In(new CMessageTqNetInJoinLobbyResult(38, 0, "", 0, 3));
    driver_.Pump();
    EXPECT_TRUE(testsupport::MatchesGolden(driver_.Snapshot(chat_->GetSafeHwnd()), golden + "/chat_disabled.png", 0));
}

// The views and the input line fill the panel's width as the lobby lays it
// out: their right margin is their left one, in the lobby and in a room.
TEST_F(ChatPanelTest, TheViewsFillThePanelsWidthAtEverySize)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const HWND panel = chat_->GetSafeHwnd();
    auto place = [&](int id) { return mirrendel::ChildRect(panel, GetDlgItem(panel, id)); };
    for (const bool room : {false, true}) {
        chat_->ChatPanelShowRoomView(room);
        for (const SIZE size : {SIZE{436, 434}, SIZE{640, 300}}) {
            MoveWindow(chat_->GetSafeHwnd(), 0, 0, size.cx, size.cy, TRUE);
            driver_.Pump();
            RECT client{};
            GetClientRect(chat_->GetSafeHwnd(), &client);
            for (const int id : {IDC_CHAT_LOBBY_VIEW, IDC_CHAT_ROOM_VIEW, IDC_CHAT_INPUT}) {
                const RECT r = place(id);
                // Without this a control that fills the panel from edge to edge would pass, as
                // both its margins would be 0.
                EXPECT_GT(r.left, 0) << id;
                // With a left edge of 8 in a panel 436 wide, the right edge has to be 428. The
                // hidden view is checked as well, since it must already fit when it is shown.
                EXPECT_EQ(client.right - r.right, r.left) << "control " << id << " at width " << size.cx;
            }
            EXPECT_LE(place(IDC_CHAT_LOBBY_VIEW).bottom, place(IDC_CHAT_INPUT).top);
        }
    }
}

// In a session the room view stands where the lobby view stood, above the
// input line, at any size of the panel.
TEST_F(ChatPanelTest, TheRoomViewTakesTheLobbyViewsPlace)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const HWND panel = chat_->GetSafeHwnd();
    auto place = [&](int id) { return mirrendel::ChildRect(panel, GetDlgItem(panel, id)); };
    In(new CMessageTqNetInJoinRoomResult(38, 0, "", 40, 3));
    driver_.Pump();
    ASSERT_TRUE(chat_->RoomViewShown());
    for (const SIZE size : {SIZE{420, 300}, SIZE{600, 420}}) {
        MoveWindow(chat_->GetSafeHwnd(), 0, 0, size.cx, size.cy, TRUE);
        driver_.Pump();
        const RECT lobby = place(IDC_CHAT_LOBBY_VIEW), room = place(IDC_CHAT_ROOM_VIEW), input = place(IDC_CHAT_INPUT);
        // The lobby view is hidden now but still has to follow each resize, as it is the measure
        // for the room view. RECT has no comparison of its own, so the edges are compared as
        // lists, which also prints them on a failure.
        EXPECT_EQ(std::vector<LONG>({room.left, room.top, room.right, room.bottom}),
                  std::vector<LONG>({lobby.left, lobby.top, lobby.right, lobby.bottom}));
        EXPECT_LE(room.bottom, input.top);
    }
    Line(40, "bram", "in the room");
    // Back to the size Open gives the panel, since the loop left it at 600 by 420 and the picture
    // depends on the size.
    MoveWindow(chat_->GetSafeHwnd(), 0, 0, 420, 300, TRUE);
    driver_.Pump();
    EXPECT_TRUE(testsupport::MatchesGolden(driver_.Snapshot(chat_->GetSafeHwnd()),
                                           std::string(MIRRENDEL_GOLDEN_DIR) + "/chat_room.png", 0));
}

} // namespace chatpaneltest
