#include "Limner/VoControls.h"

#include <strings.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Limner/Limner.h"
#include "shell/WebOpener.h"

CString VoComboBox::GetLBText(int index) const
{
    const LRESULT length = Send(CB_GETLBTEXTLEN, static_cast<WPARAM>(index));
    if (length < 0) return CString();
    std::string text(static_cast<size_t>(length) + 1, '\0');
    Send(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return CString(text);
}

int VoListCtrl::InsertColumn(int index, const char* heading, int width)
{
    LVCOLUMNA col;
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    col.pszText = const_cast<char*>(heading ? heading : "");
    col.cx = width;
    return static_cast<int>(Send(LVM_INSERTCOLUMNA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&col)));
}

int VoListCtrl::GetColumnCount() const
{
    int n = 0;
    LVCOLUMNA col;
    col.mask = LVCF_WIDTH;
    while (Send(LVM_GETCOLUMNA, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(&col))) ++n;
    return n;
}

void VoListCtrl::RemoveAllColumns()
{
    for (int n = GetColumnCount(); n > 0; --n) DeleteColumn(n - 1);
}

int VoListCtrl::InsertItem(int index, const char* text, LPARAM data)
{
    LVITEMA item;
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = index;
    item.pszText = const_cast<char*>(text ? text : "");
    item.lParam = data;
    return static_cast<int>(Send(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
}

BOOL VoListCtrl::SetItemText(int index, int column, const char* text)
{
    LVITEMA item;
    item.iSubItem = column;
    item.pszText = const_cast<char*>(text ? text : "");
    return static_cast<BOOL>(Send(LVM_SETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
}

CString VoListCtrl::GetItemText(int index, int column) const
{
    // Grows the buffer until the text fits.
    for (int size = 256;; size *= 4) {
        std::string buffer(static_cast<size_t>(size), '\0');
        LVITEMA item;
        item.iSubItem = column;
        item.pszText = buffer.data();
        item.cchTextMax = size;
        const LRESULT n = Send(LVM_GETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
        if (n < size - 1 || size >= (1 << 20)) return CString(buffer.c_str());
    }
}

LPARAM VoListCtrl::GetItemData(int index) const
{
    LVITEMA item;
    item.mask = LVIF_PARAM;
    item.iItem = index;
    Send(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    return item.lParam;
}

BOOL VoListCtrl::SetItemData(int index, LPARAM data)
{
    LVITEMA item;
    item.mask = LVIF_PARAM;
    item.iItem = index;
    item.lParam = data;
    return static_cast<BOOL>(Send(LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item)));
}

DWORD VoListCtrl::SetListCtrlStyle(DWORD add, DWORD remove)
{
    const DWORD old = static_cast<DWORD>(GetWindowLongA(m_hWnd, GWL_STYLE));
    SetWindowLongA(m_hWnd, GWL_STYLE, static_cast<LONG>((old & ~remove) | add));
    InvalidateRect(m_hWnd, nullptr, TRUE);
    return old;
}

void VoListCtrl::ToggleSort(int column)
{
    if (column == sortColumn_) ascending_ = !ascending_;
    else SetSortOrder(column, true);
    VoSortItems();
}

namespace {

struct CustomSort {
    PFNLVCOMPARE compare;
    LPARAM data;
    bool ascending;
};

int CustomCompare(LPARAM a, LPARAM b, LPARAM sort)
{
    auto* s = reinterpret_cast<const CustomSort*>(sort);
    const int r = s->compare(a, b, s->data);
    return s->ascending ? r : -r;
}

struct TextSort {
    const std::vector<CString>* texts;
    bool ascending;
};

// The user values stand for the rows' places while the default sort runs.
int TextCompare(LPARAM a, LPARAM b, LPARAM sort)
{
    auto* s = reinterpret_cast<const TextSort*>(sort);
    const int r = strcasecmp((*s->texts)[static_cast<size_t>(a)], (*s->texts)[static_cast<size_t>(b)]);
    return s->ascending ? r : -r;
}

} // namespace

int VoListCtrl::GetSelectedStrings(std::vector<CString>& out, int column) const
{
    int n = 0;
    for (int i = GetNextItem(-1, LVNI_SELECTED); i >= 0; i = GetNextItem(i, LVNI_SELECTED), ++n)
        out.push_back(GetItemText(i, column));
    return n;
}

int VoListCtrl::GetAllStrings(std::vector<CString>& out, int column) const
{
    const int count = GetItemCount();
    for (int i = 0; i < count; ++i) out.push_back(GetItemText(i, column));
    return count;
}

BOOL VoListCtrl::VoSortItems()
{
    if (!m_hWnd) return FALSE;
    if (beginSort_) beginSort_(beginContext_);
    const BOOL sorted = SortRows();
    if (endSort_) endSort_(endContext_);
    return sorted;
}

BOOL VoListCtrl::SortRows()
{
    if (compare_) {
        CustomSort sort{compare_, compareData_, ascending_};
        return static_cast<BOOL>(Send(LVM_SORTITEMS, reinterpret_cast<WPARAM>(&sort),
                                      reinterpret_cast<LPARAM>(CustomCompare)));
    }
    const int count = GetItemCount();
    std::vector<CString> texts;
    std::vector<LPARAM> data;
    for (int i = 0; i < count; ++i) {
        texts.push_back(GetItemText(i, sortColumn_));
        data.push_back(GetItemData(i));
        SetItemData(i, i);
    }
    TextSort sort{&texts, ascending_};
    const BOOL ok =
        static_cast<BOOL>(Send(LVM_SORTITEMS, reinterpret_cast<WPARAM>(&sort), reinterpret_cast<LPARAM>(TextCompare)));
    for (int i = 0; i < count; ++i) SetItemData(i, data[static_cast<size_t>(GetItemData(i))]);
    return ok;
}

BOOL VoToolbarCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    ui::RegisterControlClasses();
    m_hWnd = CreateWindowExA(0, "ToolbarWindow32", "", style | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                             rect.bottom - rect.top, parent ? parent->GetSafeHwnd() : nullptr,
                             reinterpret_cast<void*>(static_cast<uintptr_t>(id)), nullptr, nullptr);
    if (!m_hWnd) return FALSE;
    ApplySkin();
    return TRUE;
}

BOOL VoToolbarCtrl::ApplySkin()
{
    if (!m_hWnd) return FALSE;
    POINT at;
    CSize size, button;
    {
        std::lock_guard lk(limner::SkinMutex());
        CXMLControl* skin = GetXMLParser(owner_);
        skin->SetCtrlType(CXMLControl::kToolbar);
        if (!skin->InitControl(GetDlgCtrlID(m_hWnd))) return FALSE;
        at = skin->GetCtrlPosition("layout.position");
        size = skin->GetCtrlSize("layout.size");
        button = skin->GetCtrlSize("size.button");
    }
    RECT r;
    GetWindowRect(m_hWnd, &r);
    POINT origin{r.left, r.top};
    ScreenToClient(GetParent(m_hWnd), &origin);
    const int x = at.x >= 0 ? at.x : origin.x, y = at.y >= 0 ? at.y : origin.y;
    const int cx = size.cx >= 0 ? size.cx : r.right - r.left, cy = size.cy >= 0 ? size.cy : r.bottom - r.top;
    MoveWindow(m_hWnd, x, y, cx, cy, TRUE);
    if (button.cx > 0 && button.cy > 0) SetButtonSize(button);
    return TRUE;
}

BOOL VoRichEditCtrl::AutoURLDetect(BOOL enable)
{
    Send(EM_AUTOURLDETECT, static_cast<WPARAM>(enable));
    const DWORD mask = GetEventMask();
    SetEventMask(enable ? (mask | ENM_LINK) : (mask & ~ENM_LINK));
    return TRUE;
}

void VoRichEditCtrl::GetSel(LONG& start, LONG& end) const
{
    CHARRANGE range;
    Send(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
    start = range.cpMin;
    end = range.cpMax;
}

CString VoRichEditCtrl::GetTextRange(LONG first, LONG last) const
{
    const int length = GetWindowTextLengthA(m_hWnd);
    if (last < 0 || last > length) last = length;
    if (first < 0) first = 0;
    if (first >= last) return CString();
    std::string buffer(static_cast<size_t>(last - first) + 1, '\0');
    TEXTRANGEA range;
    range.chrg = CHARRANGE{first, last};
    range.lpstrText = buffer.data();
    const LRESULT n = Send(EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
    buffer.resize(static_cast<size_t>(n));
    return CString(buffer.c_str());
}

VoButton::~VoButton()
{
    if (font_) DeleteObject(font_);
}

BOOL VoButton::SetLogFont(const LOGFONTA& font)
{
    if (!m_hWnd) return FALSE;
    HFONT made = CreateFontIndirectA(&font);
    if (!made) return FALSE;
    Send(WM_SETFONT, reinterpret_cast<WPARAM>(made), TRUE);
    if (font_) DeleteObject(font_);
    font_ = made;
    logFont_ = font;
    return TRUE;
}

BOOL VoButton::GetLogFont(LOGFONTA* font) const
{
    if (!font || !font_) return FALSE;
    *font = logFont_;
    return TRUE;
}

namespace {
// The radio buttons that exist, so that a check can clear its group; window thread only.
std::vector<VoButtonRadio*>& Radios()
{
    static std::vector<VoButtonRadio*> radios;
    return radios;
}
} // namespace

VoButtonRadio::VoButtonRadio() { Radios().push_back(this); }

VoButtonRadio::~VoButtonRadio() { std::erase(Radios(), this); }

void VoButtonRadio::SetCheck(int check)
{
    Send(BM_SETCHECK, check ? BST_CHECKED : BST_UNCHECKED);
    if (!check || group_ == 0 || !m_hWnd) return;
    const HWND parent = GetParent(m_hWnd);
    for (VoButtonRadio* other : Radios())
        if (other != this && other->group_ == group_ && other->m_hWnd && GetParent(other->m_hWnd) == parent)
            other->Send(BM_SETCHECK, BST_UNCHECKED);
}

namespace {
// The link objects by their control; window thread only.
std::map<HWND, VoURLStatic*>& Links()
{
    static std::map<HWND, VoURLStatic*> links;
    return links;
}
} // namespace

VoURLStatic::~VoURLStatic()
{
    if (m_hWnd) {
        Links().erase(m_hWnd);
        if (IsWindow(m_hWnd) && original_) SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original_));
    }
    if (underlined_) DeleteObject(underlined_);
}

void VoURLStatic::Subclass(HWND control)
{
    Attach(control);
    if (!control) return;
    Links()[control] = this;
    original_ = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(control, GWLP_WNDPROC));
    SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc));
    InvalidateRect(control, nullptr, TRUE);
}

void VoURLStatic::Paint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    RECT c{};
    GetClientRect(m_hWnd, &c);
    FillRect(dc, &c, GetSysColorBrush(COLOR_BTNFACE));
    if (!underlined_) {
        LOGFONTA font{};
        HFONT shown = reinterpret_cast<HFONT>(Send(WM_GETFONT));
        if (!shown || !GetObjectA(shown, sizeof font, &font)) GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
        font.lfUnderline = 1;
        underlined_ = CreateFontIndirectA(&font);
    }
    SelectObject(dc, underlined_);
    SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, IsWindowEnabled(m_hWnd) ? kLinkColour : GetSysColor(COLOR_GRAYTEXT));
    char text[512] = {};
    ::GetWindowTextA(m_hWnd, text, sizeof text);
    DrawTextA(dc, text, -1, &c, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    EndPaint(m_hWnd, &ps);
}

LRESULT VoURLStatic::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto at = Links().find(window);
    if (at == Links().end()) return DefWindowProcA(window, message, wParam, lParam);
    VoURLStatic* self = at->second;
    const WNDPROC original = self->original_;
    switch (message) {
    case WM_PAINT: self->Paint(); return 0;
    case WM_SETCURSOR: SetCursor(LoadCursorA(nullptr, IDC_HAND)); return TRUE;
    case WM_MOUSEMOVE: SetCursor(LoadCursorA(nullptr, IDC_HAND)); break;
    case WM_LBUTTONUP:
        if (!self->url_.IsEmpty() && shell::IsWebAddress(self->url_.GetString())) {
            if (GetCapture() == window) ReleaseCapture();
            shell::OpenWebAddress(self->url_.GetString());
            return 0;
        }
        break;
    case WM_DESTROY:
        Links().erase(at);
        self->m_hWnd = nullptr;
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
        break;
    default: break;
    }
    return original ? original(window, message, wParam, lParam) : DefWindowProcA(window, message, wParam, lParam);
}
