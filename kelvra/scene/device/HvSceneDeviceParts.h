// HvSceneDeviceParts: the scene library's implementation of the parts a render
// device owns (render/device/HvDeviceSceneParts.h): a light manager and a model cache
// per device, and the renderer's state-set binding on publication. Install is
// called once by the game layer at start-up (and by the scene's own test
// programs); it may be called again.
#pragma once

class HvSceneDeviceParts {
public:
    static void Install();
};
