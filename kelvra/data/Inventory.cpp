/*
 * Keeps a row of owned item pointers and turns it into a kit file or a byte stream and back. The
 * adding calls build and bind an item, then SetItem takes ownership of it; the stream reader alone
 * stores items directly, after emptying the slots. Queries by slot go through GetItem, which
 * checks the index, and test the item's kind before casting. Whatever alters a slot's pointer also
 * moves one counter shared by all inventories, which a reader compares with the value it saw last.
 */
#include "data/Inventory.h"

#include <istream>
#include <ostream>

#include "data/DataFileFields.h"
#include "data/HvXMLDataFile.h"
#include "data/InventoryItem.h"
#include "foundation/HvLog.h"
#include "foundation/HvStreamIO.h"
#include "foundation/HvXMLTag.h"
#include "framework/HvClassUtils.h"

namespace {

constexpr const char* kInventoryPrefix = "Inventory: ";
// Load and Save share this root name, so changing it makes kit files already written fail to load.
constexpr const char* kInventoryRoot = "KitFile";

// Read tests this before creating anything, since an unknown id has an unknown byte length and
// could not be skipped. A new item kind has to be added here, in SkipItemBytes and in the branches
// of Load and Save.
bool IsItemKind(uint16_t id)
{
    return id == InventoryItem::kTypeId || id == FirearmItem::kTypeId || id == ThrownItem::kTypeId ||
           id == HandHeldItem::kTypeId;
}

// The integer of the last "SlotNumber" attribute, -1 when there is none.
int32_t SlotNumberOf(const HvXMLTag& element)
{
    // Stays -1 without the attribute, which Load's range check then refuses like any other bad
    // number.
    int32_t slot = -1;
    for (const auto& a : element.attributes)
        if (a.key == "SlotNumber") slot = TextToInt(a.value);
    return slot;
}

// Reads past one item whose class would not create, by the item's own byte form,
// so the slots after it still read right. Every item kind's form is
// self-delimiting; false when the stream ends inside it.
bool SkipItemBytes(std::istream& in, uint16_t id)
{
    HvString name;
    // A plain item is taken to have no bytes after its type id.
    if (id == InventoryItem::kTypeId) return true;
    if (id == ThrownItem::kTypeId || id == HandHeldItem::kTypeId) {
        int32_t count = 0, full = 0;
        return HvString::Read(in, name) && ReadLE(in, count) && ReadLE(in, full);
    }
    // FirearmItem: gun name, magazine count, current magazine, rounds per magazine,
    // fire mode, extra ammo, grenade launcher, projectile flag [, projectile name].
    uint16_t magazines = 0, current = 0, value16 = 0;
    uint8_t value8 = 0, flag = 0;
    // Order and widths follow FirearmItem::Write. With two magazines, the part from the magazine
    // count to the flag is 2+2+4+1+2+1+1 = 13 bytes.
    if (!HvString::Read(in, name) || !ReadLE(in, magazines) || !ReadLE(in, current)) return false;
    for (uint16_t i = 0; i < magazines; ++i)
        if (!ReadLE(in, value16)) return false;
    if (!ReadLE(in, value8) || !ReadLE(in, value16) || !ReadLE(in, value8) || !ReadLE(in, flag)) return false;
    // Only a flag of exactly 1 is followed by a projectile name, the same test FirearmItem::Read
    // makes.
    return flag != 1 || HvString::Read(in, name);
}

// Items are let go through Release, not delete; the null of an empty slot is accepted.
void DestroyItem(InventoryItem* item)
{
    if (item) item->Release();
}

// Unsigned, so it wraps to 0 after its largest value: compare a kept value for inequality, not for
// greater. One operation may add more than one, as SetItem counts once in DeleteItem and once for
// itself.
uint32_t g_changes = 0;

void NoteChange() { ++g_changes; }

} // namespace

uint32_t Inventory::GetChangeCount() { return g_changes; }

Inventory::Inventory()
{
    NoteChange();
    slots_.SetSize(kDefaultSlots);
    // DestroyItems takes every non-null entry for an owned item, so the slots must be null before
    // anything else touches them.
    for (InventoryItem*& s : slots_) s = nullptr;
}

Inventory::~Inventory() { DestroyItems(); }

void Inventory::Destroy() { delete this; }

// Empties the slots but keeps their number and the kit texture's name. Each pointer is nulled
// after its release, so a second call, such as the destructor's after Clear, releases nothing
// twice.
void Inventory::DestroyItems()
{
    NoteChange();
    for (InventoryItem*& s : slots_) {
        DestroyItem(s);
        s = nullptr;
    }
}

void Inventory::Clear() { DestroyItems(); }

