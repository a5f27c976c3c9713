// VoDialog: the skinned framework dialog every window of the client derives
// from. It is made from a dialog template of its owner module (or of a module
// on the resource chain), modal (DoModal: its parent's top-level window is
// disabled meanwhile) or modeless (Create). Its skin is the layout section of
// type 4 with the template's id:
//   "image.background"  a picture (through the broker) painted as the background;
//                       named but not loadable, the skin set-up fails;
//   "color.background"  the background colour when there is no picture
//                       (the button face colour when neither is given);
//   "layout.<id>"       x, y, cx, cy of the control with that id.
// Derived windows override the handlers and call the base one first.
//
// Anchors keep a child's corners at a share of the dialog's growth: with top-
// left (30, 0) and bottom-right (100, 100) a child's left edge moves by 30 %
// of the width gained, its right edge by all of it and its bottom by all of
// the height; a bottom-right of (-1, -1) keeps the child's size. A child
// anchored after the dialog has grown follows the later changes alone.
//
// Save and restore keep the window's rectangle in the current user's registry
// key named by the folder, as the value named by the name, in the text form
// "left,top,right,bottom"; a value that does not read as four numbers is
// ignored, and a restored size is held between the minimum and maximum track
// sizes (the size at creation and the screen's size unless set).
#pragma once

#include <map>
#include <vector>

#include "Limner/VoBase.h"
#include "Limner/CDataExchange.h"
#include "mfc/CRect.h"
#include "ui/Dialog.h"

class Pictrel;

class VoDialog : public CWnd, public VoBase {
public:
    static constexpr const char* kWindowClass = "LimnerDialog";

    explicit VoDialog(UINT templateId, CWnd* parent = nullptr, HINSTANCE owner = nullptr);
    ~VoDialog() override;

    // Modeless: false when the template is unknown or the creation failed.
    virtual BOOL Create(UINT templateId = 0, CWnd* parent = nullptr);
    // The result given to EndDialog; -1 when the dialog could not be made or
    // went away without one.
    virtual INT_PTR DoModal();
    void EndDialog(int result);
    bool IsModal() const { return modal_; }
    UINT GetTemplateId() const { return templateId_; }

    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    BOOL PreTranslateMessage(MSG* msg) override;

    void AddAnchor(HWND child, POINT topLeft, POINT bottomRight = POINT{-1, -1});
    void AddAnchor(UINT id, POINT topLeft, POINT bottomRight = POINT{-1, -1});
    void RemoveAnchor(HWND child);
    void EnableSaveRestore(const char* folder, const char* name);
    // Writes a first place for a dialog that has none saved under the folder
    // and name: its top-left corner alone, so that it keeps its own size.
    // False when a placement is there already or the store cannot be written.
    static bool SeedPlace(const char* folder, const char* name, POINT topLeft);
    CSize GetMinTrackSize() const { return minTrack_; }
    CSize GetMaxTrackSize() const { return maxTrack_; }
    void SetMinTrackSize(const CSize& size) { minTrack_ = size; }
    void SetMaxTrackSize(const CSize& size) { maxTrack_ = size; }

    // Tool tips: one tool (id 0) over the whole client area whose text the
    // dialog gives when asked (WM_NOTIFY TTN_NEEDTEXT to OnNotify); the
    // dialog relays its own and its children's mouse messages to it.
    BOOL EnableToolTips(BOOL enable = TRUE);
    HWND GetToolTipWindow() const { return toolTip_; }

    // Opacity (0 opaque to 100): a level is the window's opacity (the
    // window's layered attributes, kept headless too); SupportsTransparency
    // tells whether a person sees it (a display runs).
    virtual BOOL SupportsTransparency() const;
    BOOL IsTransparencyEnabled() const { return transparencyOn_ ? TRUE : FALSE; }
    virtual void EnableTransparency(BOOL enable);
    virtual void SetTransparency(int level);
    int GetTransparency() const { return transparency_; }
    void RemoveTransparency();
    // The window opacity (255 opaque) a level gives.
    static BYTE OpacityOfLevel(int level);

