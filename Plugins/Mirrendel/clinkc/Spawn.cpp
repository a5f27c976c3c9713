/*
 * Splits a command into a program and its arguments, starts it as a child process and keeps the
 * child in one process-wide map keyed by process id. SpawnGame fills the map, and StartedByUs and
 * CloseParty look ids up in it under the same mutex, so a token counts only while its child is
 * still running. StopStartedGames empties it. RegistrationWait stands apart: a small state machine
 * that its owner starts with Begin and then polls with Tick.
 */
#include "clinkc/Spawn.h"

#include <signal.h>

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

#include "process/ChildProcess.h"

namespace clinkc {

namespace {
struct Started {
    std::mutex mutex;
    std::map<pid_t, std::unique_ptr<process::ChildProcess>> children;
};
Started& Games()
{
    static Started started;
    return started;
}
} // namespace

SplitResult SplitCommand(const std::string& command)
{
    SplitResult out;
    if (command.empty() || command.size() > kMaxCommand) return out;
    const size_t bar = command.find('|');
    out.program = command.substr(0, bar);
    if (out.program.empty()) return out;
    out.argv.push_back("child");
    if (bar == std::string::npos) return out;
    size_t at = bar + 1;
    // "child" counts towards the limit, so at most 31 words follow it and the rest are dropped
    // silently. Runs of spaces give no empty arguments: "/opt/a b|-x  1" becomes program "/opt/a
    // b" with child, -x, 1.
    while (at < command.size() && out.argv.size() < kMaxTokens) {
        const size_t space = command.find(' ', at);
        const std::string token = command.substr(at, space - at);
        if (!token.empty()) out.argv.push_back(token);
        if (space == std::string::npos) break;
        at = space + 1;
    }
    return out;
}

pid_t SpawnGame(const std::string& command, std::function<void(int code)> onExit)
{
    const SplitResult split = SplitCommand(command);
    if (split.program.empty()) return -1;
    process::StartOptions options;
    options.program = split.program;
    options.argv = split.argv;
    auto child = std::make_unique<process::ChildProcess>();
    std::string error;
    if (!child->Start(options, &error)) {
        std::fprintf(stderr, "clinkc: %s could not be started: %s\n", split.program.c_str(), error.c_str());
        return -1;
    }
    const pid_t pid = child->Pid();
    // The callback is captured by copy because it outlives this call.
    child->WatchExit([onExit](int code, int) {
        if (onExit) onExit(code);
    });
    std::lock_guard<std::mutex> lock(Games().mutex);
    // Ended games are let go here: their ids may be reused from now on.
    std::erase_if(Games().children, [](auto& entry) { return !entry.second->IsRunning(); });
    Games().children[pid] = std::move(child);
    return pid;
}

bool StartedByUs(pid_t pid)
{
    std::lock_guard<std::mutex> lock(Games().mutex);
    auto it = Games().children.find(pid);
    return it != Games().children.end() && it->second->IsRunning();
}

bool CloseParty(uint32_t token, const std::string& name)
{
    std::lock_guard<std::mutex> lock(Games().mutex);
    auto it = Games().children.find(static_cast<pid_t>(token));
    // Held and not yet reaped: the id is still that game's.
    if (it != Games().children.end() && it->second->IsRunning()) {
        kill(it->second->Pid(), SIGTERM);
        return true;
    }
    std::fprintf(stderr, "clinkc: %s (%u) was not started here; it is not closed\n", name.c_str(), token);
    return false;
}

void StopStartedGames()
{
    std::map<pid_t, std::unique_ptr<process::ChildProcess>> children;
    {
        std::lock_guard<std::mutex> lock(Games().mutex);
        // Taking the map out under the lock lets the stops below run without it, so other callers
        // are not held up meanwhile.
        children.swap(Games().children);
    }
    for (auto& [pid, child] : children) child->Stop(500);
}

RegistrationWait::RegistrationWait(Clock clock) : m_clock(std::move(clock))
{
    if (!m_clock) m_clock = [] { return std::chrono::steady_clock::now(); };
}

void RegistrationWait::Begin(std::chrono::milliseconds limit)
{
    m_deadline = m_clock() + limit;
    m_state = State::Waiting;
}

RegistrationWait::State RegistrationWait::Tick(bool registered)
{
    if (m_state != State::Waiting) return m_state;
    // Registration is tested before the deadline, so one found on a late tick still counts. Either
    // outcome then stays until Begin or Cancel.
    if (registered) m_state = State::Registered;
    else if (m_clock() >= m_deadline) m_state = State::TimedOut;
    return m_state;
}

} // namespace clinkc
