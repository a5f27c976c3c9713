// The open and save file boxes (ui/Dialog.h): a listing of one folder and
// an edit for the name, run in a modal loop like the message box.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/PathMapper.h"
#include "ui/Controls.h"
#include "ui/Dialog.h"
#include "ui/Display.h"
#include "ui/ListBox.h"
#include "win/EventPump.h"

namespace {

constexpr const char* kFileBoxClass = "CorvaneFileBox";
constexpr int kWidth = 360, kHeight = 300, kMargin = 8, kRow = 22;
// Kept per thread, so CommDlgExtendedError answers for the caller's own last box. RunFileBox sets
// it back to 0 at its start and a cancel leaves it there, which lets a caller tell a cancel from a
// buffer that was too small.
thread_local DWORD g_lastError = 0;

// One running box. It lives on RunFileBox's stack and is reached from FileBoxProc through
// GWLP_USERDATA and from FileBoxKeys through its user pointer, so the window has to be gone before
// RunFileBox returns.
struct FileBox {
    OPENFILENAMEA* ofn = nullptr;
    bool save = false;
    HWND window = nullptr;
    std::string folder;            // Windows form, without a trailing separator
    // Row n of the list is shown[n]. FileBoxProc depends on that to turn the selected row back
    // into a name, so the two are to be filled together and in the same order.
    std::vector<std::string> shown; // the listing's entries, folders ending in '\'
    std::vector<std::string> patterns;
    // Stays empty until Take accepts a name; Finish reads empty as no answer.
    std::string chosen;
};

// Filters files only, since Fill lists folders whatever they are called. With no patterns at all
// every file passes, which is also what a filter index beyond the last pair leads to.
bool Matches(const FileBox& box, const std::string& name)
{
    if (box.patterns.empty()) return true;
    return std::any_of(box.patterns.begin(), box.patterns.end(), [&](const std::string& p) {
        // "*.*" is every name, with or without a dot, as the system's boxes take it.
        return core::WildcardMatch(p, name);
    });
}

// The patterns of filter number `index` (1-based) of "text\0patterns\0...\0\0".
std::vector<std::string> FilterPatterns(LPCSTR filter, DWORD index)
{
    std::vector<std::string> out;
    if (!filter) return out;
    DWORD n = 1;
    // Each round steps over one pair of strings, and the empty string that ends the list stops it.
    // With "Text\0*.txt;*.log\0All\0*.*\0\0", index 2 skips the first pair and yields "*.*".
    for (const char* p = filter; *p;) {
        const char* patterns = p + std::strlen(p) + 1;
        if (!*patterns) break;
        // Index 0 counts as 1, so a caller that leaves nFilterIndex unset gets the first filter.
        if (n == std::max<DWORD>(index, 1)) {
            std::string all(patterns);
            // Splits at semicolons and drops empty pieces. For "*.a;;*.b" start goes 0, 4, 5 and
            // then 9, which is past the size of 8 and ends the loop; the empty piece at 4 is not
            // added.
            for (size_t start = 0; start <= all.size();) {
                const size_t end = std::min(all.find(';', start), all.size());
                if (end > start) out.push_back(all.substr(start, end - start));
                start = end + 1;
            }
            return out;
        }
        p = patterns + std::strlen(patterns) + 1;
        ++n;
    }
    return out;
}

// A leading slash of either kind or a drive letter with its colon counts as rooted, and Join then
// ignores the current folder.
bool IsRooted(const std::string& path)
{
    return (!path.empty() && (path[0] == '\\' || path[0] == '/')) || (path.size() >= 2 && path[1] == ':');
}

std::string Join(const std::string& folder, const std::string& name)
{
    if (IsRooted(name)) return core::FullWindowsPath(name);
    return core::FullWindowsPath(folder + "\\" + name);
}

bool HostIsFolder(const std::string& windowsPath)
{
    // The error_code overload makes a path that can't be examined come out as false instead of
    // throwing out of the window procedure.
    std::error_code ec;
    return std::filesystem::is_directory(core::ToHostPath(windowsPath), ec);
}

bool HostExists(const std::string& windowsPath)
{
    std::error_code ec;
    return std::filesystem::exists(core::ToHostPath(windowsPath), ec);
}

// Rebuilds the listing for box.folder. It has to run after each change of folder, and only once
// the child controls exist, because it finds them by their ids.
void Fill(FileBox& box)
{
    HWND list = GetDlgItem(box.window, IDC_FILE_LIST);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    box.shown.clear();
    std::vector<std::string> folders, files;
    std::error_code ec;
    // A folder that can't be opened sets ec and gives an empty range, so the box then shows no
    // entries from it.
    for (const auto& entry : std::filesystem::directory_iterator(core::ToHostPath(box.folder), ec)) {
        const std::string name = entry.path().filename().string();
        std::error_code kind;
        // The trailing backslash is what marks a folder later on: FileBoxProc looks at the last
        // character and does not ask the disk again.
        if (entry.is_directory(kind)) folders.push_back(name + "\\");
        else if (Matches(box, name)) files.push_back(name);
    }
    const auto byName = [](const std::string& a, const std::string& b) {
        // Compares without regard to case. The casts matter because tolower is undefined for a
        // negative char, which bytes above 127 can be.
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
        });
    };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    // At a root the parent resolves to the folder itself, so no way up is offered there.
    if (core::FullWindowsPath(box.folder + "\\..") != core::FullWindowsPath(box.folder)) box.shown.push_back("..\\");
    box.shown.insert(box.shown.end(), folders.begin(), folders.end());
    box.shown.insert(box.shown.end(), files.begin(), files.end());
    // LB_ADDSTRING appends, which keeps the rows in the order of box.shown.
    for (const std::string& s : box.shown) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
    SetWindowTextA(GetDlgItem(box.window, IDC_FILE_FOLDER), box.folder.c_str());
}

