// Registers the component servers named on the command line (library paths)
// in the user's registry store, as an installer does: each is loaded and its
// DllRegisterServer called. The exit code is the number that failed.
#include <dlfcn.h>

#include <cstdio>

#include "com/Com.h"

int main(int argc, char** argv)
{
    int failed = 0;
    for (int i = 1; i < argc; ++i) {
        void* lib = dlopen(argv[i], RTLD_NOW | RTLD_LOCAL);
        auto reg = lib ? reinterpret_cast<HRESULT (*)()>(dlsym(lib, "DllRegisterServer")) : nullptr;
        if (!reg || reg() != S_OK) {
            std::fprintf(stderr, "cannot register %s\n", argv[i]);
            ++failed;
        }
    }
    return failed;
}
