/*
 * Runs one request and its answer through a window: OnInitDialog fills in the translated labels,
 * attaches the observer and sends the request, and the answer comes back as a window message
 * through WindowProc and OnObserverUpdate to OnRecord. OnRecord fills the controls, ends the wait
 * and decides whether the mail link appears. waiting_ drives the cursor from opening until a
 * matching record arrives, and mailto_ decides whether a click on the link does anything. The user
 * name must be set before the dialog is created, because the title, the request and the filter on
 * records all read it.
 */
#include "FriendsPlugin/DialogUserInfo.h"

#include <cstdlib>
#include <string>
#include <strings.h>

#include "Brasswick/SafeFormat.h"
#include "FriendsPlugin/DialogFriends.h"
#include "FriendsPlugin/DialogHistory.h"
#include "FriendsPlugin/FriendsModule.h"
#include "Limner/Limner.h"
#include "Ossary/Messages.h"
#include "Ossary/OssaryModule.h"
#include "client/CTqNet.h"
#include "shell/WebOpener.h"

namespace cordeline {

namespace {
constexpr const char* kUserInfoHelp = "userinfo/index_uinfo.htm";
constexpr const char* kServicePrefix = "obra";
const LPCSTR kWaitCursor = MAKEINTRESOURCEA(32514);
} // namespace

CDialogUserInfo::CDialogUserInfo(CWnd* parent) : VoSnappableDialogEx(IDD_USER_INFO, parent, ResourceModule())
{
    // The default route to the network. SetSender replaces it, and an empty function makes
    // OnInitDialog skip the request.
    send_ = [](const CMessage& m) { TqNetInstance()->NetSendMessage(m); };
}

CDialogUserInfo::~CDialogUserInfo() = default;

CString CDialogUserInfo::Text(const char* key) const { return GetTranslator(ResourceModule())->Lookup(key); }

// Searches entries of the form "code,name", numbered from 0. With the entry "XX,Some Land" the
// code "XX" gives "Some Land". The split is at the first comma, so a name may contain commas
// itself. The comparison is exact, including letter case. A count that is missing or not a number
// reads as 0 through atoi, and the result is then empty.
CString CDialogUserInfo::CountryName(const CString& code)
{
    auto* translator = GetTranslator(ResourceModule());
    const int count = std::min(kMaxCountries, std::atoi(translator->Lookup("Countries.NumberOfCountries").GetString()));
    for (int i = 0; i < count; ++i) {
        const std::string key = "Countries.Country" + std::to_string(i);
        const std::string entry = translator->Lookup(key.c_str()).GetString();
        const size_t comma = entry.find(',');
        const std::string entryCode = comma == std::string::npos ? std::string() : entry.substr(0, comma);
        if (entryCode == code.GetString()) return CString(entry.substr(comma + 1).c_str());
    }
    return CString();
}

BOOL CDialogUserInfo::OnInitDialog()
{
    VoSnappableDialogEx::OnInitDialog();
    ::SetWindowTextA(m_hWnd, client::SafeFormat(Text("DialogUserInfo.General.Title").GetString(),
                                                {user_.GetString()})
                                 .c_str());
    const std::pair<int, const char*> labels[] = {{IDC_UI_NICK_LABEL, "DialogUserInfo.General.LabelNickname"},
                                                  {IDC_UI_FIRST_LABEL, "DialogUserInfo.General.LabelFirstName"},
                                                  {IDC_UI_LAST_LABEL, "DialogUserInfo.General.LabelLastName"},
                                                  {IDC_UI_COUNTRY_LABEL, "DialogUserInfo.General.LabelCountry"},
                                                  {IDC_UI_DONE, "DialogUserInfo.General.ButtonClose"}};
    for (const auto& [id, key] : labels) ::SetWindowTextA(GetDlgItem(m_hWnd, id), Text(key).GetString());
    for (int id : {IDC_UI_CLOSE, IDC_UI_MINIMIZE, IDC_UI_HELP}) ::SetWindowTextA(GetDlgItem(m_hWnd, id), "");
    mailLink_.Subclass(GetDlgItem(m_hWnd, IDC_UI_MAIL));
    ShowWindow(GetDlgItem(m_hWnd, IDC_UI_MAIL), SW_HIDE);
    SetFocus(GetDlgItem(m_hWnd, IDC_UI_CLOSE));
    // Set by hand because OnSetCursor runs only when the mouse next moves over the window.
    SetCursor(LoadCursorA(nullptr, kWaitCursor));
    // Attached before the request goes out, so that a quick answer finds the observer in place.
    if (observe_) observer_.AttachToSubject(TqNetInstance(), m_hWnd);
    if (send_) send_(CMessageTqNetOutLoginPlayerInfo(user_));
    // FALSE tells the dialog manager that the focus has been set here and must not be moved to the
    // first control.
    return FALSE;
}

void CDialogUserInfo::OnDestroy()
{
    // Mirrors the attach in OnInitDialog, so observe_ must keep its value while the window is
    // open.
    if (observe_) observer_.DetachFromSubject(TqNetInstance());
    VoSnappableDialogEx::OnDestroy();
}

// Reads back what a control shows, cut at 511 characters by the buffer. Before the window exists
// the result is empty.
CString CDialogUserInfo::FieldText(int control) const
{
    char text[512] = "";
    if (m_hWnd) ::GetWindowTextA(GetDlgItem(m_hWnd, control), text, sizeof text);
    return CString(text);
}

bool CDialogUserInfo::MailShown() const
{
    return m_hWnd && IsWindowVisible(GetDlgItem(m_hWnd, IDC_UI_MAIL));
}

// mailto_ is the gate and email_ the argument: OnRecord keeps the plain address even for accounts
// that show no link, so testing email_ would open mail for them too.
bool CDialogUserInfo::OpenMail() const
{
    return !mailto_.empty() && shell::OpenMailAddress(email_.c_str());
}

void CDialogUserInfo::OnObserverUpdate(int type, CMessage* message)
{
    // Takes ownership first, so the message is freed for types that are ignored as well.
    std::unique_ptr<CMessage> owned(message);
    if (type == 21 && owned) OnRecord(owned.get());
}

void CDialogUserInfo::OnRecord(CMessage* message)
{
    // The cast relies on OnObserverUpdate passing on type 21 and nothing else.
    const auto* record = static_cast<const CMessageTqNetInPlayerInfo*>(message);
    if (record->GetAlias() != user_) return; // another window's user, or another spelling
    // Cleared before the cursor changes, since OnSetCursor would otherwise bring the wait cursor
    // back at the next mouse move.
    waiting_ = false;
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    ::SetWindowTextA(GetDlgItem(m_hWnd, IDC_UI_NICK), record->GetAlias().GetString());
    ::SetWindowTextA(GetDlgItem(m_hWnd, IDC_UI_FIRST), record->GetFirstName().GetString());
    ::SetWindowTextA(GetDlgItem(m_hWnd, IDC_UI_LAST), record->GetLastName().GetString());
    ::SetWindowTextA(GetDlgItem(m_hWnd, IDC_UI_COUNTRY), CountryName(record->GetCountry()).GetString());
    const bool service = strncasecmp(record->GetAlias().GetString(), kServicePrefix, 4) == 0;
    // An address that cannot be a safe link shows no link at all.
    email_ = record->GetEMail().GetString();
    mailto_ = service ? shell::MailtoAddress(email_.c_str()) : std::string();
    if (!mailto_.empty()) {
        ::SetWindowTextA(GetDlgItem(m_hWnd, IDC_UI_MAIL), Text("DialogUserInfo.General.LabelMailObra").GetString());
        ShowWindow(GetDlgItem(m_hWnd, IDC_UI_MAIL), SW_SHOW);
    } else {
        // Needed although the link starts hidden: a later record for the same user may no longer
        // qualify for it.
        ShowWindow(GetDlgItem(m_hWnd, IDC_UI_MAIL), SW_HIDE);
    }
}

BOOL CDialogUserInfo::OnSetCursor(HWND window, UINT hitTest, UINT message)
{
    if (!waiting_) return VoSnappableDialogEx::OnSetCursor(window, hitTest, message);
    SetCursor(LoadCursorA(nullptr, kWaitCursor));
    return TRUE;
}

BOOL CDialogUserInfo::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(static_cast<uintptr_t>(wParam))) {
    case IDC_UI_CLOSE:
    // OnCancel destroys the window and PostNcDestroy deletes the object, so no member may be
    // touched after this call.
    case IDC_UI_DONE: OnCancel(); return TRUE;
    case IDC_UI_MINIMIZE: return TRUE; // this platform draws no minimised windows
    case IDC_UI_HELP:
        ShowHelpPage(kUserInfoHelp);
        return TRUE;
    case IDC_UI_MAIL: OpenMail(); return TRUE;
    default: return VoSnappableDialogEx::OnCommand(wParam, lParam);
    }
}

LRESULT CDialogUserInfo::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == OssaryWindowMessage()) {
        // lParam carries a heap pointer whose ownership passes on here, so the message must be
        // handled once and not handed to the base class as well.
        OnObserverUpdate(static_cast<int>(wParam), reinterpret_cast<CMessage*>(lParam));
        return 0;
    }
    return VoSnappableDialogEx::WindowProc(message, wParam, lParam);
}

} // namespace cordeline
