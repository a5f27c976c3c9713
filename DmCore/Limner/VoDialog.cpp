/*
 * Runs a skinned dialog from its template to its end. Make creates the window, and Proc ties it to
 * its object at WM_CREATE through the window's user data, then passes messages to WindowProc and
 * on to the On... handlers. OnCreate loads the skin's picture; OnInitDialog, with the controls in
 * place, lays them out, fixes the base size of the anchors and restores the saved place.
 * WM_DESTROY saves the place, unties the object and may delete it, so no handler may touch the
 * object after ending a modeless dialog. The skin parser is shared, so it is used under
 * limner::SkinMutex.
 */
#include "Limner/VoDialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <strings.h>

#include "Limner/Limner.h"
#include "Limner/VoMenu.h"
#include "Pictrel/Pictrel.h"
#include "registry/Registry.h"
#include "ui/Controls.h"
#include "ui/Dialog.h"
#include "ui/Display.h"
#include "ui/ToolTip.h"
#include "win/EventPump.h"

namespace {

// Each dialog being made on this thread, for the WM_CREATE that names it.
thread_local VoDialog* t_making = nullptr;

// The division drops the fraction toward zero: 33 percent of a growth of 50 is 16, and of -50 is
// -16.
int ShareOf(LONG grown, LONG percent) { return static_cast<int>(grown * percent / 100); }

} // namespace

VoDialog::VoDialog(UINT templateId, CWnd* parent, HINSTANCE owner)
    : VoBase(owner), templateId_(templateId), parent_(parent)
{
    // The message loops' walk finds the dialogs by their windows.
    static const bool finder = (CWnd::AddObjectFinder([](HWND w) -> CWnd* { return FromHandle(w); }), true);
    (void)finder;
}

// Clearing the user data first makes Proc treat the window as unbound. WM_DESTROY then goes to
// DefWindowProcA, and neither Save nor OnDestroy nor PostNcDestroy runs on a half-destroyed
// object.
VoDialog::~VoDialog()
{
    limner::RemoveDialog(this);
    if (background_) GetImgBroker()->ReleaseImage(background_);
    if (m_hWnd && IsWindow(m_hWnd)) {
        SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, 0);
        ::DestroyWindow(m_hWnd);
    }
}

void VoDialog::RegisterClassOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ui::RegisterControlClasses();
        WNDCLASSEXA wc;
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = kWindowClass;
        RegisterClassExA(&wc);
    });
}

