// The page windows: the send-page window (dialog 209), where the user writes
// one page to one or more friends, and the receive-page window (dialog 223),
// which shows one page of one sender with Reply, Next and Close. Both can
// dock the event history of their friends under their bottom edge.
//
// A send goes out as one page request per recipient, each recorded in the
// history as an outgoing page; an empty page sends nothing. Docking toggles
// are spaced by 750 ms: a toggle that comes sooner is carried out by a
// one-shot timer when the time is up (the window thread never sleeps).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "FriendsPlugin/DialogHistory.h"
#include "Limner/VoControls.h"
#include "Limner/VoSnappableDialog.h"
#include "Ossary/CMessage.h"
#include "mfc/CString.h"

namespace cordeline {

constexpr UINT IDD_SEND_PAGE = 209;
constexpr int IDC_SP_LABEL = 226, IDC_SP_TEXT = 227, IDC_SP_CLOSE = 257, IDC_SP_HELP = 258, IDC_SP_SEND = 259,
              IDC_SP_CANCEL = 260, IDC_SP_NEXT = 261, IDC_SP_HISTORY = 262;
constexpr UINT IDD_RECEIVE_PAGE = 223;
constexpr int IDC_RP_LABEL = 228, IDC_RP_CLOSE = 264, IDC_RP_REPLY = 265, IDC_RP_HELP = 266, IDC_RP_CANCEL = 267,
              IDC_RP_NEXT = 268, IDC_RP_HISTORY = 269, IDC_RP_TEXT = 447;
constexpr UINT kPageToggleMs = 750;

// A control's whole text.
CString WindowTextOf(HWND window);

// The registered messages between the page windows and the friends window.
struct PageMessages {
    UINT nextPage;     // a receive-page window asks its owner for the sender's next page
    UINT closeHistory; // a page window closes the history docked under it
    static const PageMessages& Get();
};

// What the page windows share: the docked history and its spaced toggles.
class CPageWindow : public VoSnappableDialogEx {
public:
    CPageWindow(UINT templateId, CWnd* parent, int historyHeight);
    ~CPageWindow() override;

    // The window clock (milliseconds); tests set their own.
    void SetClock(std::function<DWORD()> clock) { clock_ = std::move(clock); }
    void SetHistoryStore(CHistoryStore* store) { store_ = store; }
    bool IsHistoryDocked() const { return history_ != nullptr; }
    CDialogHistory* DockedHistory() const { return history_.get(); }
    int HistoryHeight() const { return historyHeight_; }
    // The History button: docks or undocks now, or when 750 ms have passed
    // since the last toggle.
    void ToggleHistory();
    // The local time of a pager time stamp, "%d/%02d/%02d, %02d:%02d:%02d";
    // empty when the stamp does not read.
    static CString PageTime(const CString& stamp);

protected:
    BOOL OnInitDialog() override;
    int OnCreate(CREATESTRUCTA* create) override;
    void OnDestroy() override;
    void OnTimer(UINT_PTR id) override;
    LRESULT OnNcHitTest(POINT screenPoint) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    virtual std::vector<CString> HistoryFriends() const = 0;
    virtual int HistoryButton() const = 0;
    void PlaceHistory();
    void CloseHistory();
    void ShowHelp() const;
    CString Text(const char* key) const;

    HWND mainWindow_ = nullptr;
    CString profileFolder_;
    int toolTips_ = 0;

private:
    void DoToggle();

    std::unique_ptr<CDialogHistory> history_;
    CHistoryStore* store_ = nullptr;
    int historyHeight_;
    DWORD lastToggle_ = 0;
    bool toggled_ = false, togglePending_ = false;
    std::function<DWORD()> clock_;
};

class CDialogSendPage : public CPageWindow {
public:
    using SendFn = std::function<void(const CMessage&)>;
    using RecordFn = std::function<void(const CMessage&)>;

    explicit CDialogSendPage(CWnd* parent = nullptr, int historyHeight = 0);

    // Appends the names in order; returns how many.
    int AddRecipients(const std::vector<CString>& names);
    // A page from the history: its text and the time of its stamp.
    void SetPage(const CString& text, const CString& stamp);
    const std::vector<CString>& Recipients() const { return recipients_; }
    const CString& LabelText() const { return label_; }
    const CString& TimeText() const { return time_; }
    const CString& PageText() const { return text_; }
    // Where pages go and where they are recorded (the facade and the history
    // store by default).
    void SetSender(SendFn fn) { send_ = std::move(fn); }
    void SetRecorder(RecordFn fn) { record_ = std::move(fn); }
    // Send: false (the window stays) for an empty page.
    bool Send();

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // Ctrl+Enter in the text box sends; Enter alone is a line break there.
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnOK() override { Send(); }
    void OnCancel() override;
    void PostNcDestroy() override;
    std::vector<CString> HistoryFriends() const override { return recipients_; }
    int HistoryButton() const override { return IDC_SP_HISTORY; }

private:
    VoRichEditCtrl edit_;
    std::vector<CString> recipients_;
    CString text_, time_, label_;
    SendFn send_;
    RecordFn record_;
};

class CDialogReceivePage : public CPageWindow {
public:
    // The owner is the friends window (none for a page from the history).
    explicit CDialogReceivePage(CWnd* owner = nullptr, int historyHeight = 0);
    ~CDialogReceivePage() override;

    void SetPage(const CString& sender, const CString& text, const CString& stamp);
    void EnableNext(bool on);
    const CString& Sender() const { return sender_; }
    const CString& PageText() const { return text_; }
    const CString& LabelText() const { return label_; }
    // Reply: a send-page window to the sender where this one was; this one closes.
    CDialogSendPage* Reply();
    void Next();
    // Told when the window goes (the friends window forgets it).
    void SetOnGone(std::function<void(CDialogReceivePage*)> fn) { gone_ = std::move(fn); }
    // The send-page windows Reply opens are handed here (tests keep them).
    void SetReplyHook(std::function<void(CDialogSendPage&)> fn) { replyHook_ = std::move(fn); }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override { Reply(); }
    void OnCancel() override;
    void OnDestroy() override;
    void PostNcDestroy() override;
    std::vector<CString> HistoryFriends() const override { return {sender_}; }
    int HistoryButton() const override { return IDC_RP_HISTORY; }

private:
    void ShowPage();
    void FitHeight();

    VoRichEditCtrl edit_;
    CWnd* owner_;
    CString sender_, text_, time_, label_;
    bool nextPressed_ = false;
    std::function<void(CDialogReceivePage*)> gone_;
    std::function<void(CDialogSendPage&)> replyHook_;
};

} // namespace cordeline
