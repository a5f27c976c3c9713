/*
 * Asks the user how to look for a game, which drives to scan and which found file or game is
 * meant. The drive dialog turns the ticked drives into root nodes, and a low-priority worker
 * thread grows the tree below them. The two sides meet in two events: the dialog sets stop to ask
 * for an early end, and the worker sets done when it no longer needs the borrowed table and names.
 * A timer polls done and closes the dialog with OK or cancel. The caller reads the drive table
 * only after the dialog object is gone, as its destructor waits for the worker.
 */
#include "Cenrick/GameFinderDialogs.h"

#include <mutex>

#include "Cenrick/CenrickModule.h"
#include "Cenrick/CenrickTexts.h"
#include "Cenrick/ICoAppInfo.h"
#include "core/Drives.h"
#include "sync/Sync.h"
#include "ui/Toolbar.h"

// Compiled from resources/Cenrick.rc as the component builds.
void RegisterResources_Cenrick(HINSTANCE module);

namespace cenrick {

HINSTANCE ResourceModule()
{
    // The component's own module handle: its templates must not meet the
    // program's, which use some of the same ids.
    static char tag;
    static std::once_flag once;
    // The address of a static object is unique in the process, which is all this handle has to be.
    // The resources are registered under it once, before any caller receives it.
    HINSTANCE module = reinterpret_cast<HINSTANCE>(&tag);
    std::call_once(once, [module] { RegisterResources_Cenrick(module); });
    return module;
}

CString Text(const char* key) { return ComponentTexts().Lookup(key); }

// The active window of the calling thread, or null when it has none. Message boxes opened over a
// dialog are thus owned by that dialog.
HWND OwnerWindow() { return GetActiveWindow(); }

} // namespace cenrick

namespace {

constexpr UINT_PTR kDoneTimer = 1;

// Media types of the disk-geometry query.
constexpr DWORD kMediaRemovable = 11, kMediaFixed = 12;

// The scan's worker: searches every chosen drive in letter order, then sets
// the done event. It deletes itself when its run returns.
class DriveScanThread {
public:
    // Borrows the events, the table and the names; the dialog that owns them must stay alive until
    // done is set.
    DriveScanThread(HANDLE stop, HANDLE done, DriveTable& drives, const std::vector<std::string>& names)
        : stop_(stop), done_(done), drives_(drives), names_(names)
    {
    }
    ~DriveScanThread()
    {
        // Usually runs on the worker thread itself, through the delete in Main. Closing the handle
        // does not end the thread.
        if (thread_) CloseHandle(thread_);
    }

    // After a successful start the object belongs to the thread and the caller must not touch it
    // again; after a failure the caller still owns it and deletes it.
    bool Start()
    {
        // Created suspended so that thread_ is stored and the priority set before the worker runs.
        // A thread started at once could finish and delete this object while the handle was still
        // being assigned.
        thread_ = CreateThread(nullptr, 0, &DriveScanThread::Main, this, CREATE_SUSPENDED, nullptr);
        if (!thread_) return false;
        SetThreadPriority(thread_, THREAD_PRIORITY_LOWEST);
        // From here on the object may already be deleted, so no member is used after this call.
        ResumeThread(thread_);
        return true;
    }

private:
    static DWORD Main(void* self)
    {
        auto* t = static_cast<DriveScanThread*>(self);
        t->Run();
        delete t;
        return 0;
    }
    void Run()
    {
        // A zero timeout only looks at the event. It is a manual-reset event, so once set it
        // answers true to every later poll, and the whole recursion unwinds.
        auto stopped = [this] { return WaitForSingleObject(stop_, 0) == WAIT_OBJECT_0; };
        for (auto& root : drives_)
            if (root) gamefinder::SearchNode(*root, names_, stopped);
        // Must stay the last use of anything borrowed: as soon as this is set, the dialog may
        // close the events and the caller may read or destroy the tree.
        SetEvent(done_);
    }

    HANDLE stop_, done_;
    DriveTable& drives_;
    const std::vector<std::string>& names_;
    HANDLE thread_ = nullptr;
};

void SetItemText(HWND dialog, int id, const char* key) { ::SetWindowTextA(GetDlgItem(dialog, id), cenrick::Text(key)); }

// The disk-geometry query of a floppy device: this platform has none, so the
// device never opens.
bool QueryMediaType(const char* /*device*/, DWORD* /*mediaType*/) { return false; }

} // namespace

