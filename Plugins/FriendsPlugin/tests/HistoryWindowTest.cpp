// The history window through the window driver: the fill, the entries'
// drawing, copy, reopening a page, deletion and its queue, and goldens.
#include <filesystem>

#include "FriendsPlugin/DialogHistory.h"
#include "FriendsPlugin/FriendsModule.h"
#include "FriendsTestSupport.h"
#include "GoldenImage.h"
#include "Limner/Limner.h"
#include "core/PathMapper.h"
#include "testsupport/WindowDriver.h"

namespace historywindowtest {

using friendstest::ReadAll;
using friendstest::WriteAll;

// Lowest byte first whatever the host's byte order: the cast to char keeps the low 8 bits of each
// shift, so 300 (0x12C) gives 2C 01 00 00.
std::string Le32(uint32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
    return s;
}
// The first byte, 0x16, is 22, the length of the name behind it, so 23 takes the literal without
// its closing zero. With the count, a header is 27 bytes. The count is not checked against the
// records, so the caller must append as many as it announces.
std::string Header(int32_t count) { return std::string("\x16ListCtrl - StoreObject", 23) + Le32(static_cast<uint32_t>(count)); }
// One record in the history file's layout: four 32-bit numbers, then two texts with their lengths
// in front. The name's length has no long form here, so names must stay short. Rec(1, 100, 0, 31,
// "bob", "b1") is 16 + 1 + 3 + 1 + 2 = 23 bytes. In the long form the low byte of the length comes
// first: the 1090 bytes of the long-entry test become FF 42 04.
std::string Rec(int32_t id, uint32_t time, uint32_t direction, uint32_t kind, const std::string& friendName,
                const std::string& text)
{
    // Texts of 255 bytes and more take 0xFF and a 16-bit length.
    const std::string length = text.size() < 255 ? std::string(1, static_cast<char>(text.size()))
                                                 : "\xFF" + std::string(1, static_cast<char>(text.size() & 0xFF)) +
                                                       static_cast<char>(text.size() >> 8);
    return Le32(static_cast<uint32_t>(id)) + Le32(time) + Le32(direction) + Le32(kind) +
           static_cast<char>(friendName.size()) + friendName + length + text;
}

void LoadSkin()
{
    // Every time: another test (start-up) may have loaded other files.
    HINSTANCE self = cordeline::ResourceModule();
    LimnerInit(CORDELINE_SAMPLE_DIR "/FriendsList.xml", CORDELINE_SAMPLE_DIR "/images/", self);
    LimnerStringTableInit(CORDELINE_SAMPLE_DIR "/friends_english.xml", self);
    // The tests compare English texts such as "Page from bob", so they must not depend on a
    // language set earlier in the same process.
    GetTranslator(self)->SetLanguage("English");
}

// Each test writes history files through the store's own paths, opens the dialog on them, and then
// acts on the list with window messages, as a user would with mouse and keyboard.
class HistoryWindowTest : public ::testing::Test {
protected:
    HistoryWindowTest() : cfg_(NextUser()) {}
    // The static counter lasts for the whole process, so each test gets a user name of its own
    // (hwin1, hwin2, ...) and does not meet the files an earlier test wrote under another name.
    static std::string NextUser()
    {
        static int n = 0;
        return "hwin" + std::to_string(++n);
    }
    void SetUp() override
    {
        LoadSkin();
        store_.Configure();
        std::filesystem::create_directories(core::ToHostPath((cfg_.ProfileFolder() + "Core\\q").c_str()));
        // The expected texts hold clock times, so the zone is fixed: stamp 100 must read 00:01:40
        // on any machine. tzset has to follow, because localtime_r need not look at a changed TZ
        // by itself.
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override
    {
        unsetenv("TZ");
        tzset();
    }
    // Asking the store for the path puts a test's file where the dialog, given the same store,
    // looks for it.
    std::string FileOf(const char* friendName) const
    {
        return core::ToHostPath(store_.HistoryPath(friendName).GetString());
    }
    // The store and the friends go in before Create, which starts the fill. The list may be read
    // only after the done event and the pump that follows it, which handles the messages still
    // waiting. The checks are EXPECT because ASSERT needs a function returning void. The caller
    // owns the dialog, and destroying it has effects of its own, as the deletion test shows.
    std::unique_ptr<CDialogHistory> Open(std::vector<CString> friends, bool standalone = true)
    {
        auto dialog = std::make_unique<CDialogHistory>(nullptr, standalone);
        dialog->SetStore(&store_);
        dialog->SetFriends(friends);
        EXPECT_TRUE(dialog->Create());
        EXPECT_EQ(WaitForSingleObject(dialog->DoneEvent(), 5000), WAIT_OBJECT_0);
        driver_.Pump();
        return dialog;
    }
    static std::vector<std::string> Texts(CHistoryListBox& list)
    {
        std::vector<std::string> out;
        for (int i = 0; i < list.GetCount(); ++i) out.emplace_back(list.GetText(i).GetString());
        return out;
    }
    // Must be called before the action that opens the box, since that action returns only after
    // the box is closed. The button is captured by value because the handler runs after this call
    // has ended.
    void AnswerBoxes(int button)
    {
        driver_.OnModal([this, button](HWND box) { boxes_.push_back(ui::AnswerMessageBox(box, button)); });
    }
    // The rectangle is in the list's client coordinates, the same that mouse messages carry, so a
    // test can click at its top plus 2.
    RECT ItemRect(CHistoryListBox& list, int index)
    {
        RECT r{};
        SendMessageA(list.GetSafeHwnd(), LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
        return r;
    }

    // Members are built in this order and destroyed in reverse, so the configuration stands before
    // the store is made and outlasts it.
    friendstest::Config cfg_;
    CHistoryStore store_;
    testsupport::WindowDriver driver_;
    // The text of each answered message box, in order; empty means no box came up.
    std::vector<std::string> boxes_;
};

TEST_F(HistoryWindowTest, TheFillShowsTheFriendsEventsInIdOrderOrTheNoEventsEntry)
{
    // Bob has ids 3 and 5 and carol has 4, so the right order takes one entry from the other file
    // in between; showing file after file would fail. The stamps lie 30 seconds apart: 18:30:05,
    // 18:30:35 and 18:31:05.
    WriteAll(FileOf("bob"), Header(2) + Rec(3, 1017253805, 0, 31, "bob", "see you") + Rec(5, 1017253865, 1, 57, "bob", "ok"));
    WriteAll(FileOf("carol"), Header(1) + Rec(4, 1017253835, 0, 8, "carol", "a.zip (1234 bytes)"));
    auto dialog = Open({"bob", "carol"});
    CHistoryListBox& list = dialog->List();
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"3 2002/03/27 18:30:05 Page from bob\nsee you",
                                                     "4 2002/03/27 18:30:35 File from carol\na.zip (1234 bytes)",
                                                     "5 2002/03/27 18:31:05 Page to bob\nok"}));
    // The skin's colours, red and blue swapped into window colours.
    EXPECT_EQ(list.EntryAt(0)->colour, RGB(0x20, 0x60, 0xC0));
    EXPECT_EQ(list.EntryAt(2)->colour, RGB(0xC0, 0x40, 0x20));
    EXPECT_EQ(list.EntryAt(1)->friendName, CString("carol"));
    EXPECT_EQ(list.EntryAt(1)->id, 4);

