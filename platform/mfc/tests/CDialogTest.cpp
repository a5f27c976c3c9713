/*
 * Takes dialogs built from registered templates through their life: created modeless or run
 * modally, sent messages and keys, then closed. A template has to be registered under the same
 * module handle the dialog is constructed with before that dialog can get a window. The modeless
 * dialog logs its overrides as they run, so a test can check their order as well as their effect.
 * The modal cases act from a callback that the window driver runs inside DoModal. Application
 * objects are also run from start to exit, to see which exit code wins.
 */
#include "mfc/CDialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "mfc/CWinApp.h"
#include "ui/Controls.h"
#include "testsupport/WindowDriver.h"
#include "ui/Dialog.h"

namespace {

constexpr WORD kTemplate = 7301;
constexpr int kText = 1000, kNumber = 1001;
// WM_APP starts the range left to applications, so this number cannot clash with a system message.
constexpr UINT kDone = WM_APP + 1;
auto* const kModule = reinterpret_cast<HINSTANCE>(uintptr_t(0x7301));

void RegisterTemplate()
{
    ui::DialogTemplate t;
    t.id = kTemplate;
    t.style = WS_POPUP;
    t.cx = 100;
    t.cy = 40;
    t.caption = "Test";
    t.items = {{"Static", "", kText, WS_CHILD | WS_VISIBLE, 2, 2, 60, 10},
               {"Edit", "", kNumber, WS_CHILD | WS_VISIBLE, 2, 14, 60, 10}};
    ui::RegisterDialogTemplate(kModule, t);
}

class TestDialog : public CDialog {
public:
    TestDialog() : CDialog(kTemplate, nullptr, kModule) {}
    std::vector<std::string> log;
    // Has no window until DDX_Control attaches it during the first exchange.
    CWnd text;
    int number = 42;
    bool deleted = false;

