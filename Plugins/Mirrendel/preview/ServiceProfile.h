// The profile of a scripted client of the test service: the user and his
// chat nickname set in the configuration component, and the files of his
// profile (a Tq.ini naming the test service's router and chat server on
// 127.0.0.1, any other file or folder given) written under the profile
// folder the component found. The lobby's and the friends' peers share it.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "Cenrick/ICoAppInfo.h"
#include "com/Com.h"
#include "core/PathMapper.h"

namespace lobbypeer {

inline std::string Text(BSTR b)
{
    std::string s = b ? com::AnsiFromBstr(b) : std::string();
    SysFreeString(b);
    return s;
}

// files: (path below the profile folder with '\\' separators, content);
// folders: made empty, the same way. Without withNick the chat nickname is
// left unknown, as the client has it until the service tells it.
inline bool WriteProfile(const std::string& user, int router, int chat,
                         const std::vector<std::pair<std::string, std::string>>& files = {},
                         const std::vector<std::string>& folders = {}, bool withNick = true)
{
    ICoAppInfo* app = nullptr;
    if (FAILED(CoCreateInstance(CLSID_CoAppInfo, nullptr, CLSCTX_INPROC_SERVER, IID_ICoAppInfo,
                                reinterpret_cast<void**>(&app))))
        return false;
    BSTR name = com::AllocBstrFromAnsi(user.c_str()), ip = com::AllocBstrFromAnsi("127.0.0.1");
    app->SetCurrentUser(name);
    if (withNick) app->SetCurrentIRCNick(name);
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
    for (const std::string& made : folders) std::filesystem::create_directories(core::ToHostPath((folder + made).c_str()));
    return true;
}

} // namespace lobbypeer
