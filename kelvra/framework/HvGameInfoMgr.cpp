/*
 * Keeps two lists of multiplayer hosts, those the transport's finder reports and those entered as
 * text, and hands the chosen one to the network manager. While browsing, Update lists and pings
 * new finder results and pumps the ping client, whose answers return through UpdateHostInfo to the
 * entries with the same host text. Lookups by index go through Entry, which hides the spare typed
 * slots past typedCount_. A transport must be installed before StartBrowsing or StartHosting for
 * either to open anything.
 */
#include "framework/HvGameInfoMgr.h"

#include <string>
#include <utility>

#include "core/Text.h"
#include "foundation/HvLog.h"
#include "framework/HvGameInfo.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "framework/HvNetworkMgr.h"

namespace {

void Log(const char* a, const HvString& b = HvString()) { HvLog::Line(a, b); }

// A null message reads as 0, so OnStateChanging sees equal levels and stops nothing.
uint32_t ParamU32(const HvGameMessage* m, int32_t n)
{
    return m ? m->GetParamU32(n) : 0;
}

} // namespace

HvGameInfoMgr* HvGameInfoMgr::GetInstance()
{
    if (!s_instance) s_instance = new HvGameInfoMgr;
    return s_instance;
}

HvGameInfoMgr::HvGameInfoMgr()
{
    foundHosts_.reserve(16);
    typedHosts_.reserve(kMaxTypedHosts);
}

// Handlers go first so the router keeps no pointer to a dying manager. SetNetwork returns early
// when no transport is installed, so found hosts may still be listed here and are freed by the
// loop below.
HvGameInfoMgr::~HvGameInfoMgr()
{
    UnregisterHandlers();
    SetNetwork(nullptr);
    for (HostEntry* e : foundHosts_) {
        Empty(*e);
        delete e;
    }
    for (HostEntry* e : typedHosts_) {
        Empty(*e);
        delete e;
    }
    // The constructor does not set s_instance, so an object made without GetInstance must not
    // clear another one's pointer.
    if (s_instance == this) s_instance = nullptr;
}

// Takes ownership of the new transport. Passing the installed one again changes nothing, which
// also keeps it from being deleted while in use.
void HvGameInfoMgr::SetNetwork(IHvGameInfoNet* network)
{
    if (network == network_) return;
    // Both stops call into network_, so they must run before the delete.
    StopBrowsing();
    StopHosting();
    delete network_;
    network_ = network;
}

void HvGameInfoMgr::Update()
{
    HvManager::Update();
    if (!network_) return;
    if (browsing_) {
        // With directOnly_ set the finder is not asked, but typed hosts still get their ping
        // answers below.
        if (!directOnly_) {
            std::vector<IHvGameInfoNet::FoundHost> found;
            if (network_->TakeFoundHosts(found)) {
                for (const IHvGameInfoNet::FoundHost& h : found) {
                    const HvString text = HostTextOf(h.tcpAddress);
                    int32_t index = -1;
                    // The finder may report a host again: it is not listed twice, but it is pinged
                    // each time. Found hosts are matched by host alone, without a port.
                    if (!FindHost(text, index, false))
                        AddFoundHost(h.name, h.tcpAddress, h.gameAddress, h.infoAddress);
                    network_->SendPing(h.tcpAddress, text);
                }
            }
        }
        // Answers arrive inside this call, through UpdateHostInfo on this object.
        network_->PumpPings(*this);
    } else if (hosting_) {
        network_->PumpHosting();
    }
}

// Returns -1 when there is no message router yet; nothing is registered then, and the call can be
// repeated later.
int32_t HvGameInfoMgr::RegisterHandlers()
{
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (!router) return -1;
    RegisterManagerHooks(*router);
    router->RegisterProcessor(kMsgStartBrowsing,
                              new HvGameMessageHandler<HvGameInfoMgr>(this, &HvGameInfoMgr::OnStartBrowsing), 0, true);
    return 0;
}

void HvGameInfoMgr::UnregisterHandlers()
{
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (!router) return;
    // The processor is found by message id and this object's address, the same pair given at
    // registration.
    router->UnregisterProcessor(kMsgStartBrowsing, static_cast<const void*>(this));
    UnregisterManagerHooks();
}

void HvGameInfoMgr::OnStartBrowsing(HvGameMessage*) { StartBrowsing(); }

