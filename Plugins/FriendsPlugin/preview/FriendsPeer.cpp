// friends-preview peer --user NAME --router PORT [--port BASE] [--page FRIEND TEXT]
//                      [--reply TEXT] [--file FRIEND PATH] [--files N] [--seconds S]
//                      [--by-window] [--tips]
// One client of the service on 127.0.0.1:PORT (the test service's router)
// with the friends window, run without a person: it logs in as NAME, pages
// FRIEND, answers every page it opens with TEXT, sends FRIEND the file,
// takes the files offered to it (into its download folder), and says every
// message box on standard output ("box: ...", answered Yes), every page it
// reads ("page from NAME: TEXT") and the progress of what it receives
// ("received N of M"). It ends (0) when it has done what it was given: its
// page answered, its file delivered, N files received; 1 when S seconds
// (30 unless given) passed first. It keeps to CORVANE_HOME as set.
// With --by-window it works the friends window as a person does: the friend
// it pages or sends to is on its list, the page goes out through the friend
// menu's command, the file is dropped on the friend's row, and what arrives
// is opened from the tray icon.
// With --tips it says every change of its tray icon's tip ("tip: TEXT"),
// looking every millisecond, opens what arrives and runs until S seconds
// passed or its standard input closes (the tray-tip benchmark).
#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Cenrick/ICoAppInfo.h"
#include "Cenrick/ICoExtendedConfig.h"
#include "FriendsPlugin/DialogFiles.h"
#include "FriendsPlugin/DialogFriends.h"
#include "FriendsPlugin/DialogPages.h"
#include "FriendsPlugin/FriendsModule.h"
#include "FriendsPlugin/ProfileAccess.h"
#include "FriendsPlugin/preview/PeerSupport.h"
#include "Limner/Limner.h"
#include "Ossary/Messages.h"
#include "client/CTqNet.h"
#include "shell/DropFiles.h"
#include "com/Com.h"
#include "core/PathMapper.h"
#include "ui/Controls.h"
#include "win/WindowTree.h"
#include "CorvaneBuildPaths.h"

