// The game finder's dialogs (templates in resources/Cenrick.rc, registered
// for the component's own module): the choice among found files or games,
// the drive scan with its drive list and busy clip, and the choice between
// automatic and manual detection. Every text is looked up through the
// component's translator by its key.
#pragma once

#include <string>
#include <vector>

#include "Cenrick/GameFinderCore.h"
#include "Limner/VoDialog.h"
#include "mfc/CString.h"
#include "ui/Animate.h"
#include "ui/CommonControls.h"
#include "ui/TreeViewChecks.h"
#include "ui/Controls.h"

constexpr UINT IDD_DETECT_GAME = 204;
constexpr int IDC_DETECT_TREE = 201;
constexpr int IDC_DETECT_BEGIN = 203;
constexpr int IDC_DETECT_ANIMATION = 211;
constexpr int IDC_DETECT_SEARCHING = 212;
constexpr int IDC_DETECT_GROUP = 292;
constexpr UINT IDD_SPECIFY_PATH = 206;
constexpr int IDC_SPECIFY_CHOICES = 205;
constexpr int IDC_SPECIFY_PROMPT = 207;
constexpr UINT IDD_DETECT_MODE = 208;
constexpr int IDC_MODE_AUTO = 209;
constexpr int IDC_MODE_MANUAL = 3;
constexpr int IDC_MODE_TEXT = 210;
// The mode dialog's answers.
constexpr int kDetectModeAuto = 6;
constexpr int kDetectModeManual = 7;

namespace cenrick {
// The component's module, for its templates; registers them on first use.
HINSTANCE ResourceModule();
// The text of a key through the component's translator.
CString Text(const char* key);
// The window that owns the component's message boxes and dialogs: the
// calling thread's active window, or none.
HWND OwnerWindow();
} // namespace cenrick

// A prompt and a list of choices, "DialogSpecifyPath.SelectGame" first and
// selected; OK needs a real choice, which becomes Result().
class DialogSpecifyPath : public VoDialog {
public:
    DialogSpecifyPath(CString prompt, std::vector<CString> choices);
    const CString& Result() const { return result_; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    CString prompt_, result_;
    std::vector<CString> choices_;
};

// The drive scan. The drives table and the names list stay the caller's; the
// dialog fills the table with the chosen drives' roots, and the worker thread
// fills their trees, which the caller reads once the dialog has ended.
class DialogDetectGame : public VoDialog {
public:
    DialogDetectGame(DriveTable& drives, std::vector<std::string> names);
    ~DialogDetectGame() override;

    // The tree's image for a drive root ("c:\"), by its type and, for a
    // removable drive, the media the first floppy device reports.
    static int DriveImage(const char* root);

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR id) override;
    void OnOK() override;
    void OnCancel() override;

private:
    void Begin();
    bool Scanning() const { return started_; }

    DriveTable& drives_;
    std::vector<std::string> names_;
    CString appRoot_;
    HIMAGELIST images_ = nullptr;
    HANDLE stop_ = nullptr, done_ = nullptr;
    bool started_ = false;
};

// Automatic or manual detection: 6, 7 or IDCANCEL.
class DialogDetectMode : public VoDialog {
public:
    DialogDetectMode();

protected:
    BOOL OnInitDialog() override;
    // Enter presses the default button, automatic detection.
    void OnOK() override { EndDialog(kDetectModeAuto); }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};
