/*
 * Binds carried items to records of the data manager and holds what changes in use: magazines,
 * rounds, fire mode and counts. An item keeps its record's id, not a pointer, and looks the record
 * up again for each question, so the getters have an answer for a missing one. Binding stores the
 * id and then loads the model; magazines are filled after that, from the gun's capacity. Kit
 * elements and byte streams carry record names, and the id is found afresh on reading. Thrown and
 * hand-held items share one flow and supply their own lookups.
 */
#include "data/InventoryItem.h"

#include <istream>
#include <ostream>

#include "data/DataFileFields.h"
#include "data/GunFile.h"
#include "data/HandHeldItemFile.h"
#include "data/OrlDataMgr.h"
#include "data/ProjectileFile.h"
#include "foundation/HvStreamIO.h"
#include "foundation/HvXMLTag.h"
#include "framework/HvClassUtils.h"
#include "framework/IOrlDisplayMgr.h"

namespace {

OrlDataMgr* Catalogue() { return OrlDataMgr::Existing(); }

// The low 16 bits of an element's integer, as the kit files hold them.
uint16_t Low16(const HvXMLTag& tag) { return static_cast<uint16_t>(static_cast<uint32_t>(TextToInt(tag.text))); }

void AddVersion(HvXMLTag& element) { AddF(element, "VersionNumber", 1.0f); }

// A missing record is written as an empty name, so saving goes on without it.
HvString NameOf(const HvDataFile* record) { return record ? HvString(record->name) : HvString(); }

} // namespace

// ---- InventoryItem ----

InventoryItem::~InventoryItem() { ReleaseModel(); }

HvObject* InventoryItem::Create() { return new InventoryItem(); }

void InventoryItem::ReleaseModel()
{
    if (!model_) return;
    // The pointer is cleared below even when no display manager is left to take the model back, so
    // an item may outlive that manager.
    if (IOrlDisplayMgr* display = IOrlDisplayMgr::Existing()) display->ReleaseItemModel(model_);
    model_ = nullptr;
}

// The old model goes first, so a rebound item never holds two. The answer is true even without a
// display manager, when the item simply has no model.
bool InventoryItem::LoadModel(const HvFileName& modelFileName, bool firearm)
{
    ReleaseModel();
    if (IOrlDisplayMgr* display = IOrlDisplayMgr::Existing())
        model_ = display->LoadItemModel(modelFileName, firearm, 1);
    return true;
}

// ---- FirearmItem ----

FirearmItem::FirearmItem() = default;

HvObject* FirearmItem::Create() { return new FirearmItem(); }

// Null without a data manager. The id counts in the gun list, while thrown and hand-held items use
// the same field for their own lists, so an id means nothing without the item's kind.
const GunFile* FirearmItem::GetGun() const
{
    OrlDataMgr* c = Catalogue();
    return c ? c->GetGun(catalogueId) : nullptr;
}

void FirearmItem::SetByName(const HvString& name)
{
    OrlDataMgr* c = Catalogue();
    SetById(c ? c->FindGunIndex(name) : kNoId);
}

// Leaves the rounds as they are, so a caller that binds another gun follows with SetMagazineCount
// to match the new capacity.
void FirearmItem::SetById(uint16_t id)
{
    catalogueId = id;
    const GunFile* gun = GetGun();
    // Type 0 for a missing gun also guards the projectile lookup below, which reads the gun only
    // for types 4 and 5.
    const int32_t type = gun ? gun->weaponMotionType : 0;
    OrlDataMgr* c = Catalogue();
    // Only launchers fire a projectile record; a rebound rifle keeps none.
    projectileId = (type == 4 || type == 5) && c ? c->FindProjectileIndex(gun->projectileFileName) : kNoId;
    TakeGunValues();
}

void FirearmItem::TakeGunValues()
{
    const GunFile* gun = GetGun();
    // A ".pob" model is drawn by the world, not carried.
    if (gun && !gun->modelFileName.EndsWith(".pob"))
        LoadModel(gun->modelFileName, true);
    else
        ReleaseModel();
}

