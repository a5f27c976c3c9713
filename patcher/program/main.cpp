// Mendrel, the patcher: applies the waiting updates of every product
// registered for automatic patching and starts the client again; with
// "-peek" it only records in "CurrentUpdate" whether an update waits. Its
// exit code is 1 when a product's update (or peek) failed with a library
// error, 0 otherwise; a restarted client takes its process over.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "patcher/PatcherApp.h"
#include "patcher/PatcherResources.h"
#include "ui/Controls.h"
#include "ui/Display.h"

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    RegisterMendrelResources(nullptr);
    // An error box nobody sees would hold the client's peek for ever: its
    // text goes to standard error and it counts as answered.
    const bool shown = ui::StartDisplay() && ui::DisplayIsSeen();
    if (!shown) {
        ui::AnswerMessageBoxesHeadless(true);
        Hooks().messageBox = [](HWND, const char* text, const char* caption, UINT) {
            std::fprintf(stderr, "%s: %s\n", caption, text);
            return IDOK;
        };
    }
    int code = 0;
    {
        CPatcherApp app(std::move(arguments));
        code = app.RunApp();
    }
    ui::StopDisplay();
    return code;
}
