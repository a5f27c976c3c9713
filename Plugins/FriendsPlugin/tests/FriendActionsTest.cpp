// The friends window's menus and actions through the window driver: the
// friend and group menus as a right click opens them (their state for each
// kind of friend and selection), the option toggles, the send confirmation,
// the actions (pages, files, dropped files, chats, joining a game), the
// command-line switches and web-game notices, and removing and renaming.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "FriendsPlugin/ChatSession.h"
#include "FriendsPlugin/DialogAddFriends.h"
#include "FriendsPlugin/DialogFiles.h"
#include "FriendsPlugin/DialogFriends.h"
#include "FriendsPlugin/DialogPages.h"
#include "FriendsPlugin/DialogSimpleChat.h"
#include "FriendsPlugin/DialogUserInfo.h"
#include "FriendsPlugin/FriendsCommandLine.h"
#include "FriendsPlugin/FriendsModule.h"
#include "FakeChat.h"
#include "FakeTransfer.h"
#include "FriendsTestSupport.h"
#include "GoldenImage.h"
#include "Limner/StatusPopup.h"
#include "Ossary/Messages.h"
#include "core/PathMapper.h"
#include "shell/DropFiles.h"
#include "testsupport/WindowDriver.h"
#include "ui/ToolTip.h"
#include "ui/Controls.h"
#include "ui/Menu.h"

namespace friendactionstest {

using cordeline::CDialogFriends;

// ---- the command line's texts ----

struct NamesCase {
    // The raw text after the switch. What stands between the first two quotes is split into names,
    // and what follows the second quote is the group.
    const char* argument;
    std::vector<std::string> names;
    const char* group; // null: refused
};

class SwitchTextTest : public ::testing::TestWithParam<NamesCase> {};

TEST_P(SwitchTextTest, NamesAndGroupAreTakenAsTheServiceAllowsThem)
{
    const NamesCase& c = GetParam();
    std::vector<std::string> names;
    // The names are copied into std::string so that the whole list can be compared with c.names in
    // one step, where order and count matter as well as the spelling.
    for (const CString& n : cordeline::SwitchNames(c.argument)) names.emplace_back(n.GetString());
    EXPECT_EQ(names, c.names);
    CString group;
    const bool ok = cordeline::SwitchGroup(c.argument, group);
    // A refused group does not take the names with it: the names were compared above for the
    // refused cases too. The text in group is looked at only if both sides agree that it was
    // accepted, which also keeps a null c.group out of the string comparison.
    EXPECT_EQ(ok, c.group != nullptr);
    if (ok && c.group) {
        EXPECT_STREQ(group.GetString(), c.group);
    }
}

// Spaces round a name go, empty pieces between bars are dropped, and so are names with a control
// character or a backslash. A name of 21 letters (a to u) is left out while one of 20 (a to t)
// stays. For the group, 14 characters pass, 16 are refused, and so is a bar in it. No group gives
// "Who's On", even where the quotes are missing and no name is found.
INSTANTIATE_TEST_SUITE_P(
    Cases, SwitchTextTest,
    ::testing::Values(NamesCase{"\"alice|bob\"", {"alice", "bob"}, "Who's On"},
                      NamesCase{"\"alice|bob\" Clan", {"alice", "bob"}, "Clan"},
                      NamesCase{"\" alice | |bob \" \"Clan\"", {"alice", "bob"}, "Clan"},
                      NamesCase{"no quotes", {}, "Who's On"},
                      NamesCase{"\"only one quote", {}, "Who's On"},
                      NamesCase{"\"\"", {}, "Who's On"},
                      NamesCase{"\"abcdefghijklmnopqrstu|abcdefghijklmnopqrst\"", {"abcdefghijklmnopqrst"}, "Who's On"},
                      NamesCase{"\"a\tb|c\x01|ok\"", {"ok"}, "Who's On"},
                      NamesCase{"\"x\" SixteenCharsWXYZ", {"x"}, nullptr},
                      NamesCase{"\"x\" Fifteen_Chars_", {"x"}, "Fifteen_Chars_"},
                      NamesCase{"\"x\" a|b", {"x"}, nullptr},
                      // The client's own quoting of an argument: \" is a quote.
                      NamesCase{"\\\"alice|bob\\\"\"", {"alice", "bob"}, "Who's On"},
                      NamesCase{"\"a\\b|c\"", {"c"}, "Who's On"}));

TEST(WebGameNotice, OnlyADecimalIdFromOneTo999999Counts)
{
    // The id is the run of digits between the first character and the bar. The first character is
    // skipped whatever it is, so x7|y gives 7 just as a quoted 7 would. Zero is the answer for
    // everything that does not count: no bar, no digits, a sign, a space or a letter among the
    // digits, or a value above 999999.
    const std::pair<const char*, int> cases[] = {
        {"\"42|x\"", 42},   {"\"999999|\"", 999999}, {"\"1000000|\"", 0}, {"\"0|x\"", 0}, {"\"-4|x\"", 0},
        {"\"4x|y\"", 0},    {"\"42\"", 0},           {"\"|42\"", 0},      {"", 0},        {"\"", 0},
        {"x7|y", 7},        {"\" 7|y\"", 0},
    };
    for (const auto& [text, id] : cases) EXPECT_EQ(cordeline::WebGameIdOf(text), id) << text;
}

// ---- the window ----

class FriendActionsTest : public ::testing::Test {
protected:
    FriendActionsTest() : cfg_(NextUser()) {}
    static std::string NextUser()
    {
        // The counter lives as long as the test program, so each fixture gets a user name of its
        // own (acts1, acts2 and so on) and settings kept per user do not carry over from one test
        // to the next.
        static int n = 0;
        return "acts" + std::to_string(++n);
    }
    void SetUp() override
    {
        friendstest::LoadSampleSkin();
        // create_directories makes the missing parents as well and does not mind a folder that
        // exists already. The Windows style path has to go through ToHostPath first, since
        // std::filesystem works on the host's own paths.
        std::filesystem::create_directories(core::ToHostPath((cfg_.ProfileFolder() + "Core\\q").c_str()));
        friendstest::Bstr ip("127.0.0.2");
        cfg_.app->SetCurrentRealIP(ip.b);
        // Zero leaves the confirmation questions on. ConfirmTest writes its own value over this
        // one after SetUp.
        cfg_.WriteLong("Not-Confirm-Events", 0);
        w_ = std::make_unique<CDialogFriends>();
        w_->SetObserveNetwork(false);
        // The sender gets a reference that it does not own, so a copy is stored for the checks
        // after the call. CreateCopy is not const, hence the cast; sent_ owns the copy.
        w_->SetSender([this](const CMessage& m) { sent_.emplace_back(const_cast<CMessage&>(m).CreateCopy()); });
        w_->SetSoundPlayer([](const char*) {});
        w_->SetLobbyFinder([] { return HWND(nullptr); });
        w_->SetTransfer(&transfer_);
        // Windows that the friends window opens pass through this hook, where each is cut off from
        // the network and noted. The tests recognise opened windows by the words in opened_; the
        // search window adds no word there and is reached through search_ instead. A window of
        // another type passes through unchanged.
        w_->SetWindowHook([this](CWnd& w) {
            if (auto* send = dynamic_cast<cordeline::CDialogSendPage*>(&w)) {
                send->SetSender([this](const CMessage& m) { sent_.emplace_back(const_cast<CMessage&>(m).CreateCopy()); });
                opened_.push_back("page");
            }
            if (auto* file = dynamic_cast<cordeline::CFileWindow*>(&w)) {
                file->SetObserveNetwork(false);
                opened_.push_back("file");
            }
            if (auto* info = dynamic_cast<cordeline::CDialogUserInfo*>(&w)) {
                info->SetObserveNetwork(false);
                opened_.push_back("info");
            }
            if (auto* search = dynamic_cast<cordeline::CDialogAddFriends*>(&w)) {
                search->SetObserveNetwork(false);
                search_ = search;
            }
            if (auto* chat = dynamic_cast<cordeline::CDialogSimpleChat*>(&w)) {
                chat->SetObserveNetwork(false);
                chat->SetChat(&irc_);
                chat->SetSender([this](const CMessage& m) { sent_.emplace_back(const_cast<CMessage&>(m).CreateCopy()); });
                // The pointer is borrowed. TearDown uses it to close chats that a test left open,
                // and tests read the chat's id through it.
                chats_.push_back(chat);
                opened_.push_back("chat");
            }
        });
        // Create comes after all the setters, so whatever the window does while it is being
        // created already meets the replacements. If it fails, the test body is skipped but
        // TearDown still runs.
        ASSERT_TRUE(w_->Create(cordeline::IDD_FRIENDS));
        driver_.Pump();
    }
    void TearDown() override
    {
        // Chats go before the friends window that opened them. One that a test has closed already
        // has a null handle and is skipped.
        for (auto* chat : chats_)
            if (chat->GetSafeHwnd()) chat->DestroyWindow();
        if (w_) w_->DestroyWindow();
        // The window is released here and not left to the destructor: members die in reverse order
        // of declaration, so transfer_, irc_ and sent_ would be gone before w_, while the window
        // still holds a pointer to transfer_ and a sender that writes to sent_.
        w_.reset();
        driver_.Pump();
    }
    // Stands for a message arriving from the service. The type is read from the message itself, so
    // type and content cannot disagree.
    void Feed(CMessage* m) { w_->OnObserverUpdate(m->GetMessageType(), m); }
    // Adds the friend or updates one that is there already. The options are a sum of bits: 1 and 2
    // are on by default, 4 is automatic files, which needs the files bit 2, and 8 and 16 exclude
    // each other. The toggle cases below show which command changes which bit.
    void Friend(const char* name, const char* group, LONG status, LONG options = 3)
    {
        Feed(new CMessageTqNetInUpdateFriend(name, status, group, 0, options));
    }
    // Takes friend names and group names; a friend wins where both exist. The first name goes
    // through SelectItem and the others are added to it, so the order given here is the order in
    // which the items are selected.
    void Select(std::initializer_list<const char*> names)
    {
        w_->Tree().ClearSelection();
        bool first = true;
        for (const char* n : names) {
            HTREEITEM item = w_->FindFriendItem(n);
            if (!item) item = w_->FindGroupItem(n);
            if (first) w_->Tree().SelectItem(item);
            else w_->Tree().SetItemSelected(item, true);
            first = false;
        }
    }
    // SendMessageA returns when the handler has run; the pump then works off what the handler
    // posted, so a test can check the result straight after the call.
    void Command(UINT id) { SendMessageA(w_->GetSafeHwnd(), WM_COMMAND, id, 0); driver_.Pump(); }
    // Every box is answered with the button; its texts are kept.
    void Answer(int button)
    {
        // The handler stays in place for all later boxes until another one is set. RightClick sets
        // its own and then clears it, so a test that needs answers after a right click has to call
        // Answer again.
        driver_.OnModal([this, button](HWND box) { boxes_.push_back(ui::AnswerMessageBox(box, button)); });
    }
    // The caller must pair the type number with the right class, since the cast is not checked at
    // run time. The pointers belong to sent_ and end with sent_.clear(); the list is a snapshot,
    // so messages sent later need a new call.
    template <class T> std::vector<T*> SentOf(int type) const
    {
        std::vector<T*> out;
        for (const auto& m : sent_)
            if (m->GetMessageType() == type) out.push_back(static_cast<T*>(m.get()));
        return out;
    }
    // Right-clicks the item's row; the tracked menu is read, then answered
    // with the command (0: dismissed).
    struct MenuState {
        std::set<UINT> grey, checked, present;
        // The chat entries in menu order, as the command id with " grey" added where the entry is
        // greyed, for example "51003 grey".
        std::vector<std::string> chatItems;
    };
    MenuState RightClick(const char* name, UINT pick = 0)
    {
        MenuState state;
        HTREEITEM item = w_->FindFriendItem(name);
        if (!item) item = w_->FindGroupItem(name);
        RECT row{};
        // EXPECT and not ASSERT, because an ASSERT can only be used in a function that returns
        // void. The same holds for other helpers here that return a value.
        EXPECT_TRUE(w_->Tree().GetItemRect(item, row));
        driver_.OnModal([&](HWND menu) {
            // The driver hands over the menu's window; MN_GETHMENU asks that window for the menu
            // it shows.
            HMENU popup = reinterpret_cast<HMENU>(SendMessageA(menu, MN_GETHMENU, 0, 0));
            // A std::function and not auto, because the lambda calls itself for the pop-ups inside
            // the menu.
            std::function<void(HMENU)> walk = [&](HMENU m) {
                for (int i = 0; i < GetMenuItemCount(m); ++i) {
                    // A row that opens a pop-up has no command id of its own, so its entries are
                    // read in its place and the row itself is not recorded. A pop-up that is
                    // greyed as a whole therefore shows up only through the state of its entries.
                    if (HMENU sub = GetSubMenu(m, i)) {
                        walk(sub);
                        continue;
                    }
                    const UINT id = GetMenuItemID(m, i);
                    // Asked by position, so the state belongs to this very row even if an id
                    // occurs twice in the menu.
                    const UINT s = GetMenuState(m, static_cast<UINT>(i), MF_BYPOSITION);
                    if (s & MF_SEPARATOR) continue;
                    state.present.insert(id);
                    if (s & MF_GRAYED) state.grey.insert(id);
                    if (s & MF_CHECKED) state.checked.insert(id);
                    // A chat's command id is the base plus its number in the chat table, so 51003
                    // is chat 3. The base itself is no chat.
                    if (id > cordeline::kCmdChatSessionBase && id < cordeline::kCmdChatSessionBase + 1000)
                        state.chatItems.push_back(std::to_string(id) + ((s & MF_GRAYED) ? " grey" : ""));
                }
            };
            // The menu is read before it is answered, while it is still open. It then has to be
            // ended one way or the other, by a picked command or by EndMenu, or its modal loop
            // would keep the test waiting.
            walk(popup);
            if (pick) EXPECT_TRUE(driver_.PickMenuCommand(menu, pick));
            else EndMenu();
        });
        // The click lands 4 pixels below the row's upper edge, at x 30, in the tree's own
        // coordinates. It is sent to the tree and not to the dialog, so the way from the tree to
        // the menu is tested as well.
        SendMessageA(w_->Tree().GetSafeHwnd(), WM_RBUTTONUP, 0, MAKELPARAM(30, static_cast<WORD>(row.top + 4)));
        driver_.Pump();
        // The handler holds references to locals of this function, so it must be gone before the
        // function returns.
        driver_.OnModal(nullptr);
        return state;
    }