    // The window's shape for its size: the library's own routine cuts the
    // skin's background picture's transparent (magenta) pixels out of the
    // window (what lies beyond the picture stays); a skin without a picture,
    // or a picture without such pixels, leaves the whole rectangle. Built
    // again on every size change. `dc` is for overrides that draw the shape.
    virtual void SetBkgndRgn(int width, int height, HDC dc = nullptr);

    // The background picture of the skin, or null.
    Pictrel* GetBackgroundImage() const { return background_; }
    // Runs the skin set-up again (a new layout) and repaints.
    void Reskin();

    // The dialog object of a window of this class (or of a class registered
    // with ClassProcedure), or null.
    static VoDialog* FromHandle(HWND window);
    // The procedure of the dialogs' window classes: a program that registers a
    // class of its own for a dialog (one that other windows find by class
    // name) gives it this procedure.
    static WNDPROC ClassProcedure() { return &Proc; }

protected:
    // -1 fails the creation.
    virtual int OnCreate(CREATESTRUCTA* create);
    virtual BOOL OnInitDialog();
    virtual void DoDataExchange(CDataExchange* dx);
    virtual void OnDestroy();
    virtual void OnTimer(UINT_PTR id);
    virtual void OnPaint();
    virtual void OnSize(UINT type, int cx, int cy);
    virtual BOOL OnSetCursor(HWND window, UINT hitTest, UINT message);
    virtual void OnSetFocus(HWND oldFocus);
    virtual void OnSysCommand(UINT id, LPARAM lParam);
    virtual LRESULT OnNcHitTest(POINT screenPoint);
    // The place that EnableSaveRestore keeps: the normal (restored) place,
    // and showCmd SW_SHOWMAXIMIZED for a dialog that maximises itself and is
    // maximised now; such a dialog maximises again in RestoreMaximized, its
    // normal place already taken.
    virtual BOOL GetPlacement(WINDOWPLACEMENT* placement) const { return GetWindowPlacement(placement); }
    virtual void RestoreMaximized() {}
    // The sizing border's answer for a screen point in the window rectangle
    // `r` (HTLEFT ... HTBOTTOMRIGHT), HTCLIENT inside it, HTNOWHERE outside.
    static LRESULT BorderHitTest(const RECT& r, POINT p);
    // TRUE when the command was handled.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    // The skin set-up; non-zero when the dialog is ready.
    virtual BOOL VoInit();
    virtual void OnOK();
    virtual void OnCancel();
    // Every message comes here first; the default hands the known ones to
    // their handlers and the rest to DefWindowProc.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // After the window is gone (the object no longer has a handle): a
    // modeless object that owns itself deletes itself here. Not called when
    // Create or DoModal failed: the caller still owns the object then.
    virtual void PostNcDestroy() {}

    // Made with this window class instead of kWindowClass; registered here
    // with ClassProcedure unless the program registered it already.
    void SetWindowClass(const char* name) { windowClass_ = name; }

    UINT templateId_;
    CWnd* parent_;

private:
    struct Anchor {
        CRect start;
        POINT topLeft;
        POINT bottomRight;
    };
    static LRESULT Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static bool ModalFilter(MSG& msg, void* self);
    static void RegisterClassOnce();
    HWND Make(HWND parent);
    void Restore();
    void Save();

    bool modal_ = false;
    const char* windowClass_ = kWindowClass;
    HWND toolTip_ = nullptr;
    bool live_ = false; // made, not yet destroyed
    Pictrel* background_ = nullptr;
    std::map<HWND, Anchor> anchors_;
    CSize anchorBase_;
    CString saveFolder_, saveName_;
    CSize minTrack_, maxTrack_;
    bool transparencyOn_ = false;
    int transparency_ = 0;
    std::vector<RECT> pictureShape_; // the background picture's opaque pixels
    bool pictureHasHoles_ = false;
};
