// The game's sample vehicle "jeep": its model file "actor/jeep.pob", a tree of
// named nodes over box geometries in the vehicle's frame (x forward, y left,
// z up, the origin on the ground): "<body>" (the hull, with the seats
// "seat0/1", their ejection points "eject0/1", the wheel anchors
// "leftwheel%danchor"/"rightwheel%danchor" and the engine block
// "staticengineblock", and the headlights "headlight0/1": each its own copy
// of the lamp "jeep_lamp", whose helper points "[hl]spotlight_type1(…)" and
// "[hl]lighthalo_type1(…)" face forward and a little down), the four wheels "<leftwheel0/1>", "<rightwheel0/1>"
// (radius 0.4) and a gun ring "<turret>" with its gun "<maingun>" and the
// muzzle point "WeaponFX0".
// The props' models: the grenade "equip/frag.pob" (a 0.08 x 0.08 x 0.1 body
// about its centre) and the stationary gun "equip/mg_mounted.pob": a tripod
// and the turning "<gun>" 1.0 above the ground, its barrel along x with the
// helper points "MuzzleFlashPoint" (1.2 ahead), "CameraPoint" and
// "BrassEjectionPoint".
#pragma once

#include <vector>

#include "testing/SampleCharacter.h"

namespace sample {

std::vector<ContentFile> VehicleFiles();
std::vector<ContentFile> PropFiles();

} // namespace sample
