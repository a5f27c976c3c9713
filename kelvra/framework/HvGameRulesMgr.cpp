/*
 * Keeps a table of 64-bit player masks by group and relation, beside the local player's number and
 * the number of the lead of each group. The messages 137 to 140 are the network's way into it:
 * their handlers check the numbers with ReadPlayerAndGroup and then change the table through
 * SetGroupPlayer, AddToMask and RemoveFromMask. Questions about recipients end in GetPlayerMask,
 * while the questions about being the server compare player numbers and read no mask. Lead number,
 * lead mask and ordinary members must stay in step, which is why a new lead goes through
 * SetGroupPlayer. The password slots share nothing with the table.
 */
#include "framework/HvGameRulesMgr.h"

#include "foundation/HvLog.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"

namespace {
// Player 5 gives 0x20. A number of 64 or more gives 0, because shifting a 64-bit value that far is
// undefined; adding or removing that empty mask then changes nothing.
uint64_t Bit(uint8_t player)
{
    return player < HvGameRulesMgr::kPlayerCount ? uint64_t(1) << player : 0;
}
} // namespace

HvGameRulesMgr::HvGameRulesMgr() = default;

HvGameRulesMgr::~HvGameRulesMgr()
{
    // Withdraws the published pointer only when it is this object's, so a manager published later
    // stays reachable.
    if (s_instance == this) s_instance = nullptr;
}

int32_t HvGameRulesMgr::Initialize(const char* name, int8_t mode, uint32_t version, uint32_t extra)
{
    // On failure the name, mode, version and extra value keep what they held before, and nothing
    // is logged or reset.
    const int32_t r = HvManager::Initialize();
    if (r != 0) {
        initialised_ = false;
        return r;
    }
    name_.Assign(name ? name : "");
    mode_ = mode;
    version_ = version;
    extra_ = extra;
    initialised_ = true;
    if (HvLog* log = HvLog::Get()) {
        *log << name_;
        log->Flush();
        *log << " (RELEASE) ";
        log->Flush();
        *log << " version = 1." << (version >> 24) << "." << ((version >> 16) & 255u) << "." << (version & 255u)
             << "(" << ((version >> 8) & 255u) << ")\n";
        log->Flush();
    }
    // Until this call the masks are all 0, although the local player and the leads already read as
    // player 0.
    ResetPlayers();
    return 0;
}

uint8_t HvGameRulesMgr::IsPasswordRequired(uint8_t slot) const
{
    return slot < kPasswordSlots ? passwords_[slot].required : 0;
}

void HvGameRulesMgr::SetPasswordRequired(uint8_t slot, uint8_t required)
{
    if (slot < kPasswordSlots) passwords_[slot].required = required;
}

uint8_t HvGameRulesMgr::IsPasswordSet(uint8_t slot) const
{
    return slot < kPasswordSlots ? passwords_[slot].set : 0;
}

int8_t HvGameRulesMgr::SetPassword(uint8_t slot, const HvString& text)
{
    if (slot >= kPasswordSlots) return -1;
    const int8_t r = ValidatePassword(text);
    PasswordSlot& s = passwords_[slot];
    // A negative result clears the set mark and leaves the stored text as it was.
    s.set = r >= 0 ? 1 : 0;
    if (s.set) s.text.Assign(text.GetBuffer() ? text.GetBuffer() : "");
    return r;
}

const HvString& HvGameRulesMgr::GetPassword(uint8_t slot) const
{
    // The result is a reference, so the empty text for a bad slot has to outlive the call.
    static const HvString none("");
    return slot < kPasswordSlots ? passwords_[slot].text : none;
}

bool HvGameRulesMgr::PasswordEquals(uint8_t slot, const HvString& text) const
{
    if (slot >= kPasswordSlots) return false;
    const HvString& stored = passwords_[slot].text;
    const char* a = stored.GetBuffer() ? stored.GetBuffer() : "";
    const char* b = text.GetBuffer() ? text.GetBuffer() : "";
    const uint32_t na = stored.Length();
    const uint32_t nb = text.Length();
    // Starting from the lengths catches a given text that is only the beginning of the stored one.
    // Stored "abc" against "ab" gives 3 ^ 2 = 1, the two loop rounds add 0, and the result is
    // unequal. The loop runs over the given text and reads 0 past the stored one's end.
    uint32_t diff = na ^ nb;
    for (uint32_t i = 0; i < nb; ++i) diff |= static_cast<uint8_t>(b[i]) ^ static_cast<uint8_t>(i < na ? a[i] : 0);
    return diff == 0;
}

bool HvGameRulesMgr::IsServer() const
{
    return IsLocalPlayerOfGroup(1);
}

bool HvGameRulesMgr::IsNotServer() const
{
    return IsNotLocalPlayerOfGroup(1);
}