    // No file is written for this friend, so the list must cope with a missing history.
    auto empty = Open({"nobody"});
    EXPECT_EQ(Texts(empty->List()), std::vector<std::string>{"No events recorded"});
    EXPECT_TRUE(empty->List().EntryAt(0)->noEvents);
    EXPECT_EQ(empty->List().EntryAt(0)->colour, RGB(0x80, 0x80, 0x80));
    // Delete on the no-events entry asks nothing.
    AnswerBoxes(IDYES);
    empty->List().SetSel(0);
    // 46 is VK_DELETE. SendMessage returns after the key is handled, so a question would already
    // be in boxes_ at the next line.
    SendMessageA(empty->List().GetSafeHwnd(), WM_KEYDOWN, 46, 0);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(empty->List().GetCount(), 1);
}

TEST_F(HistoryWindowTest, DeletingTwoFriendsEntriesQueuesBothAndEachFileLosesItsOwn)
{
    WriteAll(FileOf("bob"), Header(2) + Rec(1, 100, 0, 31, "bob", "b1") + Rec(3, 300, 0, 31, "bob", "b3"));
    WriteAll(FileOf("carol"), Header(2) + Rec(2, 200, 0, 31, "carol", "c2") + Rec(4, 400, 0, 31, "carol", "c4"));
    {
        // The block ends the dialog's life before the files are compared, for it is the closing
        // that carries out the queued deletions.
        auto dialog = Open({"bob", "carol"});
        CHistoryListBox& list = dialog->List();
        ASSERT_EQ(list.GetCount(), 4);
        list.SetSel(0); // bob's 1
        list.SetSel(1); // carol's 2
        // No first: nothing changes.
        AnswerBoxes(IDNO);
        SendMessageA(list.GetSafeHwnd(), WM_KEYDOWN, 46, 0);
        EXPECT_EQ(boxes_, std::vector<std::string>{"Delete the selected events?"});
        EXPECT_EQ(list.GetCount(), 4);
        AnswerBoxes(IDYES);
        SendMessageA(list.GetSafeHwnd(), WM_KEYDOWN, 46, 0);
        EXPECT_EQ(list.GetCount(), 2);
        // The two queues run in step: id 1 belongs to bob and id 2 to carol, which tells later
        // which file loses which record.
        EXPECT_EQ(dialog->PendingIds(), (std::vector<int32_t>{1, 2}));
        EXPECT_EQ(dialog->PendingFriends(), (std::vector<CString>{"bob", "carol"}));
        // Nothing is deleted while the window lives.
        EXPECT_EQ(ReadAll(FileOf("bob")).size(), (Header(2) + Rec(1, 100, 0, 31, "bob", "b1") + Rec(3, 300, 0, 31, "bob", "b3")).size());
    }
    // The whole file is compared, so the count in the header must drop from 2 to 1 and the record
    // that stays must keep its bytes.
    EXPECT_EQ(ReadAll(FileOf("bob")), Header(1) + Rec(3, 300, 0, 31, "bob", "b3"));
    EXPECT_EQ(ReadAll(FileOf("carol")), Header(1) + Rec(4, 400, 0, 31, "carol", "c4"));
}

