// The option pages of a publisher-SDK game's session (template 205), read
// from the game's option file: editable for the session's master (mode 0),
// read-only from the session's configuration text for the members (mode 1)
// and read-only with the values kept while the game runs (mode 2). It turns
// the pages into the configuration text and back, and describes them for the
// session list's tooltips. A page taller than the dialog scrolls with the
// widget library's scroll bar (VoNCScrollBar, id 20342) at its right edge;
// the content moves by a window scroll.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Limner/VoDialog.h"
#include "Limner/VoNCScrollBar.h"
#include "Mirrendel/OptionControls.h"

inline constexpr UINT IDD_ROOM_INFO = 205;
inline constexpr int IDC_ROOM_INFO_PREVIOUS = 330, IDC_ROOM_INFO_NEXT = 331;
inline constexpr int IDC_ROOM_INFO_SCROLL = 20342;

namespace mirrendel {

// The option files' language code of a lobby language ("english" "en").
std::string OptionLanguageCode(const std::string& language);

} // namespace mirrendel

class CDialogRoomInfo : public VoDialog {
public:
    CDialogRoomInfo();
    ~CDialogRoomInfo() override;

    // False when the same game is loaded already, or without a window.
    bool LoadGame(const std::string& gameKey, const std::string& directory);
    void Reset();
    bool ApplyConfig(const std::string& gameKey, const std::string& text);
    std::string BuildConfig(bool full);
    std::string Description(bool full);
    void ShowPages(bool show);
    void ShowPage(int index);
    void SetMode(int mode) { m_mode = mode; }
    int GetMode() const { return m_mode; }

    bool Loaded() const { return m_loaded; }
    int CurrentPage() const { return m_current; }
    int PageCount() const { return static_cast<int>(m_pages.size()); }
    const std::string& GameKey() const { return m_gameKey; }
    mirrendel::COptionPage* Page(int index) { return m_pages[static_cast<size_t>(index)].get(); }
    HWND PreviousButton() const { return m_previous; }
    HWND NextButton() const { return m_next; }
    int ScrollOffset() const { return m_scroll; }
    // The scroll range (the page's height when it is taller than the client).
    int ScrollRange() const { return m_range; }
    void ScrollTo(int offset);
    const VoNCScrollBar& ScrollBar() const { return m_bar; }
    // The language code used for the option files; the lobby's by default.
    void SetLanguageCode(const std::string& code) { m_language = code; }

protected:
    BOOL OnInitDialog() override;
    void OnDestroy() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void UpdateScroll();
    void PlaceControls();
    // The part of the client area the content scrolls in: left of the bar.
    RECT ContentBox() const;

    std::string m_gameKey, m_language;
    std::vector<std::unique_ptr<mirrendel::COptionPage>> m_pages;
    bool m_loaded = false;
    int m_mode = 1;
    int m_current = 0;
    HWND m_previous = nullptr, m_next = nullptr;
    int m_scroll = 0, m_range = 0, m_pageSize = 0;
    VoNCScrollBar m_bar;
};
