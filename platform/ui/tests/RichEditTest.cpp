/*
 * Drives a RichEdit20A control through window messages and simulated input, and checks its text,
 * formats, links, wrapping and notifications. Each test gets a fresh parent window with one edit
 * control in it. What the control sends to its parent arrives in ParentProc, which records it in
 * the global g_log and answers as the test has set there. Tests therefore set the event mask and
 * the answers first, then act, then compare the log. The last test compares a picture of the
 * control with a stored one.
 */
#include "ui/RichEdit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "GoldenImage.h"
#include "testsupport/WindowDriver.h"
#include "CorvaneBuildPaths.h"

namespace {

const std::string kGolden = CORVANE_UI_GOLDEN_DIR;

// Shared between the tests and the window procedure, which is a plain function and has no access
// to the fixture. SetUp replaces it, so nothing recorded in one test is seen by the next.
struct Log {
    std::vector<std::pair<int, int>> commands; // (id, code)
    std::vector<std::pair<UINT, CHARRANGE>> links;
    LRESULT linkAnswer = 0;
    std::vector<std::pair<UINT, WPARAM>> filtered; // EN_MSGFILTER: message, key
    WPARAM takeKey = 0;                            // the key the parent takes
};
Log g_log;

LRESULT ParentProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    switch (m) {
    case WM_COMMAND: g_log.commands.push_back({LOWORD(wp), HIWORD(wp)}); return 0;
    case WM_NOTIFY: {
        // Both notification structures begin with an NMHDR, so the code can be read first and the
        // pointer cast to the fuller type only once the code is known.
        auto* hdr = reinterpret_cast<NMHDR*>(lp);
        if (hdr->code == EN_MSGFILTER) {
            auto* f = reinterpret_cast<MSGFILTER*>(lp);
            g_log.filtered.push_back({f->msg, f->wParam});
            // A nonzero answer tells the control that the parent has dealt with the message, and
            // the control then drops it.
            return f->wParam == g_log.takeKey ? 1 : 0;
        }
        if (hdr->code != EN_LINK) return 0;
        auto* en = reinterpret_cast<ENLINK*>(lp);
        // Moves over a link are reported too. They are left out of the log so that one click on a
        // link gives exactly two entries, the press and the release.
        if (en->msg != WM_MOUSEMOVE) g_log.links.push_back({en->msg, en->chrg});
        return g_log.linkAnswer;
    }
    default: return DefWindowProcA(h, m, wp, lp);
    }
}

// The mask names the fields that count, and the rest are ignored. Bold therefore needs CFM_BOLD in
// the mask and CFE_BOLD in the effects. Heights are in twips, a twentieth of a point, so 200 is 10
// points.
CHARFORMATA Format(DWORD mask, DWORD effects, COLORREF colour = 0, LONG twips = 0, const char* face = nullptr)
{
    CHARFORMATA cf;
    cf.dwMask = mask;
    cf.dwEffects = effects;
    cf.crTextColor = colour;
    cf.yHeight = twips;
    if (face) std::strncpy(cf.szFaceName, face, LF_FACESIZE - 1);
    return cf;
}

class RichEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order matters: the control's class and the parent's class must be registered before
        // a window of either is created, and the parent must exist before Make can put a child in
        // it.
        ui::RegisterControlClasses();
        WNDCLASSEXA wc;
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = "RichEditTestParent";
        RegisterClassExA(&wc);
        g_log = Log();
        parent = CreateWindowExA(0, "RichEditTestParent", "P", WS_POPUP | WS_VISIBLE, 0, 0, 320, 120, nullptr,
                                 nullptr, nullptr, nullptr);
        edit = Make(ES_MULTILINE | ES_WANTRETURN, 27);
    }
    void TearDown() override
    {
        // Destroying the parent destroys its children as well, including controls made within a
        // test. The class is unregistered last, because that fails while a window of the class
        // still exists.
        DestroyWindow(parent);
        driver.Pump();
        UnregisterClassA("RichEditTestParent", nullptr);
    }
    HWND Make(DWORD style, int id, RECT r = {4, 4, 164, 80})
    {
        // For a child window the menu argument carries the control's id, which comes back in the
        // low word of WM_COMMAND. The rectangle holds edges, so the default one makes a control
        // 160 wide and 76 high.
        return CreateWindowExA(0, "RichEdit20A", "", WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                               r.bottom - r.top, parent, reinterpret_cast<void*>(static_cast<uintptr_t>(id)), nullptr,
                               nullptr);
    }
    std::string Text(HWND h)
    {
        // At most 511 characters and the terminator fit, so a longer text comes back cut.
        char buffer[512];
        GetWindowTextA(h, buffer, sizeof buffer);
        return buffer;
    }
    void Append(HWND h, const char* text, const CHARFORMATA* cf = nullptr)
    {
        // The caret has to reach the end before the format is set. With an empty selection the
        // format applies to what is put in next, so it must also come before the text.
        SendMessageA(h, EM_SETSEL, static_cast<WPARAM>(-1), -1);
        SendMessageA(h, EM_SETSEL, static_cast<WPARAM>(GetWindowTextLengthA(h)), -1);
        if (cf) SendMessageA(h, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(cf));
        SendMessageA(h, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text));
    }
    testsupport::WindowDriver driver;
    HWND parent = nullptr, edit = nullptr;
};

TEST_F(RichEditTest, FormatsFollowTheTextPutIn)
{
    const CHARFORMATA red = Format(CFM_COLOR | CFM_BOLD, CFE_BOLD, RGB(200, 0, 0));
    Append(edit, "plain ");
    Append(edit, "red\r\nbold", &red);
    Append(edit, " more"); // takes the format of the character before it
    EXPECT_EQ(Text(edit), "plain red\nbold more") << "line breaks are kept as \\n";

    CHARFORMATA got;
    // The text now runs: "plain " from 0 to 6, "red" to 9, one line break to 10, "bold" to 14 and
    // " more" to 19. The break counts as one character although it was put in as two.
    SendMessageA(edit, EM_SETSEL, 6, 9);
    EXPECT_EQ(SendMessageA(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&got)) & CFM_COLOR,
              static_cast<LRESULT>(CFM_COLOR));
    EXPECT_EQ(got.crTextColor, RGB(200, 0, 0));
    EXPECT_EQ(got.dwEffects & CFE_BOLD, CFE_BOLD);
    SendMessageA(edit, EM_SETSEL, 0, 9); // plain and red: colour and boldness differ
    const LRESULT mask = SendMessageA(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&got));
    // A bit missing from the returned mask means that the selection is mixed in that respect. The
    // face is the same throughout, so its bit stays.
    EXPECT_EQ(mask & (CFM_COLOR | CFM_BOLD), 0);
    EXPECT_EQ(mask & CFM_FACE, static_cast<LRESULT>(CFM_FACE));
    SendMessageA(edit, EM_SETSEL, 0, 0);
    SendMessageA(edit, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&got));
    EXPECT_GT(got.yHeight, 0) << "the dialog font's size in twips";
    EXPECT_STRNE(got.szFaceName, "");

    // SCF_ALL reaches every character; a text set from outside starts plain.
    const CHARFORMATA size = Format(CFM_SIZE | CFM_FACE, 0, 0, 200, "DejaVu Serif");
    SendMessageA(edit, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&size));
    // Characters 15 to 18 lie in "more", which took its red from the text before it. SCF_ALL was
    // given only size and face, so the colour must still be there.
    SendMessageA(edit, EM_SETSEL, 15, 18);
    SendMessageA(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&got));
    EXPECT_EQ(got.yHeight, 200);
    EXPECT_STREQ(got.szFaceName, "DejaVu Serif");
    EXPECT_EQ(got.crTextColor, RGB(200, 0, 0));
    SetWindowTextA(edit, "a\r\nb");
    EXPECT_EQ(Text(edit), "a\nb");
    EXPECT_EQ(SendMessageA(edit, EM_GETLINECOUNT, 0, 0), 2);
    SendMessageA(edit, EM_SETSEL, 0, -1);
    EXPECT_EQ(SendMessageA(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&got)) & CFM_COLOR,
              static_cast<LRESULT>(CFM_COLOR));
    EXPECT_NE(got.dwEffects & CFE_AUTOCOLOR, 0u);

    // The limit cuts what is put in.
    SendMessageA(edit, EM_EXLIMITTEXT, 0, 6);
    Append(edit, "12345");
    EXPECT_EQ(Text(edit), "a\nb123");
    TEXTRANGEA range;
    char buffer[8];
    // An end of -1 means the end of the text. From position 2 that is "b123", 4 characters, and
    // with its terminator it takes 5 of the buffer's 8 bytes.
    range.chrg = CHARRANGE{2, -1};
    range.lpstrText = buffer;
    EXPECT_EQ(SendMessageA(edit, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range)), 4);
    EXPECT_STREQ(buffer, "b123");
}