    friendstest::Config cfg_;
    testsupport::WindowDriver driver_;
    std::unique_ptr<CDialogFriends> w_;
    friendstest::FakeTransfer transfer_;
    friendstest::FakeIrc irc_;
    std::vector<std::unique_ptr<CMessage>> sent_;
    std::vector<std::string> opened_, boxes_;
    std::vector<cordeline::CDialogSimpleChat*> chats_;
    cordeline::CDialogAddFriends* search_ = nullptr;
};

// ---- menu state ----

struct FriendMenuCase {
    // Becomes the last part of the test's name, so it has to be unique in the list and made of
    // letters and digits.
    const char* name;
    LONG status;
    // Puts pat into the non-friends group and not into "Team".
    bool stranger;
    LONG options;
    int selected; // friends selected before the click (the clicked one among them)
    std::set<UINT> grey;
    std::set<UINT> checked;
};

// The fixture is a Test already, so only the parameter half is added. TestWithParam would bring in
// a second Test base.
class FriendMenuStateTest : public FriendActionsTest, public ::testing::WithParamInterface<FriendMenuCase> {};

TEST_P(FriendMenuStateTest, TheMenuFollowsTheFriendAndTheSelection)
{
    const FriendMenuCase& c = GetParam();
    const CString strangers = w_->NonFriendsGroup();
    Friend("pat", c.stranger ? strangers.GetString() : "Team", c.status, c.options);
    Friend("quinn", "Team", 1);
    // With two, pat is part of the selection and the right click must leave both selected. With
    // one, it is quinn who is selected and not pat, so the click has to move the selection to pat;
    // the two checks at the end tell these apart.
    if (c.selected > 1) Select({"pat", "quinn"});
    else Select({"quinn"});
    const MenuState s = RightClick("pat");
    EXPECT_EQ(s.present.count(cordeline::kCmdFriendSendEmail), 0u) << "e-mail is never offered";
    // The menu has more entries than these. Only the ids listed here are compared, so an id
    // missing from this set is not checked even if a case names it.
    const std::set<UINT> watched = {20000, 20001, 20002, 20003, 20006, 20009, 20010, 20011, 20012, 20013, 20014, 20015, 20056};
    std::set<UINT> grey, checked;
    for (UINT id : watched) {
        if (s.grey.count(id)) grey.insert(id);
        if (s.checked.count(id)) checked.insert(id);
    }
    EXPECT_EQ(grey, c.grey);
    EXPECT_EQ(checked, c.checked);
    EXPECT_EQ(w_->Tree().GetSelectedCount(), c.selected > 1 ? 2 : 1) << "two selected stay selected";
    EXPECT_TRUE(w_->Tree().IsItemSelected(w_->FindFriendItem("pat")));
}

// The check marks follow the option bits: 3 is 1 + 2 and marks 20009 and 20010, 31 marks 20009 to
// 20013. With 1 | 4 the automatic bit is set without the files bit, and 20011 is grey and
// unmarked. A stranger has the five option entries grey and unmarked whatever his bits are. The
// two stranger cases also differ in a pair: status 1 greys 20015 and leaves 20014, status 13 does
// the reverse. A second selected friend adds 20003 and 20006 to the grey ones.
INSTANTIATE_TEST_SUITE_P(
    Cases, FriendMenuStateTest,
    ::testing::Values(
        FriendMenuCase{"Online", 1, false, 3, 1, {20000, 20014, 20056}, {20009, 20010}},
        FriendMenuCase{"OnlineAllOptions", 1, false, 31, 1, {20000, 20014, 20056}, {20009, 20010, 20011, 20012, 20013}},
        FriendMenuCase{"NoFilesGreysAuto", 1, false, 1 | 4, 1, {20000, 20011, 20014, 20056}, {20009}},
        FriendMenuCase{"Offline", 11, false, 3, 1, {20000, 20002, 20003, 20014, 20056}, {20009, 20010}},
        FriendMenuCase{"CoreOnline", 13, false, 3, 1, {20000, 20002, 20003, 20014, 20056}, {20009, 20010}},
        FriendMenuCase{"Stranger", 1, true, 3, 1, {20000, 20009, 20010, 20011, 20012, 20013, 20015, 20056}, {}},
        FriendMenuCase{"StrangerCoreOnline", 13, true, 3, 1,
                       {20000, 20002, 20003, 20009, 20010, 20011, 20012, 20013, 20014, 20056}, {}},
        FriendMenuCase{"Lobby", 5000007, false, 3, 1, {20000, 20014}, {20009, 20010}},
        FriendMenuCase{"OpenSession", 1000007, false, 3, 1, {20000, 20014}, {20009, 20010}},
        FriendMenuCase{"ClosedSession", 2000007, false, 3, 1, {20000, 20014, 20056}, {20009, 20010}},
        FriendMenuCase{"Range3", 3000007, false, 3, 1, {20000, 20002, 20003, 20014}, {20009, 20010}},
        FriendMenuCase{"NoRange", 2000000, false, 3, 1, {20000, 20014, 20056}, {20009, 20010}},
        FriendMenuCase{"TwoSelected", 1, false, 3, 2, {20000, 20003, 20006, 20014, 20056}, {20009, 20010}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FriendActionsTest, TheChatPopUpListsTheOpenChatsGreyForAnOfflineFriend)
{
    Friend("pat", "Team", 1);
    Friend("olly", "Team", 11);
    EXPECT_TRUE(RightClick("pat").chatItems.empty()) << "no open chat";
    int dummy = 0;
    auto& table = cordeline::ChatSessionTable::Get();
    std::vector<int> taken;
    // The table is shared by the whole program and needs no real chat here, so the address of a
    // local serves as the entry. Seven are taken and all but 3 and 7 given back, which leaves
    // gaps: the ids must follow the chat numbers and not the position in the list. This relies on
    // the table being empty at the start, so that 3 and 7 are among the numbers handed out.
    for (int i = 0; i < 7; ++i) taken.push_back(table.Take(&dummy));
    for (int n : taken)
        if (n != 3 && n != 7) table.Release(n);
    EXPECT_EQ(RightClick("pat").chatItems, (std::vector<std::string>{"51003", "51007"}));
    EXPECT_EQ(RightClick("olly").chatItems, (std::vector<std::string>{"51003 grey", "51007 grey"}));
    // Numbers left in the shared table would appear in the menus of later tests and would outlive
    // dummy.
    table.Release(3);
    table.Release(7);
}

TEST_F(FriendActionsTest, TheGroupMenuGreysRenameForTheNonFriendsGroupAndChecksTheSort)
{
    Friend("pat", "Team", 1);
    Friend("sam", w_->NonFriendsGroup().GetString(), 1);
    // The sort is kept per group, under a key made of a fixed part and the group's name. It is
    // written when the group exists already, so the menu has to pick it up when it opens.
    cfg_.WriteLong("SortUsersTypeTeam", 512);
    MenuState team = RightClick("Team");
    EXPECT_EQ(team.grey.count(20022), 0u);
    EXPECT_EQ(team.checked.count(2988), 1u);
    MenuState strangers = RightClick(w_->NonFriendsGroup().GetString());
    EXPECT_EQ(strangers.grey.count(20022), 1u);
    // The non-friends group loses only the rename entry of the two; 20023 stays available for it.
    EXPECT_EQ(strangers.grey.count(20023), 0u);
}

TEST_F(FriendActionsTest, AMenuCommandReachesTheWindow)
{
    Friend("pat", "Team", 1);
    // The other tests send the command directly. Here it is picked in the open menu, which also
    // covers the way from the menu back to the window. Since pat is online, no question comes in
    // between.
    RightClick("pat", cordeline::kCmdFriendSendPage);
    EXPECT_EQ(opened_, std::vector<std::string>{"page"});
}

TEST_F(FriendActionsTest, TheChangeStatusMenuOffersTheObraMoodOnlyToObraUsers)
{
    // Opens the status menu of the given window, reads everything in one go while it is open, and
    // returns whether the mood entry was there. The window is a parameter because the test
    // compares two of them.
    auto moodOffered = [&](CDialogFriends& w) {
        bool offered = false, statusChecked = false;
        UINT moodPicked = 0;
        driver_.OnModal([&](HWND menu) {
            HMENU top = reinterpret_cast<HMENU>(SendMessageA(menu, MN_GETHMENU, 0, 0));
            // GetMenuState gives -1 for an id the menu does not have. By command it also searches
            // the pop-ups inside, so the entry's depth does not matter.
            offered = GetMenuState(top, cordeline::kCmdMood46, MF_BYCOMMAND) != static_cast<UINT>(-1);
            // The mood pop-up takes typed letters by the language's alphabet:
            // "h" picks the first mood shown with an "H".
            for (int i = 0; i < GetMenuItemCount(top); ++i)
                if (HMENU moods = GetSubMenu(top, i); moods && GetMenuItemID(moods, 0) == 10000) {
                    // The result has the form of an answer to WM_MENUCHAR: the low word is the
                    // position of the found entry, and zero means that none fits the letter.
                    const LRESULT picked = VoMenu::FindKeyboardShortcut('h', MF_POPUP, moods);
                    ASSERT_NE(picked, 0);
                    moodPicked = GetMenuItemID(moods, LOWORD(picked));
                }
            statusChecked = (GetMenuState(top, cordeline::kCmdStatusOnline, MF_BYCOMMAND) & MF_CHECKED) != 0;
            EndMenu();
        });
        SendMessageA(w.GetSafeHwnd(), WM_COMMAND, cordeline::IDC_FRIENDS_STATUS_S, 0);
        driver_.Pump();
        driver_.OnModal(nullptr);
        EXPECT_TRUE(statusChecked) << "the own status is checked";
        EXPECT_GT(moodPicked, 10000u) << "the mood pop-up answers a typed letter with a mood";
        EXPECT_LE(moodPicked, 10046u);
        return offered;
    };
    EXPECT_FALSE(moodOffered(*w_));
    const std::string own = w_->UserName().GetString();
    // The mixed case is deliberate: the name must count as an Obra user's even so. The fixture's
    // own name is kept in back for the end of the test.
    friendstest::Bstr obra("ObRaJoe"), back(own);
    cfg_.app->SetCurrentUser(obra.b);
    // w_ was created under the old name, so a new window is made after the change of user. It
    // needs no hook and no transfer, as only its status menu is opened.
    auto w = std::make_unique<CDialogFriends>();
    w->SetObserveNetwork(false);
    w->SetSender([](const CMessage&) {});
    w->SetSoundPlayer([](const char*) {});
    w->SetLobbyFinder([] { return HWND(nullptr); });
    ASSERT_TRUE(w->Create(cordeline::IDD_FRIENDS));
    driver_.Pump();
    EXPECT_TRUE(moodOffered(*w));
    w->DestroyWindow();
    // Put back before TearDown, which still has to close w_ and let go of the configuration made
    // for the first user.
    cfg_.app->SetCurrentUser(back.b);
}

// ---- option toggles ----

struct ToggleCase {
    UINT command;
    LONG before;
    LONG after;
    size_t messages = 2; // two toggles (the conflicting bit first) send four
};

class ToggleTest : public FriendActionsTest, public ::testing::WithParamInterface<ToggleCase> {};

TEST_P(ToggleTest, EachToggleChangesTheBitsAndTellsTheService)
{
    const ToggleCase& c = GetParam();
    // Both friends start from the same bits, so one expected value serves for both messages.
    Friend("pat", "Team", 1, c.before);
    Friend("quinn", "Team", 1, c.before);
    Select({"pat", "quinn"});
    Command(c.command);
    const auto sent = SentOf<CMessageTqNetOutFriendsChangePlayer>(59);
    ASSERT_EQ(sent.size(), c.messages) << "one per selected friend and toggle";
    // The last two messages are the final state of the two friends. With four, the first two carry
    // the step in between: for 20012 on 19 that is 3, with 16 taken away, and then 11, with 8
    // added. The ASSERT on the count above must come first, or size() - 2 could run below zero.
    for (auto* m : {sent[sent.size() - 2], sent.back()}) {
        EXPECT_EQ(m->GetOptions(), c.after);
        EXPECT_STREQ(m->GetGroup().GetString(), "Team");
    }
    // No answer from the service is fed in, so the window has to change its own entry at the
    // moment it sends.
    EXPECT_EQ(w_->FriendOf(w_->FindFriendItem("pat"))->GetEntry()->GetOptions(), static_cast<uint32_t>(c.after));
}

INSTANTIATE_TEST_SUITE_P(Cases, ToggleTest,
                         ::testing::Values(ToggleCase{20009, 3, 2}, ToggleCase{20009, 2, 3},
                                           ToggleCase{20010, 7, 1}, // files off takes automatic files with it
                                           ToggleCase{20010, 1, 3}, ToggleCase{20011, 0, 6}, // automatic on takes files
                                           ToggleCase{20011, 7, 3}, ToggleCase{20012, 3, 11},
                                           ToggleCase{20012, 19, 11, 4}, // away goes first
                                           ToggleCase{20013, 11, 19, 4}, ToggleCase{20013, 19, 3}));

// ---- the send confirmation ----

struct ConfirmCase {
    // The name of the case in the test's output; the tree items to select are in select.
    const char* name;
    LONG notConfirm;
    std::vector<const char*> select;
    // Where no question is expected this is IDNO on purpose: a box that came up all the same would
    // turn the result to false as well as raise the count.
    int answer;
    bool result;
    int questions;
    bool stillSelected;
};

class ConfirmTest : public FriendActionsTest, public ::testing::WithParamInterface<ConfirmCase> {};

TEST_P(ConfirmTest, OneQuestionAtMostAndNoClearsTheSelection)
{
    const ConfirmCase& c = GetParam();
    // Replaces the 0 from SetUp; 1 switches the questions off.
    cfg_.WriteLong("Not-Confirm-Events", c.notConfirm);
    Friend("on", "Team", 1);
    Friend("off", "Team", 11);
    // Status 3 is neither 1 nor 11. It stands in the list so that the question is not tied to
    // status 11 alone.
    Friend("off2", "Team", 3);
    Friend("lobby", "Team", 5000000);
    Friend("stranger", w_->NonFriendsGroup().GetString(), 11);
    w_->Tree().ClearSelection();
    bool first = true;
    // The same steps as Select, written out because the names come as a vector here and Select
    // takes an initializer list.
    for (const char* n : c.select) {
        HTREEITEM item = w_->FindFriendItem(n);
        if (!item) item = w_->FindGroupItem(n);
        if (first) w_->Tree().SelectItem(item);
        else w_->Tree().SetItemSelected(item, true);
        first = false;
    }
    Answer(c.answer);
    // Called directly, without a menu command, so the return value can be seen: true means go on
    // with the sending. The argument is the key of the question's text.
    EXPECT_EQ(w_->ConfirmSendToSelection("DialogFriends.General.PageConfirm"), c.result);
    EXPECT_EQ(static_cast<int>(boxes_.size()), c.questions);
    // After a No nothing is left selected; after a Yes, or without a question, the selection stays
    // as it was.
    EXPECT_EQ(w_->Tree().GetFirstSelectedItem() != nullptr, c.stillSelected);
}

// Among two selected friends one who is offline is enough for the question, and two of them still
// give one box. A group selected as such brings no question although it holds offline friends, and
// neither does a stranger with status 11.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfirmTest,
    ::testing::Values(ConfirmCase{"OnlineAsksNothing", 0, {"on"}, IDNO, true, 0, true},
                      ConfirmCase{"OfflineYes", 0, {"off"}, IDYES, true, 1, true},
                      ConfirmCase{"OfflineNo", 0, {"off"}, IDNO, false, 1, false},
                      ConfirmCase{"OffWithoutConfirmation", 1, {"off"}, IDNO, true, 0, true},
                      ConfirmCase{"TwoAskOnceYes", 0, {"on", "off"}, IDYES, true, 1, true},
                      ConfirmCase{"TwoAskOnceNo", 0, {"off", "off2"}, IDNO, false, 1, false},
                      ConfirmCase{"LobbyLowEnd", 0, {"lobby"}, IDNO, true, 0, true},
                      ConfirmCase{"StrangerOffline", 0, {"stranger"}, IDNO, true, 0, true},
                      ConfirmCase{"GroupAlone", 0, {"Team"}, IDNO, true, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FriendActionsTest, TheQuestionNamesTheFriendAndHisStatusOrOnlyTheStatus)
{
    Friend("off", "Team", 11);
    Friend("off2", "Team", 11);
    Select({"off"});
    Answer(IDYES);
    Command(cordeline::kCmdFriendSendPage);
    Select({"off", "off2"});
    Command(cordeline::kCmdFriendSendPage);
    // With one friend the text has his name; with two it speaks of "A friend" and keeps the
    // status. The one Answer above serves both boxes, and after each Yes the page window opens.
    EXPECT_EQ(boxes_, (std::vector<std::string>{"off is Offline. Page anyway?", "A friend is Offline. Page anyway?"}));
    EXPECT_EQ(opened_, (std::vector<std::string>{"page", "page"}));
}

// ---- actions ----

TEST_F(FriendActionsTest, ANewChatWithThreeFriendsSendsThreeRequestsOfOneChat)
{
    for (const char* n : {"pat", "quinn", "rae"}) Friend(n, "Team", 1);
    Select({"pat", "quinn", "rae"});
    Command(cordeline::kCmdFriendNewChat);
    const auto reqs = SentOf<CMessagePeerChatReq>(3);
    ASSERT_EQ(reqs.size(), 3u);
    ASSERT_EQ(chats_.size(), 1u);
    // The chat's own id links the window with the requests: it is expected both as the GUID and as
    // the channel name in each of them. The password is also shared, or the three friends could
    // not meet in one channel.
    const std::string id = std::to_string(chats_[0]->GetUniqueId());
    for (auto* r : reqs) {
        EXPECT_EQ(r->GetGUID().GetString(), id);
        EXPECT_EQ(r->GetChannelName().GetString(), id);
        EXPECT_EQ(r->GetChannelPasswd(), reqs[0]->GetChannelPasswd());
        EXPECT_EQ(r->GetChannelPasswd().GetLength(), 23);
    }
    // The last request goes to the friend selected last, so the requests follow the order of the
    // selection.
    EXPECT_STREQ(reqs[2]->GetFriendTo().GetString(), "rae");
    // An invitation into that open chat, from the menu's command.
    Friend("sky", "Team", 1);
    Select({"sky"});
    // The front number is taken for the chat opened above, which holds as long as no earlier test
    // has left an entry in the shared table.
    const int number = cordeline::ChatSessionTable::Get().Numbers().front();
    Command(cordeline::kCmdChatSessionBase + static_cast<UINT>(number));
    ASSERT_EQ(SentOf<CMessagePeerChatReq>(3).size(), 4u);
    EXPECT_STREQ(SentOf<CMessagePeerChatReq>(3).back()->GetFriendTo().GetString(), "sky");
    EXPECT_EQ(SentOf<CMessagePeerChatReq>(3).back()->GetGUID().GetString(), id);
    // A number no chat has sends nothing.
    Command(cordeline::kCmdChatSessionBase + 998);
    // 998 lies inside the range of chat commands, so the number does get looked up; it is the
    // missing chat that stops the request. The count stays at the four from before.
    EXPECT_EQ(SentOf<CMessagePeerChatReq>(3).size(), 4u);
}

TEST_F(FriendActionsTest, PagingAGroupNeedsNoQuestionAndNamesItsFriends)
{
    Friend("off", "Team", 11);
    Friend("on", "Team", 1);
    w_->Tree().SelectItem(w_->FindGroupItem("Team"));
    // IDNO makes a mistake visible twice: a question would be recorded in boxes_, and its answer
    // would keep the page window from opening.
    Answer(IDNO);
    Command(cordeline::kCmdGroupSendPage);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(opened_, std::vector<std::string>{"page"});
}

TEST_F(FriendActionsTest, AFileDroppedOnAFriendOpensTheSendFileWindowNotOnAGroup)
{
    Friend("pat", "Team", 1);
    HWND tree = w_->Tree().GetSafeHwnd();
    // Drops at the middle of an item's row as a desktop drop does, in screen coordinates, hence
    // the conversion from the tree's own. The drop is accepted in both cases; what differs is
    // whether a window opens. The file name has a blank in it, so the path must come through in
    // one piece.
    auto dropAt = [&](HTREEITEM item) {
        RECT row{};
        ASSERT_TRUE(w_->Tree().GetItemRect(item, row));
        POINT at{30, row.top + 4};
        ClientToScreen(tree, &at);
        ASSERT_TRUE(shell::DropFilesAt(at, {"/tmp/map one.bin"}));
        driver_.Pump();
    };
    dropAt(w_->FindGroupItem("Team"));
    EXPECT_TRUE(opened_.empty());
    dropAt(w_->FindFriendItem("pat"));
    EXPECT_EQ(opened_, std::vector<std::string>{"file"});
}

TEST_F(FriendActionsTest, JoiningWaitsTwentySecondsOnTheWindowClockThenResets)
{
    // Status 1000007 is an open session, so joining is possible. The window asks the service for
    // it and waits behind the shared status pop-up.
    Friend("pat", "Team", 1000007);
    Select({"pat"});
    Command(cordeline::kCmdJoinGame);
    const auto asks = SentOf<CMessageTqNetOutFriendsGetSession>(56);
    ASSERT_EQ(asks.size(), 1u);
    EXPECT_STREQ(asks[0]->GetFriend().GetString(), "pat");
    EXPECT_TRUE(GetStatusPopupManager()->IsOpen());
    // The clock is the driver's and not real time. At 19000 ms the wait must still be on; 1500 ms
    // more make 20500, just past the twenty seconds, and the text changes to the failure.
    driver_.Advance(19000);
    EXPECT_STREQ(GetStatusPopupManager()->GetText().GetString(), "Looking up your friend's game...");
    driver_.Advance(1500);
    driver_.Pump();
    EXPECT_STREQ(GetStatusPopupManager()->GetText().GetString(), "Your friend's game could not be found.");
    // -1 means none, for the web game as well as for the button bar's command. The pop-up itself
    // stays open with its last text until it is closed below, and since it is shared it must not
    // be left for the next test.
    EXPECT_EQ(w_->WebGameId(), -1);
    EXPECT_FALSE(w_->MenuJoinPending());
    EXPECT_EQ(w_->MenuJoinCommand(), -1);
    GetStatusPopupManager()->Close();
    // Cancel (804) forgets the web game only.
    Command(cordeline::kCmdJoinGame);
    // The pop-up reports a cancel through this message, with its own id to tell whose wait it was.
    SendMessageA(w_->GetSafeHwnd(), CDialogStatus::CancelMessage(), cordeline::kJoinPopupId, 0);
    EXPECT_EQ(w_->WebGameId(), -1);
    GetStatusPopupManager()->Close();
}

// Joining through the desktop's windows: a stand-in main window ("DmMain
// v4") takes the addresses to open, a stand-in button bar ("DmButtonbar
// v4") fills the join menu with its game's command and runs it. The test
// home's catalogue has a web game (60) and a game of the button bar (61).
namespace {
// At namespace level because a window procedure is a plain function and cannot reach the fixture.
// SetUp empties it, so each test sees its own entries.
std::vector<std::string> g_joinSeen;
LRESULT JoinStandInProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == cordeline::WM_APP_OPEN_URL) {
        // The address comes as a pointer in the message, so the text is copied at once and not
        // kept by pointer.
        g_joinSeen.push_back(std::string("open ") + reinterpret_cast<const char*>(w));
        return 0;
    }
    if (m == cordeline::WM_APP_BUTTONBAR_FILL) {
        // The menu to fill arrives in lParam. The caption is the PrettyName of game 61 in the test
        // catalogue, and 4711 is the number the tests later expect to be run.
        AppendMenuA(reinterpret_cast<HMENU>(l), MF_STRING, 4711, "Kelvra");
        return 0;
    }
    if (m == cordeline::WM_APP_BUTTONBAR_RUN) {
        // wParam is the command from the filled menu and lParam the text for it, so a run reads
        // like "run 4711 KELVRA|1234".
        g_joinSeen.push_back("run " + std::to_string(w) + " " + reinterpret_cast<const char*>(l));
        return 0;
    }
    return DefWindowProcA(h, m, w, l);
}
} // namespace

class JoinGameTest : public FriendActionsTest {
protected:
    void SetUp() override
    {
        for (const char* name : {"DmMain v4", "DmButtonbar v4"}) {
            WNDCLASSEXA wc;
            wc.lpszClassName = name;
            wc.lpfnWndProc = &JoinStandInProc;
            RegisterClassExA(&wc);
        }
        main_ = CreateWindowExA(0, "DmMain v4", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        bar_ = CreateWindowExA(0, "DmButtonbar v4", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        // A class another test registered first keeps its procedure: these
        // windows take the stand-in's either way.
        for (HWND w : {main_, bar_}) SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&JoinStandInProc));
        // The call gives back the catalogue that was there before; it is kept for TearDown to
        // restore.
        oldGames_ = friendstest::SetGamesCatalogue(cfg_.ProfileFolder(),
                                                   "[Games]\nGame60=WEBDARTS\nGame61=KELVRA\n\n"
                                                   "[Game-WEBDARTS]\nPrettyName=Web Darts\nId=60\nGameType=WebBased\n\n"
                                                   "[Game-KELVRA]\nPrettyName=Kelvra\nId=61\nGameType=Oberane\n");
        SetHosts("games.example");
        g_joinSeen.clear();
        // Last, so that the desktop windows, the catalogue and the hosts are in place before the
        // friends window is created.
        FriendActionsTest::SetUp();
    }
    void TearDown() override
    {
        // The reverse order of SetUp: the friends window goes first, while the windows it sends to
        // still exist. The pop-up is closed here because tests of this fixture may leave it open.
        FriendActionsTest::TearDown();
        GetStatusPopupManager()->Close();
        DestroyWindow(main_);
        DestroyWindow(bar_);
        SetHosts("");
        friendstest::SetGamesCatalogue(cfg_.ProfileFolder(), oldGames_);
    }
    // Writes the list of hosts whose addresses may be given the user's name.
    void SetHosts(const std::string& hosts)
    {
        friendstest::Bstr file(cfg_.ProfileFolder() + "Core\\Tq.ini"), section("Games"), key("WebGameHosts"), v(hosts);
        EXPECT_EQ(cfg_.config->SetConfigStringEx(file.b, section.b, key.b, v.b), S_OK);
    }
    // Builds an answer to the session request. The fields that differ between cases are the game,
    // the info text, the group number that ends up after the bar, and the result, where 38 is
    // success and 39 failure. The rest is the same for each answer.
    static CMessageTqNetInGetSession* Session(const char* game, const char* info, LONG group, BYTE result = 38)
    {
        return new CMessageTqNetInGetSession(result, 0, "pat", "pat's game", group, 0, 8, 0, 2, 0, 0, info, game);
    }
    HWND main_ = nullptr, bar_ = nullptr;
    std::string oldGames_;
};

// A friend in a web game: his address is opened, with the user's name only
// for https addresses on the configured hosts; an address for another
// player is not ours.
TEST_F(JoinGameTest, AWebGameOpensTheFriendsAddress)
{
    // The status carries the game: 1000060 is the open session range plus 60, so WebGameId becomes
    // 60. With 1000061 in the next test it is the button bar's game.
    Friend("pat", "Team", 1000060);
    Select({"pat"});
    Command(cordeline::kCmdJoinGame);
    EXPECT_EQ(w_->WebGameId(), 60);
    ASSERT_EQ(SentOf<CMessageTqNetOutFriendsGetSession>(56).size(), 1u);
    EXPECT_FALSE(w_->MenuJoinPending()) << "no button-bar command for a web game";
    EXPECT_TRUE(GetStatusPopupManager()->IsOpen());
    Feed(new CMessageTqNetInFriendsGetWebGame("sam", "https://games.example/darts"));
    EXPECT_FALSE(GetStatusPopupManager()->IsOpen()) << "the answer ends the wait";
    // The answer for sam has ended the wait already, and answers for pat are still taken. The
    // first address has a query, so the name is joined on with "&"; the second fails on the host
    // and the third on http, and both are opened as they came.
    Feed(new CMessageTqNetInFriendsGetWebGame("pat", "https://games.example/darts?table=3"));
    Feed(new CMessageTqNetInFriendsGetWebGame("pat", "https://elsewhere.example/darts"));
    Feed(new CMessageTqNetInFriendsGetWebGame("pat", "http://games.example/darts"));
    const std::string user = w_->UserName().GetString();
    // With an empty name the expected address would still look right, and the test would no longer
    // show that the name is added.
    ASSERT_FALSE(user.empty());
    EXPECT_EQ(g_joinSeen, (std::vector<std::string>{"open https://games.example/darts?table=3&u=" + user,
                                                   "open https://elsewhere.example/darts",
                                                   "open http://games.example/darts"}));
}

// The user menu's "modify profile" opens the account page the configuration
// names, with the user's name and the language code; the password is never
// put into the address. An unset page still sends its (empty) address.
TEST_F(JoinGameTest, ModifyProfileOpensTheAccountPageWithoutThePassword)
{
    // The page has three places, filled in the order name, password, language. The password's
    // place stays empty, so the address runs "&p=&l=" in the middle and the language still lands
    // in the third.
    friendstest::Bstr file(cfg_.ProfileFolder() + "Core\\Tq.ini"), section("Maintenance"),
        key("VantorModifyAccountURL"), page("https://account.example/edit?u=%s&p=%s&l=%s"), none("");
    ASSERT_EQ(cfg_.config->SetConfigStringEx(file.b, section.b, key.b, page.b), S_OK);
    Command(cordeline::kCmdModifyProfile);
    ASSERT_EQ(cfg_.config->SetConfigStringEx(file.b, section.b, key.b, none.b), S_OK);
    Command(cordeline::kCmdModifyProfile);
    const std::string user = w_->UserName().GetString();
    ASSERT_FALSE(user.empty());
    const std::string code = GetTranslator(cordeline::ResourceModule())->GetLanguageCode().GetString();
    ASSERT_FALSE(code.empty());
    EXPECT_EQ(g_joinSeen, (std::vector<std::string>{"open https://account.example/edit?u=" + user + "&p=&l=" + code,
                                                   "open "}));
}

// A friend in a game of the button bar: the bar's join command runs with
// "game|group"; "FOLDER" stands for the info text; a game that is not a
// plain key, a failure or an answer after the wait reach nothing (a failure
// ends the wait too: a later success would start a game nobody waits for).
TEST_F(JoinGameTest, AButtonBarGameRunsTheBarsJoinCommand)
{
    struct Case {
        const char* game;
        const char* info;
        BYTE result;
        std::vector<std::string> seen;
    };
    // In the second case the game is "folder" in small letters, so the word is recognised in any
    // case and the info text takes its place. The third is refused for the blank and the semicolon
    // in its name, although it was reported as a success. The last is the right game with the
    // failure result.
    const Case cases[] = {
        {"KELVRA", "", 38, {"run 4711 KELVRA|1234"}},
        {"folder", "KELVRA_CTF", 38, {"run 4711 KELVRA_CTF|1234"}},
        {"KEL VRA;x", "", 38, {}},
        {"KELVRA", "", 39, {}},
    };
    for (const Case& c : cases) {
        // All cases run in the same window one after another, so each also shows that the one
        // before it left no wait behind.
        g_joinSeen.clear();
        Friend("pat", "Team", 1000061);
        Select({"pat"});
        Command(cordeline::kCmdJoinGame);
        // Game 61 is not web based in the catalogue, so the join goes to the button bar: the
        // command was looked up in the filled menu at the moment of asking, and is kept until the
        // answer comes.
        EXPECT_EQ(w_->WebGameId(), -1);
        EXPECT_TRUE(w_->MenuJoinPending());
        EXPECT_EQ(w_->MenuJoinCommand(), 4711);
        Feed(Session(c.game, c.info, 1234, c.result));
        EXPECT_EQ(g_joinSeen, c.seen) << c.game;
        EXPECT_FALSE(GetStatusPopupManager()->IsOpen()) << "the answer closes the wait";
        // This answer would be good in itself. It must do nothing, because the first one has used
        // up the wait.
        Feed(Session("KELVRA", "", 1234));
        EXPECT_EQ(g_joinSeen, c.seen) << "a second answer runs nothing";
    }
}

// ---- the command line ----

struct SwitchCase {
    const char* name;
    const char* sw;
    const char* argument;
    // The button for any box. For switches that should not ask it is chosen so that an unwanted
    // question would change the outcome.
    int answer;
    std::vector<std::string> opened;
    // The types in the order of sending, for example {59, 54} for a move followed by an add.
    std::vector<int> sentTypes;
    // Counts all boxes, errors included, and not just questions.
    int questions;
};

class CommandLineTest : public FriendActionsTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(CommandLineTest, SwitchesOpenWindowsAndAskBeforeSendingInTheUsersName)
{
    const SwitchCase& c = GetParam();
    Friend("bob", "Team", 1);
    Friend("dan", "Clan", 1);
    // Drops whatever the window sent while the two friends were fed in, so that the list below
    // belongs to the switch alone.
    sent_.clear();
    Answer(c.answer);
    w_->HandleCommandLineSwitch(c.sw, c.argument);
    driver_.Pump();
    EXPECT_EQ(opened_, c.opened);
    std::vector<int> types;
    for (const auto& m : sent_) types.push_back(m->GetMessageType());
    EXPECT_EQ(types, c.sentTypes);
    EXPECT_EQ(static_cast<int>(boxes_.size()), c.questions);
}

// Pages, files and information open a window without asking, and the last two use just the first
// name, friend or not. A chat sends one request per name after a single question. Adding goes name
// by name in the given order, so bob's move comes before carol's add. A group that is refused
// stops the whole switch before any box is shown.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    ::testing::Values(
        SwitchCase{"PageOpensOnly", "sp", "\"bob|carol\"", IDNO, {"page"}, {}, 0},
        SwitchCase{"PageWithoutNames", "sp", "bob", IDNO, {}, {}, 0},
        SwitchCase{"FileToTheFirst", "sf", "\"carol|bob\"", IDNO, {"file"}, {}, 0},
        SwitchCase{"InfoOfTheFirst", "ui", "\"carol|bob\"", IDNO, {"info"}, {39}, 0}, // the window asks
        SwitchCase{"ChatAsksYes", "cr", "\"bob|carol\"", IDYES, {"chat"}, {3, 3}, 1},
        SwitchCase{"ChatAsksNo", "cr", "\"bob|carol\"", IDNO, {}, {}, 1},
        SwitchCase{"UnknownSwitch", "xx", "\"bob\"", IDYES, {}, {}, 0},
        SwitchCase{"CaseMatters", "SP", "\"bob\"", IDYES, {}, {}, 0},
        // bob is a friend in another group: moved; carol is new: added.
        SwitchCase{"AddAsksYes", "af", "\"bob|carol\" Clan", IDYES, {}, {59, 54}, 1},
        SwitchCase{"AddAsksNo", "af", "\"bob|carol\"", IDNO, {}, {}, 1},
        // dan sits in Clan already: one error box, carol still added.
        SwitchCase{"AddSameGroup", "af", "\"dan|carol\" Clan", IDYES, {}, {54}, 2},
        SwitchCase{"AddTooLongGroup", "af", "\"carol\" SixteenCharsWXYZ", IDYES, {}, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FriendActionsTest, AddingFromTextFilesUnderWhosOnAndSkipsTheOwnNick)
{
    Answer(IDYES);
    const std::string own = w_->UserName().GetString();
    // Three pieces: alice, the user's own name with blanks round it, and an empty one after the
    // last bar. Just alice is left, so one request is sent. The own name must be compared after
    // trimming, or the blanks would let it through.
    w_->HandleCommandLineSwitch("af", CString(("\"alice| " + own + " |\"").c_str()));
    const auto adds = SentOf<CMessageTqNetOutFriendsAddFriend>(54);
    ASSERT_EQ(adds.size(), 1u);
    EXPECT_STREQ(adds[0]->GetFriend().GetString(), "alice");
    EXPECT_STREQ(adds[0]->GetGroup().GetString(), "Who's On");
    // A new friend starts with the option bits 1 and 2, the same value the Friend helper takes by
    // default.
    EXPECT_EQ(adds[0]->GetOptions(), 3);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].find("alice"), std::string::npos) << boxes_[0];
}

