/*
 * Keeps the one published scene interface in a global pointer that it does not own, and handles
 * the base class's clean-up.
 */
#include "scene/HvSceneInterface.h"

#include "scene/HvSimShape.h"
#include "scene/geometry/HvModelCache.h"

namespace {
HvSceneInterface* g_scene = nullptr;
} // namespace

HvSceneInterface::~HvSceneInterface()
{
    // An instance that was never published, or was since replaced, leaves the pointer alone.
    if (g_scene == this) g_scene = nullptr;
    // A procedural geometry begun but never added to a room.
    if (HvModelCache* cache = HvModelCache::Get(); cache && buildGeometry_) cache->Release(buildGeometry_);
}

HvSceneInterface* HvSceneInterface::Get() { return g_scene; }

void HvSceneInterface::Publish(HvSceneInterface* scene) { g_scene = scene; }

void HvSceneInterface::RemoveSceneObject(HvSimShape* shape) { delete shape; }