TEST_F(HistoryWindowTest, CopyJoinsTheSelectedEntriesWithLineBreaks)
{
    WriteAll(FileOf("bob"), Header(4) + Rec(1, 100, 0, 31, "bob", "one") + Rec(2, 200, 1, 57, "bob", "two") +
                                Rec(3, 300, 0, 31, "bob", "three") + Rec(4, 400, 0, 31, "bob", "four"));
    auto dialog = Open({"bob"});
    CHistoryListBox& list = dialog->List();
    // Entry 2 is left out so that the copy has to step over a gap in the selection.
    for (int i : {0, 1, 3}) list.SetSel(i);
    limner::SetClipboardText("");
    // Only Copy is active in the edit menu, and it copies.
    std::vector<UINT> states;
    driver_.OnModal([&](HWND menu) {
        // The handler gets the menu's window, not its handle; MN_GETHMENU fetches the HMENU that
        // GetMenuState needs.
        HMENU popup = reinterpret_cast<HMENU>(SendMessageA(menu, MN_GETHMENU, 0, 0));
        for (UINT command : {ID_EDIT_UNDO, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_DELETE, ID_EDIT_SELECT_ALL})
            states.push_back(GetMenuState(popup, command, MF_BYCOMMAND) & MF_GRAYED);
        EXPECT_TRUE(driver_.PickMenuCommand(menu, ID_EDIT_COPY));
    });
    const RECT r = ItemRect(list, 0);
    SendMessageA(list.GetSafeHwnd(), WM_RBUTTONUP, 0, MAKELPARAM(5, static_cast<WORD>(r.top + 2)));
    driver_.Pump();
    EXPECT_EQ(states, (std::vector<UINT>{MF_GRAYED, MF_GRAYED, 0, MF_GRAYED, MF_GRAYED, MF_GRAYED}));
    // Entries are joined by \r\n with none after the last, while the break inside an entry stays a
    // plain \n.
    EXPECT_STREQ(limner::GetClipboardText().GetString(),
                 "1 1970/01/01 00:01:40 Page from bob\none\r\n2 1970/01/01 00:03:20 Page to bob\ntwo\r\n"
                 "4 1970/01/01 00:06:40 Page from bob\nfour");
    // At most one selected: a right click selects the entry under the mouse.
    list.SetSel(-1, FALSE);
    driver_.OnModal([&](HWND menu) {
        EXPECT_TRUE(driver_.PickMenuCommand(menu, ID_EDIT_COPY));
    });
    const RECT third = ItemRect(list, 2);
    SendMessageA(list.GetSafeHwnd(), WM_RBUTTONUP, 0, MAKELPARAM(5, static_cast<WORD>(third.top + 2)));
    driver_.Pump();
    EXPECT_STREQ(limner::GetClipboardText().GetString(), "3 1970/01/01 00:05:00 Page from bob\nthree");
}

