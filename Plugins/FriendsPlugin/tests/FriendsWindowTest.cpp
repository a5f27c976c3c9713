// The friends window through the window driver: start-up, the service's
// messages, the tree (find, sort, drag), incoming events with their notices
// and blinking, the bounds on what strangers leave, display settings,
// docking to a stand-in lobby window, automatic away, and the host's events.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "FriendsPlugin/CoFriendsPlugin.h"
#include "FriendsPlugin/DialogFriends.h"
#include "FriendsPlugin/FriendsModule.h"
#include "FriendsPlugin/Presence.h"
#include "FriendsTestSupport.h"
#include "GoldenImage.h"
#include "Limner/Limner.h"
#include "Ossary/Messages.h"
#include "core/PathMapper.h"
#include "shell/Tray.h"
#include "testsupport/LoopbackHttp.h"
#include "testsupport/WindowDriver.h"
#include "ui/Controls.h"

namespace friendswindowtest {

using cordeline::CDialogFriends;
using friendstest::Bstr;

// Does not register the control classes, so a caller must also call ui::RegisterControlClasses
// before it creates a window, as SetUp and WindowStartTest do.
void LoadSkin()
{
    HINSTANCE self = cordeline::ResourceModule();
    LimnerInit(CORDELINE_SAMPLE_DIR "/FriendsList.xml", CORDELINE_SAMPLE_DIR "/images/", self);
    LimnerStringTableInit(CORDELINE_SAMPLE_DIR "/friends_english.xml", self);
    GetTranslator(self)->SetLanguage("English");
}

// The arguments are in another order than the message's constructor, which takes the status before
// the group. In the tests below, options 1 lets pages through but has file offers refused, 2 lets
// no page through, 3 takes pages and offers, and 7 also receives files automatically.
CMessage* Update(const char* name, const char* group, LONG status, LONG mood = 0, LONG options = 3)
{
    return new CMessageTqNetInUpdateFriend(name, status, group, mood, options);
}
// The time stamp is fixed, so the content of a page does not depend on when the test runs.
CMessage* Page(const char* from, const char* text) { return new CMessageTqNetInPager(from, text, "2002/03/22 19:30:05"); }
// The guid is what an abort or an answer is matched by, so two offers that must be told apart need
// different ones. The receiver is "me" whatever user is logged in.
CMessage* Offer(const char* from, const char* guid, const char* file = "report.txt")
{
    return new CMessagePeerReqXFer(guid, "me", from, file, "a report", 1234);
}
// Type 3. The default guid will do while a test has one request; the withdrawal test gives its
// own, since CMessagePeerChatFriendCancel names the request by guid.
CMessage* Chat(const char* from, const char* guid = "{chat}")
{
    return new CMessagePeerChatReq(guid, "me", from, "4711", "secret");
}

// Drives one CDialogFriends without service, sound or real lobby. Open creates the window with the
// hooks from Prepare, Feed hands it a message as if the service had sent it, and the tests then
// look at the tree, the notices and what the hooks recorded in sent_, opened_, sounds_ and
// targets_.
class FriendsWindowTest : public ::testing::Test {
protected:
    // Logs in a fresh user per test (fwin1, fwin2 and so on), because the tests of one process
    // share a home and settings stored by one test would otherwise reach the next. Tests that
    // compare pictures showing the user's name switch to "goldie" afterwards.
    FriendsWindowTest() : cfg_(NextUser()) {}
    static std::string NextUser()
    {
        static int n = 0;
        return "fwin" + std::to_string(++n);
    }
    void SetUp() override
    {
        LoadSkin();
        ui::RegisterControlClasses();
        // Makes the folder Core, with a folder q inside it, under the host's form of the profile
        // path. WriteAll opens files without creating folders, so Core must exist before
        // SetGamesCatalogue writes Games.ini there.
        std::filesystem::create_directories(core::ToHostPath((cfg_.ProfileFolder() + "Core\\q").c_str()));
    }
    // The window must go here and not with the members: closing it sends a last status through the
    // hook into sent_, and sent_, declared after window_, would already be destroyed by then.
    // window_ may be null, as after the golden tests that reset it themselves.
    void TearDown() override
    {
        if (window_) window_->DestroyWindow();
        window_.reset();
    }
    // The hooks have to be in place before Create, which already sends the first messages and
    // looks for the lobby. A test that opens a second window destroys and resets the first one
    // itself: the assignment here constructs the new dialog before it deletes the old one.
    CDialogFriends& Open(HWND lobby = nullptr)
    {
        window_ = std::make_unique<CDialogFriends>();
        Prepare(*window_, lobby);
        EXPECT_TRUE(window_->Create(cordeline::IDD_FRIENDS));
        driver_.Pump();
        return *window_;
    }
    // Replaces what would reach outside the test with recorders. The lambdas hold this, so the
    // window must not outlive the fixture.
    void Prepare(CDialogFriends& w, HWND lobby = nullptr)
    {
        w.SetObserveNetwork(false);
        // The message is only lent for the call, so a copy is kept; the const_cast is there to
        // call CreateCopy on a const reference.
        w.SetSender([this](const CMessage& m) { sent_.emplace_back(const_cast<CMessage&>(m).CreateCopy()); });
        w.SetSoundPlayer([this](const char* e) { sounds_.push_back(e); });
        // The handle is captured by value; null stands for no lobby, which leaves the window
        // undocked.
        w.SetLobbyFinder([lobby] { return lobby; });
        // Unlike the sender, the openers are given the message itself: wrapping the pointer in
        // opened_ makes the fixture its owner.
        w.SetEventOpener([this](CMessage* m) { opened_.emplace_back(m); });
        // Adds to opened_ as well as targets_, so the two run in step only while a test has
        // nothing but automatic offers.
        w.SetAutoFileReceiver([this](CMessage* m, const CString& target) {
            opened_.emplace_back(m);
            targets_.push_back(target.GetString());
        });
        // Reads idle_ at the time of the call, so a test can flip the flag while the window is
        // open.
        w.SetIdleSource([this] { return idle_; });
    }
    // Goes straight to the observer entry point, so the effects are there on return unless the
    // window posts work to itself; then driver_.Pump is needed, as for automatic file offers. The
    // pointer is handed over and not deleted here.
    void Feed(CMessage* m) { window_->OnObserverUpdate(m->GetMessageType(), m); }
    std::vector<int> SentTypes() const
    {
        std::vector<int> t;
        for (const auto& m : sent_) t.push_back(m->GetMessageType());
        return t;
    }
    // The cast is unchecked: T must be the class that belongs to the type number, for example
    // CMessageTqNetOutFriendsChangePlayer with 59. The pointers still belong to sent_ and hold
    // until it is cleared; further sends do not disturb them, since growing the vector moves only
    // the owning pointers.
    template <class T> std::vector<T*> SentOf(int type) const
    {
        std::vector<T*> out;
        for (const auto& m : sent_)
            if (m->GetMessageType() == type) out.push_back(static_cast<T*>(m.get()));
        return out;
    }
    // Lists the names in tree order, so comparing with a vector checks the sorting too. A group
    // that is not there gives an empty list, just like a group without friends.
    std::vector<std::string> Children(const char* group) const
    {
        std::vector<std::string> out;
        HTREEITEM g = window_->FindGroupItem(group);
        for (HTREEITEM c = g ? window_->Tree().GetChildItem(g) : nullptr; c; c = window_->Tree().GetNextSiblingItem(c))
            out.push_back(window_->Tree().GetItemText(c).GetString());
        return out;
    }
    // Walks the top level only, in tree order.
    std::vector<std::string> Groups() const
    {
        std::vector<std::string> out;
        for (HTREEITEM g = window_->Tree().GetRootItem(); g; g = window_->Tree().GetNextSiblingItem(g))
            out.push_back(window_->Tree().GetItemText(g).GetString());
        return out;
    }
    // Kind and name of each notice in the order of the snapshot. In these tests kind 6 is a page,
    // 9 a file offer and 10 a system page, whose text takes the place of the name.
    std::vector<std::pair<int, std::string>> NoticeList() const
    {
        std::vector<std::pair<int, std::string>> out;
        for (const auto& n : window_->Notices().Snapshot()) out.emplace_back(n.kind, n.name.GetString());
        return out;
    }
    // One tick is one caret blink time, the step at which the blinking changes phase: after an odd
    // number of ticks from the start the tests see the on phase, after an even number the off
    // phase.
    void Tick(int n = 1)
    {
        for (int i = 0; i < n; ++i) driver_.Advance(GetCaretBlinkTime());
        driver_.Pump();
    }

