/*
 * Hands the camera to its scene; DrawScene relies on the views UpdateScene filled.
 */
#include "scene/rooms/HvSceneCamera.h"

#include "scene/rooms/HvScene.h"

void HvSceneCamera::UpdateScene()
{
    if (scene) scene->UpdateVisibility(*this);
}

void HvSceneCamera::DrawScene()
{
    if (scene) scene->Draw(*this);
}
