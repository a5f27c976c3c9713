// The start-up of the preview's peers of the test service: the sample
// layout and English texts, the controls, COM.
#pragma once

#include "FriendsPlugin/FriendsModule.h"
#include "Limner/Limner.h"
#include "com/Com.h"
#include "ui/Controls.h"
#include "win/Win.h"
#include "CorvaneBuildPaths.h"

namespace friendspreview {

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
