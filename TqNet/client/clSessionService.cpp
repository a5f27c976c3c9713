/*
 * Packs session requests into lists for the router or the arenas, and unpacks received messages
 * into calls on the callback object. Handle picks a handler by message key; the handler takes its
 * message through Notice or Answer, reads the items in a chain of checks and calls back only when
 * all of them pass. Init has to come first, as it creates the arena list that group requests go
 * through, and those requests also need m_active. The handlers for 59, 82, 104, 141 and 144 serve
 * the arena list, have no case in Handle and must be called directly. Received lists belong to
 * m_current and last only until the next fetch.
 */
#include "client/clSessionService.h"

#include "connection/clSocket.h"

#include <cstdio>
#include <cstring>

namespace {
constexpr uint8_t kArenaDestination = CArenaConnectionList::KindArena;

// Optional items stand at the end of a record, so absent means that the list is too short: a list
// of 13 items has no item 13.
bool Absent(const clDataList& list, uint32_t index) { return index >= list.GetCount(); }

// An optional text: empty when absent; otherwise read by the given rule.
bool OptionalIdentifier(const clDataList& list, uint32_t index, char* out, uint32_t size)
{
    // Only absence is forgiven. An item that is there but is no text, or doesn't fit, still fails
    // the whole record.
    if (Absent(list, index)) {
        out[0] = '\0';
        return true;
    }
    return clReadIdentifier(list, index, out, size);
}
bool OptionalDisplay(const clDataList& list, uint32_t index, char* out, uint32_t size)
{
    if (Absent(list, index)) {
        out[0] = '\0';
        return true;
    }
    return clReadDisplay(list, index, out, size);
}

bool ReadByte(const clDataList& list, uint32_t index, uint8_t& out) { return list.GetBinary(&out, 1, index); }

bool Read16(const clDataList& list, uint32_t index, uint16_t& out)
{
    uint8_t b[2];
    if (!list.GetBinary(b, 2, index)) return false;
    // Least significant byte first, as UpdatePlayerGroupPing writes it: bytes 2C 01 give 300.
    out = uint16_t(b[0] | b[1] << 8);
    return true;
}

// Items 0 to 10 of a group record, and for 17 and 27 the optional 13 to 16.
struct GroupRecord {
    char name[clSessionService::GroupNameSize];
    int32_t id = 0, parent = 0, maxPlayers = 0, maxKibitzers = 0, players = 0, kibitzers = 0, config = 0;
    char master[clSessionService::NameSize];
    // Room for the longest int32_t, "-2147483648", which is 11 characters and the closing zero.
    char configText[12];
    char info[clSessionService::InfoSize];
    char game[clSessionService::GroupNameSize];
    char clientVersion[clSessionService::VersionSize];
    char gameVersion[clSessionService::VersionSize];
    char address[clSessionService::AddressSize];
    char altAddress[clSessionService::AddressSize];

    // The items are read in order and reading stops at the first bad one. The texts have no
    // initial value, so the record may be used only after true. With tail false the two versions
    // and two addresses stay unset and must not be passed on.
    bool Read(const clDataList& l, bool tail)
    {
        if (!clReadIdentifier(l, 0, name, sizeof name) || !clReadBinary32(l, 1, id) || !clReadBinary32(l, 2, parent) ||
            !clReadBinary32(l, 3, maxPlayers) || !clReadBinary32(l, 4, maxKibitzers) ||
            !clReadBinary32(l, 5, players) || !clReadBinary32(l, 6, kibitzers) ||
            !clReadIdentifier(l, 7, master, sizeof master) || !clReadBinary32(l, 8, config) ||
            !clReadDisplay(l, 9, info, sizeof info) || !clReadIdentifier(l, 10, game, sizeof game))
            return false;
        // The callbacks take the configuration word as its decimal text.
        std::snprintf(configText, sizeof configText, "%d", config);
        if (!tail) return true;
        // A version is only shown, so it may be cut. An address that doesn't fit fails the record,
        // because a shortened one would name a different host.
        return OptionalDisplay(l, 13, clientVersion, sizeof clientVersion) &&
               OptionalDisplay(l, 14, gameVersion, sizeof gameVersion) &&
               OptionalIdentifier(l, 15, address, sizeof address) &&
               OptionalIdentifier(l, 16, altAddress, sizeof altAddress);
    }
};

void AddByte(clDataList& list, uint8_t value) { list.AddBinary(&value, 1); }
} // namespace

clSessionService::~clSessionService() { delete m_arenas; }

