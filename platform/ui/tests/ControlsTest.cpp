/*
 * Puts buttons, edits, statics and message boxes on a plain popup window, works them with injected
 * mouse and key input, and checks texts, styles, focus, pixels and the notices the parent gets.
 * The parent's window procedure is a free function, so the tests steer it and read it through
 * globals that SetUp resets. Injected input is only queued: the driver must pump before its effect
 * can be checked. Message boxes block their caller, so a handler has to be given to the driver
 * before the box is opened. Dialog keys are tested twice, through the dialog manager and through
 * the edit box alone.
 */
#include "ui/Controls.h"
#include "ui/Dialog.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "GoldenImage.h"
#include "testsupport/WindowDriver.h"
#include "CorvaneBuildPaths.h"

namespace {

const std::string kGolden = CORVANE_UI_GOLDEN_DIR;

std::vector<std::pair<int, int>> g_commands; // (id, code)
// Switches on the rewriting of edit texts in DialogProc; off by default, so the other tests see
// plain typing.
bool g_upperCase = false;
// Lent to the static controls for their background. The test that sets it owns it, and has to
// delete it and clear this pointer.
HBRUSH g_staticBrush = nullptr;

// Acts as a dialog's owner would: it logs each WM_COMMAND before reacting to it, so a notice
// raised while it rewrites a text comes after the one that caused it.
LRESULT DialogProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    switch (m) {
    case WM_COMMAND:
        g_commands.push_back({LOWORD(wp), HIWORD(wp)});
        // A parent that rewrites an edit's text and caret as it changes.
        if (g_upperCase && HIWORD(wp) == EN_CHANGE) {
            // For a notice from a control, lParam carries that control's window handle.
            HWND edit = reinterpret_cast<HWND>(lp);
            char text[64];
            GetWindowTextA(edit, text, sizeof text);
            std::string up(text);
            // The step through unsigned char matters: std::toupper is undefined for negative
            // values, which a plain char above 127 can have.
            for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            // Writing only on a difference also ends any recursion: a change notice caused by the
            // write itself finds the text already in capitals and does nothing.
            if (up != text) {
                DWORD start = 0, end = 0;
                // The selection has to be read before SetWindowTextA, which puts the caret back to
                // the start. Capitals do not change the length, so the old end is still a valid
                // position afterwards.
                SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
                SetWindowTextA(edit, up.c_str());
                SendMessageA(edit, EM_SETSEL, end, end);
            }
        }
        return 0;
    case WM_CTLCOLORSTATIC:
        if (g_staticBrush) {
            // The colour is set on the control's own device context, passed in wParam, and the
            // returned brush fills the background behind that text.
            SetTextColor(reinterpret_cast<HDC>(wp), RGB(255, 255, 255));
            return reinterpret_cast<LRESULT>(g_staticBrush);
        }
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // The BeginPaint and EndPaint pair also marks the window as painted; without it WM_PAINT
        // would keep coming back.
        HDC dc = BeginPaint(h, &ps);
        RECT r;
        GetClientRect(h, &r);
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        EndPaint(h, &ps);
        return 0;
    }
    default: return DefWindowProcA(h, m, wp, lp);
    }
}

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come before the first Make, which creates windows of these classes by name. It
        // runs again for each test, so repeated registration must be harmless.
        ui::RegisterControlClasses();
        WNDCLASSEXA wc;
        wc.lpfnWndProc = DialogProc;
        wc.lpszClassName = "ControlsTestDialog";
        RegisterClassExA(&wc);
        g_commands.clear();
        g_upperCase = false;
        g_staticBrush = nullptr;
        dialog = CreateWindowExA(0, "ControlsTestDialog", "Controls", WS_POPUP | WS_VISIBLE, 50, 50, 200, 120,
                                 nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        // The order counts: a class cannot be unregistered while a window of it still exists, so
        // the dialog goes first, and messages still waiting are handled before the class does.
        DestroyWindow(dialog);
        driver.Pump();
        UnregisterClassA("ControlsTestDialog", nullptr);
    }
    // Takes edges and not sizes: {10, 80, 85, 103} makes a button 75 wide and 23 tall. For a child
    // window the menu argument of CreateWindowExA carries the control id, hence the cast.
    HWND Make(const char* cls, const char* text, DWORD style, int id, RECT r)
    {
        return CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                               r.bottom - r.top, dialog, reinterpret_cast<void*>(static_cast<uintptr_t>(id)),
                               nullptr, nullptr);
    }
    testsupport::WindowDriver driver;
    HWND dialog = nullptr;
};