// Pulls both selections back to the last valid index, or to 0 when there is none. With 3 magazines
// a current magazine of 5 becomes 2; with an unknown gun there are no fire modes and fireMode
// becomes 0.
void FirearmItem::ClampSelections()
{
    if (currentMagazine >= rounds.Count()) currentMagazine = rounds.Count() > 0 ? rounds.Count() - 1 : 0;
    const uint8_t modes = GetFireModeCount();
    if (fireMode >= modes) fireMode = modes > 0 ? modes - 1 : 0;
}

void FirearmItem::ReadXML(const HvXMLTag& element)
{
    // Held until the loop ends, because filling needs the gun's capacity and MagazineCount may
    // stand before ItemFileName. Without the element the firearm gets no magazines.
    uint16_t magazines = 0;
    for (const HvXMLTag* c = element.firstChild; c; c = c->nextSibling) {
        if (c->name == "ItemFileName")
            SetByName(c->text);
        else if (c->name == "MagazineCount")
            magazines = Low16(*c);
        else if (c->name == "ExtraAmmo")
            extraAmmo = Low16(*c);
        else if (c->name == "GrenadeLauncher")
            grenadeLauncher = 1;
    }
    SetMagazineCount(magazines);
}

// The rounds in each magazine are not written, so a firearm read back from a kit has full ones.
// The grenade launcher is written only when present, because ReadXML goes by the element alone and
// ignores its text.
void FirearmItem::WriteXML(HvXMLTag& element) const
{
    AddVersion(element);
    AddText(element, "ItemFileName", NameOf(GetGun()));
    AddInt(element, "MagazineCount", magazineCount);
    AddInt(element, "ExtraAmmo", extraAmmo);
    if (grenadeLauncher) AddText(element, "GrenadeLauncher", "1");
}

// Order and widths must match Read here and SkipItemBytes in Inventory.cpp, as nothing in the
// stream gives the item's length.
void FirearmItem::Write(std::ostream& out) const
{
    HvString::Write(out, NameOf(GetGun()));
    WriteLE(out, magazineCount);
    WriteLE(out, currentMagazine);
    for (uint16_t i = 0; i < magazineCount; ++i) WriteLE(out, GetRounds(i));
    WriteLE(out, fireMode);
    WriteLE(out, extraAmmo);
    WriteLE(out, grenadeLauncher);
    OrlDataMgr* c = Catalogue();
    const ProjectileFile* projectile = c && projectileId != kNoId ? c->GetProjectile(projectileId) : nullptr;
    // Flag and name both depend on the id alone. When the id is set but its record is not found,
    // an empty name still follows the flag and the reader stays in step.
    WriteLE(out, uint8_t{projectileId != kNoId ? uint8_t{1} : uint8_t{0}});
    if (projectileId != kNoId) HvString::Write(out, NameOf(projectile));
}

void FirearmItem::Read(std::istream& in)
{
    HvString gunName;
    if (!HvString::Read(in, gunName)) return;
    OrlDataMgr* c = Catalogue();
    // Stored directly rather than through SetById: the projectile comes from the stream, and the
    // model is loaded once at the end.
    catalogueId = c ? c->FindGunIndex(gunName) : kNoId;
    uint16_t count = 0, current = 0;
    if (!ReadLE(in, count) || !ReadLE(in, current)) return;
    // Two is the byte size of one magazine's round count, so 30 magazines stand for 60 bytes. This
    // method returns nothing, and the failbit is what makes Inventory::Read stop.
    if (!StreamCountFits(in, count, 2) || !rounds.SetCapacity(count)) {
        in.setstate(std::ios::failbit);
        return;
    }
    rounds.SetSize(count);
    magazineCount = count;
    currentMagazine = current;
    // Run now so that a stream ending within the rounds leaves currentMagazine inside the array,
    // and again below because fireMode is read only after this.
    ClampSelections();
    for (uint16_t i = 0; i < count; ++i)
        if (!ReadLE(in, rounds[i])) return;
    uint8_t flag = 0;
    if (!ReadLE(in, fireMode) || !ReadLE(in, extraAmmo) || !ReadLE(in, grenadeLauncher) || !ReadLE(in, flag))
        return;
    // A flag other than 1 thus leaves the firearm without a projectile, whatever it had before.
    projectileId = kNoId;
    if (flag == 1) {
        HvString projectileName;
        if (!HvString::Read(in, projectileName)) return;
        projectileId = c ? c->FindProjectileIndex(projectileName) : kNoId;
    }
    ClampSelections();
    TakeGunValues();
}

