// CProcessControl: the game's server process. The executable path and the
// argument words come from the configuration or the session's template; the
// working folder is the executable's own folder. No shell runs: the words
// reach the server as they are.
#pragma once

#include "process/ChildProcess.h"

#include <string>
#include <vector>

class CProcessControl {
public:
    void SetExecutable(const std::string& path) { m_path = path; }
    const std::string& Executable() const { return m_path; }
    void SetArguments(std::vector<std::string> words) { m_args = std::move(words); }
    const std::vector<std::string>& Arguments() const { return m_args; }
    void SetReady(bool ready) { m_ready = ready; }
    bool Ready() const { return m_ready; }
    // False when not ready or the process cannot be created.
    bool Start();
    bool IsRunning();
    // Stops the server: SIGTERM, then SIGKILL after the grace period.
    bool Stop();
    void StopIfRunning()
    {
        if (IsRunning()) Stop();
    }
    int ProcessId() const { return m_child.Started() ? m_child.Pid() : -1; }
    // The host working folder of an executable path (Windows or host form).
    static std::string WorkingFolder(const std::string& path);
    static constexpr int GraceMs = 3000;
    process::ChildProcess& Child() { return m_child; }

private:
    std::string m_path;
    std::vector<std::string> m_args;
    bool m_ready = false;
    process::ChildProcess m_child;
};
