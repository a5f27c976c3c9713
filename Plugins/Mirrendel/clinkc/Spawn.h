// Starting a game for the link and the games this process started.
//
// A command is split in a copy of at most 1,024 bytes: the first token ends
// at the first '|' (a program path may hold spaces), every further one at a
// space, at most 32 tokens. The program runs with "child" in place of its
// name. The started processes are held, so that closing a party becomes
// SIGTERM only for a game this process started and still holds: a process id
// reused by another program is never hit.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace clinkc {

inline constexpr size_t kMaxCommand = 1024;
inline constexpr size_t kMaxTokens = 32;

// The program and the argument vector ("child" first); empty when the
// command is empty or longer than kMaxCommand.
struct SplitResult {
    std::string program;
    std::vector<std::string> argv;
};
SplitResult SplitCommand(const std::string& command);

// Starts the program without waiting; its process id, or -1. onExit runs on a
// watch thread when it ends (may be empty).
pid_t SpawnGame(const std::string& command, std::function<void(int code)> onExit = {});
// WM_CLOSE to a party: SIGTERM to a game this process started and holds,
// a logged no-op for anyone else. True when a signal was sent.
bool CloseParty(uint32_t token, const std::string& name);
bool StartedByUs(pid_t pid);
// Stops every game still held (tests, the lobby's end).
void StopStartedGames();

// The wait for a started game's registration: 30 s on the monotonic clock,
// polled by the owner's timer. The clock can be replaced (tests).
class RegistrationWait {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    enum class State { Idle, Waiting, Registered, TimedOut };

    explicit RegistrationWait(Clock clock = {});
    void Begin(std::chrono::milliseconds limit = std::chrono::seconds(30));
    // registered: what the owner found at this tick.
    State Tick(bool registered);
    State Current() const { return m_state; }
    void Cancel() { m_state = State::Idle; }

private:
    Clock m_clock;
    std::chrono::steady_clock::time_point m_deadline{};
    State m_state = State::Idle;
};

} // namespace clinkc
