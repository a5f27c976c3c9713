// The lobby's browser view (child 223 of the lobby): no web engine, the page
// is shown as its title and address with a button that opens the address in
// the desktop's browser (shell::OpenWebAddress). It keeps its own history
// and reports, as a web browser control does, whether Back (command 2) and
// Forward (command 1) can be taken whenever that changes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Limner/VoDialog.h"

// 203 is the room window's.
inline constexpr UINT IDD_LOBBY_BROWSER = 253;
inline constexpr int IDC_BROWSER_TITLE = 1001;
inline constexpr int IDC_BROWSER_ADDRESS = 1002;
inline constexpr int IDC_BROWSER_OPEN = 1003;

class CLobbyBrowser : public VoDialog {
public:
    // (command, enable): 1 forward, 2 back.
    using StateChange = std::function<void(int command, bool enable)>;

    explicit CLobbyBrowser(HINSTANCE owner);
    // A child of `parent` with the id 223, named "Internet Bar Browser".
    BOOL CreateIn(CWnd* parent);
    void SetStateChange(StateChange change) { stateChange_ = std::move(change); }

    void Navigate(const std::string& address);
    void GoBack();
    void GoForward();
    void Refresh();
    void Stop();
    bool CanGoBack() const { return index_ > 0; }
    bool CanGoForward() const { return index_ + 1 < history_.size(); }
    std::string Address() const { return history_.empty() ? std::string() : history_[index_]; }
    size_t Loads() const { return loads_; }

    // The button: opens the address; false when refused or not started.
    bool OpenInDesktopBrowser() const;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    void Show();
    void Report(bool couldBack, bool couldForward);

    HINSTANCE owner_;
    std::vector<std::string> history_;
    size_t index_ = 0;
    size_t loads_ = 0;
    StateChange stateChange_;
};
