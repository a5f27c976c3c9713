// The file windows: the send-file window (dialog 270), where the user picks a
// file for one friend and watches it go, and the receive-file window
// (dialog 3000), which asks whether to take a friend's file, where to save
// it, and shows it arrive. Each runs one handshake machine (FileTransfer.h)
// and is its own observer of the network facade.
//
// The receiver never replaces a file: a taken name gives a notice that
// proposes the first free " (n)" name, and the choice is asked again.
#pragma once

#include <functional>
#include <memory>

#include "FriendsPlugin/FileTransfer.h"
#include "Limner/VoControls.h"
#include "Pictrel/Pictrel.h"
#include "Limner/VoSnappableDialog.h"
#include "Ossary/CObserverEx.h"

namespace cordeline {

constexpr UINT IDD_SEND_FILE = 270;
constexpr int IDC_SF_SENT = 109, IDC_SF_TOTAL = 108, IDC_SF_TO = 210, IDC_SF_SEND = 230, IDC_SF_CANCEL = 231,
              IDC_SF_PATH = 206, IDC_SF_BROWSE = 208, IDC_SF_CLOSE = 255, IDC_SF_MINIMIZE = 271, IDC_SF_HELP = 256;
constexpr UINT IDD_RECEIVE_FILE = 3000;
constexpr int IDC_RF_CURRENT = 251, IDC_RF_TOTAL = 252, IDC_RF_FROM = 250, IDC_RF_HELP = 341, IDC_RF_CLOSE = 340,
              IDC_RF_MINIMIZE = 214, IDC_RF_CANCEL = 248;
constexpr UINT WM_APP_ASK_ACCEPTANCE = 0x8000 + 0x98;
constexpr uint16_t kDefaultTransferPort = 41500;

class CFileWindow : public VoSnappableDialogEx, public TransferSides {
public:
    using SendFn = std::function<void(const CMessage&)>;
    CFileWindow(UINT templateId, CWnd* parent);
    ~CFileWindow() override;

    void SetTransfer(ITransfer* transfer) { transfer_ = transfer; }
    // Where peer messages go (the facade by default).
    void SetSender(SendFn fn) { send_ = std::move(fn); }
    void SetObserveNetwork(bool on) { observe_ = on; }
    // The network message handler: owns the message.
    void OnObserverUpdate(int type, CMessage* message);
    FileTransferMachine* Machine() const { return machine_.get(); }
    const CString& OwnName() const { return own_; }

    // TransferSides.
    void SendPeer(const CMessage& message) override;
    void PostLocal(const CMessage& message) override;
    void Notice(const char* key) override;
    bool AskAbort(const char* key) override;
    uint16_t TakePort() override;
    void OpenPort(uint16_t port) override;
    void ReleasePort(uint16_t port) override;
    void Close() override;
    void Redraw() override;

    // Where the progress picture is drawn (empty without one in the layout),
    // and how many of its columns show now.
    RECT ProgressRect() const { return progressRect_; }
    int ProgressWidth() const;

protected:
    int OnCreate(CREATESTRUCTA* create) override;
    BOOL VoInit() override;
    void OnPaint() override;
    void OnDestroy() override;
    void OnOK() override {}
    void OnCancel() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override { delete this; }
    virtual UINT ProgressMessage() const = 0;
    virtual void ShowProgress() = 0;
    CString Text(const char* key) const;
    static CString Kilobytes(uint32_t bytes);

    ITransfer* transfer_ = nullptr;
    std::unique_ptr<FileTransferMachine> machine_;
    SendFn send_;
    bool observe_ = true, closing_ = false;
    CObserverEx observer_;
    CString own_, ownAddress_;
    uint16_t basePort_ = kDefaultTransferPort;
    // The datagram socket that holds the taken port until the transfer opens it.
    int heldPort_ = -1;
    std::unique_ptr<Pictrel> progress_;
    RECT progressRect_{};
};

class CDialogSendFile : public CFileWindow {
public:
    using RecordFn = std::function<void(const CMessage&)>;
    explicit CDialogSendFile(CWnd* parent = nullptr);

    void SetFriend(const CString& name) { friend_ = name; }
    const CString& Friend() const { return friend_; }
    void SetFilePath(const CString& path) { path_ = path; }
    void SetRecorder(RecordFn fn) { record_ = std::move(fn); }
    // Send: false when nothing was offered (no address, no file, too large).
    bool Send();
    // Browse: the open box for the path (the path box's text proposed).
    void Browse();
    SendFileMachine* Sender() const { return static_cast<SendFileMachine*>(machine_.get()); }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override { Send(); }
    UINT ProgressMessage() const override { return WM_APP_SEND_PROGRESS; }
    void ShowProgress() override;

private:
    CString friend_, path_;
    RecordFn record_;
};

// The open (or save) file box over `path`: false for Cancel.
bool ChooseFile(HWND owner, bool save, CString& path);

class CDialogReceiveFile : public CFileWindow {
public:
    // Asks where the file goes, proposing a path; false for Cancel.
    using ChooserFn = std::function<bool(CString& path)>;
    explicit CDialogReceiveFile(CWnd* parent = nullptr);

    void SetTransferInfo(const CString& guid, const CString& sender, const CString& name, const CString& description,
                         uint32_t size);
    void SetAutoAccept(bool on) { auto_ = on; }
    // The path of a file accepted in advance; the folder a chosen file is proposed in.
    void SetTargetPath(const CString& path) { target_ = path; }
    void SetChooser(ChooserFn fn) { chooser_ = std::move(fn); }
    ReceiveFileMachine* Receiver() const { return static_cast<ReceiveFileMachine*>(machine_.get()); }
    const CString& TargetPath() const { return target_; }
    // The acceptance step (posted to itself once the window is up).
    void AskAcceptance();

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    UINT ProgressMessage() const override { return WM_APP_RECEIVE_PROGRESS; }
    void ShowProgress() override;

private:
    CString guid_, sender_, name_, target_;
    uint32_t size_ = 0;
    bool auto_ = false;
    ChooserFn chooser_;
};

} // namespace cordeline