float Inventory::GetTotalWeight() const
{
    float total = 0.0f;
    for (const InventoryItem* s : slots_)
        if (s) total += s->GetWeight();
    return total;
}

InventoryItem* Inventory::GetItem(int8_t slot) { return IsSlot(slot) ? slots_[slot] : nullptr; }

const InventoryItem* Inventory::GetItem(int8_t slot) const { return IsSlot(slot) ? slots_[slot] : nullptr; }

bool Inventory::SetItem(int8_t slot, InventoryItem* item)
{
    if (!IsSlot(slot)) {
        HvLog::Line(kInventoryPrefix, "slot ", static_cast<int32_t>(slot), " is outside the ", slots_.Count(), " slots");
        DestroyItem(item);
        return false;
    }
    // Must come before DeleteItem, which would destroy the very item being placed. A null item
    // skips both identity checks and simply empties the slot.
    if (item && slots_[slot] == item) return true;
    for (const InventoryItem* held : slots_) {
        if (item && held == item) {
            // One owner per item: destroying it here would leave the other slot dangling.
            HvLog::Line(kInventoryPrefix, "the item for slot ", static_cast<int32_t>(slot), " already sits in another slot");
            return false;
        }
    }
    DeleteItem(slot);
    slots_[slot] = item;
    NoteChange();
    return true;
}

// Nothing is released here: the caller now owns the item and must release it or place it again. An
// empty slot gives null too, and still moves the change counter.
InventoryItem* Inventory::RemoveItem(int8_t slot)
{
    if (!IsSlot(slot)) return nullptr;
    InventoryItem* item = slots_[slot];
    slots_[slot] = nullptr;
    NoteChange();
    return item;
}

void Inventory::DeleteItem(int8_t slot)
{
    if (!IsSlot(slot)) return;
    DestroyItem(slots_[slot]);
    slots_[slot] = nullptr;
    NoteChange();
}

// A new item bound by bind(item), placed, then given its counts by the caller.
template <class Item, class Bind>
Item* Inventory::Add(int8_t slot, Bind&& bind)
{
    // Binding comes before the slot check, so a bad slot costs an item that SetItem destroys at
    // once. A new item cannot sit in another slot already, so null here means nothing is left to
    // release.
    Item* item = new Item();
    bind(*item);
    return SetItem(slot, item) ? item : nullptr;
}

FirearmItem* Inventory::AddFirearmById(int8_t slot, uint16_t id, uint16_t magazines)
{
    FirearmItem* f = Add<FirearmItem>(slot, [id](FirearmItem& i) { i.SetById(id); });
    // Set after binding, because each magazine is filled to the capacity of the gun just bound.
    if (f) f->SetMagazineCount(magazines);
    return f;
}

FirearmItem* Inventory::AddFirearmByName(int8_t slot, const HvString& name, uint16_t magazines)
{
    FirearmItem* f = Add<FirearmItem>(slot, [&name](FirearmItem& i) { i.SetByName(name); });
    if (f) f->SetMagazineCount(magazines);
    return f;
}

// The count is set, not the full count: a refill restores the kind's default.
InventoryItem* Inventory::AddThrownItemById(int8_t slot, uint16_t id, int32_t count)
{
    ThrownItem* t = Add<ThrownItem>(slot, [id](ThrownItem& i) { i.SetById(id); });
    if (t) t->count = count;
    return t;
}

InventoryItem* Inventory::AddThrownItemByName(int8_t slot, const HvString& name, int32_t count)
{
    ThrownItem* t = Add<ThrownItem>(slot, [&name](ThrownItem& i) { i.SetByName(name); });
    if (t) t->count = count;
    return t;
}

InventoryItem* Inventory::AddHandHeldItemById(int8_t slot, uint16_t id, int32_t count)
{
    HandHeldItem* h = Add<HandHeldItem>(slot, [id](HandHeldItem& i) { i.SetById(id); });
    if (h) h->count = count;
    return h;
}

InventoryItem* Inventory::AddHandHeldItemByName(int8_t slot, const HvString& name, int32_t count)
{
    HandHeldItem* h = Add<HandHeldItem>(slot, [&name](HandHeldItem& i) { i.SetByName(name); });
    if (h) h->count = count;
    return h;
}

const FirearmItem* Inventory::FirearmAt(int8_t slot) const
{
    const InventoryItem* i = GetItem(slot);
    return i && i->IsFirearm() ? static_cast<const FirearmItem*>(i) : nullptr;
}

const CountedItem* Inventory::CountedAt(int8_t slot) const
{
    // A dynamic_cast of null gives null, so a bad index, an empty slot, a firearm and a plain item
    // all end as null.
    return dynamic_cast<const CountedItem*>(GetItem(slot));
}