TEST_F(RichEditTest, AFaceComesBackTerminatedWhateverTheFieldHeld)
{
    // A face that fills the whole field, with no terminator of its own.
    CHARFORMATA full = Format(CFM_FACE, 0);
    std::memset(full.szFaceName, 'F', sizeof full.szFaceName);
    Append(edit, "text", &full);
    // The first round reads back the face that fills all 32 bytes and expects 31 characters of it.
    // The second sets a short face over the whole text and expects it unchanged.
    for (const std::string& face : {std::string(LF_FACESIZE, 'F'), std::string("Short")}) {
        SCOPED_TRACE(face.size());
        if (face.size() < LF_FACESIZE) {
            const CHARFORMATA shorter = Format(CFM_FACE, 0, 0, 0, face.c_str());
            SendMessageA(edit, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&shorter));
        }
        CHARFORMATA got;
        std::memset(got.szFaceName, 'x', sizeof got.szFaceName); // a caller's field that was never cleared
        SendMessageA(edit, EM_SETSEL, 0, 4);
        SendMessageA(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&got));
        // This must stop the test on failure, because the next line reads the field as a C string
        // and would run past its end without a terminator.
        ASSERT_EQ(got.szFaceName[LF_FACESIZE - 1], '\0');
        EXPECT_EQ(std::string(got.szFaceName), face.substr(0, LF_FACESIZE - 1));
    }
}

TEST_F(RichEditTest, TypingNotifiesOnlyWhenAskedAndReadOnlyRefuses)
{
    // Typed keys name no window, so the control has to have the focus first.
    SetFocus(edit);
    driver.Type("ab");
    EXPECT_TRUE(std::none_of(g_log.commands.begin(), g_log.commands.end(),
                             [](auto& c) { return c.second == EN_CHANGE; }))
        << "no EN_CHANGE without ENM_CHANGE";
    SendMessageA(edit, EM_SETEVENTMASK, 0, ENM_CHANGE);
    g_log.commands.clear();
    // The c and the Enter give "abc" and a line break. The left arrow puts the caret before the
    // break, and backspace then removes the c. That makes three changes of the text and three
    // notifications, as moving the caret sends none.
    driver.Type("c\r");
    driver.Key(VK_LEFT);
    driver.Key(VK_BACK); // its key gives the character 8
    EXPECT_EQ(Text(edit), "ab\n");
    EXPECT_EQ(g_log.commands, (std::vector<std::pair<int, int>>{{27, EN_CHANGE}, {27, EN_CHANGE}, {27, EN_CHANGE}}));
    SendMessageA(edit, EM_SETREADONLY, TRUE, 0);
    driver.Type("x");
    EXPECT_EQ(Text(edit), "ab\n");
    // Enter belongs to the dialog without ES_WANTRETURN.
    HWND line = Make(0, 28, {4, 84, 164, 100});
    // This control is made without ES_WANTRETURN, so the Enter between q and w leaves no trace in
    // its text.
    SetFocus(line);
    driver.Type("q\rw");
    EXPECT_EQ(Text(line), "qw");
}