// Drops the old counts, selects the first magazine and fills each new one: 3 magazines of a
// 30-round gun become 30, 30, 30. Without a gun the capacity is 0 and they stay empty.
void FirearmItem::SetMagazineCount(uint16_t n)
{
    const uint16_t capacity = GetMagazineCapacity();
    rounds.SetCapacity(0);
    currentMagazine = 0;
    magazineCount = n;
    if (!rounds.SetCapacity(n)) {
        // Keeps magazineCount in step with the array, since Write takes its loop bound from it.
        magazineCount = 0;
        return;
    }
    rounds.SetSize(n);
    for (uint16_t i = 0; i < n; ++i) rounds[i] = capacity;
}

// Fills in place and keeps the selected magazine, unlike SetMagazineCount.
void FirearmItem::Refill()
{
    const uint16_t capacity = GetMagazineCapacity();
    for (uint16_t& r : rounds) r = capacity;
}

void FirearmItem::SelectMagazine()
{
    const int32_t n = rounds.Count();
    if (n == 0 || currentMagazine >= n) return;
    const uint16_t capacity = GetMagazineCapacity();
    const uint16_t held = rounds[currentMagazine];
    if (GetWeaponMotionType() == 6) {
        // Single rounds: the next magazine after this one that still has one.
        if (held >= capacity) return;
        // Looks only at later magazines and does not wrap, so the selection stays when none of
        // them has a round.
        for (int32_t j = currentMagazine + 1; j < n; ++j) {
            if (rounds[j] >= 1) {
                currentMagazine = static_cast<uint16_t>(j);
                return;
            }
        }
        return;
    }
    if (held >= capacity) return;
    // A full magazine wins at once; else the fullest, the current one first.
    int32_t best = currentMagazine;
    // Starts after the current magazine and wraps: from 2 of 4 the order is 3, 0, 1. With capacity
    // 30, current 0 and rounds 5, 12, 20, 20 the choice is magazine 2, because only a larger count
    // replaces the best and the tie at 3 does not.
    for (int32_t step = 1; step < n; ++step) {
        const int32_t j = (currentMagazine + step) % n;
        if (rounds[j] >= capacity) {
            currentMagazine = static_cast<uint16_t>(j);
            return;
        }
        if (rounds[j] > rounds[best]) best = j;
    }
    currentMagazine = static_cast<uint16_t>(best);
}

void FirearmItem::SetCurrentMagazine(uint16_t index, bool refill)
{
    if (index < rounds.Count()) {
        if (GetWeaponMotionType() == 6) {
            // One round moves into magazine 0 per reload.
            currentMagazine = 0;
            // The total stays the same: rounds 3, 1, 1 with index 1 become 4, 0, 1. Magazine 0 is
            // not compared with the capacity here; SelectMagazine makes that test.
            if (index != 0 && rounds[index] > 0) {
                ++rounds[0];
                --rounds[index];
            }
        } else {
            currentMagazine = index;
        }
    }
    // Done even when the index was out of range and the selection did not change.
    if (refill) Refill();
}

void FirearmItem::ConsumeRound()
{
    // Stops at 0, because the unsigned count would wrap to 65535. An emptied magazine stays
    // selected; changing it is left to the selection methods.
    if (currentMagazine < rounds.Count() && rounds[currentMagazine] > 0) --rounds[currentMagazine];
}

uint8_t FirearmItem::GetFireModeCount() const
{
    const GunFile* gun = GetGun();
    const int32_t n = gun ? gun->fireModes.Count() : 0;
    // Capped because 256 modes cast to eight bits would read as 0.
    return static_cast<uint8_t>(n > 255 ? 255 : n);
}

