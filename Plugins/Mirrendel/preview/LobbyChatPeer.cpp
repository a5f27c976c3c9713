// lobby-chat-peer --user NAME --router PORT --chat PORT [--after TEXT] [--say LINE]...
//                 [--repeat] [--expect TEXT]... [--seconds S] [--nick-from-service]
// One lobby client of the test service on 127.0.0.1 (its router at PORT, its
// chat server at the other PORT), run without a person: it logs in as NAME,
// enters Kelvra's lobby and chats in the lobby's channel through the room
// chat panel and the chat component. Once TEXT stood in the lobby view (at
// once without --after) it types each LINE ("/me ..." is an emote), one a
// second; with --repeat the first line goes again every second until every
// expected text stood there (a line sent before the friend is in the channel
// reaches nobody). Every new line of the view is said on standard output
// ("chat: ..."). It ends (0) when its lines are sent and every TEXT stood in
// the view; 1 when S seconds (30 unless given) passed first. It keeps to
// CORVANE_HOME as set. With --nick-from-service it learns its chat nickname
// as the client does: the panel opens before it is known, and it comes with
// the service's answer to the own player information.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <strings.h>
#include <thread>
#include <vector>

#include "Cenrick/ICoAppInfo.h"
#include "Limner/VoControls.h"
#include "Mirrendel/DialogChat.h"
#include "Mirrendel/DialogLobby.h"
#include "Mirrendel/MirrendelModule.h"
#include "Ossary/CObserverEx.h"
#include "Ossary/OssaryModule.h"
#include "Ossary/Messages.h"
#include "client/CTqNet.h"
#include "com/Com.h"
#include "core/PathMapper.h"
#include "win/Win.h"
#include "CorvaneBuildPaths.h"
#include "LobbyPeerProfile.h"

namespace {

constexpr long kLobby = 100, kLobbyServer = 7;

struct Script {
    std::string user, after;
    std::vector<std::string> say, expect;
    int router = 0, chat = 0, seconds = 30;
    bool repeat = false, nickFromService = false;
};

// The client's main window's part (CDialogMain::OnPlayerInfo): the own
// player information names the chat nickname.
LRESULT PlayerInfoProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m != OssaryWindowMessage()) return DefWindowProcA(h, m, w, l);
    std::unique_ptr<CMessage> message(reinterpret_cast<CMessage*>(l));
    auto* info = dynamic_cast<CMessageTqNetInPlayerInfo*>(message.get());
    if (w != 21 || !info) return 0;
    ICoAppInfo* app = nullptr;
    if (FAILED(CoCreateInstance(CLSID_CoAppInfo, nullptr, CLSCTX_INPROC_SERVER, IID_ICoAppInfo,
                                reinterpret_cast<void**>(&app))))
        return 0;
    BSTR user = nullptr;
    const std::string own = SUCCEEDED(app->GetCurrentUser(&user)) ? lobbypeer::Text(user) : std::string();
    if (strcasecmp(own.c_str(), CString(info->GetAlias()).GetString()) == 0) {
        BSTR nick = com::AllocBstrFromAnsi(CString(info->GetIRCNick()));
        app->SetCurrentIRCNick(nick);
        SysFreeString(nick);
    }
    app->Release();
    return 0;
}

