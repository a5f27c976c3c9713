// The friend card through the window driver: its place at the cursor, its
// size for long texts, the buttons an online and an offline friend get,
// clicks that open their windows, the confirmation for a friend who is not
// online (and the profile value that skips it), and its picture.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FakeChat.h"
#include "FriendsPlugin/DialogFiles.h"
#include "FriendsPlugin/DialogPages.h"
#include "FriendsPlugin/DialogSimpleChat.h"
#include "FriendsPlugin/DialogUserInfo.h"
#include "FriendsPlugin/FriendCard.h"
#include "FriendsPlugin/FriendsModule.h"
#include "FriendsPlugin/Presence.h"
#include "FriendsPlugin/StatusKeys.h"
#include "FriendsTestSupport.h"
#include "Ossary/Messages.h"
#include "GoldenImage.h"
#include "testsupport/WindowDriver.h"
#include "win/WindowTree.h"

namespace friendcardtest {

using cordeline::CFriendTooltip;
using cordeline::CFriendTooltipData;

// Gives the translated text for a status: the key from StatusMenuKey goes behind the prefix
// "DialogFriends.UserMenu." and the module's translator looks the whole up, so no test holds a
// status text of its own.
CString StatusText(uint32_t status)
{
    return GetTranslator(cordeline::ResourceModule())
        ->Lookup((CString("DialogFriends.UserMenu.") + StatusMenuKey(status)).GetString());
}

// One card per test, created hidden from the tests' view until Show fills it. Whatever the card
// opens is noted in opened_ and whatever it sends in sent_, through two callbacks that capture
// this; the card must therefore be gone before the fixture's members are, which TearDown sees to.
class FriendCardTest : public ::testing::Test {
protected:
    FriendCardTest() : cfg_("carda") {}
    void SetUp() override
    {
        friendstest::LoadSampleSkin();
        // Zero means questions are asked; writing it here keeps a value from elsewhere from
        // deciding the result.
        cfg_.WriteLong("Not-Confirm-Events", 0);
        card_ = std::make_unique<CFriendTooltip>();
        ASSERT_TRUE(card_->Create(cordeline::IDD_FRIEND_TOOLTIP, nullptr));
    }
    // The opened windows go first. The card is their parent, so destroying it first would take
    // them along, and the pointers in opened_ would then be read after their objects had deleted
    // themselves.
    void TearDown() override
    {
        for (CWnd* w : opened_)
            if (w->GetSafeHwnd() && IsWindow(w->GetSafeHwnd())) w->DestroyWindow(); // each deletes itself
        if (card_ && card_->GetSafeHwnd()) card_->DestroyWindow();
        card_.reset();
        cfg_.DeleteLong("Not-Confirm-Events");
    }
    // Fills the card with fresh data and shows it at a cursor position. It may be called again on
    // the same card, but it does not empty opened_ or sent_: a test that counts per click clears
    // them itself.
    void Show(const char* name, uint32_t status, const char* mood = "Happy", POINT at = POINT{300, 200})
    {
        auto data = std::make_unique<CFriendTooltipData>();
        data->title = data->friendName = name;
        data->statusText = StatusText(status);
        data->moodText = mood;
        data->statusIcon = POINT{1, 0};
        data->moodIcon = POINT{6, 2};
        data->iconSheet = GetImgBroker()->SetTileImage("FriendsIcons.bmp", CSize(16, 16));
        // Each call obtains the sheet once more, so each id is kept for one matching release in
        // the destructor.
        sheets_.push_back(data->iconSheet);
        // The message is only lent for the call, so a copy is kept to be examined after the click.
        // The cast is needed because CreateCopy is called on a const reference.
        data->send = [this](const CMessage& m) { sent_.emplace_back(const_cast<CMessage&>(m).CreateCopy()); };
        // Receives each window as a plain CWnd, so the casts find out which kind it is. The chat
        // gets the fake connection, and the three kinds that can observe the network are told not
        // to, which keeps the tests independent of it.
        data->hook = [this](CWnd& w) {
            opened_.push_back(&w);
            if (auto* chat = dynamic_cast<cordeline::CDialogSimpleChat*>(&w)) {
                chat->SetChat(&irc_);
                chat->SetObserveNetwork(false);
            }
            if (auto* file = dynamic_cast<cordeline::CFileWindow*>(&w)) file->SetObserveNetwork(false);
            if (auto* info = dynamic_cast<cordeline::CDialogUserInfo*>(&w)) info->SetObserveNetwork(false);
        };
        card_->SetTooltipData(std::move(data));
        card_->ShowTooltip(at);
        // Lets the waiting window messages run before a test reads rectangles or visibility.
        driver_.Pump();
    }
    // A left click on a button's middle, as the mouse gives it.
    void Click(CFriendTooltip::Button b)
    {
        // The middle follows from the card's own layout: a button from 50 to 70 is clicked at x =
        // 60. A button the card does not offer has an empty rectangle.
        RECT r = card_->HotRect(b);
        if (IsRectEmpty(&r)) r = hidden_; // where it would be
        win::InjectMouse(card_->GetSafeHwnd(), WM_LBUTTONDOWN, (r.left + r.right) / 2, (r.top + r.bottom) / 2,
                         MK_LBUTTON);
        driver_.Pump();
    }
    bool Empty(CFriendTooltip::Button b) const
    {
        const RECT r = card_->HotRect(b);
        return IsRectEmpty(&r);
    }
    // Runs after TearDown, when the card that used the sheets is already destroyed.
    ~FriendCardTest() override
    {
        for (DWORD id : sheets_) GetImgBroker()->ReleaseTileImage(id);
    }