// User data means a VoDialog only in windows that run Proc, so the class is checked before the
// value is cast. The answer is also null for a dialog window not yet tied to its object, or
// already untied.
VoDialog* VoDialog::FromHandle(HWND window)
{
    char name[32] = {};
    if (!window || !GetClassNameA(window, name, sizeof name)) return nullptr;
    if (strcasecmp(name, kWindowClass) != 0) {
        // A dialog under a program's own class name is known by the procedure its class was
        // registered with. The class is asked, not the window, so a window subclassed later is
        // still found.
        WNDCLASSEXA wc;
        if (!GetClassInfoExA(nullptr, name, &wc) || wc.lpfnWndProc != &Proc) return nullptr;
    }
    return reinterpret_cast<VoDialog*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

LRESULT VoDialog::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    VoDialog* self = reinterpret_cast<VoDialog*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    // Messages that come before WM_CREATE find no object and get the default handling, so
    // WindowProc and its handlers can count on a set m_hWnd.
    if (!self && message == WM_CREATE) {
        self = static_cast<VoDialog*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        // When the creation parameters carry no object, the dialog that Make is creating on this
        // thread is taken.
        if (!self) self = t_making;
        if (!self) {
            // A window of a program's own dialog class made without a dialog
            // object (another process's stand-in, a test) is a plain window.
            char name[64] = {};
            GetClassNameA(window, name, sizeof name);
            // The library's own class cannot work without an object, so -1 makes the creation
            // fail.
            return strcasecmp(name, kWindowClass) == 0 ? -1 : DefWindowProcA(window, message, wParam, lParam);
        }
        self->m_hWnd = window;
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    if (!self) return DefWindowProcA(window, message, wParam, lParam);
    if (message == WM_DESTROY) {
        // CWnd::DestroyWindow lets go of the handle before the window goes (the
        // object may be deleted here); the handlers below still need it.
        self->m_hWnd = window;
        if (self->toolTip_ && IsWindow(self->toolTip_)) ::DestroyWindow(self->toolTip_);
        self->toolTip_ = nullptr;
        // The place is saved while the window still exists and m_hWnd is set, and before OnDestroy
        // lets a derived class take its things down.
        self->Save();
        self->OnDestroy();
        limner::RemoveDialog(self);
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        self->m_hWnd = nullptr;
        // A dialog whose making failed belongs to the caller of Create, who
        // was told so; only one that came up is handed to PostNcDestroy.
        if (self->live_) {
            // Cleared before the call, since the object may be gone after it. Nothing below may
            // use self.
            self->live_ = false;
            self->PostNcDestroy(); // may delete the object
        }
        return 0;
    }
    // The owner-drawn menus this dialog tracks draw through their owner.
    if (LRESULT drawn = 0; VoMenu::HandleOwnerMessage(message, wParam, lParam, &drawn)) return drawn;
    return self->WindowProc(message, wParam, lParam);
}

LRESULT VoDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: return OnCreate(reinterpret_cast<CREATESTRUCTA*>(lParam));
    case WM_INITDIALOG: return OnInitDialog();
    case WM_TIMER: OnTimer(wParam); return 0;
    case WM_PAINT: OnPaint(); return 0;
    case WM_ERASEBKGND: return 1; // OnPaint covers the whole window
    case WM_SIZE:
        OnSize(static_cast<UINT>(wParam), LOWORD(static_cast<uintptr_t>(lParam)),
               HIWORD(static_cast<uintptr_t>(lParam)));
        // A minimised window reports an empty size; it keeps the shape it had.
        if (wParam != SIZE_MINIMIZED) SetBkgndRgn(LOWORD(static_cast<uintptr_t>(lParam)), HIWORD(static_cast<uintptr_t>(lParam)));
        return 0;
    case WM_SETCURSOR:
        return OnSetCursor(reinterpret_cast<HWND>(wParam), LOWORD(static_cast<uintptr_t>(lParam)),
                           HIWORD(static_cast<uintptr_t>(lParam)));
    case WM_SETFOCUS: OnSetFocus(reinterpret_cast<HWND>(wParam)); return 0;
    case WM_SYSCOMMAND: OnSysCommand(static_cast<UINT>(wParam), lParam); return 0;
    case WM_GETMINMAXINFO:
        if (auto* limits = reinterpret_cast<MINMAXINFO*>(lParam)) {
            // One positive minimum is enough to set the lower limit, but the upper limit needs
            // both sides, as a zero there would leave no room to size in.
            if (minTrack_.cx > 0 || minTrack_.cy > 0) limits->ptMinTrackSize = POINT{minTrack_.cx, minTrack_.cy};
            if (maxTrack_.cx > 0 && maxTrack_.cy > 0) limits->ptMaxTrackSize = POINT{maxTrack_.cx, maxTrack_.cy};
        }
        return 0;
    case WM_NCHITTEST: {
        // Screen coordinates are signed, and left of the primary monitor they are negative: x = -5
        // arrives as 65531 and the cast to short brings back -5.
        POINT p{static_cast<short>(LOWORD(static_cast<uintptr_t>(lParam))),
                static_cast<short>(HIWORD(static_cast<uintptr_t>(lParam)))};
        return OnNcHitTest(p);
    }
    // When OnCommand has handled the command, m_hWnd is not read again: an OK or Cancel may have
    // deleted the object.
    case WM_COMMAND: return OnCommand(wParam, lParam) ? 0 : DefWindowProcA(m_hWnd, message, wParam, lParam);
    case WM_NOTIFY: {
        LRESULT result = 0;
        return OnNotify(wParam, lParam, &result) ? result : 0;
    }
    case WM_CLOSE: OnCancel(); return 0;
    default: return DefWindowProcA(m_hWnd, message, wParam, lParam);
    }
}

// Null when the template is not found or the window cannot be made. The base class is registered
// first, because the window's creation and that of its controls depend on registered classes.
HWND VoDialog::Make(HWND parent)
{
    RegisterClassOnce();
    HINSTANCE module = nullptr;
    if (!limner::FindTemplate(owner_, static_cast<WORD>(templateId_), &module)) return nullptr;
    if (strcasecmp(windowClass_, kWindowClass) != 0) {
        WNDCLASSEXA wc;
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = windowClass_;
        RegisterClassExA(&wc); // a class registered already keeps its registration
    }
    // Dialogs can nest, for instance when one makes another while it is being set up, so the outer
    // one is put back after the call.
    VoDialog* outer = t_making;
    t_making = this;
    HWND h = ui::CreateDialogFromTemplate(module, static_cast<WORD>(templateId_), windowClass_, parent, this);
    t_making = outer;
    // Set only once creation has returned. A window destroyed while being made therefore does not
    // reach PostNcDestroy, and the object is still there for this line.
    live_ = h != nullptr;
    return h;
}

