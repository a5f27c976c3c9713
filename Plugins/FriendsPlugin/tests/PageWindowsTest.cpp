// The page and user information windows through the window driver, opened
// from the friends window as a person opens them: the friend menu's send
// page and user information, a queued page opened from the tree.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FriendsPlugin/DialogFiles.h"
#include "FriendsPlugin/DialogFriends.h"
#include "FriendsPlugin/DialogPages.h"
#include "FriendsPlugin/DialogUserInfo.h"
#include "FriendsPlugin/FriendsModule.h"
#include "FakeChat.h"
#include "FakeTransfer.h"
#include "FriendsPlugin/DialogSimpleChat.h"
#include "FriendsTestSupport.h"
#include "GoldenImage.h"
#include "Limner/Limner.h"
#include "Ossary/Messages.h"
#include "core/PathMapper.h"
#include "shell/WebOpener.h"
#include "testsupport/WindowDriver.h"
#include "ui/CommonControls.h"
#include "ui/Dialog.h"
#include "ui/Controls.h"
#include "ui/ListBox.h"

namespace pagewindowstest {

using cordeline::CDialogFriends;
using cordeline::CDialogReceivePage;
using cordeline::CDialogSendPage;
using cordeline::CDialogUserInfo;

// 27 March 2002 18:30:05 UTC in the service's 13-digit form.
constexpr const char* kStamp = "1020227183005";

// Drives the windows through the friends window alone. Outgoing messages are copied to sent_ and
// history entries to recorded_, while the window hook notes each page, file or chat window as it
// opens. Those pointers are not removed when a window closes, so a test that closes one keeps its
// HWND and asks IsWindow.
class PageWindowsTest : public ::testing::Test {
protected:
    // "pages" is the signed-in user's own name; it comes back as the user's side in the peer
    // messages and as "[pages]" in the chat log.
    PageWindowsTest() : cfg_("pages") {}
    void SetUp() override
    {
        friendstest::LoadSampleSkin();
        // The tests put their files in this folder. The profile path is in Windows form, so it is
        // turned into the host's form before the directory is made.
        std::filesystem::create_directories(core::ToHostPath((cfg_.ProfileFolder() + "Core\\q").c_str()));
        // Page times are compared as literal text, so the zone is fixed. tzset makes the C library
        // read the changed variable.
        setenv("TZ", "UTC", 1);
        tzset();
        store_.Configure();
        friendstest::Bstr ip("127.0.0.2");
        cfg_.app->SetCurrentRealIP(ip.b);
        friends_ = std::make_unique<CDialogFriends>();
        friends_->SetObserveNetwork(false);
        // The replacements for network, sound, lobby and transfer are set before Create, so the
        // window has them from its first message on.
        friends_->SetSender([this](const CMessage& m) { Keep(sent_, m); });
        friends_->SetSoundPlayer([](const char*) {});
        friends_->SetLobbyFinder([] { return HWND(nullptr); });
        friends_->SetTransfer(&transfer_);
        // Receives the windows that the friends window opens. The tests are separate ifs and not
        // an else chain because one window can match two of them: a send file window is also a
        // CFileWindow and needs both set-ups.
        friends_->SetWindowHook([this](CWnd& w) {
            if (auto* file = dynamic_cast<cordeline::CFileWindow*>(&w)) {
                file->SetObserveNetwork(false);
                file->SetSender([this](const CMessage& m) { Keep(sent_, m); });
                fileWindows_.push_back(file);
            }
            if (auto* sf = dynamic_cast<cordeline::CDialogSendFile*>(&w)) sf->SetRecorder([this](const CMessage& m) {
                Keep(recorded_, m);
            });
            if (auto* send = dynamic_cast<CDialogSendPage*>(&w)) Prepare(*send);
            if (auto* receive = dynamic_cast<CDialogReceivePage*>(&w)) {
                receive->SetHistoryStore(&store_);
                // A reply window is opened by the receive page and not by the friends window, so
                // it reaches Prepare through this second hook.
                receive->SetReplyHook([this](CDialogSendPage& reply) { Prepare(reply); });
            }
            if (auto* info = dynamic_cast<CDialogUserInfo*>(&w)) info->SetObserveNetwork(false);
            if (auto* chat = dynamic_cast<cordeline::CDialogSimpleChat*>(&w)) {
                chat->SetObserveNetwork(false);
                chat->SetChat(&irc_);
                chat->SetSender([this](const CMessage& m) { Keep(sent_, m); });
                chats_.push_back(chat);
            }
        });
        ASSERT_TRUE(friends_->Create(cordeline::IDD_FRIENDS));
        driver_.Pump();
        // The friends go in after Create, since Select and the menu commands work on their items
        // in the tree.
        for (const char* name : {"bob", "carol", "obrajoe"})
            Feed(new CMessageTqNetInUpdateFriend(name, 1, "Team", 0, 3));
    }
    // Members are destroyed in reverse order of declaration, so transfer_ and irc_ would go before
    // friends_, which holds pointers to them. Destroying and resetting the friends window here
    // makes it go first.
    void TearDown() override
    {
        if (friends_) friends_->DestroyWindow();
        friends_.reset();
        unsetenv("TZ");
        tzset();
    }
    // The message is only lent for the length of the callback, so a copy is stored and owned by
    // the list. The cast is needed because CreateCopy is not a const method.
    static void Keep(std::vector<std::unique_ptr<CMessage>>& into, const CMessage& m)
    {
        into.emplace_back(const_cast<CMessage&>(m).CreateCopy());
    }
    // Gives a send page window its replaced outputs, whether it came from the menu or from a
    // reply, and notes it in order of opening.
    void Prepare(CDialogSendPage& w)
    {
        w.SetSender([this](const CMessage& m) { Keep(sent_, m); });
        w.SetRecorder([this](const CMessage& m) { Keep(recorded_, m); });
        w.SetHistoryStore(&store_);
        sendWindows_.push_back(&w);
    }
    // Hands the friends window a message as its observer would, under the type the message
    // reports. Callers pass a newly made object and do not touch it afterwards.
    void Feed(CMessage* m) { friends_->OnObserverUpdate(m->GetMessageType(), m); }
    // Leaves exactly one friend selected. The tree allows several, so without the clearing a
    // friend from an earlier step would also be addressed by the next command.
    void Select(const char* name)
    {
        friends_->Tree().ClearSelection();
        friends_->Tree().SelectItem(friends_->FindFriendItem(name));
    }
    // A zero high word and a zero lParam make this look like a menu choice. SendMessage returns
    // after the handler has run, so a window opened by the command can be checked at once.
    void Command(UINT id) { SendMessageA(friends_->GetSafeHwnd(), WM_COMMAND, id, 0); }
    // Returns at most 2047 characters, which is ample for the 300-character page used below. The
    // buffer starts empty, so a missing control reads as "".
    static std::string Text(HWND window, int id)
    {
        char text[2048] = "";
        GetWindowTextA(GetDlgItem(window, id), text, sizeof text);
        return text;
    }
    static void SetText(HWND window, int id, const char* text) { SetWindowTextA(GetDlgItem(window, id), text); }
    // The type is checked before the static_cast, so other traffic in sent_ is passed over. Pairs
    // of recipient and text keep the order of sending.
    std::vector<std::pair<std::string, std::string>> SentPages() const
    {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& m : sent_)
            if (m->GetMessageType() == 57) {
                const auto* p = static_cast<const CMessageTqNetOutFriendsPagePlayer*>(m.get());
                out.emplace_back(p->GetFriend().GetString(), p->GetMessage().GetString());
            }
        return out;
    }