void HvGameInfoMgr::OnStateChanging(HvGameMessage* message)
{
    // Level 2 is bits 16 to 23 of the packed state, parameter 0 being the new state and 1 the old.
    // For example 0x00010000 gives level 2 = 1, and coming from 0x00000000 this stops browsing and
    // hosting.
    const uint8_t newLevel2 = static_cast<uint8_t>(ParamU32(message, 0) >> 16);
    const uint8_t oldLevel2 = static_cast<uint8_t>(ParamU32(message, 1) >> 16);
    if (newLevel2 != oldLevel2 && newLevel2 == 1) {
        StopBrowsing();
        StopHosting();
    }
}

// Closes the endpoints but keeps the transport and the typed hosts, which the destructor frees.
void HvGameInfoMgr::Shutdown()
{
    if (IsShutDown()) return;
    StopBrowsing();
    StopHosting();
    HvManager::Shutdown();
}

// Splits at the first colon, so "host:2446" gives "host" and 2446, while "a:b:80" fails because
// "b:80" is not a number. On failure host and port may already have been changed, so callers must
// use them only after true.
bool HvGameInfoMgr::SplitHostText(const HvString& text, HvString& host, uint16_t& port)
{
    const std::string s = text.CStr();
    const size_t colon = s.find(':');
    if (colon == std::string::npos) {
        host = text;
        port = 65535;
        return host.Length() > 0;
    }
    host = HvString(s.substr(0, colon).c_str());
    const std::string digits = s.substr(colon + 1);
    size_t used = 0;
    const int32_t value = core::ParseInt(digits, &used);
    // The whole rest must be the number: "2400x" or "" is no port.
    if (used == 0 || used != digits.size() || value < 1 || value > 65535) {
        Log("HvGameInfoMgr: Invalid port in host text ", text);
        return false;
    }
    port = static_cast<uint16_t>(value);
    return host.Length() > 0;
}

HvGameInfoMgr::HostAddressSet HvGameInfoMgr::TypedAddresses(const HvString& host, uint16_t port, const HvString& name)
{
    HostAddressSet set;
    set.name = name;
    const uint16_t gamePort = port > 65534 ? kGamePort : port;
    set.tcpAddress = HvAddress(HvAddress::kTcpIp, host, TcpPortFor(gamePort));
    set.gameAddress = HvAddress(HvAddress::kUdp, host, gamePort);
    set.infoAddress = HvAddress(HvAddress::kUdp, host, kInfoPort);
    set.valid = true;
    return set;
}

// Only UDP and TCP/IP addresses carry a host; other kinds give empty text, which UpdateHostInfo
// matches to nothing.
HvString HvGameInfoMgr::HostTextOf(const HvAddress& address)
{
    const bool hasHost = address.GetKind() == HvAddress::kUdp || address.GetKind() == HvAddress::kTcpIp;
    return hasHost ? address.GetHost() : HvString("");
}

// Drops the entry's one reference on its game information before the reset overwrites the pointer;
// otherwise the record would leak. The entry object itself stays allocated.
void HvGameInfoMgr::Empty(HostEntry& entry)
{
    if (entry.info) entry.info->Release();
    entry = HostEntry();
}

HvGameInfoMgr::HostEntry* HvGameInfoMgr::Entry(int32_t index, bool typed) const
{
    const std::vector<HostEntry*>& list = typed ? typedHosts_ : foundHosts_;
    // For typed hosts the count is typedCount_, not the vector's size, since emptied slots stay
    // behind the used ones for reuse.
    const int32_t count = GetCount(typed);
    if (index < 0 || index >= count || index >= static_cast<int32_t>(list.size())) return nullptr;
    return list[static_cast<size_t>(index)];
}

// The emptied slots stay in the vector and AddTypedHost fills them again.
void HvGameInfoMgr::ClearTypedHosts()
{
    for (HostEntry* e : typedHosts_) Empty(*e);
    typedCount_ = 0;
}

int32_t HvGameInfoMgr::AddTypedHost(const HvString& hostText, const HvString& name)
{
    if (typedCount_ >= kMaxTypedHosts) return -1;
    HvString host;
    uint16_t port = 0;
    if (!SplitHostText(hostText, host, port)) return -1;
    int32_t existing = -1;
    // The port plays no part in the match: with "host" listed, adding "host:2446" returns the
    // existing index and leaves its addresses as they are.
    if (FindHost(host, existing, true)) return existing;

    int32_t slot = -1;
    // Used entries are packed at the front, so the first free slot is also the index typedCount_
    // had before this call.
    for (size_t i = 0; i < typedHosts_.size(); ++i)
        if (!typedHosts_[i]->used) {
            slot = static_cast<int32_t>(i);
            break;
        }
    if (slot < 0) {
        typedHosts_.push_back(new HostEntry);
        slot = static_cast<int32_t>(typedHosts_.size()) - 1;
    }
    HostEntry& e = *typedHosts_[static_cast<size_t>(slot)];
    e.host = TypedAddresses(host, port, name);
    e.hostText = HostTextOf(e.host.tcpAddress);
    e.used = true;
    e.responded = false;
    // Must come before Ping, because Entry refuses an index that is not below typedCount_.
    ++typedCount_;
    // Sends only while browsing with a transport; otherwise the host waits for RefreshTyped.
    Ping(slot, true);
    return slot;
}