// A zero id or a null parent keeps the value given earlier, to the constructor or a former call.
// On FALSE the object still belongs to the caller.
BOOL VoDialog::Create(UINT templateId, CWnd* parent)
{
    if (templateId) templateId_ = templateId;
    if (parent) parent_ = parent;
    modal_ = false;
    return Make(parent_ ? parent_->GetSafeHwnd() : nullptr) ? TRUE : FALSE;
}

// Returns the value given to the modal loop's end, or -1 when the window could not be made. The
// object must outlive the call: modal_ is written after the window is destroyed, so a class whose
// PostNcDestroy deletes the object cannot be run this way.
INT_PTR VoDialog::DoModal()
{
    HWND owner = parent_ ? parent_->GetSafeHwnd() : nullptr;
    // Set before Make, so that an EndDialog called while the dialog is being set up takes the
    // modal path.
    modal_ = true;
    HWND h = Make(owner);
    if (!h) {
        modal_ = false;
        return -1;
    }
    win::ModalOwner disabled(owner);
    if (!IsWindowVisible(h)) ShowWindow(h, SW_SHOW);
    const int result = win::RunModalLoop(h, ModalFilter, this);
    // The owner is let go before the dialog is destroyed: Windows does not activate a disabled
    // window, and would bring some other window to the front.
    disabled.Release();
    // The window may have been destroyed during the loop already.
    if (IsWindow(h)) ::DestroyWindow(h);
    modal_ = false;
    return result;
}

bool VoDialog::ModalFilter(MSG& msg, void* self)
{
    return static_cast<VoDialog*>(self)->PreTranslateMessage(&msg) != FALSE;
}

// For a modal dialog this only ends the loop, and DoModal destroys the window afterwards. For a
// modeless one the result is dropped and the window goes at once, perhaps with the object, so
// callers should return straight after it.
void VoDialog::EndDialog(int result)
{
    if (!m_hWnd) return;
    if (modal_) win::EndModalLoop(m_hWnd, result);
    else ::DestroyWindow(m_hWnd); // a modeless dialog ends by going away
}

// The tip window is made on the first enabling and then kept: disabling only deactivates it, and
// the next enabling wakes the same window with its tool.
BOOL VoDialog::EnableToolTips(BOOL enable)
{
    if (!m_hWnd) return FALSE;
    if (!enable) {
        if (toolTip_) SendMessageA(toolTip_, TTM_ACTIVATE, FALSE, 0);
        return TRUE;
    }
    if (!toolTip_) {
        toolTip_ = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "tooltips_class32", "", WS_POPUP, 0, 0, 0, 0,
                                   m_hWnd, nullptr, nullptr, nullptr);
        if (!toolTip_) return FALSE;
        TOOLINFOA tool;
        tool.hwnd = m_hWnd;
        tool.uId = 0;
        tool.rect = RECT{0, 0, 0x7FFF, 0x7FFF}; // the client area, however the dialog grows
        // The text is not stored but asked for by a WM_NOTIFY to the dialog when a tip is due, so
        // a derived class supplies it in OnNotify.
        tool.lpszText = LPSTR_TEXTCALLBACKA;
        SendMessageA(toolTip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    }
    SendMessageA(toolTip_, TTM_ACTIVATE, TRUE, 0);
    return TRUE;
}