// The arena list is built on the connection of the first call. A later call keeps that list and
// renews only alias, connection and queue, so moving to another connection takes a Reset first. A
// null queue is accepted; FetchMessage then finds nothing.
bool clSessionService::Init(CConnection* connection, CMsgQueue* queue, const char* alias)
{
    if (!connection || !alias) return false;
    if (!m_arenas) m_arenas = new CArenaConnectionList(connection);
    m_arenas->SetAlias(alias);
    m_connection = connection;
    m_queue = queue;
    return true;
}

bool clSessionService::Reset()
{
    // The list goes before the base forgets the connection it was built on. With m_arenas null,
    // group requests return false until Init builds a new list.
    delete m_arenas;
    m_arenas = nullptr;
    return clServiceBase::Reset();
}

bool clSessionService::Login(const char* loginText, uint8_t ipAdrPublic)
{
    // Kept for later: HandleJoinArena passes it to ConnectArena when the router answers 82. It is
    // stored even when the send below fails.
    m_publicAddress = ipAdrPublic;
    clDataList list;
    list.AddString(clOrEmpty(loginText));
    return ToRouter(94, list);
}

bool clSessionService::CheckArenas()
{
    if (!m_arenas || !m_active) return false;
    return m_arenas->Engine();
}

CCurMessage* clSessionService::GetMessage() { return m_arenas ? m_arenas->GetMessage() : nullptr; }

bool clSessionService::AllArenasLost()
{
    if (m_active && m_arenas) m_arenas->AllArenasLost();
    return true;
}

bool clSessionService::ArenasFailed()
{
    // A key of -1 is outside 0 to 65535, so nothing is taken from the queue; the call only deletes
    // the current message.
    FetchMessage(-1);
    // The service stays active as long as GetLoggedInArena gives anything but 0.
    if (!m_arenas || m_arenas->GetLoggedInArena() == 0) m_active = 0;
    return true;
}

// ---- requests ----------------------------------------------------------------------

bool clSessionService::ToRouter(uint8_t number, const clDataList& list)
{
    return m_connection && m_connection->Send(number, clKindRouter, list);
}

// The common way out for requests about one group. The list is not const because its texts are
// overwritten once a send has been tried, whether it worked or not: CreateSession and JoinSession
// put a password in it. A caller must not use the texts afterwards.
bool clSessionService::ToSession(int32_t groupId, uint8_t number, clDataList& list)
{
    if (!m_arenas || !m_active) return false;
    const bool ok = m_arenas->SendToSession(groupId, number, kArenaDestination, list);
    // This has to follow the send, which still needs the texts; ok carries the send's result past
    // it.
    clWipeTexts(list);
    return ok;
}

bool clSessionService::GroupOnly(int32_t groupId, uint8_t number)
{
    // The group id is used twice: as item 0 of the payload and as the id given to SendToSession.
    clDataList list;
    clAddBinary32(list, groupId);
    return ToSession(groupId, number, list);
}

// The new group has no id yet, so the request goes out under the parent's id; the answer 26 brings
// the new id to HandleCreateSession. The order of the Add calls is the order of the items and
// differs from the parameters: gameVersion comes last, as item 9, after parentId.
bool clSessionService::CreateSession(const char* groupName, const char* game, const char* clientVersion,
                                     const char* gameVersion, int32_t flag, int32_t maxPlayers, int32_t maxKibitzers,
                                     const char* gameInfo, const char* password, int32_t parentId)
{
    clDataList list;
    list.AddString(clOrEmpty(groupName));
    list.AddString(clOrEmpty(game));
    list.AddString(clOrEmpty(clientVersion));
    clAddBinary32(list, flag);
    clAddBinary32(list, maxPlayers);
    clAddBinary32(list, maxKibitzers);
    list.AddString(clOrEmpty(gameInfo));
    list.AddString(clOrEmpty(password));
    clAddBinary32(list, parentId);
    list.AddString(clOrEmpty(gameVersion));
    return ToSession(parentId, 26, list);
}

bool clSessionService::JoinSession(int32_t groupId, const char* password, const char* version, uint8_t isKibitzer)
{
    clDataList list;
    clAddBinary32(list, groupId);
    list.AddString(clOrEmpty(password));
    list.AddString(clOrEmpty(version));
    // Any non-zero flag goes out as 1, just as HandleJoinNew turns the received byte into 0 or 1.
    AddByte(list, isKibitzer ? 1 : 0);
    return ToSession(groupId, 28, list);
}