TEST_F(ControlsTest, ButtonsTellTheirParentAndCheckBoxesToggle)
{
    HWND ok = Make("Button", "OK", BS_DEFPUSHBUTTON, 1, {10, 80, 85, 103});
    HWND check = Make("Button", "&Remember me", BS_AUTOCHECKBOX, 20, {10, 10, 150, 26});
    driver.Pump();
    EXPECT_EQ(driver.Find(dialog, 20), check);
    driver.Click(ok);
    driver.Click(check);
    EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED));
    driver.Click(check);
    EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_UNCHECKED));
    // One notice per click, in order. The box flips its own state, since BS_AUTOCHECKBOX leaves
    // the parent nothing to do.
    EXPECT_EQ(g_commands, (std::vector<std::pair<int, int>>{{1, BN_CLICKED}, {20, BN_CLICKED}, {20, BN_CLICKED}}));
    EXPECT_EQ(GetFocus(), check) << "a click gives the focus";

    // Pressed inside and released outside: no click.
    g_commands.clear();
    HWND top = dialog;
    // Aimed at the dialog, not at the button: the point (20, 85) lies within OK's rectangle, 10 to
    // 85 by 80 to 103, and the press has to find its way to the child. The release at (190, 110)
    // is still inside the dialog but off the button.
    win::InjectMouse(top, WM_LBUTTONDOWN, 20, 85, MK_LBUTTON);
    driver.Pump();
    EXPECT_EQ(SendMessageA(ok, BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
    win::InjectMouse(top, WM_LBUTTONUP, 190, 110, 0);
    driver.Pump();
    EXPECT_TRUE(g_commands.empty());
    // Disabled: nothing; the space key clicks the focused button.
    EnableWindow(ok, FALSE);
    driver.Click(ok);
    EXPECT_TRUE(g_commands.empty());
    EnableWindow(ok, TRUE);
    // Keys go to the focused window, so OK has to be enabled and focused before the space key can
    // click it.
    SetFocus(ok);
    driver.Key(VK_SPACE);
    EXPECT_EQ(g_commands, (std::vector<std::pair<int, int>>{{1, BN_CLICKED}}));
}

// The default-button handover: BM_SETSTYLE changes the type bits alone, and
// the black ring follows at the next paint.
TEST_F(ControlsTest, SetStyleHandsTheDefaultRingOver)
{
    HWND close = Make("Button", "Close", BS_PUSHBUTTON | WS_TABSTOP, 1, {10, 80, 85, 103});
    HWND remove = Make("Button", "Delete", BS_DEFPUSHBUTTON | WS_TABSTOP, 2, {100, 80, 175, 103});
    HWND other = Make("Button", "Other", BS_PUSHBUTTON, 3, {10, 10, 85, 33});
    // Keeps the focus off both watched buttons, so the ring they show follows from their style
    // alone.
    SetFocus(other);
    // Pixel (0, 0) is part of the outermost edge, where the ring is drawn. Each call takes a new
    // snapshot, so it sees the state after the latest style change.
    auto corner = [&](HWND button) { return driver.Snapshot(button).Rgba(0, 0); };
    // Snapshot pixels are ordered red, green, blue, alpha: zero colour with full alpha is opaque
    // black.
    const uint32_t black = 0x000000FFu;
    EXPECT_EQ(corner(remove), black);
    EXPECT_NE(corner(close), black);
    SendMessageA(remove, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    SendMessageA(close, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    // The mask takes in WS_TABSTOP and WS_CHILD to prove that they survive the change of type.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(close, GWL_STYLE)) & (BS_TYPEMASK | WS_TABSTOP | WS_CHILD),
              BS_DEFPUSHBUTTON | WS_TABSTOP | WS_CHILD);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(remove, GWL_STYLE)) & BS_TYPEMASK, BS_PUSHBUTTON);
    EXPECT_EQ(corner(close), black);
    EXPECT_NE(corner(remove), black);
}