    // Declared first so that they are destroyed last: the window goes before the driver, and the
    // driver before the configuration objects.
    friendstest::Config cfg_;
    testsupport::WindowDriver driver_;
    std::unique_ptr<CDialogFriends> window_;
    std::vector<std::unique_ptr<CMessage>> sent_, opened_;
    std::vector<std::string> sounds_, targets_;
    bool idle_ = false;
};

// ---- start-up ----

struct StartCase {
    // What the profile holds before the window is created.
    LONG status, mood;
    // Part of the case because mood 46 is accepted or refused by the user's name.
    const char* user;
    // What the window must both show and send once it has checked the stored values.
    LONG wantStatus, wantMood;
};

// Does not build on FriendsWindowTest, whose user comes from NextUser; here the case names the
// user.
class WindowStartTest : public ::testing::TestWithParam<StartCase> {};

// Writes a status and a mood into the profile, creates a window and compares what it took over
// with what it sent. The local driver and sent are declared before the window, so they are still
// there when it is destroyed.
TEST_P(WindowStartTest, StoredPresenceIsCheckedAndSent)
{
    const StartCase c = GetParam();
    friendstest::Config cfg(c.user);
    LoadSkin();
    ui::RegisterControlClasses();
    // Has to come before Create, which is where the stored presence is read and sent.
    cfg.WriteLong("Status", c.status);
    cfg.WriteLong("Mood", c.mood);
    testsupport::WindowDriver driver;
    std::vector<std::unique_ptr<CMessage>> sent;
    CDialogFriends w;
    w.SetObserveNetwork(false);
    w.SetSender([&](const CMessage& m) { sent.emplace_back(const_cast<CMessage&>(m).CreateCopy()); });
    w.SetLobbyFinder([] { return HWND(nullptr); });
    w.SetSoundPlayer([](const char*) {});
    ASSERT_TRUE(w.Create(cordeline::IDD_FRIENDS));
    EXPECT_EQ(w.CurrentStatus(), c.wantStatus);
    EXPECT_EQ(w.CurrentMood(), c.wantMood);
    // Creation sends exactly two messages, type 39 and then the status change. Being an assertion,
    // the count also protects the indexing below.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]->GetMessageType(), 39) << "player information first";
    auto* change = static_cast<CMessageTqNetOutFriendsStatusChange*>(sent[1].get());
    ASSERT_EQ(change->GetMessageType(), 58);
    EXPECT_EQ(change->GetStatus(), c.wantStatus);
    EXPECT_EQ(change->GetMood(), c.wantMood);
    w.DestroyWindow();
    // Leaving says "connected, window closed" unless in a game.
    ASSERT_EQ(sent.size(), 3u);
    // The third message comes from DestroyWindow. The stored status stays out of it: even the
    // cases that start with 2 or 3 leave with 13.
    EXPECT_EQ(static_cast<CMessageTqNetOutFriendsStatusChange*>(sent[2].get())->GetStatus(), 13);
}

// A stored session status is not restored: 1000042 becomes 1, while mood 3 is kept. Mood 46
// survives for ObraDan and turns to 0 for startcarol; 47 and -1 turn to 0 for the users here. A
// refused mood leaves the status alone, as with {3, -1} giving 3 and 0.
INSTANTIATE_TEST_SUITE_P(Cases, WindowStartTest,
                         ::testing::Values(StartCase{1, 5, "startalice", 1, 5}, StartCase{1000042, 3, "startbob", 1, 3},
                                           StartCase{2, 46, "startcarol", 2, 0}, StartCase{2, 46, "ObraDan", 2, 46},
                                           StartCase{1, 47, "startemil", 1, 0}, StartCase{3, -1, "startfay", 3, 0}));

// Both page types used here, 1 and 0, must end up as kind 10 with the same sound, and both must
// outlast the window.
TEST_F(FriendsWindowTest, StoredSystemPagesAreAnnouncedAgainAndBlink)
{
    CDialogFriends& w = Open();
    Feed(new CMessageTqNetInSystemPage(1, "Maintenance at ten"));
    Feed(new CMessageTqNetInSystemPage(0, "dora"));
    EXPECT_EQ(NoticeList(), (std::vector<std::pair<int, std::string>>{{10, "Maintenance at ten"}, {10, "dora"}}));
    EXPECT_EQ(sounds_, (std::vector<std::string>{"TqFriends_IncomingSystem", "TqFriends_IncomingSystem"}));
    // Closes the first window completely while cfg_ keeps the user logged in, so the next one
    // starts from what that user has stored.
    w.DestroyWindow();
    window_.reset();
    sounds_.clear();
    // The next window of the user finds both pages.
    CDialogFriends& again = Open();
    EXPECT_EQ(NoticeList(), (std::vector<std::pair<int, std::string>>{{10, "Maintenance at ten"}, {10, "dora"}}));
    EXPECT_TRUE(again.IsBlinking());
    EXPECT_EQ(again.SystemQueue().GetCount(), 2);
}

// ---- the service's messages into the tree ----

TEST_F(FriendsWindowTest, UpdatesBuildSortedGroupsMoveFriendsAndDropEmptyGroups)
{
    // The updates arrive out of order on purpose: zoe's Work comes before Team, and bob before
    // amy. Groups and friends must both come out by name, with the statuses 11, 3 and 1 in Team
    // playing no part.
    CDialogFriends& w = Open();
    Feed(Update("zoe", "Work", 1));
    Feed(Update("bob", "Team", 3));
    Feed(Update("amy", "Team", 11));
    Feed(Update("carl", "Team", 1));
    EXPECT_EQ(Groups(), (std::vector<std::string>{"Team", "Work"}));
    EXPECT_EQ(Children("Team"), (std::vector<std::string>{"amy", "bob", "carl"})) << "by name by default";
    // An update in the same group changes the record only.
    Feed(Update("bob", "Team", 2, 7));
    // The record is looked up through the tree item, which shows that the item in Team now carries
    // the new status 2 and mood 7.
    EXPECT_EQ(w.FriendOf(w.FindFriendItem("bob"))->GetEntry()->GetStatus(), 2u);
    EXPECT_EQ(w.FriendOf(w.FindFriendItem("bob"))->GetEntry()->GetMood(), 7u);
    // Moving the last friend of a group takes the group away.
    Feed(Update("zoe", "Team", 1));
    // zoe was the only friend in Work, so her update to Team has to do two things: insert her
    // there and remove the group she left.
    EXPECT_EQ(Groups(), (std::vector<std::string>{"Team"}));
    EXPECT_EQ(Children("Team"), (std::vector<std::string>{"amy", "bob", "carl", "zoe"}));
    // A message of a type without a handler goes without effect.
    Feed(new CMessagePing());
    EXPECT_EQ(Children("Team").size(), 4u);
}

TEST_F(FriendsWindowTest, FindComparesNamesExactly)
{
    // Names that differ only in case are different friends and different groups. alpha and Alpha
    // sit in separate groups so that the parent item tells which one was found; a spelling that
    // nobody has must give null and not the nearest match.
    CDialogFriends& w = Open();
    Feed(Update("alpha", "A", 1));
    Feed(Update("Alpha", "B", 1));
    Feed(Update("x", "Team", 1));
    Feed(Update("y", "team", 1));
    EXPECT_EQ(w.FindFriendItem("ALPHA"), nullptr);
    EXPECT_EQ(w.Tree().GetItemText(w.Tree().GetParentItem(w.FindFriendItem("Alpha"))), "B");
    EXPECT_EQ(w.GroupOf(w.FindGroupItem("team"))->GetGroupName(), "team");
    EXPECT_EQ(w.FindGroupItem("TEAM"), nullptr);
}

// With the statuses given, the order is 1, a game session (2000004), 2, 3, 13, 11, hence b, c, d,
// a, f, e. The numbers alone would not give this: the session has the largest value and still
// comes second, and 13 stands before 11.
TEST_F(FriendsWindowTest, SortByStatusPutsOnlineThenGamesThenTheRestAndIsStoredPerGroup)
{
    CDialogFriends& w = Open();
    Feed(Update("a", "Team", 3));
    Feed(Update("b", "Team", 1));
    Feed(Update("c", "Team", 2000004));
    Feed(Update("d", "Team", 2));
    Feed(Update("e", "Team", 11));
    Feed(Update("f", "Team", 13));
    Feed(Update("g", "Work", 1));
    // The selection decides what the sort command applies to: the selected group here, every group
    // once the selection is cleared below.
    w.Tree().SelectItem(w.FindGroupItem("Team"));
    SendMessageA(w.GetSafeHwnd(), WM_COMMAND, cordeline::kCmdSortByStatus, 0);
    EXPECT_EQ(Children("Team"), (std::vector<std::string>{"b", "c", "d", "a", "f", "e"}));
    // The key is SortUsersType followed by the group's name; 512 stands for by status and 256 for
    // by name. The -12345 expected for Work is ReadLong's value for a key that is absent.
    EXPECT_EQ(cfg_.ReadLong("SortUsersTypeTeam"), 512);
    EXPECT_EQ(cfg_.ReadLong("SortUsersTypeWork"), -12345) << "only the group of the menu";
    // The next update keeps the group's order.
    Feed(Update("h", "Team", 1));
    EXPECT_EQ(Children("Team"), (std::vector<std::string>{"b", "h", "c", "d", "a", "f", "e"}));
    // Without a selection every group is sorted and stored.
    w.Tree().ClearSelection();
    SendMessageA(w.GetSafeHwnd(), WM_COMMAND, cordeline::kCmdSortByName, 0);
    EXPECT_EQ(Children("Team"), (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "h"}));
    EXPECT_EQ(cfg_.ReadLong("SortUsersTypeTeam"), 256);
    EXPECT_EQ(cfg_.ReadLong("SortUsersTypeWork"), 256);
}

