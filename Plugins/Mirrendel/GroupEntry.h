// The lobby's record of one group of the service: the game's root group, a
// folder, a game group or session, a lobby, or a room. The room window keeps
// them in its group table; the chat panel builds its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace mirrendel {

// Type bits of a record.
enum GroupType : uint32_t {
    kGroupRoot = 1,
    kGroupFolder = 2,
    kGroupGame = 4,
    kGroupLobby = 8,
    kGroupRoom = 16,
};
// Hints the callers pass: any basic group of the session service, a lobby, a room.
constexpr uint32_t kHintSessionService = kGroupRoot | kGroupFolder | kGroupGame;
constexpr uint32_t kHintLobby = kGroupLobby;
constexpr uint32_t kHintRoom = kGroupRoom;

// Configuration flags of a group.
constexpr int32_t kGroupFlagPrivate = 0x1;
constexpr int32_t kGroupFlagStarted = 0x8;
constexpr int32_t kGroupFlagOpenWhileStarted = 0x10;
constexpr int32_t kGroupFlagNoCreate = 0x80000;

constexpr int32_t kPingNotMeasured = 32767;
constexpr int32_t kPingNoAddress = -1;

// The type a record takes from its hint, parent and game key: a basic group
// is a root without a parent, a folder when its game is "FOLDER" (any case),
// else a game group; a lobby or room hint is kept whole; anything else is 0.
uint32_t DeriveGroupType(uint32_t hint, int32_t parentId, const std::string& game);

struct GroupEntryInit {
    int32_t groupId = 0;
    std::string name;
    int32_t parentId = 0;
    int32_t level = -1;
    std::string game;
    int32_t maxPlayers = 0;
    std::string info;
    int32_t configuration = 0;
    std::string password;
    uint32_t hint = 0;
    int32_t lobbyServerId = -1;
    std::string address;
    std::string alternateAddress;
    std::string serviceVersion;
    std::string gameVersion;
};

class CGroupEntry {
public:
    CGroupEntry(int32_t groupId, std::string name, int32_t parentId, int32_t level, std::string game,
                int32_t maxPlayers, std::string info, int32_t configuration, std::string password, uint32_t hint,
                int32_t lobbyServerId, std::string address, std::string alternateAddress, std::string serviceVersion,
                std::string gameVersion);
    explicit CGroupEntry(const GroupEntryInit& init);
    CGroupEntry(const CGroupEntry&) = default;
    CGroupEntry& operator=(const CGroupEntry&) = default;
    virtual ~CGroupEntry() = default;

    std::unique_ptr<CGroupEntry> Clone() const { return std::make_unique<CGroupEntry>(*this); }

    int32_t GetGroupId() const { return m_groupId; }
    const std::string& GetName() const { return m_name; }
    void SetName(std::string v) { m_name = std::move(v); }
    // The parent is fixed at construction: the table checks the chain once, when
    // the record goes in, and a later change could not close a loop behind it.
    int32_t GetParentId() const { return m_parentId; }
    int32_t GetLevel() const { return m_level; }
    void SetLevel(int32_t v) { m_level = v; }
    const std::string& GetGame() const { return m_game; }
    void SetGame(std::string v) { m_game = std::move(v); }
    int32_t GetMaxPlayers() const { return m_maxPlayers; }
    void SetMaxPlayers(int32_t v) { m_maxPlayers = v; }
    int32_t GetPlayers() const { return m_players; }
    void SetPlayers(int32_t v) { m_players = v; }
    const std::string& GetInfo() const { return m_info; }
    void SetInfo(std::string v) { m_info = std::move(v); }
    int32_t GetConfiguration() const { return m_configuration; }
    void SetConfiguration(int32_t v) { m_configuration = v; }
    const std::string& GetPassword() const { return m_password; }
    void SetPassword(std::string v) { m_password = std::move(v); }
    bool IsJoined() const { return m_joined; }
    void SetJoined(bool v) { m_joined = v; }
    bool IsMaster() const { return m_master; }
    void SetMaster(bool v) { m_master = v; }
    uint32_t GetGroupType() const { return m_groupType; }
    int32_t GetPing() const { return m_ping; }
    void SetPing(int32_t v) { m_ping = v; }
    int32_t GetLobbyServerId() const { return m_lobbyServerId; }
    void SetLobbyServerId(int32_t v) { m_lobbyServerId = v; }
    const std::string& GetAddress() const { return m_address; }
    void SetAddress(std::string v) { m_address = std::move(v); }
    const std::string& GetAlternateAddress() const { return m_alternateAddress; }
    void SetAlternateAddress(std::string v) { m_alternateAddress = std::move(v); }
    const std::string& GetServiceVersion() const { return m_serviceVersion; }
    void SetServiceVersion(std::string v) { m_serviceVersion = std::move(v); }
    const std::string& GetGameVersion() const { return m_gameVersion; }
    void SetGameVersion(std::string v) { m_gameVersion = std::move(v); }

    bool IsPrivate() const { return (m_configuration & kGroupFlagPrivate) != 0; }
    bool IsClosed() const
    {
        return (m_configuration & kGroupFlagStarted) != 0 && (m_configuration & kGroupFlagOpenWhileStarted) == 0;
    }
    bool IsStartedOpen() const
    {
        return (m_configuration & (kGroupFlagStarted | kGroupFlagOpenWhileStarted)) ==
               (kGroupFlagStarted | kGroupFlagOpenWhileStarted);
    }
    // A group whose record gives no maximum (0, as the service's top-level
    // groups have) has no limit: taken as full, a member returning to it at a
    // session's end or after being sent away was told the session is full.
    bool IsFull() const { return m_maxPlayers > 0 && m_players == m_maxPlayers; }

private:
    int32_t m_groupId;
    std::string m_name;
    int32_t m_parentId;
    int32_t m_level;
    std::string m_game;
    int32_t m_maxPlayers;
    int32_t m_players = 0;
    std::string m_info;
    int32_t m_configuration;
    std::string m_password;
    bool m_joined = false;
    bool m_master = false;
    uint32_t m_groupType;
    int32_t m_ping = kPingNotMeasured;
    int32_t m_lobbyServerId;
    std::string m_address;
    std::string m_alternateAddress;
    std::string m_serviceVersion;
    std::string m_gameVersion;
};

} // namespace mirrendel