// TRUE means the message has been dealt with and must not be dispatched. Tool tip relaying happens
// first and does not consume the message. Of the keys only Escape, Return and Tab are treated
// here, and only when sent to the dialog or a window inside it.
BOOL VoDialog::PreTranslateMessage(MSG* msg)
{
    // Mouse messages over a control go to that control, not to the dialog, so they are relayed
    // from here for the tip to follow the pointer.
    if (msg && toolTip_ && IsWindow(toolTip_) && m_hWnd && (msg->hwnd == m_hWnd || IsChild(m_hWnd, msg->hwnd))) {
        const UINT m = msg->message;
        if (m == WM_MOUSEMOVE || m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN ||
            m == WM_KEYDOWN || m == WM_SYSKEYDOWN)
            SendMessageA(toolTip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg));
    }
    if (!msg || !m_hWnd || msg->message != WM_KEYDOWN) return FALSE;
    if (msg->hwnd != m_hWnd && !IsChild(m_hWnd, msg->hwnd)) return FALSE;
    const UINT vk = static_cast<UINT>(msg->wParam);
    if (vk != VK_ESCAPE && vk != VK_RETURN && vk != VK_TAB) return FALSE;
    // A control that takes the key keeps it (a multi-line box's Return).
    if (SendMessageA(msg->hwnd, WM_GETDLGCODE, vk, reinterpret_cast<LPARAM>(msg)) &
        (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE))
        return FALSE;
    if (vk == VK_TAB) return IsDialogMessageA(m_hWnd, msg);
    if (vk == VK_ESCAPE) {
        OnCancel();
        return TRUE;
    }
    // Return presses the focused push button (the dialog manager's way);
    // elsewhere it is the dialog's OK.
    HWND focus = ::GetFocus();
    // A focused OK button needs no detour, since OnOK below is the same action. With Cancel
    // focused, Return presses Cancel.
    if (focus && IsChild(m_hWnd, focus) && GetDlgCtrlID(focus) != IDOK) {
        char name[16] = {};
        // The low style bits mean a button type only for buttons; for another class the same bits
        // mean something else, hence the class name test beside it.
        const DWORD type = static_cast<DWORD>(GetWindowLongA(focus, GWL_STYLE)) & BS_TYPEMASK;
        if (GetClassNameA(focus, name, sizeof name) && strcasecmp(name, "Button") == 0 &&
            (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW))
            return IsDialogMessageA(m_hWnd, msg);
    }
    OnOK();
    return TRUE;
}

// TRUE reads the controls into the variables, FALSE writes the variables to the controls. A failed
// check in DoDataExchange sets m_bFail and gives FALSE, which makes OnOK leave the dialog open.
BOOL VoDialog::UpdateData(BOOL saveAndValidate)
{
    if (!m_hWnd) return FALSE;
    CDataExchange dx(m_hWnd, saveAndValidate);
    DoDataExchange(&dx);
    return dx.m_bFail ? FALSE : TRUE;
}

void VoDialog::DoDataExchange(CDataExchange*) {}

