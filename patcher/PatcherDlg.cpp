#include "patcher/PatcherDlg.h"

#include <cstring>

#include "Brasswick/CRegistry.h"
#include "core/PathMapper.h"
#include "patcher/PatcherResources.h"
#include "process/Exec.h"
#include "time/Time.h"
#include "ui/Animate.h"
#include "ui/Controls.h"
#include "ui/Progress.h"
#include "ui/Strings.h"

namespace {

constexpr const char* kClientKey = "SOFTWARE\\Oberane\\Tessary\\";

// A text handed over by the library; a null pointer reads as empty.
const char* Text(const void* data) { return data ? static_cast<const char*>(data) : ""; }

uintptr_t Pointer(const void* data) { return reinterpret_cast<uintptr_t>(data); }

// "Exe" names a program in the client's folder, nothing else.
bool IsBareFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/:") == std::string::npos;
}

} // namespace

PatcherHooks& Hooks()
{
    static PatcherHooks hooks{
        [](DWORD ms) { Sleep(ms); },
        [](const std::vector<std::string>& argv) { return process::ExecProgram(argv); },
        [](HWND owner, const char* text, const char* caption, UINT type) {
            return MessageBoxA(owner, text, caption, type);
        },
    };
    return hooks;
}

std::string LoadText(unsigned id)
{
    char buffer[512];
    LoadStringA(nullptr, id, buffer, sizeof buffer);
    return buffer;
}

uintptr_t PatchCallback(UINT id, void* data, void* context)
{
    return static_cast<CPatcherDlg*>(context)->Answer(id, data);
}

BEGIN_MESSAGE_MAP(CPatcherDlg, CDialog)
ON_MESSAGE(WM_PATCH_DONE, OnPatchDone)
END_MESSAGE_MAP()

CPatcherDlg::CPatcherDlg() : CDialog(IDD_PATCHER) {}

CPatcherDlg::~CPatcherDlg() { m_worker.Wait(); }

void CPatcherDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_PATCH_ANIMATION, m_animation);
    DDX_Control(dx, IDC_PATCH_MESSAGE, m_message);
    DDX_Control(dx, IDC_PATCH_PROGRESS, m_progress);
    DDX_Control(dx, IDC_PATCH_STATUS, m_status);
}

BOOL CPatcherDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SendMessageA(m_progress, PBM_SETRANGE, 0, MAKELPARAM(0, 0x8000));
    SetWindowLongPtrA(m_hWnd, GWL_EXSTYLE, GetWindowLongPtrA(m_hWnd, GWL_EXSTYLE) & ~LONG_PTR(WS_EX_APPWINDOW));
    SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // An argument equal to "-peek", not a part of another one.
    for (const std::string& a : m_arguments)
        if (a == "-peek") m_bPeek = TRUE;
    ShowWindow(m_hWnd, m_bPeek ? SW_HIDE : SW_SHOW);
    ::SetWindowTextA(m_hWnd, LoadText(IDS_TITLE).c_str());
    ::SetWindowTextA(m_status, LoadText(IDS_VERIFYING).c_str());
    SendMessageA(m_animation, ACM_OPENA, 0, static_cast<LPARAM>(IDR_PATCH_CLIP));
    SendMessageA(m_animation, ACM_PLAY, 0, MAKELPARAM(0, 0));
    m_worker.m_pOwner = this;
    m_worker.m_bAutoDelete = false;
    m_worker.m_nStackSize = 0;
    m_worker.Start();
    return TRUE;
}

