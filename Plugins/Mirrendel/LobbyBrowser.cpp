/*
 * Keeps the visited addresses with a current position and shows the current one in the dialog's
 * controls. Navigate, GoBack and GoForward note what CanGoBack and CanGoForward answer, move the
 * position, call Show and pass the old answers to Report, which calls the callback only for a
 * command whose answer changed. The open button hands the current address to the shell.
 */
#include "Mirrendel/LobbyBrowser.h"

#include "Limner/Limner.h"
#include "Mirrendel/DialogLobby.h"
#include "shell/WebOpener.h"
#include "win/WindowTree.h"

namespace {
// The page's title as the address shows it: its host name.
std::string TitleOf(const std::string& address)
{
    const size_t scheme = address.find("://");
    if (scheme == std::string::npos) return address;
    const size_t start = scheme + 3;
    const size_t end = address.find_first_of("/?#", start);
    return address.substr(start, end == std::string::npos ? std::string::npos : end - start);
}
// A static text takes '&' as the mark of a mnemonic: "&&" shows one.
std::string Shown(const std::string& text)
{
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '&') out += '&';
    }
    return out;
}
} // namespace

CLobbyBrowser::CLobbyBrowser(HINSTANCE owner) : VoDialog(IDD_LOBBY_BROWSER, nullptr, owner), owner_(owner) {}

BOOL CLobbyBrowser::CreateIn(CWnd* parent)
{
    if (!Create(IDD_LOBBY_BROWSER, parent)) return FALSE;
    SetWindowLongA(m_hWnd, GWLP_ID, IDC_LOBBY_BROWSER);
    SetWindowText("Internet Bar Browser");
    return TRUE;
}

BOOL CLobbyBrowser::OnInitDialog()
{
    VoDialog::OnInitDialog();
    if (HWND open = GetDlgItem(m_hWnd, IDC_BROWSER_OPEN))
        ::SetWindowTextA(open, GetTranslator(owner_)->Lookup("DialogLobby.Browser.Open"));
    // Show does nothing while there is no window, so an address navigated to before creation
    // appears here.
    Show();
    return TRUE;
}

void CLobbyBrowser::Report(bool couldBack, bool couldForward)
{
    if (!stateChange_) return;
    // With two pages and the first one current, Navigate yields (1, false) and then (2, true).
    if (couldForward != CanGoForward()) stateChange_(1, CanGoForward());
    if (couldBack != CanGoBack()) stateChange_(2, CanGoBack());
}

void CLobbyBrowser::Navigate(const std::string& address)
{
    const bool back = CanGoBack(), forward = CanGoForward();
    // An empty history is left out because index_ is 0 then: resize(1) would put a blank page
    // before the first address.
    if (!history_.empty()) history_.resize(index_ + 1); // a new page drops what lay ahead
    history_.push_back(address);
    index_ = history_.size() - 1;
    ++loads_;
    Show();
    Report(back, forward);
}

void CLobbyBrowser::GoBack()
{
    if (!CanGoBack()) return;
    const bool back = CanGoBack(), forward = CanGoForward();
    --index_;
    ++loads_;
    Show();
    Report(back, forward);
}

void CLobbyBrowser::GoForward()
{
    if (!CanGoForward()) return;
    const bool back = CanGoBack(), forward = CanGoForward();
    ++index_;
    ++loads_;
    Show();
    Report(back, forward);
}

void CLobbyBrowser::Refresh()
{
    // Reloading moves no position, so neither command can change and Report is not needed.
    if (history_.empty()) return;
    ++loads_;
    Show();
}

void CLobbyBrowser::Stop() {}

void CLobbyBrowser::Show()
{
    if (!m_hWnd) return;
    const std::string address = Address();
    if (HWND title = GetDlgItem(m_hWnd, IDC_BROWSER_TITLE)) ::SetWindowTextA(title, Shown(TitleOf(address)).c_str());
    if (HWND text = GetDlgItem(m_hWnd, IDC_BROWSER_ADDRESS)) ::SetWindowTextA(text, Shown(address).c_str());
    if (HWND open = GetDlgItem(m_hWnd, IDC_BROWSER_OPEN)) EnableWindow(open, shell::IsWebAddress(address.c_str()));
}

bool CLobbyBrowser::OpenInDesktopBrowser() const
{
    const std::string address = Address();
    return shell::OpenWebAddress(address.c_str());
}

BOOL CLobbyBrowser::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_BROWSER_OPEN) {
        OpenInDesktopBrowser();
        return TRUE;
    }
    return VoDialog::OnCommand(wParam, lParam);
}