TEST_F(FriendActionsTest, TheCommandLineOfTheClientReachesTheWindowThroughItsPlugIn)
{
    // Cut from the right as the plug-in's host event 14 does.
    Answer(IDNO);
    // No friend has been added in this test, so the window opens for a name that is not in the
    // list.
    w_->OnCommandLineSwitch("ui", "\"bob\"");
    EXPECT_EQ(opened_, std::vector<std::string>{"info"});
}

// ---- removing and renaming ----

TEST_F(FriendActionsTest, RemovingTheLastFriendRemovesTheGroupAndItsKey)
{
    Friend("pat", "Solo", 1);
    Friend("quinn", "Team", 1);
    Friend("rae", "Team", 1);
    Friend("sky", "Team", 1);
    friendstest::Bstr file(cfg_.ProfileFile()), section("Groups"), key("Solo");
    // The key is there before the removal, so its absence afterwards says something.
    cfg_.config->SetConfigLongEx(file.b, section.b, key.b, 1);
    Select({"pat"});
    Answer(IDNO);
    Command(cordeline::kCmdRemoveUser);
    EXPECT_TRUE(SentOf<CMessageTqNetOutFriendsDelFriend>(55).empty()) << "No changes nothing";
    Answer(IDYES);
    // There is no new Select before this: after a No to a removal pat must still be selected,
    // unlike after a No to the send confirmation.
    Command(cordeline::kCmdRemoveUser);
    ASSERT_EQ(SentOf<CMessageTqNetOutFriendsDelFriend>(55).size(), 1u);
    EXPECT_EQ(w_->FindGroupItem("Solo"), nullptr);
    // The read leaves v alone if the key is missing. -7 is a value nobody writes, so finding it
    // unchanged proves that the key is gone; the 1 written above would have replaced it.
    LONG v = -7;
    cfg_.config->GetConfigLongEx(file.b, section.b, key.b, &v);
    EXPECT_EQ(v, -7) << "the group's key is gone";
    // Three at once: one question, three requests.
    boxes_.clear();
    Select({"quinn", "rae", "sky"});
    Command(cordeline::kCmdRemoveUser);
    EXPECT_EQ(boxes_.size(), 1u);
    // Four in all: the one for pat from before and three new ones. The group goes with its last
    // friend, without waiting for the service.
    EXPECT_EQ(SentOf<CMessageTqNetOutFriendsDelFriend>(55).size(), 4u);
    EXPECT_EQ(w_->FindGroupItem("Team"), nullptr);
}

