/*
 * Builds the program's dialog and menu templates as plain data and hands them to the window layer,
 * filed under the program's module handle and a numeric id. Code that later opens a window names
 * only the id, as the login benchmark does with IDD_MAIN, so registration has to come before the
 * first window is created. A dialog template holds style, size and a list of controls; a control's
 * fields are class, text, id, style, then x, y, width and height. The menu template is a tree
 * whose entries hold text, command id, flags and children.
 */
#include "VantorResources.h"

#include <mutex>

#include "ConfigPropPageCredits.h"
#include "ConfigPropPageGeneral.h"
#include "ConfigPropPagePlugins.h"
#include "DialogButtons.h"
#include "DialogLogin.h"
#include "DialogMain.h"
#include "DialogStatusWait.h"
#include "ui/CommonControls.h"
#include "ui/Controls.h"
#include "ui/Dialog.h"
#include "ui/Menu.h"

void RegisterVantorResources()
{
    static std::once_flag once;
    // Callers on several threads may arrive together: one runs the block and the others wait until
    // it has finished, so none returns before the templates are registered. If the block throws,
    // the flag stays unset and the next call runs it again from the start.
    std::call_once(once, [] {
        const HINSTANCE program = GetModuleHandleA(nullptr);
        // The splash: a visible, centred pop-up tool window without a caption
        // or controls; its skin's picture sets its real size.
        ui::DialogTemplate splash;
        splash.id = IDD_SPLASH;
        // WS_VISIBLE makes the splash appear as soon as it is created, with no separate show call.
        // The other top-level templates here leave that bit out.
        splash.style = WS_POPUP | WS_VISIBLE | DS_CENTER;
        splash.exStyle = WS_EX_TOOLWINDOW;
        splash.cx = 101;
        splash.cy = 56;
        ui::RegisterDialogTemplate(program, splash);

        // The update check's wait window: caption bar, centred, two texts.
        // (The animation control of its top left corner is not made here:
        // the window layer has no animation control yet.)
        ui::DialogTemplate wait;
        wait.id = IDD_STATUS_WAIT;
        wait.style = WS_POPUP | WS_CAPTION | DS_CENTER;
        wait.cx = 172;
        wait.cy = 47;
        wait.caption = "Obranet Auto Patcher";
        // Both texts start empty, and their ids are the handles for filling them. The upper one
        // begins at x 38, which leaves the top left corner free, and ends at 38 + 127 = 165, 7
        // units short of the window's 172.
        wait.items.push_back({"Static", "", IDC_STATUS_UPPER, WS_CHILD | WS_VISIBLE | SS_LEFT, 38, 8, 127, 16});
        wait.items.push_back({"Static", "", IDC_STATUS_BOTTOM, WS_CHILD | WS_VISIBLE | SS_LEFT, 4, 33, 164, 10});
        ui::RegisterDialogTemplate(program, wait);

        // The main window and the button bar: never seen, they hide themselves.
        ui::DialogTemplate main;
        main.id = IDD_MAIN;
        // Without WS_VISIBLE the window is created hidden, so the 10 by 10 size is nominal. The
        // button bar below is built the same way.
        main.style = WS_POPUP;
        main.cx = 10;
        main.cy = 10;
        ui::RegisterDialogTemplate(program, main);
        ui::DialogTemplate bar;
        bar.id = IDD_BUTTON_BAR;
        bar.style = WS_POPUP;
        bar.cx = 10;
        bar.cy = 10;
        ui::RegisterDialogTemplate(program, bar);

        // The login dialog: a pop-up without a caption that comes to the front.
        constexpr DWORD kChild = WS_VISIBLE;
        // BS_OWNERDRAW is a button type of its own, so it replaces the push-button types and is
        // not combined with them. The dialog gets the drawing requests for such a button and has
        // to paint its text and its states.
        constexpr DWORD kOwnerDrawn = kChild | WS_TABSTOP | BS_OWNERDRAW;
        constexpr DWORD kTransparentLabel = kChild; // the skin's background shows through
        ui::DialogTemplate login;
        login.id = IDD_LOGIN;
        login.style = WS_POPUP | WS_CLIPCHILDREN | DS_SETFONT;
        login.cx = 186;
        login.cy = 129;
        // The order of the entries matters: in a Windows dialog it is also the tab order. The
        // right-hand buttons share one edge, for example 129 + 50 = 179 and 164 + 15 = 179, 7
        // units inside the width of 186. The user name box is a CBS_DROPDOWN, so a new name can be
        // typed as well as picked. CBS_HASSTRINGS makes the owner-drawn box keep its strings,
        // which lets CBS_SORT order them without asking the dialog to compare items.
        login.items = {
            {"Button", "Login", IDC_LOGIN_LOGIN, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 129, 30, 50, 14},
            {"Button", "New User", IDC_LOGIN_NEW_USER, kOwnerDrawn, 129, 49, 50, 14},
            {"Button", "Cancel", IDC_LOGIN_CANCEL, kOwnerDrawn, 129, 68, 50, 14},
            {"Button", "X", IDC_LOGIN_CLOSE, kChild | BS_PUSHBUTTON, 164, 7, 15, 13},
            {"Button", "?", IDC_LOGIN_HELP, kChild | BS_PUSHBUTTON, 164, 87, 15, 13},
            {"Static", "User Name", IDC_LOGIN_USER_LABEL, kTransparentLabel | SS_LEFT, 7, 18, 102, 11},
            {"Static", "Password", IDC_LOGIN_PASSWORD_LABEL, kTransparentLabel | SS_LEFT, 7, 52, 104, 10},
            {"Static", "Save Pass", IDC_LOGIN_SAVE_LABEL, kTransparentLabel | SS_RIGHT, 7, 90, 49, 12},
            {"Button", "Save Pass", IDC_LOGIN_SAVE_PASSWORD, kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 7, 103, 56, 12},
            {"ComboBox", "", IDC_LOGIN_USER,
             kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_SORT | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS |
                 CBS_AUTOHSCROLL,
             7, 30, 109, 72},
            {"Edit", "", IDC_LOGIN_PASSWORD, kChild | WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL, 7, 65, 101, 16},
            {"Button", "Forgot Passwd?", IDC_LOGIN_FORGOT, kOwnerDrawn, 123, 108, 56, 14},
        };
        ui::RegisterDialogTemplate(program, login);

        // The settings sheet's pages: child dialogs of 229 by 202 units.
        constexpr DWORD kPage = WS_CHILD | DS_SETFONT;
        constexpr DWORD kCheck = kChild | WS_TABSTOP | BS_AUTOCHECKBOX;
        ui::DialogTemplate general;
        general.id = IDD_CONFIG_GENERAL;
        general.style = kPage;
        general.cx = 229;
        general.cy = 202;
        general.caption = "General";
        // WS_GROUP on the External button starts a radio group and Internal follows without it, so
        // choosing one clears the other. An entry put between or after them without WS_GROUP would
        // join that group. The frames span 7 to 7 + 215 = 222, which leaves the same margin of 7
        // in the width of 229.
        general.items = {
            {"Button", "Settings", IDC_GENERAL_SETTINGS_FRAME, kChild | BS_GROUPBOX, 7, 7, 215, 98},
            {"Button", "Start with Windows", IDC_GENERAL_START_WITH_WINDOWS, kCheck, 14, 20, 200, 10},
            {"Static", "Language", IDC_GENERAL_LANGUAGE_LABEL, kChild | SS_LEFT, 14, 37, 60, 8},
            {"ComboBox", "", IDC_GENERAL_LANGUAGE, kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_SORT, 80,
             35, 130, 60},
            {"Button", "Splash", IDC_GENERAL_SPLASH, kCheck, 14, 56, 200, 10},
            {"Button", "Auto connect", IDC_GENERAL_AUTO_CONNECT, kCheck, 14, 70, 200, 10},
            {"Button", "Auto reconnect", IDC_GENERAL_AUTO_RECONNECT, kCheck, 14, 84, 200, 10},
            {"Button", "Network", IDC_GENERAL_NETWORK_FRAME, kChild | BS_GROUPBOX, 7, 112, 215, 50},
            {"Button", "External", IDC_GENERAL_EXTERNAL_IP, kChild | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 14,
             126, 200, 10},
            {"Button", "Internal", IDC_GENERAL_INTERNAL_IP, kChild | BS_AUTORADIOBUTTON, 14, 142, 200, 10},
        };
        ui::RegisterDialogTemplate(program, general);
        ui::DialogTemplate plugins;
        plugins.id = IDD_CONFIG_PLUGINS;
        plugins.style = kPage;
        plugins.cx = 229;
        plugins.cy = 202;
        plugins.caption = "Plugins";
        // The list is in report view with its header hidden, yet it still needs a column before
        // rows can show. It ends at 56 + 113 = 169, above the Configure button at 175, and both
        // end at x 215.
        plugins.items = {
            {"Button", "", IDC_PLUGINS_LAUNCH_FRAME, kChild | BS_GROUPBOX, 7, 7, 215, 30},
            {"Button", "Launch on start", IDC_PLUGINS_LAUNCH_ON_START, kCheck, 14, 19, 200, 10},
            {"Button", "Detected plug-ins", IDC_PLUGINS_DETECTED_FRAME, kChild | BS_GROUPBOX, 7, 43, 215, 152},
            {"SysListView32", "", IDC_PLUGINS_LIST,
             kChild | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOCOLUMNHEADER, 14,
             56, 201, 113},
            // Made hidden: the page never shows it.
            {"Button", "Configure", IDC_PLUGINS_CONFIGURE, WS_TABSTOP, 165, 175, 50, 14},
        };
        ui::RegisterDialogTemplate(program, plugins);
        // Read-only rather than disabled, so the text can still be scrolled, selected and copied.
        // ES_NOHIDESEL keeps a selection visible when the focus moves away.
        constexpr DWORD kReadOnlyText =
            kChild | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_NOHIDESEL;
        ui::DialogTemplate credits;
        credits.id = IDD_CONFIG_CREDITS;
        credits.style = kPage;
        credits.cx = 229;
        credits.cy = 202;
        credits.caption = "Credits";
        credits.items = {
            {"Static", "", IDC_CREDITS_HEADER, kChild | SS_CENTER, 7, 7, 215, 20},
            {"Static", "", IDC_CREDITS_BODY_TITLE, kChild | SS_LEFT, 7, 32, 215, 8},
            {"Edit", "", IDC_READONLY_TEXT, kReadOnlyText, 7, 43, 215, 152},
        };
        ui::RegisterDialogTemplate(program, credits);
        ui::DialogTemplate version;
        version.id = IDD_CONFIG_VERSION;
        version.style = kPage;
        version.cx = 229;
        version.cy = 202;
        version.caption = "Version";
        // The same control id as on the credits page is no clash, because ids are looked up within
        // one dialog.
        version.items = {{"Edit", "", IDC_READONLY_TEXT, kReadOnlyText, 16, 11, 198, 182}};
        ui::RegisterDialogTemplate(program, version);

        // The tray menu: one popup; the plug-ins' items go into its sub-menu.
        ui::MenuTemplate tray;
        tray.id = IDR_TRAY_MENU;
        // The outer entry only wraps the popup that is shown. Popups and separators have id 0
        // since choosing them sends no command, and the grayed titles cannot be chosen though they
        // have ids of their own.
        tray.items = {{"Tray", 0, MF_POPUP,
                       {{"MenuTrayTitle", kTrayMenuTitle, MF_GRAYED, {}},
                        {"", 0, MF_SEPARATOR, {}},
                        {"MenuTrayPopupPlugins", 0, MF_POPUP, {{"MenuTrayTitlePlugin", kTrayMenuPluginTitle, MF_GRAYED, {}}}},
                        {"", 0, MF_SEPARATOR, {}},
                        {"", 0, MF_SEPARATOR, {}},
                        {"{2,7}MenuTrayPlayNow", kCommandPlayNow, 0, {}},
                        {"{11,6}MenuTrayDunmere", kCommandHomePage, 0, {}},
                        {"{1,7}MenuTrayConfigure", kCommandConfigure, 0, {}},
                        {"", 0, MF_SEPARATOR, {}},
                        {"{0,7}MenuTrayLogoff", kCommandLogOff, 0, {}},
                        {"{7,4}MenuTrayExit", kCommandExit, 0, {}}}}};
        ui::RegisterMenuTemplate(program, tray);
    });
}
