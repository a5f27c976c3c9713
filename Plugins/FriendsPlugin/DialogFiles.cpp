#include "FriendsPlugin/DialogFiles.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "Brasswick/SafeFormat.h"
#include "FriendsPlugin/DialogFriends.h"
#include "FriendsPlugin/DialogHistory.h"
#include "FriendsPlugin/DialogPages.h"
#include "FriendsPlugin/FriendsModule.h"
#include "FriendsPlugin/HistoryFile.h"
#include "FriendsPlugin/HistoryStore.h"
#include "FriendsPlugin/ProfileAccess.h"
#include "Limner/CXMLControl.h"
#include "Limner/Limner.h"
#include "Pictrel/PictrelBroker.h"
#include "gdi/Gdi.h"
#include "ui/Dialog.h"
#include "Ossary/Messages.h"
#include "Ossary/OssaryModule.h"
#include "client/CTqNet.h"
#include "connection/clTrace.h"
#include "core/PathMapper.h"

namespace cordeline {

namespace {
constexpr const char* kTransferHelp = "filetransfer/index_file.htm";

bool PathTaken(const CString& path)
{
    std::error_code ec;
    return std::filesystem::exists(core::ToHostPath(path.GetString()), ec);
}
} // namespace

// ---- what both windows share ----

CFileWindow::CFileWindow(UINT templateId, CWnd* parent)
    : VoSnappableDialogEx(templateId, parent, ResourceModule())
{
    send_ = [](const CMessage& m) { TqNetInstance()->NetSendMessage(m); };
}

CFileWindow::~CFileWindow()
{
    if (heldPort_ >= 0) ::close(heldPort_);
}

CString CFileWindow::Text(const char* key) const { return GetTranslator(ResourceModule())->Lookup(key); }

CString CFileWindow::Kilobytes(uint32_t bytes)
{
    return CString(client::SafeFormat("%uKB", {static_cast<unsigned>(bytes >> 10)}).c_str());
}

BOOL CFileWindow::VoInit()
{
    if (!VoSnappableDialogEx::VoInit()) return FALSE;
    CString name;
    POINT at{-1, -1};
    {
        std::lock_guard lk(limner::SkinMutex());
        CXMLControl* skin = GetXMLParser(ResourceModule());
        skin->SetCtrlType(CXMLControl::kDialog);
        if (!skin->InitControl(static_cast<int>(templateId_))) return TRUE;
        name = skin->GetSafeElementText("image.progress");
        at = skin->GetCtrlPosition("config.progress_position");
    }
    if (name.IsEmpty() || at.x < 0) return TRUE;
    PictrelBroker* broker = GetImgBroker();
    Pictrel* cached = broker->GetImage(name.GetString());
    if (!cached) return TRUE;
    progress_ = std::make_unique<Pictrel>(*cached);
    broker->ReleaseImage(cached);
    progress_->SetTransparentColor(0xFFFF00FFu);
    progressRect_ = RECT{at.x, at.y, at.x + progress_->GetWidth(), at.y + progress_->GetHeight()};
    return TRUE;
}

int CFileWindow::ProgressWidth() const
{
    if (!progress_ || !machine_ || machine_->Done() == 0) return 0;
    const int width = progressRect_.right - progressRect_.left;
    const uint32_t size = machine_->Size();
    // Truncated, at least one pixel; a file of size 0 is all done.
    const int shown = size == 0 ? width
                                : static_cast<int>(static_cast<uint64_t>(width) * std::min(machine_->Done(), size) / size);
    return std::max(1, shown);
}

void CFileWindow::OnPaint()
{
    VoSnappableDialogEx::OnPaint();
    const int shown = ProgressWidth();
    if (shown <= 0) return;
    const int height = progressRect_.bottom - progressRect_.top;
    MemoryCanvas canvas(shown, height);
    progress_->Display(canvas, RECT{0, 0, shown, height}, RECT{0, 0, shown, height});
    HDC dc = GetDC(m_hWnd);
    gdi::DrawCanvas(dc, progressRect_.left, progressRect_.top, canvas);
    ReleaseDC(m_hWnd, dc);
}

int CFileWindow::OnCreate(CREATESTRUCTA* create)
{
    if (VoSnappableDialogEx::OnCreate(create) == -1) return -1;
    UserSettings settings;
    if (!ReadUserSettings(settings)) return -1;
    own_ = settings.user;
    ownAddress_ = settings.address;
    if (settings.transferPort > 0 && settings.transferPort < 65536 - 100)
        basePort_ = static_cast<uint16_t>(settings.transferPort);
    return 0;
}

void CFileWindow::OnDestroy()
{
    closing_ = true;
    if (machine_) machine_->Shutdown();
    if (observe_) observer_.DetachFromSubject(TqNetInstance());
    VoSnappableDialogEx::OnDestroy();
}

void CFileWindow::SendPeer(const CMessage& message)
{
    if (send_) send_(message);
}

void CFileWindow::PostLocal(const CMessage& message)
{
    if (observe_) TqNetInstance()->AddMessage(const_cast<CMessage&>(message));
}

void CFileWindow::Notice(const char* key)
{
    DoMsgBox(Text(key).GetString(), Text("General.AppName").GetString(), MB_ICONEXCLAMATION, this);
}

bool CFileWindow::AskAbort(const char* key)
{
    return DoMsgBox(Text(key).GetString(), Text("General.AppName").GetString(), MB_YESNO | MB_ICONQUESTION, this) ==
           IDYES;
}

// The network library's port table knows this process's transfers only: a
// second client on the machine starts from the same base and would take the
// same numbers, and both ends of a transfer between them would then bind one
// port (the second bind fails, the first end talks to itself). A port counts
// as taken only once a datagram socket of ours is bound to it; that socket
// holds it until the transfer opens the port itself.
uint16_t CFileWindow::TakePort()
{
    OpenPort(0);
    std::vector<uint16_t> busy;
    uint16_t port = 0;
    while ((port = TqNetInstance()->GetLocalPort(basePort_)) != 0) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_ANY);
        local.sin_port = htons(port);
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0) {
            heldPort_ = fd;
            break;
        }
        if (fd >= 0) ::close(fd);
        busy.push_back(port);
    }
    for (uint16_t b : busy) TqNetInstance()->ReleaseLocalPort(basePort_, b);
    if (!port) clWarnTrace("friends: no file-transfer port is free from %u on", unsigned(basePort_));
    return port;
}

