#include "framework/HvGameRulesMgr.h"

namespace {
uint64_t Bit(uint8_t player)
{
    return player < 64 ? uint64_t(1) << player : 0;
}
} // namespace

HvGameRulesMgr::HvGameRulesMgr() = default;

HvGameRulesMgr::~HvGameRulesMgr()
{
    if (s_instance == this) s_instance = nullptr;
}

bool HvGameRulesMgr::IsLocalPlayerOfGroup(uint8_t group) const
{
    return group < kGroupCount && localPlayer_ == groupPlayers_[group];
}

uint8_t HvGameRulesMgr::GetLocalPlayer() const
{
    return localPlayer_;
}

uint8_t HvGameRulesMgr::GetGroupPlayer(uint8_t group) const
{
    return group < kGroupCount ? groupPlayers_[group] : 0;
}

uint64_t HvGameRulesMgr::GetPlayerMask(uint8_t group, uint8_t relation) const
{
    return group < kGroupCount && relation < kRelationCount ? masks_[group][relation] : 0;
}

void HvGameRulesMgr::SetLocalPlayer(uint8_t player)
{
    if (player >= 64) return;
    localPlayer_ = player;
    AddToMask(player, 0, 1);
    masks_[0][0] = Bit(player);
}

void HvGameRulesMgr::SetGroupPlayer(uint8_t player, uint8_t group)
{
    if (player >= 64 || group >= kGroupCount) return;
    groupPlayers_[group] = player;
    masks_[group][2] = Bit(player);
    RemoveFromMask(player, group, 3);
}

void HvGameRulesMgr::AddToMask(uint8_t player, uint8_t group, uint8_t relation)
{
    if (group < kGroupCount && relation < kRelationCount) masks_[group][relation] |= Bit(player);
}

void HvGameRulesMgr::RemoveFromMask(uint8_t player, uint8_t group, uint8_t relation)
{
    if (group < kGroupCount && relation < kRelationCount) masks_[group][relation] &= ~Bit(player);
}

void HvGameRulesMgr::ResetPlayers()
{
    localPlayer_ = 0;
    for (uint8_t g = 0; g < kGroupCount; ++g) {
        groupPlayers_[g] = 0;
        masks_[g][0] = masks_[g][1] = masks_[g][2] = Bit(0);
        masks_[g][3] = 0;
    }
}

int32_t HvGameRulesMgr::RegisterHandlers()
{
    return RegisterManagerHooks();
}

void HvGameRulesMgr::OnGameCleared(HvGameMessage*)
{
    ResetPlayers();
}

bool HvGameRulesMgr::IsGroupPasswordSet(uint8_t group) const
{
    return group < kPasswordGroups && passwordSet_[group] != 0;
}

void HvGameRulesMgr::SetGroupPassword(uint8_t group, const HvString& text)
{
    if (group >= kPasswordGroups) return;
    passwords_[group].Assign(text.GetBuffer() ? text.GetBuffer() : "");
    passwordSet_[group] = text.Length() ? 1 : 0;
}

const HvString& HvGameRulesMgr::GetGroupPassword(uint8_t group) const
{
    static const HvString none("");
    return group < kPasswordGroups ? passwords_[group] : none;
}

bool HvGameRulesMgr::GroupPasswordEquals(uint8_t group, const HvString& text) const
{
    if (group >= kPasswordGroups) return false;
    const char* a = passwords_[group].GetBuffer() ? passwords_[group].GetBuffer() : "";
    const char* b = text.GetBuffer() ? text.GetBuffer() : "";
    const uint32_t na = passwords_[group].Length();
    const uint32_t nb = text.Length();
    uint32_t diff = na ^ nb;
    for (uint32_t i = 0; i < nb; ++i) diff |= static_cast<uint8_t>(b[i]) ^ static_cast<uint8_t>(i < na ? a[i] : 0);
    return diff == 0;
}