bool HvGameRulesMgr::IsLocalPlayerOfGroup(uint8_t group) const
{
    return group < kGroupCount && localPlayer_ == groupPlayers_[group];
}

bool HvGameRulesMgr::IsNotLocalPlayerOfGroup(uint8_t group) const
{
    // A plain negation, so a group out of range answers true here and false in
    // IsLocalPlayerOfGroup.
    return !IsLocalPlayerOfGroup(group);
}

uint8_t HvGameRulesMgr::GetLocalPlayer() const
{
    return localPlayer_;
}

uint8_t HvGameRulesMgr::GetGroupPlayer(uint8_t group) const
{
    // The 0 for a bad group looks the same as a group led by player 0; callers who must tell them
    // apart check the group first.
    return group < kGroupCount ? groupPlayers_[group] : 0;
}

uint64_t HvGameRulesMgr::GetLocalMask(uint8_t group) const
{
    return GetPlayerMask(group, kRelationLocal);
}

uint64_t HvGameRulesMgr::GetLocalPlayerBit() const
{
    return Bit(localPlayer_);
}

uint64_t HvGameRulesMgr::GetLeadMask(uint8_t group) const
{
    return GetPlayerMask(group, kRelationLead);
}

uint64_t HvGameRulesMgr::GetOthersMask(uint8_t group) const
{
    return GetPlayerMask(group, kRelationOthers);
}

uint64_t HvGameRulesMgr::GetMembersMask(uint8_t group) const
{
    return GetPlayerMask(group, kRelationMembers);
}

uint64_t HvGameRulesMgr::GetMembersExceptLocalMask(uint8_t group) const
{
    return GetMembersMask(group) & ~Bit(localPlayer_);
}

uint64_t HvGameRulesMgr::GetPlayerMask(uint8_t group, uint8_t relation) const
{
    return group < kGroupCount && relation < kRelationCount ? masks_[group][relation] : 0;
}

void HvGameRulesMgr::SetLocalPlayer(uint8_t player)
{
    if (player >= kPlayerCount) return;
    localPlayer_ = player;
    // After ResetPlayers, SetLocalPlayer(5) leaves group 0 with members 0x21, local 0x20 and lead
    // 0x01: the former player's member bit stays. The local bit of the other groups follows when
    // message 137 reports this player joining them.
    AddToMask(player, 0, kRelationMembers);
    masks_[0][kRelationLocal] = Bit(player);
}

void HvGameRulesMgr::SetGroupPlayer(uint8_t player, uint8_t group)
{
    if (player >= kPlayerCount || group >= kGroupCount) return;
    groupPlayers_[group] = player;
    // Assigned, not added, since a group has one lead. The member mask is not touched here, and a
    // former lead is not put among the ordinary members.
    masks_[group][kRelationLead] = Bit(player);
    RemoveFromMask(player, group, kRelationOthers);
}

void HvGameRulesMgr::AddToMask(uint8_t player, uint8_t group, uint8_t relation)
{
    if (group < kGroupCount && relation < kRelationCount) masks_[group][relation] |= Bit(player);
}

void HvGameRulesMgr::RemoveFromMask(uint8_t player, uint8_t group, uint8_t relation)
{
    if (group < kGroupCount && relation < kRelationCount) masks_[group][relation] &= ~Bit(player);
}

