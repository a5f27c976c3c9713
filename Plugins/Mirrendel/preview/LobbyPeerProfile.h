// What the lobby's scripted client programs share: the user and his chat
// nickname set in the configuration component, and the files of his profile
// (a Tq.ini naming the test service's router and chat server, any other file
// given) written under the profile folder the component found.
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "Cenrick/ICoAppInfo.h"
#include "com/Com.h"
#include "Mirrendel/MirrendelModule.h"
#include "core/PathMapper.h"
#include "win/Win.h"
#include "CorvaneBuildPaths.h"

namespace lobbypeer {

inline std::string Text(BSTR b)
{
    std::string s = b ? com::AnsiFromBstr(b) : std::string();
    SysFreeString(b);
    return s;
}

// files: (path below the profile folder with '\\' separators, content).
inline bool WriteProfile(const std::string& user, int router, int chat,
                         const std::vector<std::pair<std::string, std::string>>& files = {})
{
    ICoAppInfo* app = nullptr;
    if (FAILED(CoCreateInstance(CLSID_CoAppInfo, nullptr, CLSCTX_INPROC_SERVER, IID_ICoAppInfo,
                                reinterpret_cast<void**>(&app))))
        return false;
    BSTR name = com::AllocBstrFromAnsi(user.c_str()), ip = com::AllocBstrFromAnsi("127.0.0.1");
    app->SetCurrentUser(name);
    app->SetCurrentIRCNick(name);
    app->SetCurrentRealIP(ip);
    SysFreeString(name);
    SysFreeString(ip);
    BSTR path = nullptr;
    const std::string folder = SUCCEEDED(app->GetAppUserProfilePath(&path)) ? Text(path) : std::string();
    app->Release();
    if (folder.empty()) return false;
    std::vector<std::pair<std::string, std::string>> all = files;
    all.emplace_back("Core\\Tq.ini", "[Servers]\r\nRouterIP0=127.0.0.1\r\nRouterPort0=" + std::to_string(router) +
                                         "\r\nIRCIP0=127.0.0.1\r\nIRCPort0=" + std::to_string(chat) + "\r\n");
    for (const auto& [file, content] : all) {
        const std::string host = core::ToHostPath((folder + file).c_str());
        std::filesystem::create_directories(std::filesystem::path(host).parent_path());
        std::ofstream(host, std::ios::binary | std::ios::trunc) << content;
    }
    return true;
}

// The configuration and chat components registered and the lobby's library
// started; false (said on standard error for the program) when one fails.
inline bool StartComponents(const char* program)
{
    if (com::RegisterServerLibrary(LOBBY_PEER_CENRICK) == S_OK && com::RegisterServerLibrary(LOBBY_PEER_CHATTOCK) == S_OK &&
        SUCCEEDED(mirrendel::StartLibrary()))
        return true;
    std::fprintf(stderr, "%s: the components did not start\n", program);
    return false;
}

// "done" said, then a second of the window queue for the others to hear the
// last word.
inline void SayDoneAndLinger()
{
    std::printf("done\n");
    std::fflush(stdout);
    // Long enough for the last line said to leave a loaded machine.
    for (int i = 0; i < 300; ++i) {
        win::DispatchWaiting();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace lobbypeer
