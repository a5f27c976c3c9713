// friends-preview chat-peer --user NAME --router PORT --chat PORT [--invite FRIEND]
//                           [--say LINE]... [--expect TEXT]... [--lines N]
//                           [--alone --channel ID --password PW] [--seconds S]
// One client of the test service on 127.0.0.1 (its router at PORT, its chat
// server at the other PORT) with the friends window and the chat component,
// run without a person: it logs in as NAME; with --invite it opens a chat
// with FRIEND, else it takes the chat it is invited to (every message box
// answered Yes). Once the friend is in the chat it types each LINE ("/me
// ..." is an emote), one every 800 ms, and says every new line of the
// chat's log on standard output ("chat: ..."). It ends (0) when its lines
// are sent and every TEXT stood in the log; 1 when S seconds (30 unless
// given) passed first. It keeps to CORVANE_HOME as set.
// --lines N (the chat-line benchmark): N lines "line I T" are typed, one
// every 760 ms (just past the window's 750 ms, so none waits for its
// timer), T being CLOCK_MONOTONIC in ns when the line was typed; each is
// said ("sent: line I T") and every log line is said with the time it was
// first seen ("chat@NS: ..."); it ends when its N lines went and N of the
// friend's came. --alone does the same with the chat component alone (no
// friends window, no invitation): a plain window of its own joins channel ID
// with password PW and sends and takes the lines through the component.
#include <time.h>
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
#include "Chattock/ICoIrc.h"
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
    int lines = 0; // stamped lines to send, and to take from the friend
    bool alone = false;
    long channel = 0;
    std::string password;
};

void SayBox(HWND box, void*) { friendspreview::SayAndAnswerBox(box); }

// The benchmark's lines: spaced just past the window's 750 ms.
constexpr auto kStampedSpacing = std::chrono::milliseconds(760);

long long MonotonicNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// The next stamped line, said as sent (the caller sends it at once).
std::string StampedLine(size_t index)
{
    const std::string line = "line " + std::to_string(index) + " " + std::to_string(MonotonicNs());
    std::printf("sent: %s\n", line.c_str());
    return line;
}

// A shown line: "chat@NS: TEXT".
void SayStamped(const std::string& text)
{
    std::printf("chat@%lld: %s\n", MonotonicNs(), text.c_str());
}

bool IsFriendsStampedLine(const std::string& shown, const std::string& own)
{
    return shown.find("] line ") != std::string::npos && shown.rfind("[" + own + "]", 0) != 0;
}

// The chat component alone: the component's events in a plain window.
struct AloneChat {
    ICoIrc* irc = nullptr;
    HWND window = nullptr;
    long channel = 0;
    std::string password;
    std::vector<std::string> entered; // nicknames, the own first
    int heard = 0;
};
AloneChat* g_alone = nullptr;

LRESULT AloneProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    AloneChat* a = g_alone;
    switch (m) {
    case cordeline::WM_CHAT_WELCOME: {
        BSTR pw = com::AllocBstrFromAnsi(a->password.c_str());
        a->irc->JoinChannel(h, a->channel, pw, nullptr);
        SysFreeString(pw);
        return 0;
    }
    case cordeline::WM_CHAT_PUBLIC: {
        std::unique_ptr<IrcChatMessage> line(reinterpret_cast<IrcChatMessage*>(wp));
        if (line && line->group == a->channel) {
            SayStamped("[" + line->senderNick + "] " + line->text);
            if (line->text.rfind("line ", 0) == 0) ++a->heard;
        }
        return 0;
    }
    case cordeline::WM_CHAT_ENTERED:
    case cordeline::WM_CHAT_LEFT: {
        std::unique_ptr<char[]> nick(reinterpret_cast<char*>(wp));
        if (nick && m == cordeline::WM_CHAT_ENTERED && lp == a->channel) a->entered.emplace_back(nick.get());
        return 0;
    }
    case cordeline::WM_CHAT_ERROR: {
        std::unique_ptr<IrcErrorNotice> e(reinterpret_cast<IrcErrorNotice*>(wp));
        std::fprintf(stderr, "friends-preview chat-peer: chat error %s\n", e ? e->text.c_str() : "");
        return 0;
    }
    default: return DefWindowProcA(h, m, wp, lp);
    }
}

