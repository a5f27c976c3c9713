// Starting another program with an argument vector: each argument reaches the
// program exactly as given (no shell, no command line to re-split, no quotes
// to strip), so a text from outside can never add arguments or commands.
#pragma once

#include <string>
#include <vector>

namespace shell {

struct ProcessResult {
    bool started = false;
    int exitCode = -1; // when waited for: the exit code, -1 when it ended by a signal
    std::string error; // why it did not start
};

// Runs `program` (a host path, never looked up in PATH) with `arguments`
// after its own name. With `wait` the call returns when the program has
// ended; without, the child is reaped in the background so it leaves no
// zombie behind.
ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& arguments, bool wait);
// The same, the program starting in workingFolder (the caller's own folder
// when it is empty); a folder that cannot be entered keeps it from starting.
ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& arguments, bool wait,
                         const std::string& workingFolder);

// Splits a command line the way a C runtime builds argv from it: blanks and
// tabs separate arguments, double quotes group blanks into one argument and
// are dropped, a backslash before a quote makes it literal.
std::vector<std::string> SplitArguments(const std::string& commandLine);

} // namespace shell
