/*
 * Keeps one 416-byte connection record per group id and turns it into the structures DirectPlay
 * needs when the application is started. A record enters the map either from PrepareRecord, which
 * builds it here, or from StoreRecord, which takes a peer's bytes after checking them; GetRecord
 * copies it out for sending. Run decodes the record again and launches with it. Whether Run
 * creates or joins is not stored: it follows from comparing the short name in the record with this
 * player's own, so SetPlayerName has to come before the other steps. The lobby object is obtained
 * once, in the constructor, and without it the calls that return a Result answer kNoLobby.
 */
#include "Mirrendel/DirectPlayLauncher.h"

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace mirrendel {

namespace {

// Offsets in the record.
constexpr size_t kDescSize = 0, kDescInstance = 8, kDescApplication = 24, kDescMaxPlayers = 40,
                 kDescCurrentPlayers = 44, kDescPointers = 48, kConnection = 80, kConnectionPointers = 88,
                 kConnectionSp = 96, kConnectionAddress = 112, kConnectionAddressSize = 116, kAddressSize = 120,
                 kAddress = 124, kAddressMax = 256, kShortName = 380, kShortNameMax = 33;

// Written byte by byte, so the result depends neither on the host's byte order nor on alignment:
// 416 (0x1A0) becomes A0 01 00 00.
void Put32(uint8_t* at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t Get32(const uint8_t* at)
{
    // The top byte is made unsigned before its shift, because 0x80 or more shifted by 24 would not
    // fit a signed int.
    return at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24;
}
// The three numeric parts go out little-endian and the last eight bytes as they stand; GetGuid
// reads the same layout back.
void PutGuid(uint8_t* at, const GUID& g)
{
    Put32(at, g.Data1);
    at[4] = static_cast<uint8_t>(g.Data2);
    at[5] = static_cast<uint8_t>(g.Data2 >> 8);
    at[6] = static_cast<uint8_t>(g.Data3);
    at[7] = static_cast<uint8_t>(g.Data3 >> 8);
    std::memcpy(at + 8, g.Data4, 8);
}
GUID GetGuid(const uint8_t* at)
{
    GUID g{};
    g.Data1 = Get32(at);
    g.Data2 = static_cast<uint16_t>(at[4] | at[5] << 8);
    g.Data3 = static_cast<uint16_t>(at[6] | at[7] << 8);
    std::memcpy(g.Data4, at + 8, 8);
    return g;
}

// The address's elements (type GUID, size, data) fill it exactly.
bool AddressWhole(const uint8_t* address, size_t size)
{
    // An element is a 20-byte head (16 of GUID, 4 of size) and its data. Both tests subtract from
    // what is left instead of adding to the position, so a huge size cannot wrap around. With 50
    // bytes and a first element of 16, the position moves to 36; the 14 bytes left hold no head,
    // and the address is refused. A size of 0 passes.
    size_t at = 0;
    while (at < size) {
        if (size - at < 20) return false;
        const uint32_t n = Get32(address + at + 16);
        at += 20;
        if (size - at < n) return false;
        at += n;
    }
    return true;
}

std::string ShortNameOf(const uint8_t* record)
{
    const char* text = reinterpret_cast<const char*>(record + kShortName);
    // The search for the end stops after 33 bytes, so the read stays inside the field even without
    // a terminator.
    return std::string(text, strnlen(text, kShortNameMax));
}

IDirectPlayLobby3A* MakeLobby()
{
    IDirectPlayLobby3A* lobby = nullptr;
    if (FAILED(dplay::CreateLobby(CLSID_DirectPlayLobby, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectPlayLobby3A,
                                  reinterpret_cast<void**>(&lobby))))
        return nullptr;
    return lobby;
}

} // namespace

// An empty maker selects MakeLobby. Whichever made it, the pointer's reference belongs to this
// object, and the destructor releases it.
DirectPlayLauncher::DirectPlayLauncher(LobbyMaker maker) : lobby_(maker ? maker() : MakeLobby()) {}

DirectPlayLauncher::~DirectPlayLauncher()
{
    if (lobby_) lobby_->Release();
}

int DirectPlayLauncher::SetPlayerName(const std::string& shortName, const std::string& longName)
{
    if (!lobby_) return kNoLobby;
    // An empty short name means "not set" to GetRecord and Run, so it is refused here and the
    // earlier names stay.
    if (shortName.empty()) return kNoPlayerName;
    // Cut to 32 characters, which leaves room for the NUL in the 33-byte field. Records prepared
    // earlier keep the old name, so after a change they count as another player's and Run would
    // join them.
    shortName_ = shortName.substr(0, kShortNameMax - 1);
    longName_ = longName.substr(0, 130);
    return kOk;
}

int DirectPlayLauncher::PrepareRecord(int32_t groupId, const GUID* application, DWORD maxPlayers,
                                      DWORD currentPlayers, const std::string& sessionName,
                                      const std::string& hostAddress)
{
    if (!lobby_) return kNoLobby;
    if (!application) return kNoRecord;
    // The old record goes before the steps that can fail: after a failed preparation the group has
    // no record, and Run answers kNoRecord instead of starting the previous session.
    records_.erase(groupId);
    // The bytes start as zero, so flags, pointer fields and padding that are not written below are
    // already right for the wire.
    Record r;
    r.sessionName = sessionName;
    uint8_t* b = r.bytes.data();
    Put32(b + kDescSize, 80);
    GUID instance{};
    // Each preparation gets its own instance GUID, which the joiners receive with the record.
    CoCreateGuid(&instance);
    PutGuid(b + kDescInstance, instance);
    PutGuid(b + kDescApplication, *application);
    Put32(b + kDescMaxPlayers, maxPlayers);
    Put32(b + kDescCurrentPlayers, currentPlayers);
    Put32(b + kConnection, 40);
    PutGuid(b + kConnectionSp, DPSPGUID_TCPIP);
    // The size of the second element counts the terminating NUL of the host address.
    const DPCOMPOUNDADDRESSELEMENT elements[2] = {
        {DPAID_ServiceProvider, sizeof(GUID), &DPSPGUID_TCPIP},
        {DPAID_INet, static_cast<DWORD>(hostAddress.size() + 1), hostAddress.c_str()}};
    DWORD size = 0;
    // The first call has no buffer and only asks for the size, so "buffer too small" is the one
    // expected answer; even a success counts as a failure here.
    if (lobby_->CreateCompoundAddress(elements, 2, nullptr, &size) != DPERR_BUFFERTOOSMALL) return kAddressFailed;
    // Has to precede the second call, which writes into a fixed 256-byte field with the short name
    // right behind it.
    if (size > kAddressMax) return kAddressTooLarge;
    if (FAILED(lobby_->CreateCompoundAddress(elements, 2, b + kAddress, &size))) return kAddressFailed;
    Put32(b + kAddressSize, size);
    Put32(b + kConnectionAddressSize, size);
    // No terminator is copied: the zeroed field and the limit of 32 characters leave one in place.
    std::memcpy(b + kShortName, shortName_.data(), shortName_.size());
    records_[groupId] = std::move(r);
    return kOk;
}

int DirectPlayLauncher::GetRecord(int32_t groupId, uint8_t* buffer, DWORD* size) const
{
    if (!lobby_) return kNoLobby;
    if (shortName_.empty()) return kNoPlayerName;
    if (!size) return kBadRecord;
    // Answered before the lookup, so the size can be asked for even when the group has no record.
    if (!buffer) {
        *size = kDirectPlayRecordSize;
        return kOk;
    }
    auto it = records_.find(groupId);
    if (it == records_.end()) return kNoRecord;
    if (*size < kDirectPlayRecordSize) return kBufferTooSmall;
    std::memcpy(buffer, it->second.bytes.data(), kDirectPlayRecordSize);
    *size = kDirectPlayRecordSize;
    return kOk;
}

int DirectPlayLauncher::StoreRecord(int32_t groupId, const std::string& sessionName, const uint8_t* bytes, DWORD size,
                                    GUID* application)
{
    if (!lobby_) return kNoLobby;
    // Every check comes before the map is touched, so a refused record leaves the group's previous
    // one and *application unchanged.
    if (!bytes || size != kDirectPlayRecordSize) return kBadRecord;
    const uint32_t addressSize = Get32(bytes + kAddressSize);
    // The limit is tested first, since AddressWhole trusts the size it is given and would
    // otherwise read past the address field.
    if (addressSize > kAddressMax || !AddressWhole(bytes + kAddress, addressSize)) return kBadRecord;
    if (!std::memchr(bytes + kShortName, 0, kShortNameMax)) return kBadRecord;
    Record r;
    std::memcpy(r.bytes.data(), bytes, kDirectPlayRecordSize);
    uint8_t* b = r.bytes.data();
    // What a peer put in the pointer fields means nothing here.
    std::memset(b + kDescPointers, 0, 8);
    std::memset(b + kConnectionPointers, 0, 8);
    std::memset(b + kConnectionAddress, 0, 4);
    // The connection's own copy of the size is replaced with the checked one, so the two fields
    // agree.
    Put32(b + kConnectionAddressSize, addressSize);
    r.sessionName = sessionName;
    if (application) *application = GetGuid(b + kDescApplication);
    records_[groupId] = std::move(r);
    return kOk;
}

int DirectPlayLauncher::RemoveRecord(int32_t groupId)
{
    if (!lobby_) return kNoLobby;
    return records_.erase(groupId) ? kOk : kNoRecord;
}

bool DirectPlayLauncher::Joins(int32_t groupId) const
{
    auto it = records_.find(groupId);
    // Also false when the group has no record.
    return it != records_.end() && ShortNameOf(it->second.bytes.data()) != shortName_;
}

int DirectPlayLauncher::Run(int32_t groupId, HANDLE receiveEvent, DWORD* appId)
{
    if (!lobby_) return kNoLobby;
    if (shortName_.empty()) return kNoPlayerName;
    if (!receiveEvent) return kNoEvent;
    auto it = records_.find(groupId);
    if (it == records_.end()) return kNoRecord;
    Record& r = it->second;
    const uint8_t* b = r.bytes.data();
    const bool join = ShortNameOf(b) != shortName_;
    // Blocks the calling thread, giving the creator time to open the session before this side
    // tries to join.
    if (join && joinWaitMs_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(joinWaitMs_));
    DPSESSIONDESC2 desc;
    desc.guidInstance = GetGuid(b + kDescInstance);
    desc.guidApplication = GetGuid(b + kDescApplication);
    desc.dwMaxPlayers = Get32(b + kDescMaxPlayers);
    desc.dwCurrentPlayers = Get32(b + kDescCurrentPlayers);
    // The pointers set from here on lead into this object's strings, the record and locals of this
    // call; they are filled in now because they would mean nothing in the stored bytes.
    desc.lpszSessionNameA = r.sessionName.data();
    DPNAME name;
    name.lpszShortNameA = shortName_.data();
    name.lpszLongNameA = longName_.data();
    DPLCONNECTION connection;
    connection.dwFlags = join ? DPLCONNECTION_JOINSESSION : DPLCONNECTION_CREATESESSION;
    connection.lpSessionDesc = &desc;
    connection.lpPlayerName = &name;
    connection.guidSP = GetGuid(b + kConnectionSp);
    connection.lpAddress = r.bytes.data() + kAddress;
    connection.dwAddressSize = Get32(b + kAddressSize);
    DWORD id = 0;
    if (FAILED(lobby_->RunApplication(0, &id, &connection, receiveEvent))) return kRunFailed;
    // Written only when the application was started.
    if (appId) *appId = id;
    return kOk;
}

int DirectPlayLauncher::ReceiveLobbyMessage(DWORD appId, DWORD* messageFlags, void* buffer, DWORD* size)
{
    if (!lobby_) return kNoLobby;
    // Only a buffer that is too small is told apart; any other failure code becomes
    // kReceiveFailed.
    const HRESULT hr = lobby_->ReceiveLobbyMessage(0, appId, messageFlags, buffer, size);
    if (hr == DPERR_BUFFERTOOSMALL) return kBufferTooSmall;
    return FAILED(hr) ? kReceiveFailed : kOk;
}

} // namespace mirrendel