    friendstest::Config cfg_;
    CHistoryStore store_;
    testsupport::WindowDriver driver_;
    std::unique_ptr<CDialogFriends> friends_;
    std::vector<std::unique_ptr<CMessage>> sent_, recorded_;
    std::vector<CDialogSendPage*> sendWindows_;
    std::vector<cordeline::CFileWindow*> fileWindows_;
    friendstest::FakeTransfer transfer_;
    friendstest::FakeIrc irc_;
    std::vector<cordeline::CDialogSimpleChat*> chats_;
    // The message boxes' texts, in order, answered with `answers` (Yes by default).
    std::vector<std::string> boxes_;
    std::vector<int> answers_;
    // Answers boxes as they appear. A box with a file name field is a file box and is accepted as
    // proposed; any other is a message box, which takes the next entry of answers_ or Yes when
    // none is left. Since answers_ is read only when a box opens, a test may fill it after this
    // call.
    void AnswerBoxes()
    {
        driver_.OnModal([this](HWND box) {
            if (HWND name = GetDlgItem(box, IDC_FILE_NAME)) { // a file box: its proposal taken
                char proposed[260] = "";
                GetWindowTextA(name, proposed, sizeof proposed);
                boxes_.push_back(std::string("file box: ") + proposed);
                SendMessageA(box, WM_COMMAND, IDOK, 0);
                return;
            }
            int answer = IDYES;
            if (!answers_.empty()) {
                answer = answers_.front();
                answers_.erase(answers_.begin());
            }
            boxes_.push_back(ui::AnswerMessageBox(box, answer));
        });
    }
    std::vector<std::string> SentDescriptions() const
    {
        std::vector<std::string> out;
        for (const auto& m : sent_) {
            const int t = m->GetMessageType();
            if (t == 9) out.push_back("ans " + std::to_string(static_cast<CMessagePeerAnsXFer*>(m.get())->GetAccept()));
            else if (t == 10) out.push_back("ip " + static_cast<CMessagePeerIPAndPort*>(m.get())->GetIPAddress().Str());
            else if (t == 8) out.push_back("offer " + static_cast<CMessagePeerReqXFer*>(m.get())->GetFilename().Str() +
                                           " " + std::to_string(static_cast<CMessagePeerReqXFer*>(m.get())->GetFileSize()));
            else if (t >= 11 && t <= 14) out.push_back("peer " + std::to_string(t));
        }
        return out;
    }
    // Creates a file of the exact size asked for, with its folders, from a path in Windows form.
    // The size matters: the progress figures in the tests are worked out from it.
    std::string HostFile(const std::string& windowsPath, size_t bytes)
    {
        const std::string host = core::ToHostPath(windowsPath.c_str());
        std::filesystem::create_directories(std::filesystem::path(host).parent_path());
        friendstest::WriteAll(host, std::string(bytes, 'x'));
        return host;
    }
};

TEST_F(PageWindowsTest, SendPageFromTheFriendMenuSendsOnePagePerRecipientAndRecordsIt)
{
    Select("bob");
    // Adds carol to the selection without clearing bob; calling Select again would have replaced
    // him.
    friends_->Tree().SetItemSelected(friends_->FindFriendItem("carol"), true);
    Command(cordeline::kCmdFriendSendPage);
    ASSERT_EQ(sendWindows_.size(), 1u);
    CDialogSendPage* w = sendWindows_[0];
    // The handle is kept because the window closes during the test, after which IsWindow is the
    // question to ask.
    const HWND h = w->GetSafeHwnd();
    ASSERT_TRUE(IsWindow(h));
    EXPECT_EQ(Text(h, cordeline::IDC_SP_LABEL), "To: bob, carol");
    EXPECT_EQ(Text(h, cordeline::IDC_SP_SEND), "Send");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(h, cordeline::IDC_SP_NEXT)));
    // An empty page sends nothing and the window stays.
    driver_.Click(GetDlgItem(h, cordeline::IDC_SP_SEND));
    EXPECT_TRUE(IsWindow(h));
    EXPECT_TRUE(SentPages().empty());
    SetText(h, cordeline::IDC_SP_TEXT, "see you at eight");
    driver_.Click(GetDlgItem(h, cordeline::IDC_SP_SEND));
    driver_.Pump();
    EXPECT_FALSE(IsWindow(h));
    using Pages = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(SentPages(), (Pages{{"bob", "see you at eight"}, {"carol", "see you at eight"}}));
    // One history entry for each recipient, not one for the whole page.
    ASSERT_EQ(recorded_.size(), 2u);
    EXPECT_EQ(recorded_[1]->GetMessageType(), 57);
}

