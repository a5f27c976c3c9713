/*
 * Starts programs with posix_spawn, handing on the caller's environment, and splits command lines
 * into argument vectors. Both RunProgram forms end in the one with a working folder, which
 * collects the child itself or leaves that to a detached thread.
 */
#include "shell/Process.h"

#include <cerrno>
#include <cstring>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace shell {

ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& arguments, bool wait)
{
    return RunProgram(program, arguments, wait, std::string());
}

ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& arguments, bool wait,
                         const std::string& workingFolder)
{
    ProcessResult result;
    if (program.empty()) {
        result.error = "no program";
        return result;
    }
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    // The pointers borrow the strings' own storage, which outlives the spawn call, so nothing is
    // copied or freed.
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The folder changes in the child only, before the program is loaded, so a relative program
    // path is resolved from the new folder.
    if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        // posix_spawn returns its error number, so rc is read here and not errno.
        result.error = std::strerror(rc);
        return result;
    }
    result.started = true;
    if (!wait) {
        // Someone has to collect the child's end; a detached waiter does.
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        }).detach();
        return result;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        // A signal only interrupts the wait, so it is repeated. On another error the result keeps
        // started true and exitCode -1, with the reason in error.
        if (errno != EINTR) {
            result.error = std::strerror(errno);
            return result;
        }
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::vector<std::string> SplitArguments(const std::string& line)
{
    std::vector<std::string> out;
    size_t i = 0;
    const size_t n = line.size();
    while (i < n) {
        while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= n) break;
        std::string arg;
        bool quoted = false;
        for (; i < n; ++i) {
            const char c = line[i];
            if (!quoted && (c == ' ' || c == '\t')) break;
            // Tested before the plain quote, so an escaped one does not toggle grouping; other
            // backslashes are kept, as in C:\Games.
            if (c == '\\' && i + 1 < n && line[i + 1] == '"') {
                arg.push_back('"');
                ++i;
            } else if (c == '"') {
                quoted = !quoted;
            } else {
                arg.push_back(c);
            }
        }
        // Pushed even when empty, so "" yields an empty argument. Quotes may open mid-argument:
        // x"a b"y gives xa by.
        out.push_back(std::move(arg));
    }
    return out;
}

} // namespace shell