TEST_F(HistoryWindowTest, ADoubleClickReopensThePageWithItsTimeStamp)
{
    // 27 March 2002 18:30:05 UTC, from the stamp 1020227183005.
    WriteAll(FileOf("bob"), Header(3) + Rec(1, 1017253805, 0, 31, "bob", "see you") +
                                Rec(2, 1017253865, 1, 57, "bob", "ok") + Rec(3, 1017253900, 0, 8, "bob", "f (1 bytes)"));
    auto dialog = Open({"bob"});
    CHistoryListBox& list = dialog->List();
    std::vector<ReopenedPage> pages;
    list.onReopen = [&](const ReopenedPage& p) { pages.push_back(p); };
    for (int i = 0; i < 3; ++i) {
        const RECT r = ItemRect(list, i);
        const LPARAM at = MAKELPARAM(5, static_cast<WORD>(r.top + 2));
        // A real double click also begins with a plain button press, so the list gets both
        // messages.
        SendMessageA(list.GetSafeHwnd(), WM_LBUTTONDOWN, 0, at);
        SendMessageA(list.GetSafeHwnd(), WM_LBUTTONDBLCLK, 0, at);
    }
    ASSERT_EQ(pages.size(), 2u); // the file offer reopens nothing
    EXPECT_TRUE(pages[0].received);
    EXPECT_EQ(pages[0].friendName, CString("bob"));
    EXPECT_EQ(pages[0].body, CString("see you"));
    // The stamp is years since 1900, the month counted from 0, then day, hour, minute and second:
    // 102 02 27 18 30 05.
    EXPECT_EQ(pages[0].timeStamp, CString("1020227183005"));
    EXPECT_FALSE(pages[1].received);
    EXPECT_EQ(pages[1].timeStamp, CString("1020227183105"));
}

TEST_F(HistoryWindowTest, ALongEntryIsCutAt255WithDots)
{
    std::string text;
    for (int i = 0; i < 150; ++i) text += "word" + std::to_string(i) + " ";
    WriteAll(FileOf("bob"), Header(2) + Rec(1, 100, 0, 31, "bob", "short") + Rec(2, 200, 0, 31, "bob", text));
    auto dialog = Open({"bob"}, false);
    CHistoryListBox& list = dialog->List();
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_LT(SendMessageA(list.GetSafeHwnd(), LB_GETITEMHEIGHT, 0, 0), 40);
    // 255 is also the greatest row height a Win32 list box accepts.
    EXPECT_EQ(SendMessageA(list.GetSafeHwnd(), LB_GETITEMHEIGHT, 1, 0), 255);
    // The long entry alone in a list taller than it: its last line is "...".
    SetWindowPos(dialog->GetSafeHwnd(), nullptr, 0, 0, 260, 320, SWP_NOMOVE | SWP_NOZORDER);
    MoveWindow(list.GetSafeHwnd(), 0, 0, 220, 270, TRUE);
    SendMessageA(list.GetSafeHwnd(), LB_SETTOPINDEX, 1, 0);
    ShowWindow(dialog->GetSafeHwnd(), SW_SHOW);
    EXPECT_TRUE(testsupport::MatchesGolden(driver_.Snapshot(list.GetSafeHwnd()),
                                           CORDELINE_GOLDEN_DIR "/history-entry-cut.png", 0));
}

TEST_F(HistoryWindowTest, GoldensStandaloneAndDocked)
{
    WriteAll(FileOf("bob"), Header(3) + Rec(1, 1017253805, 0, 31, "bob", "Are you coming tonight?") +
                                Rec(2, 1017253865, 1, 57, "bob", "Yes, at nine.") +
                                Rec(3, 1017253905, 0, 8, "bob", "map_pack.zip (48213 bytes)"));
    for (const bool standalone : {true, false}) {
        auto dialog = Open({"bob"}, standalone);
        dialog->List().SetSel(1);
        // A size of its own: the placement another test saved is restored.
        SetWindowPos(dialog->GetSafeHwnd(), nullptr, 0, 0, 240, standalone ? 260 : 244, SWP_NOMOVE | SWP_NOZORDER);
        ShowWindow(dialog->GetSafeHwnd(), SW_SHOW);
        // Checked after ShowWindow, because IsWindowVisible is false for a button whose parent is
        // hidden, which would fail the standalone case.
        EXPECT_EQ(IsWindowVisible(GetDlgItem(dialog->GetSafeHwnd(), IDC_HISTORY_CLOSE)) != 0, standalone);
        EXPECT_TRUE(testsupport::MatchesGolden(
            driver_.Snapshot(dialog->GetSafeHwnd()),
            std::string(CORDELINE_GOLDEN_DIR) + (standalone ? "/history-standalone.png" : "/history-docked.png"), 0));
    }
}

