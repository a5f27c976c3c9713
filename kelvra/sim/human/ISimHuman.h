// ISimHuman: the face a soldier shows to the AI, the simulation manager, the
// scripts, the camera and the other objects: the 35 operations of
// IOrlSimController, then the soldier's own, in slot order. Reached from any
// controller through GetSimHuman (null for anything but a soldier). Wound
// zones are the canonical bones 1 to 21 (BoneNameMap.h).
#pragma once

#include <cstdint>

#include "foundation/HvVector3.h"
#include "sim/IOrlSimController.h"

class ActorFile;
class HvWString;
class Inventory;
class ShooterData;

class ISimHuman : public IOrlSimController {
public:
    virtual const HvVector3* GetPosition() = 0;
    virtual const HvVector3* GetCameraPoint() = 0;
    virtual Inventory* GetInventory() = 0;
    virtual const HvWString* GetDisplayName() = 0;
    virtual bool IsTypedItem(uint8_t slot) = 0;
    virtual int32_t GetPlatoon() = 0;
    virtual int32_t GetFireTeam() = 0;
    virtual int32_t GetTeamMember() = 0;
    virtual const ActorFile* GetActorRecord() = 0;
    virtual int32_t GetItemIndex() = 0;
    virtual uint8_t GetByteA() = 0;
    virtual HvVector3* GetBrassEjectionPosition(HvVector3* out) = 0;
    virtual HvVector3* GetViewBrassEjectionPosition(HvVector3* out) = 0;
    virtual bool IsHeadWounded() = 0;
    virtual bool IsTorsoWounded() = 0;
    virtual bool IsLeftArmWounded() = 0;
    virtual bool IsRightArmWounded() = 0;
    virtual bool IsLeftLegWounded() = 0;
    virtual bool IsRightLegWounded() = 0;
    virtual void* GetCampaignRecord() = 0;
    virtual bool IsWoundedInZone(uint32_t zone) = 0;
    virtual bool IsSlot1Flagged() = 0;
    virtual bool HasPendingAction() = 0;
    virtual bool IsInPlayerTeam() = 0;
    virtual bool IsMale() = 0;
    virtual uint8_t GetBodyType() = 0;
    virtual uint8_t SetBodyType(uint8_t value) = 0;
    virtual bool IsEnemy() = 0;
    virtual ShooterData* GetBulletStats() = 0;
    virtual ShooterData* GetBlastStats() = 0;
    virtual void SetLastAttackerName(const HvWString& text) = 0;
    virtual const HvWString* GetLastAttackerName() = 0;
    virtual bool IsMoving() = 0;
    virtual void* GetSurface() = 0;
    virtual bool IsVoicePlaying() = 0;
    virtual void PlayVoice(void* source) = 0;
    virtual int32_t GetStance() = 0;
    virtual int32_t GetValueA() = 0;
    virtual uint8_t GetByteB() = 0;

    // Further answers the soldier gives that the slots above do not carry.
    virtual int32_t GetCompanyIndex() = 0;
    virtual const HvVector3* GetHeadPoint() = 0;
    virtual bool IsNightVisionOn() = 0;
    virtual void* GetMpActorEntry() = 0;
    virtual bool IsManningGun() = 0;
    // The humans, doors and vehicles the movement of this frame touched, by
    // game-object id (at most four; an id may name an object gone since).
    virtual int32_t GetContactCount() { return 0; }
    virtual int32_t GetContact(int32_t /*i*/) { return -1; }
    // The respawn rule of the rules manager: the soldier's own respawn count
    // and its no-respawn flag, and the out-of-action test of message 411 (the
    // flag's lowest bit).
    virtual int32_t GetRespawnCount() = 0;
    virtual uint8_t GetNoRespawnFlag() = 0;
    virtual bool CheckOutOfActionFlag(uint8_t flag) = 0;
    // For the HUD reticle: a state that hides it (none by default), and
    // whether the current weapon is a scoped one (weapon motion type 5).
    virtual bool IsReticleHidden() { return false; }
    virtual bool HasScopedWeapon() { return false; }

protected:
    ~ISimHuman() = default;
};
