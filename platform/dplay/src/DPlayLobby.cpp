#include "dplay/DPlayLobby.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/PathMapper.h"
#include "process/ChildProcess.h"
#include "registry/Registry.h"
#include "shell/Process.h"
#include "sync/Sync.h"

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutGuid(std::vector<uint8_t>& out, const GUID& g)
{
    Put32(out, g.Data1);
    out.push_back(static_cast<uint8_t>(g.Data2));
    out.push_back(static_cast<uint8_t>(g.Data2 >> 8));
    out.push_back(static_cast<uint8_t>(g.Data3));
    out.push_back(static_cast<uint8_t>(g.Data3 >> 8));
    out.insert(out.end(), g.Data4, g.Data4 + 8);
}
void PutText(std::vector<uint8_t>& out, const char* text)
{
    const size_t n = text ? std::strlen(text) : 0;
    Put32(out, static_cast<uint32_t>(n));
    out.insert(out.end(), text, text + n);
}

struct Reader {
    const uint8_t* data;
    size_t size, at = 0;
    bool ok = true;
    uint32_t U32()
    {
        if (size - at < 4) return ok = false, 0;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(data[at + static_cast<size_t>(i)]) << (8 * i);
        at += 4;
        return v;
    }
    GUID Guid()
    {
        GUID g{};
        if (size - at < 16) return ok = false, g;
        g.Data1 = U32();
        g.Data2 = static_cast<uint16_t>(data[at] | data[at + 1] << 8);
        g.Data3 = static_cast<uint16_t>(data[at + 2] | data[at + 3] << 8);
        std::memcpy(g.Data4, data + at + 4, 8);
        at += 12;
        return g;
    }
    std::string Text()
    {
        const uint32_t n = U32();
        if (!ok || size - at < n) return ok = false, std::string();
        std::string t(reinterpret_cast<const char*>(data + at), n);
        at += n;
        return t;
    }
};

// One started application: its process, our end of its descriptor, and the
// system messages waiting for ReceiveLobbyMessage.
struct Run {
    std::mutex lock;
    std::unique_ptr<process::ChildProcess> child = std::make_unique<process::ChildProcess>();
    int fd = -1;
    HANDLE event = nullptr;
    std::deque<DWORD> waiting;
    std::vector<uint8_t> partial;
    bool ended = false;

    ~Run()
    {
        // The exit watch first: its report uses the rest.
        child.reset();
        if (fd >= 0) close(fd);
    }
    // Moves what the application has said into the queue (lock held).
    void Drain()
    {
        if (fd < 0) return;
        uint8_t buf[256];
        for (;;) {
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0) break;
            partial.insert(partial.end(), buf, buf + n);
        }
        size_t at = 0;
        for (; partial.size() - at >= 4; at += 4) {
            const DWORD type = partial[at] | partial[at + 1] << 8 | partial[at + 2] << 16 |
                               static_cast<DWORD>(partial[at + 3]) << 24;
            waiting.push_back(type);
        }
        partial.erase(partial.begin(), partial.begin() + static_cast<std::ptrdiff_t>(at));
    }
};