void HvGameRulesMgr::RemovePlayer(uint8_t player)
{
    // Clears mask bits only. The numbers in localPlayer_ and groupPlayers_ stay, so a departing
    // lead has to be replaced before this call.
    for (uint8_t g = 0; g < kGroupCount; ++g)
        for (uint8_t r = 0; r < kRelationCount; ++r) RemoveFromMask(player, g, r);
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

uint64_t HvGameRulesMgr::GetRecipientsFor(uint8_t, int8_t target, uint8_t group) const
{
    if (target == -1 || (target >= 1 && target <= 3)) return 0;
    return GetMembersMask(group);
}

uint64_t HvGameRulesMgr::GetRecipientsForGroup3(uint8_t player, int8_t target, uint8_t) const
{
    return GetRecipientsFor(player, target, 3);
}

// The channel serves as the target: speaker 7 on channel 2 becomes GetRecipientsFor(7, 2, 3),
// which is nobody, while channel 0 reaches every member of group 3.
uint64_t HvGameRulesMgr::GetChatRecipientMask(int8_t speaker, int8_t channel, int8_t) const
{
    return GetRecipientsForGroup3(static_cast<uint8_t>(speaker), channel, 0);
}

int8_t HvGameRulesMgr::ValidatePassword(const HvString&) const
{
    return 0;
}

bool HvGameRulesMgr::ReadPlayerAndGroup(HvGameMessage* m, const char* what, uint8_t& player, uint8_t* group)
{
    const HvObject* p = m ? m->GetParam(0) : nullptr;
    const HvObject* g = m && group ? m->GetParam(1) : nullptr;
    // A missing player reads as -1 and fails the same range test as a bad one. A missing group is
    // refused by its null pointer, because its stand-by value 0 would be a valid group. The
    // outputs are written only on success.
    const int32_t pv = p ? p->AsChar() : -1;
    const int32_t gv = g ? g->AsUChar() : 0;
    if (pv < 0 || pv >= kPlayerCount || (group && (!g || gv >= kGroupCount))) {
        HvLog::Line("HvGameRulesMgr::", what, " - player or group out of range, dropped");
        return false;
    }
    player = static_cast<uint8_t>(pv);
    if (group) *group = static_cast<uint8_t>(gv);
    return true;
}

void HvGameRulesMgr::HandlePlayerJoinedGroup(HvGameMessage* m)
{
    uint8_t p = 0, g = 0;
    if (!ReadPlayerAndGroup(m, "HandlePlayerJoinedGroup", p, &g)) return;
    const HvObject* kind = m->GetParam(2);
    // A message without a kind counts as an ordinary member joining.
    if (kind && kind->AsUChar() == kKindLead)
        SetGroupPlayer(p, g);
    else
        AddToMask(p, g, kRelationOthers);
    // Needed for a lead too, because SetGroupPlayer does not add it to the members.
    AddToMask(p, g, kRelationMembers);
    if (p == localPlayer_) masks_[g][kRelationLocal] = Bit(p);
}

void HvGameRulesMgr::HandlePlayerLeftGroup(HvGameMessage* m)
{
    uint8_t p = 0, g = 0;
    if (!ReadPlayerAndGroup(m, "HandlePlayerLeftGroup", p, &g)) return;
    for (uint8_t r = 0; r < kRelationCount; ++r) RemoveFromMask(p, g, r);
}

void HvGameRulesMgr::HandlePlayerConnected(HvGameMessage* m)
{
    uint8_t p = 0;
    if (!ReadPlayerAndGroup(m, "HandlePlayerConnected", p, nullptr)) return;
    AddToMask(p, 0, kRelationMembers);
}

void HvGameRulesMgr::HandlePlayerDisconnected(HvGameMessage* m)
{
    uint8_t p = 0;
    if (!ReadPlayerAndGroup(m, "HandlePlayerDisconnected", p, nullptr)) return;
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    for (uint8_t g = 0; g < kGroupCount; ++g) {
        // Message 138 goes out only for groups the player belongs to.
        if (!(masks_[g][kRelationMembers] & Bit(p))) continue;
        HvGameMessage* left = HvGameMessage::Create(kMsgPlayerLeftGroup);
        if (!left) continue;
        left->AddParam(HvChar::Create(static_cast<int8_t>(p)));
        left->AddParam(HvUChar::Create(g));
        if (groupPlayers_[g] == p) {
            left->AddParam(HvUChar::Create(kKindLead));
            // Leadership falls back to player 0. The kind is decided first, since after this line
            // the group no longer names the departing player as its lead.
            SetGroupPlayer(0, g);
        } else {
            left->AddParam(HvUChar::Create(kKindMember));
        }
        // Addressed while the departing player is still a member.
        left->SetRecipients(GetMembersMask(0));
        if (router)
            router->PostAndRelease(left);
        else
            left->Release();
    }
    // Must follow the loop, which reads the player's member bits to find the groups and the
    // recipients.
    RemovePlayer(p);
}

int32_t HvGameRulesMgr::RegisterHandlers()
{
    const int32_t r = RegisterManagerHooks();
    if (r != 0) return r;
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    // Without a router this still counts as success; the table then changes only by direct calls.
    if (!router) return 0;
    // Bound through the interface so the subclass's overrides get them.
    router->RegisterProcessor(kMsgPlayerJoinedGroup,
                              new HvGameMessageHandler<HvGameRulesMgr>(this, &HvGameRulesMgr::HandlePlayerJoinedGroup),
                              100, true);
    router->RegisterProcessor(kMsgPlayerLeftGroup,
                              new HvGameMessageHandler<HvGameRulesMgr>(this, &HvGameRulesMgr::HandlePlayerLeftGroup),
                              100, true);
    router->RegisterProcessor(kMsgPlayerConnected,
                              new HvGameMessageHandler<HvGameRulesMgr>(this, &HvGameRulesMgr::HandlePlayerConnected),
                              100, true);
    router->RegisterProcessor(
        kMsgPlayerDisconnected,
        new HvGameMessageHandler<HvGameRulesMgr>(this, &HvGameRulesMgr::HandlePlayerDisconnected), 100, true);
    return 0;
}

void HvGameRulesMgr::OnGameCleared(HvGameMessage*)
{
    // The password slots, name and version survive the return to the front end.
    ResetPlayers();
}
