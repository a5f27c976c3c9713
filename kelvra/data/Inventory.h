// Inventory: the equipment of one soldier or vehicle: a short row of slots,
// each empty or holding one owned inventory item, and the kit texture's name.
// Its file form is the kit file (root "KitFile", extension "kit"); its byte form
// travels inside the human's and the vehicle's streams.
//
// Rules:
// - Five empty slots when constructed. A slot index is a signed 8-bit value;
//   -1 means no slot. Every slot operation checks the index against the slot
//   count first: outside 0 to count-1 a getter answers as for an empty slot
//   (null, false, 0, 65535 for an id, -1 where the operation answers -1 for
//   "not this kind"), a setter changes nothing, and an item handed to SetItem
//   for such a slot is destroyed (the inventory took it over).
// - The inventory owns its items: replacing, deleting, clearing and destruction
//   destroy them; RemoveItem hands one back to the caller.
// - Load keeps the earlier content when the file cannot be opened or parsed or
//   has another root (one log line, false). A kit file places items in slots 0
//   to 4 only; an element whose "SlotNumber" is outside them (or missing, -1)
//   stops the load with a log line and false, keeping the items placed before it.
// - Byte form: kit texture (HvString stream form), slot count u8, then per slot
//   a u16 type id (0 for an empty slot) and the item's own form. Only the item
//   kinds (64, 65, 66, 80) are accepted; an item kind without a registered
//   creator leaves its slot empty. Any other id, or a short stream, sets the
//   failbit with a log line and ends the read; the slots read so far stay.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "foundation/HvArray.h"
#include "foundation/HvFileName.h"
#include "foundation/HvString.h"

class Inventory;
class InventoryItem;
class FirearmItem;
class CountedItem;

class IInventory {
public:
    virtual Inventory* GetInventory() = 0;
    virtual void Destroy() = 0;
    virtual void Read(std::istream& in) = 0;
    virtual void Write(std::ostream& out) const = 0;
    virtual bool Load(int32_t fileIndex) = 0;
    virtual bool Save(int32_t fileIndex) const = 0;
    virtual void Clear() = 0;
    virtual float GetTotalWeight() const = 0;
    virtual int32_t GetSlotCount() const = 0;
    virtual InventoryItem* GetItem(int8_t slot) = 0;
    virtual const InventoryItem* GetItem(int8_t slot) const = 0;
    virtual FirearmItem* AddFirearmById(int8_t slot, uint16_t id, uint16_t magazines) = 0;
    virtual FirearmItem* AddFirearmByName(int8_t slot, const HvString& name, uint16_t magazines) = 0;
    virtual InventoryItem* AddThrownItemById(int8_t slot, uint16_t id, int32_t count) = 0;
    virtual InventoryItem* AddThrownItemByName(int8_t slot, const HvString& name, int32_t count) = 0;
    virtual InventoryItem* AddHandHeldItemById(int8_t slot, uint16_t id, int32_t count) = 0;
    virtual InventoryItem* AddHandHeldItemByName(int8_t slot, const HvString& name, int32_t count) = 0;
    virtual bool SetItem(int8_t slot, InventoryItem* item) = 0;
    virtual InventoryItem* RemoveItem(int8_t slot) = 0;
    virtual void DeleteItem(int8_t slot) = 0;
    virtual const HvString& GetItemNameToken(int8_t slot) const = 0;
    virtual uint16_t GetItemId(int8_t slot) const = 0;
    virtual bool IsFirearmAt(int8_t slot) const = 0;
    virtual bool IsThrownItemAt(int8_t slot) const = 0;
    virtual bool IsHandHeldItemAt(int8_t slot) const = 0;
    virtual uint16_t GetMagazineCountAt(int8_t slot) const = 0;
    virtual void SetMagazineCountAt(int8_t slot, uint16_t n) = 0;
    virtual int32_t GetThrownItemCount(int8_t slot) const = 0;
    virtual void SetThrownItemCount(int8_t slot, int32_t n) = 0;
    virtual int32_t GetHandHeldItemCount(int8_t slot) const = 0;
    virtual void SetHandHeldItemCount(int8_t slot, int32_t n) = 0;
    virtual void SetKitTexture(const HvFileName& name) = 0;
    virtual const HvFileName& GetKitTexture() const = 0;
    virtual int32_t GetAmmoCountAt(int8_t slot) const = 0;
    virtual int32_t GetRoundsAt(int8_t slot) const = 0;
    virtual int32_t GetMagazineCapacityAt(int8_t slot) const = 0;

protected:
    virtual ~IInventory() = default;
};