int VoDialog::OnCreate(CREATESTRUCTA* create)
{
    limner::AddDialog(owner_, this);
    // The size at creation becomes the smallest size the user can drag to, and Restore holds a
    // saved size to the same limits.
    minTrack_ = CSize(create ? create->cx : 0, create ? create->cy : 0);
    maxTrack_ = CSize(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    // A picture that the skin names but that cannot be loaded stops the creation of the dialog.
    return VoInit() ? 0 : -1;
}

BOOL VoDialog::VoInit()
{
    // The parser holds a current control type and control, so choosing them and reading their
    // values must happen under one hold of the lock, or another dialog could change the choice in
    // between.
    std::lock_guard lk(limner::SkinMutex());
    CXMLControl* skin = GetXMLParser(owner_);
    skin->SetCtrlType(CXMLControl::kDialog);
    skin->InitControl(static_cast<int>(templateId_));
    // Reskin runs this again, so the picture of the former skin is given back and its shape
    // forgotten first.
    if (background_) GetImgBroker()->ReleaseImage(background_);
    background_ = nullptr;
    pictureShape_.clear();
    pictureHasHoles_ = false;
    const CString picture = skin->GetSafeElementText("image.background");
    if (!picture.IsEmpty()) {
        background_ = GetImgBroker()->GetImage(picture);
        if (!background_) return FALSE;
        pictureShape_ = background_->CreateRgnFromImage();
        long long opaque = 0;
        // The rectangles' areas add up to the opaque pixels. A picture of 100 by 50 has 5000; if
        // the shape covers 4900, it has holes and the window must be shaped.
        for (const RECT& r : pictureShape_) opaque += static_cast<long long>(r.right - r.left) * (r.bottom - r.top);
        pictureHasHoles_ = opaque < static_cast<long long>(background_->GetWidth()) * background_->GetHeight();
    }
    return TRUE;
}

// Gives the window the picture's outline, and keeps whatever lies beyond the picture solid.
// Without a picture, or with one without holes, a region set earlier is taken off.
void VoDialog::SetBkgndRgn(int width, int height, HDC)
{
    if (!m_hWnd) return;
    if (!background_ || !pictureHasHoles_) {
        if (win::GetWindowRegion(m_hWnd, nullptr)) win::RemoveWindowRegion(m_hWnd, TRUE);
        return;
    }
    std::vector<RECT> shape = pictureShape_;
    const int pw = background_->GetWidth(), ph = background_->GetHeight();
    // With a picture of 200 by 100 and a window of 260 by 140, this adds the strip from x 200 to
    // 260 over the full height, and the next line the strip below the picture from x 0 to 200, so
    // the two do not overlap.
    if (width > pw) shape.push_back(RECT{pw, 0, width, height});
    if (height > ph) shape.push_back(RECT{0, ph, std::min(pw, width), height});
    win::SetWindowRegion(m_hWnd, std::move(shape), TRUE);
}

BOOL VoDialog::SupportsTransparency() const { return ui::WindowOpacityShown() ? TRUE : FALSE; }

// A level of 100 would hide the window for good: the opacity stops at a
// tenth, so that a window at the slider's end can still be found.
BYTE VoDialog::OpacityOfLevel(int level)
{
    // Level 0 gives 255, level 50 gives 255 - 127 = 128, and from 90 up the result stays at 26.
    level = std::clamp(level, 0, 100);
    return static_cast<BYTE>(std::max(26, 255 - level * 255 / 100));
}

void VoDialog::EnableTransparency(BOOL enable)
{
    transparencyOn_ = enable != FALSE;
    if (!m_hWnd) return;
    const LONG ex = GetWindowLongA(m_hWnd, GWL_EXSTYLE);
    // The layered style must be on before the opacity is set, as SetLayeredWindowAttributes fails
    // on a window without it. Switching off leaves transparency_ alone, so the level returns with
    // the next enabling; RemoveTransparency resets it too.
    SetWindowLongA(m_hWnd, GWL_EXSTYLE, transparencyOn_ ? (ex | WS_EX_LAYERED) : (ex & ~static_cast<LONG>(WS_EX_LAYERED)));
    if (transparencyOn_) SetLayeredWindowAttributes(m_hWnd, 0, OpacityOfLevel(transparency_), LWA_ALPHA);
}

void VoDialog::SetTransparency(int level)
{
    transparency_ = std::clamp(level, 0, 100);
    if (m_hWnd && transparencyOn_) SetLayeredWindowAttributes(m_hWnd, 0, OpacityOfLevel(transparency_), LWA_ALPHA);
}

void VoDialog::RemoveTransparency()
{
    transparency_ = 0;
    EnableTransparency(FALSE);
}

// Control places come after the controls exist, so they are applied here and
// on every reskin.
static void PlaceControls(HWND dialog, HINSTANCE owner, UINT templateId)
{
    std::lock_guard lk(limner::SkinMutex());
    CXMLControl* skin = GetXMLParser(owner);
    skin->SetCtrlType(CXMLControl::kDialog);
    // A dialog the skin does not describe keeps the places of its template.
    if (!skin->InitControl(static_cast<int>(templateId))) return;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        const std::string key = "layout." + std::to_string(GetDlgCtrlID(c));
        const POINT p = skin->GetCtrlPosition(key.c_str());
        const CSize s = skin->GetCtrlSize(key.c_str());
        // A negative x means no position and a negative width no size. Either can be given alone:
        // with only a size, the control is resized where it stands.
        if (p.x < 0 && s.cx < 0) continue;
        RECT r;
        GetWindowRect(c, &r);
        POINT at{r.left, r.top};
        // MoveWindow takes a child's place in its parent's client coordinates, while GetWindowRect
        // answers in screen coordinates.
        ScreenToClient(dialog, &at);
        MoveWindow(c, p.x >= 0 ? p.x : at.x, p.x >= 0 ? p.y : at.y, s.cx >= 0 ? s.cx : r.right - r.left,
                   s.cx >= 0 ? s.cy : r.bottom - r.top, TRUE);
    }
}

// The order matters: the anchor base is taken after the skin has placed the controls and before
// Restore, whose size change then reaches OnSize and moves the anchored controls from that base.
BOOL VoDialog::OnInitDialog()
{
    PlaceControls(m_hWnd, owner_, templateId_);
    RECT c;
    GetClientRect(m_hWnd, &c);
    SetBkgndRgn(c.right, c.bottom);
    anchorBase_ = CSize(c.right, c.bottom);
    UpdateData(FALSE);
    Restore();
    return TRUE;
}