void FirearmItem::NextFireMode()
{
    const uint8_t modes = GetFireModeCount();
    // Three modes go 0, 1, 2, 0. The sum is made in int, so a fireMode of 255 does not wrap before
    // the comparison.
    fireMode = modes == 0 || fireMode + 1 >= modes ? 0 : static_cast<uint8_t>(fireMode + 1);
}

// Stored unchecked; GetFireMode answers null for an index the gun does not have.
void FirearmItem::SetFireMode(uint8_t mode) { fireMode = mode; }

const GunFireMode* FirearmItem::GetFireMode(uint8_t index) const
{
    const GunFile* gun = GetGun();
    return gun && index < gun->fireModes.Count() ? &gun->fireModes[index] : nullptr;
}

int32_t FirearmItem::GetTotalRounds() const
{
    int32_t total = 0;
    for (uint16_t r : rounds) total += r;
    return total;
}

// Rounds of 30, 0 and 12 give 2, the magazines that still hold something. For motion type 6 they
// give 42, since each round counts by itself.
uint16_t FirearmItem::GetAmmoCount() const
{
    if (GetWeaponMotionType() == 6) return static_cast<uint16_t>(GetTotalRounds());
    uint16_t n = 0;
    for (uint16_t r : rounds)
        if (r > 0) ++n;
    return n;
}

uint16_t FirearmItem::GetMagazineCapacity() const
{
    const GunFile* gun = GetGun();
    return gun ? gun->magazineCapacity : 0;
}

int32_t FirearmItem::GetWeaponMotionType() const
{
    const GunFile* gun = GetGun();
    return gun ? gun->weaponMotionType : 0;
}

bool FirearmItem::IsSilenced() const
{
    const GunFile* gun = GetGun();
    return gun && gun->silenced;
}

bool FirearmItem::HasForwardGrip() const
{
    const GunFile* gun = GetGun();
    return gun && gun->forwardGrip;
}

namespace {
// The name token of an item without its file: one string for all, so that a
// name asked every frame (the HUD's) copies nothing.
const HvString& EmptyNameToken()
{
    static const HvString empty("");
    return empty;
}
} // namespace

const HvString& FirearmItem::GetNameToken() const
{
    const GunFile* gun = GetGun();
    return gun ? gun->nameToken : EmptyNameToken();
}

// An unknown gun has two levels as well. GetMaxZoom takes the last one: index 2 for motion type 2,
// index 1 otherwise.
uint8_t FirearmItem::GetZoomLevelCount() const { return GetWeaponMotionType() == 2 ? 3 : 2; }

float FirearmItem::GetZoom(uint8_t level) const
{
    const GunFile* gun = GetGun();
    // The bound is 3 for every gun, whatever GetZoomLevelCount says.
    return gun && level < 3 ? gun->zoomLevels[level] : 1.0f;
}

float FirearmItem::GetMaxZoom() const { return GetZoom(static_cast<uint8_t>(GetZoomLevelCount() - 1)); }

float FirearmItem::GetWeight() const
{
    const GunFile* gun = GetGun();
    if (!gun) return 0.0f;
    // Empty magazines add nothing. A gun of 3.5 with two loaded magazines of 0.5 each weighs 4.5;
    // for motion type 6 magazineWeight is applied per round.
    return gun->weight + static_cast<float>(GetAmmoCount()) * gun->magazineWeight;
}

// ---- thrown and hand-held items ----

void CountedItem::SetByName(const HvString& name) { SetById(FindId(name)); }

void CountedItem::SetById(uint16_t id)
{
    // Stored first, because RecordModel looks the record up by this id. The counts are left alone.
    catalogueId = id;
    if (const HvFileName* model = RecordModel())
        LoadModel(*model, false);
    else
        ReleaseModel();
}

void CountedItem::ReadXML(const HvXMLTag& element)
{
    for (const HvXMLTag* c = element.firstChild; c; c = c->nextSibling) {
        if (c->name == "ItemFileName") {
            SetByName(c->text);
        } else if (c->name == "Count") {
            count = TextToInt(c->text);
            // The kit's single number serves as both present and full count. WriteXML writes the
            // present one, so an item saved with 1 of 4 left reads back as 1 of 1.
            fullCount = count;
        }
    }
}