class Inventory : public IInventory {
public:
    static constexpr int32_t kDefaultSlots = 5;
    // The kit file names slots 0 to this minus one, whatever the slot count.
    static constexpr int32_t kFileSlots = 5;

    Inventory();
    ~Inventory() override;
    Inventory(const Inventory&) = delete;
    Inventory& operator=(const Inventory&) = delete;

    Inventory* GetInventory() override { return this; }
    // Deletes the inventory: the caller must not use it afterwards.
    void Destroy() override;
    void Read(std::istream& in) override;
    void Write(std::ostream& out) const override;
    bool Load(int32_t fileIndex) override;
    bool Save(int32_t fileIndex) const override;
    void Clear() override;
    float GetTotalWeight() const override;
    int32_t GetSlotCount() const override { return slots_.Count(); }
    InventoryItem* GetItem(int8_t slot) override;
    const InventoryItem* GetItem(int8_t slot) const override;
    // Each answers the new item, or null when the slot is refused.
    FirearmItem* AddFirearmById(int8_t slot, uint16_t id, uint16_t magazines) override;
    FirearmItem* AddFirearmByName(int8_t slot, const HvString& name, uint16_t magazines) override;
    InventoryItem* AddThrownItemById(int8_t slot, uint16_t id, int32_t count) override;
    InventoryItem* AddThrownItemByName(int8_t slot, const HvString& name, int32_t count) override;
    InventoryItem* AddHandHeldItemById(int8_t slot, uint16_t id, int32_t count) override;
    InventoryItem* AddHandHeldItemByName(int8_t slot, const HvString& name, int32_t count) override;
    // Destroys the slot's item and takes this one; false (the item destroyed)
    // for a slot outside the row. Placing a slot's own item again changes
    // nothing; an item already in another slot is refused and stays there.
    bool SetItem(int8_t slot, InventoryItem* item) override;
    InventoryItem* RemoveItem(int8_t slot) override;
    void DeleteItem(int8_t slot) override;
    const HvString& GetItemNameToken(int8_t slot) const override;
    uint16_t GetItemId(int8_t slot) const override;
    bool IsFirearmAt(int8_t slot) const override;
    bool IsThrownItemAt(int8_t slot) const override;
    bool IsHandHeldItemAt(int8_t slot) const override;
    uint16_t GetMagazineCountAt(int8_t slot) const override;
    void SetMagazineCountAt(int8_t slot, uint16_t n) override;
    // The four count operations serve thrown and hand-held items alike; 0 for
    // another kind or an empty slot.
    int32_t GetThrownItemCount(int8_t slot) const override;
    void SetThrownItemCount(int8_t slot, int32_t n) override;
    int32_t GetHandHeldItemCount(int8_t slot) const override;
    void SetHandHeldItemCount(int8_t slot, int32_t n) override;
    void SetKitTexture(const HvFileName& name) override { kitTexture_ = name; }
    const HvFileName& GetKitTexture() const override { return kitTexture_; }
    int32_t GetAmmoCountAt(int8_t slot) const override;
    int32_t GetRoundsAt(int8_t slot) const override;
    int32_t GetMagazineCapacityAt(int8_t slot) const override;
    // What the HUD shows of a slot: ready, the rounds in a firearm's current
    // magazine or a counted item's count (-1 for a hand-held item of type 0
    // and for an empty slot); reserve, a firearm's ammunition count (-1 for
    // anything else).
    int32_t GetReadyCount(int8_t slot) const { return GetRoundsAt(slot); }
    int32_t GetReserveCount(int8_t slot) const { return GetAmmoCountAt(slot); }
    // A count of the changes to what any inventory's slots hold (an item
    // placed, taken out or destroyed, an inventory made, read or gone), so
    // that a reader that keeps what the kits carry knows when to look again.
    // Counts and magazines do not move it.
    static uint32_t GetChangeCount();

private:
    bool IsSlot(int8_t slot) const { return slot >= 0 && slot < slots_.Count(); }
    const FirearmItem* FirearmAt(int8_t slot) const;
    const CountedItem* CountedAt(int8_t slot) const;
    CountedItem* CountedAt(int8_t slot);
    void DestroyItems();
    template <class Item, class Bind>
    Item* Add(int8_t slot, Bind&& bind);

    HvArray<InventoryItem*> slots_{1};
    HvFileName kitTexture_;
};