DialogSpecifyPath::DialogSpecifyPath(CString prompt, std::vector<CString> choices)
    : VoDialog(IDD_SPECIFY_PATH, nullptr, cenrick::ResourceModule()), prompt_(std::move(prompt)),
      choices_(std::move(choices))
{
}

BOOL DialogSpecifyPath::OnInitDialog()
{
    VoDialog::OnInitDialog();
    ::SetWindowTextA(m_hWnd, cenrick::Text("DialogSpecifyPath.Title"));
    SetItemText(m_hWnd, IDOK, "DialogSpecifyPath.OK");
    ::SetWindowTextA(GetDlgItem(m_hWnd, IDC_SPECIFY_PROMPT), prompt_);
    HWND combo = GetDlgItem(m_hWnd, IDC_SPECIFY_CHOICES);
    for (const CString& c : choices_) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c.GetString()));
    const CString select = cenrick::Text("DialogSpecifyPath.SelectGame");
    // Inserted at position 0 after the choices were added, so it stands first and moves the
    // choices down by one. OnOK relies on this: position 0 means that nothing has been chosen yet.
    SendMessageA(combo, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(select.GetString()));
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
    return TRUE;
}

void DialogSpecifyPath::OnOK()
{
    HWND combo = GetDlgItem(m_hWnd, IDC_SPECIFY_CHOICES);
    const LRESULT pos = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives -1 for no selection, so the one test covers that and the prompt line at
    // 0. The dialog then stays open.
    if (pos <= 0) { // the "select a game" line, or nothing
        MessageBoxA(m_hWnd, cenrick::Text("DialogSpecifyPath.ChooseSelectGame"), cenrick::Text("DialogSpecifyPath.Title"),
                    MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The answer is the text of the line, not its position, and callers compare it by name. A text
    // of more than 1023 characters would be cut.
    char text[1024] = {};
    ::GetWindowTextA(combo, text, sizeof text);
    result_ = text;
    EndDialog(IDOK);
}

DialogDetectGame::DialogDetectGame(DriveTable& drives, std::vector<std::string> names)
    : VoDialog(IDD_DETECT_GAME, nullptr, cenrick::ResourceModule()), drives_(drives), names_(std::move(names))
{
    // Both events are manual-reset and start unset. Done is waited on by the timer or OnOK and
    // again by the destructor; an auto-reset event would be used up by the first wait, and the
    // destructor would then never return.
    stop_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    done_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

DialogDetectGame::~DialogDetectGame()
{
    // The worker borrows the table and the names: never leave while it runs.
    if (started_ && done_) WaitForSingleObject(done_, INFINITE);
    // Closed only after the wait, because the worker polls one event and sets the other.
    if (stop_) CloseHandle(stop_);
    if (done_) CloseHandle(done_);
    if (images_) ImageList_Destroy(images_);
}

// Gives an index into images_, or -1 for a drive that gets no line in the tree. The numbers follow
// the order in which OnInitDialog adds the icons: a fixed disk gives 3, the fourth icon, 246.
int DialogDetectGame::DriveImage(const char* root)
{
    switch (GetDriveTypeA(root)) {
    case DRIVE_NO_ROOT_DIR: return -1;
    case DRIVE_REMOVABLE: {
        DWORD media = 0;
        if (!QueryMediaType("\\\\.\\a:", &media)) return 6;
        if (media == 1 || (media >= 6 && media <= 10)) return 1; // 5.25-inch formats
        if (media >= 2 && media <= 5) return 0;                   // 3.5-inch formats
        if (media == kMediaRemovable) return 6;
        if (media == kMediaFixed) return 3;
        return 7;
    }
    case DRIVE_FIXED: return 3;
    case DRIVE_REMOTE: return 5;
    case DRIVE_CDROM: return 2;
    case DRIVE_RAMDISK: return 4;
    default: return 7;
    }
}

BOOL DialogDetectGame::OnInitDialog()
{
    VoDialog::OnInitDialog();
    ::SetWindowTextA(m_hWnd, cenrick::Text("DialogDetectGame.Title"));
    SetItemText(m_hWnd, IDC_DETECT_BEGIN, "DialogDetectGame.Begin");
    SetItemText(m_hWnd, IDCANCEL, "DialogDetectGame.Cancel");
    SetItemText(m_hWnd, IDC_DETECT_GROUP, "DialogDetectGame.SelectDrive");
    SetItemText(m_hWnd, IDC_DETECT_SEARCHING, "DialogDetectGame.Searching");
    ShowWindow(GetDlgItem(m_hWnd, IDC_DETECT_SEARCHING), SW_HIDE);
    ICoAppInfo* app = nullptr;
    if (SUCCEEDED(cenrick::CreateOwnObject(CLSID_CoAppInfo, IID_ICoAppInfo, reinterpret_cast<void**>(&app)))) {
        // Starts as null so that the SysFreeString below does nothing if the call fails without
        // setting it. In that case appRoot_ stays empty, and Begin plays no animation.
        BSTR root = nullptr;
        if (SUCCEEDED(app->GetAppRootPath(&root))) appRoot_ = com::AnsiFromBstr(root).c_str();
        SysFreeString(root);
        app->Release();
    }

    // The drive pictures, in image order: 3.5-inch and 5.25-inch floppies,
    // CD-ROM, fixed disk, RAM disk, network, removable, unknown.
    images_ = ImageList_Create(16, 16, ILC_MASK, 8, 0);
    // The order is what DriveImage's numbers refer to; moving an icon here means changing the
    // numbers there.
    for (int icon : {243, 250, 245, 246, 247, 248, 249, 244})
        ImageList_AddIcon(images_, LoadIconA(cenrick::ResourceModule(), MAKEINTRESOURCEA(icon)));
    HWND tree = GetDlgItem(m_hWnd, IDC_DETECT_TREE);
    SendMessageA(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images_));

    const DWORD mask = GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        // Bit 0 stands for drive a. A mask of 12 (binary 1100) gives the indexes 2 and 3, so
        // drives c and d are listed.
        if (!(mask & (DWORD(1) << i))) continue;
        const std::string letter = std::string(1, static_cast<char>('a' + i)) + ":";
        const int image = DriveImage((letter + "\\").c_str());
        if (image < 0) continue;
        TVINSERTSTRUCTA in;
        in.hParent = TVI_ROOT;
        in.hInsertAfter = TVI_LAST;
        in.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        // A pointer to a local string is enough, because SendMessage returns only after the tree
        // has taken its own copy of the text.
        in.item.pszText = const_cast<char*>(letter.c_str());
        in.item.iImage = in.item.iSelectedImage = image;
        auto item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&in)));
        if (item && image == 3) TreeView_SetCheckState(tree, item, TRUE); // fixed disks are ticked
    }
    return TRUE;
}

