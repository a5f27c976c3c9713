#include "launcher/CLauncherError.h"

namespace {
struct Row {
    int32_t code;
    const char* text;
};
// In the order the table is filled.
constexpr Row kRows[] = {
    {60, "Invalid argument was supplied."},
    {61, "Invalid number of arguments."},
    {10, "No game-service client was detected."},
    {1, "Invalid username was supplied."},
    {2, "Invalid password was supplied."},
    {11, "No Tq.ini file found in the VoRiri path."},
    {62, "Could not connect to router."},
    {63, "Router login failed."},
    {12, "Process control initialisation failure."},
    {66, "Could not start server."},
    {14, "Server crashed."},
    {4, "Could not find correct server executable."},
    {72, "You must specify the game name with the -g or --game option."},
    {5, "You have to start the Tessary client at least once before running\nthe Sentrel."},
    {6, "Could not find correct password, you have to specify your password with\nthe -p command line argument. "
        "Please view the README file."},
    {7, "Could not find correct game version."},
    {8, "Could not find max player value."},
    {64, "Could not understand specified router address...try <ip>:<port>."},
    {9, "Could not find game data url."},
    {15, "Could not download game information file properly."},
    {73, "Could not find game information file."},
    {16, "Could not find game config."},
    {17, "Invalid game config."},
    {18, "Could not find available groups."},
    {19, "Could not detect local ip address."},
    {20, "Could not download launcher configuration file."},
    {68, "Could not find dedicated.cfg file."},
    {69, "Com initialisation failure."},
    {50, "Incompatible message type."},
    {30, "Invalid session id or could not find available session."},
    {22, "The game was not accessible in the given session."},
    {43, "The arena server is not accessible."},
    {71, "The specified game was not found on your computer."},
    {67, "You have supplied an invalid ip address for your system.\nMake sure to supply a valid ip address registered "
         "on your computer."},
    {76, "You have supplied an invalid ip address.\nMake sure to supply a valid ip address in a dot form (i.e. "
         "201.222.123.153)."},
    {74, "Could not detect local ip address."},
    {75, "Could not detect external ip address."},
    {65, "Could not resolve application handle."},
    {45, "The session name specified is already taken, try setting a different\none with -s option."},
    {70, "Communication timeout."},
    {13, "Temporary database problem on the tq network, try again in a few minutes."},
};
} // namespace

void CLauncherError::Fill()
{
    for (const Row& r : kRows) Add(r.code, r.text);
}

const char* CLauncherError::Text(int32_t code) const
{
    auto it = m_texts.find(code);
    return it == m_texts.end() ? NotRegistered : it->second;
}

int32_t CLauncherError::Report(int32_t code, std::string& out)
{
    if (code != 0) m_code = code;
    out += "\n\nSentrel: Error\n - ";
    out += CurrentText();
    out += "\n\n";
    return m_code;
}
