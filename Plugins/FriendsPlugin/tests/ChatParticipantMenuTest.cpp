// The chat window's participant menu through the window driver: the open
// sessions as "invite into" entries (greyed for the own user and for a
// session the friend is in already), the right click that opens the menu,
// commands 51000 + n inviting into session n, the commands that open a
// window for the selected participants, add-to-friends asking the parent,
// and a double click that pages.
#include <memory>
#include <string>
#include <vector>

#include "FakeChat.h"
#include "FakeTransfer.h"
#include "FriendsPlugin/DialogFiles.h"
#include "FriendsPlugin/DialogFriends.h"
#include "FriendsPlugin/DialogPages.h"
#include "FriendsPlugin/DialogUserInfo.h"
#include "FriendsPlugin/FriendsModule.h"
#include "FriendsPlugin/DialogSimpleChat.h"
#include "FriendsTestSupport.h"
#include "Ossary/Messages.h"
#include "testsupport/WindowDriver.h"
#include "ui/CommonControls.h"
#include "win/WindowTree.h"
#include "ui/Controls.h"
#include "ui/Menu.h"

namespace chatparticipantmenutest {

using cordeline::CDialogSimpleChat;

// Drives real chat windows through window messages and injected mouse input, and compares what
// they send and open with what is expected. Open builds a hosting chat on a fake chat component
// and a fake transfer; its sender hook copies outgoing messages into sent_, its window hook notes
// opened windows in opened_. Row 0 of the participant list is the own user "menu", so joined
// friends start at row 1. A test selects rows, clears the records, sends a command or a click,
// then reads Requests or opened_. Handles gather in windows_ for TearDown to destroy while the
// fakes the windows point to still live.
class ChatParticipantMenuTest : public ::testing::Test {
protected:
    ChatParticipantMenuTest() : cfg_("menu") {}
    void SetUp() override { friendstest::LoadSampleSkin(); }
    void TearDown() override
    {
        // Handles are taken from all opened windows before the first one is destroyed: a window
        // deletes itself on destruction, and its pointer in opened_ could not be asked afterwards.
        for (CWnd* w : opened_)
            if (w->GetSafeHwnd() && IsWindow(w->GetSafeHwnd())) windows_.push_back(w->GetSafeHwnd());
        // A handle can stand here twice, or its window can have gone already with its parent, so
        // IsWindow is asked again right before each destruction.
        for (HWND h : windows_)
            if (IsWindow(h)) DestroyWindow(h); // each deletes itself
    }
    // A host's chat window with the given friends joined.
    CDialogSimpleChat* Open(LONG id, const std::vector<const char*>& joined, CWnd* parent = nullptr)
    {
        auto* w = new CDialogSimpleChat(parent);
        w->SetUniqueId(id);
        // The password follows from the id, so a request can be traced to its session: id 4712 has
        // "pw4712".
        w->SetChannelPassword(("pw" + std::to_string(id)).c_str());
        w->SetHost(true);
        w->SetChat(&irc_);
        w->SetObserveNetwork(false);
        // The message belongs to the caller, so a copy is kept for Requests to read later.
        // CreateCopy is not const, hence the cast.
        w->SetSender([this](const CMessage& m) { sent_.emplace_back(const_cast<CMessage&>(m).CreateCopy()); });
        w->SetTransfer(&transfer_);
        // Windows opened from this chat get the fakes here too; without that a new chat would not
        // talk to irc_. The hook has to be in place before a command opens anything.
        w->SetWindowHook([this](CWnd& opened) {
            opened_.push_back(&opened);
            if (auto* chat = dynamic_cast<CDialogSimpleChat*>(&opened)) {
                chat->SetChat(&irc_);
                chat->SetObserveNetwork(false);
            }
            if (auto* file = dynamic_cast<cordeline::CFileWindow*>(&opened)) file->SetObserveNetwork(false);
            if (auto* info = dynamic_cast<cordeline::CDialogUserInfo*>(&opened)) info->SetObserveNetwork(false);
        });
        EXPECT_TRUE(w->Create(cordeline::IDD_SIMPLE_CHAT, parent));
        windows_.push_back(w->GetSafeHwnd());
        const CString guid(std::to_string(id).c_str());
        for (const char* name : joined) {
            auto* join = new CMessagePeerChatFriendJoin(guid, "menu", name, name);
            // The relaying sender decides whether a join notice counts: a host takes it from its
            // own user, and one relayed by a guest would be ignored, leaving the friend out of the
            // list.
            join->SetRelaySender("menu"); // announced by the host, this window's own user
            w->OnObserverUpdate(5, join);
        }
        driver_.Pump();
        return w;
    }
    // Sets the selection by list messages instead of clicks, so tests can pick any set of rows,
    // adjacent or not, or none with an empty vector.
    static void Select(CDialogSimpleChat* w, const std::vector<int>& rows)
    {
        HWND list = GetDlgItem(w->GetSafeHwnd(), cordeline::IDC_CHAT_PEOPLE);
        LVITEMA none;
        none.stateMask = LVIS_SELECTED;
        // Index -1 addresses all rows at once, which drops the earlier selection before the wanted
        // rows are added.
        SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
        for (int r : rows) {
            LVITEMA on;
            on.stateMask = on.state = LVIS_SELECTED;
            SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(&on));
        }
    }
    // A point in a row of the participant list, in the chat window's client space.
    static POINT RowPoint(CDialogSimpleChat* w, int row)
    {
        HWND list = GetDlgItem(w->GetSafeHwnd(), cordeline::IDC_CHAT_PEOPLE);
        RECT r{};
        // LVM_GETITEMRECT reads which part of the row is wanted from the left field of the
        // rectangle it then fills.
        r.left = LVIR_BOUNDS;
        SendMessageA(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
        POINT p{r.left + 5, (r.top + r.bottom) / 2};
        // Mouse input is injected into the chat window, not the list, so the point goes from list
        // to screen to chat window coordinates. A row from 20 to 36 high in the list gives y 28
        // before this step.
        ClientToScreen(list, &p);
        ScreenToClient(w->GetSafeHwnd(), &p);
        return p;
    }
    // Turns the chat requests among the sent messages into "receiver guid channel password", such
    // as "bob 4712 4712 pw4712", in sending order. Messages of other types are passed over.
    std::vector<std::string> Requests() const
    {
        std::vector<std::string> out;
        for (const auto& m : sent_)
            if (const auto* r = dynamic_cast<const CMessagePeerChatReq*>(m.get()))
                out.push_back(r->GetFriendTo().Str() + " " + r->GetGUID().Str() + " " + r->GetChannelName().Str() +
                              " " + r->GetChannelPasswd().Str());
        return out;
    }

    friendstest::Config cfg_;
    testsupport::WindowDriver driver_;
    friendstest::FakeIrc irc_;
    friendstest::FakeTransfer transfer_;
    std::vector<CWnd*> opened_; // each window opened from a chat, in order
    // Handles rather than pointers, because a handle can still be tested with IsWindow after its
    // window object is gone.
    std::vector<HWND> windows_;
    std::vector<std::unique_ptr<CMessage>> sent_;
};

TEST_F(ChatParticipantMenuTest, OpenSessionsAreEntriesGreyedWhereTheFriendIsInAlready)
{
    CDialogSimpleChat* a = Open(4711, {"bob"});
    CDialogSimpleChat* b = Open(4712, {});
    CDialogSimpleChat* c = Open(4713, {"bob"});
    // Each chat window shows the chat icon.
    const HICON chatIcon = LoadIconA(cordeline::ResourceModule(), MAKEINTRESOURCEA(cordeline::kChatIcon));
    ASSERT_NE(chatIcon, nullptr);
    // The driver's record holds messages of all windows, so a match needs this window, the big
    // icon and the very handle loaded above.
    bool iconSet = false;
    for (const auto& r : driver_.Messages())
        iconSet = iconSet || (r.window == a->GetSafeHwnd() && r.message == WM_SETICON && r.wParam == ICON_BIG &&
                              r.lParam == reinterpret_cast<LPARAM>(chatIcon));
    EXPECT_TRUE(iconSet);
    const int na = a->SessionNumber(), nb = b->SessionNumber(), nc = c->SessionNumber();
    // The expected lists below are in the order a, b, c; that matches entries sorted by number
    // only if the numbers rise in opening order.
    ASSERT_LT(na, nb);
    ASSERT_LT(nb, nc);
    Select(a, {1});
    ASSERT_EQ(a->SelectedParticipants(), std::vector<CString>{"bob"});
    struct Entry {
        UINT command;
        int number;
        bool greyed;
        // Compares a whole entry at once. With session number 2 the command must be 51002.
        bool operator==(const cordeline::ChatInviteItem& i) const
        {
            return command == i.command && number == i.number && greyed == i.greyed;
        }
    };
    // The sizes are compared first, since std::equal with three iterators would run past the end
    // of a shorter result. The wanted entries come first because their operator takes the actual
    // item on the right.
    const auto same = [](const std::vector<cordeline::ChatInviteItem>& got, const std::vector<Entry>& want) {
        return got.size() == want.size() && std::equal(want.begin(), want.end(), got.begin());
    };
    EXPECT_TRUE(same(a->InviteItems({"bob"}), {{51000u + na, na, true}, {51000u + nb, nb, false}, {51000u + nc, nc, true}}));
    EXPECT_TRUE(same(a->InviteItems({"menu"}), {{51000u + na, na, true}, {51000u + nb, nb, true}, {51000u + nc, nc, true}}))
        << "the own user selected";
    // Carol is in none of the three sessions, yet the first entry is greyed: it is the session of
    // the window the menu belongs to. So two things grey an entry here, being that window's own
    // session and having the selected friend in it.
    EXPECT_TRUE(same(a->InviteItems({"carol"}), {{51000u + na, na, true}, {51000u + nb, nb, false}, {51000u + nc, nc, false}}));
}

TEST_F(ChatParticipantMenuTest, CommandsInviteIntoTheSessionOfTheirNumber)
{
    CDialogSimpleChat* a = Open(4711, {"bob", "carol"});
    CDialogSimpleChat* b = Open(4712, {});
    Select(a, {1, 2});
    // Drops whatever opening the windows sent, so that the requests below come from the command
    // alone.
    sent_.clear();
    // The command goes to window a, where the names are selected, but its number names session b.
    // The requests therefore carry b's id and password.
    SendMessageA(a->GetSafeHwnd(), WM_COMMAND, 51000 + b->SessionNumber(), 0);
    EXPECT_EQ(Requests(), (std::vector<std::string>{"bob 4712 4712 pw4712", "carol 4712 4712 pw4712"}));
    // The invitees wait in b, the session they were invited into; a host takes an acceptance only
    // from someone it has pending.
    EXPECT_EQ(b->Session()->PendingInvitees(), (std::vector<CString>{"bob", "carol"}));
    sent_.clear();
    // 51999 is the top of the command range, 51000 + 999, and no window holds that number in this
    // test.
    SendMessageA(a->GetSafeHwnd(), WM_COMMAND, 51999, 0);
    EXPECT_TRUE(sent_.empty()) << "no session 999";
    Select(a, {0}); // the own user is never invited
    SendMessageA(a->GetSafeHwnd(), WM_COMMAND, 51000 + b->SessionNumber(), 0);
    EXPECT_TRUE(Requests().empty());
}

TEST_F(ChatParticipantMenuTest, ARightClickOpensTheMenuWithTheSessions)
{
    CDialogSimpleChat* a = Open(4711, {"bob"});
    CDialogSimpleChat* b = Open(4712, {});
    Select(a, {1});
    sent_.clear();
    bool picked = false, opened = false;
    // The handler is set before the click because the menu is modal: the test gets no turn of its
    // own while it is open, so the entry has to be picked from inside.
    driver_.OnModal([&](HWND menu) {
        opened = true;
        picked = driver_.PickMenuCommand(menu, 51000 + b->SessionNumber());
    });
    // A right click on bob's row (which selects it) opens the menu.
    HWND list = GetDlgItem(a->GetSafeHwnd(), cordeline::IDC_CHAT_PEOPLE);
    RECT bob{};
    bob.left = LVIR_BOUNDS;
    ASSERT_TRUE(SendMessageA(list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&bob)));
    const POINT at{bob.left + 5, (bob.top + bob.bottom) / 2};
    POINT top = at;
    ClientToScreen(list, &top);
    ScreenToClient(a->GetSafeHwnd(), &top);
    // The press selects the row and the release follows at the same point; the menu is expected by
    // the time the queue has been pumped.
    win::InjectMouse(a->GetSafeHwnd(), WM_RBUTTONDOWN, top.x, top.y, MK_RBUTTON);
    win::InjectMouse(a->GetSafeHwnd(), WM_RBUTTONUP, top.x, top.y, 0);
    driver_.Pump();
    ASSERT_TRUE(opened) << "the menu opened";
    EXPECT_TRUE(picked) << "the session's entry is in the new chat request's sub-menu";
    EXPECT_EQ(Requests(), std::vector<std::string>{"bob 4712 4712 pw4712"});
    // Below the rows nothing is selected: no menu.
    RECT client{};
    GetClientRect(list, &client);
    // Three pixels above the list's lower edge, which lies under the two rows the list holds, so
    // the click hits no participant.
    POINT below{5, client.bottom - 3};
    ClientToScreen(list, &below);
    ScreenToClient(a->GetSafeHwnd(), &below);
    Select(a, {});
    // Replaces the first handler, so any menu that opens now is reported as a failure.
    driver_.OnModal([&](HWND) { ADD_FAILURE() << "a menu without a selection"; });
    win::InjectMouse(a->GetSafeHwnd(), WM_RBUTTONDOWN, below.x, below.y, MK_RBUTTON);
    win::InjectMouse(a->GetSafeHwnd(), WM_RBUTTONUP, below.x, below.y, 0);
    driver_.Pump();
    // Takes the failing handler away again, so it does not outlive the part of the test it belongs
    // to.
    driver_.OnModal(nullptr);
}

