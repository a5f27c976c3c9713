// Mendrel, the patcher: applies the waiting updates of every product
// registered for automatic patching and starts the client again; with
// "-peek" it only records in "CurrentUpdate" whether an update waits.
#include <string>
#include <vector>

#include "patcher/PatcherApp.h"
#include "patcher/PatcherResources.h"
#include "ui/Display.h"

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    RegisterMendrelResources(nullptr);
    // Headless, an error box nobody sees would hold the client's peek for
    // ever: its text goes to standard error and it counts as answered.
    if (!ui::StartDisplay()) ui::AnswerMessageBoxesHeadless(true);
    int code = 0;
    {
        CPatcherApp app(std::move(arguments));
        code = app.RunApp();
    }
    ui::StopDisplay();
    return code;
}