void CountedItem::WriteXML(HvXMLTag& element) const
{
    AddVersion(element);
    AddText(element, "ItemFileName", RecordName());
    AddInt(element, "Count", static_cast<uint32_t>(count));
}

// Unlike the kit element, this form carries both counts, so a partly used item comes back as it
// was.
void CountedItem::Write(std::ostream& out) const
{
    HvString::Write(out, RecordName());
    WriteLE(out, count);
    WriteLE(out, fullCount);
}

void CountedItem::Read(std::istream& in)
{
    HvString name;
    if (!HvString::Read(in, name)) return;
    SetByName(name);
    // A failed first read skips the second. The result is dropped because Inventory::Read checks
    // the stream itself.
    ReadLE(in, count) && ReadLE(in, fullCount);
}

HvObject* ThrownItem::Create() { return new ThrownItem(); }

const ProjectileFile* ThrownItem::GetProjectile() const
{
    OrlDataMgr* c = Catalogue();
    return c ? c->GetProjectile(catalogueId) : nullptr;
}

uint16_t ThrownItem::FindId(const HvString& name) const
{
    OrlDataMgr* c = Catalogue();
    return c ? c->FindProjectileIndex(name) : kNoId;
}

HvString ThrownItem::RecordName() const { return NameOf(GetProjectile()); }

// Points into the record itself, so it is meant for use at once, as in SetById, and not for
// keeping.
const HvFileName* ThrownItem::RecordModel() const
{
    const ProjectileFile* p = GetProjectile();
    return p ? &p->modelFileName : nullptr;
}

float ThrownItem::RecordWeight() const
{
    const ProjectileFile* p = GetProjectile();
    return p ? p->weight : 0.0f;
}

const HvString& ThrownItem::GetNameToken() const
{
    const ProjectileFile* p = GetProjectile();
    return p ? p->nameToken : EmptyNameToken();
}

bool ThrownItem::IsStunOnly() const
{
    const ProjectileFile* p = GetProjectile();
    return p && p->explosion.isStunOnly;
}

HvObject* HandHeldItem::Create() { return new HandHeldItem(); }

const HandHeldItemFile* HandHeldItem::GetHandHeldItemFile() const
{
    OrlDataMgr* c = Catalogue();
    return c ? c->GetHandHeldItem(catalogueId) : nullptr;
}

uint16_t HandHeldItem::FindId(const HvString& name) const
{
    OrlDataMgr* c = Catalogue();
    return c ? c->FindHandHeldItemIndex(name) : kNoId;
}

HvString HandHeldItem::RecordName() const { return NameOf(GetHandHeldItemFile()); }

const HvFileName* HandHeldItem::RecordModel() const
{
    const HandHeldItemFile* h = GetHandHeldItemFile();
    return h ? &h->modelFileName : nullptr;
}

float HandHeldItem::RecordWeight() const
{
    const HandHeldItemFile* h = GetHandHeldItemFile();
    return h ? h->weight : 0.0f;
}

const HvString& HandHeldItem::GetNameToken() const
{
    const HandHeldItemFile* h = GetHandHeldItemFile();
    return h ? h->nameToken : EmptyNameToken();
}

// A missing record also answers 0, which makes Inventory::GetRoundsAt report -1 for the slot.
int32_t HandHeldItem::GetItemType() const
{
    const HandHeldItemFile* h = GetHandHeldItemFile();
    return h ? h->itemType : 0;
}

// Has to run before Inventory::Read meets a stream with items, because a kind without a creator is
// read past and its slot stays empty.
void RegisterInventoryItemCreators(HvClassUtils& classes)
{
    classes.Register(InventoryItem::kTypeId, &InventoryItem::Create);
    classes.Register(FirearmItem::kTypeId, &FirearmItem::Create);
    classes.Register(ThrownItem::kTypeId, &ThrownItem::Create);
    classes.Register(HandHeldItem::kTypeId, &HandHeldItem::Create);
}
