// AIWeaponSelector: one soldier's weapon selector. Behaviours set the wanted
// kind of item and wait for ready: each tick the selector makes the human hold
// an item of that kind, sets the firearm's fire mode and reloads when needed,
// and reports ready once nothing is left to change.
//
// Kinds: 0 nothing, 1 the default weapon, 2 a weapon of type 2 or 3, 3 an
// explosive, 4 a flashbang, 5 a hand-held item of class 3, 6 a weapon of
// type 5. Stream form: wanted kind (i32), then ready, prefer automatic, has
// automatic and has bursts (one byte each).
#pragma once

#include <cstdint>
#include <iosfwd>

class AISoldierController;

class AIWeaponSelector {
public:
    static constexpr int32_t kNoSlot = 255;
    static constexpr int32_t kMaxSlots = 5;

    explicit AIWeaponSelector(AISoldierController* owner) : soldier(owner) {}
    virtual ~AIWeaponSelector() = default;
    // False with the stream's failbit set on a short record.
    virtual bool Read(std::istream& in);
    virtual void Write(std::ostream& out) const;

    void Update();
    int32_t FindItemSlot(int32_t kind);
    bool SelectWanted();
    bool SelectFireMode();
    bool CheckReload();

    AISoldierController* soldier;
    int32_t wantedKind = 1;
    bool ready = false;
    bool preferAutomatic = true;
    bool hasAutomatic = false;
    bool hasBursts = false;
};
