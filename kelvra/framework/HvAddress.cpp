/*
 * Holds an IPv4 endpoint as a kind, host text and port, with an optional display name and a cached
 * IP. Set and Clear establish the state that the other setters build on, and Resolve is the one
 * route from host text to IP, used by the comparisons and socket conversions. IPs stay in network
 * byte order throughout, while mPort is in host order.
 */
#include "framework/HvAddress.h"

#include <cstring>
#include <ostream>
#include <string>

#include "sock/WinSock.h"

// On failure *ip is left untouched.
bool HvParseDottedIP(const char* text, uint32_t* ip)
{
    if (!text || !ip) return false;
    in_addr a{};
    if (inet_pton(AF_INET, text, &a) != 1) return false;
    *ip = a.s_addr;
    return true;
}

// The old state is cleared first, so a failed call leaves the address uninitialised. For the same
// reason host must not point into this address's own text.
bool HvAddress::Set(Kind kind, const char* host, uint16_t port)
{
    Clear();
    if (kind != kTcpIp && kind != kUdp) return false;
    if (!host) return false;
    mHost.Assign(host);
    if (mHost.IsNull()) return false;
    mKind = kind;
    mPort = port;
    return true;
}

bool HvAddress::Assign(const HvAddress& other)
{
    // Without this, Set would free the host text it is about to copy.
    if (this == &other) return true;
    if (other.mKind == kUninitialised) {
        Clear();
        return true;
    }
    if (!other.IsIP()) {
        Clear();
        return false;
    }
    if (!Set(other.mKind, other.mHost.GetBuffer(), other.mPort)) return false;
    // Set has just cleared the cache and name, so they are carried over after it.
    mResolved = other.mResolved;
    if (mResolved) mIP = other.mIP;
    mNamed = other.mNamed;
    if (mNamed && other.mName.Length()) mName = other.mName;
    return true;
}

// Set parses nothing, so the IP is cached here, after Set's own Clear, and later calls to Resolve
// need not read the text again.
bool HvAddress::SetFromSocketAddress(Kind kind, const sockaddr_in& address)
{
    Clear();
    if (kind != kTcpIp && kind != kUdp) return false;
    char text[INET_ADDRSTRLEN] = {};
    if (!inet_ntop(AF_INET, &address.sin_addr, text, sizeof text)) return false;
    if (!Set(kind, text, ntohs(address.sin_port))) return false;
    mResolved = 1;
    mIP = address.sin_addr.s_addr;
    return true;
}

bool HvAddress::SetFromSocket(Kind kind, int socket)
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&a), &len) != 0 || a.sin_family != AF_INET) {
        Clear();
        return false;
    }
    return SetFromSocketAddress(kind, a);
}

void HvAddress::Clear()
{
    mHost.FreeBuffer();
    mName.FreeBuffer();
    mKind = kUninitialised;
    mNamed = mResolved = 0;
    mPort = 0;
    mIP = 0;
}

// The cached IP wins over the host text. A host that is not dotted, such as "server", fails unless
// an IP is already cached.
bool HvAddress::Resolve(uint32_t* ip) const
{
    if (!IsIP() || !ip) return false;
    if (mResolved) {
        *ip = mIP;
        return true;
    }
    if (mHost == "255.255.255.255") {
        *ip = kBroadcastIP;
        return true;
    }
    // Dotted addresses only: a name look-up would stall the frame.
    return HvParseDottedIP(mHost.GetBuffer(), ip);
}

bool HvAddress::ResolveAndCache()
{
    // An uninitialised address has nothing to resolve and counts as success.
    if (!IsIP()) return true;
    uint32_t ip = 0;
    if (!Resolve(&ip)) return false;
    mResolved = 1;
    mIP = ip;
    mNamed = 1;
    return true;
}

bool HvAddress::ToSocketAddress(sockaddr_in* out) const
{
    uint32_t ip = 0;
    // Resolving comes before the memset, so a failure leaves *out as it was.
    if (!out || !Resolve(&ip)) return false;
    std::memset(out, 0, sizeof *out);
    out->sin_family = AF_INET;
    out->sin_port = htons(mPort);
    out->sin_addr.s_addr = ip;
    return true;
}

// Unlike ResolveAndCache, this leaves mNamed alone and fails for an uninitialised address.
bool HvAddress::ToSocketAddressCached(sockaddr_in* out)
{
    if (!ToSocketAddress(out)) return false;
    if (!mResolved) {
        mIP = out->sin_addr.s_addr;
        mResolved = 1;
    }
    return true;
}

const char* HvAddress::GetHostText() const
{
    if (!IsIP()) return nullptr;
    // The display name takes precedence, but it plays no part in resolving or comparing.
    if (!mName.IsNull()) return mName.GetBuffer();
    return mHost.CStr();
}

const char* HvAddress::GetDottedIP(char (&text)[16]) const
{
    uint32_t ip = 0;
    if (!Resolve(&ip)) return nullptr;
    in_addr a{};
    a.s_addr = ip;
    return inet_ntop(AF_INET, &a, text, sizeof text);
}

void HvAddress::SetName(const char* name)
{
    if (!IsIP()) return;
    if (name && *name) {
        mName.Assign(name);
        mNamed = 1;
    } else {
        // With the name gone, GetHostText falls back to mHost.
        mName.FreeBuffer();
    }
}

bool HvAddress::operator==(const HvAddress& o) const
{
    const Kind a = GetKind(), k = o.GetKind();
    if (a != k) return false;
    if (a == kUninitialised) return true;
    // Port 0 matches any port; 80 and 81 differ, but 0 equals either.
    if (mPort != 0 && o.mPort != 0 && mPort != o.mPort) return false;
    uint32_t ia = 0, ib = 0;
    // Comparing IPs lets different spellings match; the host text decides only when one side does
    // not resolve.
    if (Resolve(&ia) && o.Resolve(&ib)) return ia == ib;
    return std::strcmp(mHost.CStr(), o.mHost.CStr()) == 0;
}

bool HvAddress::operator<(const HvAddress& o) const
{
    const Kind a = GetKind(), k = o.GetKind();
    if (a != k) return a < k; // uninitialised, then TCP/IP, then UDP
    if (a == kUninitialised) return false;
    if (mPort != 0 && o.mPort != 0 && mPort != o.mPort) return mPort < o.mPort;
    uint32_t ia = 0, ib = 0;
    const bool ra = Resolve(&ia), rb = o.Resolve(&ib);
    // An address that resolves sorts before one that does not.
    if (ra != rb) return ra;
    if (!ra) return false;
    if (ia != ib) return ia < ib;
    return std::strcmp(mHost.CStr(), o.mHost.CStr()) < 0;
}

// Kind and port are ignored, so a TCP/IP and a UDP address can share a host.
bool HvAddress::SameHost(const HvAddress& a, const HvAddress& b)
{
    if (!a.IsIP() || !b.IsIP()) return false;
    uint32_t ia = 0, ib = 0;
    if (a.Resolve(&ia) && b.Resolve(&ib)) return ia == ib;
    return std::strcmp(a.mHost.CStr(), b.mHost.CStr()) == 0;
}

// An uninitialised address appends nothing, which also keeps GetHostText's null out of the text.
void HvAddress::AppendText(HvString& text) const
{
    if (!IsIP()) return;
    text += mKind == kTcpIp ? "TCP/IP address of " : "UDP address of ";
    text += GetHostText();
    text += " Port ";
    text += std::to_string(mPort).c_str();
}

std::ostream& operator<<(std::ostream& out, const HvAddress& address)
{
    HvString text("");
    address.AppendText(text);
    return out << text.CStr();
}