std::string EditText(HWND edit)
{
    // One more character than the text, as GetWindowTextA also writes the terminator; the resize
    // afterwards cuts the string at that terminator.
    std::string text(static_cast<size_t>(std::max(0, GetWindowTextLengthA(edit))) + 1, '\0');
    GetWindowTextA(edit, text.data(), static_cast<int>(text.size()));
    text.resize(std::strlen(text.c_str()));
    return text;
}

// A name taken (OK, Enter, a double click): into a folder, or the answer.
void Take(FileBox& box, std::string name)
{
    while (!name.empty() && name.back() == ' ') name.pop_back();
    // A blank name does nothing and the box stays open.
    if (name.empty()) return;
    std::string path = Join(box.folder, name);
    // Folders are tried first, so a typed ".." or "D:\work" moves the listing and gives no answer.
    // The edit is then cleared, to keep the folder's name from being taken again inside it.
    if (HostIsFolder(path)) {
        box.folder = path;
        while (box.folder.size() > 3 && box.folder.back() == '\\') box.folder.pop_back();
        SetWindowTextA(GetDlgItem(box.window, IDC_FILE_NAME), "");
        Fill(box);
        return;
    }
    const size_t slash = path.find_last_of('\\');
    const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    // The extension is added only when saving and only to a name without a dot: with "txt",
    // "report" becomes "report.txt" while "report.v1" stays. It goes on the end, so the position
    // in slash still holds.
    if (box.save && box.ofn->lpstrDefExt && *box.ofn->lpstrDefExt && leaf.find('.') == std::string::npos)
        path += std::string(".") + box.ofn->lpstrDefExt;
    // Asked after the extension is added, so the overwrite question is about the name that will be
    // returned.
    const bool exists = HostExists(path);
    const std::string shownName = path.substr(path.find_last_of('\\') + 1);
    const char* title = box.ofn->lpstrTitle ? box.ofn->lpstrTitle : box.save ? "Save As" : "Open";
    if (!box.save && (box.ofn->Flags & OFN_FILEMUSTEXIST) && !exists) {
        MessageBoxA(box.window, (shownName + "\nFile not found.\nCheck the file name and try again.").c_str(), title,
                    MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // A name typed with a folder that is not there: told, never created.
    const std::string parent = path.substr(0, slash);
    // For "C:\new.txt" the parent is cut to "C:", which on Windows means the current folder of
    // that drive; the backslash is put back to test the root.
    if (!HostIsFolder(parent.size() == 2 ? parent + "\\" : parent)) {
        MessageBoxA(box.window, (parent + "\nThe folder does not exist.").c_str(), title, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The order of the tests means MessageBoxA is called only when a file would be replaced. Any
    // answer but Yes leaves the box open with the name still in the edit.
    if (box.save && (box.ofn->Flags & OFN_OVERWRITEPROMPT) && exists &&
        MessageBoxA(box.window, (shownName + " already exists.\nDo you want to replace it?").c_str(), title,
                    MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return;
    box.chosen = path;
    win::EndModalLoop(box.window, IDOK);
}

LRESULT FileBoxProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    auto* box = reinterpret_cast<FileBox*>(GetWindowLongPtrA(h, GWLP_USERDATA));
    switch (m) {
    case WM_COMMAND: {
        // Messages can arrive while the window is being created, before RunFileBox has stored the
        // pointer.
        if (!box) return 0;
        const int id = LOWORD(wp);
        const int code = HIWORD(wp);
        HWND list = GetDlgItem(h, IDC_FILE_LIST);
        if (id == IDC_FILE_LIST) {
            const LRESULT at = SendMessageA(list, LB_GETCURSEL, 0, 0);
            if (at < 0 || static_cast<size_t>(at) >= box->shown.size()) return 0;
            // A copy, because Take may call Fill, which clears box->shown.
            const std::string entry = box->shown[static_cast<size_t>(at)];
            const bool folder = entry.back() == '\\';
            // A single click on a folder leaves the edit alone, so a name already typed survives
            // browsing.
            if (code == LBN_SELCHANGE && !folder) SetWindowTextA(GetDlgItem(h, IDC_FILE_NAME), entry.c_str());
            if (code == LBN_DBLCLK) Take(*box, folder ? entry.substr(0, entry.size() - 1) : entry);
            return 0;
        }
        if (id == IDOK && code == BN_CLICKED) Take(*box, EditText(GetDlgItem(h, IDC_FILE_NAME)));
        if (id == IDCANCEL && code == BN_CLICKED) win::EndModalLoop(h, IDCANCEL);
        return 0;
    }
    // Closing only ends the loop; RunFileBox destroys the window afterwards.
    case WM_CLOSE: win::EndModalLoop(h, IDCANCEL); return 0;
    case WM_PAINT: PaintRaisedPanel(h); return 0;
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcA(h, m, wp, lp);
    }
}

bool FileBoxKeys(MSG& msg, void* user)
{
    auto* box = static_cast<FileBox*>(user);
    if (msg.message != WM_KEYDOWN) return false;
    // Keys for windows outside this box, such as a message box opened by Take, are left alone.
    if (GetAncestor(msg.hwnd, GA_ROOT) != box->window && msg.hwnd != box->window) return false;
    if (msg.wParam == VK_ESCAPE) {
        win::EndModalLoop(box->window, IDCANCEL);
        return true;
    }
    if (msg.wParam == VK_RETURN) {
        Take(*box, EditText(GetDlgItem(box->window, IDC_FILE_NAME)));
        return true;
    }
    return false;
}

HWND Child(HWND parent, const char* cls, const char* text, DWORD style, int x, int y, int cx, int cy, int id)
{
    return CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, parent,
                           reinterpret_cast<void*>(static_cast<uintptr_t>(id)), nullptr, nullptr);
}

BOOL Finish(OPENFILENAMEA* ofn, const std::string& chosen)
{
    if (chosen.empty()) return FALSE;
    // nMaxFile counts the terminator: a path of 259 characters needs 260. When it doesn't fit, the
    // caller's buffer is left untouched.
    if (chosen.size() + 1 > ofn->nMaxFile) {
        g_lastError = FNERR_BUFFERTOOSMALL;
        return FALSE;
    }
    std::memcpy(ofn->lpstrFile, chosen.c_str(), chosen.size() + 1);
    return TRUE;
}

BOOL RunFileBox(OPENFILENAMEA* ofn, bool save)
{
    g_lastError = 0;
    if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0) return FALSE;
    ui::RegisterControlClasses();
    // The static initialiser runs once per process, even if two threads open their first box
    // together.
    static const bool registered = [] {
        WNDCLASSEXA wc;
        wc.lpfnWndProc = FileBoxProc;
        wc.lpszClassName = kFileBoxClass;
        RegisterClassExA(&wc);
        return true;
    }();
    (void)registered;

    FileBox box;
    box.ofn = ofn;
    box.save = save;
    box.patterns = FilterPatterns(ofn->lpstrFilter, ofn->nFilterIndex);
    // The first folder and name: from lpstrFile, else the initial folder.
    const std::string given(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
    std::string name = given;
    const size_t slash = given.find_last_of("\\/");
    if (slash != std::string::npos) {
        // The slash is kept in the cut, so "C:\a.txt" starts in "C:\" and not in "C:". The later
        // trim stops at three characters for the same reason.
        box.folder = core::FullWindowsPath(given.substr(0, slash + 1));
        name = given.substr(slash + 1);
    } else if (ofn->lpstrInitialDir && *ofn->lpstrInitialDir) {
        box.folder = core::FullWindowsPath(ofn->lpstrInitialDir);
    } else {
        box.folder = core::WorkingFolder();
    }
    while (box.folder.size() > 3 && box.folder.back() == '\\') box.folder.pop_back();

    // Without an owner the box is centred on the screen: 1024 pixels across puts its left edge at
    // (1024 - 360) / 2 = 332.
    RECT around{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (ofn->hwndOwner) GetWindowRect(ofn->hwndOwner, &around);
    const int x = around.left + (around.right - around.left - kWidth) / 2;
    const int y = around.top + (around.bottom - around.top - kHeight) / 2;
    const char* title = ofn->lpstrTitle ? ofn->lpstrTitle : save ? "Save As" : "Open";
    HWND h = CreateWindowExA(0, kFileBoxClass, title, WS_POPUP | WS_CAPTION, x, y, kWidth, kHeight,
                             ofn->hwndOwner, nullptr, nullptr, nullptr);
    if (!h) return FALSE;
    box.window = h;
    // Set before the children are made and filled, since they may already send WM_COMMAND to the
    // box.
    SetWindowLongPtrA(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&box));
    // The rows are counted up from the bottom edge. At a height of 300 the list spans 28 to 232,
    // the edit 236 to 258 and the buttons 270 to 292.
    const int inner = kWidth - 2 * kMargin;
    Child(h, "Static", "", SS_LEFT, kMargin, kMargin, inner, 16, IDC_FILE_FOLDER);
    Child(h, "ListBox", "", WS_BORDER | WS_TABSTOP | LBS_NOTIFY, kMargin, kMargin + 20, inner,
          kHeight - 3 * kMargin - 20 - 2 * kRow - 8, IDC_FILE_LIST);
    HWND edit = Child(h, "Edit", name.c_str(), WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, kMargin,
                      kHeight - 2 * kMargin - 2 * kRow - 4, inner, kRow, IDC_FILE_NAME);
    Child(h, "Button", save ? "&Save" : "&Open", WS_TABSTOP | BS_DEFPUSHBUTTON, kWidth - 2 * kMargin - 150,
          kHeight - kMargin - kRow, 75, kRow, IDOK);
    Child(h, "Button", "Cancel", WS_TABSTOP, kWidth - kMargin - 75, kHeight - kMargin - kRow, 75, kRow, IDCANCEL);
    Fill(box);
    // Headless and unattended: the proposed name, as a message box takes its default.
    if (!win::VideoStarted() && ui::MessageBoxesAnsweredHeadless()) {
        // Goes through the same checks as a click on OK. An empty name or a folder leaves chosen
        // empty, and Finish then returns FALSE.
        Take(box, name);
        if (IsWindow(h)) DestroyWindow(h);
        return Finish(ofn, box.chosen);
    }

    win::ModalOwner modal(ofn->hwndOwner);
    ShowWindow(h, SW_SHOW);
    SetFocus(edit);
    UpdateWindow(h);
    const int result = win::RunModalLoop(h, FileBoxKeys, &box);
    modal.Release();
    if (IsWindow(h)) DestroyWindow(h);
    return result == IDOK ? Finish(ofn, box.chosen) : FALSE;
}

} // namespace

BOOL GetOpenFileNameA(OPENFILENAMEA* ofn) { return RunFileBox(ofn, false); }
BOOL GetSaveFileNameA(OPENFILENAMEA* ofn) { return RunFileBox(ofn, true); }
DWORD CommDlgExtendedError() { return g_lastError; }
