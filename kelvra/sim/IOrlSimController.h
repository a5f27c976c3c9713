// IOrlSimController: what the AI, the scripts, the rules and the other
// simulated objects ask of any simulated object without knowing its class
// (35 operations, in table order). OrlSimController answers the defaults;
// humans and vehicles answer their own. ISimHuman and ISimVehicle, the human
// and vehicle faces, derive from it; GetSimHuman and GetSimVehicle answer null
// for every object that is not of that kind, so they are the checked way from
// an object id to a human or a vehicle.
#pragma once

#include <cstdint>

class HvSimController;
class HvSimShape;
class HvSimShapeNode;
class HvString;
struct HvVector3;
class ISimHuman;
class ISimVehicle;
class OrlSimController;

class IOrlSimController {
public:
    virtual int32_t GetObjectId() const = 0;
    virtual ISimHuman* GetSimHuman() = 0;
    virtual ISimVehicle* GetSimVehicle() = 0;
    virtual HvSimController* GetSimController() = 0;
    virtual OrlSimController* GetOrlSimController() = 0;
    virtual const HvVector3* GetViewPosition() = 0;
    virtual const HvVector3* GetOrientation() = 0;
    virtual const HvString* GetName() = 0;
    virtual const HvVector3* GetWorldPosition() = 0;
    virtual HvSimShapeNode* GetSceneNode() = 0;
    virtual HvSimShape* GetBounds() = 0;
    virtual bool IsDisabled() = 0;
    virtual bool QueryStateA() = 0;
    virtual bool IsGun() = 0;
    virtual bool IsHuman() = 0;
    virtual bool IsVehicle() = 0;
    virtual bool IsDoor() = 0;
    virtual bool QueryStateB() = 0;
    virtual bool QueryStateC() = 0;
    virtual bool QueryStateD() = 0;
    virtual bool QueryWorldFlag() = 0;
    virtual bool IsInWorld() = 0;
    virtual const HvVector3* GetAimPoint() = 0;
    virtual uint16_t GetLevelId() = 0;
    virtual int32_t GetRoomId() = 0;
    virtual int32_t GetRoomNumber() = 0;
    virtual int32_t GetIndex() = 0;
    virtual IOrlSimController* GetParent() = 0;
    // Callers pass an index below the child count.
    virtual IOrlSimController* GetChild(int32_t i) = 0;
    virtual IOrlSimController* GetNextObject() = 0;
    virtual IOrlSimController* GetPreviousObject() = 0;
    virtual bool QueryFlagArg(uint8_t flags) = 0;
    virtual const HvString* GetFileName() = 0;
    virtual float GetSightFactor() = 0;
    virtual float GetVisibilityFactor() = 0;

protected:
    ~IOrlSimController() = default;
};
