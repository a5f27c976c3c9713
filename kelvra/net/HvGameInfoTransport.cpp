#include "net/HvGameInfoTransport.h"

#include "foundation/HvFileException.h"

#include <arpa/inet.h>

#include <sstream>

#include "foundation/HvLog.h"
#include "framework/HvClassUtils.h"
#include "framework/HvGameInfo.h"
#include "net/HvConnection.h"
#include "net/HvIPInterface.h"
#include "net/HvNetClock.h"

namespace {
constexpr const char* kBroadcastHost = "255.255.255.255";
constexpr const char* kAnyHost = "0.0.0.0";

// The dotted text of an address in network order.
std::string DottedOf(uint32_t ip)
{
    char text[INET_ADDRSTRLEN] = {};
    in_addr a{};
    a.s_addr = ip;
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}
} // namespace

// ---- HvGameInfoReply

HvGameInfoReply::HvGameInfoReply(uint8_t gameId, const HvVersion& version, const HvVersion& required, uint32_t stamp,
                                 HvGameInfo* info)
    : HvPingReplyMessage(gameId, version, required, stamp), mInfo(info)
{
    if (mInfo) mInfo->AddRef();
}

HvGameInfoReply::HvGameInfoReply(uint8_t sender, HvAddress* source, HvCommBuffer* buffer)
    : HvPingReplyMessage(sender, source, buffer)
{
    // Another protocol's record may not be ours to read: the reply stays
    // valid, without a record.
    if (!mValid || mGameId != sLocalProtocol) return;
    static uint8_t block[kMaxBlock];
    uint16_t length = 0;
    if (!buffer->ReadBytes(block, kMaxBlock, &length)) {
        mValid = 0;
        return;
    }
    // A host without a record to give writes the null object (id 0): the
    // answer stands, without a record.
    if (length == 2 && block[0] == 0 && block[1] == 0) return;
    HvClassUtils* classes = HvClassUtils::Existing();
    if (!classes) {
        mValid = 0;
        return;
    }
    // Only a game information record is read from the block: the class is
    // made empty first and anything else is dropped unread.
    if (length < 2) {
        mValid = 0;
        return;
    }
    const uint16_t type = static_cast<uint16_t>(block[0] | (block[1] << 8));
    HvObject* object = classes->Create(type);
    mInfo = dynamic_cast<HvGameInfo*>(object);
    std::istringstream in(std::string(reinterpret_cast<const char*>(block) + 2, length - 2u));
    if (mInfo) {
        try {
            mInfo->Read(in);
        } catch (const HvFileException&) {
            in.setstate(std::ios::failbit);
        }
    }
    if (!mInfo || in.fail()) {
        if (object) object->Release();
        mInfo = nullptr;
        mValid = 0;
    }
}

HvGameInfoReply::HvGameInfoReply(const HvGameInfoReply& other) : HvPingReplyMessage(other), mInfo(other.mInfo)
{
    if (mInfo) mInfo->AddRef();
}

HvGameInfoReply::~HvGameInfoReply()
{
    if (mInfo) mInfo->Release();
}

HvNetMessage* HvGameInfoReply::Create(uint8_t sender, HvAddress* source, HvCommBuffer* buffer)
{
    if (sender != HvSender::kAddress || !source) {
        delete source;
        return nullptr;
    }
    return new HvGameInfoReply(sender, source, buffer);
}

bool HvGameInfoReply::Write(HvCommBuffer& buffer) const
{
    if (!HvPingReplyMessage::Write(buffer)) return false;
    std::ostringstream out;
    if (HvClassUtils* classes = HvClassUtils::Existing()) classes->WriteObject(mInfo, out);
    const std::string bytes = out.str();
    if (bytes.size() > kMaxBlock) return false;
    return buffer.WriteBytes(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint16_t>(bytes.size()));
}

// ---- HvGameInfoTransport

class HvGameInfoTransport::PingClient : public HvPingClient {
public:
    PingClient(const HvAddress& portAddress, HvGameInfoTransport* owner)
        : HvPingClient(portAddress, &HvGameInfoReply::Create), mOwner(owner)
    {
    }
    HvGameInfoTransport* mOwner;
};

