// HvSceneCamera: the camera of a map view: an HvCamera that knows the room it
// stands in and the render scene it draws. Its scene update runs the scene's
// visibility walk from that room; its scene draw draws what the walk found.
// Whoever moves the camera keeps its room up to date.
#pragma once

#include "scene/camera/HvCamera.h"

class HvRoom;
class HvScene;

class HvSceneCamera : public HvCamera {
public:
    HvSceneCamera() = default;

    // Nothing without a scene.
    void UpdateScene();
    void DrawScene();

    HvRoom* room = nullptr;
    HvScene* scene = nullptr;
};
