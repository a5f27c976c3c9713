// What the preview's peers of the test service share: the start-up (the
// sample layout and English texts, the controls, COM) and the two ends.
#pragma once

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "FriendsPlugin/DialogFriends.h"
#include "FriendsPlugin/ProfileAccess.h"
#include "Mirrendel/preview/ServiceProfile.h"
#include "FriendsPlugin/FriendsModule.h"
#include "Limner/Limner.h"
#include "com/Com.h"
#include "ui/Controls.h"
#include "client/CTqNet.h"
#include "win/Win.h"
#include "win/WindowTree.h"
#include "CorvaneBuildPaths.h"

namespace friendspreview {

// A box: said on standard output ("box: TEXT") and answered Yes (or OK: a
// file box takes its proposal); its text.
inline std::string SayAndAnswerBox(HWND box)
{
    const std::string text = ui::AnswerMessageBox(box, IDYES);
    std::printf("box: %s\n", text.c_str());
    std::fflush(stdout);
    return text;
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
    // Every path out, the time-outs too, stops the listeners before exit.
    if (CTqNet* net = CTqNet::Current()) net->ReleaseItf();
    CoUninitialize();
    return result;
}

// The profile as the components read it, with the folder of the
// plug-in's queue made; false when the configuration component did not start.
inline bool WritePeerProfile(const std::string& name, int router, int chat)
{
    return lobbypeer::WriteProfile(name, router, chat, {}, {"Core\\q"});
}

// Done: "done" said, ms of the queue served for what is still on its way
// out, the friends window closed, the message boxes' observer gone and the
// facade let go; 0.
inline int EndPeer(std::unique_ptr<cordeline::CDialogFriends>& window, CTqNet* net, int ms)
{
    std::printf("done\n");
    std::fflush(stdout);
    for (int waited = 0; waited < ms; waited += 10) {
        win::DispatchWaiting();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    window->DestroyWindow();
    window.reset();
    win::SetModalObserver(nullptr, nullptr);
    net->ReleaseItf();
    return 0;
}

// Out of time: said on standard error; 1.
inline int PeerTimedOut(const char* mode, const std::string& user)
{
    std::fprintf(stderr, "friends-preview %s: %s timed out\n", mode, user.c_str());
    win::SetModalObserver(nullptr, nullptr);
    return 1;
}

} // namespace friendspreview
