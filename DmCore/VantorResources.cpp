#include "VantorResources.h"

#include <mutex>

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
    });
}