void VoDialog::Reskin()
{
    if (!m_hWnd) return;
    // The result is not needed: if the new picture cannot be loaded, background_ is null and
    // OnPaint fills with the background colour.
    VoInit();
    PlaceControls(m_hWnd, owner_, templateId_);
    RECT c;
    GetClientRect(m_hWnd, &c);
    SetBkgndRgn(c.right, c.bottom);
    InvalidateRect(m_hWnd, nullptr, TRUE);
}

void VoDialog::OnDestroy() {}

void VoDialog::OnTimer(UINT_PTR) {}

void VoDialog::OnPaint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    RECT c;
    GetClientRect(m_hWnd, &c);
    if (background_ && background_->IsCreated()) {
        MemoryCanvas canvas(background_->GetWidth(), background_->GetHeight(), 0xFF000000u);
        background_->Display(canvas, 0, 0);
        gdi::DrawCanvas(dc, 0, 0, canvas);
    } else {
        std::lock_guard lk(limner::SkinMutex());
        CXMLControl* skin = GetXMLParser(owner_);
        skin->SetCtrlType(CXMLControl::kDialog);
        skin->InitControl(static_cast<int>(templateId_));
        HBRUSH brush = GetSysColorBrush(COLOR_BTNFACE);
        // Holds only a brush made here. The system colour brush belongs to Windows and must not be
        // deleted.
        HBRUSH made = nullptr;
        if (skin->GetElement("color.background")) {
            const unsigned long rgb = skin->GetRGBColor("color.background");
            // The skin's number has red in its high byte, a COLORREF in its low one, so the bytes
            // are taken apart: 0x112233 gives red 0x11, green 0x22 and blue 0x33.
            made = CreateSolidBrush(RGB(static_cast<BYTE>(rgb >> 16), static_cast<BYTE>(rgb >> 8),
                                        static_cast<BYTE>(rgb)));
            brush = made;
        }
        FillRect(dc, &c, brush);
        if (made) DeleteObject(made);
    }
    EndPaint(m_hWnd, &ps);
}

void VoDialog::OnSize(UINT, int cx, int cy)
{
    // Places are worked out from the start rectangles and the whole growth since the base size, so
    // rounding does not add up over many steps. For a dialog grown from 400 to 500 wide, a control
    // with shares 50 and 100 moves its left edge by 50 and its right edge by 100, and so widens by
    // 50.
    const LONG dx = cx - anchorBase_.cx, dy = cy - anchorBase_.cy;
    for (auto it = anchors_.begin(); it != anchors_.end();) {
        if (!IsWindow(it->first)) {
            it = anchors_.erase(it);
            continue;
        }
        const Anchor& a = it->second;
        const int left = a.start.left + ShareOf(dx, a.topLeft.x);
        const int top = a.start.top + ShareOf(dy, a.topLeft.y);
        int right = left + a.start.Width(), bottom = top + a.start.Height();
        // A negative share for the bottom right means the control moves but keeps its size.
        if (a.bottomRight.x >= 0 && a.bottomRight.y >= 0) {
            right = a.start.right + ShareOf(dx, a.bottomRight.x);
            bottom = a.start.bottom + ShareOf(dy, a.bottomRight.y);
        }
        MoveWindow(it->first, left, top, std::max(0, right - left), std::max(0, bottom - top), TRUE);
        ++it;
    }
}

BOOL VoDialog::OnSetCursor(HWND window, UINT hitTest, UINT message)
{
    // Unclaimed, the default rule picks it (the parent first, then the class
    // cursor or the arrow), so a cursor set over another window does not stay.
    const LPARAM where = static_cast<LPARAM>((hitTest & 0xFFFF) | (static_cast<uint32_t>(message) << 16));
    return static_cast<BOOL>(DefWindowProcA(m_hWnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), where));
}

void VoDialog::OnSetFocus(HWND) {}

// Moving and sizing by the keys (SC_MOVE, SC_SIZE) are the window layer's.
void VoDialog::OnSysCommand(UINT id, LPARAM lParam) { DefWindowProcA(m_hWnd, WM_SYSCOMMAND, id, lParam); }

