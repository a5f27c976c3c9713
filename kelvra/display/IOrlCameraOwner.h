// IOrlCameraOwner: the object the world camera is attached to (the
// simulation's, above the display). The display keeps it, unowned, until
// the camera is reset, and reads one 32-bit value of it.
#pragma once

#include <cstdint>

class IOrlCameraOwner {
public:
    virtual uint32_t GetCameraOwnerValue() const = 0;

protected:
    ~IOrlCameraOwner() = default;
};