// The group's name is used as a key in the profile, where a plain = would end the key, so it is
// written as %3D: My=Team is found under My%3DTeam.
TEST_F(FriendsWindowTest, GroupNamesBecomeEscapedKeysAndTheOpenStateSurvives)
{
    CDialogFriends& w = Open();
    Feed(Update("a", "My=Team", 1));
    Feed(Update("b", "Work", 1));
    w.Tree().Expand(w.FindGroupItem("Work"), TVE_COLLAPSE);
    w.DestroyWindow();
    // Read directly because the open states are in the section Groups, while ReadLong looks in
    // Profile.
    Bstr file(cfg_.ProfileFile()), section("Groups"), key("My%3DTeam"), work("Work");
    // Starting at -1 tells a key that was not written from a stored 0 (closed) or 1 (open).
    LONG open = -1, closed = -1;
    cfg_.config->GetConfigLongEx(file.b, section.b, key.b, &open);
    cfg_.config->GetConfigLongEx(file.b, section.b, work.b, &closed);
    EXPECT_EQ(open, 1);
    EXPECT_EQ(closed, 0);
    window_.reset();
    CDialogFriends& again = Open();
    Feed(Update("b", "Work", 1));
    // The new window has no Work group until the update brings it, so the stored state has to be
    // applied when the group is made. A masked state of 0 means closed.
    EXPECT_EQ(again.Tree().GetItemState(again.FindGroupItem("Work"), TVIS_EXPANDED), 0u);
}

// ---- dragging ----

TEST_F(FriendsWindowTest, DraggingAFriendAddsFromTheNonFriendsGroupAndChangesOtherwise)
{
    CDialogFriends& w = Open();
    // Options 7 and not the default 3, so that the change message below shows that bob's own
    // options are carried over.
    Feed(Update("bob", "Team", 1, 0, 7));
    Feed(Update("amy", "Work", 1));
    Feed(Page("stranger", "hello"));
    ASSERT_NE(w.FindGroupItem(w.NonFriendsGroup()), nullptr);
    // Drops what creating the window sent, so that the check for an empty list below sees only the
    // drags.
    sent_.clear();
    VoTreeCtrl& tree = w.Tree();
    // Onto the non-friends group: refused, nothing sent.
    EXPECT_EQ(tree.DropItem(w.FindFriendItem("bob"), w.FindGroupItem(w.NonFriendsGroup())), nullptr);
    EXPECT_TRUE(sent_.empty());
    // Onto a friend: refused, only groups take drops.
    EXPECT_EQ(tree.DropItem(w.FindFriendItem("bob"), w.FindFriendItem("amy")), nullptr);
    ASSERT_NE(tree.DropItem(w.FindFriendItem("bob"), w.FindGroupItem("Work")), nullptr);
    // A friend who is already on the list is changed (type 59); the stranger below is added (type
    // 54) with options 3, as there are no earlier ones to keep.
    auto changes = SentOf<CMessageTqNetOutFriendsChangePlayer>(59);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0]->GetFriend(), "bob");
    EXPECT_EQ(changes[0]->GetGroup(), "Work");
    EXPECT_EQ(changes[0]->GetOptions(), 7);
    // Relies on Team still standing although bob, its only friend, was just dragged out of it.
    // That differs from a move by a service update, which takes an emptied group away.
    ASSERT_NE(tree.DropItem(w.FindFriendItem("stranger"), w.FindGroupItem("Team")), nullptr);
    auto adds = SentOf<CMessageTqNetOutFriendsAddFriend>(54);
    ASSERT_EQ(adds.size(), 1u);
    EXPECT_EQ(adds[0]->GetFriend(), "stranger");
    EXPECT_EQ(adds[0]->GetGroup(), "Team");
    EXPECT_EQ(adds[0]->GetOptions(), 3);
    // The record moved with the item, its page still queued.
    CFriendItem* moved = w.FriendOf(w.FindFriendItem("stranger"));
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->GetEntry()->GetGroup(), "Team");
    EXPECT_EQ(moved->GetEntry()->GetQueue()->GetCount(), 1);
}

// ---- incoming events ----

TEST_F(FriendsWindowTest, PagesAreRefusedWithoutTheOptionAndStrangersGoToTheNonFriendsGroup)
{
    // quiet is a known friend whose options refuse pages, so his page must leave no trace in
    // notices, sounds or queue. newcomer is not on the list at all and is still let in, under the
    // non-friends group.
    CDialogFriends& w = Open();
    Feed(Update("quiet", "Team", 1, 0, 2)); // files only
    Feed(Page("quiet", "hi"));
    EXPECT_TRUE(NoticeList().empty());
    EXPECT_TRUE(sounds_.empty());
    EXPECT_EQ(w.FriendOf(w.FindFriendItem("quiet"))->GetEntry()->GetQueue()->GetCount(), 0);
    // The hex escape ends before the t only because t is no hex digit; a text going on with a to f
    // or a digit would be read into the escape. The control character must be gone from the queued
    // page.
    Feed(Page("newcomer", "hello\x01there"));
    EXPECT_EQ(Children(w.NonFriendsGroup().GetString()), (std::vector<std::string>{"newcomer"}));
    EXPECT_EQ(NoticeList(), (std::vector<std::pair<int, std::string>>{{6, "newcomer"}}));
    EXPECT_EQ(sounds_, (std::vector<std::string>{"TqFriends_IncomingPage"}));
    EXPECT_EQ(w.BlinkEntries("newcomer"), 1u);
    EXPECT_TRUE(w.IsBlinking());
    // Peeking leaves the message in the queue and gives back an object that the caller must
    // delete, hence the unique_ptr.
    std::unique_ptr<CMessage> queued(w.FriendOf(w.FindFriendItem("newcomer"))->GetEntry()->GetQueue()->PeekNextMessage());
    EXPECT_EQ(static_cast<CMessageTqNetInPager*>(queued.get())->GetMessage(), "hellothere") << "text only";
}

