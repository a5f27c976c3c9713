// A stand-in patcher for the update check's tests. Each run appends its
// arguments, joined by '|', as one line to the file named by
// VANTOR_FAKE_PATCHER_LOG; a "-peek" run with VANTOR_FAKE_PATCHER_PENDING=1
// answers that an update is pending, the way the real patcher does.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "registry/Registry.h"

int main(int argc, char** argv)
{
    std::string line;
    bool peek = false;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += '|';
        line += argv[i];
        if (std::strcmp(argv[i], "-peek") == 0) peek = true;
    }
    if (const char* log = std::getenv("VANTOR_FAKE_PATCHER_LOG")) {
        if (FILE* f = std::fopen(log, "a")) {
            std::fprintf(f, "%s\n", line.c_str());
            std::fclose(f);
        }
    }
    const char* pending = std::getenv("VANTOR_FAKE_PATCHER_PENDING");
    if (peek && pending && std::strcmp(pending, "1") == 0) {
        HKEY key = nullptr;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Oberane\\DadeVAZuzud\\", 0, nullptr, 0, KEY_WRITE, nullptr,
                            &key, nullptr) == ERROR_SUCCESS) {
            DWORD value = 1638;
            RegSetValueExA(key, "CurrentUpdate", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
            RegCloseKey(key);
        }
    }
    return 3;
}