TEST_F(PageWindowsTest, CancelSendsNothing)
{
    Select("bob");
    Command(cordeline::kCmdFriendSendPage);
    ASSERT_EQ(sendWindows_.size(), 1u);
    const HWND h = sendWindows_[0]->GetSafeHwnd();
    SetText(h, cordeline::IDC_SP_TEXT, "never mind");
    driver_.Click(GetDlgItem(h, cordeline::IDC_SP_CANCEL));
    EXPECT_FALSE(IsWindow(h));
    // Only pages are looked for in sent_, which may hold other traffic, while recorded_ must be
    // completely empty.
    EXPECT_TRUE(SentPages().empty());
    EXPECT_TRUE(recorded_.empty());
}

TEST_F(PageWindowsTest, AQueuedPageOpensItsSendersWindowNextWalksTheQueueAndReplyAnswers)
{
    Feed(new CMessageTqNetInPager("bob", "first page", kStamp));
    // Three hundred letters without a space cannot fit on one line, so showing this page forces
    // the window to grow, which the height check below relies on.
    const std::string longPage(300, 'w');
    Feed(new CMessageTqNetInPager("bob", longPage.c_str(), kStamp));
    Select("bob");
    // Takes the oldest queued event, so the window opens on "first page" while the long one waits
    // and keeps Next enabled.
    friends_->OpenNextFriendEvent(false);
    CDialogReceivePage* w = friends_->ReceivePageOf("bob");
    ASSERT_TRUE(w);
    const HWND h = w->GetSafeHwnd();
    EXPECT_EQ(Text(h, cordeline::IDC_RP_TEXT), "first page");
    EXPECT_EQ(Text(h, cordeline::IDC_RP_LABEL), "From: bob\n2002/03/27, 18:30:05");
    EXPECT_EQ(Text(h, cordeline::IDC_RP_REPLY), "Reply");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(h, cordeline::IDC_RP_NEXT)));
    RECT before{};
    GetWindowRect(h, &before);
    driver_.Click(GetDlgItem(h, cordeline::IDC_RP_NEXT));
    EXPECT_EQ(Text(h, cordeline::IDC_RP_TEXT), longPage);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(h, cordeline::IDC_RP_NEXT)));
    RECT after{};
    GetWindowRect(h, &after);
    EXPECT_GT(after.bottom - after.top, before.bottom - before.top); // it fits the wrapped lines
    // Pages read with Next count as seen, so nothing is left to blink for bob although the tree
    // was used only once.
    EXPECT_EQ(friends_->BlinkEntries("bob"), 0u);
    // A later page of the same sender goes to the same window.
    Feed(new CMessageTqNetInPager("bob", "third", kStamp));
    friends_->OpenNextFriendEvent(false);
    // The same pointer shows that the open window was reused and no second one was made for the
    // sender.
    EXPECT_EQ(friends_->ReceivePageOf("bob"), w);
    EXPECT_EQ(Text(h, cordeline::IDC_RP_TEXT), "third");
    // Reply closes the receiving window and opens a send window addressed to the sender, which the
    // reply hook delivers to sendWindows_.
    driver_.Click(GetDlgItem(h, cordeline::IDC_RP_REPLY));
    driver_.Pump();
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(friends_->ReceivePageOf("bob"), nullptr);
    ASSERT_EQ(sendWindows_.size(), 1u);
    EXPECT_EQ(sendWindows_[0]->Recipients(), (std::vector<CString>{"bob"}));
    const HWND reply = sendWindows_[0]->GetSafeHwnd();
    EXPECT_EQ(Text(reply, cordeline::IDC_SP_LABEL), "To: bob");
    SendMessageA(reply, WM_COMMAND, cordeline::IDC_SP_CANCEL, 0);
}

TEST_F(PageWindowsTest, HistoryTogglesAreSpacedBy750MsOnTheWindowClock)
{
    Select("bob");
    Command(cordeline::kCmdFriendSendPage);
    ASSERT_EQ(sendWindows_.size(), 1u);
    CDialogSendPage* w = sendWindows_[0];
    const HWND history = GetDlgItem(w->GetSafeHwnd(), cordeline::IDC_SP_HISTORY);
    // The first toggle has none before it to wait for, so it docks the history at once.
    SendMessageA(w->GetSafeHwnd(), WM_COMMAND, cordeline::IDC_SP_HISTORY, 0);
    ASSERT_TRUE(w->IsHistoryDocked());
    RECT page{}, docked{};
    GetWindowRect(w->GetSafeHwnd(), &page);
    GetWindowRect(w->DockedHistory()->GetSafeHwnd(), &docked);
    // The history window hangs directly below the page window with the left edges aligned.
    EXPECT_EQ(docked.top, page.bottom);
    EXPECT_EQ(docked.left, page.left);
    // A second toggle at once waits for the timer.
    w->ToggleHistory();
    // The driver's clock moves, with no real waiting: at 700 ms the second toggle is still held
    // back, and 60 ms more makes 760, past the limit of 750.
    driver_.Advance(700);
    EXPECT_TRUE(w->IsHistoryDocked());
    driver_.Advance(60);
    EXPECT_FALSE(w->IsHistoryDocked());
    EXPECT_TRUE(IsWindowEnabled(history));
    SendMessageA(w->GetSafeHwnd(), WM_COMMAND, cordeline::IDC_SP_CANCEL, 0);
}

TEST_F(PageWindowsTest, PageTimesComeOnlyFromThirteenDigitStamps)
{
    // Read as three digits of year since 1900, then two each for month, day, hour, minute and
    // second: 102 02 27 18 30 05 gives 2002, March, the 27th, 18:30:05. A stamp one digit short,
    // one digit long, holding a letter or empty gives no time at all.
    const std::pair<const char*, const char*> rows[] = {
        {kStamp, "2002/03/27, 18:30:05"},
        {"1000001000000", "2000/01/01, 00:00:00"}, // the month counts from 0
        {"102022718300", ""},
        {"10202271830051", ""},
        {"1020227a83005", ""},
        {"", ""},
    };
    for (const auto& [stamp, want] : rows) EXPECT_EQ(CDialogSendPage::PageTime(stamp), want) << stamp;
}