int32_t HvGameInfoMgr::RemoveTypedHost(const HvString& hostText)
{
    HvString host;
    uint16_t port = 0;
    if (!SplitHostText(hostText, host, port)) return -1;
    int32_t index = -1;
    if (!FindHost(host, index, true)) return -1;
    Empty(*typedHosts_[static_cast<size_t>(index)]);
    --typedCount_;
    // Moves the emptied slot behind the used ones by swapping neighbours. With three hosts and
    // index 0 removed, typedCount_ is 2 and the swaps 0-1 and 1-2 leave the old second and third
    // at 0 and 1. The loop relies on the count being lowered first.
    for (int32_t i = index; i < typedCount_ && i + 1 < static_cast<int32_t>(typedHosts_.size()); ++i)
        std::swap(typedHosts_[static_cast<size_t>(i)], typedHosts_[static_cast<size_t>(i) + 1]);
    return index;
}

// Works for hosts in neither list as well, since the addresses are built from the text. Unlike
// SelectHost, it also announces the choice with a message.
bool HvGameInfoMgr::SelectHostByText(const HvString& hostText)
{
    HvString host;
    uint16_t port = 0;
    if (!SplitHostText(hostText, host, port)) {
        Log("HvGameInfoMgr::SelectHostByText - Invalid host ", hostText);
        return false;
    }
    int32_t index = -1;
    // A typed host is listed by its host alone: text naming a port of its
    // own reaches that port, under the listed host's name.
    HostAddressSet set;
    if (FindHost(host, index, true)) {
        set = typedHosts_[static_cast<size_t>(index)]->host;
        if (port <= 65534) set = TypedAddresses(host, port, set.name);
    } else {
        set = TypedAddresses(host, port, "");
    }
    GiveToNetwork(set);
    lastHost_ = set;
    lastHost_.valid = true;
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) {
        if (HvGameMessage* m = HvGameMessage::Create(kMsgHostSelected)) {
            router->Enqueue(m);
            // Gives up the reference from Create once the message has been handed to the queue.
            m->Release();
        }
    }
    return true;
}

// Does nothing when no network manager exists; the callers still record the host and report
// success.
void HvGameInfoMgr::GiveToNetwork(const HostAddressSet& host)
{
    if (HvNetworkMgr* net = HvNetworkMgr::Existing())
        net->SetSelectedHost(host.name, host.gameAddress, host.tcpAddress, host.infoAddress);
}

void HvGameInfoMgr::RefreshAll()
{
    RefreshFound();
    RefreshTyped();
}

void HvGameInfoMgr::RefreshFound()
{
    // The flags are cleared even when not browsing; only the new search depends on it.
    for (HostEntry* e : foundHosts_) e->responded = false;
    if (browsing_ && network_) network_->Search();
}

// Leaves the flags alone when not browsing, as no ping could set them again.
void HvGameInfoMgr::RefreshTyped()
{
    if (!browsing_) return;
    for (int32_t i = 0; i < typedCount_; ++i) {
        HostEntry* e = Entry(i, true);
        if (!e || !e->used) continue;
        e->responded = false;
        Ping(i, true);
    }
}

bool HvGameInfoMgr::GetHostText(int32_t index, HvString& text, bool typed) const
{
    const HostEntry* e = Entry(index, typed);
    if (!e || !e->used) return false;
    text = e->hostText;
    return true;
}

// Typed lookups drop a port from the text before comparing, as entries store the host alone; found
// lookups compare the text unchanged. The index is -1 whenever the result is false.
bool HvGameInfoMgr::FindHost(const HvString& text, int32_t& index, bool typed) const
{
    index = -1;
    HvString host = text;
    if (typed) {
        uint16_t port = 0;
        if (!SplitHostText(text, host, port)) return false;
    }
    for (int32_t i = 0; i < GetCount(typed); ++i) {
        const HostEntry* e = Entry(i, typed);
        if (e && e->used && e->hostText == host) {
            index = i;
            return true;
        }
    }
    return false;
}