bool clSessionService::LeaveSession(int32_t groupId)
{
    // ToSession tests the same, but the test is needed here too: m_arenas is used before ToSession
    // is reached, and nothing should be removed when no request can go out.
    if (!m_arenas || !m_active) return false;
    m_arenas->RemoveSession(groupId);
    return GroupOnly(groupId, 32);
}

// True means only that the request was sent. What comes back arrives later through Handle: 40 at
// HandleBeginGame, 183 at HandleGetParentId and 205 at HandleBeginClientHostGame.
bool clSessionService::BeginGame(int32_t groupId) { return GroupOnly(groupId, 40); }
bool clSessionService::GameFinished(int32_t groupId) { return GroupOnly(groupId, 149); }
bool clSessionService::NewMaster(int32_t groupId) { return GroupOnly(groupId, 150); }
bool clSessionService::GetParentID(int32_t groupId) { return GroupOnly(groupId, 183); }
bool clSessionService::DirectPlayStarting(int32_t groupId) { return GroupOnly(groupId, 203); }
bool clSessionService::BeginClientHostGame(int32_t groupId) { return GroupOnly(groupId, 205); }

bool clSessionService::PlayerKick(const char* player, int32_t groupId, const char* reason)
{
    clDataList list;
    list.AddString(clOrEmpty(player));
    clAddBinary32(list, groupId);
    list.AddString(clOrEmpty(reason));
    return ToSession(groupId, 60, list);
}

bool clSessionService::Disconnect()
{
    if (!m_arenas || !m_active) return false;
    // The arenas are given up even when this send fails; the return value speaks only for the
    // message to the router.
    const bool sent = ToRouter(95, clDataList());
    m_arenas->AllArenasLost();
    return sent;
}

bool clSessionService::SetGroupData(int32_t groupId, const void* data, uint32_t size)
{
    clDataList list;
    clAddBinary32(list, groupId);
    // A null block goes out with length 0 whatever size says, so a length is never paired with a
    // missing buffer.
    list.AddBinary(data, data ? size : 0);
    return ToSession(groupId, 147, list);
}

bool clSessionService::RootGroupSizeRequest(const int32_t* ids, int32_t count)
{
    // ToRouter checks only the connection, so requests to the router that need an active service
    // test that themselves.
    if (!m_arenas || !m_active) return false;
    clDataList list;
    // A null ids or a count of 0 or less leaves the list empty, and it is still sent. The sizes
    // come back as 169 notices, each with one group, at HandleUpdateGroupSize.
    for (int32_t i = 0; ids && i < count; ++i) clAddBinary32(list, ids[i]);
    return ToRouter(169, list);
}

bool clSessionService::Sleep()
{
    if (!m_arenas || !m_active) return false;
    return m_arenas->SendToAll(179, kArenaDestination, clDataList());
}

bool clSessionService::WakeUp()
{
    if (!m_arenas || !m_active) return false;
    return m_arenas->SendToAll(180, kArenaDestination, clDataList());
}

bool clSessionService::JoinedQuakeLike(const char* uglyName, const char* addressAndPort)
{
    clDataList list;
    list.AddString(clOrEmpty(uglyName));
    list.AddString(clOrEmpty(addressAndPort));
    return ToRouter(188, list);
}

bool clSessionService::ChangeRequestedGames(const char* text)
{
    if (!m_arenas || !m_active) return false;
    clDataList list;
    list.AddString(clOrEmpty(text));
    return ToRouter(191, list);
}

// Sends what the three Set...GameResult methods have gathered for the group, and returns false
// when nothing was gathered. The entry is not erased from m_gameResults afterwards.
bool clSessionService::GameResult(int32_t groupId)
{
    if (!m_arenas || !m_active) return false;
    auto it = m_gameResults.find(groupId);
    if (it == m_gameResults.end() || !it->second) return false;
    clDataList* data = it->second->GetDataList();
    if (!data) return false;
    char id[12];
    // This request names the group by its decimal text, not by the 4-byte block the other group
    // requests use: group 77 goes out as "77".
    std::snprintf(id, sizeof id, "%d", groupId);
    clDataList list;
    list.AddString(id);
    list.AddList(*data);
    return ToSession(groupId, 207, list);
}

bool clSessionService::SetGroupSZData(int32_t groupId, const char* text)
{
    // A null text is refused here, while most other requests send an empty text in its place.
    if (!m_arenas || !m_active || !text) return false;
    clDataList list;
    clAddBinary32(list, groupId);
    list.AddString(text);
    return m_arenas->SendToAll(211, kArenaDestination, list);
}