// An icon resource is a real picture: LoadIconA finds it by module and id, a
// push button draws it centred over its face, blended by its alpha, in place
// of the caption; an unknown id stays a token that draws nothing.
TEST_F(ControlsTest, ButtonsDrawTheirIconResourceCentred)
{
    HINSTANCE module = reinterpret_cast<HINSTANCE>(0x7e57);
    // The icon's pixels have alpha in the top byte, while snapshots have it in the lowest, so
    // 0xFFC02030 here is looked for as 0xC02030FF below.
    std::vector<uint32_t> argb(4 * 4, 0xFFC02030);
    argb[0] = 0x00000000; // transparent top-left
    // Rows are four pixels long, so index 5 is column 1 of row 1.
    argb[5] = 0x80FFFFFF; // half white
    win::RegisterIconResource(module, 3010, 4, 4, argb);
    win::RegisterIconResource(module, 3011, 0, 4, argb);   // no size: nothing
    win::RegisterIconResource(module, 3012, 4, 4, {1, 2}); // short: nothing
    HICON icon = LoadIconA(module, MAKEINTRESOURCEA(3010));
    int w = 0, h = 0;
    ASSERT_NE(win::IconPixels(icon, &w, &h), nullptr);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 4);
    // LoadImageA is asked for 16 x 16 and still returns the handle of the 4 x 4 icon: the wanted
    // size makes no second picture.
    EXPECT_EQ(reinterpret_cast<HANDLE>(icon), LoadImageA(module, MAKEINTRESOURCEA(3010), IMAGE_ICON, 16, 16, 0));
    // 3011 was registered without a width, 3012 with two pixels where 4 x 4 needs sixteen, and
    // 3013 not at all. All three still load, but have no pixels.
    for (WORD other : {3011, 3012, 3013})
        EXPECT_EQ(win::IconPixels(LoadIconA(module, MAKEINTRESOURCEA(other)), nullptr, nullptr), nullptr) << other;
    EXPECT_EQ(win::IconPixels(LoadIconA(nullptr, MAKEINTRESOURCEA(3010)), nullptr, nullptr), nullptr)
        << "another module's id";

    HWND button = Make("Button", "Caption", BS_PUSHBUTTON, 5, {10, 10, 30, 30}); // 20 x 20
    // The answer is the image held before, and 0 means there was none.
    EXPECT_EQ(SendMessageA(button, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon)), 0);
    EXPECT_EQ(SendMessageA(button, BM_GETIMAGE, IMAGE_ICON, 0), reinterpret_cast<LRESULT>(icon));
    EXPECT_EQ(SendMessageA(button, BM_GETIMAGE, IMAGE_BITMAP, 0), 0);
    // The icon starts at (20 - 4) / 2 = 8 and covers 8 to 11 both ways. So (8, 8) is its
    // transparent corner, (9, 9) the half white pixel, (11, 11) its last one and (12, 12) the face
    // again.
    const testsupport::Image shot = driver.Snapshot(button);
    const uint32_t face = shot.Rgba(3, 3);
    EXPECT_EQ(shot.Rgba(8, 8), face) << "the transparent pixel shows the face";
    EXPECT_EQ(shot.Rgba(9, 8), 0xC02030FFu);
    EXPECT_EQ(shot.Rgba(11, 11), 0xC02030FFu);
    EXPECT_EQ(shot.Rgba(12, 12), face) << "the picture ends";
    const uint32_t half = shot.Rgba(9, 9);
    // The shift leaves the red channel. Half white over 0xC0 gives 192 + 63 * 128 / 255, about
    // 223, so anything above 0xC0 shows that blending took place.
    EXPECT_GT(half >> 24, 0xC0u) << "half white over the red";
    // No caption is drawn over the picture: the face beside it is plain.
    for (int y = 3; y < 17; ++y)
        for (int x : {3, 4, 5, 6, 7, 12, 13, 14, 15, 16}) EXPECT_EQ(shot.Rgba(x, y), face) << x << "," << y;
    // A null image gives the caption back.
    SendMessageA(button, BM_SETIMAGE, IMAGE_ICON, 0);
    // The same pixel that was solid red while the icon was set.
    EXPECT_NE(driver.Snapshot(button).Rgba(9, 8), 0xC02030FFu);
}