    friendstest::Config cfg_;
    testsupport::WindowDriver driver_;
    friendstest::FakeIrc irc_;
    std::unique_ptr<CFriendTooltip> card_;
    // Not owned: these windows delete themselves when destroyed, so an entry must be dropped once
    // its window is gone.
    std::vector<CWnd*> opened_;
    std::vector<std::unique_ptr<CMessage>> sent_;
    std::vector<DWORD> sheets_;
    // Must be filled from an online friend's card before a missing button is clicked; left at
    // zero, the click would land at the corner 0,0.
    RECT hidden_{};
};

TEST(FriendCardPlace, AtTheCursorOrTurnedBackAtTheWorkAreasEdges)
{
    const RECT work{0, 0, 1024, 768};
    const SIZE size{120, 90};
    // The normal place is 4 left of and 3 above the cursor: 300,200 gives 296,197. From 1000 the
    // card would reach 996 + 120 = 1116, past 1024, so it is turned to start at 884; from 740 it
    // would reach 827, past 768, and starts at 653. Each axis is turned on its own.
    const struct {
        POINT cursor, want;
    } cases[] = {
        {{300, 200}, {296, 197}},                  // down and right of the cursor
        {{1000, 200}, {1000 - 120 + 4, 197}},      // the right edge 4 pixels right of the cursor
        {{300, 740}, {296, 740 - 90 + 3}},         // the bottom 3 pixels below it
        {{1010, 760}, {1010 - 120 + 4, 760 - 90 + 3}},
        {{1030, 200}, {1026, 197}},                // a cursor outside the work area: not turned
    };
    for (const auto& c : cases) {
        const POINT got = CFriendTooltip::PlaceAt(c.cursor, size, work);
        EXPECT_EQ(got.x, c.want.x) << c.cursor.x << "," << c.cursor.y;
        EXPECT_EQ(got.y, c.want.y) << c.cursor.x << "," << c.cursor.y;
    }
}

TEST_F(FriendCardTest, AnOnlineFriendHasFourButtonsAndAnOfflineOneTwo)
{
    ASSERT_TRUE(card_->HasButtonSheet()) << "the sample layout names the card's buttons";
    Show("bob", cordeline::kStatusOnline);
    EXPECT_TRUE(IsWindowVisible(card_->GetSafeHwnd()));
    for (auto b : {CFriendTooltip::kSendPage, CFriendTooltip::kChatRequest, CFriendTooltip::kSendFile,
                   CFriendTooltip::kUserInfo}) {
        const RECT r = card_->HotRect(b);
        EXPECT_EQ(r.right - r.left, 20) << b;
        EXPECT_EQ(r.bottom - r.top, 20) << b;
    }
    // Send page, then user information, then chat and file, 3 pixels apart.
    EXPECT_EQ(card_->HotRect(CFriendTooltip::kSendPage).left, 4);
    // Each step is a button's 20 pixels and the gap of 3: 4 + 23 = 27, then 50, then 73.
    EXPECT_EQ(card_->HotRect(CFriendTooltip::kUserInfo).left, 27);
    EXPECT_EQ(card_->HotRect(CFriendTooltip::kChatRequest).left, 50);
    EXPECT_EQ(card_->HotRect(CFriendTooltip::kSendFile).left, 73);
    // Kept now, because the same call gives an empty rectangle once the friend is offline.
    hidden_ = card_->HotRect(CFriendTooltip::kChatRequest);
    // The hand over a button, the arrow elsewhere.
    const RECT page = card_->HotRect(CFriendTooltip::kSendPage);
    win::InjectMouse(card_->GetSafeHwnd(), WM_MOUSEMOVE, page.left + 5, page.top + 5, 0);
    driver_.Pump();
    // Handles can be compared because the system's stock cursors are shared: loading one again
    // gives the same handle.
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, MAKEINTRESOURCEA(32649)));
    // The point 2,2 lies left of the first button, which starts at 4.
    win::InjectMouse(card_->GetSafeHwnd(), WM_MOUSEMOVE, 2, 2, 0);
    driver_.Pump();
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW));

    Show("bob", cordeline::kStatusOffline);
    EXPECT_FALSE(Empty(CFriendTooltip::kSendPage));
    EXPECT_FALSE(Empty(CFriendTooltip::kUserInfo));
    EXPECT_TRUE(Empty(CFriendTooltip::kChatRequest));
    EXPECT_TRUE(Empty(CFriendTooltip::kSendFile));
    // Where the chat button would be: nothing opens, the card stays.
    Click(CFriendTooltip::kChatRequest);
    EXPECT_TRUE(opened_.empty());
    EXPECT_TRUE(IsWindowVisible(card_->GetSafeHwnd()));
}