void CFileWindow::OpenPort(uint16_t)
{
    if (heldPort_ >= 0) ::close(heldPort_);
    heldPort_ = -1;
}

void CFileWindow::ReleasePort(uint16_t port)
{
    OpenPort(port);
    TqNetInstance()->ReleaseLocalPort(basePort_, port);
}

void CFileWindow::Close()
{
    if (!closing_ && m_hWnd) PostMessageA(m_hWnd, WM_CLOSE, 0, 0);
}

void CFileWindow::Redraw()
{
    ShowProgress();
    if (progress_ && m_hWnd) InvalidateRect(m_hWnd, &progressRect_, TRUE);
}

void CFileWindow::OnCancel()
{
    if (machine_ && machine_->GetState() != FileTransferMachine::State::Closed) {
        machine_->Cancel();
        if (machine_->GetState() != FileTransferMachine::State::Closed) return;
    }
    closing_ = true;
    DestroyWindow();
}

void CFileWindow::OnObserverUpdate(int, CMessage* message)
{
    std::unique_ptr<CMessage> owned(message);
    if (!owned || !machine_) return;
    if (const auto* peer = dynamic_cast<const CMessagePeer*>(owned.get())) machine_->OnPeer(*peer);
}

LRESULT CFileWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == OssaryWindowMessage()) {
        OnObserverUpdate(static_cast<int>(wParam), reinterpret_cast<CMessage*>(lParam));
        return 0;
    }
    if (message == ProgressMessage()) {
        if (machine_) machine_->OnComponent(static_cast<DWORD>(wParam), static_cast<DWORD>(lParam));
        return 0;
    }
    if (message == WM_CLOSE) {
        closing_ = true;
        DestroyWindow();
        return 0;
    }
    return VoSnappableDialogEx::WindowProc(message, wParam, lParam);
}

// ---- the send-file window ----

CDialogSendFile::CDialogSendFile(CWnd* parent) : CFileWindow(IDD_SEND_FILE, parent)
{
    record_ = [](const CMessage& m) { CHistoryStore::Instance().RecordOutgoing(&m, history::FileSent); };
}

