// Runs a function in a forked process (another process of the same user)
// and gives its exit code, -1 when it did not exit.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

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

} // namespace shelltest