bool clSessionService::UpdatePlayerGroupPing(int32_t groupId, uint16_t ping)
{
    clDataList list;
    clAddBinary32(list, groupId);
    const uint8_t b[2] = {uint8_t(ping), uint8_t(ping >> 8)};
    list.AddBinary(b, 2);
    return ToSession(groupId, 216, list);
}

clGameResult& clSessionService::Results(int32_t groupId)
{
    // The reference is to the pointer inside the map. On first use operator[] adds a null entry,
    // and the assignment below stores the new object in the map itself, so later calls for the
    // group find the same one.
    clGameResult*& slot = m_gameResults[groupId];
    if (!slot) slot = new clGameResult;
    return *slot;
}

bool clSessionService::SetBinaryGameResult(int32_t groupId, const char* player, const char* key, const void* data,
                                           uint32_t size)
{
    // This only gathers the value locally, so it works before Init too; nothing is sent until
    // GameResult is called for the group.
    Results(groupId).SetBinary(ExtAlloc::string(clOrEmpty(player)), ExtAlloc::string(clOrEmpty(key)), data,
                               data ? size : 0);
    return true;
}

bool clSessionService::SetStringGameResult(int32_t groupId, const char* player, const char* key, const char* text)
{
    Results(groupId).SetString(ExtAlloc::string(clOrEmpty(player)), ExtAlloc::string(clOrEmpty(key)),
                               clOrEmpty(text));
    return true;
}

bool clSessionService::SetNumericGameResult(int32_t groupId, const char* player, const char* key, int32_t number)
{
    // A negative number keeps its bits: -1 is stored as 4294967295.
    Results(groupId).SetNumeric(ExtAlloc::string(clOrEmpty(player)), ExtAlloc::string(clOrEmpty(key)),
                                uint32_t(number));
    return true;
}

// ---- arena management ----------------------------------------------------------------

void clSessionService::DottedToNetwork(const char* dotted, uint8_t out[4])
{
    uint32_t value = 0;
    const char* p = clOrEmpty(dotted);
    for (int part = 0; part < 4 && *p; ++part) {
        uint32_t n = 0;
        // At most ten digits are taken for one part, and n is unsigned, so an overlong number
        // wraps in a defined way. An eleventh digit is no dot and ends the parsing.
        for (int digits = 0; *p >= '0' && *p <= '9' && digits < 10; ++digits) n = n * 10 + uint32_t(*p++ - '0');
        value = (value << 8) + n;
        if (*p != '.') break;
        ++p;
    }
    out[0] = uint8_t(value >> 24);
    out[1] = uint8_t(value >> 16);
    out[2] = uint8_t(value >> 8);
    out[3] = uint8_t(value);
}

bool clSessionService::HandleArenaNew()
{
    // A new arena concerns only the arena list, so no callback is made. Without a list the notice
    // is still used up and the result is false.
    const clDataList* l = Notice(141);
    int32_t arena = 0, range = 0;
    char name[ArenaNameSize], address[ArenaAddressSize];
    if (!l || !clReadBinary32(*l, 0, arena) || !clReadBinary32(*l, 1, range) ||
        !clReadDisplay(*l, 2, name, sizeof name) || !clReadIdentifier(*l, 3, address, AddressSize))
        return false;
    return m_arenas && m_arenas->AddArena(arena, range, name, address);
}

bool clSessionService::HandleArenaRemoved()
{
    const clDataList* l = Notice(144);
    int32_t arena = 0;
    if (!l || !clReadBinary32(*l, 0, arena)) return false;
    return m_arenas && m_arenas->ArenaLost(arena);
}

bool clSessionService::HandleJoinArena()
{
    uint8_t result = 0;
    int32_t reason = 0;
    const clDataList* list = nullptr;
    if (!Answer(82, result, reason, list) || !m_arenas) return false;
    int32_t arena = 0, port = 0;
    if (result == TqSUCCESS) {
        // The port arrives as 32 bits and is checked before it is narrowed: without the range test
        // 65537 would become port 1.
        if (!clReadBinary32(*list, 0, arena) || !clReadBinary32(*list, 1, port) || port <= 0 || port > 0xFFFF)
            return false;
        return m_arenas->ConnectArena(arena, uint16_t(port), m_publicAddress);
    }
    // On failure item 0 of the list is the reason, which the envelope check has already read, so
    // the arena id moves to item 1.
    if (!clReadBinary32(*list, 1, arena)) return false;
    m_arenas->LoginFailed(arena, reason);
    return true;
}

