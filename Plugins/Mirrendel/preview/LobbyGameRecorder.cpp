// lobby-game-recorder [WORD]...: stands in for a game the lobby starts in
// the multi-process tests. It writes "launch.txt" in its working folder (the
// game's folder, where the starter runs it): a line "[WORD]" per argument,
// "password: VALUE" (or "password: none") from the game's password entry,
// and "folder: PATH", then exits 0 (while a file "hold" stands in the
// folder, at most 60 s later: a game that runs on, its player still in the
// session).
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    std::FILE* out = std::fopen("launch.txt.part", "w");
    if (!out) return 1;
    for (int i = 1; i < argc; ++i) std::fprintf(out, "[%s]\n", argv[i]);
    const char* password = std::getenv("KELVRA_JOIN_PASSWORD");
    std::fprintf(out, "password: %s\n", password ? password : "none");
    char folder[PATH_MAX] = "";
    std::fprintf(out, "folder: %s\n", getcwd(folder, sizeof folder) ? folder : "?");
    // Whole or not at all: the test may read it the moment the lobby is back.
    const bool ok = std::fclose(out) == 0 && std::rename("launch.txt.part", "launch.txt") == 0;
    for (int i = 0; i < 600 && access("hold", F_OK) == 0; ++i) usleep(100 * 1000);
    return ok ? 0 : 1;
}