namespace friendspreview {

namespace {

struct PeerScript {
    std::string user, friendToPage, pageText, reply, friendForFile, file;
    int router = 0, port = 0, files = 0, seconds = 30;
    bool byWindow = false, tips = false;
};

bool g_delivered = false;
int g_received = 0;

// Every message box: said, and answered Yes (or OK).
void AnswerBox(HWND box, void*)
{
    const std::string text = friendspreview::SayAndAnswerBox(box);
    auto* texts = GetTranslator(cordeline::ResourceModule());
    if (texts->Lookup("DialogSendFile.FileDone") == text.c_str()) g_delivered = true;
    if (texts->Lookup("DialogReceiveFile.FileDone") == text.c_str()) ++g_received;
}

bool Register(const char* library)
{
    void* lib = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    auto reg = lib ? reinterpret_cast<HRESULT (*)()>(dlsym(lib, "DllRegisterServer")) : nullptr;
    return reg && reg() == S_OK;
}

// The longest the loop waits for a message before it looks around again.
constexpr DWORD kLoopWaitMs = 20;

// Dispatches what is queued; `each` runs after every message (the tray tip
// is told the moment a message changed it, not after the messages behind).
void Pump(const std::function<void()>& each = {})
{
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
        if (each) each();
    }
}

int Run(const PeerScript& script)
{
    if (!Register(CORDELINE_CENRICK) || !Register(CORDELINE_CARRISK)) {
        std::fprintf(stderr, "friends-preview peer: the components did not register\n");
        return 1;
    }
    ICoAppInfo* app = nullptr;
    ICoExtendedConfig* config = nullptr;
    if (!cordeline::MakeComponent(CLSID_CoAppInfo, IID_ICoAppInfo, &app) ||
        !cordeline::MakeComponent(CLSID_CoExtendedConfig, IID_ICoExtendedConfig, &config)) {
        std::fprintf(stderr, "friends-preview peer: the configuration component did not start\n");
        return 1;
    }
    cordeline::ProfileBstr user(script.user.c_str()), ip("127.0.0.1");
    app->SetCurrentUser(user.b);
    app->SetCurrentRealIP(ip.b);
    BSTR b = nullptr;
    HRESULT hr = app->GetAppUserProfilePath(&b);
    const std::string folder = cordeline::TakeBstr(hr, b).GetString();
    b = nullptr;
    hr = app->GetCurrentUserConfigFile(&b);
    const CString profile = cordeline::TakeBstr(hr, b);
    if (script.port) cordeline::WriteConfigLong(config, profile, "Profile", "FileTransferPort", script.port);
    // The tray icon (with its tip) beside the taskbar's.
    if (script.tips) cordeline::WriteConfigLong(config, profile, "Profile", "DisplayWhere", 2);
    const std::string ini = core::ToHostPath((folder + "Core\\Tq.ini").c_str());
    std::filesystem::create_directories(std::filesystem::path(ini).parent_path());
    std::ofstream(ini, std::ios::binary | std::ios::trunc)
        << "[Servers]\r\nRouterIP0=127.0.0.1\r\nRouterPort0=" << script.router << "\r\n";
    std::filesystem::create_directories(core::ToHostPath((folder + "Core\\q").c_str()));
    config->Release();
    app->Release();

    CArray<ErrorInfoLogin, ErrorInfoLogin> errors;
    CString error;
    CTqNet* net = TqNetInstance();
    // The test service's sample users log in with "loopback" (any other name with anything).
    if (!net->Login(script.user.c_str(), "loopback", errors, nullptr) || !net->ConnectToFriends(1, 0, error)) {
        std::fprintf(stderr, "friends-preview peer: %s could not log in\n", script.user.c_str());
        return 1;
    }
    win::SetModalObserver(&AnswerBox, nullptr);
    // The file windows by handle: a window deletes itself when it closes.
    std::vector<HWND> fileWindows;
    std::vector<cordeline::CFileWindow*> opened; // made, handles not taken yet
    auto takeHandles = [&] {
        for (cordeline::CFileWindow* f : opened)
            if (f->GetSafeHwnd()) fileWindows.push_back(f->GetSafeHwnd());
        opened.clear();
    };
    int lastState = -1;
    auto window = std::make_unique<cordeline::CDialogFriends>();
    cordeline::CDialogSendPage* madePage = nullptr;
    cordeline::CDialogSendFile* madeFile = nullptr;
    window->SetWindowHook([&](CWnd& w) {
        if (auto* p = dynamic_cast<cordeline::CDialogSendPage*>(&w)) madePage = p;
        if (auto* f = dynamic_cast<cordeline::CDialogSendFile*>(&w)) madeFile = f;
        if (auto* f = dynamic_cast<cordeline::CFileWindow*>(&w)) opened.push_back(f);
        if (auto* f = dynamic_cast<cordeline::CFileWindow*>(&w))
            f->SetSender([](const CMessage& m) {
                std::printf("sent peer message %d\n", m.GetMessageType());
                std::fflush(stdout);
                TqNetInstance()->NetSendMessage(m);
            });
    });
    if (!window->Create(cordeline::IDD_FRIENDS)) return 1;
    ShowWindow(window->GetSafeHwnd(), SW_SHOW);
    // The friends this peer works with are on its list (the test service keeps none).
    for (const std::string& f : {script.friendToPage, script.friendForFile})
        if (script.byWindow && !f.empty() && !window->FindFriendItem(f.c_str()))
            window->OnObserverUpdate(36, new CMessageTqNetInUpdateFriend(f.c_str(), 1, "Friends", 0, 3));
    Pump();
    if (!script.friendToPage.empty()) {
        cordeline::CDialogSendPage* page = nullptr;
        if (script.byWindow) {
            window->Tree().SelectItem(window->FindFriendItem(script.friendToPage.c_str()));
            SendMessageA(window->GetSafeHwnd(), WM_COMMAND, cordeline::kCmdFriendSendPage, 0);
            page = madePage;
        } else {
            page = window->OpenSendPage({script.friendToPage.c_str()});
        }
        if (!page) return 1;
        SetWindowTextA(GetDlgItem(page->GetSafeHwnd(), cordeline::IDC_SP_TEXT), script.pageText.c_str());
        page->Send();
    }
    bool answered = script.friendToPage.empty(), fileSent = script.file.empty();
    uint32_t lastDone = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(script.seconds);
    CString lastTip;
    const auto tellTip = [&] {
        if (window->TrayTip() == lastTip) return;
        lastTip = window->TrayTip();
        std::printf("tip: %s\n", lastTip.GetString());
        std::fflush(stdout);
    };
    while (std::chrono::steady_clock::now() < end) {
        if (script.tips) Pump(tellTip);
        else Pump();
        if (script.tips) {
            pollfd in{0, POLLIN, 0};
            char c;
            if (poll(&in, 1, 0) == 1 && read(0, &c, 1) <= 0) return EndPeer(window, net, 0);
        }
        // Every page and offer waiting is opened; pages are read and answered.
        cordeline::PendingEvent head;
        for (int guard = 0; guard < 50 && window->Notices().PeekHead(head); ++guard) {
            if (script.byWindow) SendMessageA(window->GetSafeHwnd(), cordeline::WM_APP_TRAY, 0, WM_LBUTTONDBLCLK);
            else window->OpenNextPendingEvent();
            takeHandles();
            if (cordeline::CDialogReceivePage* r = window->ReceivePageOf(head.name)) {
                std::printf("page from %s: %s\n", r->Sender().GetString(), r->PageText().GetString());
                std::fflush(stdout);
                if (r->Sender().GetString() == script.friendToPage) answered = true;
                if (!script.reply.empty()) {
                    cordeline::CDialogSendPage* reply = r->Reply();
                    if (reply) {
                        SetWindowTextA(GetDlgItem(reply->GetSafeHwnd(), cordeline::IDC_SP_TEXT), script.reply.c_str());
                        reply->Send();
                    }
                } else {
                    r->DestroyWindow();
                }
            }
            Pump();
        }
        for (HWND h : fileWindows) {
            auto* f = IsWindow(h) ? dynamic_cast<cordeline::CFileWindow*>(VoDialog::FromHandle(h)) : nullptr;
            if (!f || !f->Machine()) continue;
            if (int(f->Machine()->GetState()) != lastState) {
                lastState = int(f->Machine()->GetState());
                std::printf("transfer state %d\n", lastState);
                std::fflush(stdout);
            }
            auto* r = dynamic_cast<cordeline::CDialogReceiveFile*>(f);
            if (r && r->Machine()->Done() != lastDone) {
                lastDone = r->Machine()->Done();
                std::printf("received %u of %u into %s\n", lastDone, r->Machine()->Size(), r->TargetPath().GetString());
                std::fflush(stdout);
            }
        }
        if (answered && !fileSent && !script.file.empty()) {
            cordeline::CDialogSendFile* send = nullptr;
            if (script.byWindow) {
                HTREEITEM item = window->FindFriendItem(script.friendForFile.c_str());
                RECT row{};
                if (!item || !window->Tree().GetItemRect(item, row)) return 1;
                POINT at{20, row.top + 4};
                ClientToScreen(window->Tree().GetSafeHwnd(), &at);
                madeFile = nullptr;
                if (!shell::DropFilesAt(at, {script.file})) return 1;
                Pump();
                send = madeFile;
            } else {
                send = window->OpenSendFile(script.friendForFile.c_str(), script.file.c_str());
            }
            takeHandles();
            if (!send || !send->Send()) return 1;
            fileSent = true;
        }
        if (!script.tips && answered && fileSent && (script.file.empty() || g_delivered) &&
            g_received >= script.files) {
            return EndPeer(window, net, 500); // a moment for what is still on its way out
        }
        // Woken at once by a message posted to this thread (a page through
        // the message subject, a transfer's report, a timer); the bound is
        // for what comes without one (the standard input's end, the clock).
        WaitMessageTimeout(kLoopWaitMs);
    }
    return PeerTimedOut("peer", script.user);
}

} // namespace