CountedItem* Inventory::CountedAt(int8_t slot) { return dynamic_cast<CountedItem*>(GetItem(slot)); }

// For a named item the reference leads into its data record, so it is good only while that record
// lives.
const HvString& Inventory::GetItemNameToken(int8_t slot) const
{
    const InventoryItem* i = GetItem(slot);
    static const HvString empty(""); // for a slot without a named item: no copy per call
    if (!i) return empty;
    if (const FirearmItem* f = FirearmAt(slot)) return f->GetNameToken();
    if (i->IsHandHeldItem()) return static_cast<const HandHeldItem*>(i)->GetNameToken();
    if (i->IsThrownItem()) return static_cast<const ThrownItem*>(i)->GetNameToken();
    return empty;
}

uint16_t Inventory::GetItemId(int8_t slot) const
{
    const InventoryItem* i = GetItem(slot);
    return i ? i->GetCatalogueId() : InventoryItem::kNoId;
}

bool Inventory::IsFirearmAt(int8_t slot) const
{
    const InventoryItem* i = GetItem(slot);
    return i && i->IsFirearm();
}

bool Inventory::IsThrownItemAt(int8_t slot) const
{
    const InventoryItem* i = GetItem(slot);
    return i && i->IsThrownItem();
}

bool Inventory::IsHandHeldItemAt(int8_t slot) const
{
    const InventoryItem* i = GetItem(slot);
    return i && i->IsHandHeldItem();
}

uint16_t Inventory::GetMagazineCountAt(int8_t slot) const
{
    const FirearmItem* f = FirearmAt(slot);
    return f ? f->GetMagazineCount() : 0;
}

void Inventory::SetMagazineCountAt(int8_t slot, uint16_t n)
{
    // FirearmAt has only a const form, so it serves as the kind test and GetItem gives the
    // writable item. The call also fills every magazine and selects the first.
    if (FirearmAt(slot)) static_cast<FirearmItem*>(GetItem(slot))->SetMagazineCount(n);
}

int32_t Inventory::GetThrownItemCount(int8_t slot) const
{
    const CountedItem* c = CountedAt(slot);
    return c ? c->count : 0;
}

void Inventory::SetThrownItemCount(int8_t slot, int32_t n)
{
    if (CountedItem* c = CountedAt(slot)) c->count = n;
}

int32_t Inventory::GetHandHeldItemCount(int8_t slot) const { return GetThrownItemCount(slot); }

void Inventory::SetHandHeldItemCount(int8_t slot, int32_t n) { SetThrownItemCount(slot, n); }

int32_t Inventory::GetAmmoCountAt(int8_t slot) const
{
    const FirearmItem* f = FirearmAt(slot);
    // -1 tells "not a firearm" apart from 0, a firearm with nothing left.
    return f ? f->GetAmmoCount() : -1;
}

int32_t Inventory::GetRoundsAt(int8_t slot) const
{
    const InventoryItem* i = GetItem(slot);
    if (!i) return -1;
    // A gun whose magazines hold 12, 30 and 0 rounds, the first in use, gives 12 here, while
    // GetAmmoCountAt gives 2 unless its motion type is 6.
    if (const FirearmItem* f = FirearmAt(slot)) return f->GetRounds(f->GetCurrentMagazine());
    if (i->IsThrownItem()) return GetThrownItemCount(slot);
    // Type 0 falls through to -1, and so does an item whose record is not found, since GetItemType
    // answers 0 for it.
    if (i->IsHandHeldItem() && static_cast<const HandHeldItem*>(i)->GetItemType() != 0)
        return GetHandHeldItemCount(slot);
    return -1;
}

int32_t Inventory::GetMagazineCapacityAt(int8_t slot) const
{
    const FirearmItem* f = FirearmAt(slot);
    return f ? f->GetMagazineCapacity() : -1;
}

// ---- kit file ----

bool Inventory::Load(int32_t fileIndex)
{
    HvXMLDocument doc;
    HvXMLTag* root = LoadXMLDataFile(fileIndex, kInventoryPrefix, kInventoryRoot, doc);
    if (!root) return false;
    // From here the old items are gone, even when a later element ends the load. The old texture
    // name stays unless a KitTexture element replaces it.
    Clear();
    for (const HvXMLTag* c = root->firstChild; c; c = c->nextSibling) {
        if (c->name == "KitTexture") {
            kitTexture_.SetPath(c->text);
            continue;
        }
        const char* what = c->name == "Firearm"        ? "Firearm"
                           : c->name == "ThrownItem"   ? "Thrown Item"
                           : c->name == "HandHeldItem" ? "Handheld Item"
                                                       : nullptr;
        // Other elements, VersionNumber among them, are passed over.
        if (!what) continue;
        const int32_t slot = SlotNumberOf(*c);
        if (slot < 0 || slot >= kFileSlots) {
            HvLog::Line(kInventoryPrefix, what, " has slot number of ", slot, " which is out of range");
            return false;
        }
        InventoryItem* item = c->name == "Firearm"      ? static_cast<InventoryItem*>(new FirearmItem())
                              : c->name == "ThrownItem" ? static_cast<InventoryItem*>(new ThrownItem())
                                                        : static_cast<InventoryItem*>(new HandHeldItem());
        item->ReadXML(*c);
        // The range check keeps slot within 0 to 4, so the narrowing loses nothing. When two
        // elements name one slot, the later item replaces and destroys the earlier.
        SetItem(static_cast<int8_t>(slot), item);
    }
    return true;
}

