// The game's sample character "soldier", written in the forms the motion
// loading reads: the text source ("soldier.POZ", in centimetres: the 21
// standard bones, pelvis "SpineRoot01" at the root with the spine, neck, head,
// both arms with their hands and both legs with feet and toes; one box of
// eight positions per bone, all in one material textured "head.hvb": the
// body's boxes on the texture's left half, the head's on its right half), the
// caches made from it by the character loader as the motion manager reads it
// (axis mode 2, scale 0.01): the skeleton ("soldier.SKL") and the character
// geometry ("soldier.CRP": the skin records of character 0, then the mesh
// with its parts' render states, the material and the base-layer texture
// state of "head.hvb", as the game's own load writes them),
// the same boxes as a CHR model file with weighted skins ("soldier.CHR"), the
// mesh as a model file ("soldier.pob") and six motion caches (".DAM": stand,
// walk, run, crouch, prone, fire; 30 frames, one sample every frame).
// With it the soldier's motion set (SoldierMotionSetFiles): a motion cache in
// the game's motion folder ("motion/<name>.DAM") for every motion a row of the
// human's registration table names, made from its flag word and name: stands,
// idles and fidgets, gaits (cycles whose last frame leads back into the first),
// posture changes, pivots, turns, firing and recoils, reloads, take-outs and
// put-aways, throws, peeks, climbs, hit reactions, surrenders, item and
// objective actions, falls and deaths, the arms holding the motion's item; and
// the menu soldier's lobby stance.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace sample {

struct ContentFile {
    std::string path; // relative to the data folder, '/' separated
    std::string bytes;
};

// Bone names in bone-index order.
const std::vector<std::string>& SoldierBones();
const std::vector<std::string>& SoldierMotions();
std::vector<ContentFile> SoldierFiles();

// One registered motion: its index and name in the motion-name table, the
// flag word and key step of its registration row.
struct SampleMotionRow {
    int index = 0;
    std::string name;
    uint32_t flags = 0;
    uint32_t keyStep = 4;
};
std::vector<ContentFile> SoldierMotionSetFiles(const std::vector<SampleMotionRow>& rows);

} // namespace sample