bool clSessionService::ArenaAnswer(uint8_t number, uint8_t& result, int32_t& reason, const clDataList*& list,
                                   int32_t& arena)
{
    // Answer must come first: it fetches the message and proves it is there, and only then can
    // m_source be read below.
    if (!Answer(number, result, reason, list) || !m_arenas) return false;
    if (!clReadBinary32(*list, result == TqSUCCESS ? 0 : 1, arena)) return false;
    // An arena speaks only for itself: its answer names the arena of its own connection.
    return uint32_t(arena) == m_current->m_source;
}

bool clSessionService::HandleLoginArena()
{
    uint8_t result = 0;
    int32_t reason = 0;
    const clDataList* list = nullptr;
    int32_t arena = 0;
    if (!ArenaAnswer(104, result, reason, list, arena)) return false;
    if (result == TqFAIL) {
        m_arenas->LoginFailed(arena, reason);
        return true;
    }
    char address[129] = {}, mask[129] = {};
    // The second call, with 2 in place of 0, is tried only when the first fails. When both fail
    // the texts are emptied, whatever was left in them, so that mask and address become zero bytes
    // and message 206 is still sent.
    if (!clGetLocalAddresses(address, mask, 0, 0) && !clGetLocalAddresses(address, mask, 2, 0))
        address[0] = mask[0] = '\0';
    uint8_t maskBytes[4], addressBytes[4];
    DottedToNetwork(mask, maskBytes);
    DottedToNetwork(address, addressBytes);
    // The mask goes first and the address second.
    clDataList where;
    where.AddBinary(maskBytes, 4);
    where.AddBinary(addressBytes, 4);
    // The result of this send is not used: the login is completed, and the return value decided,
    // by LoginSucceeded alone.
    m_arenas->SendToArena(arena, 206, kArenaDestination, where);
    return m_arenas->LoginSucceeded(arena);
}

bool clSessionService::HandlePing()
{
    const clDataList* l = Notice(59);
    int32_t arena = 0;
    // The ping is answered only when the arena it names is the one whose connection brought it.
    // The reply is an empty 59 to that same arena.
    if (!l || !m_arenas || !clReadBinary32(*l, 0, arena) || uint32_t(arena) != m_current->m_source) return false;
    return m_arenas->SendToArena(arena, 59, kArenaDestination, clDataList());
}

// ---- answers and notices ---------------------------------------------------------------

bool clSessionService::Answer(uint8_t number, uint8_t& result, int32_t& reason, const clDataList*& list)
{
    // Fetching deletes the previous message, so the list handed out here is valid only until the
    // next fetch.
    FetchMessage(number);
    if (!CheckReply(number, result, reason)) return false;
    // The envelope check demands a list only on failure; here a success needs one too.
    // HandleLoginSession goes through HandleResultOnly instead, since it needs nothing but the
    // envelope.
    list = ItemList(1);
    return list != nullptr;
}

// A notice has its own number as message type and its items directly in m_data, without the
// envelope of an answer. Null means that none was queued, that it had no data or that its type was
// another; in the last two cases it has already left the queue.
const clDataList* clSessionService::Notice(uint8_t number)
{
    FetchMessage(number);
    if (!m_current || m_current->m_type != number) return nullptr;
    return m_current->m_data;
}

bool clSessionService::GroupAnswer(uint8_t number, uint8_t& result, int32_t& reason, int32_t& group)
{
    const clDataList* list = nullptr;
    // The list is set only when Answer succeeds, so the order of the two calls matters. On success
    // the group is item 0. On failure the reason stands there and the group follows: a list of 5
    // and 77 means reason 5 for group 77.
    return Answer(number, result, reason, list) && clReadBinary32(*list, result == TqSUCCESS ? 0 : 1, group);
}

bool clSessionService::HandleBeginGame()
{
    uint8_t result = 0;
    int32_t reason = 0, group = 0;
    if (!GroupAnswer(40, result, reason, group)) return false;
    m_callbacks->OnBeginGame(result, reason, group);
    return true;
}

bool clSessionService::HandleSetGroupData()
{
    uint8_t result = 0;
    int32_t reason = 0, group = 0;
    if (!GroupAnswer(147, result, reason, group)) return false;
    m_callbacks->OnSetGroupData(result, reason, group);
    return true;
}

bool clSessionService::HandleSetGroupSZData()
{
    uint8_t result = 0;
    int32_t reason = 0, group = 0;
    if (!GroupAnswer(211, result, reason, group)) return false;
    m_callbacks->OnSetGroupSZData(result, reason, group);
    return true;
}

