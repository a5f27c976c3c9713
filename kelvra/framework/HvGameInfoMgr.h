// HvGameInfoMgr: the game info manager (manager id 47, "Info"): the lists of
// multiplayer hosts the join screens show (hosts found on the local network and
// hosts typed by the player), the selection of the host the network manager
// connects to, and the switches for browsing and hosting.
//
// Rules:
// - Host text is "host" or "host:port". The port must be a number from 1 to
//   65535; 65535 (and no port at all) stands for the game port 2346. Text with
//   an empty host or a bad port is refused with a log line.
// - At most 12 typed hosts; a host already in the list is not added twice.
//   Removing a typed host keeps the others in order at the front of the list.
// - The found list grows as hosts are found, up to 256 entries; more are refused.
// - Entries are owned by the manager; list operations with an index outside the
//   list's entries answer false / null and change nothing.
// - A state change that moves level 2 of the game state to 1 stops browsing and
//   hosting. Browsing drops the found hosts when it stops.
// - The network work (host finder, ping client, host-information server and
//   responder) is done by the transport, which sits above this library: the
//   game installs it with SetNetwork. Without one, browsing and hosting are
//   switches only and no ping is sent.
// - A host that answers gets a copy of its game information (made with the
//   answer's own CreateNew on first use, then filled with Assign).
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/HvString.h"
#include "framework/HvManager.h"
#include "framework/HvAddress.h"

class HvGameInfo;
class HvGameInfoMgr;

// What the game info manager needs of the network transport. The transport
// implements it; the game hands it to HvGameInfoMgr::SetNetwork.
class IHvGameInfoNet {
public:
    // One host the finder reported: its name and its three addresses.
    struct FoundHost {
        HvString name;
        HvAddress tcpAddress;
        HvAddress gameAddress;
        HvAddress infoAddress;
    };

    virtual ~IHvGameInfoNet() = default;
    // Makes the host finder (searching the local network only when search is
    // set) and the ping client; false when they could not be made.
    virtual bool OpenBrowsing(bool search) = 0;
    virtual void CloseBrowsing() = 0;
    // Makes the host finder search again.
    virtual void Search() = 0;
    // Sends a ping to the address; the answer comes back through UpdateHostInfo
    // under hostText. False when no ping client is open or the address is bad.
    virtual bool SendPing(const HvAddress& address, const HvString& hostText) = 0;
    // Lets the host finder work and moves its new results into out (they are
    // removed from the finder); false when there are none.
    virtual bool TakeFoundHosts(std::vector<FoundHost>& out) = 0;
    // Lets the ping client work; answers reach manager.UpdateHostInfo.
    virtual void PumpPings(HvGameInfoMgr& manager) = 0;
    // Makes the host-information server and responder; false on failure.
    virtual bool OpenHosting() = 0;
    virtual void CloseHosting() = 0;
    virtual void PumpHosting() = 0;
};

class HvGameInfoMgr : public HvManager {
public:
    static constexpr uint16_t kTypeId = 47;
    static constexpr uint16_t kMsgStartBrowsing = 88;
    static constexpr uint16_t kMsgHostSelected = 102;
    static constexpr uint16_t kTcpPort = 2348;
    static constexpr uint16_t kGamePort = 2346;
    static constexpr uint16_t kInfoPort = 2349;
    static constexpr int32_t kMaxTypedHosts = 12;
    static constexpr int32_t kMaxFoundHosts = 256;

    struct HostAddressSet {
        HvString name;
        HvAddress tcpAddress{HvAddress::kUdp, "localhost", 0};
        HvAddress gameAddress{HvAddress::kUdp, "localhost", 0};
        HvAddress infoAddress{HvAddress::kUdp, "localhost", 0};
        bool valid = false;
    };

    struct HostEntry {
        HvString hostText;
        bool used = false;
        bool responded = false;
        HostAddressSet host;
        HvGameInfo* info = nullptr; // one reference, once the host answered
    };

    // The single instance, made on the first call; null after it was deleted.
    static HvGameInfoMgr* GetInstance();
    static HvGameInfoMgr* Existing() { return s_instance; }