bool Inventory::Save(int32_t fileIndex) const
{
    return WriteXMLDataFile(fileIndex, kInventoryPrefix, kInventoryRoot, [this](HvXMLTag& root) {
        AddF(root, "VersionNumber", 1.0f);
        AddText(root, "KitTexture", kitTexture_);
        for (int32_t s = 0; s < slots_.Count(); ++s) {
            const InventoryItem* i = slots_[s];
            if (!i) continue;
            HvXMLTag* e = nullptr;
            if (i->IsFirearm()) {
                e = HvXMLTag::Create("Firearm");
                static_cast<const FirearmItem*>(i)->WriteXML(*e);
            } else if (i->IsThrownItem() || i->IsHandHeldItem()) {
                e = HvXMLTag::Create(i->IsThrownItem() ? "ThrownItem" : "HandHeldItem");
                static_cast<const CountedItem*>(i)->WriteXML(*e);
            } else {
                // A plain item has no element name in the kit file, so it is left out.
                continue;
            }
            // Writing the number with each element lets gaps survive: items in slots 0 and 3 give
            // two elements numbered 0 and 3.
            e->AddAttribute("SlotNumber", FormatInt(s).c_str());
            root.AddChild(e);
        }
    });
}

// ---- byte form ----

void Inventory::Write(std::ostream& out) const
{
    HvString::Write(out, kitTexture_);
    // The count goes out in one byte; without the cap, 256 slots would be written as 0.
    const int32_t n = slots_.Count() > 255 ? 255 : slots_.Count();
    WriteLE(out, static_cast<uint8_t>(n));
    for (int32_t s = 0; s < n; ++s) {
        const InventoryItem* i = slots_[s];
        WriteLE<uint16_t>(out, i ? i->GetTypeId() : 0);
        if (i) i->Write(out);
    }
}

void Inventory::Read(std::istream& in)
{
    // Must run before the array is resized and nulled, or the old items would be lost unreleased.
    // A stream that fails in the texture or the count therefore leaves every slot empty.
    DestroyItems();
    uint8_t n = 0;
    if (!ReadFileName(in, kitTexture_) || !ReadLE(in, n)) return;
    slots_.SetSize(n);
    for (InventoryItem*& s : slots_) s = nullptr;
    HvClassUtils* classes = HvClassUtils::Existing();
    for (int32_t s = 0; s < n; ++s) {
        uint16_t id = 0;
        if (!ReadLE(in, id)) return;
        if (id == 0) continue;
        if (!IsItemKind(id)) {
            HvLog::Line(kInventoryPrefix, "slot ", s, " holds type ", id, ", which is not an inventory item");
            in.setstate(std::ios::failbit);
            return;
        }
        // Having no registry at all is handled like a missing creator: the item's bytes are
        // skipped.
        HvObject* object = classes ? classes->Create(id) : nullptr;
        if (!object) {
            // The slot stays empty; its bytes are still read past.
            HvLog::Line(kInventoryPrefix, "slot ", s, " holds type ", id, ", whose class is not registered");
            if (!SkipItemBytes(in, id)) {
                in.setstate(std::ios::failbit);
                HvLog::Line(kInventoryPrefix, "the stream ends inside slot ", s);
                return;
            }
            continue;
        }
        auto* item = dynamic_cast<InventoryItem*>(object);
        // An item of another type would read a different byte form and put every later slot out of
        // step.
        if (!item || item->GetTypeId() != id) {
            HvLog::Line(kInventoryPrefix, "the creator of type ", id, " makes no inventory item of that type");
            object->Release();
            in.setstate(std::ios::failbit);
            return;
        }
        // Stored before its Read, so an item cut short still belongs to the slot and is released
        // with the inventory.
        slots_[s] = item;
        item->Read(in);
        NoteChange();
        // The item's Read returns nothing, so the stream's state is the only sign that it failed.
        if (!in) {
            HvLog::Line(kInventoryPrefix, "the stream ends inside slot ", s);
            return;
        }
    }
}