// The window's shape is its painted sheet without the magenta of the sample
// tiles' rounded corners (3 by 3 at each end of the top and the last tile),
// rebuilt for each size.
TEST_F(HistoryWindowTest, TheTilesRoundedCornersAreCutFromTheWindowsShape)
{
    for (const bool standalone : {true, false}) {
        auto dialog = Open({"bob"}, standalone);
        HWND h = dialog->GetSafeHwnd();
        for (const int height : {260, 203}) {
            SetWindowPos(h, nullptr, 0, 0, 240, height, SWP_NOMOVE | SWP_NOZORDER);
            ShowWindow(h, SW_SHOW);
            ASSERT_TRUE(win::GetWindowRegion(h, nullptr));
            // The width is 240, so the cut columns are 0 to 2 and 237 to 239. The points sit on
            // both sides of that edge: 2,2 is the last pixel cut and 3,0 the first kept in its
            // row.
            struct Case {
                int x, y;
                bool in;
            } cases[] = {{0, 0, false},          {2, 2, false},          {3, 0, true},
                         {237, 2, false},        {236, 2, true},         {0, height - 1, false},
                         {239, height - 1, false}, {3, height - 1, true}, {1, height / 2, true},
                         {238, height - 20, true}};
            for (const Case& c : cases)
                EXPECT_EQ(win::InjectMouse(h, WM_MOUSEMOVE, c.x, c.y) != nullptr, c.in)
                    << standalone << " " << height << ": " << c.x << "," << c.y;
        }
        dialog->DestroyWindow();
    }
}

TEST_F(HistoryWindowTest, HelpAsksTheMainWindowForThePagersPage)
{
    // Static so that the procedure can reach it without a capture; a lambda that captures does not
    // convert to WNDPROC.
    static std::string asked;
    const WNDPROC proc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_APP_SHOW_HELP && w) asked = reinterpret_cast<const char*>(w);
        return DefWindowProcA(h, m, w, l);
    };
    // The class may stand already, another test's (the join tests' stand-in
    // main window): the window takes this test's procedure either way.
    WNDCLASSEXA wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = "DmMain v4";
    RegisterClassExA(&wc);
    HWND main = CreateWindowExA(0, "DmMain v4", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(main);
    SetWindowLongPtrA(main, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
    auto dialog = Open({"nobody"});
    asked.clear();
    ShowWindow(dialog->GetSafeHwnd(), SW_SHOW);
    driver_.Click(GetDlgItem(dialog->GetSafeHwnd(), IDC_HISTORY_HELP));
    EXPECT_EQ(asked, "pager/index_page.htm");
    DestroyWindow(main);
    // Close ends the window.
    driver_.Click(GetDlgItem(dialog->GetSafeHwnd(), IDC_HISTORY_CLOSE));
    EXPECT_FALSE(IsWindow(dialog->GetSafeHwnd()));
}

TEST_F(HistoryWindowTest, ARefillStopsTheRunningFillerFirst)
{
    std::string many = Header(3000);
    for (int i = 1; i <= 3000; ++i) many += Rec(i, 100u + static_cast<uint32_t>(i), 0, 31, "bob", "event");
    WriteAll(FileOf("bob"), many);
    // Not through Open, which waits for the fill to end; here the refills must come while the
    // first may still be running.
    auto dialog = std::make_unique<CDialogHistory>(nullptr, true);
    dialog->SetStore(&store_);
    dialog->SetFriends({"bob"});
    ASSERT_TRUE(dialog->Create());
    dialog->Fill();
    dialog->Fill();
    ASSERT_EQ(WaitForSingleObject(dialog->DoneEvent(), 10000), WAIT_OBJECT_0);
    driver_.Pump();
    // A filler left running beside the new one, or entries kept from a broken-off fill, would push
    // the count above 3000.
    EXPECT_EQ(dialog->List().GetCount(), 3000);
}

} // namespace historywindowtest
