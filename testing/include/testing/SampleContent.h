// The game's sample content, described once: the sample map (written to
// kelvra/game/data/maps by the generator in testing/tools) and the
// generated maps of the load benchmark.
//
// Sample map "training.map" (world axes, z up, metres):
// - rooms "0" and "3", two indoor rooms 10 x 10 with walls 3 high, joined by
//   the corridor "2" through door portals at x = 10 and x = 20; every wall
//   faces into its room and has its doors cut out of it (2.2 high openings
//   with a lintel above);
// - the outdoor yard "1" (100 x 100; names beginning with "1" are outdoor)
//   with a door portal into room "0", its ground level "ground" and a second
//   level "upper": a ramp from x = 40 to 60 rising to a platform 3 high, the
//   two levels joined by the transition line "ramp" at the ramp's foot;
// - three lights (one in each of rooms "0" and "3", a sun over the yard);
// - props with collision models (crate, table, barrel) placed in the rooms;
// - the door "3_door01<door>" in the doorway at x = 20: its leaf hangs from a
//   keyframed hinge node at the doorway's south post that turns it a quarter
//   into room "3" in 2 s (its animation), with a start and a stop sound
//   (SoundFiles); the glass pane "3_pane01<glass>" in room "3"'s window;
// - textures (SampleTextures.h): gravel and plaster in the yard, tiles and
//   brick indoors, planks on the props, in planar coordinates;
// - the sample missions' zones as marker objects "1_Start" and "1_Exit" in
//   the yard, where the missions' ZoneList puts them (the mission's first and
//   third coordinates are the map's x and y).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testing/MapWriter.h"
#include "testing/SampleCharacter.h"