TEST_F(FriendActionsTest, DeleteWithAGroupFirstDoesNothingAndRemovingAGroupTakesItsFriends)
{
    for (const char* n : {"a1", "a2", "a3", "a4"}) Friend(n, "Four", 1);
    w_->Tree().SelectItem(w_->FindGroupItem("Four"));
    Answer(IDYES);
    // The key goes to the tree, as it would from the keyboard. With IDYES in place a question
    // would have led to a removal, so the empty boxes_ shows that none was asked.
    SendMessageA(w_->Tree().GetSafeHwnd(), WM_KEYDOWN, VK_DELETE, 0);
    driver_.Pump();
    EXPECT_TRUE(boxes_.empty());
    // The group's own command does take the friends along, with one request for each of the four.
    Command(cordeline::kCmdRemoveGroup);
    EXPECT_EQ(SentOf<CMessageTqNetOutFriendsDelFriend>(55).size(), 4u);
    EXPECT_EQ(w_->FindGroupItem("Four"), nullptr);
}

struct RenameCase {
    const char* name;
    const char* typed; // null: Escape
    const char* kept;  // the group's name afterwards
    // The number of change messages, one for each friend in the group. A rename is sent to the
    // service friend by friend.
    int refiled;
    int boxes;
};

class RenameTest : public FriendActionsTest, public ::testing::WithParamInterface<RenameCase> {};