TEST_F(ControlsTest, EditsTypeDeleteKeepTheirLimitAndLetTheParentRewrite)
{
    HWND edit = Make("Edit", "", WS_TABSTOP, 30, {10, 10, 190, 30});
    driver.Click(edit);
    driver.Type("helo");
    // Puts the caret before the "o", so the next "l" goes into the middle of the word.
    driver.Key(VK_LEFT);
    driver.Type("l");
    char text[32];
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, "hello");
    driver.Key(VK_END);
    driver.Type("\b");
    driver.Key(VK_HOME);
    driver.Key(VK_DELETE);
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, "ell");
    size_t changes = 0;
    // Filters by id and code, because the focus notice from the click is in the list as well.
    for (auto& c : g_commands) changes += c.first == 30 && c.second == EN_CHANGE;
    // Four letters, the inserted one, the backspace and the delete make seven. Left, End and Home
    // move the caret only and report no change.
    EXPECT_EQ(changes, 7u);
    EXPECT_EQ(g_commands.front(), (std::pair<int, int>{30, EN_SETFOCUS}));

    SendMessageA(edit, EM_LIMITTEXT, 5, 0);
    // From 0 to -1 selects the whole text, so "a" replaces "ell", "b" to "e" fill the five places
    // and "f" and "g" are dropped.
    SendMessageA(edit, EM_SETSEL, 0, -1);
    driver.Type("abcdefg");
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, "abcde") << "typing over the selection, cut at the limit";

    // The parent rewrites the text on EN_CHANGE and sets the caret: its word stands.
    g_upperCase = true;
    SetWindowTextA(edit, "");
    // A limit of 0 lifts the five-character one set above.
    SendMessageA(edit, EM_LIMITTEXT, 0, 0);
    // After "a" the parent writes "A" and puts the caret back at 1, so "b" lands behind it. With
    // the caret left at the start, the result would be "BA".
    driver.Type("ab");
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, "AB");
    DWORD start = 0, end = 0;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(end, 2u);

    // Number-only edits drop other characters; read-only ones take none.
    HWND number = Make("Edit", "", ES_NUMBER, 31, {10, 40, 100, 60});
    SetFocus(number);
    driver.Type("1a2");
    GetWindowTextA(number, text, sizeof text);
    EXPECT_STREQ(text, "12");
    SendMessageA(number, EM_SETREADONLY, TRUE, 0);
    driver.Type("3");
    GetWindowTextA(number, text, sizeof text);
    EXPECT_STREQ(text, "12");
}