// With ENM_KEYEVENTS each key message goes to the parent first; a key it
// takes never reaches the text.
TEST_F(RichEditTest, KeyEventsAreFilteredByTheParentWhenAsked)
{
    SetFocus(edit);
    g_log.filtered.clear();
    g_log.takeKey = 'x';
    driver.Type("ax");
    EXPECT_TRUE(g_log.filtered.empty()) << "not asked";
    EXPECT_EQ(Text(edit), "ax");
    // From here the parent takes x: the b goes in and the second x does not. The first x was typed
    // before filtering was asked for, so it stays in the text.
    SendMessageA(edit, EM_SETEVENTMASK, 0, ENM_KEYEVENTS);
    driver.Type("bx");
    driver.Key(VK_LEFT);
    EXPECT_EQ(Text(edit), "axb") << "the taken x stays out";
    using Seen = std::vector<std::pair<UINT, WPARAM>>;
    // Type appears here as WM_CHAR alone, while Key gives a press and a release. The refused x is
    // listed too, since the parent sees a message before it decides.
    EXPECT_EQ(g_log.filtered, (Seen{{WM_CHAR, 'b'}, {WM_CHAR, 'x'}, {WM_KEYDOWN, VK_LEFT}, {WM_KEYUP, VK_LEFT}}));
    g_log.takeKey = 0;
    // Mouse buttons only when asked for them; keys then no more.
    SendMessageA(edit, EM_SETEVENTMASK, 0, ENM_MOUSEEVENTS);
    g_log.filtered.clear();
    driver.Click(edit);
    driver.Type("c");
    EXPECT_EQ(g_log.filtered, (Seen{{WM_LBUTTONDOWN, MK_LBUTTON}, {WM_LBUTTONUP, 0}}));
    SendMessageA(edit, EM_SETEVENTMASK, 0, 0);
}

TEST_F(RichEditTest, LinksAreFoundAndReportedToTheParent)
{
    DestroyWindow(edit);
    // The fixture's control is multiline, so it is replaced. On a single line a character's x
    // position follows from the width of the text before it.
    edit = Make(0, 27, {2, 4, 318, 24}); // one line: nothing wraps
    SendMessageA(edit, EM_SETEVENTMASK, 0, ENM_LINK);
    SendMessageA(edit, EM_AUTOURLDETECT, TRUE, 0);
    EXPECT_TRUE(SendMessageA(edit, EM_GETAUTOURLDETECT, 0, 0));
    Append(edit, "see http://x.example/a?b=1, or (www.y.example).");
    // Click on the first link's middle: the character ranges of the two links.
    struct Case {
        const char* what;
        LONG min, max;
    };
    // The ranges show where a link ends: the first stops at 26, before the comma, and the second
    // covers 32 to 45, leaving out both brackets.
    const Case cases[] = {{"http://x.example/a?b=1", 4, 26}, {"www.y.example", 32, 45}};
    HDC dc = GetDC(nullptr);
    // The measured widths match what is on screen only if this is the font the control draws with.
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    for (const Case& c : cases) {
        g_log.links.clear();
        SIZE before;
        // Measures the c.min characters before the link: 4 for the first, and for the second all
        // 32 of this string. The click then lands a few pixels further on, near the link's start.
        GetTextExtentPoint32A(dc, "see http://x.example/a?b=1, or (", c.min, &before);
        driver.ClickAt(edit, 1 + before.cx + 3, 6);
        // Stops here on a wrong count, since the checks below index both entries.
        ASSERT_EQ(g_log.links.size(), 2u) << c.what;
        EXPECT_EQ(g_log.links[0].first, WM_LBUTTONDOWN);
        EXPECT_EQ(g_log.links[1].first, WM_LBUTTONUP);
        EXPECT_EQ(g_log.links[0].second.cpMin, c.min) << c.what;
        EXPECT_EQ(g_log.links[0].second.cpMax, c.max) << c.what;
    }
    ReleaseDC(nullptr, dc);
    // A parent that takes the press keeps the focus where it was.
    SetFocus(parent);
    g_log.linkAnswer = 1;
    // Here x = 40 falls in the first link. The parent now answers 1 to the press, so the control
    // must not go on to take the focus.
    driver.ClickAt(edit, 40, 6);
    EXPECT_EQ(GetFocus(), parent);
    // Plain text is not a link; without ENM_LINK nothing is sent.
    g_log.links.clear();
    driver.ClickAt(edit, 3, 6);
    EXPECT_TRUE(g_log.links.empty());
    SendMessageA(edit, EM_SETEVENTMASK, 0, 0);
    driver.ClickAt(edit, 40, 6);
    EXPECT_TRUE(g_log.links.empty());
}