// The order is by arrival over all friends, not friend by friend in the tree: two pages from alice
// and then bob's chat request, opened by three double clicks.
TEST_F(FriendsWindowTest, TheTrayOpensTheOldestEventFirst)
{
    CDialogFriends& w = Open();
    Feed(Update("alice", "Team", 1));
    Feed(Update("bob", "Team", 1));
    Feed(Page("alice", "one"));
    Feed(Page("alice", "two"));
    Feed(Chat("bob"));
    // Must be set before the third double click: opening a chat request asks in a box, which has
    // to be answered for SendMessage to return.
    driver_.OnModal([&](HWND box) { SendMessageA(box, WM_COMMAND, IDYES, 0); });
    const HWND h = w.GetSafeHwnd();
    for (int i = 0; i < 3; ++i) SendMessageA(h, cordeline::WM_APP_TRAY, 205, WM_LBUTTONDBLCLK);
    ASSERT_EQ(opened_.size(), 3u);
    EXPECT_EQ(static_cast<CMessageTqNetInPager*>(opened_[0].get())->GetMessage(), "one");
    EXPECT_EQ(static_cast<CMessageTqNetInPager*>(opened_[1].get())->GetMessage(), "two");
    EXPECT_EQ(opened_[2]->GetMessageType(), 3);
    EXPECT_TRUE(NoticeList().empty());
    // The counts are unsigned, so a sum of 0 means that both are 0.
    EXPECT_EQ(w.BlinkEntries("alice") + w.BlinkEntries("bob"), 0u);
}

// Covers two ends of a chat request: refused with an answer, and withdrawn by the friend before it
// was opened. The cancel for {two} does not remove the request from the queue; it only changes
// what the user is asked on opening it.
TEST_F(FriendsWindowTest, AChatRequestAnsweredNoIsRefusedAndAWithdrawnOneAsksAgain)
{
    CDialogFriends& w = Open();
    Feed(Update("bob", "Team", 1));
    Feed(Chat("bob", "{one}"));
    Feed(Chat("bob", "{two}"));
    Feed(new CMessagePeerChatFriendCancel("{two}", "me", "bob", "bobnick"));
    std::vector<std::string> boxes;
    driver_.OnModal([&](HWND box) { SendMessageA(box, WM_COMMAND, IDNO, 0); });
    // OpenNextFriendEvent works on the selected friend and takes the oldest event first, here
    // {one}.
    w.Tree().SelectItem(w.FindFriendItem("bob"));
    w.OpenNextFriendEvent(false);
    auto answers = SentOf<CMessagePeerChatAns>(4);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0]->GetGUID(), "{one}");
    EXPECT_EQ(answers[0]->GetAccept(), 0u);
    // Yes to the request, then No to "it was withdrawn": dropped, no answer.
    int asked = 0;
    // Replaces the handler above and counts the boxes: the first is answered Yes, the second No.
    driver_.OnModal([&](HWND box) { SendMessageA(box, WM_COMMAND, ++asked == 1 ? IDYES : IDNO, 0); });
    w.OpenNextFriendEvent(false);
    EXPECT_EQ(asked, 2);
    // Still the one answer from {one}: nothing is sent for a request that the friend has
    // withdrawn.
    EXPECT_EQ(SentOf<CMessagePeerChatAns>(4).size(), 1u);
    EXPECT_TRUE(opened_.empty());
    EXPECT_TRUE(NoticeList().empty());
}

// Options 7 make bob's offers automatic. They are queued by Feed and handed to the receiver by the
// next Pump, so the count of 2 has to be checked between the two steps.
TEST_F(FriendsWindowTest, AutomaticFileOffersQueueInOrderAndNeverReplaceAFile)
{
    CDialogFriends& w = Open();
    Feed(Update("bob", "Team", 1, 0, 7));
    Feed(Offer("bob", "{a}", "first.txt"));
    Feed(Offer("bob", "{b}", "second.txt"));
    EXPECT_EQ(w.QueuedAutoOffers(), 2u) << "the second does not replace the first";
    driver_.Pump();
    ASSERT_EQ(opened_.size(), 2u);
    EXPECT_EQ(static_cast<CMessagePeer*>(opened_[0].get())->GetGUID(), "{a}");
    EXPECT_EQ(static_cast<CMessagePeer*>(opened_[1].get())->GetGUID(), "{b}");
    ASSERT_EQ(targets_.size(), 2u);
    EXPECT_NE(targets_[0].find("\\Download\\first.txt"), std::string::npos);
    EXPECT_TRUE(NoticeList().empty()) << "automatic offers neither blink nor notice";
    // A file of that name already there: the user is asked instead.
    friendstest::WriteAll(core::ToHostPath(targets_[0].c_str()), "kept");
    Feed(Offer("bob", "{c}", "first.txt"));
    driver_.Pump();
    // Still two: the third offer did not reach the receiver but became an ordinary event with a
    // notice of kind 9.
    EXPECT_EQ(opened_.size(), 2u);
    EXPECT_EQ(NoticeList(), (std::vector<std::pair<int, std::string>>{{9, "bob"}}));
    EXPECT_EQ(friendstest::ReadAll(core::ToHostPath(targets_[0].c_str())), "kept");
    // A name with a folder in it is never taken automatically.
    Feed(Offer("bob", "{d}", "..\\evil.txt"));
    // Checked without a pump: the offer was turned away from the automatic queue as it came in and
    // waits for the user, which brings the notices to 2.
    EXPECT_EQ(w.QueuedAutoOffers(), 0u);
    EXPECT_EQ(NoticeList().size(), 2u);
}

TEST_F(FriendsWindowTest, RefusedOffersAreAnsweredAndAnAbortTakesOnlyItsOffer)
{
    CDialogFriends& w = Open();
    // Options 1 accept pages only, so the offer is answered at once, with type 9 and accept 0, to
    // the friend who made it.
    Feed(Update("pagesonly", "Team", 1, 0, 1));
    Feed(Offer("pagesonly", "{x}"));
    auto refusals = SentOf<CMessagePeerAnsXFer>(9);
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0]->GetFriendTo(), "pagesonly");
    EXPECT_EQ(refusals[0]->GetAccept(), 0u);
    Feed(Update("bob", "Team", 1, 0, 3));
    Feed(Offer("bob", "{1}"));
    Feed(Offer("bob", "{2}"));
    // Takes away the newer offer while the older one waits ahead of it, so the offer has to be
    // found by its guid and not by its place. Notices, blink entries and the queue must all drop
    // by one together, or the friend would go on blinking for an event that no longer exists.
    Feed(new CMessagePeerAbort("{2}", "me", "bob"));
    EXPECT_EQ(NoticeList(), (std::vector<std::pair<int, std::string>>{{9, "bob"}}));
    EXPECT_EQ(w.BlinkEntries("bob"), 1u);
    CMessageQueue* q = w.FriendOf(w.FindFriendItem("bob"))->GetEntry()->GetQueue();
    ASSERT_EQ(q->GetCount(), 1);
    std::unique_ptr<CMessage> head(q->PeekNextMessage());
    EXPECT_EQ(static_cast<CMessagePeer*>(head.get())->GetGUID(), "{1}");
    // An abort with an unknown guid must leave the waiting offer alone.
    Feed(new CMessagePeerAbort("{nope}", "me", "bob"));
    EXPECT_EQ(q->GetCount(), 1);
}

