// HvMapScene: the display side of a loaded map: the render scene's rooms,
// portals and lights made from the records the map loader left in the map
// root (HvMapRoot).
//
// - A room per room node, holding one more use of the room's geometry (the
//   room gives it back to the model cache when it dies) and its simulation
//   room.
// - A portal per portal record, joined to both of its rooms, with its edge
//   planes and bounds.
// - A light per light record, owned by its own room and listed by the rooms
//   it spreads to, with its render light. The loader reads the light chunks
//   itself; the fields land here as the scene light's own record forms name
//   them (the old form for chunk versions 0 to 3, the new one for 4 and 5).
// - The occluders of each room, owned by the room.
// - A scene node per placed object, in the object's room: the node tree
//   passes from the map root to the scene node, which draws it as it stands.
#pragma once

class HvMapRoot;
class HvOccluder;
class HvScene;
class HvSceneLight;
struct HvMapLight;
struct HvMapOccluder;

namespace HvMapScene {

// Fills the scene with the root's records that are not in it yet (each
// record then points at what was made of it), so a second load into the same
// root adds only what it read. Lights and occluders are made only with
// lightsAndOccluders: the loader reads a map's lights anew into the root
// each time (and appends its occluders again), so a scene filled before
// would get every one twice. False, with a log line, for a record that names
// a room the root does not hold; what was made stays with the scene.
// The root remembers the scene (its renderScene).
bool Build(HvMapRoot& root, HvScene& scene, bool lightsAndOccluders = true);

// Drops the records' links to the render scene (and the root's renderScene):
// before a new scene is filled from a root that filled one that is gone.
void Forget(HvMapRoot& root);

// The occluder of a record (null for a kind the loader does not make).
HvOccluder* MakeOccluder(const HvMapOccluder& record);

// The scene light's fields from a light record of the map.
void FillLight(const HvMapLight& record, HvSceneLight& light);

} // namespace HvMapScene
