// The set-up the plug-in's benchmarks and fuzz targets share: the
// configuration component's library registered (its own DllRegisterServer,
// as the program's registration would name the test program), the component
// model started and, when asked, the shared controls' classes, once per
// program and in a home of its own (CORVANE_HOME).
#pragma once

#include <dlfcn.h>

#include "com/Com.h"
#include "testsupport/TempFolder.h"
#include "ui/Controls.h"

namespace friendsharness {

// The library's DllRegisterServer answered S_OK; the library stays loaded.
inline bool RegisterLibrary(const char* file)
{
    void* lib = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    auto reg = lib ? reinterpret_cast<HRESULT (*)()>(dlsym(lib, "DllRegisterServer")) : nullptr;
    return reg && reg() == S_OK;
}

// The first call's arguments stand for the program.
inline bool ConfigReady(const char* library, const char* homeTag, bool controls)
{
    static testsupport::TempHome home(homeTag);
    static const bool ready = [&] {
        if (!RegisterLibrary(library) || FAILED(CoInitialize(nullptr))) return false;
        if (controls) ui::RegisterControlClasses();
        return true;
    }();
    return ready;
}

} // namespace friendsharness
