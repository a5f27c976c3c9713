// IHvScriptMgr: the engine's script-manager interface, the operations through
// which the engine reaches whatever script manager the game builds.
#pragma once

#include <cstdint>
#include <iosfwd>

class HvRunnable;

class IHvScriptMgr {
public:
    // The manager initialisation: 0, or the first non-zero hook result.
    virtual int32_t Initialize() = 0;
    virtual HvRunnable* GetRunnable() = 0;
    // Empties the whole script state.
    virtual void Reset() = 0;
    // Stores the value and returns it.
    virtual uint32_t SetUserValue(uint32_t value) = 0;
    // Reads a compiled program; true when the stream is still good.
    virtual bool LoadProgram(std::istream& in) = 0;

protected:
    ~IHvScriptMgr() = default;
};
