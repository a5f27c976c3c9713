// The add-to-group dialog: the groups offered, the group chosen (typed, the
// selection, or "0"), friends already in it skipped, change mode, and the
// question at the end naming the friends placed.
#include <memory>
#include <string>
#include <vector>

#include "FriendsPlugin/DialogAddFriendToGroup.h"
#include "FriendsPlugin/DialogFriends.h"
#include "FriendsPlugin/FriendsModule.h"
#include "FriendsTestSupport.h"
#include "GoldenImage.h"
#include "Limner/Limner.h"
#include "Ossary/Messages.h"
#include "core/PathMapper.h"
#include "testsupport/WindowDriver.h"
#include "ui/Controls.h"
#include "ui/ListBox.h"

namespace addtogrouptest {

using namespace cordeline;

// Drives the add-to-group dialog against a real friends window, with no network behind either.
// SetUp fills that window with three friends in three groups, and Open then builds a dialog on top
// of it whose outgoing messages are copied into a shared list instead of being sent. A test works
// the controls by window messages, calls Done, and compares what Sent makes of that list. Open has
// to come before Item, which looks controls up in the current dialog.
class AddToGroupTest : public ::testing::Test {
protected:
    AddToGroupTest() : cfg_("addgroup") {}
    void SetUp() override
    {
        HINSTANCE self = ResourceModule();
        LimnerInit(CORDELINE_SAMPLE_DIR "/FriendsList.xml", CORDELINE_SAMPLE_DIR "/images/", self);
        LimnerStringTableInit(CORDELINE_SAMPLE_DIR "/friends_english.xml", self);
        GetTranslator(self)->SetLanguage("English");
        ui::RegisterControlClasses();
        std::filesystem::create_directories(core::ToHostPath((cfg_.ProfileFolder() + "Core\\q").c_str()));
        friends_ = std::make_unique<CDialogFriends>();
        // The replacements go in before Create, so the window already has them while it is being
        // built: messages are dropped, sounds are silent and no lobby window is found.
        friends_->SetObserveNetwork(false);
        friends_->SetSender([](const CMessage&) {});
        friends_->SetSoundPlayer([](const char*) {});
        friends_->SetLobbyFinder([] { return HWND(nullptr); });
        ASSERT_TRUE(friends_->Create(IDD_FRIENDS));
        for (auto [name, group] : {std::pair{"bob", "Team"}, {"amy", "Work"}, {"zed", "Friends"}})
            friends_->OnObserverUpdate(36, new CMessageTqNetInUpdateFriend(name, 1, group, 0, 3));
        // A page from someone on no list, so that the first test can show that no group for such
        // people is offered.
        friends_->OnObserverUpdate(31, new CMessageTqNetInPager("stranger", "hi", "0"));
    }
    void TearDown() override
    {
        // The dialog is a child of the friends window, so it goes first. It may be null, since
        // TearDown also runs when the assertion in SetUp fails.
        if (dialog_ && dialog_->GetSafeHwnd()) dialog_->DestroyWindow();
        friends_->DestroyWindow();
    }
    CDialogAddFriendToGroup& Open(std::vector<CDialogAddFriendToGroup::Friend> who, bool change = false, bool ask = false)
    {
        dialog_ = std::make_unique<CDialogAddFriendToGroup>(friends_.get());
        dialog_->SetFriends(who);
        dialog_->SetGroupNames({"Earlier"});
        dialog_->SetFriendsWindow(friends_.get());
        dialog_->SetChangeMode(change);
        dialog_->SetAskAtEnd(ask);
        // The message is only borrowed for the call, so a copy is kept for Sent to read after Done
        // has returned.
        dialog_->SetSender([this](const CMessage& m) { sent_.emplace_back(const_cast<CMessage&>(m).CreateCopy()); });
        EXPECT_TRUE(dialog_->Create(IDD_ADD_TO_GROUP, friends_.get()));
        // IsWindowVisible also looks at the parents: in a dialog left hidden, the name box would
        // count as hidden even after the button is clicked.
        ShowWindow(dialog_->GetSafeHwnd(), SW_SHOW);
        return *dialog_;
    }
    HWND Item(int id) const { return GetDlgItem(dialog_->GetSafeHwnd(), id); }
    std::vector<std::string> Sent() const
    {
        std::vector<std::string> out;
        for (const auto& m : sent_) {
            // The type number decides the cast. Messages of other types are left out, so the tests
            // compare just additions (54) and changes (59).
            if (m->GetMessageType() == 54) {
                auto* a = static_cast<CMessageTqNetOutFriendsAddFriend*>(m.get());
                out.push_back("add " + std::string(a->GetFriend().GetString()) + " " + a->GetGroup().GetString());
            } else if (m->GetMessageType() == 59) {
                auto* c = static_cast<CMessageTqNetOutFriendsChangePlayer*>(m.get());
                out.push_back("change " + std::string(c->GetFriend().GetString()) + " " + c->GetGroup().GetString());
            }
        }
        return out;
    }

