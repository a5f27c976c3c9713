// HvNetInterface / HvIPInterface: the object through which the transport makes
// addresses for one host (the local machine or the chosen host), opens the
// TCP listening port and learns whether unreliable (UDP) data is allowed.
// Every client and server transport holds its own clone.
//
// Rules:
// - Every address maker builds its result in the interface's one scratch
//   address and returns a pointer to it: the next call overwrites it, so
//   callers copy what they keep.
// - The local machine's address comes from the interfaces (the first IPv4
//   interface that is up and not loopback; loopback when it is the only one),
//   never from a look-up of the host name; SetLocalIPAddressOverride sets it.
// - Host names are never looked up on the frame: HvHostLookup resolves a typed
//   name once, on the resolver's own time, within a time limit.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "foundation/HvString.h"
#include "framework/HvAddress.h"

class HvTCPListenPort;

class HvNetInterface {
public:
    virtual ~HvNetInterface() = default;
    virtual HvNetInterface* Clone() const = 0;
    virtual bool IsSamePlatform(const HvNetInterface* other) const;
    virtual int32_t GetPlatform() const = 0;
    virtual bool SupportsGroupSend() const { return false; }
    virtual bool AllowsUnreliable() const { return false; }
    virtual const HvAddress* GetTCPAddress() { return &mScratch; }
    virtual const HvAddress* GetUDPAddress() { return &mScratch; }
    virtual const HvAddress* GetTCPAddressOf(const HvAddress&) { return &mScratch; }
    virtual const HvAddress* GetUDPAddressOf(const HvAddress&) { return &mScratch; }
    virtual const HvAddress* GetTCPAddressAndPortOf(const HvAddress&) { return &mScratch; }
    virtual const HvAddress* GetUDPAddressAndPortOf(const HvAddress&) { return &mScratch; }
    virtual const HvAddress* GetAddress() { return &mScratch; }
    virtual HvTCPListenPort* CreateListenPort(const HvAddress& local) = 0;
    virtual const HvAddress* GetDefaultAddress() { return &mScratch; }

protected:
    HvAddress mScratch;
};

class HvIPInterface : public HvNetInterface {
public:
    static constexpr uint16_t kDefaultPort = 2349;

    // For the local machine.
    explicit HvIPInterface(uint8_t allowUnreliable);
    // For a host given as a dotted address.
    HvIPInterface(const char* host, uint8_t allowUnreliable);

    HvNetInterface* Clone() const override { return new HvIPInterface(*this); }
    int32_t GetPlatform() const override { return 1; }
    bool SupportsGroupSend() const override { return false; }
    bool AllowsUnreliable() const override { return mAllowUnreliable != 0; }
    const HvAddress* GetTCPAddress() override { return Make(HvAddress::kTcpIp, mHostText.CStr(), 0); }
    const HvAddress* GetUDPAddress() override { return Make(HvAddress::kUdp, mHostText.CStr(), 0); }
    const HvAddress* GetTCPAddressOf(const HvAddress& a) override;
    const HvAddress* GetUDPAddressOf(const HvAddress& a) override;
    const HvAddress* GetTCPAddressAndPortOf(const HvAddress& a) override;
    const HvAddress* GetUDPAddressAndPortOf(const HvAddress& a) override;
    HvTCPListenPort* CreateListenPort(const HvAddress& local) override;
    const HvAddress* GetDefaultAddress() override { return Make(HvAddress::kTcpIp, mHostText.CStr(), kDefaultPort); }

    const HvAddress* GetBroadcastAddress(uint16_t port);
    const HvAddress* GetUDPAddressOnPortUnresolved(uint16_t port);
    const HvAddress* GetTCPAddressOnPort(uint16_t port) { return Make(HvAddress::kTcpIp, mHostText.CStr(), port); }
    const HvAddress* GetUDPAddressOnPort(uint16_t port) { return Make(HvAddress::kUdp, mHostText.CStr(), port); }
    const HvString& GetHostText() const { return mHostText; }

private:
    const HvAddress* Make(HvAddress::Kind kind, const char* host, uint16_t port);
    const HvAddress* MakeOf(HvAddress::Kind kind, const HvAddress& a, bool keepPort);

    uint8_t mAllowUnreliable = 0;
    HvString mHostText;
};

// The address of the same kind and host on another port (resolved when the
// host is a dotted address).
HvAddress HvAddressOnPort(const HvAddress& address, uint16_t port);

// WinSock start and clean-up (version 1.1).
bool StartupWinsock();
void CleanupWinsock();

// The local machine's IPv4 address as dotted text, found once; "" while none.
const char* GetLocalIPAddress();
// Replaces the address found from the interfaces (null or "" goes back to them).
void SetLocalIPAddressOverride(const char* dotted);
// The dotted addresses of the IPv4 interfaces that are up; 0 on failure.
uint32_t EnumerateLocalIPAddresses(std::set<std::string>* out);
// Whether the address lies on a subnet of one of the local interfaces (or is
// a local or loopback address).
bool IsOnLocalSubnet(uint32_t ipNetworkOrder);

// A name look-up that never blocks the frame: Start hands the name to the
// system's asynchronous resolver; Poll answers pending, done (with the dotted
// IPv4 text) or failed, and gives up after the time limit.
class HvHostLookup {
public:
    enum Status { kIdle, kPending, kDone, kFailed };
    HvHostLookup() = default;
    ~HvHostLookup();
    HvHostLookup(const HvHostLookup&) = delete;
    HvHostLookup& operator=(const HvHostLookup&) = delete;

    // A dotted address is done at once without the resolver.
    bool Start(const char* name, uint32_t timeLimitMs);
    Status Poll();
    const HvString& GetResult() const { return mResult; }
    // Look-ups given up while the resolver still had them and not finished yet
    // (those that have finished are freed first).
    static size_t AbandonedCount();

private:
    void Cancel();

    struct Request;
    struct Abandoned;
    Request* mRequest = nullptr;
    Status mStatus = kIdle;
    uint32_t mDeadline = 0;
    HvString mResult;
};
