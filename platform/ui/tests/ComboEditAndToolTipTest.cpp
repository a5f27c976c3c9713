// The editable, sorted combo box and the tool-tip control.
#include "ui/CommonControls.h"
#include "ui/ToolTip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/WindowDriver.h"

namespace {

struct Seen {
    std::vector<std::pair<int, int>> commands; // (id, code)
    std::vector<UINT_PTR> asked;               // TTN_NEEDTEXT tool ids
    std::string answer = "Logs you in";
};
Seen g_seen;

LRESULT ParentProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    switch (m) {
    case WM_COMMAND: g_seen.commands.push_back({LOWORD(wp), HIWORD(wp)}); return 0;
    case WM_NOTIFY: {
        auto* info = reinterpret_cast<NMTTDISPINFOA*>(lp);
        if (info->hdr.code != TTN_NEEDTEXT) return 0;
        g_seen.asked.push_back(info->hdr.idFrom);
        // A text longer than the buffer is cut by the caller to fit.
        std::snprintf(info->szText, sizeof info->szText, "%s", g_seen.answer.c_str());
        return 0;
    }
    default: return DefWindowProcA(h, m, wp, lp);
    }
}

HINSTANCE Module() { return reinterpret_cast<HINSTANCE>(uintptr_t(0x5151)); }

std::string Text(HWND h)
{
    char buffer[64] = {};
    GetWindowTextA(h, buffer, sizeof buffer);
    return buffer;
}

class ComboEditAndToolTipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_seen = Seen();
        static bool registered = [] {
            WNDCLASSEXA wc;
            wc.lpfnWndProc = ParentProc;
            wc.lpszClassName = "ComboEditTestDialog";
            return RegisterClassExA(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        ui::DialogTemplate t;
        t.id = 210;
        t.style = WS_POPUP | WS_VISIBLE;
        t.cx = 186;
        t.cy = 129;
        t.items = {{"ComboBox", "", 1202,
                    WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_SORT | CBS_OWNERDRAWFIXED |
                        CBS_HASSTRINGS | CBS_AUTOHSCROLL,
                    7, 30, 109, 72},
                   {"Button", "Login", 1192, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 129, 30, 50, 14}};
        ui::RegisterDialogTemplate(Module(), t);
        dialog_ = ui::CreateDialogFromTemplate(Module(), 210, "ComboEditTestDialog", nullptr, nullptr);
        ASSERT_NE(dialog_, nullptr);
        combo_ = GetDlgItem(dialog_, 1202);
        edit_ = GetDlgItem(combo_, 1001);
        ASSERT_NE(edit_, nullptr);
    }
    void TearDown() override
    {
        if (IsWindow(dialog_)) DestroyWindow(dialog_);
    }
    void Add(const char* text) { SendMessageA(combo_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)); }

    testsupport::WindowDriver driver_;
    HWND dialog_ = nullptr, combo_ = nullptr, edit_ = nullptr;
};

