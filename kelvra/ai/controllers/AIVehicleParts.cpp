// The vehicle controller's threat list, weapon selector and weapon user.
#include <cmath>

#include "ai/controllers/AISoldierMath.h"
#include "ai/controllers/AIVehicleController.h"

using namespace aisoldier;

namespace {

float DistanceSquared(const HvVector3& a, const HvVector3& b) { return (a - b).LengthSquared(); }

} // namespace

// ---- threat list

void AIVehicleThreatList::Update(IAIVehicle* vehicle)
{
    // The old entries go first because their contact pointers belong to an earlier tick. Threats
    // are collected only for an already alerted vehicle, so the tick that raises the alert leaves
    // the list empty.
    count = 0;
    for (Entry& e : entries) e = Entry{};
    // Both delays come from the range of the state the tick began in.
    const bool alerted = vehicle->GetAlertState() == kAlerted;
    if (alerted) CollectThreats(vehicle, Random(0.1f, 0.25f));
    else WatchForThreats(vehicle, Random(0.25f, 0.75f));

    // The first fresh loud noise of the second list is marked noticed.
    const float delay = alerted ? Random(0.1f, 0.25f) : Random(0.25f, 0.75f);
    const float now = Now();
    int32_t n = 0;
    AIVehicleContact* list = vehicle->GetContacts(1, n);
    for (int32_t i = 0; list && i < n; ++i) {
        AIVehicleContact& c = list[i];
        const int32_t state = c.State();
        // Only unnoticed contacts of state 5 or 7 with a value above 39 and a stamp older than the
        // delay count. The break leaves further noises for later ticks, one at most in each.
        if (!c.Noticed() && now - c.firstStamp > delay && c.value > kNoiseValue && (state == 5 || state == 7)) {
            c.MarkNoticed();
            break;
        }
    }
}

// A contact already noticed skips the reaction delay, so a threat accepted once is not held back
// again by a new random delay. The distance runs from the contact's recorded position, not the
// object's present one, and d2 is set only once the earlier filters pass.
bool AIVehicleThreatList::Passes(IAIVehicle* vehicle, AIVehicleContact& c, float delay, float now,
                                 AIVehicleObject& object, float& d2) const
{
    if (c.State() != 1 || c.objectId < 0) return false;
    if (!vehicle->FindObject(c.objectId, object)) return false;
    if (object.company == owner_->companyNumber || object.destroyed || object.excluded) return false;
    if (!c.Noticed() && !(now - c.secondStamp > delay)) return false;
    d2 = DistanceSquared(c.position, owner_->position);
    return d2 < kWatchRangeSquared;
}

void AIVehicleThreatList::WatchForThreats(IAIVehicle* vehicle, float delay)
{
    if (!vehicle->HasTurret()) return;
    const float now = Now();
    int32_t n = 0;
    AIVehicleContact* list = vehicle->GetContacts(0, n);
    for (int32_t i = 0; list && i < n; ++i) {
        AIVehicleObject object;
        float d2 = 0.0f;
        if (!Passes(vehicle, list[i], delay, now, object, d2)) continue;
        // Raising the alert stores no entry. Marking the contact noticed lets it pass the delay at
        // once when the alerted vehicle next collects.
        vehicle->SetAlertState(kAlerted);
        list[i].MarkNoticed();
    }
}

void AIVehicleThreatList::CollectThreats(IAIVehicle* vehicle, float delay)
{
    if (!vehicle->HasTurret()) return;
    const float now = Now();
    int32_t n = 0;
    AIVehicleContact* list = vehicle->GetContacts(0, n);
    for (int32_t i = 0; list && i < n; ++i) {
        AIVehicleObject object;
        float d2 = 0.0f;
        // Contacts at a squared distance of 14.5 or less, about 3.8 units, are skipped and stay
        // unmarked.
        if (!Passes(vehicle, list[i], delay, now, object, d2) || !(d2 > kTooCloseSquared)) continue;
        // Objects that are not human are still marked noticed below, but never take an entry.
        if (object.human) InsertThreat(vehicle, &list[i], object);
        list[i].MarkNoticed();
    }
}

