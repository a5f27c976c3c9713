// HvGameInfoTransport: the network side of the game info manager
// (framework/HvGameInfoMgr.h), which the game installs with SetNetwork.
// Browsing, it owns a host browser and a ping client; hosting, a host
// advertiser (the information server: it answers searches) and a ping server
// (the responder: it answers pings with the game's information, message 1012
// in its game form, HvGameInfoReply).
//
// Rules:
// - Ports: the advertiser listens on UDP infoPort, the ping server on UDP
//   tcpPort (pings go to a host's TCP address, whose port the TCP listener
//   holds only for TCP). An announcement carries TCP/IP tcpPort, UDP gamePort
//   and UDP infoPort on the interface's address, in that order. Searches go
//   to UDP infoPort on the query host (the broadcast address by default).
// - The interface: the configured host address when the machine has it and
//   the local address is not asked for, else the local machine's address.
// - Pings go to numeric addresses only. A host name is resolved once per
//   browsing session by HvHostLookup, off the frame, within lookupTimeLimitMs;
//   the ping leaves when the name is resolved, and a name that fails is
//   logged and not pinged again. At most kMaxLookups names wait at once.
// - A reply is credited to every host text pinged at its source address.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/HvString.h"
#include "framework/HvAddress.h"
#include "framework/HvGameInfoMgr.h"
#include "net/HvDiscovery.h"

class HvGameInfo;
class HvHostLookup;

// Message 1012 in the game's form: the transport's fields, then a byte block
// holding the hosted game's information in the class-utilities object form.
// The block is read only when the reply's protocol byte (its game id) is the
// receiver's own (SetLocalProtocol); a reply of another protocol carries no
// record and credits no host. A null record (object id 0) is a valid answer
// without a record. Only sender 253 (an address) builds one.
class HvGameInfoReply : public HvPingReplyMessage {
public:
    static constexpr uint16_t kMaxBlock = 16384;

    // Holds a reference to info (may be null: an empty block is written).
    HvGameInfoReply(uint8_t gameId, const HvVersion& version, const HvVersion& required, uint32_t stamp,
                    HvGameInfo* info);
    HvGameInfoReply(uint8_t sender, HvAddress* source, HvCommBuffer* buffer);
    HvGameInfoReply(const HvGameInfoReply& other);
    ~HvGameInfoReply() override;
    static HvNetMessage* Create(uint8_t sender, HvAddress* source, HvCommBuffer* buffer);

    bool Write(HvCommBuffer& buffer) const override;
    HvNetMessage* Clone() const override { return new HvGameInfoReply(*this); }
    // On a ping client of HvGameInfoTransport: stamps the record (ping time,
    // version texts, host flag) and hands it to the game info manager.
    void Handle(HvNetMessageFactory* receiver) override;

    HvGameInfo* GetInfo() const { return mInfo; }
    // The protocol byte of this program, against which replies are read.
    static void SetLocalProtocol(uint8_t protocol) { sLocalProtocol = protocol; }
    static uint8_t GetLocalProtocol() { return sLocalProtocol; }

private:
    HvGameInfo* mInfo = nullptr;
    static inline uint8_t sLocalProtocol = 1;
};

class HvGameInfoTransport : public IHvGameInfoNet {
public:
    static constexpr size_t kMaxLookups = 16;

    struct Settings {
        uint8_t gameId = 1; // the protocol byte: searches and replies of other ids are ignored
        HvVersion version;
        HvVersion requiredVersion;
        bool useLocalAddress = true;
        HvString hostAddress{""};   // the configured interface address (dotted)
        HvString queryHost{""};     // where searches go; empty: the broadcast address
        HvString hostName{""};      // the game's name in announcements
        uint16_t gamePort = 2346;
        uint16_t tcpPort = 2348;
        uint16_t infoPort = 2349;
        uint32_t lookupTimeLimitMs = 5000;
        // What pings are answered with, asked for at each answer (the hosted
        // game's record changes while it runs); null or a null result: an
        // empty record block.
        std::function<HvGameInfo*()> localInfo;
    };

    explicit HvGameInfoTransport(const Settings& settings);
    ~HvGameInfoTransport() override;
    HvGameInfoTransport(const HvGameInfoTransport&) = delete;
    HvGameInfoTransport& operator=(const HvGameInfoTransport&) = delete;

    bool OpenBrowsing(bool search) override;
    void CloseBrowsing() override;
    void Search() override;
    bool SendPing(const HvAddress& address, const HvString& hostText) override;
    bool TakeFoundHosts(std::vector<FoundHost>& out) override;
    void PumpPings(HvGameInfoMgr& manager) override;
    bool OpenHosting() override;
    void CloseHosting() override;
    void PumpHosting() override;

    // The dotted address the endpoints open on.
    std::string InterfaceHost() const;
    HvHostBrowser* GetBrowser() const { return mBrowser.get(); }
    HvHostAdvertiser* GetAdvertiser() const { return mAdvertiser.get(); }
    HvPingServer* GetPingServer() const { return mPingServer.get(); }
    HvPingClient* GetPingClient() const;
    size_t GetPendingLookups() const { return mLookups.size(); }

    // The ping client, whose replies credit this transport's hosts.
    class PingClient;
    // Called by a received reply: credits its source's host texts.
    void OnReply(const HvAddress* source, HvGameInfo* info);

private:
    struct Lookup;
    static HvNetMessage* BuildReply(uint32_t stamp, void* context);
    void SendPingTo(uint32_t ip, uint16_t port, const HvString& hostText);
    void PollLookups();

    Settings mSettings;
    std::unique_ptr<HvHostBrowser> mBrowser;
    std::unique_ptr<PingClient> mPingClient;
    std::unique_ptr<HvHostAdvertiser> mAdvertiser;
    std::unique_ptr<HvPingServer> mPingServer;
    HvGameInfoMgr* mManager = nullptr; // while PumpPings runs
    // Host texts pinged at each address (network order), for crediting replies.
    std::map<uint32_t, std::set<std::string>> mPinged;
    // Names resolved this session (empty: the look-up failed).
    std::map<std::string, std::string> mResolved;
    std::vector<std::unique_ptr<Lookup>> mLookups;
};