TEST_F(ComboEditAndToolTipTest, EditableBoxKeepsItsTextAndItsFieldTheSame)
{
    RECT r;
    GetWindowRect(combo_, &r);
    EXPECT_EQ(r.bottom - r.top, 21); // the list's height is not the box's
    for (const char* name : {"zoe", "Bob", "alice", "bob"}) Add(name);
    const std::vector<std::string> sorted{"alice", "Bob", "bob", "zoe"};
    for (int i = 0; i < 4; ++i) {
        char buffer[16];
        SendMessageA(combo_, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer));
        EXPECT_EQ(buffer, sorted[static_cast<size_t>(i)]) << i;
    }

    SetWindowTextA(combo_, "carol"); // the program writes the box: the field shows it
    EXPECT_EQ(Text(edit_), "carol");
    SendMessageA(combo_, CB_SETCURSEL, 3, 0); // a pick shows the entry, without telling
    EXPECT_EQ(Text(combo_), "zoe");
    EXPECT_EQ(Text(edit_), "zoe");
    EXPECT_TRUE(g_seen.commands.empty());

    SendMessageA(combo_, CB_LIMITTEXT, 5, 0);
    SetFocus(combo_);
    EXPECT_EQ(GetFocus(), edit_);
    SendMessageA(combo_, CB_SETEDITSEL, 0, MAKELPARAM(0, static_cast<WORD>(-1)));
    driver_.Type("daniel"); // replaces the whole selection, cut at the limit
    EXPECT_EQ(Text(combo_), "danie");
    EXPECT_EQ(SendMessageA(combo_, CB_GETCURSEL, 0, 0), 3); // typing does not pick
    ASSERT_FALSE(g_seen.commands.empty());
    for (auto& c : g_seen.commands) EXPECT_EQ(c, (std::pair<int, int>{1202, CBN_EDITCHANGE}));

    g_seen.commands.clear();
    RECT box;
    GetClientRect(combo_, &box);
    driver_.ClickAt(combo_, box.right - 5, box.bottom / 2); // the arrow drops the list
    ASSERT_TRUE(SendMessageA(combo_, CB_GETDROPPEDSTATE, 0, 0));
    driver_.ClickAt(GetCapture(), 10, 1 + 8); // its first entry
    EXPECT_EQ(Text(combo_), "alice");
    EXPECT_EQ(g_seen.commands, (std::vector<std::pair<int, int>>{
                                   {1202, CBN_DROPDOWN}, {1202, CBN_SELCHANGE}, {1202, CBN_CLOSEUP}}));
}

// A tip with a width breaks its lines: two lines are twice as tall as one.
TEST_F(ComboEditAndToolTipTest, ToolTipWithAWidthBreaksItsLines)
{
    HWND tip = CreateWindowExA(WS_EX_TOPMOST, "tooltips_class32", "", WS_POPUP, 0, 0, 0, 0, dialog_, nullptr,
                               nullptr, nullptr);
    TOOLINFOA tool;
    tool.hwnd = dialog_;
    tool.uId = 0;
    GetClientRect(dialog_, &tool.rect);
    tool.lpszText = const_cast<char*>("First line\nSecond");
    ASSERT_TRUE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool)));
    auto shownHeight = [&] {
        MSG msg;
        msg.hwnd = dialog_;
        msg.message = WM_MOUSEMOVE;
        msg.lParam = MAKELPARAM(5, 5);
        SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
        driver_.Advance(kToolTipInitialDelayMs);
        RECT r{};
        GetWindowRect(tip, &r);
        SendMessageA(tip, TTM_POP, 0, 0);
        return r.bottom - r.top;
    };
    const int single = shownHeight();
    EXPECT_EQ(SendMessageA(tip, TTM_SETMAXTIPWIDTH, 0, 300), -1);
    const int multi = shownHeight();
    EXPECT_EQ(multi - 4, 2 * (single - 4));
    EXPECT_EQ(SendMessageA(tip, TTM_SETMAXTIPWIDTH, 0, 0), 300);
    DestroyWindow(tip);
}

