// The button bar's plug-in tables: the records read from the plug-in list
// file "DmPlugins.xml" keyed by command-line switch, and the plug-in menu
// entries that programs register under "SOFTWARE\Oberane\Tessary\shell\"
// (one subkey per group: its default value the class identifier of the plug-in
// whose menu gets the entries, then "Id<i>" and "Command<i>" pairs), with
// their texts from the list file's "DmPluginsFile.menu.<group>._<id>.<code>".
// The button bar window owns one of these; its handlers of WM_APP + 0x0D and
// WM_APP + 0x0E call BuildPluginMenu and PluginMenuCommand.
//
// It also keeps the session's plug-in table and starts and stops its plug-ins
// (PluginLoader.cpp): records are built from the list file's classes (or the
// host's category), numbered from 20000, and created and connected to the host
// on the loader thread, which has its own COM apartment; the window thread
// shows them when the loader posts the loaded message, and delivers their
// pending argument texts then. And it processes the client's command lines
// (CommandSwitches.cpp): '-' switches start list plug-ins with their
// arguments, "+user"/"+pswd" switch the session to another account.
//
// The button bar calls, from its handlers: BuildPluginTable and
// StartLoaderThread from OnInitDialog, OnCommand, OnPluginLoaded and
// OnPluginClosed for the two registered messages (PluginMessages()),
// OnCopyData, OnProcessCommandLine, and Shutdown from OnDestroy. Everything
// but the loader thread runs on the window thread.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CopyData.h"
#include "PluginInfo.h"
#include "mfc/CString.h"

constexpr UINT WM_APP_BUILD_PLUGIN_MENU = WM_APP + 0x0D;
constexpr UINT WM_APP_PLUGIN_MENU_COMMAND = WM_APP + 0x0E;
constexpr UINT WM_APP_RUN_COMMAND_LINE = WM_APP + 0x10;

// The plug-in category of the host component ("Dunmere Plugin Components").
// The numbers of the registered messages between the button bar, the main
// window, the loader thread and the plug-ins, registered once.
struct PluginMessageIds {
    UINT startTrayAnimation; // "MDM_STARTTRAYANIMATION", to the main window
    UINT stopTrayAnimation;  // "MDM_STOPTRAYANIMATION"
    UINT resetTrayIcon;      // "MDM_RESETTRAYICON"
    UINT pluginLoaded;       // loader thread -> button bar, wParam the record
    UINT pluginClosed;       // plug-in -> button bar, wParam its class identifier's address
};
const PluginMessageIds& PluginMessages();

constexpr UINT kFirstPluginCommand = 20000;
constexpr UINT kArgumentsEvent = 14;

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

    // What the tables need of their button bar; set before BuildPluginTable.
    struct Links {
        HWND buttonBar = nullptr;  // the loaded message is posted here
        HWND mainWindow = nullptr; // the tray animation messages are sent here
        IHost* host = nullptr;     // not owned; each record takes its own reference
        CWnd* parent = nullptr;    // the plug-ins' windows' parent (the main window)
        // Log off the session (exit reason 4, the end of the modal loop).
        std::function<void()> logOff;
        // Whether the program has a main window, and giving it the command
        // line the next login and button bar start from.
        std::function<bool()> hasMainWindow;
        std::function<void(const CString&)> setMainCommandLine;
    };
    void SetLinks(Links links) { links_ = std::move(links); }

    // The session's plug-in table (PluginLoader.cpp).
    int BuildPluginTable();
    void QueuePluginLoad(CPluginInfo* record);
    void QueuePluginLoadByClsid(const CString& classIdText);
    int IsPluginInMenu(const CString& classIdText) const;
    // True when the command id is a plug-in's: its load was queued. The
    // button bar's command hook then routes the command on as usual.
    bool OnCommand(WPARAM wParam, LPARAM lParam);
    LRESULT OnPluginLoaded(WPARAM record, LPARAM);
    LRESULT OnPluginClosed(WPARAM classIdAddress, LPARAM);
    // Starts the loader thread and waits until it runs (end of OnInitDialog).
    void StartLoaderThread();
    // Stops the loader thread first (so no record is in its hands or in the
    // queue), then stops and deletes the session's plug-ins and the list
    // records. The button bar's OnDestroy calls it; the destructor too.
    void Shutdown();
    ~CPluginTables();

    const std::map<UINT, std::unique_ptr<CPluginInfo>>& PluginsById() const { return byId_; }
    CPluginInfo* PluginByClsid(const CString& classIdText) const;
    bool PluginLoading() const { return loading_; }
    const std::multimap<CString, CString>& PendingArguments() const { return pendingArgs_; }

    // Command lines (CommandSwitches.cpp).
    // WM_COPYDATA: kind 1 is a command line handed over; stored, and
    // WM_APP + 0x10 posted to the button bar. Other kinds are ignored.
    void OnCopyData(const COPYDATASTRUCT* data);
    // WM_APP + 0x10 (and OnInitDialog with the start-up flag and no text).
    LRESULT OnProcessCommandLine(int startUp, const char* text);
    void SetCommandLine(const CString& line) { commandLine_ = line; }
    const CString& CommandLine() const { return commandLine_; }
    void HandleAccountSwitch(const std::string& token);
    int HandlePluginSwitch(const std::string& token, int startUp, const std::vector<std::string>& tokens);
    bool FindPluginBySwitch(const CString& commandLineSwitch, CString& name, CString& classIdText) const;
    void RelogAsUser();
    const CString& CommandLineUser() const { return user_; }
    const CString& CommandLinePassword() const { return password_; }
    bool RelogPending() const { return relogPending_; }

    // The program-wide load queue and free requests, for tests.
    static size_t QueuedLoads();

private:
    CString ListFile() const { return folder_ + "DmPlugins.xml"; }
    void EnterPlugin(UINT id, std::unique_ptr<CPluginInfo> record);
    UINT FreeCommandId() const;
    static UINT LoaderThread(void* parameters);

    CString folder_;
    std::map<CString, std::unique_ptr<CPluginInfo>> records_;
    std::map<UINT, CString> menuCommands_;
    std::map<UINT, CString> menuTexts_;
    CString pending_;

    Links links_;
    std::map<UINT, std::unique_ptr<CPluginInfo>> byId_;
    std::map<CString, CPluginInfo*> byClsid_;
    std::multimap<CString, CString> pendingArgs_; // equal keys keep their order of insertion
    bool loading_ = false;
    HANDLE stop_ = nullptr, load_ = nullptr, free_ = nullptr, done_ = nullptr;
    bool loaderStarted_ = false;

    CString commandLine_;
    CString user_, password_;
    bool relogPending_ = false;
};