// Corners are tested before sides, since a corner point lies on a side as well. In a rectangle of
// 300 by 200 at the origin, (10, 2) is the top left corner because 10 is below 12, and (20, 2) is
// the top. The right and bottom edges are exclusive, so the right border is x 296 to 299.
LRESULT VoDialog::BorderHitTest(const RECT& r, POINT p)
{
    constexpr int kBorder = 4, kCorner = 12; // the skinned frame's sizing border, and how far a corner reaches
    if (!PtInRect(&r, p)) return HTNOWHERE;
    const bool left = p.x < r.left + kBorder, right = p.x >= r.right - kBorder;
    const bool top = p.y < r.top + kBorder, bottom = p.y >= r.bottom - kBorder;
    const bool nearLeft = p.x < r.left + kCorner, nearRight = p.x >= r.right - kCorner;
    const bool nearTop = p.y < r.top + kCorner, nearBottom = p.y >= r.bottom - kCorner;
    if ((top && nearLeft) || (left && nearTop)) return HTTOPLEFT;
    if ((top && nearRight) || (right && nearTop)) return HTTOPRIGHT;
    if ((bottom && nearLeft) || (left && nearBottom)) return HTBOTTOMLEFT;
    if ((bottom && nearRight) || (right && nearBottom)) return HTBOTTOMRIGHT;
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
    if (top) return HTTOP;
    if (bottom) return HTBOTTOM;
    return HTCLIENT;
}

LRESULT VoDialog::OnNcHitTest(POINT screenPoint)
{
    // A dialog with a sizing frame is sized by its skin's border.
    const LONG style = m_hWnd ? GetWindowLongA(m_hWnd, GWL_STYLE) : 0;
    RECT r{};
    if (!(style & static_cast<LONG>(WS_THICKFRAME)) || (style & static_cast<LONG>(WS_CHILD)) ||
        !GetWindowRect(m_hWnd, &r))
        return HTCLIENT;
    const LRESULT hit = BorderHitTest(r, screenPoint);
    return hit == HTNOWHERE ? HTCLIENT : hit;
}

BOOL VoDialog::OnCommand(WPARAM wParam, LPARAM)
{
    // BN_CLICKED is 0, which is also the high word of a menu command, so a menu item with the id
    // IDOK or IDCANCEL works like the button. Other notifications are left to the default
    // handling.
    if (HIWORD(wParam) != BN_CLICKED) return FALSE;
    if (LOWORD(wParam) == IDOK) {
        OnOK();
        return TRUE;
    }
    if (LOWORD(wParam) == IDCANCEL) {
        OnCancel();
        return TRUE;
    }
    return FALSE;
}

BOOL VoDialog::OnNotify(WPARAM, LPARAM, LRESULT*) { return FALSE; }

void VoDialog::OnOK()
{
    if (UpdateData(TRUE)) EndDialog(IDOK);
}

void VoDialog::OnCancel() { EndDialog(IDCANCEL); }

void VoDialog::AddAnchor(HWND child, POINT topLeft, POINT bottomRight)
{
    // Anchors are kept in this dialog's client coordinates, so only its direct children qualify.
    // An id without a control ends here too, as a null window.
    if (!m_hWnd || !child || GetParent(child) != m_hWnd) return;
    RECT r;
    GetWindowRect(child, &r);
    POINT tl{r.left, r.top};
    ScreenToClient(m_hWnd, &tl);
    // An anchor added before OnInitDialog has set the base takes the present client size for it.
    if (anchorBase_.cx == 0 && anchorBase_.cy == 0) {
        RECT c;
        GetClientRect(m_hWnd, &c);
        anchorBase_ = CSize(c.right, c.bottom);
    }
    // The child is where it is now, after the dialog's growth so far: its
    // start is where it would be at the base size, or a later size change
    // would leave out the growth it was anchored after.
    RECT c;
    GetClientRect(m_hWnd, &c);
    const LONG dx = c.right - anchorBase_.cx, dy = c.bottom - anchorBase_.cy;
    const int w = r.right - r.left, h = r.bottom - r.top;
    // In a dialog grown from 400 to 500 wide, a control now at 350 with a left share of 100 gets
    // the start 350 - 100 = 250, and OnSize at 500 puts it back at 350.
    const int left = tl.x - ShareOf(dx, topLeft.x), top = tl.y - ShareOf(dy, topLeft.y);
    CRect start(left, top, left + w, top + h);
    if (bottomRight.x >= 0 && bottomRight.y >= 0) {
        start.right = tl.x + w - ShareOf(dx, bottomRight.x);
        start.bottom = tl.y + h - ShareOf(dy, bottomRight.y);
    }
    anchors_[child] = Anchor{start, topLeft, bottomRight};
}

void VoDialog::AddAnchor(UINT id, POINT topLeft, POINT bottomRight)
{
    AddAnchor(GetDlgItem(m_hWnd, static_cast<int>(id)), topLeft, bottomRight);
}

void VoDialog::RemoveAnchor(HWND child) { anchors_.erase(child); }