// Goes past each limit by a few and checks that the count stops at it. Only the numbers are fixed
// here, not which pages or senders are dropped. Notices are held to the same number as the queue,
// so the two stay in step.
TEST_F(FriendsWindowTest, StrangersAreBoundedPerSenderAndInNumber)
{
    CDialogFriends& w = Open();
    for (size_t i = 0; i < CDialogFriends::kMaxQueued + 5; ++i) Feed(Page("noisy", "again"));
    EXPECT_EQ(w.FriendOf(w.FindFriendItem("noisy"))->GetEntry()->GetQueue()->GetCount(),
              static_cast<int>(CDialogFriends::kMaxQueued));
    EXPECT_EQ(w.Notices().CountOf("noisy"), CDialogFriends::kMaxQueued);
    // noisy is already one of the strangers, so the limit is reached before the loop has added
    // kMaxStrangers names. The temporary string lives to the end of the statement, by which time
    // Feed has returned.
    for (size_t i = 0; i < CDialogFriends::kMaxStrangers + 3; ++i) Feed(Page(("s" + std::to_string(i)).c_str(), "x"));
    EXPECT_EQ(Children(w.NonFriendsGroup().GetString()).size(), CDialogFriends::kMaxStrangers);
    for (int i = 0; i < CDialogFriends::kMaxSystemPages + 2; ++i) Feed(new CMessageTqNetInSystemPage(1, "p"));
    EXPECT_EQ(w.SystemQueue().GetCount(), CDialogFriends::kMaxSystemPages);
}

// Going from 11 to 13 counts as coming online; the first update, which only brings bob in with 11,
// makes no sound.
TEST_F(FriendsWindowTest, AFriendComingOnlineBlinksForTwentyFiveTicks)
{
    CDialogFriends& w = Open();
    Feed(Update("bob", "Team", 11));
    Feed(Update("bob", "Team", 13));
    EXPECT_EQ(sounds_, (std::vector<std::string>{"TqFriends_UserOnline"}));
    ASSERT_EQ(w.OnlineBlink().count("bob"), 1u);
    HTREEITEM bob = w.FindFriendItem("bob");
    std::vector<unsigned> keys;
    // The picture key alternates per tick: 1 in the on phase and 0 in the off phase.
    for (int i = 0; i < 4; ++i) {
        Tick();
        keys.push_back(w.Tree().LeftKeyOf(bob));
    }
    EXPECT_EQ(keys, (std::vector<unsigned>{1, 0, 1, 0})) << "online and the key passed in (none: 0)";
    // 4 ticks above and 21 here make 25, after which the entry is still there; the 26th tick
    // removes it and the picture goes back to the plain status, 13.
    Tick(21);
    EXPECT_EQ(w.OnlineBlink().count("bob"), 1u) << "25 ticks";
    Tick();
    EXPECT_EQ(w.OnlineBlink().count("bob"), 0u);
    EXPECT_FALSE(w.IsBlinking());
    EXPECT_EQ(w.Tree().LeftKeyOf(bob), 13u);
    // The same change with a page queued plays nothing.
    sounds_.clear();
    Feed(Page("bob", "hi"));
    Feed(Update("bob", "Team", 11));
    // Clears the sound of the page, so that any sound left at the end could come only from the
    // change to status 1.
    sounds_.clear();
    Feed(Update("bob", "Team", 1));
    EXPECT_TRUE(sounds_.empty());
}

TEST_F(FriendsWindowTest, APendingPageBlinksTheFriendTheCollapsedGroupAndTheTray)
{
    CDialogFriends& w = Open();
    // 2 shows the window in both tray and taskbar. The window is already open, so the setting
    // takes effect only through ApplyProfileSettings.
    cfg_.WriteLong("DisplayWhere", 2);
    w.ApplyProfileSettings();
    Feed(Update("bob", "Team", 1));
    Feed(Page("bob", "hi"));
    EXPECT_EQ(w.TrayTip(), "Page from bob") << "at once, before the first tick";
    HTREEITEM bob = w.FindFriendItem("bob"), team = w.FindGroupItem("Team");
    w.Tree().Expand(team, TVE_COLLAPSE);
    Tick();
    ASSERT_TRUE(w.BlinkPhase());
    // On phase: the friend shows the picture for a page (6), the same number as the notice's kind,
    // and the closed group shows 16 in bold. The off phase below goes back to the friend's status
    // 1, and the group to 15 without bold.
    EXPECT_EQ(w.Tree().LeftKeyOf(bob), 6u);
    EXPECT_EQ(w.Tree().LeftKeyOf(team), 16u);
    EXPECT_EQ(w.Tree().GetItemState(team, TVIS_BOLD), TVIS_BOLD);
    EXPECT_EQ(w.CurrentIconId(), 3011u);
    EXPECT_EQ(w.TrayTip(), "Page from bob");
    Tick();
    EXPECT_EQ(w.Tree().LeftKeyOf(bob), 1u);
    EXPECT_EQ(w.Tree().LeftKeyOf(team), 15u);
    EXPECT_EQ(w.Tree().GetItemState(team, TVIS_BOLD), 0u);
    w.Tree().Expand(team, TVE_EXPAND);
    Tick();
    EXPECT_EQ(w.Tree().LeftKeyOf(team), 14u) << "an open group never blinks";
    // Opened: the blinking stops on the next tick with the idle tip.
    w.Tree().SelectItem(bob);
    // Takes the page from the queue. The window learns that nothing is waiting only at the next
    // tick, so the tick has to come before the checks.
    w.OpenNextFriendEvent(false);
    Tick();
    EXPECT_FALSE(w.IsBlinking());
    EXPECT_EQ(w.TrayTip(), "Friends List");
}

// An update that moves bob replaces his tree item. Since blink entries go by name and the queue is
// carried to the new item, there must be exactly one of each afterwards, neither lost nor doubled.
TEST_F(FriendsWindowTest, AFriendWhoseItemWentLosesItsBlinkEntry)
{
    CDialogFriends& w = Open();
    Feed(Update("bob", "Team", 1));
    Feed(Page("bob", "hi"));
    Feed(Update("bob", "Work", 1)); // moved: a new item, the page kept in the saved queue
    EXPECT_EQ(w.BlinkEntries("bob"), 1u) << "by name, so the moved friend still blinks";
    EXPECT_EQ(w.FriendOf(w.FindFriendItem("bob"))->GetEntry()->GetQueue()->GetCount(), 1);
}

// ---- presence ----