TEST_F(ControlsTest, MessageBoxesAreAnsweredThroughTheDriverEvenNested)
{
    std::vector<int> inner;
    // One handler serves both boxes and tells them apart by title. MessageBoxA for the inner box
    // is called while the handler is still running for the outer one, so the handler is entered a
    // second time before its first run ends.
    driver.OnModal([&](HWND box) {
        char title[64];
        GetWindowTextA(box, title, sizeof title);
        if (std::string(title) == "Outer") {
            EXPECT_FALSE(IsWindowEnabled(dialog)) << "the owner waits";
            // Returns only when the nested run of the handler has answered the inner box; the
            // outer box is cancelled after that. The outer box is the owner here.
            inner.push_back(MessageBoxA(box, "Sure?", "Inner", MB_YESNO | MB_ICONQUESTION));
            driver.Click(driver.Find(box, IDCANCEL));
        } else {
            HWND text = driver.Find(box, IDC_MESSAGE_TEXT);
            char body[64];
            GetWindowTextA(text, body, sizeof body);
            EXPECT_STREQ(body, "Sure?");
            driver.Key(VK_ESCAPE);
        }
    });
    EXPECT_EQ(MessageBoxA(dialog, "Log in failed.", "Outer", MB_OKCANCEL | MB_ICONEXCLAMATION), IDCANCEL);
    EXPECT_EQ(inner, std::vector<int>{IDNO}) << "Escape on Yes/No answers No";
    EXPECT_TRUE(IsWindowEnabled(dialog));
    // Titles are listed in order of opening, not of closing.
    EXPECT_EQ(driver.ModalTitles(), (std::vector<std::string>{"Outer", "Inner"}));

    // Return without any focus change presses the box's default button, which is OK here.
    driver.OnModal([&](HWND) { driver.Key(VK_RETURN); });
    EXPECT_EQ(MessageBoxA(nullptr, "Done", "Plain", MB_OK), IDOK);
    // Tab moves the focus to the next button, Shift+Tab back; Return presses the focused one.
    driver.OnModal([&](HWND) {
        driver.Key(VK_TAB);
        driver.Key(VK_TAB);
        // Shift is pressed and released by separate calls, because driver.Key sends a whole
        // keystroke and Shift has to stay down around the Tab.
        win::InjectKey(VK_SHIFT, true);
        driver.Key(VK_TAB);
        // The lParam of a key release: the two top bits say that the key was down and is now going
        // up, and the low 1 is the repeat count.
        win::InjectKey(VK_SHIFT, false, static_cast<LPARAM>(0xC0000001u));
        driver.Key(VK_RETURN);
    });
    // The focus runs from Yes to No to Cancel and one back to No, which Return then presses.
    EXPECT_EQ(MessageBoxA(nullptr, "Save?", "Tabbed", MB_YESNOCANCEL), IDNO);
    EXPECT_EQ(FindWindowA("#32770", nullptr), nullptr) << "the box is gone afterwards";
}

// The box's text comes back and the button given is pressed, OK where the
// box has no such button.
TEST_F(ControlsTest, AnAnsweredMessageBoxGivesItsTextAndTakesTheButtonOrOk)
{
    struct Case {
        UINT style;
        int button, result;
    } cases[] = {{MB_YESNO, IDNO, IDNO}, {MB_YESNO, IDYES, IDYES}, {MB_OK, IDYES, IDOK}, {MB_OKCANCEL, IDCANCEL, IDCANCEL}};
    for (const Case& c : cases) {
        // Fresh for each case, so a text left by an earlier box cannot satisfy the check.
        std::string text;
        // Must be set before MessageBoxA is called, which does not return until the box is
        // answered; text is therefore filled by the time it is compared.
        driver.OnModal([&](HWND box) { text = ui::AnswerMessageBox(box, c.button); });
        EXPECT_EQ(MessageBoxA(dialog, "Remove bob?", "Friends", c.style), c.result) << c.style << " " << c.button;
        EXPECT_EQ(text, "Remove bob?");
    }
}

TEST_F(ControlsTest, ADialogWithItsControlsMatchesTheGolden)
{
    // Has to live until the snapshot is taken, since the statics ask for it at each paint.
    g_staticBrush = CreateSolidBrush(RGB(0, 64, 128));
    Make("Static", "User name:", SS_LEFT, 10, {8, 8, 80, 24});
    HWND edit = Make("Edit", "player", 0, 11, {84, 6, 192, 26});
    Make("Button", "&Remember me", BS_AUTOCHECKBOX, 12, {8, 34, 150, 50});
    Make("Button", "OK", BS_DEFPUSHBUTTON, 1, {30, 86, 105, 109});
    Make("Button", "Cancel", 0, 2, {112, 86, 187, 109});
    driver.Click(driver.Find(dialog, 12));
    // The click on the check box took the focus there; it is moved to the edit, so the picture has
    // the box ticked and the focus in the edit.
    SetFocus(edit);
    // Places the caret behind the last of the six letters of "player" with nothing selected, so
    // the picture does not depend on where it stood before.
    SendMessageA(edit, EM_SETSEL, 6, 6);
    const testsupport::Image image = driver.Snapshot(dialog);
    EXPECT_EQ(image.width, 200u);
    EXPECT_TRUE(testsupport::MatchesGolden(image, kGolden + "/dialog_controls.png", 0));
    DeleteObject(g_staticBrush);
    // Cleared at once, because TearDown still pumps messages and DialogProc would otherwise hand
    // out a deleted brush.
    g_staticBrush = nullptr;
}

} // namespace

