/*
 * Opens web addresses, mail addresses and files with the desktop's xdg-open. Web and mail
 * addresses are checked or escaped first and then go through a launcher that SetWebLauncher can
 * replace; files are spawned directly, so that the caller gets an error number.
 */
#include "shell/WebOpener.h"

#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

extern char** environ;

namespace shell {

namespace {

bool SpawnDetached(const std::string& program, const std::string& argument)
{
    // argv needs writable characters, hence the copies.
    std::string p = program, a = argument;
    char* argv[] = {p.data(), a.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    // A thread waits for the child, so it leaves no zombie and the caller does not block.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

std::mutex g_lock;
WebLauncher& Slot()
{
    static WebLauncher launcher = &SpawnDetached;
    return launcher;
}

} // namespace

bool IsWebAddress(const char* address)
{
    if (!address || (strncasecmp(address, "http://", 7) != 0 && strncasecmp(address, "https://", 8) != 0))
        return false;
    for (const char* c = address; *c; ++c)
        if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7F) return false;
    return true;
}

bool OpenWebAddress(const char* address)
{
    if (!IsWebAddress(address)) return false;
    WebLauncher launcher;
    {
        std::lock_guard lk(g_lock);
        // Copied so that the launcher runs without the lock and may itself call SetWebLauncher.
        launcher = Slot();
    }
    return launcher("xdg-open", address);
}

std::string MailtoAddress(const char* email)
{
    if (!email || !*email) return {};
    std::string out = "mailto:";
    for (const char* c = email; *c; ++c) {
        const auto u = static_cast<unsigned char>(*c);
        // In a mailto address '?' and '&' introduce header fields such as a subject, so they
        // refuse the whole address.
        if (u < 0x20 || u == 0x7F || *c == '?' || *c == '&') return {};
        if (std::isalnum(u) || std::strchr("@._-+", *c)) {
            out += *c;
        } else {
            static const char hex[] = "0123456789ABCDEF";
            out += '%';
            // High half first: a space, 0x20, becomes "%20".
            out += hex[u >> 4];
            out += hex[u & 15];
        }
    }
    return out;
}

bool OpenMailAddress(const char* email)
{
    const std::string address = MailtoAddress(email);
    if (address.empty()) return false;
    WebLauncher launcher;
    {
        std::lock_guard lk(g_lock);
        launcher = Slot();
    }
    return launcher("xdg-open", address);
}

// Gives 0 once the viewer has started, otherwise an errno value.
int OpenFileInViewer(const std::string& path)
{
    if (path.empty()) return ENOENT;
    std::error_code ec;
    std::string absolute = std::filesystem::absolute(path, ec).string();
    if (ec) return EINVAL;
    std::string program = "xdg-open";
    char* argv[] = {program.data(), absolute.data(), nullptr};
    pid_t pid = 0;
    if (const int error = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ)) return error;
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return 0;
}

void SetWebLauncher(WebLauncher launcher)
{
    std::lock_guard lk(g_lock);
    // An empty launcher restores the default one.
    Slot() = launcher ? std::move(launcher) : WebLauncher(&SpawnDetached);
}

} // namespace shell