void AIVehicleThreatList::InsertThreat(IAIVehicle*, AIVehicleContact* contact, const AIVehicleObject& object)
{
    const float dNew = DistanceSquared(contact->position, object.position);
    for (int32_t i = 0; i < kMaxThreats; ++i) {
        Entry& e = entries[i];
        if (!e.contact) {
            e = Entry{contact->objectId, contact};
            ++count;
            return;
        }
        // Higher levels come first. With levels 5 and 3 listed, a new 4 stops at index 1, the 3
        // moves to index 2 and count becomes 3.
        bool insert = e.contact->Level() < contact->Level();
        if (!insert && e.contact->Level() == contact->Level()) {
            const float d = DistanceSquared(e.contact->position, object.position);
            insert = object.protectedFromFlash || dNew < d;
        }
        if (!insert) continue;
        // Shifting from the end keeps each entry from being overwritten before it is copied. In a
        // full list the sixth entry drops out and count stays at 6.
        for (int32_t j = kMaxThreats - 1; j > i; --j) entries[j] = entries[j - 1];
        e = Entry{contact->objectId, contact};
        if (count < kMaxThreats) ++count;
        return;
    }
}

// ---- weapon selector

uint8_t AIVehicleWeaponSelector::FindItem(IAIVehicle* vehicle) const
{
    // Slot 1 is tried first, so it wins when both slots match. A firearm without ammunition is
    // passed over, and a wanted kind of kNone matches nothing and gives kNoItem.
    for (int32_t slot = 1; slot >= 0; --slot) {
        const AIVehicleItem item = vehicle->GetItem(slot);
        if (!item.present) continue;
        if (wantedKind == kFirearm && item.firearm && item.ammoCount > 0) return uint8_t(slot);
        if (wantedKind == kThrown && item.thrown) return uint8_t(slot);
    }
    return kNoItem;
}

bool AIVehicleWeaponSelector::IsLoaded(IAIVehicle* vehicle) const
{
    if (wantedKind != kFirearm) return true;
    const uint8_t selected = owner_->GetSelectedItem();
    // Slots are 0 and 1 only, so kNoItem (255) ends here and counts as loaded, as does anything
    // else without a magazine to measure.
    if (selected > 1) return true;
    const AIVehicleItem item = vehicle->GetItem(selected);
    if (!item.present || !item.firearm) return true;
    // A magazine without a capacity cannot be measured: loaded while it
    // holds a round.
    if (item.magazineCapacity <= 0) return item.roundsInMagazine > 0;
    // Strictly more than half: 16 rounds of 30 are enough, 15 are not. The casts avoid an integer
    // division, which would give 0 for any part-filled magazine.
    return float(item.roundsInMagazine) / float(item.magazineCapacity) > 0.5f;
}

void AIVehicleWeaponSelector::Update(IAIVehicle* vehicle)
{
    // The slots are looked at once, and again only after needsCheck is set. Until then hasItems
    // keeps its answer even if the items change.
    if (needsCheck) {
        hasItems = vehicle->GetItem(0).present || vehicle->GetItem(1).present;
        needsCheck = false;
    }
    if (!hasItems) return;
    ready = true;
    const uint8_t index = FindItem(vehicle);
    // A change of item ends the call as not ready. The magazine is judged only in a call that
    // finds the right item already selected.
    if (index != owner_->GetSelectedItem()) {
        owner_->SelectItem(index);
        ready = false;
        return;
    }
    ready = IsLoaded(vehicle);
}

// ---- weapon user

AIVehicleWeaponUser::AIVehicleWeaponUser(AIVehicleController* owner)
    : owner_(owner), engage_(std::make_unique<VehicleEngageThreatBehavior>())
{
}

