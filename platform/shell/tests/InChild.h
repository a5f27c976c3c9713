// Runs a function in a forked process (another process of the same user)
// and gives its exit code, -1 when it did not exit.
#pragma once

#include <cstdlib>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "testsupport/TempFolder.h"

namespace shelltest {

template <class F>
int InChild(F child)
{
    const pid_t pid = fork();
    if (pid == 0) _exit(child());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A private XDG_RUNTIME_DIR for the test's life (where the per-user locks
// and sockets go), the old value put back after.
struct RuntimeFolder {
    RuntimeFolder()
    {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        saved = old ? old : "";
        hadOld = old != nullptr;
        setenv("XDG_RUNTIME_DIR", folder.path.c_str(), 1);
    }
    ~RuntimeFolder()
    {
        if (hadOld) setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
        else unsetenv("XDG_RUNTIME_DIR");
    }
    RuntimeFolder(const RuntimeFolder&) = delete;
    RuntimeFolder& operator=(const RuntimeFolder&) = delete;
    testsupport::TempFolder folder{"corvane-runtime"};
    std::string saved;
    bool hadOld = false;
};

} // namespace shelltest
