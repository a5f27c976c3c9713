// The friend search window (dialog 3005): nickname, first name, last name
// and country criteria search the service's directory; the players found
// are listed with their status, and selected ones are shown (user
// information) or added through the add-to-group window. The fail row and
// the notice row (20 or more players) are told by their item data, never by
// their text, since a player may be named like them. At most kMaxRows rows
// are kept and kMaxCountries countries listed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Limner/VoControls.h"
#include "Limner/VoSlidingDialog.h"
#include "Ossary/CMessage.h"
#include "Ossary/CObserverEx.h"
#include "mfc/CString.h"

namespace cordeline {

class CDialogFriends;

constexpr int IDC_AF_NICK_LABEL = 315, IDC_AF_FIRST_LABEL = 336, IDC_AF_LAST_LABEL = 318, IDC_AF_COUNTRY_LABEL = 335,
              IDC_AF_MAIL_LABEL = 338, IDC_AF_MAIL = 294, IDC_AF_NICK = 331, IDC_AF_FIRST = 291, IDC_AF_LAST = 292,
              IDC_AF_COUNTRY = 311, IDC_AF_LIST = 314, IDC_AF_SEARCH = 307, IDC_AF_ADD = 309, IDC_AF_INFO = 310,
              IDC_AF_CLOSE = 308, IDC_AF_EXIT = 333, IDC_AF_MINIMIZE = 305, IDC_AF_HELP = 306;
constexpr UINT IDR_ADD_FRIEND_MENU = 3007;
constexpr UINT kCmdSearchInfo = 20045, kCmdSearchAdd = 20046;
constexpr UINT kSearchPopupId = 804;

class CDialogAddFriends : public VoSlidingDialog {
public:
    enum RowKind : LPARAM { Player = 0, FailRow = 1, NoticeRow = 2 };
    struct Row {
        CString text, status;
        RowKind kind = Player;
    };
    static constexpr size_t kMaxRows = 500;
    static constexpr size_t kNoticeFrom = 20;
    static constexpr int kMaxCountries = 300;
    static constexpr int32_t kEndReason = 48;
    static constexpr uint8_t kFailResult = 39;

    using SendFn = std::function<void(const CMessage&)>;
    explicit CDialogAddFriends(CWnd* parent = nullptr);
    ~CDialogAddFriends() override;

    void SetGroupNames(const std::vector<CString>& names) { groups_ = names; }
    void SetFriendsWindow(CDialogFriends* window) { friends_ = window; }
    // The user's own name: a search that finds only him ends with the fail row.
    void SetOwnName(const CString& name) { ownName_ = name; }
    void SetSender(SendFn fn) { send_ = std::move(fn); }
    void SetObserveNetwork(bool on) { observe_ = on; }
    // Each window it opens (add-to-group, user information), before its creation.
    void SetWindowHook(std::function<void(CWnd&)> fn) { windowHook_ = std::move(fn); }

    void Search();
    // One answer of the directory (a type-38 message's fields).
    void OnAnswer(uint8_t result, int32_t reason, const CString& player, int32_t status);
    void Add();
    void Info();
    // The network message handler: owns the message.
    void OnObserverUpdate(int type, CMessage* message);

    const std::vector<Row>& Rows() const { return rows_; }
    std::vector<int> SelectedRows() const;
    void SelectRow(int row, bool selected);
    bool IsSearching() const { return searching_; }
    int CountryCount() const;

protected:
    BOOL OnInitDialog() override;
    void OnDestroy() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnOK() override { Search(); }
    void OnCancel() override { DestroyWindow(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override { delete this; }

public:
    // The buttons' tips ("ToolTips" on in the profile), or null.
    HWND Tips() const { return tips_; }

private:
    CString Text(const char* key) const;
    void FillCountries();
    void CreateTips();
    void EnableCriteria(bool on);
    void EnableActions(bool on);
    void EndSearch();
    void Sort();
    void Show(int focus);
    void ShowRowMenu(POINT screen);
    int FindRow(const CString& text) const;

    std::vector<Row> rows_;
    std::vector<CString> groups_;
    std::vector<std::string> countryCodes_;
    CDialogFriends* friends_ = nullptr;
    SendFn send_;
    std::function<void(CWnd&)> windowHook_;
    HWND tips_ = nullptr;
    CObserverEx observer_;
    CString ownName_;
    bool observe_ = true, attached_ = false, clearNext_ = true, ascending_ = true, searching_ = false;
};

} // namespace cordeline
