// friends-preview --page FRIEND | --file FRIEND | --chat FRIEND
//                 [--user NAME] [--router PORT] [--chat-port PORT] [--seconds S]
// One client of the test service for a person: it logs in as NAME (alice
// unless given) on 127.0.0.1 (the router at PORT, 47000 unless given; the
// chat server at the chat port, 6667 unless given), shows the friends window
// with FRIEND on its list and opens the send-page, send-file or chat window
// for him. What arrives opens as it would in the client (a page, an offer, a
// chat request). A second one run as the friend answers, so a person pages,
// sends a file and chats between two windows. It ends when the friends
// window is closed, or after S seconds when given (then 0); headless, the
// message boxes take their default buttons.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "Cenrick/ICoAppInfo.h"
#include "FriendsPlugin/DialogFriends.h"
#include "FriendsPlugin/DialogFiles.h"
#include "FriendsPlugin/DialogPages.h"
#include "FriendsPlugin/DialogSimpleChat.h"
#include "FriendsPlugin/ProfileAccess.h"
#include "FriendsPlugin/preview/PeerSupport.h"
#include "Ossary/Messages.h"
#include "core/PathMapper.h"
#include "ui/Display.h"

namespace friendspreview {

namespace {

struct PersonScript {
    std::string user = "alice", friendName, window;
    int router = 47000, chat = 6667, seconds = 0;
};

int Run(const PersonScript& script)
{
    for (const char* library : {CORDELINE_CENRICK, CORDELINE_CARRISK, CORDELINE_CHATTOCK})
        if (com::RegisterServerLibrary(library) != S_OK) {
            std::fprintf(stderr, "friends-preview: the components did not register\n");
            return 1;
        }
    if (!WritePeerProfile(script.user, script.router, script.chat)) {
        std::fprintf(stderr, "friends-preview: the configuration component did not start\n");
        return 1;
    }
    const bool shown = ui::StartDisplay();
    if (!shown) ui::AnswerMessageBoxesHeadless(true);
    CArray<ErrorInfoLogin, ErrorInfoLogin> errors;
    CString error;
    CTqNet* net = TqNetInstance();
    // The test service's sample users log in with "loopback" (any other name with anything).
    if (!net->Login(script.user.c_str(), "loopback", errors, nullptr) || !net->ConnectToFriends(1, 0, error)) {
        std::fprintf(stderr, "friends-preview: %s could not log in on port %d\n", script.user.c_str(), script.router);
        return 1;
    }
    auto window = std::make_unique<cordeline::CDialogFriends>();
    if (!window->Create(cordeline::IDD_FRIENDS)) return 1;
    ShowWindow(window->GetSafeHwnd(), SW_SHOW);
    // The test service keeps no friends lists: the friend is put on ours.
    if (!window->FindFriendItem(script.friendName.c_str()))
        window->OnObserverUpdate(36, new CMessageTqNetInUpdateFriend(script.friendName.c_str(), 1, "Friends", 0, 3));
    win::DispatchWaiting();
    const CString name(script.friendName.c_str());
    CWnd* opened = nullptr;
    if (script.window == "page") opened = window->OpenSendPage({name});
    else if (script.window == "file") opened = window->OpenSendFile(name);
    else opened = window->OpenChat({name});
    if (!opened) {
        std::fprintf(stderr, "friends-preview: the %s window did not open\n", script.window.c_str());
        return 1;
    }
    std::printf("%s: the %s window for %s is open\n", script.user.c_str(), script.window.c_str(),
                script.friendName.c_str());
    std::fflush(stdout);
    const HWND friends = window->GetSafeHwnd();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(script.seconds);
    while (IsWindow(friends) && (script.seconds == 0 || std::chrono::steady_clock::now() < end)) {
        if (shown) ui::PumpDisplay();
        win::DispatchWaiting();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (IsWindow(friends)) return EndPeer(window, net, 100);
    window.reset(); // closed by the person
    net->ReleaseItf();
    return 0;
}

} // namespace

int RunPerson(int argc, char** argv)
{
    PersonScript s;
    bool bad = false;
    for (int i = 1; i < argc && !bad; ++i) {
        const std::string a = argv[i];
        const bool one = i + 1 < argc;
        if ((a == "--page" || a == "--file" || a == "--chat") && one && s.window.empty()) {
            s.window = a.substr(2);
            s.friendName = argv[++i];
        } else if (a == "--user" && one) s.user = argv[++i];
        else if (a == "--router" && one) s.router = std::atoi(argv[++i]);
        else if (a == "--chat-port" && one) s.chat = std::atoi(argv[++i]);
        else if (a == "--seconds" && one) s.seconds = std::atoi(argv[++i]);
        else bad = true;
    }
    if (bad || s.window.empty() || s.friendName.empty() || s.user.empty() || s.router <= 0 || s.chat <= 0) {
        std::fprintf(stderr, "usage: %s --page|--file|--chat FRIEND [--user NAME] [--router PORT] [--chat-port PORT] "
                             "[--seconds S]\n",
                     argv[0]);
        return 2;
    }
    return RunPeerProgram([&] { return Run(s); });
}

} // namespace friendspreview