namespace sample {

// The sample maps' building blocks (SampleContent.cpp), shared by the maps'
// generators: two triangles of a quad; an opening cut out of a wall (its two
// ends on the wall, its bottom and top: a door runs from the ground to 2.2, a
// window has a sill); a wall side from p to q with its openings cut out; a
// walled room over [x0, x1] x [y0, y1] with its floor at z 0 and four walls
// facing in; a door portal between two rooms; a prop's box; a placed model at
// a place; a room's planar texture coordinates (the floors' and walls' own
// textures and scales); a point in a mission file's "x;0;y;" form.
void Quad(std::vector<mapwriter::Triangle>& out, const mapwriter::Vec3& a, const mapwriter::Vec3& b,
          const mapwriter::Vec3& c, const mapwriter::Vec3& d);
struct Opening {
    float x0, y0, x1, y1;
    float bottom = 0.0f, top = 2.2f;
};
void WallSide(std::vector<mapwriter::Triangle>& out, const mapwriter::Vec3& p, const mapwriter::Vec3& q,
              float height, const std::vector<Opening>& openings);
mapwriter::Room WalledRoom(const std::string& name, float x0, float y0, float x1, float y1, float height,
                           const std::vector<Opening>& openings = {});
mapwriter::Portal Door(float x0, float y0, float x1, float y1, int a, int b);
mapwriter::Room Prop(const std::string& name, const mapwriter::Vec3& lo, const mapwriter::Vec3& hi);
mapwriter::PlacedModel Place(const std::string& name, const std::string& model, const mapwriter::Vec3& at);
// Scenery that stops rounds and soldiers: the indestructible dynamic prop
// "<name><dyn>" holding its own instance of the model, of the penetration
// type given ("solidThickWood", "concrete" ...).
mapwriter::PlacedModel SolidProp(const std::string& name, const std::string& model, const mapwriter::Vec3& at,
                                 const std::string& penetration);
// A crate that rounds and blasts break ("<name><dyn>"), throwing planks and
// blocks, with its own instance of the "crate" model.
mapwriter::PlacedModel BreakableCrate(const std::string& name, const mapwriter::Vec3& at);
void Dress(mapwriter::Room& r, int32_t floor, float floorMetres, int32_t wall, float wallMetres);
std::string SetupPoint(float x, float y);

mapwriter::Map TrainingMap();
// The environment file that names the sample map ("maps\training.map"); it
// names no sky box yet (see SampleContent.cpp).
std::string TrainingEnvironment();
// Planar texture coordinates for every corner of a geometry, one repeat every
// `metres`: floors and other flat faces take x and y, walls their run along x
// or y and the height (texture rows downwards).
void PlanarCoordinates(mapwriter::Room& r, float metres);
// The same ground at night ("maps/training_night.env", the patrol's): the
// night flag that puts the vehicles' headlights on, its own map
// ("maps/training_night.map": the training map under moonlight and dimmed
// lamps), a dark fog and a night sky ("maps/training_night_sky.pob").
std::string TrainingNightEnvironment();
mapwriter::Map TrainingNightMap();
std::string TrainingNightSky();
// The sample sky model ("maps/training_sky.pob"): a group "<skybox>" showing
// an inward-facing box 100 on a side, textured "sample_sky.hvb" (deep blue
// overhead, haze at and below the horizon).
std::string TrainingSky();
// A sky box like the training one, its model and group named `name`, textured `texture`.
std::string TrainingSky(const std::string& name, const std::string& texture);
// The sample mission on the sample map ("mission/yard.mis"): it names the
// map's environment and has an insertion zone "Start" and an extraction zone
// "Exit" at the map's markers, a weather value (the sight range) of 100, the
// compiled form of YardScript and the name of its source ("yard.scr").
std::string YardMission();
// The yard mission's script listing ("mission/yard.scr", the script
// assembler's form): it turns
// the end by elimination off, shows "Cross the yard to the exit." at once and
// a timed message 5 s later, and wins the mission 14 s after the start (the
// end follows 3 s later).
std::string YardScript();
// The reinforcement mission on the sample map ("mission/reinforce.mis"):
// the organisation starts in "Start"; the script spawns a company of one
// fire team of two riflemen into the insertion zone "Landing" (107) at its
// start, sends it 3 s later along the plan "Advance" (401) to the trigger
// area "Gate" (109), where the objective is completed, the building's inner
// door (door 60) opened and the team put on the plan "Hold" (402: cover at
// the gate for 4 s, then the plan restarts itself); 12 s later the wave's
// company wins (the end follows 3 s later).
std::string ReinforceMission();
// Its script listing ("mission/reinforce.scr").
std::string ReinforceScript();
// The building mission on the sample map ("mission/building.mis"): Blue's
// four-man team holds the building (rooms "0", "2", "3"), Red's four-man team
// comes over the yard along the plan "Approach" (a three-point path, also the
// path of the location 501 where it starts). A circle zone "Front" before the
// building holds four of the mission's cover points (its stations); the
// other four stations are Blue's posts in the building. Waypoint 502 in room
// "3" is a demolition point (a typed point of kind 2). A mounted machine gun
// "Front gun" stands in the circle facing the building.
std::string BuildingMission();
// The sample rifleman ("actor/rifleman.atr"), the soldier of the sample
// organisation's team "Red" and of Red's stormers: the sample character and
// the kit "rifleman.kit", his faces "rifleman_face.tga" and
// "rifleman_blink.tga" (khaki with red markings).
std::string RiflemanActor();
// The same in blue ("actor/rifleman_blue.atr", faces "blue_face.tga" and
// "blue_blink.tga"): the soldier of the team "Blue" and of Blue's holders.
std::string BlueRiflemanActor();
// The multiplayer soldiers the lobby names: "mp_pltN_male.atr" in each of
// the four platoon folders "actor/MP Actor Files/Platoon N" (the sample
// character with the kit "multi_01.kit"), and that kit ("kits/multi_01.kit").
std::vector<ContentFile> MultiplayerFiles();
// The sample door's sounds ("sound/door_open.wav", the creak of its start,
// and "sound/door_close.wav", the knock of its shutting): 16-bit mono PCM at
// 22050 Hz, drawn from integer arithmetic alone.
std::vector<ContentFile> SoundFiles();
// The sample organisation ("mission/training.toe"): one company of one
// platoon with the fire teams "Red" and "Blue" of two riflemen each (Red's
// "rifleman.atr", Blue's "rifleman_blue.atr"); "Red 1"
// belongs to the local player (Owner="0"), so a game started on it gives the
// player his own soldier.
std::string TrainingOrganisation();
// A map of n indoor rooms in a row, each joined to the next by a door, with
// one light and one placed crate per room (the load benchmark's).
mapwriter::Map RowOfRooms(int n);
// A grid of columns by rows indoor rooms, 10 units square and 3 high, each
// joined to its neighbours by a doorway in the middle of the shared wall.
mapwriter::Map GridOfRooms(int columns, int rows);

} // namespace sample
