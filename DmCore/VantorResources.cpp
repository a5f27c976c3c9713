#include "VantorResources.h"

#include <mutex>

#include "DialogButtons.h"
#include "DialogLogin.h"
#include "DialogMain.h"
#include "DialogStatusWait.h"
#include "ui/CommonControls.h"
#include "ui/Controls.h"
#include "ui/Dialog.h"

void RegisterVantorResources()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const HINSTANCE program = GetModuleHandleA(nullptr);
        // The splash: a visible, centred pop-up tool window without a caption
        // or controls; its skin's picture sets its real size.
        ui::DialogTemplate splash;
        splash.id = IDD_SPLASH;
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
        wait.items.push_back({"Static", "", IDC_STATUS_UPPER, WS_CHILD | WS_VISIBLE | SS_LEFT, 38, 8, 127, 16});
        wait.items.push_back({"Static", "", IDC_STATUS_BOTTOM, WS_CHILD | WS_VISIBLE | SS_LEFT, 4, 33, 164, 10});
        ui::RegisterDialogTemplate(program, wait);

        // The main window and the button bar: never seen, they hide themselves.
        ui::DialogTemplate main;
        main.id = IDD_MAIN;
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
        constexpr DWORD kOwnerDrawn = kChild | WS_TABSTOP | BS_OWNERDRAW;
        constexpr DWORD kTransparentLabel = kChild; // the skin's background shows through
        ui::DialogTemplate login;
        login.id = IDD_LOGIN;
        login.style = WS_POPUP | WS_CLIPCHILDREN | DS_SETFONT;
        login.cx = 186;
        login.cy = 129;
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
    });
}
