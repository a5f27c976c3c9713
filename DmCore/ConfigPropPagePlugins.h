// CConfigPropPagePlugins: the Plugins tab of the settings sheet (template
// 334). It lists the plug-ins of the button bar's menu, with a check box each
// while "start plug-ins at log-in" is on, and stores the choice on OK in the
// user's profile file: "Profile"/"LaunchPluginsOnStart" and one
// "RunPlugins"/<class id> = <class id> per checked plug-in (the section is
// emptied first). Its configure button, made hidden and never shown, sends a
// plug-in the host event that opens its own settings.
//
// The button bar is the sheet's parent; without one the list stays empty.
#pragma once

#include <map>

#include "Cenrick/ICoAppInfo.h"
#include "Cenrick/ICoExtendedConfig.h"
#include "Hearthen/IHost.h"
#include "Limner/PropertySheet.h"
#include "Limner/VoControls.h"
#include "PluginInfo.h"
#include "ui/CommonControls.h"

constexpr UINT IDD_CONFIG_PLUGINS = 334;
constexpr int IDC_PLUGINS_LAUNCH_FRAME = 380;
constexpr int IDC_PLUGINS_DETECTED_FRAME = 379;
constexpr int IDC_PLUGINS_LIST = 1199;
constexpr int IDC_PLUGINS_LAUNCH_ON_START = 383;
constexpr int IDC_PLUGINS_CONFIGURE = 384;

class CConfigPropPagePlugins : public CPropertyPage {
public:
    CConfigPropPagePlugins();
    ~CConfigPropPagePlugins() override;

    int m_bLaunchOnStart = 0;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnDestroy() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnConfigure();
    void ShowCheckBoxes(bool show);
    void Save();

    VoButton m_launchFrame;
    VoButtonCheckbox m_launchOnStart;
    VoButton m_detectedFrame;
    VoListCtrl m_list;
    VoButton m_configure;
    IHost* m_spHost = nullptr;
    ICoAppInfo* m_spAppInfo = nullptr;
    ICoExtendedConfig* m_spExtendedConfig = nullptr;
    std::map<UINT, CPluginInfo*> m_plugins; // the button bar's records by command id, not owned
    HIMAGELIST m_images = nullptr;
};
