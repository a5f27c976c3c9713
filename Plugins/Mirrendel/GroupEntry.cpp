/*
 * Builds group records and settles their type once, during construction. Both constructors end in
 * the long one, which hands the hint, the parent id and the game key to DeriveGroupType; a
 * case-blind compare there tells folders from game groups. The type has no setter, so a later
 * SetGame leaves it unchanged.
 */
#include "Mirrendel/GroupEntry.h"

namespace mirrendel {

namespace {
bool EqualsNoCase(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return i == a.size() && b[i] == '\0';
}
} // namespace

uint32_t DeriveGroupType(uint32_t hint, int32_t parentId, const std::string& game)
{
    // Tested first, so a hint of 9 (root and lobby bits) with parent 5 and game "folder" gives
    // kGroupFolder, and the lobby bit is lost.
    if (hint & kHintSessionService) {
        if (parentId == 0) return kGroupRoot;
        return EqualsNoCase(game, "FOLDER") ? kGroupFolder : kGroupGame;
    }
    if (hint & (kGroupLobby | kGroupRoom)) return hint;
    return 0;
}

// The type is derived from m_game because the parameter has been moved from by then. Members are
// initialised in declaration order, so m_game must stay declared before m_groupType.
CGroupEntry::CGroupEntry(int32_t groupId, std::string name, int32_t parentId, int32_t level, std::string game,
                         int32_t maxPlayers, std::string info, int32_t configuration, std::string password,
                         uint32_t hint, int32_t lobbyServerId, std::string address, std::string alternateAddress,
                         std::string serviceVersion, std::string gameVersion)
    : m_groupId(groupId), m_name(std::move(name)), m_parentId(parentId), m_level(level), m_game(std::move(game)),
      m_maxPlayers(maxPlayers), m_info(std::move(info)), m_configuration(configuration),
      m_password(std::move(password)), m_groupType(DeriveGroupType(hint, parentId, m_game)),
      m_lobbyServerId(lobbyServerId), m_address(std::move(address)), m_alternateAddress(std::move(alternateAddress)),
      m_serviceVersion(std::move(serviceVersion)), m_gameVersion(std::move(gameVersion))
{
}

CGroupEntry::CGroupEntry(const GroupEntryInit& i)
    : CGroupEntry(i.groupId, i.name, i.parentId, i.level, i.game, i.maxPlayers, i.info, i.configuration, i.password,
                  i.hint, i.lobbyServerId, i.address, i.alternateAddress, i.serviceVersion, i.gameVersion)
{
}

} // namespace mirrendel
