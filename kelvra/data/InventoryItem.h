// InventoryItem: one piece of a soldier's equipment in one inventory slot: a
// firearm, a thrown item (a grenade or another projectile thrown by hand) or a
// hand-held item. The fixed values (names, model, weight, magazine capacity,
// fire modes, zoom) live in the catalogue record that the data manager holds;
// the item keeps the record's 16-bit catalogue id, its own model and what
// changes in play (rounds per magazine, current magazine, fire mode, pieces left).
//
// Rules:
// - Type ids: 64 InventoryItem, 65 FirearmItem, 66 ThrownItem, 80 HandHeldItem.
//   The class-utilities manager makes the four from their ids
//   (RegisterInventoryItemCreators). The items derive from HvObject because the
//   creators of that manager make HvObjects; an item has one owner (its
//   inventory slot), which destroys it with Release.
// - Every catalogue value is looked up by id on each call; an id the catalogue
//   does not hold (65535 for a name it does not know) reads as a record of
//   zeros: no model, capacity 0, no fire modes, weight 0. The item stays usable.
// - The model is owned: LoadModel gives the previous one back to the display
//   manager first, and destruction gives it back. Without a display manager an
//   item has no model.
// - A firearm's current magazine is always below its magazine count (0 when it
//   has none); its fire mode below the gun's fire-mode count (0 when the gun has
//   none). A stream that says otherwise is clamped.
// - ConsumeRound on an empty magazine, and the magazine operations of a firearm
//   without magazines, do nothing; a single-round reload never takes a round from
//   an empty magazine.
// - Byte forms (little-endian, strings in the HvString stream form):
//   firearm: gun name, magazine count u16, current magazine u16, count x u16
//   rounds, fire mode u8, extra ammo u16, grenade launcher u8, projectile flag u8
//   and, when it is 1, the projectile name; thrown and hand-held: record name,
//   count i32, full count i32. A short stream leaves the failbit set and the item
//   as far as it was read; a magazine count the bytes left cannot hold fails the
//   stream before anything is allocated.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "foundation/HvArray.h"
#include "foundation/HvFileName.h"
#include "foundation/HvString.h"
#include "framework/HvObject.h"

class GunFile;
class HandHeldItemFile;
class HvClassUtils;
class HvGeometryNode;
class HvXMLTag;
class ProjectileFile;
struct GunFireMode;

class InventoryItem : public HvObject {
public:
    static constexpr uint16_t kTypeId = 64;
    static constexpr uint16_t kNoId = 0xFFFF;

    InventoryItem() = default;
    ~InventoryItem() override;
    static HvObject* Create();

    uint16_t GetTypeId() const override { return kTypeId; }
    void Read(std::istream&) override {}
    void Write(std::ostream&) const override {}

    virtual bool IsFirearm() const { return false; }
    virtual bool IsThrownItem() const { return false; }
    virtual bool IsHandHeldItem() const { return false; }
    virtual void ReadXML(const HvXMLTag&) {}
    virtual void SetById(uint16_t id) { catalogueId = id; }
    virtual void SetByName(const HvString&) {}
    virtual uint8_t GetZoomLevelCount() const { return 1; }
    virtual float GetZoom(uint8_t) const { return 1.0f; }
    virtual float GetMaxZoom() const { return 1.0f; }
    virtual float GetWeight() const { return 0.0f; }
    virtual void Refill() {}

    // Gives the current model back, then asks the display manager for the named
    // one (firearm flag 1 for firearms). True even when there is none.
    bool LoadModel(const HvFileName& modelFileName, bool firearm);
    HvGeometryNode* GetModel() const { return model_; }
    uint16_t GetCatalogueId() const { return catalogueId; }

    uint16_t catalogueId = 0;

protected:
    void ReleaseModel();

private:
    HvGeometryNode* model_ = nullptr;
};

class FirearmItem : public InventoryItem {
public:
    static constexpr uint16_t kTypeId = 65;

    FirearmItem();
    static HvObject* Create();

    uint16_t GetTypeId() const override { return kTypeId; }
    void Read(std::istream& in) override;
    void Write(std::ostream& out) const override;
    bool IsFirearm() const override { return true; }
    void ReadXML(const HvXMLTag& element) override;
    void SetById(uint16_t id) override;
    void SetByName(const HvString& name) override;
    uint8_t GetZoomLevelCount() const override;
    float GetZoom(uint8_t level) const override;
    float GetMaxZoom() const override;
    float GetWeight() const override;
    void Refill() override;

