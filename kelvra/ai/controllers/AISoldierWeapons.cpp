// The soldier's weapon selector: holding an item of the wanted kind, the
// firearm's fire mode and reloading.
#include <istream>
#include <ostream>

#include "ai/behaviours/AIBehavior.h"
#include "ai/behaviours/AIBehaviorFields.h"
#include "ai/behaviours/AIBehaviors.h"
#include "ai/controllers/AISoldierController.h"
#include "ai/controllers/AIWeaponSelector.h"

namespace {
// The game's difficulty (the rules manager's) lives above the AI; the
// selector reads it through this answer, 1 (not the easiest) until the rules
// manager gives it.
int32_t Difficulty() { return 1; }
} // namespace

// The fields are read in the order in which Write puts them out. A field added, dropped or moved
// in one of the two has to change in the other as well, or the fields after it are read from the
// wrong place.
bool AIWeaponSelector::Read(std::istream& in)
{
    AIFieldReader r(in);
    r(wantedKind); r(ready); r(preferAutomatic); r(hasAutomatic); r(hasBursts);
    if (!r.Ok()) {
        in.setstate(std::ios::failbit);
        return false;
    }
    return true;
}

void AIWeaponSelector::Write(std::ostream& out) const
{
    AIFieldWriter w(out);
    w(wantedKind); w(ready); w(preferAutomatic); w(hasAutomatic); w(hasBursts);
}

// Returns the slot to hold for kind, or kNoSlot. The call can also change state: when kinds 3, 4
// and 5 find nothing of their own they set wantedKind to 1, so SelectFireMode and CheckReload then
// treat the item as an ordinary weapon.
int32_t AIWeaponSelector::FindItemSlot(int32_t kind)
{
    IAISoldierHuman* human = soldier ? soldier->human : nullptr;
    if (kind == 0 || !human) return kNoSlot;
    IAISoldierTeam* team = soldier->team;
    const bool recon = team && team->GetCombatRule() == IAISoldierTeam::kRecon;
    AIBehaviorStack* teamStack = team ? team->GetTeamBehaviours() : nullptr;
    // Quiet items come first under Recon unless the team's first behaviour is the direct order to
    // frag. A missing or empty team stack counts as no such order, and the emptiness test comes
    // before GetAt(0) is dereferenced.
    const bool quietFirst = recon && (!teamStack || teamStack->IsEmpty() ||
                                      teamStack->GetAt(0)->typeIndex != TeamDirectOrderToFragBehavior::kTypeIndex);
    // The items: slot 0 up to the first empty slot, at most five.
    AISoldierItem items[kMaxSlots];
    int32_t n = 0;
    const int32_t slots = human->GetSlotCount();
    while (n < kMaxSlots && n < slots) {
        items[n] = human->GetItem(n);
        if (items[n].kind == AISoldierItem::kNone) break;
        ++n;
    }
    // The lowest matching slot wins, so the order of the inventory settles ties.
    const auto find = [&](auto test) {
        for (int32_t s = 0; s < n; ++s)
            if (test(items[s])) return s;
        return int32_t(kNoSlot);
    };
    const auto reconPreferred = [](const AISoldierItem& i) { return i.HasAmmo() && i.reconPreferred; };
    const auto quiet = [](const AISoldierItem& i) { return i.HasAmmo() && i.weaponType != 5 && i.weaponType != 4; };
    int32_t s = kNoSlot;
    // This comes before the switch, so a recon-preferred item with ammunition beats the wanted
    // kind, whichever it is, and wantedKind stays as it was.
    if (quietFirst && (s = find(reconPreferred)) != kNoSlot) return s;

    switch (kind) {
    case 5:
        if ((s = find([](const AISoldierItem& i) { return i.kind == AISoldierItem::kHandHeld && i.itemClass == 3; })) !=
            kNoSlot)
            return s;
        wantedKind = 1;
        break;
    case 3:
        // Types 4 and 5 are passed over here, so under quietFirst another loaded item is taken
        // before the type 4 weapon or a grenade is tried.
        if (quietFirst && (s = find(quiet)) != kNoSlot) return s;
        if ((s = find([](const AISoldierItem& i) { return i.HasAmmo() && i.weaponType == 4; })) != kNoSlot) return s;
        if ((s = find([](const AISoldierItem& i) { return i.IsThrown() && !i.flashbang && i.count > 0; })) != kNoSlot)
            return s;
        wantedKind = 1;
        break;
    case 4:
        if (quietFirst && (s = find(quiet)) != kNoSlot) return s;
        if ((s = find([](const AISoldierItem& i) { return i.IsThrown() && i.flashbang && i.count > 0; })) != kNoSlot)
            return s;
        wantedKind = 1;
        break;
    case 6:
        if ((s = find([](const AISoldierItem& i) { return i.HasAmmo() && i.weaponType == 5; })) != kNoSlot) return s;
        return find([](const AISoldierItem& i) { return i.HasAmmo(); });
    case 2:
        if ((s = find([](const AISoldierItem& i) { return i.HasAmmo() && (i.weaponType == 2 || i.weaponType == 3); })) !=
            kNoSlot)
            return s;
        // Kind 2 does not go on to the general search: outside Recon, with no loaded item of type
        // 2 or 3, the answer is kNoSlot.
        if (recon) return find(reconPreferred);
        return kNoSlot;
    default:
        break;
    }
    // Kind 1, and the kinds that fall back to it.
    if (recon && (s = find(reconPreferred)) != kNoSlot) return s;
    // Types 2 to 5 are held back for the kinds that ask for them. The search after this one
    // accepts them too, so kind 1 gets kNoSlot only when no listed item has ammunition.
    if ((s = find([](const AISoldierItem& i) {
             return i.HasAmmo() && i.weaponType != 2 && i.weaponType != 3 && i.weaponType != 4 && i.weaponType != 5;
         })) != kNoSlot)
        return s;
    return find([](const AISoldierItem& i) { return i.HasAmmo(); });
}