TEST_F(PageWindowsTest, UserInformationTakesOnlyItsOwnUsersRecord)
{
    // Drops what the set-up may have sent, so the requests collected below come from the two
    // commands.
    sent_.clear();
    Select("carol");
    Command(cordeline::kCmdFriendUserInfo);
    Select("obrajoe");
    Command(cordeline::kCmdFriendUserInfo);
    std::vector<CDialogUserInfo*> windows;
    for (const char* name : {"carol", "obrajoe"}) {
        const std::string title = std::string("Information on ") + name;
        // The window hook does not keep user information windows, so they are found by title. The
        // cast to CDialogUserInfo rests on that title being unique to this kind of window.
        HWND h = FindWindowA(nullptr, title.c_str());
        ASSERT_TRUE(h) << name;
        windows.push_back(static_cast<CDialogUserInfo*>(VoDialog::FromHandle(h)));
    }
    // Each asked for its own user.
    std::vector<std::string> asked;
    for (const auto& m : sent_)
        if (auto* q = dynamic_cast<CMessageTqNetOutLoginPlayerInfo*>(m.get())) asked.push_back(q->GetFriend().GetString());
    EXPECT_EQ(asked, (std::vector<std::string>{"carol", "obrajoe"}));
    auto record = [](const char* alias, const char* country, const char* email) {
        return new CMessageTqNetInPlayerInfo(alias, "Lane", "Caro", country, email, "nick", 0, "127.0.0.1");
    };
    // Out of order, and one in another letter case: each window takes its own.
    for (CDialogUserInfo* w : windows) {
        w->OnObserverUpdate(21, record("OBRAJOE", "FR", "joe@example.com"));
        w->OnObserverUpdate(21, record("obrajoe", "FR", "joe@example.com"));
        w->OnObserverUpdate(21, record("carol", "Nowhere", "carol@example.com"));
    }
    EXPECT_FALSE(windows[0]->IsWaiting());
    EXPECT_EQ(windows[0]->FieldText(cordeline::IDC_UI_NICK), "carol");
    EXPECT_EQ(windows[0]->FieldText(cordeline::IDC_UI_FIRST), "Caro");
    EXPECT_EQ(windows[0]->FieldText(cordeline::IDC_UI_COUNTRY), ""); // an entry without a comma never matches
    // Carol's record carries an address as well, yet no link is shown for her, while obrajoe's
    // window below shows one.
    EXPECT_FALSE(windows[0]->MailShown());
    EXPECT_EQ(windows[1]->FieldText(cordeline::IDC_UI_NICK), "obrajoe");
    EXPECT_EQ(windows[1]->FieldText(cordeline::IDC_UI_COUNTRY), "France");
    EXPECT_TRUE(windows[1]->MailShown());
    EXPECT_EQ(windows[1]->MailAddress(), "mailto:joe@example.com");
    std::vector<std::string> opened;
    // Records the command in place of starting a program, and returns true as a successful launch
    // would. It refers to a local vector, so it is removed straight after the click.
    shell::SetWebLauncher([&](const std::string& p, const std::string& a) {
        opened.push_back(p + " " + a);
        return true;
    });
    SendMessageA(windows[1]->GetSafeHwnd(), WM_COMMAND, cordeline::IDC_UI_MAIL, 0);
    shell::SetWebLauncher(nullptr);
    EXPECT_EQ(opened, (std::vector<std::string>{"xdg-open mailto:joe@example.com"}));
    // A service account whose address could carry headers shows no link.
    windows[1]->OnObserverUpdate(21, record("obrajoe", "US", "joe@example.com?bcc=x"));
    EXPECT_FALSE(windows[1]->MailShown());
    EXPECT_EQ(windows[1]->FieldText(cordeline::IDC_UI_COUNTRY), "United States");
    for (CDialogUserInfo* w : windows) SendMessageA(w->GetSafeHwnd(), WM_COMMAND, cordeline::IDC_UI_DONE, 0);
}