int RunPeer(int argc, char** argv)
{
    PeerScript s;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        const bool one = i + 1 < argc, two = i + 2 < argc;
        if (a == "--user" && one) s.user = argv[++i];
        else if (a == "--router" && one) s.router = std::atoi(argv[++i]);
        else if (a == "--port" && one) s.port = std::atoi(argv[++i]);
        else if (a == "--reply" && one) s.reply = argv[++i];
        else if (a == "--files" && one) s.files = std::atoi(argv[++i]);
        else if (a == "--seconds" && one) s.seconds = std::atoi(argv[++i]);
        else if (a == "--by-window") s.byWindow = true;
        else if (a == "--tips") s.tips = true;
        else if (a == "--page" && two) {
            s.friendToPage = argv[++i];
            s.pageText = argv[++i];
        } else if (a == "--file" && two) {
            s.friendForFile = argv[++i];
            s.file = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s peer --user NAME --router PORT [--port BASE] [--page FRIEND TEXT] "
                                 "[--reply TEXT] [--file FRIEND PATH] [--files N] [--seconds S] [--by-window] [--tips]\n",
                         argv[0]);
            return 2;
        }
    }
    if (s.user.empty() || s.router <= 0) {
        std::fprintf(stderr, "usage: %s peer --user NAME --router PORT ...\n", argv[0]);
        return 2;
    }
    return RunPeerProgram([&] { return Run(s); });
}

} // namespace friendspreview