// Reads the ticked drives into the table and starts the worker. If nothing is ticked, it undoes
// its changes to the window and leaves started_ false, so the user can choose again.
void DialogDetectGame::Begin()
{
    HWND tree = GetDlgItem(m_hWnd, IDC_DETECT_TREE);
    HWND animation = GetDlgItem(m_hWnd, IDC_DETECT_ANIMATION);
    HWND searching = GetDlgItem(m_hWnd, IDC_DETECT_SEARCHING);
    // Keeps the ticks from changing while a scan runs.
    EnableWindow(tree, FALSE);
    if (!appRoot_.IsEmpty()) {
        const CString clip = appRoot_ + "images\\status.avi";
        SendMessageA(animation, ACM_OPENA, 0, reinterpret_cast<LPARAM>(clip.GetString()));
        SendMessageA(animation, ACM_PLAY, static_cast<WPARAM>(-1), MAKELPARAM(0, 0));
    }
    ShowWindow(searching, SW_SHOW);
    bool any = false;
    for (auto item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)); item;
         item = reinterpret_cast<HTREEITEM>(
             SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
        if (TreeView_GetCheckState(tree, item) != TRUE) continue;
        char text[8] = {};
        TVITEMA it;
        it.mask = TVIF_TEXT;
        it.hItem = item;
        it.pszText = text;
        it.cchTextMax = sizeof text;
        SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it));
        // The tree's text is the drive letter and a colon, so "c:" gives slot 2 and the root path
        // "c:\". The final backslash is needed because SearchNode joins names directly to the
        // path.
        const int slot = text[0] - 'a';
        if (slot < 0 || slot >= 26) continue;
        auto root = std::make_unique<ScanNode>();
        root->kind = ScanNode::kDrive;
        root->path = std::string(text) + "\\";
        drives_[static_cast<size_t>(slot)] = std::move(root);
        any = true;
    }
    if (!any) {
        MessageBoxA(m_hWnd, cenrick::Text("DialogDetectGame.ErrorNoDriveToScan"), cenrick::Text("General.AppName"),
                    MB_OK | MB_ICONASTERISK);
        SendMessageA(animation, ACM_STOP, 0, 0);
        ShowWindow(searching, SW_HIDE);
        EnableWindow(tree, TRUE);
        return;
    }
    // One dialog runs one scan: a second worker would write to the same table and set the same
    // event.
    EnableWindow(GetDlgItem(m_hWnd, IDC_DETECT_BEGIN), FALSE);
    // From this point the destructor waits for done, so each path below has to lead to that event
    // being set.
    started_ = true;
    auto* worker = new DriveScanThread(stop_, done_, drives_, names_);
    if (!worker->Start()) {
        // No worker: nothing was searched; the timer still ends the dialog.
        delete worker;
        SetEvent(done_);
    }
    // Looks for the end of the scan five times a second on the dialog's own thread, which keeps
    // the worker away from the window.
    SetTimer(m_hWnd, kDoneTimer, 200, nullptr);
}