    // The TCP port that goes with a game port (the UDP port a host takes
    // datagrams on, which host text and "-port" give). Decision: a host's
    // port is given by the one switch "-port"; one number names a game's
    // ports, the TCP port two above the game port, as the
    // defaults 2346 and 2348 stand, so "host:2446" reaches a host started
    // with "-port 2446" on 2448 and default text keeps the default ports.
    // The host information port (2349) stays one for every host: the local
    // network search asks there. A game port above 65533 (65535 included,
    // "no port") takes the default TCP port.
    static uint16_t TcpPortFor(uint16_t gamePort)
    {
        return gamePort >= 1 && gamePort <= 65533 ? static_cast<uint16_t>(gamePort + 2) : kTcpPort;
    }

    // Splits "host[:port]". False for an empty host or a port outside 1 to
    // 65535; without a colon the port is 65535 (the game port's stand-in).
    static bool SplitHostText(const HvString& text, HvString& host, uint16_t& port);

    HvGameInfoMgr();
    ~HvGameInfoMgr() override;

    uint16_t GetTypeId() const override { return kTypeId; }
    const char* GetName() const override { return "Info"; }
    HvRunnable* GetRunnable() override { return this; }
    int32_t RegisterHandlers() override;
    void UnregisterHandlers() override;
    void OnStateChanging(HvGameMessage* message) override;
    void Shutdown() override;
    // Every frame: hosts found by the search are listed and pinged, then the
    // ping client, or (when hosting only) the information server, works.
    void Update() override;

    // Installs the transport (owned; null removes it). Browsing and hosting
    // stop first, so no endpoint of the old transport outlives it.
    void SetNetwork(IHvGameInfoNet* network);
    IHvGameInfoNet* GetNetwork() const { return network_; }

    void SetDirectOnly(bool on) { directOnly_ = on; }
    bool IsDirectOnly() const { return directOnly_; }
    void ClearTypedHosts();
    // The host's index in the typed list, or -1 (list full, bad text).
    int32_t AddTypedHost(const HvString& hostText, const HvString& name);
    // The index removed, or -1.
    int32_t RemoveTypedHost(const HvString& hostText);
    // Hands the host to the network manager and queues message 102; false for
    // bad host text.
    bool SelectHostByText(const HvString& hostText);
    void RefreshAll();
    void RefreshFound();
    void RefreshTyped();
    int32_t GetCount(bool typed) const { return typed ? typedCount_ : static_cast<int32_t>(foundHosts_.size()); }
    bool GetHostText(int32_t index, HvString& text, bool typed) const;
    bool FindHost(const HvString& text, int32_t& index, bool typed) const;
    bool HasResponded(int32_t index, bool typed) const;
    bool Ping(int32_t index, bool typed);
    const HostEntry* GetHost(int32_t index, bool typed) const;
    // The host's game information; null before it answered.
    const HvGameInfo* GetHostInfo(int32_t index, bool typed) const;
    bool SelectHost(int32_t index, bool typed);
    bool SelectLastHost();
    const HostAddressSet& GetLastHost() const { return lastHost_; }
    void StartBrowsing();
    void StopBrowsing();
    bool IsBrowsing() const { return browsing_; }
    void StartHosting();
    void StopHosting();
    bool IsHosting() const { return hosting_; }
    // A host answered: every entry with that host text takes a copy of the
    // answer (when there is one), the answer's game name, and is marked as
    // responded. An empty host text matches nothing.
    void UpdateHostInfo(const HvString& hostText, const HvGameInfo* info);
    // The index of the new found entry, or -1 when the list is full.
    int32_t AddFoundHost(const HvString& name, const HvAddress& tcpAddress, const HvAddress& gameAddress,
                         const HvAddress& infoAddress);

    void OnStartBrowsing(HvGameMessage* message);

private:
    static HostAddressSet TypedAddresses(const HvString& host, uint16_t port, const HvString& name);
    static HvString HostTextOf(const HvAddress& address);
    static void Empty(HostEntry& entry);
    void GiveToNetwork(const HostAddressSet& host);
    HostEntry* Entry(int32_t index, bool typed) const;

    static inline HvGameInfoMgr* s_instance = nullptr;

    IHvGameInfoNet* network_ = nullptr;

    bool browsing_ = false;
    bool directOnly_ = false;
    std::vector<HostEntry*> foundHosts_;
    std::vector<HostEntry*> typedHosts_;
    int32_t typedCount_ = 0;
    HostAddressSet lastHost_;
    bool hosting_ = false;
};