void HvGameInfoReply::Handle(HvNetMessageFactory* receiver)
{
    auto* client = dynamic_cast<HvGameInfoTransport::PingClient*>(receiver);
    if (!client || !mValid || mSender != HvSender::kAddress) return;
    // Another protocol's answer names no host; one without a record only
    // tells that the host answered.
    if (mGameId != sLocalProtocol) return;
    if (!mInfo) {
        client->mOwner->OnReply(mSenderAddress, nullptr);
        return;
    }
    mInfo->mPingTime = HvNetClock::Milliseconds() - mStamp;
    mInfo->mVersion = mVersion.GetText();
    mInfo->mRequiredVersion = mRequired.GetText();
    mInfo->hostFlag = mFlag != 0;
    client->mOwner->OnReply(mSenderAddress, mInfo);
}

struct HvGameInfoTransport::Lookup {
    std::string name;
    HvHostLookup lookup;
    std::vector<std::pair<uint16_t, HvString>> pings; // port, host text
};

HvGameInfoTransport::HvGameInfoTransport(const Settings& settings) : mSettings(settings) {}

HvGameInfoTransport::~HvGameInfoTransport()
{
    CloseBrowsing();
    CloseHosting();
}

HvPingClient* HvGameInfoTransport::GetPingClient() const { return mPingClient.get(); }

std::string HvGameInfoTransport::InterfaceHost() const
{
    if (!mSettings.useLocalAddress && mSettings.hostAddress.Length() > 0) {
        std::set<std::string> addresses;
        EnumerateLocalIPAddresses(&addresses);
        if (addresses.count(mSettings.hostAddress.CStr())) return mSettings.hostAddress.CStr();
    }
    return GetLocalIPAddress();
}

bool HvGameInfoTransport::OpenBrowsing(bool search)
{
    CloseBrowsing();
    const std::string host = InterfaceHost();
    const char* query = mSettings.queryHost.Length() > 0 ? mSettings.queryHost.CStr() : kBroadcastHost;
    mBrowser = std::make_unique<HvHostBrowser>(mSettings.gameId, HvAddress(HvAddress::kUdp, query, mSettings.infoPort),
                                               HvAddress(HvAddress::kUdp, host.c_str(), 0), search);
    mPingClient = std::make_unique<PingClient>(HvAddress(HvAddress::kUdp, host.c_str(), 0), this);
    return mBrowser->IsOpen() && mPingClient->IsOpen();
}

void HvGameInfoTransport::CloseBrowsing()
{
    if (mBrowser) mBrowser->Close();
    if (mPingClient) mPingClient->Close();
    mBrowser.reset();
    mPingClient.reset();
    mLookups.clear();
    mResolved.clear();
    mPinged.clear();
}

void HvGameInfoTransport::Search()
{
    if (mBrowser) mBrowser->SendQuery();
}

bool HvGameInfoTransport::SendPing(const HvAddress& address, const HvString& hostText)
{
    if (!mPingClient || !mPingClient->IsOpen() || !address.IsIP() || address.GetPort() == 0) return false;
    uint32_t ip = 0;
    if (HvParseDottedIP(address.GetHost().CStr(), &ip)) {
        SendPingTo(ip, address.GetPort(), hostText);
        return true;
    }
    const std::string name = address.GetHost().CStr();
    if (name.empty()) return false;
    if (auto it = mResolved.find(name); it != mResolved.end()) {
        if (it->second.empty() || !HvParseDottedIP(it->second.c_str(), &ip)) return false;
        SendPingTo(ip, address.GetPort(), hostText);
        return true;
    }
    for (auto& l : mLookups) {
        if (l->name == name) {
            l->pings.emplace_back(address.GetPort(), hostText);
            return true;
        }
    }
    if (mLookups.size() >= kMaxLookups) {
        HvLog::Line("HvGameInfoTransport: Too many host names waiting for their address, not pinged: ", name);
        return false;
    }
    auto l = std::make_unique<Lookup>();
    l->name = name;
    if (!l->lookup.Start(name.c_str(), mSettings.lookupTimeLimitMs)) {
        HvLog::Line("HvGameInfoTransport: Could not look up host ", name);
        mResolved[name] = "";
        return false;
    }
    l->pings.emplace_back(address.GetPort(), hostText);
    mLookups.push_back(std::move(l));
    return true;
}

