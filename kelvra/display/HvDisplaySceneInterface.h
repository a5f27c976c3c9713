// HvDisplaySceneInterface: the scene interface with the parts that live above
// the scene library: the map loader (the world's MAPLoader) and the mission
// sky (HvSky). The display manager's side creates and publishes it.
//
// - CreateMapLoader deletes a loader it already holds before making the new
//   one; ReleaseMapLoader deletes it (twice is harmless), as the destructor
//   does.
// - LoadMap loads the map into the global map root and, when there is no
//   render scene yet, makes one current and fills it with the root's rooms,
//   portals and lights, ending with the scene's FinishLoading; then every
//   transition line of the simulation's scene is linked to the render
//   portal of its name, so that the world's portal tests go through the
//   interface's portal operations.
// - CreateSky: a new HvSky loaded with the seven values; on success its
//   automatic lightning is off and it replaces (deletes) the scene's sky, on
//   failure it is deleted and the scene's sky stays.
#pragma once

#include "scene/HvSceneInterface.h"

class HvMappedFile;
class HvScene;
class MAPLoader;

class HvDisplaySceneInterface : public HvSceneInterface {
public:
    HvDisplaySceneInterface() = default;
    ~HvDisplaySceneInterface() override;

    virtual MAPLoader* CreateMapLoader();
    virtual void ReleaseMapLoader();
    // False without a loader, when the loader fails, or when the scene
    // cannot be filled (each logs why).
    virtual bool LoadMap(const char* name, HvMappedFile& mappedFile, uint32_t& stamp, uint32_t flags);
    MAPLoader* GetMapLoader() const { return mapLoader_; }

    bool CreateSky(const HvString& name, bool fogLayer, uint32_t red, uint32_t green, uint32_t blue, float radius,
                   float halfHeight) override;
    // The mission sky's fog layer follows the far distance.
    void SetSkyFarDistance(float distance) override;
    // The simulation's visibility distance (message 109, less its margin) is
    // kept, and is the sky's far distance.
    void SetVisibilityDistance(float distance) override;

    // Each transition line of the simulation's scene gets the scene's portal
    // of its name (lines without one keep theirs).
    static void LinkTransitionLines(const HvScene& scene);

private:
    MAPLoader* mapLoader_ = nullptr; // owned
};
