/*
 * Shows a game's option pages in the room and turns their settings into text and back. LoadGame
 * reads the pages from the game's .gsc file, creates their windows and sets m_loaded, which
 * ApplyConfig, UpdateScroll and PlaceControls test before touching a page. One page is visible at
 * a time: ShowPage changes m_current, and UpdateScroll then works out the scroll range for that
 * page's height. Reset drops the pages and buttons together with the state that belongs to them,
 * and runs when the game changes and when the window is destroyed.
 */
#include "Mirrendel/DialogRoomInfo.h"

#include <algorithm>

#include "Mirrendel/MirrendelModule.h"
#include "core/PathMapper.h"
#include "gdi/DeviceContext.h"
#include "ui/Controls.h"
#include "ui/Dialog.h"
#include "win/WindowClass.h"

namespace mirrendel {

// The table is needed where the first two letters are not the code: "Spanish" would give "sp"
// instead of "es", "German" "ge" instead of "de". A word outside it is cut, so "Dutch" gives "du",
// and a word of fewer than two letters gives "en". Case does not matter.
std::string OptionLanguageCode(const std::string& language)
{
    static const std::pair<const char*, const char*> known[] = {
        {"english", "en"}, {"french", "fr"}, {"german", "de"}, {"deutsch", "de"},
        {"spanish", "es"}, {"italian", "it"}, {"polish", "pl"}, {"russian", "ru"}};
    std::string lower = language;
    // The unsigned char parameter keeps letters above 127 from reaching tolower as negative
    // values, which it does not allow.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const auto& [word, code] : known)
        if (lower == word) return code;
    // Any other word: its first two letters, the common form of a code.
    return lower.size() >= 2 ? lower.substr(0, 2) : "en";
}

} // namespace mirrendel

using mirrendel::COptionPage;

namespace {
// Pixels moved by one arrow click or one wheel message.
constexpr int kLineStep = 10;
}

CDialogRoomInfo::CDialogRoomInfo() : VoDialog(IDD_ROOM_INFO, nullptr, mirrendel::ResourceModule()) {}

CDialogRoomInfo::~CDialogRoomInfo() { Reset(); }

