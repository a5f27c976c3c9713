/*
 * Turns the argument vector into the null-terminated array execv takes and replaces the process
 * with that program.
 */
#include "process/Exec.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace process {

bool ExecProgram(const std::vector<std::string>& argv, std::string* error)
{
    if (argv.empty() || argv[0].empty()) {
        if (error) *error = "no program to start";
        return false;
    }
    std::vector<char*> words;
    // The pointers borrow argv's strings, which must stay unchanged until execv.
    for (const std::string& a : argv) words.push_back(const_cast<char*>(a.c_str()));
    words.push_back(nullptr);
    execv(argv[0].c_str(), words.data());
    if (error) *error = argv[0] + ": " + std::strerror(errno);
    return false;
}

} // namespace process
