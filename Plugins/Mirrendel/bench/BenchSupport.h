// What the lobby's benchmarks share: registering a component server by its
// library, as the program's installer does.
#pragma once

#include <dlfcn.h>

#include "com/Com.h"

namespace {

inline bool Register(const char* path)
{
    void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    auto reg = lib ? reinterpret_cast<HRESULT (*)()>(dlsym(lib, "DllRegisterServer")) : nullptr;
    return reg && reg() == S_OK;
}

} // namespace
