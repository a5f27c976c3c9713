// What the preview's peers of the test service share: registering a
// component library as its installer would, pumping the window queue, and
// the start-up of a peer (sample layout and English texts, controls, COM).
#pragma once

#include <dlfcn.h>

#include "FriendsPlugin/FriendsModule.h"
#include "Limner/Limner.h"
#include "com/Com.h"
#include "ui/Controls.h"
#include "win/Win.h"
#include "CorvaneBuildPaths.h"

namespace friendspreview {

inline bool RegisterLibrary(const char* library)
{
    void* lib = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    auto reg = lib ? reinterpret_cast<HRESULT (*)()>(dlsym(lib, "DllRegisterServer")) : nullptr;
    return reg && reg() == S_OK;
}

inline void PumpMessages()
{
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

template <class Body> int RunPeerProgram(Body body)
{
    HINSTANCE self = cordeline::ResourceModule();
    LimnerInit(CORDELINE_SAMPLE_DIR "/FriendsList.xml", CORDELINE_SAMPLE_DIR "/images/", self);
    LimnerStringTableInit(CORDELINE_SAMPLE_DIR "/friends_english.xml", self);
    GetTranslator(self)->SetLanguage("English");
    ui::RegisterControlClasses();
    CoInitialize(nullptr);
    const int result = body();
    CoUninitialize();
    return result;
}

} // namespace friendspreview
