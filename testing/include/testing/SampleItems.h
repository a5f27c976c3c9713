// The sample kit's models, in the forms the game reads them: the held items
// as ".qob" models of the model cache (equip/: the rifle "m16.qob", the
// submachine gun "mp5sd.qob", the launcher "at4.qob", the flashbang
// "flashbang.qob", the medical kit "medkit.qob" and the binoculars
// "binoculars.qob"), drawn in the right hand's frame: the grip in the palm,
// the muzzle along the hand's -z (where the fingers point), the top along +x;
// guns carry a "LeftHandPoint" helper where the left hand holds them. The
// gear on the soldier's bones, also ".qob" (equip/): two helmets on "Head"
// ("helmet.qob" olive, "helmet_tan.qob" tan) and the vest on "SpineMid"
// ("vest.qob"). The world's models of the thrown flashbang and the launcher's
// rocket (".pob", equip/"flashbang.pob" and "at4_rocket.pob"). All take their
// colours from bands of one texture, "textures/sample_gear.hvb".
#pragma once

#include <vector>

#include "testing/SampleCharacter.h"

namespace sample {

std::vector<ContentFile> ItemModelFiles();

} // namespace sample