TEST_F(RichEditTest, LongTextWrapsAndScrollsToTheCaret)
{
    const std::string paragraph = "a line of words that wraps round\n";
    // Each paragraph ends in a line break, so 12 of them at two lines each make 24, and the empty
    // line after the last break is the 25th.
    for (int i = 0; i < 12; ++i) Append(edit, paragraph.c_str());
    const LRESULT lines = SendMessageA(edit, EM_GETLINECOUNT, 0, 0);
    EXPECT_EQ(lines, 25) << "each paragraph wraps once, and the empty last line";
    EXPECT_GT(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0) << "scrolled to the caret at the end";
    // Asks for far more lines than there are; the scroll has to stop at the first line.
    SendMessageA(edit, EM_LINESCROLL, 0, -1000);
    EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    const auto second = static_cast<size_t>(SendMessageA(edit, EM_LINEINDEX, 1, 0));
    // Both bounds are asserted because the value is used as an index into the paragraph just
    // below.
    ASSERT_GT(second, 0u);
    ASSERT_LT(second, paragraph.size());
    EXPECT_EQ(paragraph[second - 1], ' ') << "broken after a space";
    EXPECT_EQ(SendMessageA(edit, EM_LINEFROMCHAR, paragraph.size(), 0), 2);
}

// Edits lay out only the paragraphs they touch: after each edit of the
// table the lines (their starts, the first visible one) and the links are
// what laying the whole text out again gives.
TEST_F(RichEditTest, EditsLayOutAsTheWholeTextWould)
{
    SendMessageA(edit, EM_SETEVENTMASK, 0, ENM_LINK);
    SendMessageA(edit, EM_AUTOURLDETECT, TRUE, 0);
    const CHARFORMATA big = Format(CFM_SIZE, 0, 0, 400);
    const CHARFORMATA bold = Format(CFM_BOLD, CFE_BOLD);
    struct Edit {
        const char* what;
        LONG from, to; // the selection replaced (-1: the end)
        const char* with;
        const CHARFORMATA* format;
    };
    // The rows build on each other, so changing or moving one shifts the positions in those after
    // it. The first paragraph, for example, has 42 characters, so cutting 0 to 42 leaves its line
    // break and the text then starts with an empty line.
    const Edit edits[] = {
        {"append a wrapping line", -1, -1, "a line of words that wraps round and round", nullptr},
        {"append a link", -1, -1, "\nsee http://x.example/a now", nullptr},
        {"append an empty line", -1, -1, "\n", nullptr},
        {"append in a taller font", -1, -1, "\nbig words here", &big},
        {"append bold after a break", -1, -1, "\nbold www.y.example words", &bold},
        {"cut the first paragraph", 0, 42, "", nullptr},
        {"cut up to the middle of a line", 0, 10, "", nullptr},
        {"join two paragraphs", 14, 15, " ", nullptr},
        {"insert a break mid-line", 5, 5, "\n", nullptr},
        {"replace across paragraphs", 3, 30, "x http://z.example y\n\nz", nullptr},
        {"put in at the very start", 0, 0, "first ", &big},
        {"cut everything", 0, -1, "", nullptr},
        {"into the empty text", -1, -1, "again", nullptr},
    };
    for (const Edit& e : edits) {
        const LONG length = GetWindowTextLengthA(edit);
        // Negative positions are replaced by the current length, read afresh for each row because
        // the row before has changed it.
        SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(e.from < 0 ? length : e.from), e.to < 0 ? length : e.to);
        if (e.format) SendMessageA(edit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(e.format));
        SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(e.with));
        auto read = [&] {
            // The first entry is the first visible line, followed by the start of each line.
            // Comparing two such lists thus compares the scroll, the number of lines and where
            // each one breaks.
            std::vector<LRESULT> v{SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0)};
            const LRESULT lines = SendMessageA(edit, EM_GETLINECOUNT, 0, 0);
            for (LRESULT l = 0; l < lines; ++l) v.push_back(SendMessageA(edit, EM_LINEINDEX, static_cast<WPARAM>(l), 0));
            return v;
        };
        const std::vector<LRESULT> edited = read();
        // A click on each character: the link it lies in, if any.
        auto links = [&] {
            std::vector<std::pair<LONG, LONG>> found;
            // The grid has 9 rows of 27 clicks. They move the caret, which does not disturb the
            // next row of the table, as it sets its own selection.
            for (int y = 6; y < 76; y += 8)
                for (int x = 3; x < 160; x += 6) {
                    // Cleared before each click so that the loop below sees only what this one
                    // reported.
                    g_log.links.clear();
                    driver.ClickAt(edit, x, y);
                    for (const auto& [message, range] : g_log.links)
                        if (message == WM_LBUTTONDOWN) found.push_back({range.cpMin, range.cpMax});
                }
            return found;
        };
        // The links are gathered before the font is set, while the layout is still the one the
        // edit produced.
        const auto editedLinks = links();
        const LRESULT first = edited[0];
        // The same font again lays the whole text out; the scroll stays.
        SendMessageA(edit, WM_SETFONT, static_cast<WPARAM>(SendMessageA(edit, WM_GETFONT, 0, 0)), FALSE);
        // Scrolls by the difference to the line that was first before, so that both readings and
        // both rounds of clicks look at the same part of the text.
        SendMessageA(edit, EM_LINESCROLL, 0, first - SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0));
        EXPECT_EQ(read(), edited) << e.what;
        EXPECT_EQ(links(), editedLinks) << e.what;
    }
}

TEST_F(RichEditTest, ChatLogLooksRight)
{
    SendMessageA(edit, EM_SETBKGNDCOLOR, 0, RGB(16, 24, 48));
    SendMessageA(edit, EM_AUTOURLDETECT, TRUE, 0);
    const CHARFORMATA others = Format(CFM_COLOR | CFM_SIZE | CFM_FACE, 0, RGB(255, 255, 255), 200, "DejaVu Sans");
    const CHARFORMATA own = Format(CFM_COLOR | CFM_SIZE | CFM_FACE, 0, RGB(255, 255, 0), 200, "DejaVu Sans");
    // Size and face are not in this mask, so the last message keeps those of the text before it
    // and differs only in colour and boldness.
    const CHARFORMATA staff = Format(CFM_COLOR | CFM_BOLD, CFE_BOLD, RGB(120, 220, 120));
    Append(edit, "bob: hello there\n", &others);
    Append(edit, "me: hi, see www.example.com\n", &own);
    Append(edit, "staff: be nice", &staff);
    // No event mask was set in this test, so here the detected web address can show only in how it
    // is drawn.
    EXPECT_TRUE(testsupport::MatchesGolden(driver.Snapshot(edit), kGolden + "/richedit_chat.png", 0));
}

} // namespace