TEST_F(PageWindowsTest, SendFileFromTheFriendMenuOffersRunsPausesAndEndsWithTheFriendsDone)
{
    const std::string path = cfg_.ProfileFolder() + "Core\\q\\report.txt";
    HostFile(path, 2048);
    AnswerBoxes();
    Select("bob");
    Command(cordeline::kCmdFriendSendFile);
    ASSERT_EQ(fileWindows_.size(), 1u);
    auto* w = static_cast<cordeline::CDialogSendFile*>(fileWindows_[0]);
    const HWND h = w->GetSafeHwnd();
    EXPECT_EQ(Text(h, cordeline::IDC_SF_TO), "To: bob");
    // A missing file is told and nothing goes out; the path can be mended.
    SetText(h, cordeline::IDC_SF_PATH, (path + ".missing").c_str());
    driver_.Click(GetDlgItem(h, cordeline::IDC_SF_SEND));
    EXPECT_EQ(boxes_, std::vector<std::string>{"The file cannot be opened."});
    SetText(h, cordeline::IDC_SF_PATH, path.c_str());
    driver_.Click(GetDlgItem(h, cordeline::IDC_SF_SEND));
    // Once the offer is out the button is disabled, so the same file cannot be offered twice from
    // this window.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(h, cordeline::IDC_SF_SEND)));
    ASSERT_EQ(recorded_.size(), 1u);
    EXPECT_EQ(recorded_[0]->GetMessageType(), 16);
    // This identifier ties the messages to one transfer; the friend's answer, address and done
    // message below all repeat it.
    const CString guid = w->Machine()->Guid();
    EXPECT_EQ(guid.GetLength(), 32);
    // The friend's acceptance and then the friend's address; after both, the user's own address
    // has gone out and the transfer has been started.
    w->OnObserverUpdate(9, new CMessagePeerAnsXFer(guid, "pages", "bob", 1));
    w->OnObserverUpdate(10, new CMessagePeerIPAndPort(guid, "pages", "bob", "127.0.0.1", 5000));
    EXPECT_EQ(SentDescriptions(), (std::vector<std::string>{"offer report.txt 2048", "ip 127.0.0.2"}));
    ASSERT_EQ(transfer_.calls.size(), 2u);
    EXPECT_EQ(transfer_.calls[1], "send 7");
    SendMessageA(h, cordeline::WM_APP_SEND_PROGRESS, 0, 0);
    // The layout's progress picture: nothing before the first byte, then at
    // least one column, then the part done (truncated).
    const RECT bar = w->ProgressRect();
    // The widths below depend on this picture width and the file's 2048 bytes. One byte gives 252
    // * 1 / 2048, below one, and is raised to 1; 1024 bytes give 126; 2047 bytes give 251.9, cut
    // to 251.
    ASSERT_EQ(bar.right - bar.left, 252) << "the sample's picture";
    EXPECT_EQ(w->ProgressWidth(), 0);
    SendMessageA(h, cordeline::WM_APP_SEND_PROGRESS, 1, 1);
    EXPECT_EQ(w->ProgressWidth(), 1);
    SendMessageA(h, cordeline::WM_APP_SEND_PROGRESS, 1, 1024);
    EXPECT_EQ(w->ProgressWidth(), 126);
    SendMessageA(h, cordeline::WM_APP_SEND_PROGRESS, 1, 2047);
    EXPECT_EQ(w->ProgressWidth(), 251);
    // Goes back to the half-way point so that the texts and the title have round values: 1KB of
    // 2KB is 50%.
    SendMessageA(h, cordeline::WM_APP_SEND_PROGRESS, 1, 1024);
    EXPECT_EQ(Text(h, cordeline::IDC_SF_SENT), "1KB");
    EXPECT_EQ(Text(h, cordeline::IDC_SF_TOTAL), "2KB");
    char title[128] = "";
    GetWindowTextA(h, title, sizeof title);
    EXPECT_STREQ(title, "[50%] report.txt");
    // Cancel, then No: paused and resumed on both sides.
    answers_ = {IDNO};
    driver_.Click(GetDlgItem(h, cordeline::IDC_SF_CANCEL));
    EXPECT_TRUE(IsWindow(h));
    EXPECT_EQ(transfer_.calls.back(), "resume 7");
    EXPECT_EQ(boxes_.back(), "Stop sending the file?");
    w->OnObserverUpdate(13, new CMessagePeerDone(guid, "pages", "bob"));
    driver_.Pump();
    EXPECT_EQ(boxes_.back(), "The file was delivered.");
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(transfer_.calls.back(), "stop 7");
    // The first two entries were compared above and are skipped. What remains is the pause and the
    // resume that the refused cancel sent to the friend.
    const std::vector<std::string> sent = SentDescriptions();
    EXPECT_EQ(std::vector<std::string>(sent.begin() + 2, sent.end()), (std::vector<std::string>{"ans 2", "ans 3"}));
}

TEST_F(PageWindowsTest, AnOfferOpensTheReceiveFileWindowWhichNeverReplacesAFile)
{
    const std::string folder = std::string(friends_->DownloadFolder().GetString());
    // Takes the name report.txt in the download folder before the offer arrives, which is what
    // forces the second proposal.
    HostFile(folder + "report.txt", 5);
    AnswerBoxes();
    // The offered name climbs out of its folder, but the window and the boxes below show just
    // "report.txt". The size of 3000 bytes appears as 2 KB because 3000 / 1024 is 2.9 and the
    // fraction is dropped.
    Feed(new CMessagePeerReqXFer("g-1", "pages", "bob", "..\\..\\report.txt", "", 3000));
    Select("bob");
    friends_->OpenNextFriendEvent(false);
    ASSERT_EQ(fileWindows_.size(), 1u);
    auto* w = static_cast<cordeline::CDialogReceiveFile*>(fileWindows_[0]);
    const HWND h = w->GetSafeHwnd();
    EXPECT_EQ(Text(h, cordeline::IDC_RF_FROM), "report.txt from bob");
    driver_.Pump(); // the acceptance runs once the window is up
    // The save box proposes the offered name in the download folder; the
    // taken name is told (as the host's path) and the free one proposed (the
    // box gives paths in Windows form).
    const std::string freeName = core::FullWindowsPath(folder + "report (1).txt");
    const std::string freeHost = core::ToHostPath(freeName);
    ASSERT_EQ(freeHost.find('\\'), std::string::npos) << freeHost;
    EXPECT_EQ(boxes_, (std::vector<std::string>{"bob offers you report.txt (2 KB). Accept it?",
                                                "file box: report.txt",
                                                "That name is taken; the file will be saved as " + freeHost + ".",
                                                "file box: report (1).txt"}));
    EXPECT_EQ(w->TargetPath().Str(), freeName);
    // Accepting sends the answer alone; the user's own address is held back until the friend's has
    // arrived.
    EXPECT_EQ(SentDescriptions(), std::vector<std::string>{"ans 1"});
    // A stranger's address is ignored; the friend's starts the receiver, and
    // only then does our own address go out.
    w->OnObserverUpdate(10, new CMessagePeerIPAndPort("g-1", "pages", "mallory", "127.0.0.9", 6000));
    EXPECT_TRUE(transfer_.calls.empty());
    w->OnObserverUpdate(10, new CMessagePeerIPAndPort("g-1", "pages", "bob", "127.0.0.1", 5000));
    // The size from the offer is passed to the receiver, so it knows how many bytes to expect.
    ASSERT_EQ(transfer_.calls.size(), 3u);
    EXPECT_EQ(transfer_.calls[1], "size 7 3000");
    EXPECT_EQ(SentDescriptions(), (std::vector<std::string>{"ans 1", "ip 127.0.0.2"}));
    // 1500 of 3000 bytes is 50%, and 1500 / 1024 shows as 1KB.
    SendMessageA(h, cordeline::WM_APP_RECEIVE_PROGRESS, 1, 1500);
    EXPECT_EQ(Text(h, cordeline::IDC_RF_CURRENT), "1KB");
    char title[512] = "";
    GetWindowTextA(h, title, sizeof title);
    EXPECT_EQ(std::string(title), "[50%] " + freeHost); // the user's own path, not "C:\\..."
    // This progress code ends the transfer: the arrival is told, the window closes and the done
    // message, type 13, goes to the friend.
    SendMessageA(h, cordeline::WM_APP_RECEIVE_PROGRESS, 8, 0);
    driver_.Pump();
    EXPECT_EQ(boxes_.back(), "The file has arrived.");
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(SentDescriptions().back(), "peer 13");
}

