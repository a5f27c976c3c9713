#include "Mirrendel/DialogRoomInfo.h"

#include <algorithm>

#include "Mirrendel/MirrendelModule.h"
#include "ui/Controls.h"
#include "win/WindowClass.h"

namespace mirrendel {

std::string OptionLanguageCode(const std::string& language)
{
    static const std::pair<const char*, const char*> known[] = {
        {"english", "en"}, {"french", "fr"}, {"german", "de"}, {"deutsch", "de"},
        {"spanish", "es"}, {"italian", "it"}, {"polish", "pl"}, {"russian", "ru"}};
    std::string lower = language;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const auto& [word, code] : known)
        if (lower == word) return code;
    // Any other word: its first two letters, the common form of a code.
    return lower.size() >= 2 ? lower.substr(0, 2) : "en";
}

} // namespace mirrendel

using mirrendel::COptionPage;

namespace {
constexpr int kLineStep = 10;
}

CDialogRoomInfo::CDialogRoomInfo() : VoDialog(IDD_ROOM_INFO, nullptr, mirrendel::ResourceModule()) {}

CDialogRoomInfo::~CDialogRoomInfo() { Reset(); }

BOOL CDialogRoomInfo::OnInitDialog()
{
    VoDialog::OnInitDialog();
    LONG style = GetWindowLongA(m_hWnd, GWL_STYLE);
    SetWindowLongA(m_hWnd, GWL_STYLE, style | WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
    return TRUE;
}

void CDialogRoomInfo::OnDestroy()
{
    Reset();
    VoDialog::OnDestroy();
}

bool CDialogRoomInfo::LoadGame(const std::string& gameKey, const std::string& directory)
{
    if (gameKey != m_gameKey) Reset();
    if (m_loaded) return false;
    mirrendel::COptionFile file;
    const std::string language = m_language.empty() ? mirrendel::OptionLanguageCode(mirrendel::CurrentLanguage())
                                                    : m_language;
    if (!file.Open(directory + gameKey + ".gsc", language)) return false;
    if (!file.FindSection("PAGE_INFO")) return false;
    const int count = file.NextNumber();
    file.NextNumber();
    if (count > mirrendel::kMaxOptionPages) return false;
    std::vector<std::unique_ptr<COptionPage>> pages;
    for (int i = 0; i < count; ++i) {
        auto page = std::make_unique<COptionPage>();
        if (!page->Read(file, i)) return false;
        pages.push_back(std::move(page));
    }
    m_pages = std::move(pages);
    m_current = 0;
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
    if (buttons && m_pages.size() > 1) {
        const RECT a = file.NextRect(), b = file.NextRect();
        auto make = [&](const RECT& r, int id) {
            return CreateWindowExA(0, "Button", "", WS_CHILD | BS_PUSHBUTTON, r.left, r.top, r.right - r.left,
                                   r.bottom - r.top, m_hWnd, reinterpret_cast<void*>(static_cast<INT_PTR>(id)),
                                   nullptr, nullptr);
        };
        m_previous = make(a, IDC_ROOM_INFO_PREVIOUS);
        m_next = make(b, IDC_ROOM_INFO_NEXT);
        ShowWindow(m_next, SW_SHOW);
    }
    m_loaded = true;
    ShowPage(0);
    return true;
}

void CDialogRoomInfo::Reset()
{
    m_pages.clear();
    for (HWND* b : {&m_previous, &m_next}) {
        if (*b && IsWindow(*b)) ::DestroyWindow(*b);
        *b = nullptr;
    }
    m_loaded = false;
    m_current = 0;
    m_mode = 1;
    m_gameKey.clear();
    m_scroll = m_range = 0;
}

bool CDialogRoomInfo::ApplyConfig(const std::string&, const std::string& text)
{
    if (!m_loaded) return false;
    const bool visible = m_hWnd && IsWindowVisible(m_hWnd);
    if (visible) ShowWindow(m_hWnd, SW_HIDE);
    if (!text.empty()) {
        std::string rest = text;
        for (auto& page : m_pages) {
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
    if (visible) ShowWindow(m_hWnd, SW_SHOW);
    ShowPage(m_current);
    return true;
}

std::string CDialogRoomInfo::BuildConfig(bool full)
{
    std::string text;
    for (auto& page : m_pages) {
        if (!page->Created()) return {};
        const std::string part = page->ValueText(full);
        if (part.empty()) return {};
        text += part;
    }
    const size_t a = text.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    return text.substr(a, text.find_last_not_of(' ') + 1 - a);
}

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
        InvalidateRect(m_hWnd, nullptr, TRUE);
    }
}

void CDialogRoomInfo::ShowPage(int index)
{
    if (index < 0 || index >= PageCount()) return;
    m_pages[static_cast<size_t>(m_current)]->Show(SW_HIDE);
    m_current = index;
    const bool visible = m_hWnd && IsWindowVisible(m_hWnd);
    m_scroll = 0;
    UpdateScroll();
    if (visible) m_pages[static_cast<size_t>(index)]->Show(SW_SHOW);
    if (PageCount() >= 2) {
        if (m_previous) ShowWindow(m_previous, index > 0 && visible ? SW_SHOW : SW_HIDE);
        if (m_next) ShowWindow(m_next, index + 1 < PageCount() && visible ? SW_SHOW : SW_HIDE);
    }
    if (m_hWnd) InvalidateRect(m_hWnd, nullptr, TRUE);
}

RECT CDialogRoomInfo::ScrollBarRect() const
{
    RECT client{};
    if (m_hWnd) GetClientRect(m_hWnd, &client);
    return RECT{client.right - kRoomInfoScrollWidth, 0, client.right, client.bottom};
}

void CDialogRoomInfo::UpdateScroll()
{
    RECT client{};
    if (m_hWnd) GetClientRect(m_hWnd, &client);
    const int height = m_loaded && m_current < PageCount() ? m_pages[static_cast<size_t>(m_current)]->Height() : 0;
    if (height > client.bottom) {
        m_range = height;
        m_pageSize = client.bottom;
    } else {
        m_range = m_pageSize = 0;
    }
    m_scroll = std::clamp(m_scroll, 0, std::max(0, m_range - m_pageSize));
    PlaceControls();
}

void CDialogRoomInfo::ScrollTo(int offset)
{
    m_scroll = std::clamp(offset, 0, std::max(0, m_range - m_pageSize));
    PlaceControls();
    if (m_hWnd) InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CDialogRoomInfo::PlaceControls()
{
    if (!m_loaded || m_current >= PageCount()) return;
    std::vector<mirrendel::COptionControl*> all;
    std::vector<mirrendel::COptionControl*> stack;
    for (auto& c : m_pages[static_cast<size_t>(m_current)]->Controls()) stack.push_back(c.get());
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
        MoveWindow(c->Window(), r.left, r.top - m_scroll, r.right - r.left, r.bottom - r.top, TRUE);
    }
}

void CDialogRoomInfo::OnSize(UINT type, int cx, int cy)
{
    VoDialog::OnSize(type, cx, cy);
    m_scroll = 0;
    UpdateScroll();
}

void CDialogRoomInfo::OnPaint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    RECT client{};
    GetClientRect(m_hWnd, &client);
    HBRUSH back = CreateSolidBrush(RGB(0x2B, 0x2F, 0x36));
    FillRect(dc, &client, back);
    DeleteObject(back);
    if (m_range > 0) {
        const RECT bar = ScrollBarRect();
        HBRUSH track = CreateSolidBrush(RGB(0x44, 0x4A, 0x54));
        FillRect(dc, &bar, track);
        DeleteObject(track);
        const int length = bar.bottom - bar.top;
        const int thumb = std::max(8, length * m_pageSize / m_range);
        const int top = (length - thumb) * m_scroll / std::max(1, m_range - m_pageSize);
        RECT t{bar.left + 2, bar.top + top, bar.right - 2, bar.top + top + thumb};
        HBRUSH thumbBrush = CreateSolidBrush(RGB(0x9A, 0xA4, 0xB4));
        FillRect(dc, &t, thumbBrush);
        DeleteObject(thumbBrush);
    }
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
        ScrollTo(m_scroll + (static_cast<short>(HIWORD(wParam)) > 0 ? -kLineStep : kLineStep));
        return 0;
    }
    if (message == WM_LBUTTONDOWN && m_range > 0) {
        const RECT bar = ScrollBarRect();
        const int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
        if (x >= bar.left) {
            // Above the thumb a page up, below it a page down.
            const int length = bar.bottom - bar.top;
            const int thumb = std::max(8, length * m_pageSize / m_range);
            const int top = (length - thumb) * m_scroll / std::max(1, m_range - m_pageSize);
            if (y < top) {
                ScrollTo(m_scroll - m_pageSize);
            } else if (y > top + thumb) {
                ScrollTo(m_scroll + m_pageSize);
            } else {
                // On the thumb: it follows the mouse until the button is up.
                m_dragFrom = y;
                m_dragStart = m_scroll;
                SetCapture(m_hWnd);
            }
            return 0;
        }
    }
    if (message == WM_MOUSEMOVE && m_dragFrom >= 0) {
        const RECT bar = ScrollBarRect();
        const int length = bar.bottom - bar.top;
        const int thumb = std::max(8, length * m_pageSize / std::max(1, m_range));
        const int travel = std::max(1, length - thumb);
        const int y = static_cast<short>(HIWORD(lParam));
        ScrollTo(m_dragStart + (y - m_dragFrom) * std::max(0, m_range - m_pageSize) / travel);
        return 0;
    }
    if (message == WM_LBUTTONUP && m_dragFrom >= 0) {
        m_dragFrom = -1;
        ReleaseCapture();
        return 0;
    }
    return VoDialog::WindowProc(message, wParam, lParam);
}
