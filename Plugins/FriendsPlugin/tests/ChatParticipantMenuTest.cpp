// The chat window's participant menu through the window driver: the open
// sessions as "invite into" entries (greyed for the own user and for a
// session the friend is in already), the right click that opens the menu,
// and commands 51000 + n inviting into session n.
#include <memory>
#include <string>
#include <vector>

#include "FakeChat.h"
#include "FriendsPlugin/DialogSimpleChat.h"
#include "FriendsTestSupport.h"
#include "Ossary/Messages.h"
#include "testsupport/WindowDriver.h"
#include "ui/ListBox.h"
#include "ui/Controls.h"
#include "ui/Menu.h"

namespace chatparticipantmenutest {

using cordeline::CDialogSimpleChat;

class ChatParticipantMenuTest : public ::testing::Test {
protected:
    ChatParticipantMenuTest() : cfg_("menu") {}
    void SetUp() override { friendstest::LoadSampleSkin(); }
    void TearDown() override
    {
        for (HWND h : windows_)
            if (IsWindow(h)) DestroyWindow(h); // each deletes itself
    }
    // A host's chat window with the given friends joined.
    CDialogSimpleChat* Open(LONG id, const std::vector<const char*>& joined)
    {
        auto* w = new CDialogSimpleChat(nullptr);
        w->SetUniqueId(id);
        w->SetChannelPassword(("pw" + std::to_string(id)).c_str());
        w->SetHost(true);
        w->SetChat(&irc_);
        w->SetObserveNetwork(false);
        w->SetSender([this](const CMessage& m) { sent_.emplace_back(const_cast<CMessage&>(m).CreateCopy()); });
        EXPECT_TRUE(w->Create(cordeline::IDD_SIMPLE_CHAT));
        windows_.push_back(w->GetSafeHwnd());
        const CString guid(std::to_string(id).c_str());
        for (const char* name : joined) {
            auto* join = new CMessagePeerChatFriendJoin(guid, "menu", name, name);
            join->SetRelaySender("menu"); // announced by the host, this window's own user
            w->OnObserverUpdate(5, join);
        }
        driver_.Pump();
        return w;
    }
    static void Select(CDialogSimpleChat* w, const std::vector<int>& rows)
    {
        HWND list = GetDlgItem(w->GetSafeHwnd(), cordeline::IDC_CHAT_PEOPLE);
        SendMessageA(list, LB_SETSEL, FALSE, -1);
        for (int r : rows) SendMessageA(list, LB_SETSEL, TRUE, r);
    }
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
    std::vector<HWND> windows_;
    std::vector<std::unique_ptr<CMessage>> sent_;
};

TEST_F(ChatParticipantMenuTest, OpenSessionsAreEntriesGreyedWhereTheFriendIsInAlready)
{
    CDialogSimpleChat* a = Open(4711, {"bob"});
    CDialogSimpleChat* b = Open(4712, {});
    CDialogSimpleChat* c = Open(4713, {"bob"});
    const int na = a->SessionNumber(), nb = b->SessionNumber(), nc = c->SessionNumber();
    ASSERT_LT(na, nb);
    ASSERT_LT(nb, nc);
    Select(a, {1});
    ASSERT_EQ(a->SelectedParticipants(), std::vector<CString>{"bob"});
    struct Entry {
        UINT command;
        int number;
        bool greyed;
        bool operator==(const cordeline::ChatInviteItem& i) const
        {
            return command == i.command && number == i.number && greyed == i.greyed;
        }
    };
    const auto same = [](const std::vector<cordeline::ChatInviteItem>& got, const std::vector<Entry>& want) {
        return got.size() == want.size() && std::equal(want.begin(), want.end(), got.begin());
    };
    EXPECT_TRUE(same(a->InviteItems({"bob"}), {{51000u + na, na, true}, {51000u + nb, nb, false}, {51000u + nc, nc, true}}));
    EXPECT_TRUE(same(a->InviteItems({"menu"}), {{51000u + na, na, true}, {51000u + nb, nb, true}, {51000u + nc, nc, true}}))
        << "the own user selected";
    EXPECT_TRUE(same(a->InviteItems({"carol"}), {{51000u + na, na, true}, {51000u + nb, nb, false}, {51000u + nc, nc, false}}));
}

TEST_F(ChatParticipantMenuTest, CommandsInviteIntoTheSessionOfTheirNumber)
{
    CDialogSimpleChat* a = Open(4711, {"bob", "carol"});
    CDialogSimpleChat* b = Open(4712, {});
    Select(a, {1, 2});
    sent_.clear();
    SendMessageA(a->GetSafeHwnd(), WM_COMMAND, 51000 + b->SessionNumber(), 0);
    EXPECT_EQ(Requests(), (std::vector<std::string>{"bob 4712 4712 pw4712", "carol 4712 4712 pw4712"}));
    EXPECT_EQ(b->Session()->PendingInvitees(), (std::vector<CString>{"bob", "carol"}));
    sent_.clear();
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
    driver_.OnModal([&](HWND menu) {
        opened = true;
        picked = driver_.PickMenuCommand(menu, 51000 + b->SessionNumber());
    });
    HWND list = GetDlgItem(a->GetSafeHwnd(), cordeline::IDC_CHAT_PEOPLE);
    SendMessageA(list, WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
    driver_.Pump();
    ASSERT_TRUE(opened) << "the menu opened";
    EXPECT_TRUE(picked) << "the session's entry is in the new chat request's sub-menu";
    EXPECT_EQ(Requests(), std::vector<std::string>{"bob 4712 4712 pw4712"});
    // Nothing selected: no menu.
    Select(a, {});
    driver_.OnModal([&](HWND) { ADD_FAILURE() << "a menu without a selection"; });
    SendMessageA(list, WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
    driver_.Pump();
    driver_.OnModal(nullptr);
}

} // namespace chatparticipantmenutest