TEST_F(FriendCardTest, TheCardIsWideEnoughForTheNameAndBothRows)
{
    const std::string longName(40, 'w');
    Show(longName.c_str(), cordeline::kStatusOnline, "Looking for friends to play a long evening with");
    RECT r{};
    GetWindowRect(card_->GetSafeHwnd(), &r);
    HDC dc = GetDC(card_->GetSafeHwnd());
    // The texts are measured in the font the expected widths are based on; without this the
    // context's default font would give other extents.
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE name{}, mood{};
    GetTextExtentPoint32A(dc, longName.c_str(), static_cast<int>(longName.size()), &name);
    const char* moodText = "Looking for friends to play a long evening with";
    GetTextExtentPoint32A(dc, moodText, static_cast<int>(std::strlen(moodText)), &mood);
    ReleaseDC(card_->GetSafeHwnd(), dc);
    EXPECT_GE(r.right - r.left, name.cx + 8);
    // The mood row needs its 16 pixel icon, a gap of 3 and 8 more besides the text: a text 200
    // wide asks for 227. Both checks are lower bounds, since the widest row decides.
    EXPECT_GE(r.right - r.left, 16 + mood.cx + 3 + 8);
    // The default cursor 300,200 still gives the normal place, which holds as long as the long
    // card fits to the right of it on the screen.
    EXPECT_EQ(r.left, 296);
    EXPECT_EQ(r.top, 197);
}