BOOL DialogDetectGame::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_DETECT_BEGIN && HIWORD(wParam) == BN_CLICKED) {
        Begin();
        return TRUE;
    }
    return VoDialog::OnCommand(wParam, lParam);
}

// Closes the dialog once the worker is done. If stop was set as well, the answer is IDCANCEL even
// when the worker had already searched everything.
void DialogDetectGame::OnTimer(UINT_PTR id)
{
    if (id != kDoneTimer) return VoDialog::OnTimer(id);
    if (WaitForSingleObject(done_, 20) != WAIT_OBJECT_0) return;
    KillTimer(m_hWnd, kDoneTimer);
    EndDialog(WaitForSingleObject(stop_, 0) == WAIT_OBJECT_0 ? IDCANCEL : IDOK);
}

void DialogDetectGame::OnOK()
{
    // Enter presses the default button, the begin button, before a scan;
    // during one it waits for the worker like the timer does.
    if (!started_) return Begin();
    if (WaitForSingleObject(done_, 0) != WAIT_OBJECT_0) return;
    KillTimer(m_hWnd, kDoneTimer);
    EndDialog(WaitForSingleObject(stop_, 0) == WAIT_OBJECT_0 ? IDCANCEL : IDOK);
}

// Before a scan the dialog closes at once. During one, a confirmed abort only sets stop; the
// dialog stays open until the worker has noticed it and set done, and the timer then ends it with
// IDCANCEL.
void DialogDetectGame::OnCancel()
{
    if (!started_) return EndDialog(IDCANCEL);
    if (MessageBoxA(cenrick::OwnerWindow(), cenrick::Text("DialogDetectGame.AbortSearch"),
                    cenrick::Text("General.AppName"), MB_YESNO | MB_ICONASTERISK) == IDYES)
        SetEvent(stop_);
}

DialogDetectMode::DialogDetectMode() : VoDialog(IDD_DETECT_MODE, nullptr, cenrick::ResourceModule()) {}

BOOL DialogDetectMode::OnInitDialog()
{
    VoDialog::OnInitDialog();
    ::SetWindowTextA(m_hWnd, cenrick::Text("DialogDetectMode.Title"));
    SetItemText(m_hWnd, IDC_MODE_TEXT, "DialogDetectMode.DetectMode");
    SetItemText(m_hWnd, IDC_MODE_AUTO, "DialogDetectMode.AutoDetect");
    SetItemText(m_hWnd, IDC_MODE_MANUAL, "DialogDetectMode.ManualDetect");
    SetItemText(m_hWnd, IDCANCEL, "DialogDetectMode.Cancel");
    SetFocus(GetDlgItem(m_hWnd, IDC_MODE_AUTO));
    // FALSE tells the dialog manager that the focus has been set by hand; TRUE would let it choose
    // the control itself.
    return FALSE;
}

// Each of the two buttons ends the dialog with its own mode value, which LocateInteractively
// receives from DoModal. Everything else, the cancel button included, goes to the base class.
BOOL DialogDetectMode::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_MODE_AUTO) {
        EndDialog(kDetectModeAuto);
        return TRUE;
    }
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_MODE_MANUAL) {
        EndDialog(kDetectModeManual);
        return TRUE;
    }
    return VoDialog::OnCommand(wParam, lParam);
}