// Browse opens the open box on the path typed; OK puts the chosen file in
// the path box, Cancel leaves it.
TEST_F(PageWindowsTest, BrowsePutsTheChosenFileInThePathBox)
{
    const std::string path = cfg_.ProfileFolder() + "Core\\q\\pick.txt";
    HostFile(path, 10);
    AnswerBoxes();
    Select("bob");
    Command(cordeline::kCmdFriendSendFile);
    ASSERT_EQ(fileWindows_.size(), 1u);
    const HWND h = fileWindows_[0]->GetSafeHwnd();
    std::string listed;
    // Replaces the handler set by AnswerBoxes, since this test has to type a path into the box and
    // not accept what it proposes.
    driver_.OnModal([&](HWND box) {
        ASSERT_NE(GetDlgItem(box, IDC_FILE_NAME), nullptr) << "the file box";
        SetWindowTextA(GetDlgItem(box, IDC_FILE_NAME), path.c_str());
        SendMessageA(box, WM_COMMAND, IDOK, 0);
    });
    driver_.Click(GetDlgItem(h, cordeline::IDC_SF_BROWSE));
    EXPECT_EQ(Text(h, cordeline::IDC_SF_PATH), core::FullWindowsPath(path));
    // Opens the box again to read the folder it starts in, then cancels; the path box must keep
    // the earlier choice.
    driver_.OnModal([&](HWND box) {
        char folder[260] = "";
        GetWindowTextA(GetDlgItem(box, IDC_FILE_FOLDER), folder, sizeof folder);
        listed = folder;
        SendMessageA(box, WM_COMMAND, IDCANCEL, 0);
    });
    driver_.Click(GetDlgItem(h, cordeline::IDC_SF_BROWSE));
    EXPECT_EQ(listed, core::FullWindowsPath(cfg_.ProfileFolder() + "Core\\q")) << "the path's folder";
    EXPECT_EQ(Text(h, cordeline::IDC_SF_PATH), core::FullWindowsPath(path));
    // The handlers refer to local variables, so the last one is removed before the test returns.
    driver_.OnModal(nullptr);
}

// With the settings sheet's "SaveChat" on, closing a chat somebody joined
// asks, then saves the log through the save box ("DadudEdav.txt" proposed,
// ".txt" added); a chat nobody joined never asks.
TEST_F(PageWindowsTest, AChatSomebodyJoinedIsSavedOnCloseWhenSaveChatIsOn)
{
    // A setting kept in the configuration, so it is written before the chat opens and set back to
    // 0 at the end.
    cfg_.WriteLong("SaveChat", 1);
    const std::string folder = core::FullWindowsPath(cfg_.ProfileFolder() + "Core\\q");
    std::vector<std::string> seen;
    driver_.OnModal([&](HWND box) {
        if (HWND name = GetDlgItem(box, IDC_FILE_NAME)) {
            char proposed[260] = "";
            GetWindowTextA(name, proposed, sizeof proposed);
            seen.push_back(std::string("file box: ") + proposed);
            // Typed without an extension; the log is read below from talk.txt, which shows that
            // the ending was added.
            SetWindowTextA(name, (folder + "\\talk").c_str());
            SendMessageA(box, WM_COMMAND, IDOK, 0);
            return;
        }
        seen.push_back(ui::AnswerMessageBox(box, IDYES));
    });
    Select("bob");
    Command(cordeline::kCmdFriendNewChat);
    ASSERT_EQ(chats_.size(), 1u);
    cordeline::CDialogSimpleChat* w = chats_[0];
    // A chat is identified by its unique number written in decimal, so the join message has to
    // carry that text to belong to this window.
    const CString guid(std::to_string(w->GetUniqueId()).c_str());
    auto* join = new CMessagePeerChatFriendJoin(guid, "pages", "bob", "bobnick");
    join->SetRelaySender("pages");
    // The join counts bob as a participant, which is what makes closing ask at all. It also links
    // "bobnick" to bob, so the saved line reads "[bob]".
    w->OnObserverUpdate(5, join);
    SendMessageA(w->GetSafeHwnd(), cordeline::WM_CHAT_WELCOME, 0, 0);
    // The line travels to the window as a pointer in the message parameter; the test does not use
    // it after sending.
    auto* line = new IrcChatMessage;
    line->group = w->GetUniqueId();
    line->senderNick = "bobnick";
    line->text = "see you at eight";
    SendMessageA(w->GetSafeHwnd(), cordeline::WM_CHAT_PUBLIC, reinterpret_cast<WPARAM>(line), 0);
    SendMessageA(w->GetSafeHwnd(), WM_COMMAND, cordeline::IDC_CHAT_CLOSE, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"Save this conversation?", "file box: DadudEdav.txt"}));
    const std::string saved = friendstest::ReadAll(core::ToHostPath(folder + "\\talk.txt"));
    EXPECT_NE(saved.find("[bob] see you at eight"), std::string::npos) << saved;

    seen.clear();
    chats_.clear();
    // Bob is still selected, so this invites him again. With no join message the chat has nobody
    // in it and closes without a box, though the setting is still on.
    Command(cordeline::kCmdFriendNewChat);
    ASSERT_EQ(chats_.size(), 1u);
    SendMessageA(chats_[0]->GetSafeHwnd(), WM_COMMAND, cordeline::IDC_CHAT_CLOSE, 0);
    EXPECT_TRUE(seen.empty()) << "nobody joined";
    driver_.OnModal(nullptr);
    cfg_.WriteLong("SaveChat", 0);
}