uintptr_t CPatcherDlg::Answer(UINT id, void* data)
{
    switch (id) {
    case 2:
    case 4: ::SetWindowTextA(m_status, Text(data)); return Pointer(data);
    case 5:
    case 12:
    case 4116: return Pointer(data);
    case 6:
        if (data) {
            int32_t total = 0;
            std::memcpy(&total, data, sizeof total);
            SendMessageA(m_progress, PBM_SETRANGE32, 0, total);
            SendMessageA(m_progress, PBM_SETPOS, 0, 0);
            // The library's buffer has room for these eight bytes.
            std::memcpy(data, "COMBINE", 8);
        }
        return Pointer(data);
    case 8: SendMessageA(m_progress, PBM_DELTAPOS, 1, 0); return 4100;
    case 9: ::SetWindowTextA(m_status, Text(data)); return 9;
    case 4100: ::SetWindowTextA(m_status, Text(data)); return 4100;
    case 4101:
        if (data) {
            int32_t position = 0;
            std::memcpy(&position, data, sizeof position);
            SendMessageA(m_progress, PBM_SETPOS, static_cast<WPARAM>(position), 0);
        }
        return 4101;
    case 4102: ::SetWindowTextA(m_message, Text(data)); return 4100;
    case 4103: ::SetWindowTextA(m_status, Text(data)); return 4100;
    case 4104: ::SetWindowTextA(m_status, Text(data)); return Pointer(data);
    case 4108:
        ::SetWindowTextA(m_status, LoadText(IDS_UPDATE_STARTING).c_str());
        SendMessageA(m_progress, PBM_SETPOS, 0, 0);
        SendMessageA(m_animation, ACM_PLAY, static_cast<WPARAM>(-1), MAKELPARAM(0, 0xFFFF));
        if (m_bPeek) {
            m_nPatchStatus = static_cast<int32_t>(kUpdatePending);
            return 0;
        }
        return Pointer(this);
    case 4109: return Pointer(CurrentApplyFolder().c_str());
    default: return 4100;
    }
}

unsigned CPatcherDlg::ErrorString(int code)
{
    switch (code) {
    case 258: return IDS_NOT_TRUSTED;
    case 260: return IDS_NO_CONNECTION;
    case 261: return IDS_UPDATE_CHECK;
    case 262: return IDS_DLL_CHECK;
    case 263: return IDS_FILE_CHECK;
    case 264: return IDS_DLL_DOWNLOAD;
    case 265: return IDS_INTERNAL;
    case 266: return IDS_REGISTRY;
    case 267: return IDS_FILE_DOWNLOAD;
    case 268: return IDS_CYCLE;
    case 270: return IDS_LOCKED;
    case 271: return IDS_LOCKED_MORE;
    case 272: return IDS_NO_DLL;
    case 273: return IDS_NO_VERSION;
    case 274: return IDS_NO_URL;
    case 275: return IDS_OLD_DLL;
    case 276: return IDS_CHAIN_TOO_LONG; // the patch layer's own results beside the library's
    case 277: return IDS_SERVER_TOO_SLOW;
    default: return 0;
    }
}

bool CPatcherDlg::ShowPatchError(int code, const std::string& productName)
{
    const unsigned string = ErrorString(code);
    if (!string) return false;
    const std::string text = productName + " : " + LoadText(string);
    Hooks().messageBox(m_hWnd, text.c_str(), LoadText(IDS_TITLE).c_str(), MB_ICONHAND | MB_OK);
    return true;
}

LRESULT CPatcherDlg::OnPatchDone(WPARAM, LPARAM)
{
    if (!m_bPeek) {
        CRegistry client(HKEY_LOCAL_MACHINE, kClientKey, false, KEY_READ);
        CString folder, exe;
        if (client.ReadString("Directory", &folder) && client.ReadString("Exe", &exe) && IsBareFileName(exe.Str())) {
            std::string path = folder.Str();
            if (path.empty() || path.back() != '\\') path += '\\';
            path += exe.Str();
            // [client, the patcher's own arguments, "-nopatch"]: each word
            // as it came, never a command line taken apart again.
            std::vector<std::string> argv{core::ToHostPath(path)};
            argv.insert(argv.end(), m_arguments.begin(), m_arguments.end());
            argv.push_back("-nopatch");
            Hooks().exec(argv); // returns only when the client did not start
        }
    }
    PostMessageA(m_hWnd, WM_CLOSE, 0, 0);
    PostQuitMessage(0);
    return 0;
}

void CPatcherDlg::PostNcDestroy() { m_worker.Wait(); }
