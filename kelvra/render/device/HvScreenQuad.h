// HvScreenQuad: a flat quad laid on a camera's near plane, given in screen
// fractions (x to the right, y downward, 0 to 1), through which the device's
// diagnostic overlays draw (the warning sign, the overdraw map). Its mesh is
// a scene node, above the device: the installed scene parts make it
// (HvDeviceSceneParts::MakeScreenQuad), and a device with none installed
// draws no quads.
#pragma once

#include "render/device/HvColor.h"

class HvCamera;

class HvScreenQuad {
public:
    virtual ~HvScreenQuad() = default;
    // The four corners in order (the third coordinate is not used).
    virtual void SetCorners(const float corners[4][3]) = 0;
    virtual void SetColour(const HvColor& colour) = 0;
    // Marks the mesh changed and draws it through the camera (none: nothing).
    virtual void Draw(HvCamera* camera) = 0;
};
