// The user information window (dialog 3006): asks the service for one
// user's record and shows nickname, names and country; an account whose
// nickname begins with "obra" (any letter case) also shows an e-mail link.
// Every open window sees every record: it takes only those whose alias is
// its user's, exactly. It waits (wait cursor) until one comes.
#pragma once

#include <functional>

#include "Limner/VoControls.h"
#include "Limner/VoSnappableDialog.h"
#include "Ossary/CMessage.h"
#include "Ossary/CObserverEx.h"
#include "mfc/CString.h"

namespace cordeline {

constexpr UINT IDD_USER_INFO = 3006;
constexpr int IDC_UI_MAIL = 449, IDC_UI_NICK_LABEL = 344, IDC_UI_LAST_LABEL = 348, IDC_UI_FIRST_LABEL = 346,
              IDC_UI_COUNTRY_LABEL = 351, IDC_UI_NICK = 332, IDC_UI_LAST = 297, IDC_UI_FIRST = 296,
              IDC_UI_COUNTRY = 299, IDC_UI_DONE = 354, IDC_UI_MINIMIZE = 303, IDC_UI_HELP = 304, IDC_UI_CLOSE = 334;
// The language file lists at most this many countries; a larger count is cut.
constexpr int kMaxCountries = 300;

class CDialogUserInfo : public VoSnappableDialogEx {
public:
    using SendFn = std::function<void(const CMessage&)>;
    explicit CDialogUserInfo(CWnd* parent = nullptr);
    ~CDialogUserInfo() override;

    void SetUserName(const CString& name) { user_ = name; }
    void SetSender(SendFn fn) { send_ = std::move(fn); }
    // Off in tests that hand the window its records themselves.
    void SetObserveNetwork(bool on) { observe_ = on; }
    // The network message handler: owns the message.
    void OnObserverUpdate(int type, CMessage* message);

    bool IsWaiting() const { return waiting_; }
    const CString& UserName() const { return user_; }
    CString FieldText(int control) const;
    bool MailShown() const;
    // The address the e-mail link opens ("mailto:..."), empty when none.
    const std::string& MailAddress() const { return mailto_; }
    // The e-mail link clicked.
    bool OpenMail() const;
    // The country's name from the language file's list; empty when unlisted.
    static CString CountryName(const CString& code);

protected:
    BOOL OnInitDialog() override;
    void OnDestroy() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnSetCursor(HWND window, UINT hitTest, UINT message) override;
    void OnOK() override {}
    void OnCancel() override { DestroyWindow(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override { delete this; }

private:
    void OnRecord(CMessage* message);
    CString Text(const char* key) const;

    CString user_;
    bool waiting_ = true, observe_ = true;
    std::string mailto_, email_;
    VoURLStatic mailLink_; // the e-mail link, drawn as a link
    SendFn send_;
    CObserverEx observer_;
};

} // namespace cordeline
