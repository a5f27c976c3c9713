#include "launcher/RealServices.h"

#include "Brasswick/CRegistry.h"
#include "Cenrick/ICoAppInfo.h"
#include "Cenrick/ICoExtendedConfig.h"
#include "Cenrick/ICoGameConfig.h"
#include "Cenrick/ICoSupportedGames.h"
#include "Revisk/IFinder.h"
#include "com/Com.h"
#include "connection/clSocket.h"
#include "core/PathMapper.h"
#include "inet/Download.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {
constexpr DWORD kServerKinds = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;

template <class T> struct Released {
    T* p = nullptr;
    ~Released()
    {
        if (p) p->Release();
    }
};

template <class T> bool Create(const CLSID& clsid, const IID& iid, Released<T>& out)
{
    return SUCCEEDED(CoCreateInstance(clsid, nullptr, kServerKinds, iid, reinterpret_cast<void**>(&out.p))) && out.p;
}

std::string Take(BSTR text)
{
    std::string s = text ? com::AnsiFromBstr(text) : std::string();
    SysFreeString(text);
    return s;
}
} // namespace

std::string RealServices::RegistryText(const std::string& key, const std::string& value)
{
    CRegistry reg(HKEY_LOCAL_MACHINE, key.c_str(), false, KEY_READ);
    CString out;
    if (!reg.ReadString(value.c_str(), &out)) return std::string();
    return std::string(out.Str()).substr(0, 259);
}

uint32_t RealServices::RegistryNumber(const std::string& key, const std::string& value)
{
    CRegistry reg(HKEY_LOCAL_MACHINE, key.c_str(), false, KEY_READ);
    DWORD v = 0;
    return reg.ReadDWord(value.c_str(), &v) ? v : 0;
}

bool RealServices::Environment(const char* name, std::string& value)
{
    const char* v = std::getenv(name);
    value = v ? v : "";
    return v != nullptr;
}

bool RealServices::Download(const std::string& url, const std::string& localPath)
{
    if (!inet::IsSupportedAddress(url)) return false;
    std::string body;
    if (!inet::Download(url, body).ok) return false;
    const std::filesystem::path host = core::ToHostPath(localPath);
    std::error_code ec;
    std::filesystem::create_directories(host.parent_path(), ec);
    const std::filesystem::path tmp = host.string() + ".part";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(body.data(), std::streamsize(body.size()));
        if (!out) return false;
    }
    std::filesystem::rename(tmp, host, ec);
    return !ec;
}

std::string RealServices::PrivateAddress()
{
    char address[64] = {}, mask[64] = {};
    if (!clGetLocalAddresses(address, mask, 0, 0)) return std::string();
    return address;
}

std::vector<std::string> RealServices::InterfaceAddresses()
{
    std::vector<std::string> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return out;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
        char text[INET_ADDRSTRLEN];
        if (inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text))
            out.push_back(text);
    }
    freeifaddrs(list);
    return out;
}

bool RealServices::DownloadCatalogue()
{
    Released<ICoSupportedGames> games;
    if (!Create(CLSID_CoSupportedGames, IID_ICoSupportedGames, games)) return false;
    com::AnsiBstr empty("");
    return SUCCEEDED(games.p->DownloadConfigFile(empty.b));
}

int32_t RealServices::IsGameInstalled(const std::string& game, bool& installed)
{
    installed = false;
    Released<ICoSupportedGames> games;
    if (!Create(CLSID_CoSupportedGames, IID_ICoSupportedGames, games)) return int32_t(E_FAIL);
    com::AnsiBstr name(game.c_str());
    LONG v = 0;
    const HRESULT hr = games.p->IsGameInstalled(name.b, &v);
    installed = SUCCEEDED(hr) && v;
    return SUCCEEDED(hr) ? 0 : int32_t(hr);
}

bool RealServices::ExtendedExePath(const std::string& game, std::string& path)
{
    Released<ICoSupportedGames> games;
    if (!Create(CLSID_CoSupportedGames, IID_ICoSupportedGames, games)) return false;
    com::AnsiBstr name(game.c_str()), key("ExePath");
    BSTR value = nullptr;
    const HRESULT hr = games.p->GetExtendedGameInfo(name.b, key.b, &value);
    path = Take(value);
    return SUCCEEDED(hr);
}

bool RealServices::FindVersions(const std::string& product, const std::string& versionsFile,
                                const std::string& exePath, std::string& serviceVersion, std::string& gameVersion)
{
    CLSID clsid;
    if (FAILED(CLSIDFromProgIDA("Revisk.Finder", &clsid))) return false;
    Released<IFinder> finder;
    if (!Create(clsid, IID_IFinder, finder)) return false;
    com::AnsiBstr p(product.c_str()), v(versionsFile.c_str()), e(exePath.c_str());
    if (FAILED(finder.p->Load(p.b, v.b, e.b))) return false;
    BSTR tq = nullptr, prod = nullptr;
    const bool ok = SUCCEEDED(finder.p->GetTessaryVersion(&tq)) && SUCCEEDED(finder.p->GetProductVersion(&prod));
    serviceVersion = Take(tq);
    gameVersion = Take(prod);
    return ok;
}

bool RealServices::ConfigComponents()
{
    Released<ICoAppInfo> app;
    Released<ICoExtendedConfig> config;
    return Create(CLSID_CoAppInfo, IID_ICoAppInfo, app) && Create(CLSID_CoExtendedConfig, IID_ICoExtendedConfig, config);
}

void RealServices::SetRealIP(const std::string& address)
{
    Released<ICoAppInfo> app;
    if (!Create(CLSID_CoAppInfo, IID_ICoAppInfo, app)) return;
    com::AnsiBstr a(address.c_str());
    app.p->SetCurrentRealIP(a.b);
}

bool RealServices::DownloadWebFile(const std::string& url, const std::string& localPath)
{
    Released<ICoExtendedConfig> config;
    if (!Create(CLSID_CoExtendedConfig, IID_ICoExtendedConfig, config)) return false;
    com::AnsiBstr r(url.c_str()), l(localPath.c_str());
    return SUCCEEDED(config.p->DownloadWebFile(r.b, l.b, 1));
}

bool RealServices::GameConfig(const std::string& game, const std::string& xmlPath, GameConfigAnswer& answer)
{
    Released<ICoGameConfig> config;
    if (!Create(CLSID_CoGameConfig, IID_ICoGameConfig, config)) return false;
    com::AnsiBstr g(game.c_str()), x(xmlPath.c_str()), client("client"), dedicated("dedicated");
    if (FAILED(config.p->Initialize(g.b, x.b))) return false;
    LONG mode = 0;
    BSTR text = nullptr;
    // The answers are taken as they come (a missing section gives what the
    // component gives).
    config.p->GetGameConfig(client.b, &mode, &text);
    answer.clientMode = int32_t(mode);
    answer.client = Take(text);
    text = nullptr;
    LONG unused = 0;
    config.p->GetGameConfig(dedicated.b, &unused, &text);
    answer.dedicated = Take(text);
    return true;
}