    // n magazines, each full, magazine 0 current.
    void SetMagazineCount(uint16_t n);
    // The reload choice (see the rules of the weapon motion types in the source).
    void SelectMagazine();
    void SetCurrentMagazine(uint16_t index, bool refill);
    void ConsumeRound();
    void NextFireMode();
    void SetFireMode(uint8_t mode);
    uint8_t GetCurrentFireMode() const { return fireMode; }
    // The gun's fire mode of that index, null when it has none there.
    const GunFireMode* GetFireMode(uint8_t index) const;
    uint8_t GetFireModeCount() const;
    uint16_t GetAmmoCount() const;
    int32_t GetTotalRounds() const;
    uint16_t GetMagazineCapacity() const;
    int32_t GetWeaponMotionType() const;
    bool IsSilenced() const;
    bool HasForwardGrip() const;
    const HvString& GetNameToken() const; // empty, not null, without a file
    void WriteXML(HvXMLTag& element) const;

    // The gun record of the catalogue id, or null.
    const GunFile* GetGun() const;
    uint16_t GetMagazineCount() const { return magazineCount; }
    uint16_t GetCurrentMagazine() const { return currentMagazine; }
    // Rounds in magazine i; 0 outside the magazines.
    uint16_t GetRounds(uint16_t i) const { return i < rounds.Count() ? rounds[i] : 0; }
    void SetRounds(uint16_t i, uint16_t n)
    {
        if (i < rounds.Count()) rounds[i] = n;
    }

    uint16_t magazineCount = 3;
    uint16_t currentMagazine = 0;
    HvArray<uint16_t> rounds{0};
    uint8_t fireMode = 0;
    uint16_t extraAmmo = 0;
    uint8_t grenadeLauncher = 0;
    uint16_t projectileId = kNoId;

private:
    // Projectile and model from the bound gun.
    void TakeGunValues();
    void ClampSelections();
};

// Thrown and hand-held items: a catalogue record with a weight, and a count of
// pieces that Refill restores to the full count.
class CountedItem : public InventoryItem {
public:
    void Read(std::istream& in) override;
    void Write(std::ostream& out) const override;
    void ReadXML(const HvXMLTag& element) override;
    void SetById(uint16_t id) override;
    void SetByName(const HvString& name) override;
    float GetWeight() const override { return RecordWeight() * static_cast<float>(count); }
    void Refill() override { count = fullCount; }
    void WriteXML(HvXMLTag& element) const;

    int32_t count;
    int32_t fullCount;

protected:
    explicit CountedItem(int32_t pieces) : count(pieces), fullCount(pieces) {}
    // The catalogue id of a record name, the record's name, model and weight.
    virtual uint16_t FindId(const HvString& name) const = 0;
    virtual HvString RecordName() const = 0;
    virtual const HvFileName* RecordModel() const = 0;
    virtual float RecordWeight() const = 0;
};

class ThrownItem : public CountedItem {
public:
    static constexpr uint16_t kTypeId = 66;

    ThrownItem() : CountedItem(6) {}
    static HvObject* Create();

    uint16_t GetTypeId() const override { return kTypeId; }
    bool IsThrownItem() const override { return true; }
    const HvString& GetNameToken() const; // empty, not null, without a file
    bool IsStunOnly() const;
    // The projectile record of the catalogue id, or null.
    const ProjectileFile* GetProjectile() const;

protected:
    uint16_t FindId(const HvString& name) const override;
    HvString RecordName() const override;
    const HvFileName* RecordModel() const override;
    float RecordWeight() const override;
};

class HandHeldItem : public CountedItem {
public:
    static constexpr uint16_t kTypeId = 80;

    HandHeldItem() : CountedItem(1) {}
    static HvObject* Create();

    uint16_t GetTypeId() const override { return kTypeId; }
    bool IsHandHeldItem() const override { return true; }
    const HvString& GetNameToken() const; // empty, not null, without a file
    // The record's item type unchanged (its users tell 0 to 5 apart); 0 without a record.
    int32_t GetItemType() const;
    // The hand-held record of the catalogue id, or null.
    const HandHeldItemFile* GetHandHeldItemFile() const;

protected:
    uint16_t FindId(const HvString& name) const override;
    HvString RecordName() const override;
    const HvFileName* RecordModel() const override;
    float RecordWeight() const override;
};

// Registers the creators of the four item classes under their type ids.
void RegisterInventoryItemCreators(HvClassUtils& classes);
