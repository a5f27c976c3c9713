// Replacing the running program by another, from an argument vector and
// never through a shell: argv[0] is the host path of the program, each word
// reaches it as it stands. On success nothing after the call runs.
#pragma once

#include <string>
#include <vector>

namespace process {

// Returns only when the program could not be started: false, with the
// reason in error.
bool ExecProgram(const std::vector<std::string>& argv, std::string* error = nullptr);

} // namespace process