int RunAlone(const ChatScript& script, CTqNet* net)
{
    AloneChat a;
    a.channel = script.channel;
    a.password = script.password;
    g_alone = &a;
    if (FAILED(CoCreateInstance(CLSID_CoIrc, nullptr, CLSCTX_ALL, IID_ICoIrc, reinterpret_cast<void**>(&a.irc))) ||
        !a.irc)
        return 1;
    a.irc->Initialize();
    WNDCLASSEXA wc{};
    wc.lpfnWndProc = &AloneProc;
    wc.lpszClassName = "FriendsPreviewAloneChat";
    RegisterClassExA(&wc);
    a.window = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    a.irc->Fix_OnError(a.window, cordeline::WM_CHAT_ERROR);
    a.irc->Fix_Welcome(a.window, cordeline::WM_CHAT_WELCOME);
    a.irc->Fix_PublicMessage(a.window, cordeline::WM_CHAT_PUBLIC);
    a.irc->Fix_PlayerJoinChannel(a.window, cordeline::WM_CHAT_ENTERED);
    a.irc->Fix_PlayerLeaveChannel(a.window, cordeline::WM_CHAT_LEFT);
    a.irc->ConnectToIrc(a.window, 1);
    size_t said = 0;
    auto lastSay = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(script.seconds);
    int code = 1;
    while (std::chrono::steady_clock::now() < end) {
        win::DispatchWaiting();
        // The first in the channel hears the friend's entry; the second
        // hears the first one's first line.
        const bool friendIn = a.entered.size() >= 2 || a.heard > 0;
        const auto now = std::chrono::steady_clock::now();
        if (friendIn && said < size_t(script.lines) && now - lastSay >= kStampedSpacing) {
            BSTR text = com::AllocBstrFromAnsi(StampedLine(said).c_str());
            a.irc->SendMessageA(a.window, a.channel, text);
            SysFreeString(text);
            std::fflush(stdout);
            ++said;
            lastSay = now;
        }
        if (said == size_t(script.lines) && a.heard >= script.lines) {
            code = 0;
            std::printf("done\n");
            break;
        }
        WaitMessageTimeout(5);
    }
    std::fflush(stdout);
    // A moment for the friend's last line to leave.
    for (int waited = 0; waited < 1000; waited += 10) {
        win::DispatchWaiting();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    a.irc->LeaveChannel(a.window, a.channel);
    a.irc->DisconnectFromIrc(a.window);
    win::DispatchWaiting();
    a.irc->Release();
    DestroyWindow(a.window);
    g_alone = nullptr;
    net->ReleaseItf();
    if (code != 0) return PeerTimedOut("chat-peer", script.user);
    return 0;
}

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
    // The test service's sample users log in with "loopback" (any other name with anything).
    if (!net->Login(script.user.c_str(), "loopback", errors, nullptr) || !net->ConnectToFriends(1, 0, error)) {
        std::fprintf(stderr, "friends-preview chat-peer: %s could not log in\n", script.user.c_str());
        return 1;
    }
    if (script.alone) return RunAlone(script, net);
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
    int heard = 0; // the friend's stamped lines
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
        const auto sayLog = [&](const std::string& text) {
            for (size_t feed; shown < text.size(); shown = feed + 1) {
                feed = std::min(text.find('\n', shown), text.size());
                const std::string one = text.substr(shown, feed - shown);
                if (script.lines == 0) {
                    std::printf("chat: %s\n", one.c_str());
                    continue;
                }
                SayStamped(one);
                if (IsFriendsStampedLine(one, script.user)) ++heard;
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
        const size_t toSay = script.lines > 0 ? size_t(script.lines) : script.say.size();
        const auto spacing = script.lines > 0 ? kStampedSpacing : std::chrono::milliseconds(800);
        if (s->IsConnected() && friendIn && said < toSay && now - lastSay >= spacing) {
            const std::string line = script.lines > 0 ? StampedLine(said) : script.say[said];
            SetWindowTextA(GetDlgItem(chat, cordeline::IDC_CHAT_INPUT), line.c_str());
            c->SendTyped();
            ++said;
            lastSay = now;
        }
        bool all = said == toSay && heard >= script.lines;
        for (const std::string& e : script.expect) all = all && log.find(e) != std::string::npos;
        if (all) {
            sayLog(c->LogText()); // the own last line too
            // A moment for the friend to read the last line; the chat window
            // closes with its parent.
            return EndPeer(window, net, 1000);
        }
        WaitMessageTimeout(5); // woken by the component's posted line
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
        else if (a == "--lines" && one) s.lines = std::atoi(argv[++i]);
        else if (a == "--alone") s.alone = true;
        else if (a == "--channel" && one) s.channel = std::atol(argv[++i]);
        else if (a == "--password" && one) s.password = argv[++i];
        else {
            std::fprintf(stderr, "usage: %s chat-peer --user NAME --router PORT --chat PORT [--invite FRIEND] "
                                 "[--say LINE]... [--expect TEXT]... [--lines N] [--alone --channel ID --password PW] "
                                 "[--seconds S]\n",
                         argv[0]);
            return 2;
        }
    }
    if (s.user.empty() || s.router <= 0 || s.chat <= 0 || s.lines < 0 ||
        (s.alone && (s.lines == 0 || s.channel <= 0 || s.password.empty()))) {
        std::fprintf(stderr, "usage: %s chat-peer --user NAME --router PORT --chat PORT ...\n", argv[0]);
        return 2;
    }
    return RunPeerProgram([&] { return Run(s); });
}

} // namespace friendspreview
