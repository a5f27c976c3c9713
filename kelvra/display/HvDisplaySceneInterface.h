// HvDisplaySceneInterface: the scene interface with the parts that live above
// the scene library: the map loader (the world's MAPLoader) and the mission
// sky (HvSky). The display manager's side creates and publishes it.
//
// - CreateMapLoader deletes a loader it already holds before making the new
//   one; ReleaseMapLoader deletes it (twice is harmless), as the destructor
//   does. Both clear the four loader hooks, which belong to the loader.
// - LoadMap loads the map into the global map root, makes a render scene
//   current when there is none and fills it with what the root holds and the
//   scene does not (rooms, portals, lights, occluders, placed objects),
//   ending with the scene's FinishLoading. The loader's hooks take the render
//   scene's rooms, portals and scene nodes, which exist only once the scene
//   is filled, while the loader reads the file before that: so what the
//   loader tells while it reads is noted in the order it comes, and handed to
//   the hooks after the fill, each record as the scene object made of it.
//   A scene filled by an earlier load of the same root keeps its lights and
//   occluders (see HvMapScene::Build). A scene this interface made for a map
//   whose root is gone by the end of a load (another map was loaded, the load
//   failed, or the simulation deleted the root) is destroyed first: its rooms,
//   portals and scene nodes are the old map's, and a new map never piles into
//   them. The simulation's portals and the world camera let go of it.
//   Then every transition line of the simulation's scene is linked to the
//   render portal of its name (a map read a second time into the same root
//   creates no portals, so the lines made the first time are linked too).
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

    MAPLoader* CreateMapLoader() override;
    void ReleaseMapLoader() override;
    // False without a loader, when the loader fails, or when the scene
    // cannot be filled (each logs why).
    bool LoadMap(const char* name, HvMappedFile& mappedFile, uint32_t& stamp, uint32_t flags) override;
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

    // Also forgets the scene when it is the one a load made.
    void DestroyScene() override;

private:
    void DropMadeScene();

    MAPLoader* mapLoader_ = nullptr; // owned
    HvScene* madeScene_ = nullptr;   // the current scene when a load made it
};