void HvGameInfoTransport::SendPingTo(uint32_t ip, uint16_t port, const HvString& hostText)
{
    mPinged[ip].insert(hostText.CStr());
    mPingClient->SendPing(HvAddress(HvAddress::kUdp, DottedOf(ip).c_str(), port));
}

void HvGameInfoTransport::PollLookups()
{
    for (size_t i = 0; i < mLookups.size();) {
        Lookup& l = *mLookups[i];
        const HvHostLookup::Status status = l.lookup.Poll();
        if (status == HvHostLookup::kPending) {
            ++i;
            continue;
        }
        uint32_t ip = 0;
        if (status == HvHostLookup::kDone && HvParseDottedIP(l.lookup.GetResult().CStr(), &ip)) {
            mResolved[l.name] = l.lookup.GetResult().CStr();
            for (const auto& [port, text] : l.pings) SendPingTo(ip, port, text);
        } else {
            HvLog::Line("HvGameInfoTransport: Could not resolve host ", l.name);
            mResolved[l.name] = "";
        }
        mLookups.erase(mLookups.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

bool HvGameInfoTransport::TakeFoundHosts(std::vector<FoundHost>& out)
{
    out.clear();
    if (!mBrowser) return false;
    mBrowser->Pump();
    if (!mBrowser->HasChanged()) return false;
    for (const auto& [source, r] : mBrowser->GetHosts())
        out.push_back(FoundHost{r.hostName, r.address[0], r.address[1], r.address[2]});
    // The manager keeps what it needs; the finder starts over.
    mBrowser->ClearHosts();
    mBrowser->ClearChanged();
    return !out.empty();
}

void HvGameInfoTransport::PumpPings(HvGameInfoMgr& manager)
{
    mManager = &manager;
    PollLookups();
    if (mPingClient) mPingClient->Pump();
    mManager = nullptr;
}

void HvGameInfoTransport::OnReply(const HvAddress* source, HvGameInfo* info)
{
    uint32_t ip = 0;
    if (!mManager || !source || !source->Resolve(&ip)) return;
    // Only hosts this client pinged are credited: a stray datagram names none.
    auto it = mPinged.find(ip);
    if (it == mPinged.end()) return;
    for (const std::string& text : it->second) mManager->UpdateHostInfo(text.c_str(), info);
}

HvNetMessage* HvGameInfoTransport::BuildReply(uint32_t stamp, void* context)
{
    auto* self = static_cast<HvGameInfoTransport*>(context);
    const Settings& s = self->mSettings;
    return new HvGameInfoReply(s.gameId, s.version, s.requiredVersion, stamp, s.localInfo ? s.localInfo() : nullptr);
}

bool HvGameInfoTransport::OpenHosting()
{
    CloseHosting();
    const std::string host = InterfaceHost();
    const HvAddress a1(HvAddress::kTcpIp, host.c_str(), mSettings.tcpPort);
    const HvAddress a2(HvAddress::kUdp, host.c_str(), mSettings.gamePort);
    const HvAddress a3(HvAddress::kUdp, host.c_str(), mSettings.infoPort);
    const bool broadcast = mSettings.queryHost.Length() == 0;
    const HvAddress announce(HvAddress::kUdp, broadcast ? kBroadcastHost : mSettings.queryHost.CStr(),
                             mSettings.infoPort);
    // Searches sent to the broadcast address reach only a port bound to any
    // address, not one bound to the interface's own.
    const HvAddress listen(HvAddress::kUdp, broadcast ? kAnyHost : host.c_str(), mSettings.infoPort);
    mAdvertiser = std::make_unique<HvHostAdvertiser>(mSettings.gameId, mSettings.hostName, a1, a2, a3, announce, listen);
    mPingServer = std::make_unique<HvPingServer>(HvAddress(HvAddress::kUdp, host.c_str(), mSettings.tcpPort),
                                                 &HvGameInfoTransport::BuildReply, this);
    return mAdvertiser->IsOpen() && mPingServer->IsOpen();
}

void HvGameInfoTransport::CloseHosting()
{
    if (mAdvertiser) mAdvertiser->Close();
    if (mPingServer) mPingServer->Close();
    mAdvertiser.reset();
    mPingServer.reset();
}

void HvGameInfoTransport::PumpHosting()
{
    if (mAdvertiser) mAdvertiser->Pump();
    if (mPingServer) mPingServer->Pump();
}
