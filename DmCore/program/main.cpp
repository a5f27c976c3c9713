// Vantor, the game-service client. It starts from the folder it lies in
// (its "dmtoolbar.xml", "images\" and language tables beside it), with its
// arguments as the system gave them; the command line it hands to a running
// instance is its own path in double quotes followed by its arguments.
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "ClientApp.h"
#include "CommandLine.h"
#include "DialogLogin.h"
#include "client/CTqNet.h"
#include "shell/DropFiles.h"
#include "shell/Tray.h"
#include "ui/Display.h"
#include "win/EventPump.h"

#if __has_include("DialogMain.h")
#include "DialogMain.h"
#define VANTOR_HAS_MAIN_WINDOW 1
#endif

namespace {

// The first line of a password file, without its line end; false when the
// file cannot be read or the line is empty or longer than a password can be.
bool ReadPasswordFile(const std::string& path, std::string* password)
{
    std::ifstream in(path, std::ios::binary);
    if (!in || !std::getline(in, *password)) return false;
    if (!password->empty() && password->back() == '\r') password->pop_back();
    return !password->empty() && password->size() <= 256;
}

// SIGINT and SIGTERM: the signal wakes this thread, and the procedure below
// runs inside whatever loop runs; the client then ends as the person's Exit
// does. Nothing looks for a signal while none came.
bool g_quitRequested = false;
UINT_PTR g_quitRetry = 0; // while a request waits for the main window to take it

// Whether the request stays for a later try.
bool PassQuitRequest()
{
#ifdef VANTOR_HAS_MAIN_WINDOW
    if (CDialogMain* main = MainWindow(); main && IsWindow(main->GetSafeHwnd())) {
        if (main->EndOnQuitSignal()) g_quitRequested = false;
        return g_quitRequested;
    }
#endif
    // Before the main window (or after it): the loop that runs ends; the
    // request stays, so that a main window still to come ends too.
    static bool posted = false;
    if (!posted) PostQuitMessage(0);
    posted = true;
    return true;
}

void CALLBACK_QuitSignal(HWND, UINT, UINT_PTR, DWORD)
{
    if (win::TakeQuitSignal()) g_quitRequested = true;
    const bool stays = g_quitRequested && PassQuitRequest();
    if (stays && !g_quitRetry) g_quitRetry = SetTimer(nullptr, 0, 50, &CALLBACK_QuitSignal);
    if (!stays && g_quitRetry) {
        KillTimer(nullptr, g_quitRetry);
        g_quitRetry = 0;
    }
}

} // namespace

int main(int argc, char** argv)
{
    const std::string host = client::ProgramHostPath(argc > 0 ? argv[0] : "Vantor");
    const std::string windows = client::WindowsProgramPath(host);
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    // "+pswdfile PATH": the password is the file's first line, so that it
    // shows in no process list; it is taken out of the command line here.
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] != "+pswdfile") continue;
        std::string password;
        if (i + 1 >= arguments.size() || !ReadPasswordFile(arguments[i + 1], &password)) {
            std::fprintf(stderr, "Vantor: +pswdfile needs a readable file whose first line is the password\n");
            return 2;
        }
        CDialogLogin::SetPasswordFromFile(password.c_str());
        const auto at = arguments.begin() + static_cast<std::ptrdiff_t>(i);
        arguments.erase(at, at + 2);
        --i;
    }
    const std::string commandLine = client::ProgramCommandLine(host, arguments);

    // With a display, the windows are shown from this thread (every SDL call
    // is made here); headless, nothing is shown.
    // The tray icon goes to the desktop's tray there (a stand-in window
    // where the desktop has none), so that a person can open the tray menu
    // (and from it the settings).
    // Headless, a message box nobody sees would hold the client for ever:
    // its text goes to standard error and its default button is taken.
    // Files dropped on a window go to it when it accepts files.
    if (ui::StartDisplay()) {
        shell::ShowTrayOnDesktop(true);
        ui::SetFileDropSink([](POINT at, const char* path) { shell::DropFilesAt(at, {path}); });
    } else {
        // A display that was named but cannot be opened leaves the person
        // with no window at all: said here, not left to a silent wait.
        const std::string why = win::VideoStartError();
        if (!why.empty())
            std::fprintf(stderr, "Vantor: the display could not be opened (%s): no window is shown\n", why.c_str());
        ui::AnswerMessageBoxesHeadless(true);
    }
    win::InstallQuitSignalHandlers();
    win::LeaveQuitSignalsToProgram(true);
    win::SetQuitSignalProc(&CALLBACK_QuitSignal);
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
    win::SetQuitSignalProc(nullptr);
    if (g_quitRetry) KillTimer(nullptr, g_quitRetry);
#ifdef VANTOR_HAS_MAIN_WINDOW
    // Before the process's own objects go at its exit (the tray among them).
    DestroyMainWindow();
#endif
    // The network facade too, while this thread's own storage stands: its
    // last disconnects read through a per-thread buffer, which is gone by the
    // time the exit handlers would delete it.
    if (CTqNet::Current()) CTqNet::DestroyInstance();
    ui::StopDisplay();
    return code;
}
