// IOrlScriptMgr: the game's script-manager interface. The engine's five
// operations, then starting the script and the notifications from the
// simulation that fire triggers (they only queue blocks).
#pragma once

#include <cstdint>
#include <iosfwd>

class HvRunnable;

class IOrlScriptMgr {
public:
    virtual int32_t Initialize() = 0;
    virtual HvRunnable* GetRunnable() = 0;
    virtual void Reset() = 0;
    virtual uint32_t SetUserValue(uint32_t value) = 0;
    virtual bool LoadProgram(std::istream& in) = 0;
    // Starts the script once.
    virtual void Start() = 0;
    virtual void OnTimeLimitReached() = 0;
    virtual void OnPositionReport(const float position[3]) = 0;
    virtual void OnDoorOpened(int32_t objectId) = 0;
    virtual void OnDoorClosed(int32_t objectId) = 0;
    virtual void OnDynamicObjectHit(int32_t objectId) = 0;
    virtual void OnManipulatableObjectEvent(int32_t objectId) = 0;
    virtual void OnEvent21() = 0;
    virtual void OnObjectEvent26(int32_t objectId) = 0;
    virtual void OnObjectEvent27(int32_t objectId) = 0;
    virtual void OnObjectEvent28(int32_t objectId) = 0;

protected:
    ~IOrlScriptMgr() = default;
};