bool AIWeaponSelector::SelectWanted()
{
    // The search runs even when keptFlag2 then leaves the held item alone, because it may rewrite
    // wantedKind, which the later steps read.
    const int32_t slot = FindItemSlot(wantedKind);
    if (soldier->keptFlag2) return true;
    IAISoldierHuman* human = soldier->human;
    if (!human) return true;
    if (slot == kNoSlot && !human->IsHoldingItem()) return true;
    // A false answer means a change was asked for; the next Update compares the held slot again.
    // With kNoSlot wanted and an item in hand, SelectItem receives kNoSlot.
    if (slot != human->GetHeldSlot()) {
        soldier->SelectItem(slot);
        return false;
    }
    return true;
}

bool AIWeaponSelector::SelectFireMode()
{
    IAISoldierHuman* human = soldier->human;
    if ((wantedKind != 1 && wantedKind != 2) || !human) return true;
    const int32_t slot = human->GetHeldSlot();
    if (slot == kNoSlot) return true;
    const AISoldierItem item = human->GetItem(slot);
    if (!item.IsFirearm()) return true;
    const int32_t n = item.fireModeCount < AISoldierItem::kMaxFireModes ? item.fireModeCount
                                                                        : AISoldierItem::kMaxFireModes;
    int32_t best = 0;
    // Without preferAutomatic mode 0 is wanted. With it, modes of 1 cartridge, 3 cartridges and
    // automatic give best = 1 at the second (3 > 1) and best = 2 at the third.
    if (preferAutomatic)
        for (int32_t m = 0; m < n; ++m)
            if (item.fireModes[m].automatic || item.fireModes[m].cartridgesPerShot > item.fireModes[best].cartridgesPerShot)
                best = m;
    // One tap per call, then not ready: the mode is compared again on the next Update until it
    // matches best.
    if (n > 0 && best != item.currentFireMode) {
        soldier->TapNextSelective();
        return false;
    }
    return true;
}

bool AIWeaponSelector::CheckReload()
{
    IAISoldierHuman* human = soldier->human;
    const int32_t slot = human ? human->GetHeldSlot() : kNoSlot;
    if (slot == kNoSlot) return true;
    const AISoldierItem item = human->GetItem(slot);
    // A type 4 weapon picked for kind 3 is reloaded like the ordinary kinds, while a grenade
    // picked for that kind has no magazine to check.
    const bool launcherAsExplosive = wantedKind == 3 && item.IsFirearm() && item.weaponType == 4;
    if (!(wantedKind == 1 || wantedKind == 2 || wantedKind == 6 || launcherAsExplosive)) return true;
    if (!item.IsFirearm()) return true;
    const AIBehavior* first = soldier->behaviours ? soldier->behaviours->GetAt(0) : nullptr;
    const bool engaging = first && const_cast<AIBehavior*>(first)->GetActivity() == 2;
    IAISoldierTeam* team = soldier->team;
    // An engaging soldier changes magazines only when empty. Otherwise the team's reload flag
    // allows an early change, and a soldier with no team is treated as if the flag were clear.
    const bool emptyOnly = engaging || ((!team || !team->GetReloadFlag()) && Difficulty() != 0);
    if (emptyOnly) {
        if (item.rounds != 0) return true;
        soldier->TapChangeMagazine();
        return false;
    }
    // A magazine of no capacity has no fraction left: it counts as empty.
    const bool low = item.magazineCapacity <= 0 || float(item.rounds) / float(item.magazineCapacity) <= 0.25f;
    // With a capacity of 30, 7 rounds (0.23) lead to a reload and 8 rounds (0.27) do not.
    if (!low) return true;
    soldier->TapChangeMagazine();
    return false;
}

void AIWeaponSelector::Update()
{
    if (!soldier || soldier->avoiding) return;
    const bool wasReady = ready;
    ready = SelectWanted();
    IAISoldierHuman* human = soldier->human;
    if (soldier->surrendered || !human || human->IsBusy()) return;
    // Each step runs only if the one before it left ready true, so the fire mode and magazine are
    // checked on the right item and at most one change is asked for in an update.
    if (ready) ready = SelectFireMode();
    if (ready) ready = CheckReload();
    if (ready && human->IsWeaponActionRunning()) ready = false;
    // The capability flags are rebuilt only when the selector turns from not ready to ready, so
    // between those moments they describe the weapon last made ready.
    if (ready && !wasReady) {
        hasAutomatic = hasBursts = false;
        const int32_t slot = human->GetHeldSlot();
        const AISoldierItem item = slot == kNoSlot ? AISoldierItem{} : human->GetItem(slot);
        const int32_t n = item.IsFirearm() ? (item.fireModeCount < AISoldierItem::kMaxFireModes
                                                  ? item.fireModeCount
                                                  : AISoldierItem::kMaxFireModes)
                                           : 0;
        for (int32_t m = 0; m < n; ++m) {
            hasAutomatic = hasAutomatic || item.fireModes[m].automatic;
            hasBursts = hasBursts || item.fireModes[m].cartridgesPerShot > 1;
        }
    }
}