AIVehicleWeaponUser::~AIVehicleWeaponUser()
{
    // Never on a list, so nothing else ends it: released here, not deleted
    // behind its sub-stack's back.
    if (engage_) engage_.release()->Release();
}

void AIVehicleWeaponUser::Update(IAIVehicle* vehicle)
{
    const bool turret = vehicle->HasTurret();
    if (turret && owner_->GetSpeed() > 0.0f) owner_->AimForward();
    AIBehavior* first = owner_->behaviours ? owner_->behaviours->Head() : nullptr;
    // An active behaviour at the head of the stack takes precedence. The turret fights on its own
    // only when there is no stack, no head or a head with activity 0.
    if (first && first->GetActivity() != 0) return;
    if (turret) EngageStep(vehicle);
}

void AIVehicleWeaponUser::Step(IAIVehicle*, const HvVector3& target)
{
    // The engagement state lives in this object: it is copied into the behaviour before Engage and
    // back afterwards, so the next step resumes where this one ended. The done result is not used.
    VehicleEngageThreatBehavior& b = *engage_;
    b.targetPoint = target;
    b.state = state;
    b.aimPoint = aimPoint;
    b.phaseStartTime = phaseTime;
    bool done = false;
    b.Engage(owner_, done);
    state = b.state;
    aimPoint = b.aimPoint;
    phaseTime = b.phaseStartTime;
}

void AIVehicleWeaponUser::EngageStep(IAIVehicle* vehicle)
{
    const AIVehicleThreatList& threats = owner_->threats;
    if (threats.count > 0) {
        const AIVehicleThreatList::Entry& first = threats.entries[0];
        AIVehicleObject object;
        // A first threat that can no longer be found ends the step with the target point and
        // lingering unchanged.
        if (!vehicle->FindObject(first.objectId, object)) return;
        targetPoint = object.targetPoint;
        lingering = false;
        const int32_t level = first.contact ? first.contact->Level() : 0;
        if (level == 1 || level == 3 || level == 5) {
            // The choice measures the distance to targetPoint, so it must follow the assignment
            // above.
            ChooseWeapon(vehicle);
            Step(vehicle, targetPoint);
            // Read after Step, which has just copied the behaviour's phase start time back.
            lastEngagementTime = phaseTime;
            lingering = !object.destroyed;
        }
        return;
    }
    if (!lingering) return;
    // With no threats left, the turret keeps engaging the last target point, which is no longer
    // updated.
    Step(vehicle, targetPoint);
    // The limit is drawn anew on each call: lingering never ends within 5 seconds of the last
    // engagement time, may end on any call after that, and is over once 15 have passed.
    if (Now() - lastEngagementTime > Random(kLingerMin, kLingerMax)) lingering = false;
}

void AIVehicleWeaponUser::ChooseWeapon(IAIVehicle* vehicle)
{
    const float d = std::sqrt(DistanceSquared(owner_->position, targetPoint));
    bool firearm = false, thrown = false;
    // Only the kind of item counts here, not its ammunition. An empty firearm can therefore still
    // be wanted, and FindItem then answers kNoItem unless the other slot holds a loaded one.
    for (int32_t slot = 0; slot < 2; ++slot) {
        const AIVehicleItem item = vehicle->GetItem(slot);
        firearm = firearm || (item.present && item.firearm);
        thrown = thrown || (item.present && item.thrown);
    }
    int32_t& wanted = owner_->weaponSelector.wantedKind;
    // The base controller calls every distance near, so it wants a firearm or nothing. An air
    // controller at 60 units, beyond its 50, wants a thrown item, or nothing even if it carries a
    // firearm.
    if (owner_->IsWithinNearRange(d)) wanted = firearm ? AIVehicleWeaponSelector::kFirearm : AIVehicleWeaponSelector::kNone;
    else wanted = thrown ? AIVehicleWeaponSelector::kThrown : AIVehicleWeaponSelector::kNone;
}