TEST_P(RenameTest, ARenameKeepsOrChangesTheNameAndMovesTheSort)
{
    const RenameCase& c = GetParam();
    Friend("pat", "Team", 1);
    Friend("quinn", "Team", 1);
    // Makes the group "Other" exist, which the duplicate case tries to take as the new name.
    Friend("olly", "Other", 1);
    cfg_.WriteLong("SortUsersTypeTeam", 512);
    w_->Tree().SelectItem(w_->FindGroupItem("Team"));
    Command(cordeline::kCmdRenameGroup);
    HWND edit = w_->GroupNameEdit();
    ASSERT_NE(edit, nullptr);
    Answer(IDOK);
    // The Escape case also gets an empty text, so it differs from the "Empty" case in the key
    // alone. Both must keep the old name.
    SetWindowTextA(edit, c.typed ? c.typed : "");
    SendMessageA(edit, WM_KEYDOWN, c.typed ? VK_RETURN : VK_ESCAPE, 0);
    driver_.Pump();
    // The edit field closes in every case, the refused duplicate included.
    EXPECT_EQ(w_->GroupNameEdit(), nullptr);
    EXPECT_NE(w_->FindGroupItem(c.kept), nullptr);
    EXPECT_EQ(static_cast<int>(SentOf<CMessageTqNetOutFriendsChangePlayer>(59).size()), c.refiled);
    EXPECT_EQ(static_cast<int>(boxes_.size()), c.boxes);
    if (c.refiled) {
        EXPECT_EQ(cfg_.ReadLong((std::string("SortUsersType") + c.kept).c_str()), 512);
        // -12345 is what ReadLong gives for a missing key: the sort was moved to the new name and
        // not copied.
        EXPECT_EQ(cfg_.ReadLong("SortUsersTypeTeam"), -12345);
    }
}