// Each button of an online friend opens its window for him with the card as
// parent, without a question; the chat request is sent, not kept pending.
TEST_F(FriendCardTest, ButtonsOpenTheirWindowsAndHideTheCard)
{
    const struct {
        CFriendTooltip::Button button;
        const char* kind;
    } cases[] = {{CFriendTooltip::kSendPage, "page"},
                 {CFriendTooltip::kChatRequest, "chat"},
                 {CFriendTooltip::kSendFile, "file"},
                 {CFriendTooltip::kUserInfo, "info"}};
    driver_.OnModal([](HWND) { ADD_FAILURE() << "no question for an online friend"; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        Show("bob", cordeline::kStatusOnline);
        // Cleared after Show, so the counts below belong to this click alone.
        opened_.clear();
        sent_.clear();
        Click(c.button);
        EXPECT_FALSE(IsWindowVisible(card_->GetSafeHwnd()));
        // Stops the test here if nothing opened, as front() on an empty vector is undefined.
        ASSERT_EQ(opened_.size(), 1u);
        CWnd* w = opened_.front();
        ASSERT_TRUE(w->GetSafeHwnd() && IsWindow(w->GetSafeHwnd()));
        EXPECT_EQ(GetParent(w->GetSafeHwnd()), card_->GetSafeHwnd());
        // The window's real type picks the branch, and the kind from the table then confirms that
        // this button was the one to open it.
        if (auto* page = dynamic_cast<cordeline::CDialogSendPage*>(w)) {
            EXPECT_STREQ(c.kind, "page");
            EXPECT_EQ(page->Recipients(), std::vector<CString>{"bob"});
        } else if (auto* chat = dynamic_cast<cordeline::CDialogSimpleChat*>(w)) {
            EXPECT_STREQ(c.kind, "chat");
            EXPECT_TRUE(chat->Session()->IsHost());
            EXPECT_TRUE(chat->Session()->PendingInvitees().empty());
            ASSERT_EQ(sent_.size(), 1u);
            const auto* request = dynamic_cast<const CMessagePeerChatReq*>(sent_[0].get());
            ASSERT_NE(request, nullptr);
            EXPECT_EQ(request->GetFriendTo(), CString("bob"));
            EXPECT_EQ(request->GetFriendFrom(), CString("carda"));
            // The channel name is the chat window's id in decimal, which ties the request to the
            // window that sent it.
            EXPECT_EQ(request->GetChannelName().Str(), std::to_string(chat->GetUniqueId()));
        } else if (auto* file = dynamic_cast<cordeline::CDialogSendFile*>(w)) {
            EXPECT_STREQ(c.kind, "file");
            EXPECT_EQ(file->Friend(), CString("bob"));
        } else if (auto* info = dynamic_cast<cordeline::CDialogUserInfo*>(w)) {
            EXPECT_STREQ(c.kind, "info");
            EXPECT_EQ(info->UserName(), CString("bob"));
        } else {
            ADD_FAILURE() << "another window";
        }
        w->DestroyWindow();
        // The object has just deleted itself, so TearDown must not find its pointer.
        opened_.clear();
    }
    driver_.OnModal(nullptr);
}

// An away friend: the page asks first (No: nothing, the card hidden; Yes:
// the window); user information never asks; with "Not-Confirm-Events" set
// nothing asks.
TEST_F(FriendCardTest, AFriendNotOnlineIsAskedAboutUnlessTheProfileSaysNot)
{
    int asked = 0;
    int answer = IDNO;
    // Answers the box as a press of the button with that id would. Both locals are captured by
    // reference, so changing answer later changes the next reply.
    driver_.OnModal([&](HWND box) {
        ++asked;
        SendMessageA(box, WM_COMMAND, answer, 0);
    });
    Show("bob", cordeline::kStatusAway);
    Click(CFriendTooltip::kSendPage);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(opened_.empty());
    EXPECT_FALSE(IsWindowVisible(card_->GetSafeHwnd()));

    // From here the counts add up across clicks: asked goes from 1 to 2 and stays there, while
    // opened_ grows to 1, 2 and 3 because the windows are left open for TearDown.
    answer = IDYES;
    Show("bob", cordeline::kStatusAway);
    Click(CFriendTooltip::kSendFile);
    EXPECT_EQ(asked, 2);
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_NE(dynamic_cast<cordeline::CDialogSendFile*>(opened_.front()), nullptr);

    Show("bob", cordeline::kStatusAway);
    Click(CFriendTooltip::kUserInfo);
    EXPECT_EQ(asked, 2) << "information needs no question";
    EXPECT_EQ(opened_.size(), 2u);

    // Written while the card already exists, so the setting has to take effect without creating it
    // anew. TearDown deletes the value again.
    cfg_.WriteLong("Not-Confirm-Events", 1);
    Show("bob", cordeline::kStatusAway);
    Click(CFriendTooltip::kChatRequest);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(opened_.size(), 3u);
    // The handler refers to locals of this test and must be taken off before they end.
    driver_.OnModal(nullptr);
}

// Name, status, mood and icon tiles are all fixed by Show and the skin by SetUp, so a change to
// any of them changes the picture compared here.
TEST_F(FriendCardTest, Golden)
{
    Show("bob", cordeline::kStatusOnline, "Happy");
    EXPECT_TRUE(testsupport::MatchesGolden(driver_.Snapshot(card_->GetSafeHwnd()),
                                           std::string(CORDELINE_GOLDEN_DIR) + "/friend-card-buttons.png", 0));
}

} // namespace friendcardtest
