// The button bar's plug-in tables: the records read from the plug-in list
// file "DmPlugins.xml" keyed by command-line switch, and the plug-in menu
// entries that programs register under "SOFTWARE\Oberane\Tessary\shell\"
// (one subkey per group: its default value the class identifier of the plug-in
// whose menu gets the entries, then "Id<i>" and "Command<i>" pairs), with
// their texts from the list file's "DmPluginsFile.menu.<group>._<id>.<code>".
// The button bar window owns one of these; its handlers of WM_APP + 0x0D and
// WM_APP + 0x0E call BuildPluginMenu and PluginMenuCommand.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "PluginInfo.h"
#include "mfc/CString.h"

constexpr UINT WM_APP_BUILD_PLUGIN_MENU = WM_APP + 0x0D;
constexpr UINT WM_APP_PLUGIN_MENU_COMMAND = WM_APP + 0x0E;
constexpr UINT WM_APP_RUN_COMMAND_LINE = WM_APP + 0x10;

// One owner-drawn entry for a plug-in's menu: the command id, the whole
// stored text (its leading part in braces picks the icon) and the label.
struct PluginMenuEntry {
    UINT id = 0;
    CString text;
    CString label;
};

class CPluginTables {
public:
    // `folder` is the application folder (Windows form, ending in '\').
    explicit CPluginTables(CString folder) : folder_(std::move(folder)) {}

    // Builds the records from the list file; a missing or unreadable file gives none.
    void LoadPluginList();
    // Appends the registry's entries for the class to `menu`; -1 when the
    // menu texts had to be read from the list file and it could not be.
    int BuildPluginMenu(const CLSID& classId, std::vector<PluginMenuEntry>& menu, const CString& languageCode);
    // The stored command of the id with every "%1" replaced by the argument,
    // kept as the pending command line and posted to `buttonBar` as
    // WM_APP + 0x10 (both parameters 0).
    void PluginMenuCommand(UINT id, const char* argument, HWND buttonBar);

    CPluginInfo* Find(const CString& commandLineSwitch) const;
    const std::map<CString, std::unique_ptr<CPluginInfo>>& Records() const { return records_; }
    const CString& PendingCommandLine() const { return pending_; }

private:
    CString ListFile() const { return folder_ + "DmPlugins.xml"; }

    CString folder_;
    std::map<CString, std::unique_ptr<CPluginInfo>> records_;
    std::map<UINT, CString> menuCommands_;
    std::map<UINT, CString> menuTexts_;
    CString pending_;
};
