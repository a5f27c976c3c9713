// KitRestriction: which kit files each actor of a multiplayer game may use
// (extension "kil", root "KitRestriction" with the attribute "Name"). The rules
// manager checks a player's actor and kit against the restriction that the
// game's setting names.
//
// Rules:
// - Every child of the root takes an entry place, in file order; only "Actor"
//   children fill theirs (actor "Name", and one kit per child element from its
//   "Name" attribute, empty when it has none).
// - Entries are listed by platoon from a lower-cased copy of the actor name
//   ("mp_plt1" to "mp_plt3" give 1 to 3, anything else 4); queries find the
//   platoon of the asked name with case mattering and compare byte for byte.
// - Neither the version nor a "VersionNumber" element is read or written; the
//   stream form is the base's (type id 0).
#pragma once

#include "foundation/HvArray.h"
#include "foundation/HvString.h"
#include "data/HvDataFile.h"

struct KitRestrictionEntry {
    HvString actorName;
    HvArray<HvString> kits{1};
};

class KitRestriction : public HvDataFile {
public:
    static constexpr int32_t kPlatoonCount = 5;

    KitRestriction();
    ~KitRestriction() override;

    bool LoadFromFile(int32_t fileIndex) override;
    bool SaveToFile(int32_t fileIndex) override;
    void Reset() override;

    bool HasActor(const HvString& actor) const;
    bool IsKitAllowed(const HvString& actor, const HvString& kit) const;
    // The actor's first kit; empty when the actor is not listed or has no kit.
    HvString GetDefaultKit(const HvString& actor) const;
    const HvArray<KitRestrictionEntry>& GetEntries() const { return entries; }
    // 1 to 3 for names that begin "mp_plt1" to "mp_plt3" (case matters), else 4.
    static int32_t PlatoonOf(const HvString& actor);
    // The entry at position i of platoon k's list (k 1 to 4); null for a
    // platoon or position outside the lists.
    const KitRestrictionEntry* GetEntry(int32_t platoon, int32_t position) const;
    // The first position in platoon k's list whose actor name equals the name
    // (byte for byte), or -1; -1 at once for an empty or unknown platoon.
    int32_t FindActorIndex(int32_t platoon, const HvString& actor) const;

    HvString restrictionName{"Uninitialized"};
    HvArray<KitRestrictionEntry> entries{1};
    HvArray<int32_t> platoons[kPlatoonCount];

private:
    const KitRestrictionEntry* Find(const HvString& actor) const;
};
