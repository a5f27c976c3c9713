// The game's sample character "soldier", written in the forms the motion
// loading reads: the text source ("soldier.POZ", in centimetres: five bones,
// pelvis at the root with spine, head and both thighs; one box of eight
// positions per bone, all in one material textured "head.hvb": the body's
// boxes on the texture's left half, the head's on its right half), the
// caches made from it by the character loader as the motion manager reads it
// (axis mode 2, scale 0.01): the skeleton ("soldier.SKL") and the character
// geometry ("soldier.CRP": the skin records of character 0, then the mesh
// with its parts' render states, the material and the base-layer texture
// state of "head.hvb", as the game's own load writes them),
// the same boxes as a CHR model file with weighted skins ("soldier.CHR"), the
// mesh as a model file ("soldier.pob") and six motion caches (".DAM": stand,
// walk, run, crouch, prone, fire; 30 frames, one sample every frame).
// With it the soldier's motion set: motion caches in the game's motion folder
// ("motion/<name>.DAM") for the stands, gaits, posture changes, pivots, turns,
// falls and deaths the motion logic plays, and the menu soldier's lobby stance
// and idles, each named as the motion-name table
// names its index.
#pragma once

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
// The motion set's motions: (index in the motion-name table, name).
const std::vector<std::pair<int, std::string>>& SoldierMotionSet();
std::vector<ContentFile> SoldierFiles();

} // namespace sample