int Run(const Script& s)
{
    if (!lobbypeer::StartComponents("lobby-chat-peer")) return 1;
    if (!lobbypeer::WriteProfile(s.user, s.router, s.chat, {}, {}, !s.nickFromService)) {
        std::fprintf(stderr, "lobby-chat-peer: the configuration component did not start\n");
        return 1;
    }
    CArray<ErrorInfoLogin, ErrorInfoLogin> errors;
    CString error;
    CTqNet* net = TqNetInstance();
    // The test service's sample users log in with "loopback" (any other name with anything).
    if (!net->Login(s.user.c_str(), "loopback", errors, nullptr) ||
        !net->ConnectToLobbySession("KELVRA", error, nullptr)) {
        std::fprintf(stderr, "lobby-chat-peer: %s could not log in or reach the lobby: %s\n", s.user.c_str(),
                     error.GetString());
        return 1;
    }
    HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 420, 300, nullptr, nullptr, nullptr,
                                  nullptr);
    VoControl host;
    host.Attach(parent);
    auto chat = std::make_unique<CDialogChat>(&host);
    chat->SetOwnName(s.user);
    chat->SetGameKey("KELVRA");
    chat->SetSleepHandling(false);
    if (!chat->Create(IDD_LOBBY_CHAT, &host)) return 1;
    HWND main = nullptr;
    CObserverEx mainObserver;
    if (s.nickFromService) {
        main = CreateHeadlessWindow(PlayerInfoProc);
        mainObserver.AttachToSubject(net, main);
        net->NetSendMessage(CMessageTqNetOutLoginPlayerInfo(s.user.c_str()));
    }
    // The loopback service's one lobby (100) on its lobby server (7).
    auto joinAgain = std::chrono::steady_clock::now();
    const auto finish = [&](int code) {
        chat->DestroyWindow();
        chat.reset();
        if (main) {
            mainObserver.DetachFromSubject(net);
            DestroyWindow(main);
        }
        DestroyWindow(parent);
        net->ReleaseItf();
        return code;
    };
    size_t said = 0, shown = 0;
    int repeats = 0;
    auto last = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(s.seconds);
    const auto sayView = [&shown](const std::string& text) {
        for (size_t feed; shown < text.size(); shown = feed + 1) {
            feed = std::min(text.find('\n', shown), text.size());
            std::printf("chat: %s\n", text.substr(shown, feed - shown).c_str());
        }
        std::fflush(stdout);
    };
    while (std::chrono::steady_clock::now() < end) {
        win::DispatchWaiting();
        const std::string view = chat->ViewText(false);
        sayView(view);
        bool all = true;
        for (const std::string& e : s.expect) all = all && view.find(e) != std::string::npos;
        const bool go = chat->Connected() && chat->LobbyGroup() != 0 &&
                        (s.after.empty() || view.find(s.after) != std::string::npos);
        const auto now = std::chrono::steady_clock::now();
        // The lobby's server is named by a record that follows the lobby
        // login: a join before it is refused by the client, so it is asked
        // again until the panel is in the lobby.
        if (!chat->LobbyGroup() && now >= joinAgain) {
            joinAgain = now + std::chrono::milliseconds(500);
            net->NetSendMessage(CMessageTqNetOutJoinLobby(kLobby, "", 0x180, kLobbyServer));
        }
        if (go && now - last >= std::chrono::seconds(1)) {
            if (said < s.say.size()) {
                chat->SetInputText(s.say[said++]);
                chat->SendInput();
                last = now;
            } else if (s.repeat && !all && !s.say.empty() && ++repeats < 30) {
                chat->SetInputText(s.say.front());
                chat->SendInput();
                last = now;
            }
        }
        if (all && said == s.say.size()) {
            sayView(chat->ViewText(false)); // the own last line too
            lobbypeer::SayDoneAndLinger();
            return finish(0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::fprintf(stderr, "lobby-chat-peer: %s timed out\n", s.user.c_str());
    return finish(1);
}

} // namespace

int main(int argc, char** argv)
{
    Script s;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool one = i + 1 < argc;
        if (a == "--user" && one) s.user = argv[++i];
        else if (a == "--router" && one) s.router = std::atoi(argv[++i]);
        else if (a == "--chat" && one) s.chat = std::atoi(argv[++i]);
        else if (a == "--after" && one) s.after = argv[++i];
        else if (a == "--say" && one) s.say.push_back(argv[++i]);
        else if (a == "--expect" && one) s.expect.push_back(argv[++i]);
        else if (a == "--seconds" && one) s.seconds = std::atoi(argv[++i]);
        else if (a == "--repeat") s.repeat = true;
        else if (a == "--nick-from-service") s.nickFromService = true;
        else {
            std::fprintf(stderr, "usage: %s --user NAME --router PORT --chat PORT [--after TEXT] [--say LINE]... "
                                 "[--repeat] [--expect TEXT]... [--seconds S] [--nick-from-service]\n",
                         argv[0]);
            return 2;
        }
    }
    if (s.user.empty() || s.router <= 0 || s.chat <= 0) {
        std::fprintf(stderr, "usage: %s --user NAME --router PORT --chat PORT ...\n", argv[0]);
        return 2;
    }
    CoInitialize(nullptr);
    const int result = Run(s);
    CoUninitialize();
    return result;
}
