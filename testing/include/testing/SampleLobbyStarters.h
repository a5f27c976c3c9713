// The lobby's sample game registrations: the fake DirectPlay application
// (dplay_fake_app) registered as the catalogue's DirectPlay game SKIRMISH, so
// the DirectPlay starter finds and starts it. The tests register it in their
// own home; `corvane_write_samples --lobby-register-dplay PROGRAM [ARGUMENTS]`
// does it for the user of CORVANE_HOME (script/run-lobby's clients).
// A game the lobby starts by its own program (Kelvra, linkpeer) is
// registered as its installation would be: `corvane_write_samples
// --lobby-register-game KEY PROGRAM`.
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

// The catalogue game KEY ([A-Za-z0-9_]+) installed as `program`: its
// "ExePath" (the program's folder, ending in '/'), "Exec" (the program's
// name) and "Status" 2 (installed) in the machine's "Core\Games.cfg" of the
// user's data folder, where the catalogue reads them. False for another key or when it cannot be written.
bool RegisterInstalledGame(const std::string& key, const std::string& program);

// The lobby's choice of services, the DWORD "SelectArena" under the machine's
// service key: 0 the session service, 1 the lobby service alone, 2 both.
bool SelectLobbyServices(unsigned long value);

} // namespace sample
