// The particle effects' sample content, drawn in code:
// - "effects/particle_effect01.pob" ... "effects/particle_effect59.pob": one
//   small emitter each (a group node holding one particle system), whose look
//   fits the effect's role: impact dust by surface, sparks, blood, explosion
//   fire and smoke, water, the smoke trail (effect 20: a trail system of 600
//   heads and 1200 segments);
// - "textures/particle_puff.hvb" and "textures/particle_spark.hvb": a soft
//   and a hard round sprite, white with alpha.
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
