// The friends plug-in's settings sheet: General, Display, History and
// Network, reading and writing integers of section "Profile" of the user's
// configuration file. The sheet remembers its page ("CfgPageIndex", written
// whatever the result); a page writes its keys only on OK and only when it
// was shown. Days (1 to 365) and the transfer port (1024 to 65436: the
// transfer takes up to 100 ports above it) are checked when their page is
// left or OK is pressed: a value outside, or not a number, keeps the page.
//
// Choices: the sound-settings button would run a system control panel, so
// it stays hidden; the port's default is 41500, the file transfer's own;
// Clear removes only this user's history files ("<user>%<friend>.his",
// names escaped as the store writes them) and follows no link.
#pragma once

#include "Cenrick/ICoAppInfo.h"
#include "Cenrick/ICoExtendedConfig.h"
#include "Limner/PropertySheet.h"
#include "Limner/VoControls.h"
#include "ui/CommonControls.h"
#include "ui/Controls.h"
#include "ui/Trackbar.h"

constexpr UINT IDD_CONFIG_GENERAL = 3021;
constexpr UINT IDD_CONFIG_DISPLAY = 3019;
constexpr UINT IDD_CONFIG_HISTORY = 3020;
constexpr UINT IDD_CONFIG_NETWORK = 3041;
constexpr UINT IDI_CFG_SOUNDS = 3022;

constexpr int IDC_CFG_NOT_CONFIRM = 384, IDC_CFG_SOUNDS = 385, IDC_CFG_LABEL_SOUNDS = 386;
constexpr int IDC_CFG_MENU_GROUP = 408, IDC_CFG_MENU_LEFT = 411, IDC_CFG_MENU_RIGHT = 410;
constexpr int IDC_CFG_MODE_GROUP = 409, IDC_CFG_MODE_SIMPLE = 418, IDC_CFG_MODE_ADVANCED = 420;
constexpr int IDC_CFG_ON_TOP = 371, IDC_CFG_TOOLTIPS = 372, IDC_CFG_HOT_TRACK = 406;
constexpr int IDC_CFG_WHERE_GROUP = 403, IDC_CFG_TASKBAR_ONLY = 396, IDC_CFG_TRAY_ONLY = 398,
              IDC_CFG_TRAY_AND_TASK = 402;
constexpr int IDC_CFG_TRANSPARENCY_GROUP = 390, IDC_CFG_TRANSPARENCY = 388, IDC_CFG_TRANSPARENCY_MIN = 391,
              IDC_CFG_TRANSPARENCY_MAX = 392;
constexpr int IDC_CFG_HISTORY_PAGES = 373, IDC_CFG_HISTORY_GROUP = 374, IDC_CFG_HISTORY_FILES = 376,
              IDC_CFG_HISTORY_CHAT = 377, IDC_CFG_KEEP_GROUP = 378, IDC_CFG_KEEP_ALL = 379, IDC_CFG_KEEP_SOME = 380,
              IDC_CFG_DAYS = 381, IDC_CFG_DAYS_SPIN = 382, IDC_CFG_CLEAR = 383, IDC_CFG_CHAT_GROUP = 448;
constexpr int IDC_CFG_TRANSFER_GROUP = 441, IDC_CFG_PORT = 445, IDC_CFG_PORT_LABEL = 446;

constexpr LONG kDefaultTransferPort = 41500;
constexpr LONG kMinTransferPort = 1024;
constexpr LONG kMaxTransferPort = 65436;

// What every page shares: its two components and the user's file.
class CFriendsConfigPage : public CPropertyPage {
public:
    CFriendsConfigPage(UINT templateId);
    ~CFriendsConfigPage() override;

protected:
    // False when a component is missing (the page then loads nothing).
    bool OpenComponents();
    LONG Read(const char* key, LONG fallback, bool* found = nullptr) const;
    void Write(const char* key, LONG value) const;
    void SetText(int id, const char* key);
    bool Checked(int id) const;
    void Check(int id, bool on);
    void OnDestroy() override;
    // Writes the page's keys (called on OK only).
    virtual void Save() {}
    bool Saved() const;

    ICoAppInfo* m_app = nullptr;
    ICoExtendedConfig* m_config = nullptr;
    CString m_file;
};

class CDialogConfigGeneral : public CFriendsConfigPage {
public:
    CDialogConfigGeneral() : CFriendsConfigPage(IDD_CONFIG_GENERAL) {}
    int m_notConfirm = 0, m_leftMenu = 0, m_simple = 1;

protected:
    BOOL OnInitDialog() override;
    void Save() override;
};

class CDialogConfigDisplay : public CFriendsConfigPage {
public:
    CDialogConfigDisplay() : CFriendsConfigPage(IDD_CONFIG_DISPLAY) {}
    void SetFriendsWindow(VoDialog* window) { m_friends = window; }
    int m_onTop = 0, m_tooltips = 1, m_hotTrack = 0, m_level = 0, m_where = 1;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;
    void Save() override;

private:
    VoDialog* m_friends = nullptr;
};

class CDialogConfigHistory : public CFriendsConfigPage {
public:
    CDialogConfigHistory() : CFriendsConfigPage(IDD_CONFIG_HISTORY) {}
    int m_chat = 0, m_pages = 1, m_files = 1, m_days = 1, m_keepSome = 0;
    BOOL OnKillActive() override;
    // Deletes this user's history files; the number deleted.
    int ClearHistory();

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void Save() override;

private:
    void EnableDays(bool on);
    CString m_profileFolder, m_user;
};

class CDialogConfigNetwork : public CFriendsConfigPage {
public:
    CDialogConfigNetwork() : CFriendsConfigPage(IDD_CONFIG_NETWORK) {}
    int m_port = kDefaultTransferPort;
    BOOL OnKillActive() override;

protected:
    BOOL OnInitDialog() override;
    void Save() override;
};

class CDialogConfigSheet : public CPropertySheet {
public:
    CDialogConfigSheet(const char* caption, CWnd* parent = nullptr, UINT selectPage = 0);
    ~CDialogConfigSheet() override;
    void SetFriendsWindow(VoDialog* window) { m_display.SetFriendsWindow(window); }

    CDialogConfigGeneral m_general;
    CDialogConfigDisplay m_display;
    CDialogConfigHistory m_history;
    CDialogConfigNetwork m_network;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;

private:
    int m_startPage = -1;
    ICoAppInfo* m_app = nullptr;
    ICoExtendedConfig* m_config = nullptr;
    CString m_file;
};

// A whole number in [low, high]: the text's value; false for anything else.
bool ParseBoundedNumber(const CString& text, long low, long high, long* value);
