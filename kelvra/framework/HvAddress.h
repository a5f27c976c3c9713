// HvAddress: an endpoint of the game's transport: its kind (TCP/IP or UDP), the
// host text, a port and, once known, the IPv4 address. A plain value: copied
// and assigned freely; it owns its texts.
//
// Rules:
// - Kinds: 0 uninitialised, 1 TCP/IP, 2 UDP (the numbers travel on the wire).
//   Anything else behaves like 0.
// - Resolving never blocks: Resolve takes the stored IP, the broadcast text or
//   a dotted address, and never looks a name up. A host name typed by the
//   player is turned into a dotted address once, off the frame, by
//   HvHostLookup (HvIPInterface.h) before an address is made from it.
// - Comparisons (==, <, SameHost) use what is stored: the IP when both sides
//   have one, else the host texts byte by byte. Port 0 matches any port.
// - Wire form: kind u8; for an IP kind: host string, port u16, resolved u8,
//   [IP u32 as stored], named u8, has-name u8, [name string]. Read keeps a
//   host name as text (it is never looked up) and keeps a name sent empty.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "foundation/HvString.h"

class HvCommBuffer;
struct sockaddr_in;

class HvAddress {
public:
    enum Kind : int32_t { kUninitialised = 0, kTcpIp = 1, kUdp = 2 };
    static constexpr uint32_t kBroadcastIP = 0xFFFFFFFFu;

    HvAddress() = default;
    HvAddress(Kind kind, const char* host, uint16_t port) { Set(kind, host, port); }
    HvAddress(Kind kind, const HvString& host, uint16_t port) { Set(kind, host.GetBuffer(), port); }
    HvAddress(const HvAddress& other) { Assign(other); }
    HvAddress& operator=(const HvAddress& other)
    {
        Assign(other);
        return *this;
    }
    virtual ~HvAddress() { Clear(); }

    bool Set(Kind kind, const char* host, uint16_t port);
    bool Assign(const HvAddress& other);
    bool SetFromSocketAddress(Kind kind, const sockaddr_in& address);
    bool SetFromSocket(Kind kind, int socket);
    void Clear();

    // The IP in network byte order, without any name look-up.
    bool Resolve(uint32_t* ip) const;
    bool ResolveAndCache();
    bool ToSocketAddress(sockaddr_in* out) const;
    bool ToSocketAddressCached(sockaddr_in* out);

    bool IsIP() const { return mKind == kTcpIp || mKind == kUdp; }
    int32_t GetPlatform() const { return IsIP() ? 1 : 0; }
    Kind GetKind() const { return IsIP() ? mKind : kUninitialised; }
    const HvString& GetHost() const { return mHost; }
    uint16_t GetPort() const { return mPort; }
    bool IsResolved() const { return mResolved != 0; }
    uint32_t GetIP() const { return mIP; }
    // mName when present, else the host; null for a non-IP kind.
    const char* GetHostText() const;
    // Dotted text of the IP (into the given 16-byte buffer), or null.
    const char* GetDottedIP(char (&text)[16]) const;
    // The text carried beside the address once it was resolved and cached.
    void SetName(const char* name);

    bool Write(HvCommBuffer& buffer) const;
    bool Read(HvCommBuffer& buffer);

    bool operator==(const HvAddress& o) const;
    bool operator!=(const HvAddress& o) const { return !(*this == o); }
    bool operator<(const HvAddress& o) const;
    bool operator>(const HvAddress& o) const { return o < *this; }
    static bool SameHost(const HvAddress& a, const HvAddress& b);

    // "TCP/IP address of <host> Port <port>" (or "UDP address of ..."); nothing
    // for a non-IP kind.
    void AppendText(HvString& text) const;

private:
    Kind mKind = kUninitialised;
    HvString mHost;
    HvString mName; // null state: absent
    uint8_t mNamed = 0;
    uint8_t mResolved = 0;
    uint16_t mPort = 0;
    uint32_t mIP = 0;
};

std::ostream& operator<<(std::ostream& out, const HvAddress& address);

// Parses a dotted IPv4 text ("a.b.c.d") into network byte order; false for
// anything else (names included).
bool HvParseDottedIP(const char* text, uint32_t* ip);
