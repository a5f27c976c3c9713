// The game's sample character "soldier", built in memory and written in the
// forms the motion loading reads: the skeleton cache ("soldier.SKL": five
// bones, pelvis at the root with spine, head and both thighs), the character
// geometry cache ("soldier.CRP": the skin records of character 0, then the
// skinned mesh as a geometry node, one box of eight positions per bone), the
// same mesh as a model file ("soldier.pob") and six motion caches (".DAM":
// stand, walk, run, crouch, prone, fire; 30 frames, one sample every frame).
#pragma once

#include <string>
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

} // namespace sample