// Each command on bob and carol selected: the window it opens, its parent,
// whom it is for; new chat's requests carry the new session's id.
TEST_F(ChatParticipantMenuTest, CommandsOpenTheirWindowsForTheSelectedParticipants)
{
    CWnd owner;
    ASSERT_TRUE(owner.CreateHeadless());
    // The chat gets a real parent here so that a window parented to the chat can be told from one
    // parented to the chat's own parent.
    CDialogSimpleChat* a = Open(4711, {"bob", "carol"}, &owner);
    struct Case {
        UINT command;
        const char* kind;
        bool parentIsChat; // else the chat's own parent
        std::vector<CString> whom;
    };
    // Page and new chat take both selected names, while file and user info take just the first, so
    // their list is bob alone.
    const Case cases[] = {
        {cordeline::kCmdChatSendPage, "page", true, {"bob", "carol"}},
        {cordeline::kCmdChatSendFile, "file", true, {"bob"}},
        {cordeline::kCmdChatUserInfo, "info", true, {"bob"}},
        {cordeline::kCmdChatNewChat, "chat", false, {"bob", "carol"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Selection and records are set anew for each command, so no case depends on what the one
        // before left behind.
        Select(a, {1, 2});
        opened_.clear();
        sent_.clear();
        SendMessageA(a->GetSafeHwnd(), WM_COMMAND, c.command, 0);
        driver_.Pump();
        // Stops the test here if there is no window, since front() on an empty vector is
        // undefined.
        ASSERT_EQ(opened_.size(), 1u);
        CWnd* w = opened_.front();
        ASSERT_TRUE(w->GetSafeHwnd() && IsWindow(w->GetSafeHwnd())) << "created";
        EXPECT_TRUE(IsWindowVisible(w->GetSafeHwnd()));
        // The next round clears opened_, after which TearDown could no longer find this window;
        // its handle is kept here instead.
        windows_.push_back(w->GetSafeHwnd());
        EXPECT_EQ(GetParent(w->GetSafeHwnd()), c.parentIsChat ? a->GetSafeHwnd() : owner.GetSafeHwnd());
        // The real type of the window picks the branch, and the branch then checks the case's
        // kind. A command that opened the wrong sort of window fails there instead of passing
        // unnoticed.
        if (auto* page = dynamic_cast<cordeline::CDialogSendPage*>(w)) {
            EXPECT_STREQ(c.kind, "page");
            EXPECT_EQ(page->Recipients(), c.whom);
        } else if (auto* file = dynamic_cast<cordeline::CDialogSendFile*>(w)) {
            EXPECT_STREQ(c.kind, "file");
            EXPECT_EQ(std::vector<CString>{file->Friend()}, c.whom);
        } else if (auto* info = dynamic_cast<cordeline::CDialogUserInfo*>(w)) {
            EXPECT_STREQ(c.kind, "info");
            EXPECT_EQ(std::vector<CString>{info->UserName()}, c.whom);
        } else if (auto* chat = dynamic_cast<CDialogSimpleChat*>(w)) {
            EXPECT_STREQ(c.kind, "chat");
            EXPECT_TRUE(chat->Session()->IsHost());
            // A new chat is a session of its own, hosted by this user; sharing the opener's id
            // would mix the two sessions' messages.
            EXPECT_NE(chat->GetUniqueId(), a->GetUniqueId());
            EXPECT_EQ(chat->GetTransfer(), a->GetTransfer()) << "the opener's transfer component";
            EXPECT_EQ(chat->Session()->PendingInvitees(), c.whom);
            // The new session's id and password are generated, so the expected requests are built
            // from the window itself. The id stands in both the guid and the channel.
            const std::string id = std::to_string(chat->GetUniqueId());
            const std::string pw = chat->Session()->Password().GetString();
            EXPECT_EQ(Requests(), (std::vector<std::string>{"bob " + id + " " + id + " " + pw,
                                                            "carol " + id + " " + id + " " + pw}));
        } else {
            ADD_FAILURE() << "another window";
        }
    }
    // Nothing selected: no window.
    Select(a, {});
    // Besides preparing the check, this leaves TearDown no pointers to windows that go away with
    // the owner below.
    opened_.clear();
    for (const Case& c : cases) SendMessageA(a->GetSafeHwnd(), WM_COMMAND, c.command, 0);
    EXPECT_TRUE(opened_.empty());
    // The owner lives on this stack frame, so its window is destroyed before the object ends.
    // Windows owned by it go too, and their handles in windows_ then fail IsWindow.
    owner.DestroyWindow();
}

namespace {
// Global because a window procedure is a plain function and cannot carry the fixture along. It
// outlives a test, so a test clears it before use.
std::vector<std::vector<CString>> g_addAsked;
LRESULT OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The message number comes from a function call, so it cannot be a case label.
    if (message == cordeline::AddChatUsersMessage()) {
        // wParam points to the sender's list. The names are copied while the message is being
        // handled, as the test looks at them after the command has returned.
        g_addAsked.push_back(*reinterpret_cast<const std::vector<CString>*>(wParam));
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
} // namespace

TEST_F(ChatParticipantMenuTest, AddToFriendsAsksTheParentWithTheSelectedNames)
{
    CWnd owner;
    ASSERT_TRUE(owner.CreateHeadless(&OwnerProc));
    CDialogSimpleChat* a = Open(4711, {"bob", "carol", "dave"}, &owner);
    g_addAsked.clear();
    // Rows 1 and 3 leave out carol in between, which shows that the selected names are sent and
    // not a range.
    Select(a, {1, 3});
    SendMessageA(a->GetSafeHwnd(), WM_COMMAND, cordeline::kCmdChatAddToFriends, 0);
    // The outer list has one entry: both names travel in one message, not one message for each
    // name.
    EXPECT_EQ(g_addAsked, (std::vector<std::vector<CString>>{{"bob", "dave"}}));
    // The e-mail entry does nothing here.
    opened_.clear();
    SendMessageA(a->GetSafeHwnd(), WM_COMMAND, cordeline::kCmdChatSendEmail, 0);
    EXPECT_TRUE(opened_.empty());
    EXPECT_EQ(g_addAsked.size(), 1u);
    // The chat is destroyed before the parent it points to. Its handle stays in windows_, where
    // IsWindow makes TearDown pass over it.
    a->DestroyWindow();
    owner.DestroyWindow();
}

// A double click on a participant's row pages him; on the own user's row
// nothing; with two selected (the row activated by the keys) nothing.
TEST_F(ChatParticipantMenuTest, ADoubleClickOnOneParticipantPagesHim)
{
    CDialogSimpleChat* a = Open(4711, {"bob", "carol"});
    HWND list = GetDlgItem(a->GetSafeHwnd(), cordeline::IDC_CHAT_PEOPLE);
    // Sends the sequence Windows gives for a double click: press, release, double-click message in
    // place of the second press, release. The first press also selects the row.
    const auto doubleClick = [&](int row) {
        const POINT p = RowPoint(a, row);
        win::InjectMouse(a->GetSafeHwnd(), WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
        win::InjectMouse(a->GetSafeHwnd(), WM_LBUTTONUP, p.x, p.y, 0);
        win::InjectMouse(a->GetSafeHwnd(), WM_LBUTTONDBLCLK, p.x, p.y, MK_LBUTTON);
        win::InjectMouse(a->GetSafeHwnd(), WM_LBUTTONUP, p.x, p.y, 0);
        driver_.Pump();
    };
    opened_.clear();
    doubleClick(1);
    ASSERT_EQ(opened_.size(), 1u);
    auto* page = dynamic_cast<cordeline::CDialogSendPage*>(opened_.front());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Recipients(), std::vector<CString>{"bob"});
    windows_.push_back(page->GetSafeHwnd());
    opened_.clear();
    doubleClick(0);
    EXPECT_TRUE(opened_.empty()) << "never oneself";
    // A mouse double click would reduce the selection to the clicked row, so with two rows
    // selected the list's notification is sent to the chat window directly.
    Select(a, {1, 2});
    NMITEMACTIVATE n;
    n.hdr.hwndFrom = list;
    n.hdr.idFrom = cordeline::IDC_CHAT_PEOPLE;
    n.hdr.code = NM_DBLCLK;
    n.iItem = 2;
    SendMessageA(a->GetSafeHwnd(), WM_NOTIFY, cordeline::IDC_CHAT_PEOPLE, reinterpret_cast<LPARAM>(&n));
    EXPECT_TRUE(opened_.empty()) << "two selected";
}

// A drag from bob down to dave selects the three; the page goes to each.
TEST_F(ChatParticipantMenuTest, DraggingOverTheListSelectsSeveralParticipants)
{
    CDialogSimpleChat* a = Open(4711, {"bob", "carol", "dave"});
    HWND list = GetDlgItem(a->GetSafeHwnd(), cordeline::IDC_CHAT_PEOPLE);
    const POINT from = RowPoint(a, 1), over = RowPoint(a, 2), to = RowPoint(a, 3);
    win::InjectMouse(a->GetSafeHwnd(), WM_LBUTTONDOWN, from.x, from.y, MK_LBUTTON);
    // The move passes over carol's row before reaching dave's, with the button still down in
    // wParam, as it would in a real drag.
    win::InjectMouse(a->GetSafeHwnd(), WM_MOUSEMOVE, over.x, over.y, MK_LBUTTON);
    win::InjectMouse(a->GetSafeHwnd(), WM_MOUSEMOVE, to.x, to.y, MK_LBUTTON);
    win::InjectMouse(a->GetSafeHwnd(), WM_LBUTTONUP, to.x, to.y, 0);
    driver_.Pump();
    std::vector<int> selected;
    // Starts from -1, before the first row, and continues after the last hit until the list
    // answers -1. Here i runs 1, 2, 3, -1.
    for (int i = -1; (i = static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(i), LVNI_SELECTED))) >= 0;)
        selected.push_back(i);
    EXPECT_EQ(selected, (std::vector<int>{1, 2, 3}));
    opened_.clear();
    // The command is sent on the selection the drag left, so the page's recipients prove that the
    // rows are also read back as participants.
    SendMessageA(a->GetSafeHwnd(), WM_COMMAND, cordeline::kCmdChatSendPage, 0);
    driver_.Pump();
    ASSERT_EQ(opened_.size(), 1u);
    auto* page = dynamic_cast<cordeline::CDialogSendPage*>(opened_.front());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Recipients(), (std::vector<CString>{"bob", "carol", "dave"}));
    windows_.push_back(page->GetSafeHwnd());
}

} // namespace chatparticipantmenutest
