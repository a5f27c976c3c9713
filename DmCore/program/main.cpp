// Vantor, the game-service client. It starts from the folder it lies in
// (its "dmtoolbar.xml", "images\" and language tables beside it), with its
// arguments as the system gave them; the command line it hands to a running
// instance is its own path in double quotes followed by its arguments.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ClientApp.h"
#include "shell/Tray.h"
#include "ui/Display.h"

#if __has_include("DialogMain.h")
#include "DialogMain.h"
#define VANTOR_HAS_MAIN_WINDOW 1
#endif

namespace {

std::string ProgramHostPath(const char* argv0)
{
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string(argv0 ? argv0 : "Vantor");
}

// An argument as a command line writes it: in double quotes when it holds a
// blank or a quote, its quotes escaped.
std::string Quoted(const std::string& a)
{
    if (!a.empty() && a.find_first_of(" \t\"") == std::string::npos) return a;
    std::string q = "\"";
    for (char c : a) {
        if (c == '"') q += '\\';
        q += c;
    }
    return q + "\"";
}

} // namespace

int main(int argc, char** argv)
{
    const std::string host = ProgramHostPath(argc > 0 ? argv[0] : nullptr);
    std::string windows = "C:" + host;
    for (char& c : windows)
        if (c == '/') c = '\\';
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::string commandLine = "\"" + host + "\"";
    for (const std::string& a : arguments) commandLine += " " + Quoted(a);

    // With a display, the windows are shown from this thread (every SDL call
    // is made here); headless, nothing is shown.
    // The tray icon gets a stand-in window there, so that a person can open
    // the tray menu (and from it the settings).
    if (ui::StartDisplay()) shell::ShowTrayStandIns(true);
    CClientApp app(windows, commandLine);
    app.SetArguments(arguments);
#ifdef VANTOR_HAS_MAIN_WINDOW
    app.m_pfnCreateMainWindow = &CreateMainWindow;
#endif
    int code = 0;
    if (!app.InitInstance()) {
        code = app.ExitInstance();
    } else if (app.m_bHandedOff || !app.m_pfnCreateMainWindow) {
        if (!app.m_bHandedOff) std::fprintf(stderr, "Vantor: this build has no main window yet; start-up ended.\n");
        app.WaitConfigDownload();
        code = app.ExitInstance();
    } else {
        // The main window has run the login cycle and posted the quit message.
        code = app.Run();
    }
    ui::StopDisplay();
    return code;
}