TEST_F(PageWindowsTest, ARefusedOfferAnswersNoAndCloses)
{
    answers_ = {IDNO};
    AnswerBoxes();
    Feed(new CMessagePeerReqXFer("g-2", "pages", "bob", "notes.txt", "", 10));
    Select("bob");
    // The window opens before the question is asked; the refusal takes effect in the Pump below,
    // which is why the handle is fetched first.
    friends_->OpenNextFriendEvent(false);
    ASSERT_EQ(fileWindows_.size(), 1u);
    const HWND h = fileWindows_[0]->GetSafeHwnd();
    driver_.Pump();
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(SentDescriptions(), std::vector<std::string>{"ans 0"});
}

TEST_F(PageWindowsTest, ANewChatInvitesTakesTheAnswerAndSpacesItsLines)
{
    Select("bob");
    sent_.clear();
    Command(cordeline::kCmdFriendNewChat);
    ASSERT_EQ(chats_.size(), 1u);
    cordeline::CDialogSimpleChat* w = chats_[0];
    const HWND h = w->GetSafeHwnd();
    EXPECT_EQ(irc_.calls, std::vector<std::string>{"connect 1"});
    // The invitation is the last message of the command. The cast gives null for any other kind,
    // which the next check catches.
    const auto* request = dynamic_cast<CMessagePeerChatReq*>(sent_.back().get());
    ASSERT_TRUE(request);
    EXPECT_EQ(request->GetFriendTo(), "bob");
    EXPECT_EQ(request->GetChannelName().Str(), std::to_string(w->GetUniqueId()));
    EXPECT_EQ(request->GetChannelPasswd().GetLength(), 23);
    // Identifier and password are copied here because request points into sent_, which is cleared
    // before they are used.
    const CString id = request->GetGUID();
    const std::string password = request->GetChannelPasswd().Str();
    // Sets who the relay names as the sender, separate from the names inside the message: bob for
    // his own answer, "pages" for the join.
    auto relayed = [](CMessagePeer* m, const char* by) {
        m->SetRelaySender(by);
        return m;
    };
    sent_.clear();
    w->OnObserverUpdate(4, relayed(new CMessagePeerChatAns(id, "pages", "bob", "bobnick", 1), "bob"));
    ASSERT_EQ(sent_.size(), 3u); // a join each way and the go
    w->OnObserverUpdate(5, relayed(new CMessagePeerChatFriendJoin(id, "pages", "bob", "bobnick"), "pages"));
    // The list holds the user and bob.
    EXPECT_EQ(SendMessageA(GetDlgItem(h, cordeline::IDC_CHAT_PEOPLE), LVM_GETITEMCOUNT, 0, 0), 2);
    // The channel is joined when the chat server's welcome arrives, under the identifier and
    // password that the invitation carried.
    SendMessageA(h, cordeline::WM_CHAT_WELCOME, 0, 0);
    EXPECT_EQ(irc_.calls.back(), "join " + id.Str() + " " + password);
    SetText(h, cordeline::IDC_CHAT_INPUT, "hello bob");
    // The first line goes out at once. The second, sent right behind it, is held until the spacing
    // has passed, so the last call is still "hello bob" until the clock has moved 760 ms.
    SendMessageA(h, WM_COMMAND, IDOK, 0);
    SetText(h, cordeline::IDC_CHAT_INPUT, "/me waves");
    SendMessageA(h, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(irc_.calls.back(), "say " + id.Str() + " hello bob"); // the second waits
    driver_.Advance(760);
    EXPECT_EQ(irc_.calls.back(), "say " + id.Str() + " /me waves");
    auto* line = new IrcChatMessage;
    line->group = w->GetUniqueId();
    line->senderNick = "bobnick";
    line->text = "hi alice";
    SendMessageA(h, cordeline::WM_CHAT_PUBLIC, reinterpret_cast<WPARAM>(line), 0);
    const std::string log = w->LogText();
    // Own lines appear under the user's name and bob's under his friend name, not under the nick
    // "bobnick" that the chat server delivers.
    EXPECT_NE(log.find("[pages] hello bob"), std::string::npos) << log;
    EXPECT_NE(log.find("[bob] hi alice"), std::string::npos) << log;
    sent_.clear();
    SendMessageA(h, WM_COMMAND, cordeline::IDC_CHAT_CLOSE, 0);
    EXPECT_EQ(irc_.calls.back(), "disconnect");
    EXPECT_EQ(sent_.size(), 2u); // a part to each participant
}

TEST_F(PageWindowsTest, AnAcceptedChatRequestOpensTheGuestWindowAndAMalformedOneNone)
{
    AnswerBoxes();
    // Starts with digits but is not a number throughout, so it must be refused as a whole and not
    // be read as 47.
    Feed(new CMessagePeerChatReq("47a1", "pages", "bob", "47a1", "secret"));
    Feed(new CMessagePeerChatReq("4711", "pages", "bob", "4711", "secret"));
    Select("bob");
    // Cleared before either request is opened, so the single answer counted below also shows that
    // the malformed one was not answered.
    sent_.clear();
    // Each call takes one event from the queue: this one uses up the malformed request, the next
    // reaches the valid one.
    friends_->OpenNextFriendEvent(false);
    EXPECT_TRUE(chats_.empty()); // a channel that is no number opens nothing
    friends_->OpenNextFriendEvent(false);
    ASSERT_EQ(chats_.size(), 1u);
    EXPECT_EQ(chats_[0]->GetUniqueId(), 4711);
    ASSERT_EQ(sent_.size(), 1u);
    const auto* answer = dynamic_cast<CMessagePeerChatAns*>(sent_[0].get());
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->GetFriendTo(), "bob");
    EXPECT_EQ(answer->GetAccept(), 1u);
    SendMessageA(chats_[0]->GetSafeHwnd(), WM_COMMAND, cordeline::IDC_CHAT_CLOSE, 0);
}