namespace {
// A key-down the dialog manager is shown, as a message loop would show it.
BOOL DialogKey(HWND dialog, UINT vk)
{
    MSG m{};
    // The message is addressed to whichever control has the focus at the moment of the call, so
    // each test step must set the focus before it sends a key.
    m.hwnd = GetFocus();
    m.message = WM_KEYDOWN;
    m.wParam = vk;
    // TRUE means that the dialog manager has used up the key; FALSE leaves it to the caller to
    // dispatch.
    return IsDialogMessageA(dialog, &m);
}
} // namespace

// Tab and Shift+Tab go round the visible, enabled tab stops in child order
// (an edit reached so has its text selected); Return presses the focused
// push button or else the default one; Escape presses Cancel; a multi-line
// edit with ES_WANTRETURN keeps Return.
TEST_F(ControlsTest, TheDialogManagerMovesTheFocusAndPressesTheButtons)
{
    // The controls are created in the order in which Tab is to visit them. Only name, OK, Cancel
    // and notes can be stops: the second edit is disabled, the third control gets hidden, and the
    // static has no WS_TABSTOP.
    HWND name = Make("Edit", "alice", WS_TABSTOP, 10, {10, 10, 100, 26});
    Make("Edit", "", WS_TABSTOP | WS_DISABLED, 11, {10, 30, 100, 46});
    HWND hidden = Make("Button", "Hidden", WS_TABSTOP, 12, {10, 50, 100, 66});
    ShowWindow(hidden, SW_HIDE);
    Make("Static", "label", 0, 13, {110, 10, 190, 26});
    HWND ok = Make("Button", "OK", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, {10, 80, 85, 103});
    HWND cancel = Make("Button", "Cancel", WS_TABSTOP, IDCANCEL, {100, 80, 175, 103});
    HWND notes = Make("Edit", "", WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN, 14, {110, 30, 190, 70});
    driver.Pump();
    SetFocus(name);
    EXPECT_TRUE(DialogKey(dialog, VK_TAB));
    EXPECT_EQ(GetFocus(), ok) << "the disabled edit and the hidden button are passed";
    EXPECT_TRUE(DialogKey(dialog, VK_TAB));
    EXPECT_EQ(GetFocus(), cancel);
    EXPECT_TRUE(DialogKey(dialog, VK_TAB));
    EXPECT_EQ(GetFocus(), notes);
    EXPECT_TRUE(DialogKey(dialog, VK_TAB));
    EXPECT_EQ(GetFocus(), name) << "round from the last";
    // Start values that neither expected result has, so a call that wrote nothing would be
    // noticed.
    DWORD start = 9, end = 9;
    SendMessageA(name, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 5u) << "its text selected";
    // Changes only the key state that the dialog manager consults, without sending a key message.
    // It has to be undone, or the later keys would be taken as shifted.
    win::SetKeyDown(VK_SHIFT, true);
    EXPECT_TRUE(DialogKey(dialog, VK_TAB));
    EXPECT_EQ(GetFocus(), notes) << "Shift+Tab goes back";
    win::SetKeyDown(VK_SHIFT, false);

    // Drops the focus notices gathered so far; the focus is on notes at this point, which the next
    // check needs.
    g_commands.clear();
    EXPECT_FALSE(DialogKey(dialog, VK_RETURN)) << "the multi-line edit keeps Return";
    SetFocus(name);
    EXPECT_TRUE(DialogKey(dialog, VK_RETURN));
    SetFocus(cancel);
    EXPECT_TRUE(DialogKey(dialog, VK_RETURN));
    SetFocus(name);
    EXPECT_TRUE(DialogKey(dialog, VK_ESCAPE));
    EnableWindow(cancel, FALSE);
    EXPECT_TRUE(DialogKey(dialog, VK_ESCAPE)) << "taken, but a disabled Cancel is not pressed";
    std::vector<int> pressed;
    for (auto [id, code] : g_commands)
        if (code == BN_CLICKED) pressed.push_back(id);
    // Return in name presses the default OK, Return on Cancel presses Cancel, and Escape presses
    // Cancel again. Return in notes and Escape with Cancel disabled add nothing.
    EXPECT_EQ(pressed, (std::vector<int>{IDOK, IDCANCEL, IDCANCEL}));
    EXPECT_FALSE(DialogKey(dialog, 'A')) << "other keys are the caller's";
}