BOOL CDialogSendFile::OnInitDialog()
{
    VoSnappableDialogEx::OnInitDialog();
    if (observe_) observer_.AttachToSubject(TqNetInstance(), m_hWnd);
    machine_ = std::make_unique<SendFileMachine>(*this, transfer_, own_, ownAddress_, friend_, m_hWnd,
                                                 WM_APP_SEND_PROGRESS);
    ::SetWindowTextA(m_hWnd, Text("DialogSendFile.FileTitle").GetString());
    ::SetWindowTextA(GetDlgItem(m_hWnd, IDC_SF_TO),
                     client::SafeFormat(Text("DialogSendFile.FileLabelTo").GetString(), {friend_.GetString()}).c_str());
    ::SetWindowTextA(GetDlgItem(m_hWnd, IDC_SF_SEND), Text("DialogSendFile.ButtonSend").GetString());
    ::SetWindowTextA(GetDlgItem(m_hWnd, IDC_SF_CANCEL), Text("DialogSendFile.ButtonCancel").GetString());
    for (int id : {IDC_SF_BROWSE, IDC_SF_CLOSE, IDC_SF_MINIMIZE, IDC_SF_HELP, IDC_SF_SENT, IDC_SF_TOTAL})
        ::SetWindowTextA(GetDlgItem(m_hWnd, id), "");
    ::SendMessageA(GetDlgItem(m_hWnd, IDC_SF_PATH), EM_LIMITTEXT, 255, 0);
    ::SetWindowTextA(GetDlgItem(m_hWnd, IDC_SF_PATH), path_.GetString());
    return TRUE;
}

bool CDialogSendFile::Send()
{
    if (!machine_ || machine_->GetState() != FileTransferMachine::State::Choosing) return false;
    if (ownAddress_.IsEmpty()) {
        Notice("DialogSendFile.NoIP");
        return false;
    }
    path_ = WindowTextOf(GetDlgItem(m_hWnd, IDC_SF_PATH));
    std::error_code ec;
    const std::string host = core::ToHostPath(path_.GetString());
    const uintmax_t size = std::filesystem::is_regular_file(host, ec) ? std::filesystem::file_size(host, ec)
                                                                        : static_cast<uintmax_t>(-1);
    if (ec || size == static_cast<uintmax_t>(-1)) {
        Notice("DialogSendFile.FileOpenError");
        return false;
    }
    if (!Sender()->Offer(path_, size, NewTransferGuid())) return false;
    if (record_)
        record_(CMessageTransferFile(friend_, own_, path_, CString(), static_cast<ULONG>(size)));
    for (int id : {IDC_SF_SEND, IDC_SF_BROWSE, IDC_SF_PATH}) EnableWindow(GetDlgItem(m_hWnd, id), FALSE);
    return true;
}

void CDialogSendFile::ShowProgress()
{
    const FileTransferMachine& m = *machine_;
    ::SetWindowTextA(GetDlgItem(m_hWnd, IDC_SF_SENT), Kilobytes(m.Done()).GetString());
    ::SetWindowTextA(GetDlgItem(m_hWnd, IDC_SF_TOTAL), Kilobytes(m.Size()).GetString());
    const std::string p = path_.GetString();
    const size_t slash = p.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    ::SetWindowTextA(m_hWnd, client::SafeFormat("[%d%%] %s", {m.Percent(), name}).c_str());
}

BOOL CDialogSendFile::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(static_cast<uintptr_t>(wParam))) {
    case IDC_SF_SEND: Send(); return TRUE;
    case IDC_SF_BROWSE: Browse(); return TRUE;
    case IDC_SF_CANCEL:
    case IDC_SF_CLOSE: OnCancel(); return TRUE;
    case IDC_SF_MINIMIZE: return TRUE; // this platform draws no minimised windows
    case IDC_SF_HELP:
        ShowHelpPage(kTransferHelp);
        return TRUE;
    default: return CFileWindow::OnCommand(wParam, lParam);
    }
}

// ---- the receive-file window ----

void CDialogSendFile::Browse()
{
    HWND pathBox = GetDlgItem(m_hWnd, IDC_SF_PATH);
    if (!IsWindowEnabled(pathBox)) return;
    CString path = WindowTextOf(pathBox);
    if (!ChooseFile(m_hWnd, false, path)) return;
    path_ = path;
    ::SetWindowTextA(pathBox, path_.GetString());
}

bool ChooseFile(HWND owner, bool save, CString& path)
{
    char buffer[1024] = "";
    std::snprintf(buffer, sizeof buffer, "%s", path.GetString());
    OPENFILENAMEA ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = "Any File\0*.*;*\0\0";
    ofn.lpstrFile = buffer;
    ofn.nMaxFile = sizeof buffer;
    ofn.Flags = OFN_PATHMUSTEXIST | (save ? 0 : OFN_FILEMUSTEXIST);
    if (!(save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn))) return false;
    path = buffer;
    return true;
}

CDialogReceiveFile::CDialogReceiveFile(CWnd* parent) : CFileWindow(IDD_RECEIVE_FILE, parent)
{
    // The save box, proposing the path; a taken name is told and asked again.
    chooser_ = [this](CString& path) { return ChooseFile(m_hWnd, true, path); };
}

