/*
 * Builds addresses for one host in the interface's scratch address, finds the local machine's IPv4
 * addresses, and resolves typed host names without blocking. The interface's resolving address
 * makers go through Make, while the local address, enumeration and subnet functions draw on
 * ListInterfaces. A name look-up runs from Start through repeated Poll calls until it leaves
 * kPending; it then ends in Cancel, which frees the resolver's request or parks it in a list
 * shared by the whole process.
 */
#include "net/HvIPInterface.h"

#include <netdb.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/HvLog.h"
#include "net/HvNetClock.h"
#include "net/HvSocketPort.h"
#include "sock/WinSock.h"

bool HvNetInterface::IsSamePlatform(const HvNetInterface* other) const
{
    if (!other) return false;
    const int32_t theirs = other->GetPlatform();
    return theirs == GetPlatform();
}

HvIPInterface::HvIPInterface(uint8_t allowUnreliable) : mAllowUnreliable(allowUnreliable), mHostText(GetLocalIPAddress())
{
}

HvIPInterface::HvIPInterface(const char* host, uint8_t allowUnreliable)
    : mAllowUnreliable(allowUnreliable), mHostText(host ? host : "")
{
}

const HvAddress* HvIPInterface::Make(HvAddress::Kind kind, const char* host, uint16_t port)
{
    mScratch.Set(kind, host, port);
    mScratch.ResolveAndCache();
    return &mScratch;
}

// Rebuilds another address as the given kind; without keepPort the port becomes 0, so an address
// on port 2349 comes back with the same host and port 0.
const HvAddress* HvIPInterface::MakeOf(HvAddress::Kind kind, const HvAddress& a, bool keepPort)
{
    char dotted[16];
    const char* host = a.GetDottedIP(dotted);
    // An address that has no IP keeps its host text: the result stays unresolved.
    if (!host) host = a.GetHost().CStr();
    const uint16_t port = keepPort ? a.GetPort() : 0;
    HvString copy(host); // the argument may be the scratch address itself
    return Make(kind, copy.CStr(), port);
}

const HvAddress* HvIPInterface::GetTCPAddressOf(const HvAddress& a) { return MakeOf(HvAddress::kTcpIp, a, false); }
const HvAddress* HvIPInterface::GetUDPAddressOf(const HvAddress& a) { return MakeOf(HvAddress::kUdp, a, false); }
const HvAddress* HvIPInterface::GetTCPAddressAndPortOf(const HvAddress& a) { return MakeOf(HvAddress::kTcpIp, a, true); }
const HvAddress* HvIPInterface::GetUDPAddressAndPortOf(const HvAddress& a) { return MakeOf(HvAddress::kUdp, a, true); }

// Returns its own object rather than the scratch address, so the result outlives later address
// calls.
HvAddress HvAddressOnPort(const HvAddress& address, uint16_t port)
{
    HvAddress moved(address.GetKind(), address.GetHost(), port);
    moved.ResolveAndCache();
    return moved;
}

// Null for an address of another platform; callers must check before using the port.
HvTCPListenPort* HvIPInterface::CreateListenPort(const HvAddress& local)
{
    if (local.GetPlatform() != GetPlatform()) return nullptr;
    return new HvTCPListenPort(local);
}

const HvAddress* HvIPInterface::GetBroadcastAddress(uint16_t port)
{
    mScratch.Set(HvAddress::kUdp, "255.255.255.255", port);
    return &mScratch;
}

const HvAddress* HvIPInterface::GetUDPAddressOnPortUnresolved(uint16_t port)
{
    mScratch.Set(HvAddress::kUdp, mHostText.CStr(), port);
    return &mScratch;
}