BOOL CDialogRoomInfo::OnInitDialog()
{
    VoDialog::OnInitDialog();
    LONG style = GetWindowLongA(m_hWnd, GWL_STYLE);
    // WS_CLIPCHILDREN keeps the full background fill in OnPaint from painting over the option
    // controls.
    SetWindowLongA(m_hWnd, GWL_STYLE, style | WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
    // The library's bar in place of the standard one, which the dialog never shows.
    RECT client{};
    GetClientRect(m_hWnd, &client);
    m_bar.Create(m_hWnd, RECT{client.right - VoNCScrollBar::kWidth, 0, client.right, client.bottom}, IDC_ROOM_INFO_SCROLL);
    m_bar.SetVerticalOrientation(true);
    m_bar.SetClipperParent(m_hWnd);
    return TRUE;
}

void CDialogRoomInfo::OnDestroy()
{
    if (m_bar.GetSafeHwnd()) m_bar.DestroyWindow();
    Reset();
    VoDialog::OnDestroy();
}

// True only when this call has loaded the pages and created their windows. False can also mean
// that the game was already loaded or that there is no window yet, so it is not a sign of failure
// by itself.
bool CDialogRoomInfo::LoadGame(const std::string& gameKey, const std::string& directory)
{
    if (gameKey != m_gameKey) Reset();
    if (m_loaded) return false;
    mirrendel::COptionFile file;
    // A language set in m_language goes before the program's current one.
    const std::string language = m_language.empty() ? mirrendel::OptionLanguageCode(mirrendel::CurrentLanguage())
                                                    : m_language;
    const std::string path = directory + gameKey + ".gsc";
    if (!file.Open(path, language)) return false;
    // A file read whole that does not hold its pages is named: the room
    // shows no pages for it, and the person should learn why.
    auto damaged = [&](const std::string& what) {
        mirrendel::ReportOptionFile("option file " + core::ToHostPath(path) + " is damaged (" + what +
                                    "); no option pages are shown");
        return false;
    };
    if (!file.FindSection("PAGE_INFO")) return damaged("it has no [PAGE_INFO] section");
    const int count = file.NextNumber();
    file.NextNumber();
    // Tested before the loop, so a wild number in the file cannot make it build pages without end.
    // A count of zero gives no pages, and ShowPage(0) then returns at its range check.
    if (count > mirrendel::kMaxOptionPages)
        return damaged("it names " + std::to_string(count) + " pages, more than " +
                       std::to_string(mirrendel::kMaxOptionPages));
    // The pages are gathered in a local list, so one that does not read in the middle leaves
    // m_pages untouched.
    std::vector<std::unique_ptr<COptionPage>> pages;
    for (int i = 0; i < count; ++i) {
        auto page = std::make_unique<COptionPage>();
        if (!page->Read(file, i)) return damaged("page " + std::to_string(i) + " does not read");
        pages.push_back(std::move(page));
    }
    m_pages = std::move(pages);
    m_current = 0;
    // Without a window the pages are read but not created. m_gameKey stays empty in that case, so
    // a later call with the game's key resets and reads again, and can then create them.
    if (!m_hWnd) {
        m_loaded = true;
        return false;
    }
    m_gameKey = gameKey;
    for (auto& page : m_pages) {
        page->Create(m_hWnd);
        page->Show(SW_HIDE);
    }
    const bool buttons = file.FindSection("BUTTON");
    // The buttons need both their section in the file and a second page to go to. The section
    // holds the rectangle of the previous button first, then that of the next one.
    if (buttons && m_pages.size() > 1) {
        const RECT a = file.NextRect(), b = file.NextRect();
        auto make = [&](const RECT& r, int id) {
            // For a child window the menu argument carries the control's id, which comes back in
            // OnCommand as the low word of wParam.
            return CreateWindowExA(0, "Button", "", WS_CHILD | BS_PUSHBUTTON, r.left, r.top, r.right - r.left,
                                   r.bottom - r.top, m_hWnd, reinterpret_cast<void*>(static_cast<INT_PTR>(id)),
                                   nullptr, nullptr);
        };
        m_previous = make(a, IDC_ROOM_INFO_PREVIOUS);
        m_next = make(b, IDC_ROOM_INFO_NEXT);
        ShowWindow(m_next, SW_SHOW);
    }
    // Must be set before ShowPage, because UpdateScroll takes the page height as 0 and
    // PlaceControls does nothing while it is false.
    m_loaded = true;
    ShowPage(0);
    return true;
}

void CDialogRoomInfo::Reset()
{
    m_pages.clear();
    for (HWND* b : {&m_previous, &m_next}) {
        // The buttons are children of the dialog and may already have gone with it, hence the test
        // before destroying them.
        if (*b && IsWindow(*b)) ::DestroyWindow(*b);
        *b = nullptr;
    }
    m_loaded = false;
    m_current = 0;
    // Mode 1 is the one in which ApplyConfig writes the text into the controls.
    m_mode = 1;
    m_gameKey.clear();
    m_scroll = m_range = 0;
}

bool CDialogRoomInfo::ApplyConfig(const std::string&, const std::string& text)
{
    if (!m_loaded) return false;
    const bool visible = m_hWnd && IsWindowVisible(m_hWnd);
    // Hidden during the change, so the controls do not repaint one after another before the user's
    // eyes.
    if (visible) ShowWindow(m_hWnd, SW_HIDE);
    if (!text.empty()) {
        // One working copy goes through all the pages in turn. BuildConfig joins the page texts in
        // the same order, so the two loops must stay alike.
        std::string rest = text;
        for (auto& page : m_pages) {
            // Only mode 1 applies the text. In the other modes it just has to be non-empty for the
            // pages to be enabled or disabled.
            switch (m_mode) {
            case 0: page->Enable(true, true); break;
            case 1:
                page->Enable(false, false);
                page->Apply(rest);
                break;
            default: page->Enable(false, true); break;
            }
        }
    }
    // Shown again before ShowPage, which asks whether the window is visible to decide on the page
    // and its buttons.
    if (visible) ShowWindow(m_hWnd, SW_SHOW);
    ShowPage(m_current);
    return true;
}

// All or nothing: a page without windows or without text gives an empty result, so a caller never
// gets the settings of only some pages.
std::string CDialogRoomInfo::BuildConfig(bool full)
{
    std::string text;
    for (auto& page : m_pages) {
        if (!page->Created()) return {};
        const std::string part = page->ValueText(full);
        if (part.empty()) return {};
        text += part;
    }
    // Cuts the spaces at both ends: in "  a 1 " the first other character is at 2 and the last at
    // 4, so 4 + 1 - 2 = 3 characters remain, "a 1". Text of spaces alone gives an empty result.
    const size_t a = text.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    return text.substr(a, text.find_last_not_of(' ') + 1 - a);
}

// As in BuildConfig, one page without text empties the whole description.
std::string CDialogRoomInfo::Description(bool full)
{
    std::string text;
    for (auto& page : m_pages) {
        const std::string part = page->Description(full);
        if (part.empty()) return {};
        text += part;
    }
    return text;
}

void CDialogRoomInfo::ShowPages(bool show)
{
    const int command = show ? SW_SHOW : SW_HIDE;
    if (m_loaded && m_current < PageCount()) m_pages[static_cast<size_t>(m_current)]->Show(command);
    if (m_hWnd) {
        ShowWindow(m_hWnd, command);
        // The bar comes back only if the current page is taller than the window.
        if (m_bar.GetSafeHwnd()) ShowWindow(m_bar.GetSafeHwnd(), show && m_range > 0 ? SW_SHOW : SW_HIDE);
        InvalidateRect(m_hWnd, nullptr, TRUE);
    }
}

void CDialogRoomInfo::ShowPage(int index)
{
    // OnCommand relies on this test: it passes m_current - 1 or + 1 unchecked, and a step past
    // either end changes nothing.
    if (index < 0 || index >= PageCount()) return;
    // The old page is hidden while m_current still names it; UpdateScroll below already works on
    // the new one and places its controls before they are shown.
    m_pages[static_cast<size_t>(m_current)]->Show(SW_HIDE);
    m_current = index;
    const bool visible = m_hWnd && IsWindowVisible(m_hWnd);
    UpdateScroll();
    if (visible) m_pages[static_cast<size_t>(index)]->Show(SW_SHOW);
    if (PageCount() >= 2) {
        // With three pages, the first shows only the next button, the second both and the last
        // only the previous one.
        if (m_previous) ShowWindow(m_previous, index > 0 && visible ? SW_SHOW : SW_HIDE);
        if (m_next) ShowWindow(m_next, index + 1 < PageCount() && visible ? SW_SHOW : SW_HIDE);
    }
    if (m_hWnd) InvalidateRect(m_hWnd, nullptr, TRUE);
}

RECT CDialogRoomInfo::ContentBox() const
{
    RECT client{};
    if (m_hWnd) GetClientRect(m_hWnd, &client);
    // In a window narrower than the bar the box gets no width instead of a negative one.
    client.right = std::max(client.left, client.right - static_cast<LONG>(VoNCScrollBar::kWidth));
    return client;
}

void CDialogRoomInfo::UpdateScroll()
{
    // The content goes back to the top before the range is taken anew.
    ScrollTo(0);
    RECT client{};
    if (m_hWnd) GetClientRect(m_hWnd, &client);
    const int height = m_loaded && m_current < PageCount() ? m_pages[static_cast<size_t>(m_current)]->Height() : 0;
    // A page 500 high in a client area of 300 gives a range of 500 and a page size of 300, so the
    // last offset is 200. A page that fits sets both to 0, which also turns off wheel and bar
    // handling in WindowProc.
    if (height > client.bottom) {
        m_range = height;
        m_pageSize = client.bottom;
    } else {
        m_range = m_pageSize = 0;
    }
    PlaceControls();
    if (!m_bar.GetSafeHwnd()) return;
    MoveWindow(m_bar.GetSafeHwnd(), client.right - VoNCScrollBar::kWidth, 0, VoNCScrollBar::kWidth, client.bottom, TRUE);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = m_range > 0 ? m_range - 1 : 0; // positions 0 .. height - client
    info.nPage = static_cast<UINT>(m_pageSize);
    info.nPos = 0;
    m_bar.SetScrollInfo(info, TRUE);
    ShowWindow(m_bar.GetSafeHwnd(), m_hWnd && IsWindowVisible(m_hWnd) && m_range > 0 ? SW_SHOW : SW_HIDE);
}

void CDialogRoomInfo::ScrollTo(int offset)
{
    // With a range of 500 and a page size of 300, a request for 230 becomes 200 and one for -10
    // becomes 0. Without a range only 0 is left.
    const int to = std::clamp(offset, 0, std::max(0, m_range - m_pageSize));
    if (to != m_scroll && m_hWnd) {
        // The page's controls and its pixels move together; the bar stays.
        const RECT box = ContentBox();
        // The shift is old minus new offset: going from 0 to 10 gives -10 and the content moves
        // up. SW_SCROLLCHILDREN takes the control windows along, so PlaceControls is not needed
        // here.
        ScrollWindowEx(m_hWnd, 0, m_scroll - to, &box, &box, nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
    }
    m_scroll = to;
    if (m_bar.GetSafeHwnd()) m_bar.SetScrollPos(m_scroll, TRUE);
}

void CDialogRoomInfo::PlaceControls()
{
    if (!m_loaded || m_current >= PageCount()) return;
    std::vector<mirrendel::COptionControl*> all;
    std::vector<mirrendel::COptionControl*> stack;
    for (auto& c : m_pages[static_cast<size_t>(m_current)]->Controls()) stack.push_back(c.get());
    // A radio option can hold controls of its own, which may again be radios. The stack reaches
    // them at any depth; stopping at the page's own list would leave the nested ones unplaced.
    while (!stack.empty()) {
        auto* c = stack.back();
        stack.pop_back();
        all.push_back(c);
        if (auto* radio = dynamic_cast<mirrendel::COptionRadio*>(c))
            for (auto& d : radio->Dependents()) stack.push_back(d.get());
    }
    for (auto* c : all) {
        if (!c->Window()) continue;
        const RECT& r = c->Rect();
        // The stored rectangles are those of the unscrolled page, so the offset is taken off each
        // time and the rectangle itself never changes.
        MoveWindow(c->Window(), r.left, r.top - m_scroll, r.right - r.left, r.bottom - r.top, TRUE);
    }
}

void CDialogRoomInfo::OnSize(UINT type, int cx, int cy)
{
    VoDialog::OnSize(type, cx, cy);
    // A new height changes what fits, so the range is taken again, which also puts the page back
    // at its top.
    UpdateScroll();
}

void CDialogRoomInfo::OnPaint()
{
    PAINTSTRUCT ps;
    // BeginPaint marks the area as painted; without it the system would go on sending WM_PAINT.
    HDC dc = BeginPaint(m_hWnd, &ps);
    RECT client{};
    GetClientRect(m_hWnd, &client);
    HBRUSH back = CreateSolidBrush(RGB(0x2B, 0x2F, 0x36));
    FillRect(dc, &client, back);
    DeleteObject(back);
    EndPaint(m_hWnd, &ps);
}

BOOL CDialogRoomInfo::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case IDC_ROOM_INFO_PREVIOUS: ShowPage(m_current - 1); return TRUE;
    case IDC_ROOM_INFO_NEXT: ShowPage(m_current + 1); return TRUE;
    default: return VoDialog::OnCommand(wParam, lParam);
    }
}