// What a person sees of each window: both page windows, both file windows
// mid-transfer, a chat of three, the user information.
TEST_F(PageWindowsTest, GoldensOfThePageFileChatAndUserInformationWindows)
{
    // Pending messages are run first so that the window has finished painting before it is
    // compared with the stored picture of that name.
    auto golden = [&](HWND h, const char* name) {
        driver_.Pump();
        EXPECT_TRUE(testsupport::MatchesGolden(driver_.Snapshot(h), std::string(CORDELINE_GOLDEN_DIR) + "/" + name, 0))
            << name;
    };
    Select("bob");
    Command(cordeline::kCmdFriendSendPage);
    ASSERT_EQ(sendWindows_.size(), 1u);
    SetText(sendWindows_[0]->GetSafeHwnd(), cordeline::IDC_SP_TEXT, "Meet at the bridge at eight?");
    golden(sendWindows_[0]->GetSafeHwnd(), "send-page.png");
    SendMessageA(sendWindows_[0]->GetSafeHwnd(), WM_COMMAND, cordeline::IDC_SP_CANCEL, 0);

    Feed(new CMessageTqNetInPager("bob", "Yes, and bring the map. See www.example.com", kStamp));
    Select("bob");
    friends_->OpenNextFriendEvent(false);
    ASSERT_TRUE(friends_->ReceivePageOf("bob"));
    golden(friends_->ReceivePageOf("bob")->GetSafeHwnd(), "receive-page.png");
    SendMessageA(friends_->ReceivePageOf("bob")->GetSafeHwnd(), WM_COMMAND, cordeline::IDC_RP_CANCEL, 0);

    const std::string path = cfg_.ProfileFolder() + "Core\\q\\map.zip";
    HostFile(path, 4096);
    AnswerBoxes();
    // Opened directly with the path filled in, since the menu path has its own test. The messages
    // that follow bring the transfer to half: 2048 of 4096 bytes.
    cordeline::CDialogSendFile* send = friends_->OpenSendFile("bob", path.c_str());
    ASSERT_TRUE(send);
    ASSERT_TRUE(send->Send());
    const CString guid = send->Machine()->Guid();
    send->OnObserverUpdate(9, new CMessagePeerAnsXFer(guid, "pages", "bob", 1));
    send->OnObserverUpdate(10, new CMessagePeerIPAndPort(guid, "pages", "bob", "127.0.0.1", 5000));
    SendMessageA(send->GetSafeHwnd(), cordeline::WM_APP_SEND_PROGRESS, 1, 2048);
    // The file lies in a temporary folder of another name each run: the
    // picture shows a fixed path in the (now read-only) box.
    SetText(send->GetSafeHwnd(), cordeline::IDC_SF_PATH, "C:\\Maps\\map.zip");
    golden(send->GetSafeHwnd(), "send-file.png");

    Feed(new CMessagePeerReqXFer("g-9", "pages", "carol", "notes.txt", "", 10240));
    Select("carol");
    friends_->OpenNextFriendEvent(false);
    ASSERT_EQ(fileWindows_.size(), 2u);
    auto* receive = fileWindows_[1];
    driver_.Pump();
    receive->OnObserverUpdate(10, new CMessagePeerIPAndPort("g-9", "pages", "carol", "127.0.0.1", 5001));
    // 7168 of 10240 bytes puts the picture at 70% of the transfer.
    SendMessageA(receive->GetSafeHwnd(), cordeline::WM_APP_RECEIVE_PROGRESS, 1, 7168);
    golden(receive->GetSafeHwnd(), "receive-file.png");

    Select("bob");
    friends_->Tree().SetItemSelected(friends_->FindFriendItem("carol"), true);
    Command(cordeline::kCmdFriendNewChat);
    ASSERT_EQ(chats_.size(), 1u);
    cordeline::CDialogSimpleChat* chat = chats_[0];
    const CString id(std::to_string(chat->GetUniqueId()).c_str());
    // Each guest answers and then joins, in that order, so both are known by name before the
    // welcome and before their lines arrive.
    for (const char* who : {"bob", "carol"}) {
        auto* answer = new CMessagePeerChatAns(id, "pages", who, (std::string(who) + "nick").c_str(), 1);
        answer->SetRelaySender(who);
        chat->OnObserverUpdate(4, answer);
        auto* join = new CMessagePeerChatFriendJoin(id, "pages", who, (std::string(who) + "nick").c_str());
        join->SetRelaySender("pages");
        chat->OnObserverUpdate(5, join);
    }
    SendMessageA(chat->GetSafeHwnd(), cordeline::WM_CHAT_WELCOME, 0, 0);
    SetText(chat->GetSafeHwnd(), cordeline::IDC_CHAT_INPUT, "Who brings the map?");
    SendMessageA(chat->GetSafeHwnd(), WM_COMMAND, IDOK, 0);
    for (const auto& [nick, text] : {std::pair<const char*, const char*>{"bobnick", "I do."}, {"carolnick", "/me nods"}}) {
        auto* line = new IrcChatMessage;
        line->group = chat->GetUniqueId();
        line->senderNick = nick;
        line->text = text;
        SendMessageA(chat->GetSafeHwnd(), cordeline::WM_CHAT_PUBLIC, reinterpret_cast<WPARAM>(line), 0);
    }
    golden(chat->GetSafeHwnd(), "chat-of-three.png");
    SendMessageA(chat->GetSafeHwnd(), WM_COMMAND, cordeline::IDC_CHAT_CLOSE, 0);

    Select("obrajoe");
    Command(cordeline::kCmdFriendUserInfo);
    HWND info = FindWindowA(nullptr, "Information on obrajoe");
    ASSERT_TRUE(info);
    auto* infoWindow = static_cast<CDialogUserInfo*>(VoDialog::FromHandle(info));
    infoWindow->OnObserverUpdate(21, new CMessageTqNetInPlayerInfo("obrajoe", "Lane", "Joe", "DE", "joe@example.com",
                                                                   "joe", 0, "127.0.0.1"));
    golden(info, "user-info.png");
    SendMessageA(info, WM_COMMAND, cordeline::IDC_UI_DONE, 0);
    // Both transfers were left running for their pictures, so closing them raises questions. The
    // answers are set anew for each window, so that none left over from the first reaches the
    // second.
    for (auto* f : {static_cast<cordeline::CFileWindow*>(send), receive}) {
        answers_ = {IDYES, IDYES};
        if (IsWindow(f->GetSafeHwnd())) SendMessageA(f->GetSafeHwnd(), WM_COMMAND, IDCANCEL, 0);
    }
}

} // namespace pagewindowstest
