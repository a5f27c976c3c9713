// VoNCScrollBar: the widget library's own scroll bar, laid along the edge of
// a window that draws its content itself (the friends tree, a scrolled page)
// in place of the standard one, which such windows hide. It is a child of the
// window it scrolls or of that window's parent (SetClipperParent names the
// window told); it draws two arrow boxes, the track and a thumb as long as
// the page's share of the range, and tells its window what the mouse did as
// WM_VSCROLL (vertical) or WM_HSCROLL: the arrows SB_LINEUP/SB_LINEDOWN, the
// track beside the thumb SB_PAGEUP/SB_PAGEDOWN, a dragged thumb SB_THUMBTRACK
// with its position and SB_THUMBPOSITION at the release, each followed by
// SB_ENDSCROLL; lParam is the bar's window. As with the standard bar, the
// window answers by setting the new position.
#pragma once

#include "Limner/VoControls.h"
#include "ui/ScrollInfo.h"

class VoNCScrollBar : public VoControl {
public:
    static constexpr int kWidth = 16;
    static constexpr const char* kWindowClass = "LimnerScrollBar";

    VoNCScrollBar() = default;
    ~VoNCScrollBar() override;
    VoNCScrollBar(const VoNCScrollBar&) = delete;
    VoNCScrollBar& operator=(const VoNCScrollBar&) = delete;

    // A child of `parent` at `rect` (hidden until shown); false when it cannot be made.
    BOOL Create(HWND parent, const RECT& rect, UINT id = 0);
    void SetClipperParent(HWND window) { notify_ = window; }
    HWND GetClipperParent() const;
    void SetVerticalOrientation(bool vertical);
    bool IsVertical() const { return vertical_; }
    // The range, page and position as the mask says; the position is held
    // within min .. max - page + 1. Repaints when asked.
    void SetScrollInfo(const SCROLLINFO& info, BOOL redraw = TRUE);
    void GetScrollInfo(SCROLLINFO& info) const;
    // The position before.
    int SetScrollPos(int pos, BOOL redraw = TRUE);
    int GetScrollPos() const { return pos_; }
    // The largest position the range and the page allow.
    int GetMaxPos() const;
    void RefreshScrollInfo();
    int GetWidth() const { return kWidth; }
    // The thumb's rectangle in the bar's client space (empty without room or range).
    RECT ThumbRect() const;

private:
    static LRESULT Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void Paint();
    void Tell(WORD code, int pos = 0);
    int Length() const; // along the bar
    int Across() const;
    int PosAt(int along) const; // the position whose thumb starts at `along`

    HWND notify_ = nullptr;
    bool vertical_ = true;
    int min_ = 0, max_ = 0, pos_ = 0;
    UINT page_ = 0;
    // Dragging the thumb: the grab's offset into the thumb, and the position shown.
    bool tracking_ = false;
    int grab_ = 0, trackPos_ = 0;
};