LRESULT CDialogRoomInfo::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_MOUSEWHEEL && m_range > 0) {
        // The high word is a signed distance, so the cast to short is what makes a turn towards
        // the user negative. Only its sign counts: 120 goes up 10 pixels, -120 down 10.
        ScrollTo(m_scroll + (static_cast<short>(HIWORD(wParam)) > 0 ? -kLineStep : kLineStep));
        return 0;
    }
    if (message == WM_VSCROLL && m_range > 0) {
        // Steps stop at either end (ScrollTo holds the offset in the range).
        switch (LOWORD(wParam)) {
        case SB_LINEUP: ScrollTo(m_scroll - kLineStep); break;
        case SB_LINEDOWN: ScrollTo(m_scroll + kLineStep); break;
        case SB_PAGEUP: ScrollTo(m_scroll - m_pageSize); break;
        case SB_PAGEDOWN: ScrollTo(m_scroll + m_pageSize); break;
        case SB_THUMBTRACK:
        // The message carries the thumb position in 16 bits, so offsets up to 32767 arrive
        // unchanged.
        case SB_THUMBPOSITION: ScrollTo(static_cast<short>(HIWORD(wParam))); break;
        default: break;
        }
        return 0;
    }
    return VoDialog::WindowProc(message, wParam, lParam);
}
