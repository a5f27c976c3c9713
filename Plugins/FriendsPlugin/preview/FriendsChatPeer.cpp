// friends-preview chat-peer --user NAME --router PORT --chat PORT [--invite FRIEND]
//                           [--say LINE]... [--expect TEXT]... [--seconds S]
// One client of the test service on 127.0.0.1 (its router at PORT, its chat
// server at the other PORT) with the friends window and the chat component,
// run without a person: it logs in as NAME; with --invite it opens a chat
// with FRIEND, else it takes the chat it is invited to (every message box
// answered Yes). Once the friend is in the chat it types each LINE ("/me
// ..." is an emote), one every 800 ms, and says every new line of the
// chat's log on standard output ("chat: ..."). It ends (0) when its lines
// are sent and every TEXT stood in the log; 1 when S seconds (30 unless
// given) passed first. It keeps to CORVANE_HOME as set.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Cenrick/ICoAppInfo.h"
#include "FriendsPlugin/DialogFriends.h"
#include "FriendsPlugin/DialogSimpleChat.h"
#include "FriendsPlugin/FriendsModule.h"
#include "FriendsPlugin/ProfileAccess.h"
#include "FriendsPlugin/preview/PeerSupport.h"
#include "Limner/Limner.h"
#include "client/CTqNet.h"
#include "com/Com.h"
#include "core/PathMapper.h"
#include "ui/Controls.h"
#include "win/WindowTree.h"
#include "CorvaneBuildPaths.h"

namespace friendspreview {

namespace {

struct ChatScript {
    std::string user, invite;
    std::vector<std::string> say, expect;
    int router = 0, chat = 0, seconds = 30;
};

void SayBox(HWND box, void*) { friendspreview::SayAndAnswerBox(box); }

int Run(const ChatScript& script)
{
    if (com::RegisterServerLibrary(CORDELINE_CENRICK) != S_OK || com::RegisterServerLibrary(CORDELINE_CHATTOCK) != S_OK) {
        std::fprintf(stderr, "friends-preview chat-peer: the components did not register\n");
        return 1;
    }
    if (!WritePeerProfile(script.user, script.router, script.chat)) {
        std::fprintf(stderr, "friends-preview chat-peer: the configuration component did not start\n");
        return 1;
    }
    CArray<ErrorInfoLogin, ErrorInfoLogin> errors;
    CString error;
    CTqNet* net = TqNetInstance();
    if (!net->Login(script.user.c_str(), "secret", errors, nullptr) || !net->ConnectToFriends(1, 0, error)) {
        std::fprintf(stderr, "friends-preview chat-peer: %s could not log in\n", script.user.c_str());
        return 1;
    }
    win::SetModalObserver(&SayBox, nullptr);
    HWND chat = nullptr; // a chat window deletes itself when it closes
    auto window = std::make_unique<cordeline::CDialogFriends>();
    if (!window->Create(cordeline::IDD_FRIENDS)) return 1;
    auto chatWindow = [&]() -> cordeline::CDialogSimpleChat* {
        for (int n : cordeline::ChatSessionTable::Get().Numbers())
            if (auto* c = static_cast<cordeline::CDialogSimpleChat*>(cordeline::ChatSessionTable::Get().Find(n)))
                return c;
        return nullptr;
    };
    if (!script.invite.empty() && !window->OpenChat({script.invite.c_str()})) return 1;
    const std::string friendName = script.invite;
    size_t said = 0, shown = 0;
    auto lastSay = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(script.seconds);
    while (std::chrono::steady_clock::now() < end) {
        win::DispatchWaiting();
        cordeline::PendingEvent head;
        for (int guard = 0; guard < 10 && window->Notices().PeekHead(head); ++guard) {
            window->OpenNextPendingEvent();
            win::DispatchWaiting();
        }
        cordeline::CDialogSimpleChat* c = chatWindow();
        if (c) chat = c->GetSafeHwnd();
        if (!c || !c->Session()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        const std::string log = c->LogText();
        const auto sayLog = [&shown](const std::string& text) {
            for (size_t feed; shown < text.size(); shown = feed + 1) {
                feed = std::min(text.find('\n', shown), text.size());
                std::printf("chat: %s\n", text.substr(shown, feed - shown).c_str());
            }
            std::fflush(stdout);
        };
        sayLog(log);
        cordeline::ChatSession* s = c->Session();
        const auto people = s->Participants();
        // The host waits for the friend's entry into the channel, a guest
        // for the host among the participants (its own join goes first).
        const bool friendIn =
            script.invite.empty()
                ? people.size() >= 2
                : log.find(c->Text("DialogSimpleChat.General.UserHasEnteredTheRoom", friendName.c_str())) !=
                      std::string::npos;
        const auto now = std::chrono::steady_clock::now();
        if (s->IsConnected() && friendIn && said < script.say.size() && now - lastSay >= std::chrono::milliseconds(800)) {
            SetWindowTextA(GetDlgItem(chat, cordeline::IDC_CHAT_INPUT), script.say[said].c_str());
            c->SendTyped();
            ++said;
            lastSay = now;
        }
        bool all = said == script.say.size();
        for (const std::string& e : script.expect) all = all && log.find(e) != std::string::npos;
        if (all) {
            sayLog(c->LogText()); // the own last line too
            // A moment for the friend to read the last line; the chat window
            // closes with its parent.
            return EndPeer(window, net, 1000);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return PeerTimedOut("chat-peer", script.user);
}

} // namespace

int RunChatPeer(int argc, char** argv)
{
    ChatScript s;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        const bool one = i + 1 < argc;
        if (a == "--user" && one) s.user = argv[++i];
        else if (a == "--router" && one) s.router = std::atoi(argv[++i]);
        else if (a == "--chat" && one) s.chat = std::atoi(argv[++i]);
        else if (a == "--invite" && one) s.invite = argv[++i];
        else if (a == "--say" && one) s.say.push_back(argv[++i]);
        else if (a == "--expect" && one) s.expect.push_back(argv[++i]);
        else if (a == "--seconds" && one) s.seconds = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr, "usage: %s chat-peer --user NAME --router PORT --chat PORT [--invite FRIEND] "
                                 "[--say LINE]... [--expect TEXT]... [--seconds S]\n",
                         argv[0]);
            return 2;
        }
    }
    if (s.user.empty() || s.router <= 0 || s.chat <= 0) {
        std::fprintf(stderr, "usage: %s chat-peer --user NAME --router PORT --chat PORT ...\n", argv[0]);
        return 2;
    }
    return RunPeerProgram([&] { return Run(s); });
}

} // namespace friendspreview
