// Rich tooltips: cards that a window's filler fills for the point the mouse
// rests on (a friend of the friends tree), shown by the process's one
// VoTooltipsManager (GetTooltipsManager).
//
// A window is registered with its filler; a tooltip type with the template
// and the class of its card. MouseStopped(window, type) asks the window's
// filler for the data at the cursor and shows the type's card with it (the
// card takes the data). The manager watches the mouse on the window clock
// (every kPollMs): it hides the card when the cursor leaves both the window
// the card was shown for and the card itself, and it tells a registered
// window's filler when the cursor has rested over that window for kRestMs
// (OnMouseRested), which may then call MouseStopped. Everything runs on the
// window thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "Limner/VoDialog.h"
#include "mfc/CString.h"

// What a card shows. The plain card of VoTooltip draws the title and the
// lines; derived cards carry their own fields.
class VoTooltipData {
public:
    virtual ~VoTooltipData() = default;
    CString title;
    std::vector<CString> lines;
};

class VoITooltipsFiller {
public:
    virtual ~VoITooltipsFiller() = default;
    // A new data object for the screen point (the manager owns it), or null:
    // no card there.
    virtual VoTooltipData* GetTooltipData(int x, int y) = 0;
    // The mouse has rested over the registered window; the default shows nothing.
    virtual void OnMouseRested(HWND /*window*/) {}
};

// The card: a pop-up dialog made from the type's template, never activated.
class VoTooltip : public VoDialog {
public:
    static constexpr int kCursorGap = 20; // below the cursor, as the standard tips

    explicit VoTooltip(UINT templateId = 0, HINSTANCE owner = nullptr) : VoDialog(templateId, nullptr, owner) {}
    void SetTooltipData(std::unique_ptr<VoTooltipData> data);
    VoTooltipData* GetTooltipData() const { return data_.get(); }
    // Sizes the card for its data and shows it at the cursor (screen
    // coordinates), inside the screen, topmost and not activated.
    virtual void ShowTooltip(POINT cursor);
    void HideTooltip();
    // The plain card's size for its data (title bold, then the lines).
    virtual CSize MeasureTooltip();

protected:
    void OnPaint() override;
    BOOL VoInit() override { return TRUE; } // no skin of its own
    void OnOK() override {}
    void OnCancel() override { HideTooltip(); }

    std::unique_ptr<VoTooltipData> data_;
};

class VoTooltipsManager {
public:
    static constexpr UINT kPollMs = 100;
    static constexpr DWORD kRestMs = 500;
    using Factory = std::function<std::unique_ptr<VoTooltip>()>;

    VoTooltipsManager() = default;
    ~VoTooltipsManager();
    VoTooltipsManager(const VoTooltipsManager&) = delete;
    VoTooltipsManager& operator=(const VoTooltipsManager&) = delete;

    // The card of a type: made by `make` (null: the plain card) from the
    // template of `owner`'s module when first shown.
    void RegisterType(UINT type, UINT templateId, Factory make = {}, HINSTANCE owner = nullptr);
    void Register(HWND window, VoITooltipsFiller* filler);
    // Forgets the window (and hides its card); a window that goes is forgotten too.
    void Unregister(HWND window);
    // TRUE when a card is shown.
    BOOL MouseStopped(HWND window, UINT type);
    void StopTooltip();
    void EnableTooltips() { enabled_ = true; }
    void DisableTooltips();
    bool IsEnabled() const { return enabled_; }
    // The card shown now, or null.
    VoTooltip* ShownTooltip() const { return shown_; }
    // One look at the mouse: what the poll timer does.
    void Poll();

private:
    struct Type {
        UINT templateId = 0;
        Factory make;
        HINSTANCE owner = nullptr;
        std::unique_ptr<VoTooltip> card;
    };
    void StartPolling();
    HWND RegisteredUnder(HWND window) const;
    static LRESULT Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    std::map<UINT, Type> types_;
    std::map<HWND, VoITooltipsFiller*> windows_;
    bool enabled_ = true;
    VoTooltip* shown_ = nullptr;
    HWND shownFor_ = nullptr;
    HWND clock_ = nullptr; // the poll timer's window
    POINT last_{-1, -1};
    HWND restingOver_ = nullptr;
    DWORD restSince_ = 0;
    bool restTold_ = false;
};

// The process's manager (the widget library is one shared library, so the
// program and its plug-ins share it).
VoTooltipsManager* GetTooltipsManager();
