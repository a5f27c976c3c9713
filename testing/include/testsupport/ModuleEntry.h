// Calling an entry point in a component module's own file. A module's tests
// link its objects (the module exports its entry points only), so a
// registration made by the linked copy would name the test program, which the
// component model cannot load: the tests that register a module and then
// create its classes by their ids call the file's DllRegisterServer instead.
// The file stays loaded for the rest of the program.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>

namespace testsupport {

inline int32_t CallModuleEntry(const char* file, const char* name)
{
    void* module = dlopen(file, RTLD_NOW);
    if (!module) {
        ADD_FAILURE() << "cannot load " << file << ": " << dlerror();
        return -1;
    }
    auto entry = reinterpret_cast<int32_t (*)()>(dlsym(module, name));
    if (!entry) {
        ADD_FAILURE() << file << " has no " << name;
        return -1;
    }
    return entry();
}

} // namespace testsupport