bool HvGameInfoMgr::HasResponded(int32_t index, bool typed) const
{
    const HostEntry* e = Entry(index, typed);
    return e && e->responded;
}

bool HvGameInfoMgr::Ping(int32_t index, bool typed)
{
    // The ping client exists only while browsing.
    const HostEntry* e = Entry(index, typed);
    if (!browsing_ || !network_ || !e || !e->used) return false;
    return network_->SendPing(e->host.tcpAddress, e->hostText);
}

const HvGameInfoMgr::HostEntry* HvGameInfoMgr::GetHost(int32_t index, bool typed) const { return Entry(index, typed); }

const HvGameInfo* HvGameInfoMgr::GetHostInfo(int32_t index, bool typed) const
{
    const HostEntry* e = Entry(index, typed);
    return e ? e->info : nullptr;
}

bool HvGameInfoMgr::SelectHost(int32_t index, bool typed)
{
    const HostEntry* e = Entry(index, typed);
    if (!e || !e->used) return false;
    GiveToNetwork(e->host);
    // Copied by value, so SelectLastHost still works after the entry is removed or browsing stops.
    lastHost_ = e->host;
    lastHost_.valid = true;
    return true;
}

bool HvGameInfoMgr::SelectLastHost()
{
    if (!lastHost_.valid) {
        Log("HvGameInfoMgr::SelectLastHost - Not valid operation");
        return false;
    }
    GiveToNetwork(lastHost_);
    return true;
}

void HvGameInfoMgr::StartBrowsing()
{
    if (browsing_) return;
    // Without a transport the switch is simply set. On failure the transport is told to close
    // whatever it had opened, and browsing_ stays false so a later call can try again.
    if (network_ && !network_->OpenBrowsing(!directOnly_)) {
        Log("HvGameInfoMgr::StartBrowsing - Could not open the host finder");
        network_->CloseBrowsing();
        return;
    }
    browsing_ = true;
}

// Closes and clears even when browsing was already off, because AddFoundHost can fill the list at
// any time. Typed hosts keep their entries and information.
void HvGameInfoMgr::StopBrowsing()
{
    browsing_ = false;
    if (network_) network_->CloseBrowsing();
    for (HostEntry* e : foundHosts_) {
        Empty(*e);
        delete e;
    }
    foundHosts_.clear();
}

void HvGameInfoMgr::StartHosting()
{
    if (hosting_) return;
    if (network_ && !network_->OpenHosting()) {
        Log("HvGameInfoMgr::StartHosting - Could not open the host information server");
        network_->CloseHosting();
        return;
    }
    hosting_ = true;
}

void HvGameInfoMgr::StopHosting()
{
    if (!hosting_) return;
    hosting_ = false;
    if (network_) network_->CloseHosting();
}

// Searches both lists, because one host can be found and typed at once. A null info still counts
// as an answer: it sets responded and leaves earlier information in place.
void HvGameInfoMgr::UpdateHostInfo(const HvString& hostText, const HvGameInfo* info)
{
    if (hostText.Length() == 0) return;
    for (bool typed : {false, true}) {
        for (int32_t i = 0; i < GetCount(typed); ++i) {
            HostEntry* e = Entry(i, typed);
            if (!e || !e->used || e->hostText != hostText) continue;
            if (info) {
                // The record is made once and refilled by later answers; the entry keeps the
                // reference from CreateNew until Empty releases it.
                if (!e->info) e->info = info->CreateNew();
                if (e->info) {
                    e->info->Assign(*info);
                    // Replaces the listed name, including one given to AddTypedHost, so a later
                    // selection passes on the game's name.
                    e->host.name = info->mGameName;
                }
            }
            e->responded = true;
        }
    }
}

// Does not look for duplicates; Update calls FindHost first.
int32_t HvGameInfoMgr::AddFoundHost(const HvString& name, const HvAddress& tcpAddress, const HvAddress& gameAddress,
                                    const HvAddress& infoAddress)
{
    if (static_cast<int32_t>(foundHosts_.size()) >= kMaxFoundHosts) {
        Log("HvGameInfoMgr: Found host list is full, host ignored: ", tcpAddress.GetHost());
        return -1;
    }
    auto* e = new HostEntry;
    e->host.name = name;
    e->host.tcpAddress = tcpAddress;
    e->host.gameAddress = gameAddress;
    e->host.infoAddress = infoAddress;
    e->host.valid = true;
    e->hostText = HostTextOf(tcpAddress);
    e->used = true;
    foundHosts_.push_back(e);
    return static_cast<int32_t>(foundHosts_.size()) - 1;
}
