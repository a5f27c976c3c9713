/*
 * Shows a modal message box made of plain child windows and returns the id of the chosen button.
 * MessageBoxA picks the buttons, sizes and creates the window and runs a modal loop; BoxProc
 * (clicks, closing) and BoxKeys (keyboard) end that loop with an id, which becomes the result. The
 * cancel id is kept twice: in the window's user data for BoxProc, and in the Box on MessageBoxA's
 * stack for BoxKeys. With no display and the headless flag set, the loop is skipped and the
 * default button is the answer.
 */
#include "ui/Controls.h"
#include "ui/Dialog.h"
#include "ui/Display.h"
#include "win/EventPump.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::atomic<bool> g_answerHeadless{false};

constexpr const char* kBoxClass = "#32770";
constexpr int kButtonWidth = 75, kButtonHeight = 23, kGap = 7, kMargin = 12;

struct Box {
    HWND window = nullptr;
    int cancelId = IDCANCEL;
    int defaultId = IDOK;
};

LRESULT BoxProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    switch (m) {
    case WM_COMMAND:
        // BN_CLICKED is 0, so a WM_COMMAND whose wParam is just a button id, as AnswerMessageBox
        // sends it, counts as a click.
        if (HIWORD(wp) == BN_CLICKED) win::EndModalLoop(h, LOWORD(wp));
        return 0;
    case WM_CLOSE: {
        const int cancel = static_cast<int>(GetWindowLongPtrA(h, GWLP_USERDATA));
        // The user data is still 0 until MessageBoxA has stored the cancel id; a close that comes
        // so early is ignored.
        if (cancel) win::EndModalLoop(h, cancel);
        return 0;
    }
    case WM_PAINT: PaintRaisedPanel(h); return 0;
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcA(h, m, wp, lp);
    }
}

bool BoxKeys(MSG& msg, void* user)
{
    auto* box = static_cast<Box*>(user);
    if (msg.message != WM_KEYDOWN) return false;
    if (GetAncestor(msg.hwnd, GA_ROOT) != box->window && msg.hwnd != box->window) return false;
    if (msg.wParam == VK_ESCAPE && box->cancelId) {
        win::EndModalLoop(box->window, box->cancelId);
        return true;
    }
    if (msg.wParam == VK_TAB) return IsDialogMessageA(box->window, &msg) != FALSE;
    if (msg.wParam == VK_RETURN) {
        HWND focus = GetFocus();
        // Enter answers with the focused button, not necessarily the default: after a Tab to
        // Cancel it gives IDCANCEL. With the focus on no direct child of the box, the default id
        // is used.
        const int id = focus && GetParent(focus) == box->window ? GetDlgCtrlID(focus) : box->defaultId;
        win::EndModalLoop(box->window, id);
        return true;
    }
    return false;
}

} // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    ui::RegisterControlClasses();
    static const bool registered = [] {
        WNDCLASSEXA wc;
        wc.lpfnWndProc = BoxProc;
        wc.lpszClassName = kBoxClass;
        RegisterClassExA(&wc);
        return true;
    }();
    (void)registered;

    std::vector<std::pair<int, const char*>> buttons;
    Box box;
    switch (type & 0xF) {
    case MB_OKCANCEL: buttons = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}}; break;
    case MB_YESNOCANCEL: buttons = {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}}; break;
    case MB_RETRYCANCEL: buttons = {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}}; break;
    case MB_YESNO:
        buttons = {{IDYES, "&Yes"}, {IDNO, "&No"}};
        // There is no Cancel button here, so Escape and closing the window both answer No.
        box.cancelId = IDNO;
        break;
    default: buttons = {{IDOK, "OK"}}; box.cancelId = IDOK; break;
    }
    box.defaultId = buttons.front().first;

    // The size follows the text, measured in the dialog font.
    HDC screen = GetDC(nullptr);
    SelectObject(screen, GetStockObject(DEFAULT_GUI_FONT));
    RECT measure{0, 0, 400, 0};
    const std::string body = text ? text : "";
    DrawTextA(screen, body.c_str(), -1, &measure, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    const int row = static_cast<int>(buttons.size()) * kButtonWidth + (static_cast<int>(buttons.size()) - 1) * kGap;
    // Three buttons need 3 * 75 + 2 * 7 = 239 pixels, so their box is at least 239 + 24 = 263
    // wide, however short the text.
    const int width = std::max<int>(measure.right + 2 * kMargin, row + 2 * kMargin);
    const int height = kMargin + measure.bottom + kMargin + kButtonHeight + kMargin;
    RECT around{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (owner) GetWindowRect(owner, &around);
    const int x = around.left + (around.right - around.left - width) / 2;
    const int y = around.top + (around.bottom - around.top - height) / 2;

    HWND h = CreateWindowExA(0, kBoxClass, caption ? caption : "Error", WS_POPUP | WS_CAPTION, x, y, width, height,
                             owner, nullptr, nullptr, nullptr);
    if (!h) return 0;
    box.window = h;
    SetWindowLongPtrA(h, GWLP_USERDATA, box.cancelId);
    HWND label = CreateWindowExA(0, "Static", body.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT, kMargin, kMargin,
                                 measure.right, measure.bottom, h,
                                 reinterpret_cast<void*>(static_cast<uintptr_t>(IDC_MESSAGE_TEXT)), nullptr, nullptr);
    (void)label;
    int bx = (width - row) / 2;
    HWND first = nullptr;
    for (auto& [id, name] : buttons) {
        HWND b = CreateWindowExA(0, "Button", name,
                                 WS_CHILD | WS_VISIBLE | WS_TABSTOP | (id == box.defaultId ? BS_DEFPUSHBUTTON : 0),
                                 bx, height - kMargin - kButtonHeight, kButtonWidth, kButtonHeight, h,
                                 reinterpret_cast<void*>(static_cast<uintptr_t>(id)), nullptr, nullptr);
        if (!first) first = b;
        bx += kButtonWidth + kGap;
    }
    // Without a display nobody would see why the program waits: the text
    // goes to standard error as well, and a program that runs unattended
    // takes the default button at once.
    if (!win::VideoStarted()) {
        std::fprintf(stderr, "%s: %s\n", caption ? caption : "Error", body.c_str());
        // The window already exists at this point and has to be destroyed before the early return;
        // the modal owner has not been set up yet.
        if (g_answerHeadless) {
            DestroyWindow(h);
            return box.defaultId;
        }
    }
    win::ModalOwner modal(owner);
    ShowWindow(h, SW_SHOW);
    SetFocus(first);
    UpdateWindow(h);
    const int result = win::RunModalLoop(h, BoxKeys, &box);
    modal.Release();
    if (IsWindow(h)) DestroyWindow(h);
    // A negative loop result becomes 0, the same value a failed window creation gives.
    return result < 0 ? 0 : result;
}

void ui::AnswerMessageBoxesHeadless(bool answer) { g_answerHeadless = answer; }

std::string ui::AnswerMessageBox(HWND box, int button)
{
    char text[1024] = {};
    // The text is read before the command is sent, because the command ends the loop and
    // MessageBoxA then destroys the box. A text longer than 1023 bytes is cut.
    if (HWND label = GetDlgItem(box, IDC_MESSAGE_TEXT)) GetWindowTextA(label, text, sizeof text);
    SendMessageA(box, WM_COMMAND, GetDlgItem(box, button) ? button : IDOK, 0);
    return text;
}
bool ui::MessageBoxesAnsweredHeadless() { return g_answerHeadless; }
