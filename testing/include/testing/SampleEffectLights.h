// The sample textures and model of the lit effects, drawn in code (each
// 32-bit with alpha, its blend factors in the image's properties):
// - "textures/billboard_effect2/3/7/8/10.hvb": spark, flash and glow sprites
//   added to the frame (one, one); billboard_effect3 is a four-frame flip-book
//   (frames "billboard_effect3_1.hvb" to "_4.hvb", 0.05 s each) of a flash
//   that opens and fades; "textures/kelvra_under.hvb" a dark smoke puff;
// - "textures/projectile_effect1.hvb": the tracer's streak, a hot yellow core
//   fading along and across;
// - "textures/projectile_light_effect1/2.hvb": the glow a shot throws on the
//   walls, added; "textures/spotlight.hvb" a lamp's round pool of light;
// - "textures/lighthalo_effect1/2.hvb": halos around a lamp, added;
// - "textures/vehicleshadow.hvb" and "textures/simpleshadow_01.hvb": a
//   vehicle's and a soldier's shadow, dark with a soft edge, blended by alpha;
// - "effects/halo_billboard.qob": the halo's model, a unit square across y
//   and z (facing x, as a billboard node turns it), both sides.
#pragma once

#include <string>
#include <vector>

#include "testing/SampleCharacter.h"

namespace sample {

std::vector<ContentFile> EffectLightFiles();

// The world-bound effects' content: "textures/raindrop.hvb" (a pale blue
// streak fading to its tip) and "textures/snowflake.hvb" (a soft white dot),
// both blended by alpha, and "textures/cracked_glass.hvb" (pale glass with
// white cracks); "effects/rainsplash.qob" (a flat ring 0.2 across),
// "effects/iw_brass.qob" (a spent case, 24 mm long), "effects/grass_tuft.qob"
// (two crossed green blades), and two debris pieces,
// "effects/debris_plank.qob" (0.4 x 0.2 x 1.0) and "effects/debris_block.qob"
// (a 0.3 cube); and the mission "mission/storm.mis" (StormMission): the
// training ground in rain, one soldier, smoke rising in the yard from the
// start (its EffectList).
std::vector<ContentFile> WeatherFiles();
std::string StormMission();

} // namespace sample
