// A game folder whose data manager holds a small catalogue for the inventory
// tests: guns of each weapon motion type the items treat apart, projectiles and
// hand-held items.
#pragma once

#include <string>

#include "DataGameFolder.h"
#include "data/OrlDataMgr.h"

// Builds the XML text of one gun. The token also names the model, and extra goes in just before
// the closing tag, so it must hold whole elements. The weight 4, the magazine weight 0.5 and the
// three fire modes are shared by all guns made here; the weights and mode numbers expected in the
// item tests depend on them.
inline std::string TestGun(const char* token, const char* type, const char* capacity, const char* extra = "")
{
    return std::string("<GunFile><NameToken>") + token + "</NameToken><ModelFileName>" + token +
           ".mdl</ModelFileName><WeaponMotionType>" + type + "</WeaponMotionType><MagazineCapacity>" + capacity +
           "</MagazineCapacity><Weight>4.0</Weight><MagazineWeight>0.5</MagazineWeight>"
           "<Selective><SelectiveOption RateOfFire=\"0\" RoundsPerPull=\"1\"/>"
           "<SelectiveOption RateOfFire=\"800\" RoundsPerPull=\"3\"/>"
           "<SelectiveOption RateOfFire=\"900\"/></Selective>" +
           extra + "</GunFile>";
}

// The constructor does all the work: it writes the files, starts the manager and loads them, so a
// test can look up indices as soon as the object exists.
class InventoryCatalogue : public DataGameFolder {
public:
    InventoryCatalogue()
    {
        // In the item tests, type 1 changes whole magazines, type 6 loads single rounds, type 4
        // has a projectile and type 2 has three zoom levels.
        Write("data/equip/rifle.gun", TestGun("RIFLE", "1", "30", "<Silenced>1</Silenced>"));
        Write("data/equip/shotgun.gun", TestGun("SHOTGUN", "6", "4"));
        Write("data/equip/launcher.gun",
              TestGun("LAUNCHER", "4", "1", "<ProjectileFileName>rocket.prj</ProjectileFileName>"));
        Write("data/equip/scope.gun",
              TestGun("SCOPE", "2", "5", "<ZoomSettings><Zoom>2</Zoom><Zoom>4</Zoom><Zoom>8</Zoom></ZoomSettings>"));
        // This gun has neither a name token nor a motion type, but it still needs a fire mode,
        // because a gun without one is refused on load.
        Write("data/equip/statue.gun", "<GunFile><ModelFileName>statue.pob</ModelFileName>"
                                       "<Selective><SelectiveOption RateOfFire=\"0\"/></Selective></GunFile>");
        Write("data/equip/frag.prj", "<ProjectileFile><NameToken>FRAG</NameToken><ModelFileName>frag.mdl"
                                     "</ModelFileName><Weight>0.5</Weight></ProjectileFile>");
        Write("data/equip/rocket.prj", "<ProjectileFile><NameToken>ROCKET</NameToken></ProjectileFile>");
        Write("data/equip/flash.prj", "<ProjectileFile><NameToken>FLASH</NameToken>"
                                      "<IsStunOnly>TRUE</IsStunOnly></ProjectileFile>");
        Write("data/equip/binoculars.itm", "<HandHeldItemFile><NameToken>BINOCULARS</NameToken>"
                                           "<Weight>1.5</Weight><Type>0</Type></HandHeldItemFile>");
        Write("data/equip/sensor.itm", "<HandHeldItemFile><NameToken>SENSOR</NameToken>"
                                       "<Weight>2</Weight><Type>1</Type></HandHeldItemFile>");
        // The files must be on disk before the loads below. Projectiles are loaded ahead of the
        // guns, so rocket.prj is in the catalogue by the time the launcher that names it is read.
        OrlDataMgr& d = Start();
        d.CreatePools();
        d.LoadHandHeldItems();
        d.LoadProjectiles();
        d.LoadGuns();
    }
    // Dereferences without a check, so it may be called only while the manager started by the
    // constructor exists.
    OrlDataMgr& Data() { return *OrlDataMgr::Existing(); }
    // Tests ask for an index by file name instead of assuming a number, so adding a file to the
    // catalogue does not disturb them.
    uint16_t Gun(const char* name) { return Data().FindGunIndex(name); }
    uint16_t Projectile(const char* name) { return Data().FindProjectileIndex(name); }
    uint16_t Item(const char* name) { return Data().FindHandHeldItemIndex(name); }
};
