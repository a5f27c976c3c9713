// TessaryLaunch: the hand-off from the multiplayer main screen to the
// game-service client: the registry test, the client's start and the
// installer's, each ending the game (message 151 with true) once the
// program has started. The client's key is the machine-wide
// "SOFTWARE\Oberane\Tessary" with the values "Directory" (its host folder)
// and "Exe" (its program's file name), in the registry store the game and
// the client share.
//
// Safe form: the program is started from an argument vector ([Directory/Exe,
// "-f", "-l", "+sg", "Kelvra"]), never a command line split at blanks, in
// Directory as its working folder. "Exe" must be a plain file name (no
// folder separator, not "." or "..") naming a regular executable file in
// Directory, so a value in the store cannot start a program elsewhere. Each
// value is read with the full 256 bytes and must end inside them; a longer
// or unterminated one reads as missing. A "Directory" ending in "/" or "\"
// loses it, so it gets no second separator. The installer "obranet/TessaryFull.exe" below
// the game folder starts only when it is such a file.
#pragma once

#include <string>
#include <vector>

namespace Tessary {

constexpr const char* kKey = "SOFTWARE\\Oberane\\Tessary";
constexpr const char* kGameName = "Kelvra";
constexpr const char* kInstaller = "obranet/TessaryFull.exe";
constexpr unsigned kValueBytes = 256;

struct Start {
    std::string program;
    std::vector<std::string> arguments;
    std::string folder;
};

// True when the key opens for reading.
bool IsInstalled();
// The client's start from the store; false (and why) when a value is
// missing or unfit.
bool ClientStart(Start& start, std::string& why);
// The installer's start below a game folder; false when it is no executable
// file there.
bool InstallerStart(const std::string& gameFolder, Start& start, std::string& why);
// Starts it; on success posts 151 (true) to the local player. False when it
// did not start (the game goes on).
bool Run(const Start& start);
// The client's start and run; the hand-off of the screen's client button.
bool LaunchClient();
bool LaunchInstaller(const std::string& gameFolder);
// The game folder: the running program's own folder ("." when unknown).
std::string GameFolder();

} // namespace Tessary