void CDialogReceiveFile::SetTransferInfo(const CString& guid, const CString& sender, const CString& name,
                                         const CString&, uint32_t size)
{
    guid_ = guid;
    sender_ = sender;
    name_ = name;
    size_ = size;
}

BOOL CDialogReceiveFile::OnInitDialog()
{
    VoSnappableDialogEx::OnInitDialog();
    if (observe_) observer_.AttachToSubject(TqNetInstance(), m_hWnd);
    auto receiver = std::make_unique<ReceiveFileMachine>(*this, transfer_, own_, ownAddress_, sender_, m_hWnd,
                                                         WM_APP_RECEIVE_PROGRESS);
    receiver->SetOffer(guid_, name_, size_);
    machine_ = std::move(receiver);
    ::SetWindowTextA(m_hWnd, Text("DialogReceiveFile.FileTitle").GetString());
    for (int id : {IDC_RF_CLOSE, IDC_RF_MINIMIZE, IDC_RF_HELP, IDC_RF_CURRENT, IDC_RF_TOTAL})
        ::SetWindowTextA(GetDlgItem(m_hWnd, id), "");
    ::SetWindowTextA(GetDlgItem(m_hWnd, IDC_RF_CANCEL), Text("DialogReceiveFile.ButtonCancel").GetString());
    const std::string label = client::SafeFormat(Text("DialogReceiveFile.FileLabelFrom").GetString(),
                                                 {Receiver()->OfferedName().GetString(), sender_.GetString()});
    ::SetWindowTextA(GetDlgItem(m_hWnd, IDC_RF_FROM), label.c_str());
    PostMessageA(m_hWnd, WM_APP_ASK_ACCEPTANCE, 0, 0);
    return TRUE;
}

void CDialogReceiveFile::AskAcceptance()
{
    ReceiveFileMachine& r = *Receiver();
    if (r.GetState() != FileTransferMachine::State::Offered) return;
    if (r.OfferedName().IsEmpty()) {
        clWarnTrace("file offer %s from %s: the name \"%s\" cannot be saved, refused", guid_.GetString(),
                    sender_.GetString(), name_.GetString());
        return r.Refuse();
    }
    if (auto_) return r.Accept(target_);
    const std::string question =
        client::SafeFormat(Text("DialogReceiveFile.FileQuestionAccept").GetString(),
                           {sender_.GetString(), r.OfferedName().GetString(), static_cast<unsigned>(size_ >> 10)});
    if (DoMsgBox(question.c_str(), Text("General.AppName").GetString(), MB_YESNO | MB_ICONQUESTION, this) != IDYES)
        return r.Refuse();
    // The proposal: the offered name in the given folder (the download folder by default).
    std::string folder = target_.GetString();
    if (!folder.empty() && folder.back() != '\\') folder += '\\';
    CString path((folder + r.OfferedName().GetString()).c_str());
    for (;;) {
        if (!chooser_ || !chooser_(path)) return r.Refuse();
        if (!PathTaken(path)) break;
        // Never replaced: the user is told the name is taken and given a free one to take.
        path = UnusedPath(path, &PathTaken);
        // Paths are kept in Windows form; the user reads his own host's.
        const std::string taken =
            client::SafeFormat(Text("DialogReceiveFile.FileTaken").GetString(), {core::ToHostPath(path.GetString())});
        DoMsgBox(taken.c_str(), Text("General.AppName").GetString(), MB_ICONEXCLAMATION, this);
    }
    target_ = path;
    r.Accept(target_);
}

void CDialogReceiveFile::ShowProgress()
{
    const FileTransferMachine& m = *machine_;
    ::SetWindowTextA(GetDlgItem(m_hWnd, IDC_RF_CURRENT), Kilobytes(m.Done()).GetString());
    ::SetWindowTextA(GetDlgItem(m_hWnd, IDC_RF_TOTAL), Kilobytes(m.Size()).GetString());
    ::SetWindowTextA(m_hWnd,
                     client::SafeFormat("[%d%%] %s", {m.Percent(), core::ToHostPath(target_.GetString())}).c_str());
}

BOOL CDialogReceiveFile::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(static_cast<uintptr_t>(wParam))) {
    case IDC_RF_CANCEL:
    case IDC_RF_CLOSE: OnCancel(); return TRUE;
    case IDC_RF_MINIMIZE: return TRUE;
    case IDC_RF_HELP:
        ShowHelpPage(kTransferHelp);
        return TRUE;
    default: return CFileWindow::OnCommand(wParam, lParam);
    }
}

LRESULT CDialogReceiveFile::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_APP_ASK_ACCEPTANCE) {
        AskAcceptance();
        return 0;
    }
    return CFileWindow::WindowProc(message, wParam, lParam);
}

} // namespace cordeline