bool clSessionService::HandleJoinSession()
{
    uint8_t result = 0;
    int32_t reason = 0, group = 0;
    if (!GroupAnswer(28, result, reason, group)) return false;
    // The session is registered before the callback runs, so a request the callback makes for this
    // group comes after AddSession. A failed join registers nothing.
    if (result == TqSUCCESS && m_arenas) m_arenas->AddSession(group);
    m_callbacks->OnJoinSession(result, reason, group);
    return true;
}

bool clSessionService::HandleBeginClientHostGame()
{
    uint8_t result = 0;
    int32_t reason = 0, group = 0, port = 0;
    const clDataList* list = nullptr;
    if (!Answer(205, result, reason, list)) return false;
    // A failure carries only the reason and the group. The callback then gets empty texts, not
    // null ones, and port 0.
    if (result == TqFAIL) {
        if (!clReadBinary32(*list, 1, group)) return false;
        m_callbacks->OnBeginClientHostGame(result, reason, group, "", "", "", 0);
        return true;
    }
    char session[GroupNameSize], game[GroupNameSize], server[HostAddressSize];
    if (!clReadBinary32(*list, 0, group) || !clReadIdentifier(*list, 1, session, sizeof session) ||
        !clReadIdentifier(*list, 2, game, sizeof game) || !clReadIdentifier(*list, 3, server, sizeof server) ||
        !clReadBinary32(*list, 4, port))
        return false;
    m_callbacks->OnBeginClientHostGame(result, reason, group, session, game, server, port);
    return true;
}

bool clSessionService::HandleCreateSession()
{
    uint8_t result = 0;
    int32_t reason = 0, group = 0;
    const clDataList* list = nullptr;
    char name[GroupNameSize];
    if (!Answer(26, result, reason, list)) return false;
    // A failure carries the group name where a success has the id.
    if (!clReadIdentifier(*list, result == TqSUCCESS ? 0 : 1, name, sizeof name)) return false;
    // On failure group stays 0 and only the name tells which request was refused, so the callback
    // has to go by result.
    if (result == TqSUCCESS && !clReadBinary32(*list, 1, group)) return false;
    m_callbacks->OnCreateSession(result, reason, name, group);
    return true;
}

bool clSessionService::HandleLoginSession()
{
    return HandleResultOnly(94, &clSessionCallbacks::OnLoginSession);
}

bool clSessionService::HandleDeleteBasicGroup()
{
    const clDataList* l = Notice(145);
    int32_t group = 0;
    if (!l || !clReadBinary32(*l, 0, group)) return false;
    // The arena list is updated before the callback, as in HandleNewBasicGroup. A missing list
    // doesn't hold the callback back.
    if (m_arenas) m_arenas->RemoveBasicGroup(group);
    m_callbacks->OnDeleteBasicGroup(group);
    return true;
}

bool clSessionService::HandleGroupData()
{
    const clDataList* l = Notice(148);
    int32_t group = 0;
    clDataBin* block = nullptr;
    if (!l || !clReadBinary32(*l, 0, group) || !l->GetBinaryItemAt(block, 1)) return false;
    // The buffer is sized by the block itself, which the message already holds.
    const uint32_t size = uint32_t(block->size());
    ExtAlloc::vector<uint8_t> data(size);
    // An empty block is valid and skips the read. data.data() may then be null, so the callback
    // has to go by the size.
    if (size && !l->GetBinary(data.data(), size, 1)) return false;
    // The buffer is freed when this method returns, so a callback that needs the bytes later must
    // copy them.
    m_callbacks->OnGroupData(group, data.data(), int32_t(size));
    return true;
}

bool clSessionService::HandleGroupInfo()
{
    const clDataList* l = Notice(17);
    GroupRecord r;
    if (!l || !r.Read(*l, true)) return false;
    // The texts lie in the local record, here and in the other handlers that pass a GroupRecord,
    // so the pointers hold only during the call.
    m_callbacks->OnGroupInfo(r.name, r.id, r.parent, r.maxPlayers, r.maxKibitzers, r.players, r.kibitzers, r.master,
                             r.configText, r.info, r.game, r.clientVersion, r.gameVersion, r.address, r.altAddress);
    return true;
}

bool clSessionService::HandleSessionNew()
{
    const clDataList* l = Notice(27);
    GroupRecord r;
    if (!l || !r.Read(*l, true)) return false;
    // The record is the same as for 17, but this callback takes the parent after the game and not
    // after the id.
    m_callbacks->OnSessionNew(r.name, r.id, r.maxPlayers, r.maxKibitzers, r.players, r.kibitzers, r.master,
                              r.configText, r.info, r.game, r.parent, r.clientVersion, r.gameVersion, r.address,
                              r.altAddress);
    return true;
}

