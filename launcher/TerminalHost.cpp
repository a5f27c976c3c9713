#include "launcher/LauncherHost.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {
volatile sig_atomic_t g_stop = 0;
void OnStop(int) { g_stop = 1; }
} // namespace

TerminalHost::TerminalHost()
{
    struct sigaction sa {};
    sa.sa_handler = OnStop;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

void TerminalHost::Print(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

int64_t TerminalHost::NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void TerminalHost::Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void TerminalHost::Pause()
{
    if (!isatty(STDIN_FILENO)) return;
    Print("Press any key to continue . . . ");
    termios old{};
    const bool raw = tcgetattr(STDIN_FILENO, &old) == 0;
    if (raw) {
        termios t = old;
        t.c_lflag &= ~tcflag_t(ICANON | ECHO);
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &t);
    }
    char c;
    ssize_t n = read(STDIN_FILENO, &c, 1);
    (void)n;
    if (raw) tcsetattr(STDIN_FILENO, TCSANOW, &old);
    Print("\n");
}

bool TerminalHost::StopSignalled() { return g_stop != 0; }

void TerminalHost::SetTitle(const std::string& title)
{
    if (!isatty(STDOUT_FILENO)) return;
    std::string safe;
    for (unsigned char c : title)
        if (c >= 32 && c != 127) safe += char(c);
    Print("\033]0;" + safe + "\007");
}