// The new name of the first case has 15 characters, one below the 16 that the command line
// refuses. Typing the group's own name again is no duplicate and brings no box and no messages.
INSTANTIATE_TEST_SUITE_P(Cases, RenameTest,
                         ::testing::Values(RenameCase{"Fifteen", "Fifteen_Chars_X", "Fifteen_Chars_X", 2, 0},
                                           RenameCase{"Escape", nullptr, "Team", 0, 0},
                                           RenameCase{"Empty", "", "Team", 0, 0},
                                           RenameCase{"Duplicate", "Other", "Team", 0, 1},
                                           RenameCase{"Unchanged", "Team", "Team", 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FriendActionsTest, TheNonFriendsGroupIsNotRenamed)
{
    Friend("sam", w_->NonFriendsGroup().GetString(), 1);
    w_->Tree().SelectItem(w_->FindGroupItem(w_->NonFriendsGroup().GetString()));
    // The menu greys this entry for the group, but the command is sent directly here, so the
    // window has to refuse it by itself.
    Command(cordeline::kCmdRenameGroup);
    EXPECT_EQ(w_->GroupNameEdit(), nullptr);
}

// ---- the friend search ----

struct SearchAnswer {
    // The four fields are the arguments of OnAnswer in the same order.
    uint8_t result;
    int32_t reason;
    const char* player;
    int32_t status;
};
constexpr uint8_t kOk = 38, kFail = 39;
// Together with kFail this reason means the end of the list and not an error; another reason, such
// as 3 in the cases below, is a real failure.
constexpr int32_t kEnd = 48;

struct SearchCase {
    const char* name;
    std::vector<SearchAnswer> answers;
    int players; // generated answers "p000".. before those above, with status 0
    std::vector<std::string> rows; // the first rows' texts, with "*" for the fail and "#" for the notice row
    size_t count;
    // Indexes into the rows, with the notice counted, so 1 is the first player under a notice.
    std::vector<int> selected;
    bool criteriaEnabled;
};

class SearchTest : public FriendActionsTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(SearchTest, AnswersFillTheListAsTheDirectorySendsThem)
{
    const SearchCase& c = GetParam();
    Command(cordeline::kCmdAddNewFriend);
    // Opening the window fills search_ through the hook from SetUp.
    ASSERT_NE(search_, nullptr);
    HWND dialog = search_->GetSafeHwnd();
    SetWindowTextA(GetDlgItem(dialog, cordeline::IDC_AF_NICK), "p");
    driver_.Click(GetDlgItem(dialog, cordeline::IDC_AF_SEARCH));
    const auto asks = SentOf<CMessageTqNetOutFriendsSearchPlayer>(50);
    ASSERT_EQ(asks.size(), 1u);
    EXPECT_STREQ(asks[0]->GetAlias().GetString(), "p");
    // No sex was chosen in the window, and the request then carries 2.
    EXPECT_EQ(asks[0]->GetSex(), 2);
    // The criteria are locked while the search runs. The check at the end shows whether the
    // answers have released them.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, cordeline::IDC_AF_NICK)));
    for (int i = 0; i < c.players; ++i) {
        char name[16];
        // Three digits with leading zeros, so the order by name is the order of the numbers and
        // the expected first rows can be given directly.
        std::snprintf(name, sizeof name, "p%03d", i);
        search_->OnAnswer(kOk, 0, name, 0);
    }
    for (const SearchAnswer& a : c.answers)
        search_->OnAnswer(a.result, a.reason, std::string(a.player) == "@self" ? w_->UserName() : CString(a.player), a.status);
    const auto& rows = search_->Rows();
    EXPECT_EQ(rows.size(), c.count);
    // Stops at the shorter list, so a wrong number of rows is reported by the count above and does
    // not lead past the end here.
    for (size_t i = 0; i < c.rows.size() && i < rows.size(); ++i) {
        const std::string shown = rows[i].kind == cordeline::CDialogAddFriends::FailRow     ? "*"
                                  : rows[i].kind == cordeline::CDialogAddFriends::NoticeRow ? "#"
                                                                                            : rows[i].text.GetString();
        EXPECT_EQ(shown, c.rows[i]) << i;
    }
    EXPECT_EQ(search_->SelectedRows(), c.selected);
    EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, cordeline::IDC_AF_NICK)) != 0, c.criteriaEnabled);
    GetStatusPopupManager()->Close();
}