TEST_F(FriendsWindowTest, AutoAwayFollowsTheInjectedSourceOnlyFromOnline)
{
    // Only status 1 is turned into 3 by the idle source, and only that automatic 3 is turned back
    // into 1. Advancing 2000 ms gives the window time to ask the source; the change is seen after
    // the pump.
    CDialogFriends& w = Open();
    sent_.clear();
    idle_ = true;
    driver_.Advance(2000);
    driver_.Pump();
    EXPECT_EQ(w.CurrentStatus(), 3);
    idle_ = false;
    driver_.Advance(2000);
    driver_.Pump();
    EXPECT_EQ(w.CurrentStatus(), 1);
    // Set to be right back by hand: the screen saver leaves it.
    SendMessageA(w.GetSafeHwnd(), WM_COMMAND, cordeline::kCmdStatusBrb, 0);
    idle_ = true;
    driver_.Advance(2000);
    driver_.Pump();
    EXPECT_EQ(w.CurrentStatus(), 2);
    // Suspend and resume from online.
    SendMessageA(w.GetSafeHwnd(), WM_COMMAND, cordeline::kCmdStatusOnline, 0);
    // Set back first, so that the 3 seen next can come only from the suspend message and not from
    // the idle source.
    idle_ = false;
    SendMessageA(w.GetSafeHwnd(), WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    EXPECT_EQ(w.CurrentStatus(), 3);
    SendMessageA(w.GetSafeHwnd(), WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0);
    EXPECT_EQ(w.CurrentStatus(), 1);
    EXPECT_EQ(cfg_.ReadLong("Status"), 1);
}

TEST_F(FriendsWindowTest, MoodsAreCheckedAndHostStatusThirteenIsOnline)
{
    CDialogFriends& w = Open();
    // A mood command is 10000 plus the mood: 10047 asks for 47, which is refused, and 10012 for
    // 12, which is taken and stored. The fixture's users are named fwin and a number, so 46 is
    // refused as well.
    SendMessageA(w.GetSafeHwnd(), WM_COMMAND, 10047, 0);
    EXPECT_EQ(w.CurrentMood(), 0);
    SendMessageA(w.GetSafeHwnd(), WM_COMMAND, 10046, 0);
    EXPECT_EQ(w.CurrentMood(), 0) << "mood 46 is for obra users";
    SendMessageA(w.GetSafeHwnd(), WM_COMMAND, 10012, 0);
    EXPECT_EQ(w.CurrentMood(), 12);
    EXPECT_EQ(cfg_.ReadLong("Mood"), 12);
    // Drops what the mood command sent; from here only the host's change could add a message.
    sent_.clear();
    w.OnStatusChangedByHost(13);
    EXPECT_EQ(w.CurrentStatus(), 1);
    EXPECT_TRUE(sent_.empty()) << "nothing goes to the service";
}

// ---- display settings and docking ----

struct WhereCase {
    // The value of DisplayWhere in the profile.
    LONG where;
    // Where the window must show. For a value above 2 the taskbar flag is not compared.
    bool tray, taskbar;
};
// Takes the parameter through WithParamInterface because the fixture already derives from
// testing::Test; TestWithParam would bring in that base a second time.
class DisplayWhereTest : public FriendsWindowTest, public ::testing::WithParamInterface<WhereCase> {};

TEST_P(DisplayWhereTest, TrayAndTaskbarFollowTheSetting)
{
    const WhereCase c = GetParam();
    // Written before Open, so the window has to come up in the right place by itself, without a
    // later ApplyProfileSettings.
    cfg_.WriteLong("DisplayWhere", c.where);
    CDialogFriends& w = Open();
    // An unknown value such as 7 is kept as read and behaves like 0 for the tray.
    EXPECT_EQ(w.DisplayWhere(), c.where);
    EXPECT_EQ(!w.Tray().IsHidden(), c.tray);
    const bool taskbar = (GetWindowLongPtrA(w.GetSafeHwnd(), GWL_EXSTYLE) & WS_EX_APPWINDOW) != 0;
    if (c.where <= 2) {
        EXPECT_EQ(taskbar, c.taskbar);
    }
    // What the desktop shows are the module's pictures: the status icon in
    // the tray, the window's icon (3010) on the taskbar.
    int iw = 0, ih = 0;
    if (c.tray && c.where <= 2) {
        HICON trayIcon = nullptr;
        // The list is not limited to this window, so the icon is picked out by its window handle.
        for (const shell::TrayIcon& icon : shell::TrayIcons())
            if (icon.window == w.GetSafeHwnd()) trayIcon = icon.icon;
        EXPECT_NE(win::IconPixels(trayIcon, &iw, &ih), nullptr) << "tray";
    }
    if (c.taskbar) {
        EXPECT_EQ(win::WindowIcon(w.GetSafeHwnd()), LoadIconA(cordeline::ResourceModule(), MAKEINTRESOURCEA(3010)));
        EXPECT_NE(win::IconPixels(win::WindowIcon(w.GetSafeHwnd()), &iw, &ih), nullptr) << "taskbar";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DisplayWhereTest,
                         ::testing::Values(WhereCase{0, true, false}, WhereCase{1, false, true}, WhereCase{2, true, true},
                                           WhereCase{7, true, false}));

TEST_F(FriendsWindowTest, OtherDisplaySettingsAreRead)
{
    cfg_.WriteLong("AlwaysOnTop", 1);
    cfg_.WriteLong("TransparencyLevel", 40);
    cfg_.WriteLong("ToolTips", 0);
    cfg_.WriteLong("HotTrack", 1);
    cfg_.WriteLong("LeftContextMenu", 1);
    cfg_.WriteLong("SimpleMode", 0);
    CDialogFriends& w = Open();
    EXPECT_EQ(w.DisplayFlags(), 4 | 2);
    EXPECT_EQ(w.TransparencyLevel(), 40);
    EXPECT_TRUE(w.IsTransparencyEnabled());
    EXPECT_EQ(w.GetTransparency(), 0) << "the level applies while inactive";
    EXPECT_TRUE(w.Tree().IsLeftClickContextMenu());
    EXPECT_EQ(w.IsSimpleMode(), 0);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(w.GetSafeHwnd(), cordeline::IDC_FRIENDS_ADD_S)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(w.GetSafeHwnd(), cordeline::IDC_FRIENDS_ADD_L)));
    // The two button sets swap: the _S buttons belong to mode 0 and the _L buttons to simple mode.
    w.SetSimpleMode(1, 0);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(w.GetSafeHwnd(), cordeline::IDC_FRIENDS_ADD_S)));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(w.GetSafeHwnd(), cordeline::IDC_FRIENDS_ADD_L)));
}

// The stand-in lobby window: asks the plug-in for the friends window (host
// event 8) and tells it it is docked (WM_APP+17 with its limits).
struct StandInLobby {
    // Made with the struct and destroyed with it. In the test below that is at the end of the test
    // body, while the friends window lives on until TearDown.
    HWND window = CreateHeadlessWindow(nullptr, "lobby");
    std::vector<UINT> snaps;
    ~StandInLobby() { DestroyWindow(window); }
    // wParam 1 says docked and carries the limits; 0 says undocked, without any. The call is
    // synchronous, so the caller's array need only last until it returns.
    void Dock(HWND friends, LONG* limits) { SendMessageA(friends, cordeline::WM_APP_SNAP_NOTICE, 1, reinterpret_cast<LPARAM>(limits)); }
};

TEST_F(FriendsWindowTest, DockedToTheLobbyNoStatusIsSentAndTheLeftEdgeCannotBeSized)
{
    StandInLobby lobby;
    CDialogFriends& w = Open(lobby.window);
    EXPECT_TRUE(w.IsDocked());
    EXPECT_EQ(SentOf<CMessageTqNetOutFriendsStatusChange>(58).size(), 0u);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w.GetSafeHwnd(), cordeline::IDC_FRIENDS_WHOSON_L)));
    LONG limits[4] = {300, 200, 2000, 2000};
    lobby.Dock(w.GetSafeHwnd(), limits);
    RECT r{};
    GetWindowRect(w.GetSafeHwnd(), &r);
    struct Hit {
        POINT at;
        LRESULT want;
    };
    // Right and bottom of a RECT lie just outside the window, hence the -1 to reach the last
    // pixel. All three points on the left edge, corners included, must answer HTCLIENT, which is
    // what keeps that edge from being sized.
    const Hit hits[] = {{{r.right - 1, r.bottom - 1}, HTBOTTOMRIGHT}, {{r.left + 1, r.bottom - 1}, HTCLIENT},
                        {{r.left + 1, r.top + 1}, HTCLIENT},          {{r.right - 1, r.top + 1}, HTTOPRIGHT},
                        {{(r.left + r.right) / 2, r.bottom - 1}, HTBOTTOM}, {{r.right - 1, (r.top + r.bottom) / 2}, HTRIGHT},
                        {{r.left + 1, (r.top + r.bottom) / 2}, HTCLIENT}, {{(r.left + r.right) / 2, r.top + 1}, HTTOP}};
    for (const Hit& h : hits) EXPECT_EQ(w.DockedHitTest(h.at), h.want) << h.at.x << "," << h.at.y;
    // Sizing keeps the docked width.
    RECT wider = r;
    // Asks for 70 more in width, 50 on the right and 20 on the left; the handler must write the
    // docked width back into the rectangle.
    wider.right += 50;
    wider.left -= 20;
    SendMessageA(w.GetSafeHwnd(), WM_SIZING, 2, reinterpret_cast<LPARAM>(&wider));
    EXPECT_EQ(wider.right - wider.left, r.right - r.left);
    // The plug-in state of the lobby going to 0 enables who's on again.
    w.OnPluginState(cordeline::CLSID_LobbyPlugin, 0);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(w.GetSafeHwnd(), cordeline::IDC_FRIENDS_WHOSON_L)));
    // Undocked, the library's hit test answers.
    SendMessageA(w.GetSafeHwnd(), cordeline::WM_APP_SNAP_NOTICE, 0, 0);
    EXPECT_FALSE(w.IsDocked());
}

