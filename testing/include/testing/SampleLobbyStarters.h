// The lobby's sample game registrations: the fake DirectPlay application
// (dplay_fake_app) registered as the catalogue's DirectPlay game SKIRMISH, so
// the DirectPlay starter finds and starts it. The tests register it in their
// own home; `corvane_write_samples --lobby-register-dplay PROGRAM [ARGUMENTS]`
// does it for the user of CORVANE_HOME (script/run-lobby's clients).
#pragma once

#include <string>

namespace sample {

struct DirectPlayApplication {
    std::string name;             // the key below the DirectPlay applications key
    std::string guid;             // "{...}", the catalogue's "DPGUID"
    std::string path, file;       // folder (ending in '/') and program
    std::string commandLine;      // the application's own words
    std::string currentDirectory; // empty: none written
};

// SKIRMISH's registration for the program at `program`.
DirectPlayApplication FakeSkirmishApplication(const std::string& program, const std::string& commandLine);
// Written into the registry store of the current user; false when it cannot be.
bool RegisterDirectPlayApplication(const DirectPlayApplication& application);

} // namespace sample
