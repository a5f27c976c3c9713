// The add-to-group dialog (dialog 3008): the friends window's groups and the
// language file's default groups, or a new group name of at most 15
// characters; Done asks the service to add each friend to the group (or, in
// change mode, to move it there), skipping a friend already in it, and may
// ask at the end whether that was all.
#pragma once

#include <functional>
#include <vector>

#include "Limner/VoControls.h"
#include "Limner/VoDialog.h"
#include "Limner/VoListBox.h"
#include "Ossary/CMessage.h"
#include "mfc/CString.h"

namespace cordeline {

class CDialogFriends;

constexpr UINT IDD_ADD_TO_GROUP = 3008;
constexpr int IDC_ATG_LIST = 337;
constexpr int IDC_ATG_NEW_NAME = 290;
constexpr int IDC_ATG_NEW_GROUP = 342;
constexpr int IDC_ATG_DONE = 319;
constexpr int IDC_ATG_CANCEL = 339;
constexpr int IDC_ATG_HELP = 316;
constexpr int IDC_ATG_CLOSE = 317;
// DoModal's answer when friends were placed and the user said No at the end.
constexpr INT_PTR kAddToGroupNotDone = 3;

class CDialogAddFriendToGroup : public VoDialog {
public:
    struct Friend {
        CString name;
        LONG options = 3;
    };
    explicit CDialogAddFriendToGroup(CWnd* parent = nullptr);

    void SetFriends(const std::vector<Friend>& friends) { friends_ = friends; }
    void SetGroupNames(const std::vector<CString>& names);
    // Empties the names and takes the window's groups (not the non-friends group).
    void SetFriendsWindow(CDialogFriends* window);
    void SetChangeMode(bool on) { change_ = on; }
    void SetAskAtEnd(bool on) { ask_ = on; }
    // What the dialog sends (the network facade by default).
    void SetSender(std::function<void(const CMessage&)> send) { send_ = std::move(send); }

    const std::vector<CString>& GroupNames() const { return names_; }
    // Done: false when the dialog stays open.
    bool Done();

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override { Done(); }

private:
    CString Text(const char* key) const;
    void ToggleNewGroup();

    std::vector<Friend> friends_;
    std::vector<CString> names_;
    CDialogFriends* window_ = nullptr;
    bool change_ = false, ask_ = false, newGroupShown_ = false;
    VoListBox list_;
    VoEdit edit_;
    std::function<void(const CMessage&)> send_;
};

} // namespace cordeline
