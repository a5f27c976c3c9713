#include "VantorResources.h"

#include <mutex>

#include "DialogStatusWait.h"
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
    });
}