    LRESULT OnDone(WPARAM w, LPARAM l)
    {
        log.push_back("done " + std::to_string(w) + " " + std::to_string(l));
        return 7;
    }

protected:
    BOOL OnInitDialog() override
    {
        log.push_back("init");
        // The base call runs the first exchange, so "fill" is logged between "init" and "bound".
        // Without it, text would still have no window on the next line.
        CDialog::OnInitDialog();
        log.push_back(text.GetSafeHwnd() ? "bound" : "unbound");
        return TRUE;
    }
    void DoDataExchange(CDataExchange* dx) override
    {
        // The same function serves both directions: the flag is set when values go from the
        // controls into the members.
        log.push_back(dx->m_bSaveAndValidate ? "read" : "fill");
        DDX_Control(dx, kText, text);
        DDX_Text(dx, kNumber, number);
    }
    // Only notes the call and deletes nothing, because the test holds the dialog on its stack and
    // reads the flag afterwards.
    void PostNcDestroy() override { deleted = true; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestDialog, CDialog)
ON_MESSAGE(kDone, OnDone)
END_MESSAGE_MAP()

void Pump()
{
    // Empties the queue without waiting, so it returns at once when nothing is posted; messages
    // posted by a handler are dispatched in the same call.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

TEST(CDialogTest, ExchangesDataAndServesItsMessageMap)
{
    RegisterTemplate();
    TestDialog d;
    ASSERT_TRUE(d.Create(kTemplate));
    const HWND window = d.GetSafeHwnd();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(CDialog::FromHandle(window), &d);
    EXPECT_EQ(d.log, (std::vector<std::string>{"init", "fill", "bound"}));
    EXPECT_EQ(d.text.GetSafeHwnd(), GetDlgItem(window, kText));
    char buffer[16] = {};
    GetWindowTextA(d.GetDlgItem(kNumber), buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "42");

    SetWindowTextA(d.GetDlgItem(kNumber), "17");
    EXPECT_TRUE(d.UpdateData(TRUE));
    EXPECT_EQ(d.number, 17);
    // Text that is no number makes the exchange fail, and number keeps the 17 from the read
    // before.
    SetWindowTextA(d.GetDlgItem(kNumber), "x");
    EXPECT_FALSE(d.UpdateData(TRUE));
    EXPECT_EQ(d.number, 17);

    // A sent message brings back OnDone's 7 directly; the posted one reaches the handler only when
    // the queue is pumped.
    EXPECT_EQ(SendMessageA(window, kDone, 3, 4), 7);
    PostMessageA(window, kDone, 5, 6);
    Pump();
    EXPECT_EQ(d.log.back(), "done 5 6");

    // A close request takes the window down; the object hears of it.
    PostMessageA(window, WM_CLOSE, 0, 0);
    Pump();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(d.GetSafeHwnd(), nullptr);
    EXPECT_TRUE(d.deleted);
}

TEST(CDialogTest, AnUnknownTemplateMakesNoWindow)
{
    TestDialog d;
    EXPECT_FALSE(d.Create(kTemplate + 1));
    EXPECT_EQ(d.GetSafeHwnd(), nullptr);
}

class TestApp : public CWinApp {
public:
    BOOL initResult = TRUE;
    int exitResult = 0;
    int exits = 0;
    BOOL InitInstance() override
    {
        // The quit message is queued before the loop starts, so the loop ends on it at once with
        // code 5. When the result is FALSE nothing is posted.
        if (initResult) PostQuitMessage(5);
        return initResult;
    }
    int ExitInstance() override
    {
        ++exits;
        return exitResult;
    }
};

TEST(CWinAppTest, TheExitCodeIsExitInstancesElseTheQuitCode)
{
    // With a quit code of 5, an exit answer of 0 gives 5 and an answer of 9 gives 9. When
    // InitInstance fails there is no quit code, so the answer itself, 3 or 0, comes back.
    const struct {
        BOOL init;
        int exitAnswer;
        int code;
    } cases[] = {{TRUE, 0, 5}, {TRUE, 9, 9}, {FALSE, 3, 3}, {FALSE, 0, 0}};
    for (const auto& c : cases) {
        TestApp app;
        app.initResult = c.init;
        app.exitResult = c.exitAnswer;
        EXPECT_EQ(AfxGetApp(), &app);
        EXPECT_EQ(app.RunApp(), c.code) << c.init << " " << c.exitAnswer;
        EXPECT_EQ(app.exits, 1);
    }
    // Each app went out of scope at the end of its pass, and the global pointer must not outlive
    // it.
    EXPECT_EQ(AfxGetApp(), nullptr);
}

} // namespace

namespace {

constexpr WORD kModalTemplate = 7310;
constexpr int kEdit = 1000, kOther = 1002, kPlain = 1003;

// An edit, a default push button of its own id, a plain one and OK/Cancel.
void RegisterModalTemplate()
{
    ui::DialogTemplate t;
    t.id = kModalTemplate;
    t.style = WS_POPUP | WS_CAPTION;
    t.cx = 120;
    t.cy = 60;
    t.caption = "Modal";
    // The default style sits on kOther and not on OK, so a result of kOther shows that Enter
    // followed the template and not a fixed IDOK.
    t.items = {{"Edit", "", kEdit, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 2, 2, 60, 10},
               {"Button", "Other", kOther, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 2, 20, 40, 14},
               {"Button", "Plain", kPlain, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 44, 20, 40, 14},
               {"Button", "OK", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 2, 40, 40, 14},
               {"Button", "Cancel", IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 44, 40, 40, 14}};
    ui::RegisterDialogTemplate(kModule, t);
}

// Each button ends the dialog with its own id.
class ModalDialog : public CDialog {
public:
    explicit ModalDialog(CWnd* parent) : CDialog(kModalTemplate, parent, kModule) {}

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // OK and Cancel are left to the base class, which ends the dialog with their ids.
        if (message == WM_COMMAND && (LOWORD(wParam) == kOther || LOWORD(wParam) == kPlain)) {
            EndDialog(LOWORD(wParam));
            return 0;
        }
        return CDialog::WindowProc(message, wParam, lParam);
    }
};

TEST(CDialogModalTest, KeysAndCloseEndTheLoopAsADialogsDo)
{
    RegisterModalTemplate();
    testsupport::WindowDriver driver;
    CWnd owner(CreateHeadlessWindow(&DefWindowProcA, "owner"));
    const struct {
        const char* name;
        std::function<void(HWND dialog)> act;
        INT_PTR result;
    } cases[] = {
        {"Escape", [&](HWND) { driver.Key(VK_ESCAPE); }, IDCANCEL},
        {"close", [&](HWND d) { PostMessageA(d, WM_CLOSE, 0, 0); driver.Pump(); }, IDCANCEL},
        {"Enter in the edit: the template's default button", [&](HWND d) {
             SetFocus(GetDlgItem(d, kEdit));
             driver.Key(VK_RETURN);
         }, kOther},
        {"Enter after DM_SETDEFID", [&](HWND d) {
             SendMessageA(d, DM_SETDEFID, IDOK, 0);
             // The reply packs two values: the default button's id in the low word and DC_HASDEFID
             // in the high word.
             EXPECT_EQ(SendMessageA(d, DM_GETDEFID, 0, 0), static_cast<LRESULT>(MAKEWPARAM(IDOK, DC_HASDEFID)));
             SetFocus(GetDlgItem(d, kEdit));
             driver.Key(VK_RETURN);
         }, IDOK},
        {"Enter on a focused push button presses it", [&](HWND d) {
             // The focused button wins over the default one, so the result is kPlain although
             // kOther is still the default.
             SetFocus(GetDlgItem(d, kPlain));
             driver.Key(VK_RETURN);
         }, kPlain},
        {"Enter on a disabled default button does nothing, then Cancel", [&](HWND d) {
             // Enter must leave the dialog open here, so the case has to click Cancel itself for
             // DoModal to return.
             EnableWindow(GetDlgItem(d, kOther), FALSE);
             SetFocus(GetDlgItem(d, kEdit));
             driver.Key(VK_RETURN);
             EXPECT_TRUE(IsWindow(d));
             driver.Click(GetDlgItem(d, IDCANCEL));
         }, IDCANCEL},
    };
    for (const auto& c : cases) {
        // A new dialog for each case keeps a changed default id or a disabled button from reaching
        // the next one.
        ModalDialog dialog(&owner);
        bool ownerDisabled = false;
        // Set before DoModal, which does not return until the dialog ends. The owner's state is
        // read before the action, since the action may end the dialog and enable the owner again.
        driver.OnModal([&](HWND window) {
            ownerDisabled = !IsWindowEnabled(owner.GetSafeHwnd());
            c.act(window);
        });
        EXPECT_EQ(dialog.DoModal(), c.result) << c.name;
        EXPECT_TRUE(ownerDisabled) << c.name;
        EXPECT_TRUE(IsWindowEnabled(owner.GetSafeHwnd())) << c.name;
        EXPECT_EQ(dialog.GetSafeHwnd(), nullptr) << c.name;
    }
    DestroyWindow(owner.GetSafeHwnd());
}

TEST(CDialogModalTest, AnUnknownTemplateGivesMinusOne)
{
    CDialog dialog(kModalTemplate + 100, nullptr, kModule);
    EXPECT_EQ(dialog.DoModal(), -1);
    EXPECT_FALSE(dialog.IsModal());
}

} // namespace