namespace {
bool g_winsockStarted = false;

struct LocalAddressState {
    std::string found;
    std::string override;
};
LocalAddressState& LocalState()
{
    static LocalAddressState state;
    return state;
}

struct InterfaceRecord {
    uint32_t ip;
    uint32_t mask;
    bool loopback;
};

// Lists the IPv4 interfaces that are up, addresses and masks in network byte order. A socket or
// query failure gives an empty list, which callers can't tell from having no interfaces.
std::vector<InterfaceRecord> ListInterfaces()
{
    std::vector<InterfaceRecord> list;
    SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s == INVALID_SOCKET) return list;
    std::vector<INTERFACE_INFO> info(64);
    DWORD bytes = 0;
    if (WSAIoctl(s, SIO_GET_INTERFACE_LIST, nullptr, 0, info.data(), DWORD(info.size() * sizeof(INTERFACE_INFO)),
                 &bytes, nullptr, nullptr) == 0) {
        const size_t n = bytes / sizeof(INTERFACE_INFO);
        for (size_t i = 0; i < n; ++i) {
            if (!(info[i].iiFlags & IFF_UP_WS)) continue;
            list.push_back({info[i].iiAddress.sin_addr.s_addr, info[i].iiNetmask.sin_addr.s_addr,
                            (info[i].iiFlags & IFF_LOOPBACK_WS) != 0});
        }
    }
    closesocket(s);
    return list;
}

std::string Dotted(uint32_t ip)
{
    in_addr a{};
    a.s_addr = ip;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}
} // namespace

bool StartupWinsock()
{
    WSADATA data{};
    if (WSAStartup(0x0101, &data) != 0) return false;
    // WSAStartup has succeeded here, so a refused version still needs its matching WSACleanup.
    if (data.wVersion != 0x0101) {
        WSACleanup();
        return false;
    }
    g_winsockStarted = true;
    return true;
}

void CleanupWinsock()
{
    if (g_winsockStarted) WSACleanup();
    g_winsockStarted = false;
}

// The override wins over the cached address, and the interfaces are asked only when both are
// empty. Failure isn't cached, so the next call searches again. The pointer refers to shared text
// that a later override can replace.
const char* GetLocalIPAddress()
{
    LocalAddressState& st = LocalState();
    if (!st.override.empty()) return st.override.c_str();
    if (!st.found.empty()) return st.found.c_str();
    // The host name's look-up often answers 127.0.1.1: ask the interfaces.
    std::string loopback;
    for (const InterfaceRecord& r : ListInterfaces()) {
        if (r.loopback) {
            if (loopback.empty()) loopback = Dotted(r.ip);
            continue;
        }
        st.found = Dotted(r.ip);
        return st.found.c_str();
    }
    if (!loopback.empty()) {
        st.found = loopback;
        return st.found.c_str();
    }
    HvLog::Line("Farrow: Unable to find an IP address for the local machine");
    return "";
}

void SetLocalIPAddressOverride(const char* dotted)
{
    // Text that doesn't parse as a dotted address clears the override just as null does; the
    // parsed value itself is not used.
    uint32_t ip = 0;
    LocalState().override = (dotted && HvParseDottedIP(dotted, &ip)) ? dotted : "";
}

uint32_t EnumerateLocalIPAddresses(std::set<std::string>* out)
{
    if (out) out->clear();
    // Counts interfaces, not distinct addresses: two interfaces with the same address give 2 but
    // one entry in the set.
    uint32_t count = 0;
    for (const InterfaceRecord& r : ListInterfaces()) {
        if (out) out->insert(Dotted(r.ip));
        ++count;
    }
    return count;
}

bool IsOnLocalSubnet(uint32_t ip)
{
    if ((ntohl(ip) >> 24) == 127) return true;
    for (const InterfaceRecord& r : ListInterfaces()) {
        if (ip == r.ip) return true;
        if (r.mask && (ip & r.mask) == (r.ip & r.mask)) return true;
    }
    return false;
}

// The control block points into this object's name and hints, so a request must stay at one heap
// address until the resolver has finished with it.
struct HvHostLookup::Request {
    gaicb cb{};
    addrinfo hints{};
    std::string name;
};

namespace {

void FreeRequest(gaicb& cb)
{
    if (cb.ar_result) freeaddrinfo(cb.ar_result);
    cb.ar_result = nullptr;
}

} // namespace

// Look-ups given up while the resolver still works on them: it owns them until
// it is done, so they wait here (not freed under its feet, nor lost) and go
// once it has finished, at the next look-up's start or end.
struct HvHostLookup::Abandoned {
    std::mutex lock;
    std::vector<std::unique_ptr<Request>> requests;