class Lobby final : public IDirectPlayLobby3A {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IDirectPlayLobby3A) {
            *object = static_cast<IDirectPlayLobby3A*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        ULONG n = --refs_;
        if (n == 0) delete this;
        return n;
    }

    HRESULT EnumLocalApplications(LPDPLENUMLOCALAPPLICATIONSCALLBACK callback, LPVOID context, DWORD flags) override
    {
        if (!callback || flags != 0) return DPERR_INVALIDPARAMS;
        HKEY apps = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kDirectPlayApplicationsKey, 0, KEY_READ, &apps) != ERROR_SUCCESS)
            return DP_OK;
        // Names first, so a callback that changes the store does not move the walk.
        std::vector<std::string> names;
        for (DWORD i = 0;; ++i) {
            char name[256];
            DWORD size = sizeof name;
            if (RegEnumKeyExA(apps, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            names.emplace_back(name, size);
        }
        for (const std::string& name : names) {
            HKEY app = nullptr;
            if (RegOpenKeyExA(apps, name.c_str(), 0, KEY_READ, &app) != ERROR_SUCCESS) continue;
            char text[64] = {};
            DWORD type = 0, size = sizeof text - 1;
            LONG rc = RegQueryValueExA(app, "Guid", nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
            RegCloseKey(app);
            DPLAPPINFO info;
            if (rc != ERROR_SUCCESS || type != REG_SZ || !GuidFromString(text, &info.guidApplication)) continue;
            info.lpszAppNameA = name.c_str();
            if (!callback(&info, context, 0)) break;
        }
        RegCloseKey(apps);
        return DP_OK;
    }

    HRESULT CreateCompoundAddress(const DPCOMPOUNDADDRESSELEMENT* elements, DWORD count, void* address,
                                  DWORD* size) override
    {
        if (!size || (!elements && count)) return DPERR_INVALIDPARAMS;
        std::vector<uint8_t> out;
        for (DWORD i = 0; i < count; ++i) {
            const DPCOMPOUNDADDRESSELEMENT& e = elements[i];
            if (!e.lpData && e.dwDataSize) return DPERR_INVALIDPARAMS;
            PutGuid(out, e.guidDataType);
            Put32(out, e.dwDataSize);
            const auto* d = static_cast<const uint8_t*>(e.lpData);
            if (d) out.insert(out.end(), d, d + e.dwDataSize);
        }
        const DWORD needed = static_cast<DWORD>(out.size());
        if (!address || *size < needed) {
            *size = needed;
            return DPERR_BUFFERTOOSMALL;
        }
        std::memcpy(address, out.data(), out.size());
        *size = needed;
        return DP_OK;
    }

    HRESULT RunApplication(DWORD flags, DWORD* appId, const DPLCONNECTION* connection, HANDLE receiveEvent) override
    {
        if (flags != 0 || !appId || !connection || !connection->lpSessionDesc) return DPERR_INVALIDPARAMS;
        std::string path, file, commandLine, folder;
        if (!FindApplication(connection->lpSessionDesc->guidApplication, &path, &file, &commandLine, &folder))
            return DPERR_UNKNOWNAPPLICATION;
        while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
        if (file.empty() || file.find_first_of("\\/") != std::string::npos) return DPERR_UNKNOWNAPPLICATION;
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return DPERR_CANTCREATEPROCESS;
        auto run = std::make_shared<Run>();
        run->fd = pair[0];
        run->event = receiveEvent;
        process::StartOptions o;
        o.argv.push_back(core::ToHostPath(path + "\\" + file));
        for (std::string& w : shell::SplitArguments(commandLine)) o.argv.push_back(std::move(w));
        if (!folder.empty()) o.folder = core::ToHostPath(folder);
        o.environment = {{"DPLAY_LOBBY_FD", std::to_string(pair[1])}};
        o.inheritFd = pair[1];
        // The connection waits in the socket before the program starts reading.
        const std::vector<uint8_t> bytes = dplay::EncodeConnection(*connection);
        const bool written = write(pair[0], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        fcntl(pair[0], F_SETFL, fcntl(pair[0], F_GETFL) | O_NONBLOCK);
        const bool started = written && run->child->Start(o);
        close(pair[1]);
        if (!started) return DPERR_CANTCREATEPROCESS;
        // The run outlives its watch (its end stops the watch first).
        Run* r = run.get();
        run->child->WatchExit([r](int, int) {
            std::lock_guard<std::mutex> g(r->lock);
            r->Drain();
            r->waiting.push_back(DPLSYS_APPTERMINATED);
            r->ended = true;
            if (r->event) SetEvent(r->event);
        });
        std::lock_guard<std::mutex> g(lock_);
        *appId = nextId_++;
        runs_[*appId] = std::move(run);
        return DP_OK;
    }

    HRESULT ReceiveLobbyMessage(DWORD, DWORD appId, DWORD* messageFlags, void* data, DWORD* size) override
    {
        if (!size) return DPERR_INVALIDPARAMS;
        std::shared_ptr<Run> run;
        {
            std::lock_guard<std::mutex> g(lock_);
            auto it = runs_.find(appId);
            if (it == runs_.end()) return DPERR_INVALIDOBJECT;
            run = it->second;
        }
        std::lock_guard<std::mutex> g(run->lock);
        run->Drain();
        if (run->waiting.empty()) return DPERR_NOMESSAGES;
        if (!data || *size < sizeof(DPLMSG_SYSTEMMESSAGE)) {
            *size = sizeof(DPLMSG_SYSTEMMESSAGE);
            return DPERR_BUFFERTOOSMALL;
        }
        DPLMSG_SYSTEMMESSAGE m;
        m.dwType = run->waiting.front();
        run->waiting.pop_front();
        std::memcpy(data, &m, sizeof m);
        *size = sizeof m;
        if (messageFlags) *messageFlags = DPLMSG_SYSTEM;
        return DP_OK;
    }

private:
    static bool FindApplication(const GUID& app, std::string* path, std::string* file, std::string* commandLine,
                                std::string* folder)
    {
        HKEY apps = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kDirectPlayApplicationsKey, 0, KEY_READ, &apps) != ERROR_SUCCESS)
            return false;
        bool found = false;
        for (DWORD i = 0; !found; ++i) {
            char name[256];
            DWORD n = sizeof name;
            if (RegEnumKeyExA(apps, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            HKEY key = nullptr;
            if (RegOpenKeyExA(apps, name, 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
            GUID guid{};
            found = GuidFromString(Value(key, "Guid").c_str(), &guid) && guid == app;
            if (found) {
                *path = Value(key, "Path");
                *file = Value(key, "File");
                *commandLine = Value(key, "CommandLine");
                *folder = Value(key, "CurrentDirectory");
            }
            RegCloseKey(key);
        }
        RegCloseKey(apps);
        return found;
    }
    static std::string Value(HKEY key, const char* name)
    {
        char text[1024] = {};
        DWORD type = 0, size = sizeof text - 1;
        if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS ||
            type != REG_SZ)
            return {};
        return text;
    }

    std::atomic<ULONG> refs_{1};
    std::mutex lock_;
    std::map<DWORD, std::shared_ptr<Run>> runs_;
    DWORD nextId_ = 1;
};

} // namespace

namespace dplay {

HRESULT CreateLobby(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object)
{
    if (!object) return E_POINTER;
    *object = nullptr;
    if (clsid != CLSID_DirectPlayLobby) return REGDB_E_CLASSNOTREG;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
    auto* lobby = new Lobby();
    HRESULT hr = lobby->QueryInterface(iid, object);
    lobby->Release();
    return hr;
}

std::vector<uint8_t> EncodeConnection(const DPLCONNECTION& c)
{
    // The byte count goes in front once the rest is known.
    std::vector<uint8_t> body(4, 0);
    const DPSESSIONDESC2 none;
    const DPSESSIONDESC2& d = c.lpSessionDesc ? *c.lpSessionDesc : none;
    Put32(body, c.dwFlags);
    PutGuid(body, d.guidInstance);
    PutGuid(body, d.guidApplication);
    Put32(body, d.dwMaxPlayers);
    Put32(body, d.dwCurrentPlayers);
    PutText(body, d.lpszSessionNameA);
    PutText(body, d.lpszPasswordA);
    PutText(body, c.lpPlayerName ? c.lpPlayerName->lpszShortNameA : nullptr);
    PutText(body, c.lpPlayerName ? c.lpPlayerName->lpszLongNameA : nullptr);
    PutGuid(body, c.guidSP);
    const auto* a = static_cast<const uint8_t*>(c.lpAddress);
    Put32(body, a ? c.dwAddressSize : 0);
    if (a) body.insert(body.end(), a, a + c.dwAddressSize);
    const uint32_t count = static_cast<uint32_t>(body.size() - 4);
    for (int i = 0; i < 4; ++i) body[static_cast<size_t>(i)] = static_cast<uint8_t>(count >> (8 * i));
    return body;
}

bool DecodeConnection(const uint8_t* data, size_t size, ConnectionData* out)
{
    if (!data || !out) return false;
    Reader r{data, size};
    const uint32_t count = r.U32();
    if (!r.ok || size - r.at != count) return false;
    ConnectionData c;
    c.flags = r.U32();
    c.instance = r.Guid();
    c.application = r.Guid();
    c.maxPlayers = r.U32();
    c.currentPlayers = r.U32();
    c.sessionName = r.Text();
    c.password = r.Text();
    c.shortName = r.Text();
    c.longName = r.Text();
    c.serviceProvider = r.Guid();
    const std::string address = r.Text();
    if (!r.ok || r.at != size) return false;
    c.address.assign(address.begin(), address.end());
    *out = std::move(c);
    return true;
}

std::string AddressHost(const uint8_t* address, size_t size)
{
    Reader r{address, size};
    while (r.ok && r.at < size) {
        const GUID type = r.Guid();
        const uint32_t n = r.U32();
        if (!r.ok || size - r.at < n) return {};
        if (type == DPAID_INet) {
            const char* text = reinterpret_cast<const char*>(address + r.at);
            const size_t len = strnlen(text, n);
            return len < n ? std::string(text, len) : std::string();
        }
        r.at += n;
    }
    return {};
}

} // namespace dplay