// Before the window exists this only keeps the names, and OnInitDialog restores the place; later
// it restores at once. If either name is empty, Restore and Save do nothing.
void VoDialog::EnableSaveRestore(const char* folder, const char* name)
{
    saveFolder_ = folder ? folder : "";
    saveName_ = name ? name : "";
    if (m_hWnd) Restore();
}

namespace {
// A restored place keeps the window wholly on the screen's work area (at its
// top left when it is larger), as Windows restores a placement: the screen
// may be smaller than where the place was saved.
void KeepOnScreen(int& left, int& top, int width, int height)
{
    RECT area;
    if (!win::ScreenWorkArea(&area)) return;
    // The left limit is applied last, so it wins. In an area from 0 to 1000, a window 300 wide at
    // 900 moves to 700, and one 1200 wide goes to 0.
    left = std::max<int>(area.left, std::min<int>(left, area.right - width));
    top = std::max<int>(area.top, std::min<int>(top, area.bottom - height));
}
} // namespace

// Takes either "left,top" or "left,top,right,bottom" with an optional ",1" for maximised. Any
// other text, a value of another type or one too long for the buffer is ignored, and the dialog
// stays where it is.
void VoDialog::Restore()
{
    if (saveFolder_.IsEmpty() || saveName_.IsEmpty() || !m_hWnd) return;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, saveFolder_, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    char text[96] = {};
    DWORD size = sizeof text - 1, type = 0;
    const LONG read = RegQueryValueExA(key, saveName_, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS || type != REG_SZ) return;
    // A registry string need not be stored with its terminator, so one is put after the bytes
    // read.
    text[std::min<DWORD>(size, sizeof text - 1)] = '\0';
    int l = 0, t = 0, r = 0, b = 0, used = 0;
    // %n gives the number of characters used and is not counted in the result. For "10,20,300,200"
    // two numbers match too, but text[5] is a comma, so the longer form is tried below.
    if (std::sscanf(text, "%d,%d%n", &l, &t, &used) == 2 && text[used] == '\0') {
        // A corner alone (SeedPlace): the dialog keeps its size.
        RECT now{};
        GetWindowRect(m_hWnd, &now);
        KeepOnScreen(l, t, now.right - now.left, now.bottom - now.top);
        SetWindowPos(m_hWnd, nullptr, l, t, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    used = 0;
    bool maximized = false;
    if (std::sscanf(text, "%d,%d,%d,%d%n", &l, &t, &r, &b, &used) != 4) return;
    if (std::strcmp(text + used, ",1") == 0) maximized = true;
    else if (text[used] != '\0') return;
    // std::clamp needs its upper limit not below the lower one: with a minimum of 2000 on a screen
    // 1920 wide, both limits become 2000.
    const int w = std::clamp<int>(r - l, minTrack_.cx, std::max(minTrack_.cx, maxTrack_.cx));
    const int h = std::clamp<int>(b - t, minTrack_.cy, std::max(minTrack_.cy, maxTrack_.cy));
    KeepOnScreen(l, t, w, h);
    SetWindowPos(m_hWnd, nullptr, l, t, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    if (maximized) RestoreMaximized();
}

// Writes a first place for a dialog that has none saved; an existing value is left alone. True
// only when the value was written, so false also covers a place already there.
bool VoDialog::SeedPlace(const char* folder, const char* name, POINT topLeft)
{
    if (!folder || !*folder || !name || !*name) return false;
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, folder, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    DWORD size = 0;
    bool written = false;
    if (RegQueryValueExA(key, name, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) {
        const std::string text = std::to_string(topLeft.x) + "," + std::to_string(topLeft.y);
        written = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                 static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
    }
    RegCloseKey(key);
    return written;
}

void VoDialog::Save()
{
    if (saveFolder_.IsEmpty() || saveName_.IsEmpty() || !m_hWnd) return;
    // A maximised dialog keeps its normal place, and ",1" to maximise again.
    WINDOWPLACEMENT place;
    if (!GetPlacement(&place)) return;
    const RECT& r = place.rcNormalPosition;
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, saveFolder_, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    const std::string text = std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
                             "," + std::to_string(r.bottom) +
                             (place.showCmd == static_cast<UINT>(SW_SHOWMAXIMIZED) ? ",1" : "");
    // The size of a REG_SZ value counts the terminator, hence the + 1.
    RegSetValueExA(key, saveName_, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>(text.size() + 1));
    RegCloseKey(key);
}
