// CConfigPropPageGeneral: the General tab of the settings sheet (template
// 225). It shows six settings when it opens and stores them only when the
// sheet closes with OK: start with the session (the current user's "Run"
// entry, "Tessary 4"), the language (for the next start), the splash screen,
// automatic connection and reconnection (the user's profile file) and which
// address the client advertises ("UseExtIp").
//
// The "Run" entry is the client's full path, a blank and the client's command
// line without its account switches: "+user" and "+pswd" (with their values)
// are dropped, so that no password is stored there in the clear and a later
// start does not log in by itself. The entry lives in the registry store,
// which is kept with mode 0600.
#pragma once

#include <string>
#include <vector>

#include "Cenrick/ICoAppInfo.h"
#include "Cenrick/ICoExtendedConfig.h"
#include "Limner/PropertySheet.h"
#include "Limner/VoControls.h"

constexpr UINT IDD_CONFIG_GENERAL = 225;
constexpr int IDC_GENERAL_NETWORK_FRAME = 1122;
constexpr int IDC_GENERAL_AUTO_RECONNECT = 1112;
constexpr int IDC_GENERAL_AUTO_CONNECT = 1121;
constexpr int IDC_GENERAL_SPLASH = 1109;
constexpr int IDC_GENERAL_LANGUAGE_LABEL = 1117;
constexpr int IDC_GENERAL_LANGUAGE = 1116;
constexpr int IDC_GENERAL_START_WITH_WINDOWS = 1111;
constexpr int IDC_GENERAL_SETTINGS_FRAME = 1120;
constexpr int IDC_GENERAL_EXTERNAL_IP = 1205;
constexpr int IDC_GENERAL_INTERNAL_IP = 1206;

constexpr const char* kRunKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kRunValue = "Tessary 4";
constexpr const char* kAppPathsKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

namespace client {
// The command line without its account switches ("+user", "+pswd" and the
// value after each, letter case aside), the other arguments joined by blanks.
std::string CommandLineForAutostart(const std::vector<std::string>& arguments);
} // namespace client

class CConfigPropPageGeneral : public CPropertyPage {
public:
    CConfigPropPageGeneral();
    ~CConfigPropPageGeneral() override;

    int m_bStartWithWindows = 0;
    CString m_strLanguage;
    int m_bSplash = 1;
    int m_bAutoReconnect = 0;
    int m_bAutoConnect = 0;
    int m_nLanguageIndex = -1;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnDestroy() override;
    void Apply();

    VoButton m_networkFrame;
    VoButtonCheckbox m_autoReconnect;
    VoButtonCheckbox m_autoConnect;
    VoButtonCheckbox m_splash;
    VoStatic m_languageLabel;
    VoComboBox m_language;
    VoButtonCheckbox m_startWithWindows;
    VoButton m_externalIp;
    VoButton m_internalIp;
    ICoAppInfo* m_spAppInfo = nullptr;
    ICoExtendedConfig* m_spExtendedConfig = nullptr;
};