bool clSessionService::HandleNewBasicGroup()
{
    const clDataList* l = Notice(143);
    GroupRecord r;
    char allowed[InfoSize];
    // Read runs without its tail, as this callback takes no versions or addresses. Item 11 is
    // required, so a list that ends at item 10 is dropped.
    if (!l || !r.Read(*l, false) || !clReadDisplay(*l, 11, allowed, sizeof allowed)) return false;
    if (m_arenas) m_arenas->AddBasicGroup(r.id);
    m_callbacks->OnNewBasicGroup(r.name, r.id, r.parent, r.maxPlayers, r.maxKibitzers, r.players, r.kibitzers,
                                 r.master, r.configText, r.info, r.game, allowed);
    return true;
}

bool clSessionService::HandleGroupNotAccessible()
{
    const clDataList* l = Notice(142);
    int32_t group = 0, reason = 0;
    // This is a notice and not a type 39 answer, so the group comes first and the reason second,
    // the reverse of a failure list.
    if (!l || !clReadBinary32(*l, 0, group) || !clReadBinary32(*l, 1, reason)) return false;
    m_callbacks->OnGroupNotAccessible(group, reason);
    return true;
}

bool clSessionService::HandleMasterChanged()
{
    const clDataList* l = Notice(48);
    int32_t group = 0;
    char master[NameSize], address[AddressSize], alt[AddressSize];
    // Both addresses may be absent: a list with only group and master is valid and gives two empty
    // texts.
    if (!l || !clReadBinary32(*l, 0, group) || !clReadIdentifier(*l, 1, master, sizeof master) ||
        !OptionalIdentifier(*l, 2, address, sizeof address) || !OptionalIdentifier(*l, 3, alt, sizeof alt))
        return false;
    m_callbacks->OnMasterChanged(group, master, address, alt);
    return true;
}

bool clSessionService::HandlePlayerKick()
{
    const clDataList* l = Notice(60);
    int32_t group = 0;
    char reason[ReasonSize], name[GroupNameSize];
    if (!l || !clReadBinary32(*l, 0, group) || !clReadDisplay(*l, 1, reason, sizeof reason) ||
        !clReadIdentifier(*l, 2, name, sizeof name))
        return false;
    m_callbacks->OnPlayerKick(group, reason, name);
    return true;
}

bool clSessionService::HandleGetParentId()
{
    // The reply to GetParentID comes with its own number as type, not as 38 or 39, so it is read
    // as a notice.
    const clDataList* l = Notice(183);
    int32_t group = 0, parent = 0;
    if (!l || !clReadBinary32(*l, 0, group) || !clReadBinary32(*l, 1, parent)) return false;
    m_callbacks->OnGetParentId(group, parent);
    return true;
}

bool clSessionService::HandleJoinNew()
{
    const clDataList* l = Notice(31);
    int32_t group = 0;
    uint8_t kibitzer = 0;
    char player[NameSize], address[AddressSize], alt[AddressSize];
    // The player comes before the group here and in 33, while most other notices start with the
    // group.
    if (!l || !clReadIdentifier(*l, 0, player, sizeof player) || !clReadBinary32(*l, 1, group) ||
        !ReadByte(*l, 2, kibitzer) || !OptionalIdentifier(*l, 3, address, sizeof address) ||
        !OptionalIdentifier(*l, 4, alt, sizeof alt))
        return false;
    m_callbacks->OnJoinNew(player, group, kibitzer ? 1 : 0, address, alt);
    return true;
}

bool clSessionService::HandleJoinLeave()
{
    const clDataList* l = Notice(33);
    int32_t group = 0;
    char player[NameSize];
    if (!l || !clReadIdentifier(*l, 0, player, sizeof player) || !clReadBinary32(*l, 1, group)) return false;
    m_callbacks->OnJoinLeave(player, group);
    return true;
}

bool clSessionService::HandleUpdateSessionState()
{
    const clDataList* l = Notice(51);
    int32_t group = 0, state = 0;
    if (!l || !clReadBinary32(*l, 0, group) || !clReadBinary32(*l, 1, state)) return false;
    m_callbacks->OnUpdateSessionState(group, state);
    return true;
}