    static Abandoned& Get()
    {
        // Never deleted, so a look-up destroyed during program exit can still park its request
        // here.
        static Abandoned* a = new Abandoned; // reachable for the program's life
        return *a;
    }
    void Keep(Request* r)
    {
        std::lock_guard lk(lock);
        requests.emplace_back(r);
    }
    void Reap()
    {
        std::lock_guard lk(lock);
        for (size_t i = 0; i < requests.size();) {
            if (gai_error(&requests[i]->cb) == EAI_INPROGRESS) {
                ++i;
                continue;
            }
            // The request's destructor doesn't free the resolver's result list, so it goes first.
            // The last entry then fills the gap, and i stays put so that the moved entry is
            // checked too.
            FreeRequest(requests[i]->cb);
            requests[i] = std::move(requests.back());
            requests.pop_back();
        }
    }
};

HvHostLookup::~HvHostLookup() { Cancel(); }

// Leaves mStatus and mResult alone; callers set those themselves.
void HvHostLookup::Cancel()
{
    Abandoned& abandoned = Abandoned::Get();
    if (mRequest) {
        // EAI_NOTCANCELED means the resolver is still using the request, so ownership moves to the
        // parked list instead of deleting it.
        if (gai_cancel(&mRequest->cb) == EAI_NOTCANCELED) {
            abandoned.Keep(mRequest);
        } else {
            FreeRequest(mRequest->cb);
            delete mRequest;
        }
        mRequest = nullptr;
    }
    abandoned.Reap();
}

size_t HvHostLookup::AbandonedCount()
{
    Abandoned& abandoned = Abandoned::Get();
    // Reap takes the same non-recursive mutex, so it must return before the lock below is taken.
    abandoned.Reap();
    std::lock_guard lk(abandoned.lock);
    return abandoned.requests.size();
}

// False leaves the status at kFailed; true means either kPending or, for a dotted address, already
// kDone.
bool HvHostLookup::Start(const char* name, uint32_t timeLimitMs)
{
    Cancel();
    mResult.Assign("");
    mStatus = kFailed;
    if (!name || !*name) return false;
    uint32_t ip = 0;
    if (HvParseDottedIP(name, &ip)) {
        mResult.Assign(name);
        mStatus = kDone;
        return true;
    }
    auto* r = new Request;
    r->name = name;
    r->hints.ai_family = AF_INET;
    r->hints.ai_socktype = SOCK_STREAM;
    r->cb.ar_name = r->name.c_str();
    r->cb.ar_request = &r->hints;
    gaicb* list[1] = {&r->cb};
    if (getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr) != 0) {
        delete r;
        return false;
    }
    mRequest = r;
    mDeadline = HvNetClock::Milliseconds() + timeLimitMs;
    mStatus = kPending;
    return true;
}

HvHostLookup::Status HvHostLookup::Poll()
{
    if (mStatus != kPending || !mRequest) return mStatus;
    const int err = gai_error(&mRequest->cb);
    if (err == EAI_INPROGRESS) {
        // The signed difference survives the clock's wrap: started at 4294967000 with a limit of
        // 1000, the deadline is 704; at 4294967100 the difference is -900, still waiting, and at
        // 704 it is 0 and the look-up fails. Limits must stay below 2^31 ms.
        if (static_cast<int32_t>(HvNetClock::Milliseconds() - mDeadline) >= 0) {
            Cancel();
            mStatus = kFailed;
        }
        return mStatus;
    }
    // Failure is assumed until a usable IPv4 answer turns up; kBroadcastIP is passed over and the
    // next answer tried.
    mStatus = kFailed;
    if (err == 0) {
        for (addrinfo* a = mRequest->cb.ar_result; a; a = a->ai_next) {
            if (a->ai_family != AF_INET) continue;
            const uint32_t ip = reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
            if (ip == HvAddress::kBroadcastIP) continue;
            mResult.Assign(Dotted(ip).c_str());
            mStatus = kDone;
            break;
        }
    }
    // Frees the answer list, so the text has to be taken out before this.
    Cancel();
    return mStatus;
}
