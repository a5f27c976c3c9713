// The particle effects' sample content, drawn in code:
// - "effects/particle_effect01.pob" ... "effects/particle_effect59.pob": one
//   small emitter each (a group node holding one particle system), whose look
//   fits the effect's role: impact dust by surface, sparks, blood, explosion
//   fire and smoke, water, the smoke trail (effect 20: a trail system of 600
//   heads and 1200 segments);
// - "textures/particle_puff.hvb" and "textures/particle_spark.hvb": a soft
//   and a hard round sprite, white with alpha;
// - the decal images "textures/decal_effect3.hvb" (a scorch of four frames,
//   "decal_effect3_1.hvb" to "_4.hvb", over one second), "decal_effect7.hvb"
//   (a blood splash), "decal_effect9.hvb" (a blood pool) and
//   "decal_effect10.hvb" (a wet patch).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testing/SampleCharacter.h"

namespace sample {

// The bytes of effect index i (0 to 58).
std::string ParticleEffectFile(int32_t index);
std::vector<ContentFile> ParticleFiles();

} // namespace sample