// "Pat" and "pat" count as one player and the first one stays, so three answers make two rows. The
// user's own name is left out, and with nobody else found the fail row appears. A failure throws
// away the players found so far. Twenty players give 21 rows with the notice; 600 are cut to 500,
// which with the notice makes 501. At the end the first player is selected, not the notice.
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchTest,
    ::testing::Values(
        SearchCase{"SortedOnce", {{kOk, 0, "pia", 0}, {kOk, 0, "Pat", 1}, {kOk, 0, "pat", 2}, {kFail, kEnd, "", 0}}, 0,
                   {"Pat", "pia"}, 2, {0}, true},
        SearchCase{"OnlyHimself", {{kOk, 0, "@self", 0}, {kFail, kEnd, "", 0}}, 0, {"*"}, 1, {}, true},
        SearchCase{"Failure", {{kOk, 0, "pia", 0}, {kFail, 3, "", 0}}, 0, {"*"}, 1, {}, true},
        SearchCase{"StillRunning", {{kOk, 0, "pia", 0}}, 0, {"pia"}, 1, {}, false},
        SearchCase{"TwentyPlayers", {{kFail, kEnd, "", 0}}, 20, {"#", "p000", "p001"}, 21, {1}, true},
        // A player named like the notice is a player.
        SearchCase{"NamedLikeTheNotice", {{kOk, 0, "More than 20 players: narrow the search", 0}, {kFail, kEnd, "", 0}}, 0,
                   {"More than 20 players: narrow the search"}, 1, {0}, true},
        SearchCase{"RowCap", {{kFail, kEnd, "", 0}}, 600, {"#", "p000"}, 501, {1}, true},
        // An answer that comes after the end goes below the notice.
        SearchCase{"LateAnswer", {{kFail, kEnd, "", 0}, {kOk, 0, "zed", 0}}, 20, {"#", "zed", "p000"}, 22, {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The search window opens beside the friends window, at its top, to its
// right, or to its left where the screen (1024 wide) has no room on the right.
TEST_F(FriendActionsTest, TheSearchWindowOpensBesideTheFriendsWindow)
{
    RECT friends{};
    GetWindowRect(w_->GetSafeHwnd(), &friends);
    const int width = friends.right - friends.left;
    // At 0 there is room on the right, so the search window starts where the friends window ends.
    // At 1024 - width the friends window touches the right edge, and the search window must end
    // where it begins.
    for (const int left : {0, 1024 - width}) {
        SCOPED_TRACE(left);
        SetWindowPos(w_->GetSafeHwnd(), nullptr, left, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        // Cleared so that the ASSERT below is met by a newly opened window and not by the pointer
        // from the first round.
        search_ = nullptr;
        Command(cordeline::kCmdAddNewFriend);
        ASSERT_NE(search_, nullptr);
        RECT r{};
        GetWindowRect(search_->GetSafeHwnd(), &r);
        EXPECT_EQ(r.top, 40);
        EXPECT_EQ(r.left, left == 0 ? width : left - (r.right - r.left));
        // An open search window would just be focused by the next command and would not be placed
        // again.
        search_->DestroyWindow();
        driver_.Pump();
    }
}

TEST_F(FriendActionsTest, SearchAddAndInfoSkipTheSpecialRows)
{
    Command(cordeline::kCmdAddNewFriend);
    ASSERT_NE(search_, nullptr);
    Command(cordeline::kCmdAddNewFriend); // the open one is focused, no second
    EXPECT_EQ(cordeline::CDialogAddFriends::kMaxCountries, 300);
    EXPECT_EQ(search_->CountryCount(), 4) << "the empty entry and the three with a code";
    search_->Search();
    // Twenty players, q10 to q29, are enough to bring the notice row once the end is reported.
    for (int i = 0; i < 20; ++i) search_->OnAnswer(kOk, 0, ("q" + std::to_string(10 + i)).c_str(), 0);
    search_->OnAnswer(kFail, kEnd, "", 0);
    // Only the notice: nothing.
    search_->SelectRow(1, false);
    // The end of the search has selected the first player, so row 1 was released before this and
    // the notice is now the only row selected.
    search_->SelectRow(0, true);
    driver_.OnModal([&](HWND) { FAIL() << "no window for the notice row"; });
    search_->Add();
    search_->Info();
    driver_.OnModal(nullptr);
    // Sorting by the first column keeps the notice on top.
    NMLISTVIEW nm{};
    // The rest of the structure is zero, so the click is on column 0, the names.
    nm.hdr.hwndFrom = GetDlgItem(search_->GetSafeHwnd(), cordeline::IDC_AF_LIST);
    nm.hdr.idFrom = cordeline::IDC_AF_LIST;
    nm.hdr.code = LVN_COLUMNCLICK;
    SendMessageA(search_->GetSafeHwnd(), WM_NOTIFY, cordeline::IDC_AF_LIST, reinterpret_cast<LPARAM>(&nm));
    EXPECT_EQ(search_->Rows()[0].kind, cordeline::CDialogAddFriends::NoticeRow);
    // The list was in rising order already, so the click turns it round and q29 comes first. The
    // notice keeps row 0, which shows that it takes no part in the sorting.
    EXPECT_STREQ(search_->Rows()[1].text.GetString(), "q29");
    GetStatusPopupManager()->Close();
    search_->DestroyWindow();
}

// The results are a lower panel: closed when the window opens, sliding open
// step by step on the window clock when a search starts. With "ToolTips" on
// the buttons have their tips.
TEST_F(FriendActionsTest, TheSearchResultsSlideOpenAndTheButtonsHaveTips)
{
    cfg_.WriteLong("ToolTips", 1);
    Command(cordeline::kCmdAddNewFriend);
    ASSERT_NE(search_, nullptr);
    const HWND h = search_->GetSafeHwnd();
    auto height = [&] {
        RECT r{};
        GetWindowRect(h, &r);
        return static_cast<int>(r.bottom - r.top);
    };
    const int closed = search_->ClosedHeight(), full = search_->FullHeight();
    EXPECT_EQ(height(), closed);
    EXPECT_LT(closed, full);
    RECT list{};
    GetWindowRect(GetDlgItem(h, cordeline::IDC_AF_LIST), &list);
    RECT window{};
    GetWindowRect(h, &window);
    // The list exists from the start at its final place, beyond the lower edge of the closed
    // window, and becomes visible as the window grows.
    EXPECT_LE(window.bottom, list.top) << "the list is below the closed window";
    EXPECT_FALSE(search_->IsPanelOpen());
    EXPECT_TRUE(testsupport::MatchesGolden(driver_.Snapshot(h), std::string(CORDELINE_GOLDEN_DIR) + "/search-closed.png", 0));
    search_->Search();
    EXPECT_TRUE(search_->IsSliding());
    std::vector<int> heights;
    // One tick more than there are steps, so the slide is over at the end. The extra one adds a
    // height equal to the last, which is_sorted accepts.
    for (int i = 0; i < VoSlidingDialog::kSteps + 1; ++i) {
        driver_.Advance(VoSlidingDialog::kStepMs);
        heights.push_back(height());
    }
    EXPECT_TRUE(std::is_sorted(heights.begin(), heights.end())) << "it grows";
    EXPECT_GT(heights.front(), closed);
    // The first step must land between the two heights; a window that opened at a stroke would
    // pass the sorting check but not this one.
    EXPECT_LT(heights.front(), full);
    EXPECT_EQ(height(), full);
    EXPECT_TRUE(search_->IsPanelOpen());
    ASSERT_NE(search_->Tips(), nullptr);
    EXPECT_EQ(SendMessageA(search_->Tips(), TTM_GETTOOLCOUNT, 0, 0), 7);
    GetStatusPopupManager()->Close();
    search_->DestroyWindow();
    cfg_.WriteLong("ToolTips", 0);
}

// ---- what a person sees ----

TEST_F(FriendActionsTest, GoldensOfTheMenusAndTheSearchWindow)
{
    Friend("pat", "Team", 1);
    // Options 1 leave the files bit off for olly.
    Friend("olly", "Team", 11, 1);
    // openAt: a row of the menu whose pop-up is opened and shown instead.
    auto menuGolden = [&](const char* item, const char* name, int openAt = -1) {
        HTREEITEM at = w_->FindFriendItem(item);
        if (!at) at = w_->FindGroupItem(item);
        RECT row{};
        ASSERT_TRUE(w_->Tree().GetItemRect(at, row));
        driver_.OnModal([&](HWND menu) {
            // Lets the menu paint itself before the picture is taken.
            driver_.Pump();
            HWND shown = menu;
            if (openAt >= 0) {
                // Resting the pointer on the row opens its pop-up, as it does for a user. openAt
                // is the height in the menu's window, in pixels.
                driver_.MoveTo(menu, 40, openAt);
                driver_.Pump();
                char cls[64] = "";
                GetClassNameA(menu, cls, sizeof cls);
                // The pop-up is a top-level window of the same class as the menu, so it is found
                // by walking all windows of that class and taking the visible one that is not the
                // menu.
                for (HWND h = FindWindowExA(nullptr, nullptr, cls, nullptr); h; h = FindWindowExA(nullptr, h, cls, nullptr))
                    if (h != menu && IsWindowVisible(h)) shown = h;
                EXPECT_NE(shown, menu) << "the pop-up opened";
            }
            EXPECT_TRUE(testsupport::MatchesGolden(driver_.Snapshot(shown), std::string(CORDELINE_GOLDEN_DIR) + "/" + name, 0))
                << name;
            EndMenu();
        });
        SendMessageA(w_->Tree().GetSafeHwnd(), WM_RBUTTONUP, 0, MAKELPARAM(30, static_cast<WORD>(row.top + 4)));
        driver_.Pump();
        driver_.OnModal(nullptr);
    };
    menuGolden("pat", "friend-menu.png");
    menuGolden("Team", "group-menu.png");
    int dummy = 0;
    auto& table = cordeline::ChatSessionTable::Get();
    std::vector<int> taken;
    // Three entries in the shared chat table fill the chat pop-up for the next two pictures. They
    // are given back right after, as dummy is only a local.
    for (int i = 0; i < 3; ++i) taken.push_back(table.Take(&dummy));
    menuGolden("pat", "friend-menu-chats.png", 90);
    menuGolden("olly", "friend-menu-chats-offline.png", 90); // offline: the chats greyed
    for (int n : taken) table.Release(n);

    Command(cordeline::kCmdAddNewFriend);
    ASSERT_NE(search_, nullptr);
    search_->Search();
    const char* names[] = {"amber", "Blake", "cody", "Dana", "eli", "Fay", "gus", "Hana", "ivo", "Jade",
                           "kit", "Lee", "mo", "Nia", "oz", "Pia", "quin", "Rae", "sol", "Tam"};
    int status = 0;
    // The status runs through 0, 1, 2 and 3 again and again, so the picture has rows of each. The
    // names mix large and small first letters, which shows in the sorted order.
    for (const char* n : names) search_->OnAnswer(kOk, 0, n, status++ % 4);
    search_->OnAnswer(kFail, kEnd, "", 0);
    // Runs kSteps + 1 ticks, as in the sliding test, so the picture shows the window at its full
    // height.
    for (int i = 0; i <= VoSlidingDialog::kSteps; ++i) driver_.Advance(VoSlidingDialog::kStepMs); // slid open
    driver_.Pump();
    EXPECT_TRUE(testsupport::MatchesGolden(driver_.Snapshot(search_->GetSafeHwnd()),
                                           std::string(CORDELINE_GOLDEN_DIR) + "/search-20.png", 0));
    search_->DestroyWindow();
}

} // namespace friendactionstest