// The keys of an edit box as the window driver types them (the key-down,
// then the character TranslateMessage makes of it).
TEST_F(ControlsTest, EditKeysCorrectSelectAndCarryTextAcrossTheClipboard)
{
    HWND edit = Make("Edit", "", WS_TABSTOP, 10, {10, 10, 150, 26});
    HWND other = Make("Edit", "", WS_TABSTOP, 11, {10, 30, 150, 46});
    HWND secret = Make("Edit", "", WS_TABSTOP | ES_PASSWORD, 12, {10, 50, 150, 66});
    driver.Pump();
    auto text = [](HWND h) {
        char t[64] = "";
        GetWindowTextA(h, t, sizeof t);
        return std::string(t);
    };
    // Ctrl is pumped through before the letter is sent, so that it already counts as held when the
    // edit sees the letter, and is released afterwards so that later typing is plain.
    auto ctrl = [&](UINT vk) {
        win::InjectKey(VK_CONTROL, true);
        driver.Pump();
        driver.Key(vk);
        win::InjectKey(VK_CONTROL, false, static_cast<LPARAM>(0xC0000001u));
        driver.Pump();
    };
    auto shift = [&](UINT vk) {
        win::InjectKey(VK_SHIFT, true);
        driver.Pump();
        driver.Key(vk);
        win::InjectKey(VK_SHIFT, false, static_cast<LPARAM>(0xC0000001u));
        driver.Pump();
    };
    SetFocus(edit);
    driver.Type("alicex");
    driver.Key(VK_BACK);
    EXPECT_EQ(text(edit), "alice");
    driver.Key(VK_HOME);
    driver.Key(VK_DELETE);
    EXPECT_EQ(text(edit), "lice");
    driver.Key(VK_END);
    // Two steps back from the end of "lice" select "ce", which the typed X replaces.
    shift(VK_LEFT);
    shift(VK_LEFT);
    driver.Type("X");
    EXPECT_EQ(text(edit), "liX") << "Shift+Left selects, typing replaces the selection";
    // Copying leaves the text selected, so typing "bob" replaces it while "liX" stays on the
    // clipboard.
    ctrl('A');
    ctrl('C');
    driver.Type("bob");
    EXPECT_EQ(text(edit), "bob");
    // The caret now stands between "bo" and "b", so the paste gives "bo" + "liX" + "b".
    driver.Key(VK_LEFT);
    ctrl('V');
    EXPECT_EQ(text(edit), "boliXb");
    ctrl('A');
    // Cutting empties the edit and puts "boliXb" on the clipboard, which the next two pastes use.
    ctrl('X');
    EXPECT_EQ(text(edit), "");
    driver.Key(VK_TAB); // no dialog manager here: the edit moves the focus itself
    EXPECT_EQ(GetFocus(), other);
    ctrl('V');
    EXPECT_EQ(text(other), "boliXb");
    SetFocus(secret);
    driver.Type("pw");
    ctrl('A');
    // If this copied anything, the clipboard would hold "pw" and the paste below would replace the
    // other edit's text with it.
    ctrl('C');
    SetFocus(other);
    ctrl('A');
    ctrl('V');
    EXPECT_EQ(text(other), "boliXb") << "nothing is copied out of a password box";
    win::InjectKey(VK_SHIFT, true);
    driver.Pump();
    driver.Key(VK_TAB);
    win::InjectKey(VK_SHIFT, false, static_cast<LPARAM>(0xC0000001u));
    driver.Pump();
    EXPECT_EQ(GetFocus(), edit) << "Shift+Tab";
}