    friendstest::Config cfg_;
    testsupport::WindowDriver driver_;
    std::unique_ptr<CDialogFriends> friends_;
    std::unique_ptr<CDialogAddFriendToGroup> dialog_;
    std::vector<std::unique_ptr<CMessage>> sent_;
};

TEST_F(AddToGroupTest, TheWindowsGroupsComeFirstThenTheDefaultsEachOnce)
{
    CDialogAddFriendToGroup& d = Open({{"carl", 3}});
    // The window's names replace the earlier ones; no non-friends group;
    // "Friends" and "Team" are defaults already there.
    EXPECT_EQ(d.GroupNames(), (std::vector<CString>{"Friends", "Team", "Work", "Clan"}));
    EXPECT_EQ(SendMessageA(Item(IDC_ATG_LIST), LB_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(SendMessageA(Item(IDC_ATG_LIST), LB_GETCURSEL, 0, 0), 0) << "the first selected";
    EXPECT_FALSE(IsWindowVisible(Item(IDC_ATG_NEW_NAME)));
    SendMessageA(Item(IDC_ATG_NEW_GROUP), BM_CLICK, 0, 0);
    SetWindowTextA(Item(IDC_ATG_NEW_NAME), "Raiders");
    driver_.Pump();
    EXPECT_TRUE(testsupport::MatchesGolden(driver_.Snapshot(d.GetSafeHwnd()),
                                           std::string(CORDELINE_GOLDEN_DIR) + "/add-to-group.png", 0));
}

TEST_F(AddToGroupTest, TheGroupIsTheTypedNameElseTheSelectionElseZero)
{
    struct Case {
        const char* typed;
        int selection;
        const char* want;
    };
    // With the list Friends, Team, Work, Clan, "Raiders" wins over selected Team, index 2 gives
    // Work, and -1 clears the selection, leaving "0". The last name has 16 characters and comes
    // out with 15.
    const Case cases[] = {{"Raiders", 1, "Raiders"}, {"", 2, "Work"}, {"", -1, "0"},
                          {"SixteenCharacter", -1, "SixteenCharacte"}};
    for (const Case& c : cases) {
        // The list belongs to the fixture and would otherwise still hold the message of the
        // previous case.
        sent_.clear();
        CDialogAddFriendToGroup& d = Open({{"carl", 3}});
        SendMessageA(Item(IDC_ATG_NEW_GROUP), BM_CLICK, 0, 0);
        EXPECT_TRUE(IsWindowVisible(Item(IDC_ATG_NEW_NAME)));
        SetWindowTextA(Item(IDC_ATG_NEW_NAME), c.typed);
        SendMessageA(Item(IDC_ATG_LIST), LB_SETCURSEL, static_cast<WPARAM>(c.selection), 0);
        EXPECT_TRUE(d.Done());
        EXPECT_EQ(Sent(), (std::vector<std::string>{std::string("add carl ") + c.want})) << c.typed;
        d.DestroyWindow();
    }
}

TEST_F(AddToGroupTest, AFriendAlreadyInTheGroupIsReportedAndSkipped)
{
    // Change mode makes amy's move from Work to Team a "change" message where the other tests see
    // "add".
    CDialogAddFriendToGroup& d = Open({{"bob", 3}, {"amy", 5}}, true);
    SendMessageA(Item(IDC_ATG_LIST), LB_SETCURSEL, 1, 0); // Team
    std::vector<std::string> boxes;
    // Done runs this handler while its box is open; the IDOK closes the box so that Done can go on
    // to amy.
    driver_.OnModal([&](HWND box) {
        char title[128] = {};
        GetWindowTextA(box, title, sizeof title);
        boxes.push_back(title);
        SendMessageA(box, WM_COMMAND, IDOK, 0);
    });
    EXPECT_TRUE(d.Done());
    EXPECT_EQ(boxes.size(), 1u) << "bob is in Team already";
    EXPECT_EQ(Sent(), (std::vector<std::string>{"change amy Team"}));
}

TEST_F(AddToGroupTest, TheQuestionAtTheEndNamesThePlacedFriends)
{
    CDialogAddFriendToGroup& d = Open({{"a1", 3}, {"b2", 3}, {"c3", 3}}, false, true);
    SetWindowTextA(Item(IDC_ATG_NEW_NAME), "Raiders");
    std::string asked;
    // The question is the text of one of the box's child windows, so they are walked until "Added"
    // turns up.
    driver_.OnModal([&](HWND box) {
        for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            char text[256] = {};
            GetWindowTextA(c, text, sizeof text);
            if (std::string(text).find("Added") != std::string::npos) asked = text;
        }
        // Even answered No, Done returns true and the three additions stay sent.
        SendMessageA(box, WM_COMMAND, IDNO, 0);
    });
    EXPECT_TRUE(d.Done());
    EXPECT_EQ(asked, "Added a1, b2, c3. Is that all?");
    EXPECT_EQ(Sent().size(), 3u);
}

} // namespace addtogrouptest