TEST_F(ComboEditAndToolTipTest, ToolTipAsksItsToolAfterTheMouseRests)
{
    HWND tip = CreateWindowExA(WS_EX_TOPMOST, "tooltips_class32", "", WS_POPUP, 0, 0, 0, 0, dialog_, nullptr,
                               nullptr, nullptr);
    ASSERT_NE(tip, nullptr);
    TOOLINFOA tool;
    tool.hwnd = dialog_;
    tool.uId = 0;
    GetClientRect(dialog_, &tool.rect);
    tool.lpszText = LPSTR_TEXTCALLBACKA;
    ASSERT_TRUE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool)));
    auto move = [&](HWND over, int x, int y) {
        MSG msg;
        msg.hwnd = over;
        msg.message = WM_MOUSEMOVE;
        msg.lParam = MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
        SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
    };
    HWND login = GetDlgItem(dialog_, 1192);
    move(login, 5, 5); // over a child of the tool's window: inside the tool
    driver_.Advance(kToolTipInitialDelayMs - 1);
    EXPECT_TRUE(g_seen.asked.empty());
    EXPECT_FALSE(IsWindowVisible(tip));
    driver_.Advance(1);
    EXPECT_EQ(g_seen.asked, (std::vector<UINT_PTR>{0}));
    EXPECT_TRUE(IsWindowVisible(tip));
    EXPECT_EQ(Text(tip), "Logs you in");
    RECT at, button;
    GetWindowRect(tip, &at);
    GetWindowRect(login, &button);
    EXPECT_EQ(at.left, button.left + 5);
    EXPECT_EQ(at.top, button.top + 5 + 20);

    move(dialog_, -3, 4); // outside every tool: gone
    EXPECT_FALSE(IsWindowVisible(tip));

    // A text that fills the buffer is cut to its 79 characters; an empty one shows nothing.
    g_seen.answer = std::string(100, 'x');
    move(dialog_, 10, 10);
    driver_.Advance(kToolTipInitialDelayMs);
    char whole[128] = {};
    GetWindowTextA(tip, whole, sizeof whole);
    EXPECT_EQ(std::string(whole), std::string(79, 'x'));
    MSG key; // a key hides it
    key.hwnd = dialog_;
    key.message = WM_KEYDOWN;
    SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&key));
    EXPECT_FALSE(IsWindowVisible(tip));
    g_seen.answer.clear();
    move(dialog_, 12, 12);
    driver_.Advance(kToolTipInitialDelayMs);
    EXPECT_FALSE(IsWindowVisible(tip));

    SendMessageA(tip, TTM_ACTIVATE, FALSE, 0); // switched off: relays are ignored
    g_seen.asked.clear();
    move(dialog_, 20, 20);
    driver_.Advance(kToolTipInitialDelayMs);
    EXPECT_TRUE(g_seen.asked.empty());
    DestroyWindow(tip);
}

// A tool that is a child window, watched by the tip itself (TTF_SUBCLASS):
// the mouse resting over the button shows its text with no relay by the
// owner; over the rest of the dialog nothing shows; the button works as before.
TEST_F(ComboEditAndToolTipTest, ASubclassingToolTipWatchesItsChildToolItself)
{
    HWND tip = CreateWindowExA(WS_EX_TOPMOST, "tooltips_class32", "", WS_POPUP, 0, 0, 0, 0, dialog_, nullptr,
                               nullptr, nullptr);
    HWND login = GetDlgItem(dialog_, 1192);
    TOOLINFOA tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = dialog_;
    tool.uId = reinterpret_cast<UINT_PTR>(login);
    tool.lpszText = const_cast<char*>("Log in now");
    ASSERT_TRUE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool)));
    tool.uId = reinterpret_cast<UINT_PTR>(HWND(nullptr));
    EXPECT_FALSE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool))) << "no such window";

    win::InjectMouse(login, WM_MOUSEMOVE, 4, 4, 0);
    driver_.Pump();
    driver_.Advance(kToolTipInitialDelayMs);
    EXPECT_TRUE(IsWindowVisible(tip));
    EXPECT_EQ(Text(tip), "Log in now");
    win::InjectMouse(login, WM_LBUTTONDOWN, 4, 4, MK_LBUTTON); // a press hides it, and still presses
    driver_.Pump();
    EXPECT_FALSE(IsWindowVisible(tip));
    win::InjectMouse(login, WM_LBUTTONUP, 4, 4, 0);
    driver_.Pump();
    EXPECT_EQ(g_seen.commands, (std::vector<std::pair<int, int>>{{1192, BN_CLICKED}}));

    // The tip gone, the button goes on working and nothing is shown.
    DestroyWindow(tip);
    win::InjectMouse(login, WM_MOUSEMOVE, 5, 5, 0);
    driver_.Pump();
    driver_.Advance(kToolTipInitialDelayMs);
    driver_.Click(login);
    EXPECT_EQ(g_seen.commands.size(), 2u);
}

} // namespace