// ---- goldens ----

TEST_F(FriendsWindowTest, GoldensNormalAndSimpleWithBlinkingItems)
{
    Bstr user("goldie"); // the name is drawn: the same in every order of the tests
    cfg_.app->SetCurrentUser(user.b);
    // Both modes run on the same profile, so the setting is stored again before each window is
    // opened.
    for (const LONG simple : {0, 1}) {
        cfg_.WriteLong("SimpleMode", simple);
        CDialogFriends& w = Open();
        w.SetSimpleMode(simple, 1);
        Feed(Update("alice", "Team", 1, 18));
        Feed(Update("bob", "Team", 11));
        Feed(Update("carol", "Team", 5000042, 7));
        Feed(Update("dave", "Work", 3, 32));
        Feed(Page("alice", "hi"));
        Feed(Page("erin", "hello"));
        w.Tree().Expand(w.FindGroupItem("Work"), TVE_COLLAPSE);
        Feed(Update("frank", "Work", 1));
        Feed(Page("frank", "news"));
        // Closed a second time after frank's update and page, so that the group is certainly
        // closed when the tick draws it and its waiting page shows as bold.
        w.Tree().Expand(w.FindGroupItem("Work"), TVE_COLLAPSE);
        Tick(); // the on phase: pages shown, the closed group with news in bold
        ASSERT_TRUE(w.BlinkPhase());
        EXPECT_TRUE(testsupport::MatchesGolden(
            driver_.Snapshot(w.GetSafeHwnd()),
            std::string(CORDELINE_GOLDEN_DIR) + (simple ? "/friends-simple.png" : "/friends-normal.png"), 0));
        window_->DestroyWindow();
        window_.reset();
    }
}

// A list longer than the window: the tree's scroll bar comes along its right
// edge and the wheel brings the last friends into view.
TEST_F(FriendsWindowTest, ALongListScrollsWithTheTreesBar)
{
    Bstr user("goldie");
    cfg_.app->SetCurrentUser(user.b);
    cfg_.WriteLong("SimpleMode", 0);
    CDialogFriends& w = Open();
    // Starting at 10 gives every name two digits, friend10 to friend39, so order by name is order
    // by number and friend39 is the last row. Every third friend has status 11 and stays among the
    // others, as the group is sorted by name.
    for (int i = 0; i < 30; ++i) Feed(Update(("friend" + std::to_string(10 + i)).c_str(), "Team", i % 3 ? 1 : 11));
    driver_.Pump();
    driver_.Snapshot(w.GetSafeHwnd());
    ASSERT_NE(w.Tree().ScrollBar().GetSafeHwnd(), nullptr);
    EXPECT_TRUE(IsWindowVisible(w.Tree().ScrollBar().GetSafeHwnd()));
    // The wheel distance is the signed high word; -1200 is ten notches of 120, scrolling down.
    SendMessageA(w.Tree().GetSafeHwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-1200)), 0);
    EXPECT_GT(w.Tree().GetTopIndex(), 0);
    RECT row{};
    EXPECT_TRUE(w.Tree().GetItemRect(w.FindFriendItem("friend39"), row)) << "the last friend in view";
    EXPECT_TRUE(testsupport::MatchesGolden(driver_.Snapshot(w.GetSafeHwnd()),
                                           std::string(CORDELINE_GOLDEN_DIR) + "/friends-scrolled.png", 0));
}

// ---- game icons ----

// A 16 x 16 BMP of one colour (24 bits, rows from the bottom).
std::string SolidBmp(uint8_t r, uint8_t g, uint8_t b)
{
    // Writes the number with its lowest byte first, whatever the byte order of the machine.
    auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    std::string pixels;
    for (int i = 0; i < 16 * 16; ++i) pixels += std::string{char(b), char(g), char(r)};
    std::string out = "BM" + u32(54 + uint32_t(pixels.size())) + u32(0) + u32(54);
    out += u32(40) + u32(16) + u32(16) + std::string{1, 0, 24, 0} + u32(0) + u32(uint32_t(pixels.size())) + u32(2835) +
           u32(2835) + u32(0) + u32(0);
    return out + pixels;
}

