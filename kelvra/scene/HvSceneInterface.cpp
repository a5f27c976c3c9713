#include "scene/HvSceneInterface.h"

#include "scene/HvSimShape.h"

namespace {
HvSceneInterface* g_scene = nullptr;
} // namespace

HvSceneInterface::~HvSceneInterface()
{
    if (g_scene == this) g_scene = nullptr;
}

HvSceneInterface* HvSceneInterface::Get() { return g_scene; }

void HvSceneInterface::Publish(HvSceneInterface* scene) { g_scene = scene; }

void HvSceneInterface::RemoveSceneObject(HvSimShape* shape) { delete shape; }