bool clSessionService::HandleSessionRemove()
{
    const clDataList* l = Notice(34);
    int32_t group = 0;
    if (!l || !clReadBinary32(*l, 0, group)) return false;
    m_callbacks->OnSessionRemove(group);
    return true;
}

bool clSessionService::HandleStartGame()
{
    const clDataList* l = Notice(99);
    int32_t group = 0, port = 0;
    char address[StartAddressSize], alt[StartAltAddressSize];
    // The first address and the port are required; only the alternative address may be missing.
    if (!l || !clReadBinary32(*l, 0, group) || !clReadIdentifier(*l, 1, address, sizeof address) ||
        !clReadBinary32(*l, 2, port) || !OptionalIdentifier(*l, 3, alt, sizeof alt))
        return false;
    m_callbacks->OnStartGame(group, address, port, alt);
    return true;
}

bool clSessionService::HandleUpdatePlayerPing()
{
    const clDataList* l = Notice(166);
    int32_t group = 0;
    uint8_t ping = 0;
    // This value stays when item 3 is absent, so the callback gets 65535 where no 16-bit ping was
    // sent. An item 3 that is there but can't be read drops the notice.
    uint16_t real = 65535;
    char player[NameSize];
    if (!l || !clReadIdentifier(*l, 0, player, sizeof player) || !ReadByte(*l, 1, ping) ||
        !clReadBinary32(*l, 2, group) || (!Absent(*l, 3) && !Read16(*l, 3, real)))
        return false;
    m_callbacks->OnUpdatePlayerPing(player, group, ping, real);
    return true;
}

bool clSessionService::HandleUpdateGroupPing()
{
    const clDataList* l = Notice(202);
    int32_t group = 0;
    uint8_t ping = 0;
    if (!l || !clReadBinary32(*l, 0, group) || !ReadByte(*l, 1, ping)) return false;
    m_callbacks->OnUpdateGroupPing(group, ping);
    return true;
}

bool clSessionService::HandleUpdateGroupSize()
{
    const clDataList* l = Notice(169);
    int32_t group = 0, size = 0;
    if (!l || !clReadBinary32(*l, 0, group) || !clReadBinary32(*l, 1, size)) return false;
    m_callbacks->OnUpdateGroupSize(group, size);
    return true;
}

bool clSessionService::HandleArenaDisconnection()
{
    if (!Notice(139)) return false;
    // When the service is already inactive the notice is used up without a callback and counts as
    // handled.
    if (!m_active) return true;
    m_callbacks->OnArenaDisconnection();
    // This comes after the callback, so requests made inside it still find the service active, and
    // a list the callback has removed by Reset is noticed.
    if (!m_arenas || m_arenas->GetLoggedInArena() == 0) m_active = 0;
    return true;
}

bool clSessionService::HandleGroupSZData()
{
    const clDataList* l = Notice(212);
    int32_t group = 0;
    char text[GroupTextSize];
    // A text over 1024 characters is dropped, not cut.
    if (!l || !clReadBinary32(*l, 0, group) || !clReadIdentifier(*l, 1, text, sizeof text)) return false;
    m_callbacks->OnGroupSZData(group, text);
    return true;
}

// The key is the request number even for answers, whose message type is 38 or 39. An unknown key
// returns false without touching the queue. False from a handler can mean that no message was
// there or that one was taken and dropped as malformed, so it is no sign that the message is still
// queued.
bool clSessionService::Handle(uint16_t key)
{
    switch (key) {
    case 17: return HandleGroupInfo();
    case 26: return HandleCreateSession();
    case 27: return HandleSessionNew();
    case 28: return HandleJoinSession();
    case 31: return HandleJoinNew();
    case 33: return HandleJoinLeave();
    case 34: return HandleSessionRemove();
    case 40: return HandleBeginGame();
    case 48: return HandleMasterChanged();
    case 51: return HandleUpdateSessionState();
    case 60: return HandlePlayerKick();
    case 94: return HandleLoginSession();
    case 99: return HandleStartGame();
    case 139: return HandleArenaDisconnection();
    case 142: return HandleGroupNotAccessible();
    case 143: return HandleNewBasicGroup();
    case 145: return HandleDeleteBasicGroup();
    case 147: return HandleSetGroupData();
    case 148: return HandleGroupData();
    case 166: return HandleUpdatePlayerPing();
    case 169: return HandleUpdateGroupSize();
    case 183: return HandleGetParentId();
    case 202: return HandleUpdateGroupPing();
    case 205: return HandleBeginClientHostGame();
    case 211: return HandleSetGroupSZData();
    case 212: return HandleGroupSZData();
    default: return false;
    }
}