// A friend in a game shows the game's icon from the catalogue, fetched once
// into the profile from the games data address (the generic in-game tile
// until then), with the open mark for an open session; a catalogue icon
// name that is not a plain picture name is never fetched; a failed fetch is
// not tried again at once.
TEST_F(FriendsWindowTest, GameIconsAreFetchedOnceAndDrawnWithTheirMark)
{
    testsupport::LoopbackHttp http;
    http.Set("/data/icons/1.0/kelvra77.bmp", {200, "", SolidBmp(200, 30, 30)});
    http.Set("/data/icons/1.0/gone.bmp", {404, "", ""});
    const std::string core = core::ToHostPath((cfg_.ProfileFolder() + "Core\\q").c_str());
    // Cuts the one-letter last part off the converted path, which leaves the host's Core folder
    // with its separator, ready for file names to be added.
    const std::string folder = core.substr(0, core.size() - 1);
    // Game 77 has an icon that the server knows, 78 an icon name with a path in it and 79 one that
    // the server answers with 404. The replaced text is kept and put back at the end, as the
    // process has a single catalogue.
    const std::string oldGames = friendstest::SetGamesCatalogue(cfg_.ProfileFolder(),
        std::string("[Games]\nGame77=K77\nGame78=K78\nGame79=K79\n\n")
        + "[Game-K77]\nPrettyName=Kelvra\nId=77\nSmallIconFile=kelvra77.bmp\nSmallIconIndex=0,0\n\n"
        + "[Game-K78]\nPrettyName=Sneaky\nId=78\nSmallIconFile=../../escape.bmp\nSmallIconIndex=0,0\n\n"
        + "[Game-K79]\nPrettyName=Gone\nId=79\nSmallIconFile=gone.bmp\nSmallIconIndex=0,0\n");
    // Through the configuration component, which may hold the file read before.
    auto setUrl = [&](const std::string& url) {
        Bstr file(cfg_.ProfileFolder() + "Core\\Tq.ini"), section("Games"), key("VantorGamesDataURL"), value(url);
        EXPECT_EQ(cfg_.config->SetConfigStringEx(file.b, section.b, key.b, value.b), S_OK);
    };
    setUrl(http.Url("/data"));
    // A copy already in the profile would make the fetch unnecessary and the count of requests
    // below wrong. Removing a file that does not exist is no error.
    std::filesystem::remove(folder + "icons/kelvra77.bmp");
    std::filesystem::remove(folder + "icons/gone.bmp");
    Bstr user("goldie");
    cfg_.app->SetCurrentUser(user.b);
    cfg_.WriteLong("SimpleMode", 0);
    CDialogFriends& w = Open();
    // The fetch runs in real time, so the driver's clock cannot hurry it. Waits up to 200 times 10
    // ms, about 2 seconds, pumping so that the result reaches the window, and returns even if the
    // fetch is not done; the caller checks that.
    auto settle = [&] {
        for (int i = 0; i < 200 && w.IconDownloading(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            driver_.Pump();
        }
    };
    Feed(Update("carol", "Team", 1000077)); // in an open session of game 77
    driver_.Snapshot(w.GetSafeHwnd());     // the tree asks: the fetch starts
    settle();
    EXPECT_FALSE(w.IconDownloading());
    EXPECT_TRUE(std::filesystem::exists(folder + "icons/kelvra77.bmp"));
    // 1000077 is the open session of game 77 and 5000077 a playing one: the same picture, told
    // apart by the mark.
    std::unique_ptr<Pictrel> icon(w.GetGameIcon(1000077));
    ASSERT_NE(icon, nullptr);
    // 200, 30, 30 from SolidBmp is C8, 1E, 1E in hex. The mask drops the top byte, which is not
    // part of the colour. Pixel 2, 2 lies outside the mark and 12, 12 inside it.
    EXPECT_EQ(icon->GetPixel(2, 2) & 0xFFFFFF, 0xC81E1Eu) << "the game's picture";
    EXPECT_EQ(icon->GetPixel(12, 12) & 0xFFFFFF, 0x28DC28u) << "the open mark";
    std::unique_ptr<Pictrel> playing(w.GetGameIcon(5000077));
    ASSERT_NE(playing, nullptr);
    EXPECT_EQ(playing->GetPixel(12, 12) & 0xFFFFFF, 0xC81E1Eu) << "playing: no mark";
    // The user in a playing session of the game: the same icon as the own status image.
    cfg_.app->SetCurrentStatus(5000077);
    SendMessageA(w.GetSafeHwnd(), cordeline::FriendsMessages::Get().iconReady, 1, 0); // redraws the own image
    EXPECT_TRUE(testsupport::MatchesGolden(driver_.Snapshot(w.GetSafeHwnd()),
                                           std::string(CORDELINE_GOLDEN_DIR) + "/friends-game-icon.png", 0));
    // A present copy is not fetched again; a name that is no plain picture
    // name never; a failure waits before the next try.
    EXPECT_EQ(w.GetGameIcon(1000078), nullptr);
    std::unique_ptr<Pictrel> generic(w.GetGameIcon(1000079)); // the fetch starts: the generic tile meanwhile
    EXPECT_NE(generic, nullptr);
    settle();
    EXPECT_EQ(w.GetGameIcon(1000079), nullptr) << "failed: no copy, no new fetch yet";
    // Nothing should be running here. Had the call above started another fetch, this would give it
    // time to show up in the server's list and be counted.
    settle();
    const std::vector<std::string> asked = http.Requests();
    size_t gone = 0, kelvra = 0;
    for (const std::string& r : asked) {
        // Adds 1 or 0 for each request, so the totals are the numbers of fetches per icon.
        gone += r.find("gone.bmp") != std::string::npos;
        kelvra += r.find("kelvra77.bmp") != std::string::npos;
        EXPECT_EQ(r.find("escape"), std::string::npos) << r;
    }
    EXPECT_EQ(kelvra, 1u);
    EXPECT_EQ(gone, 1u) << "the failed fetch is not repeated at once";
    // Closed before the settings are put back, so the window does not see them change, and while
    // the test's server still exists.
    window_->DestroyWindow();
    window_.reset();
    // Status, catalogue and address are not tied to this window, so they are reset for the tests
    // that follow. If there was no catalogue before, oldGames is empty and the file is removed.
    cfg_.app->SetCurrentStatus(1);
    friendstest::SetGamesCatalogue(cfg_.ProfileFolder(), oldGames);
    setUrl("");
}

// ---- tips ----

// The mouse resting over a small button shows its text; over a friend (with
// the window focused) the friend card of tooltip type 100; over a group, or
// with the rich tips off in the profile, no card.
TEST_F(FriendsWindowTest, ButtonTipsAndTheFriendCardAppearWhereTheMouseRests)
{
    cfg_.WriteLong("SimpleMode", 0); // the small buttons
    CDialogFriends& w = Open();
    Feed(Update("alice", "Team", 1, 18));
    Feed(Update("carol", "Team", 2));
    driver_.Pump();
    // Moves the mouse to a point given in the client area of over and lets it rest there. The
    // cursor is set in screen coordinates while the injected move needs those of the friends
    // window, hence the two conversions. The returned handle must be over, which shows that no
    // other window covers the point.
    auto rest = [&](HWND over, POINT local) {
        POINT screen = local;
        ClientToScreen(over, &screen);
        SetCursorPos(screen.x, screen.y);
        POINT top = screen;
        ScreenToClient(w.GetSafeHwnd(), &top);
        EXPECT_EQ(win::InjectMouse(w.GetSafeHwnd(), WM_MOUSEMOVE, top.x, top.y, 0), over);
        driver_.Pump();
        // Two steps: the first lets a poll see the new position, the second is long enough for the
        // rest time to pass and another poll to follow.
        driver_.Advance(VoTooltipsManager::kPollMs);
        driver_.Advance(VoTooltipsManager::kRestMs + VoTooltipsManager::kPollMs);
        driver_.Pump();
    };
    rest(GetDlgItem(w.GetSafeHwnd(), cordeline::IDC_FRIENDS_ADD_S), POINT{5, 5});
    ASSERT_NE(w.ButtonTips(), nullptr);
    EXPECT_TRUE(IsWindowVisible(w.ButtonTips()));
    char text[64] = {};
    GetWindowTextA(w.ButtonTips(), text, sizeof text);
    EXPECT_STREQ(text, "Add a friend");
    EXPECT_TRUE(testsupport::MatchesGolden(driver_.Snapshot(w.ButtonTips()),
                                           std::string(CORDELINE_GOLDEN_DIR) + "/friends-button-tip.png", 0));

    // The friend card needs the focus in the window, unlike the button's tip above.
    SetFocus(w.Tree().GetSafeHwnd());
    RECT row{};
    ASSERT_TRUE(w.Tree().GetItemRect(w.FindFriendItem("alice"), row));
    rest(w.Tree().GetSafeHwnd(), POINT{row.left + 30, (row.top + row.bottom) / 2});
    VoTooltip* card = GetTooltipsManager()->ShownTooltip();
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(IsWindowVisible(card->GetSafeHwnd()));
    EXPECT_EQ(card->GetTooltipData()->title, CString("alice"));
    ASSERT_EQ(card->GetTooltipData()->lines.size(), 2u);
    EXPECT_EQ(card->GetTooltipData()->lines[0], CString("Online"));
    EXPECT_TRUE(testsupport::MatchesGolden(driver_.Snapshot(card->GetSafeHwnd()),
                                           std::string(CORDELINE_GOLDEN_DIR) + "/friend-card.png", 0));

    // Over the group: the card goes and no other comes.
    ASSERT_TRUE(w.Tree().GetItemRect(w.FindGroupItem("Team"), row));
    rest(w.Tree().GetSafeHwnd(), POINT{row.left + 30, (row.top + row.bottom) / 2});
    // Either state will do: no tip at all, or one that is still held but hidden.
    EXPECT_TRUE(GetTooltipsManager()->ShownTooltip() == nullptr ||
                !IsWindowVisible(GetTooltipsManager()->ShownTooltip()->GetSafeHwnd()));
    // Switched off (as the rename command does): nothing over a friend either.
    w.DisableToolTips();
    // Moves on to carol, whose card has not been shown before, so a card appearing here would be a
    // new one and not what is left of alice's.
    ASSERT_TRUE(w.Tree().GetItemRect(w.FindFriendItem("carol"), row));
    rest(w.Tree().GetSafeHwnd(), POINT{row.left + 30, (row.top + row.bottom) / 2});
    EXPECT_EQ(GetTooltipsManager()->ShownTooltip(), nullptr);
    w.EnableToolTips();
}

// ---- the web game's address ----

TEST_F(FriendsWindowTest, TheAccountQueryNeverHoldsThePassword)
{
    Bstr pw("s3cret");
    // Set before Open, so the window has every chance to pick the password up while it is being
    // created.
    cfg_.app->SetCurrentPassword(pw.b);
    CDialogFriends& w = Open();
    EXPECT_EQ(w.AccountQuery().Find("s3cret"), -1);
    // A search from the end that may start no later than position 0 is a test for the prefix, so
    // the query must begin with u=.
    EXPECT_EQ(std::string(w.AccountQuery().GetString()).rfind("u=", 0), 0u);
}

} // namespace friendswindowtest
