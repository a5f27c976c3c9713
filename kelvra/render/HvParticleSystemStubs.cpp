// TEMPORARY: empty simulation bodies so that the particle system node links
// before the emission, update and trail code lands in its own files
// (HvParticleSystemUpdate.cpp, HvParticleTrails.cpp). That merge deletes
// this file. Nothing here simulates anything.
#include "render/HvParticleSystemNode.h"

void HvParticleSystemNode::Update(float) {}
void HvParticleSystemNode::UpdateSprites(float) {}
void HvParticleSystemNode::UpdateTriangles(float) {}
void HvParticleSystemNode::UpdateModels(float) {}
void HvParticleSystemNode::UpdateTrailSegments(float) {}
void HvParticleSystemNode::UpdateTrailHeads(float) {}
void HvParticleSystemNode::EmitFromRecord(const HvSpawnRecord&) {}
void HvParticleSystemNode::EmitSpawnRecords() {}
void HvParticleSystemNode::TransformParticlesToWorld() {}
void HvParticleSystemNode::RemoveParticle(uint32_t) {}
void HvParticleSystemNode::RemoveTrailHead(uint32_t) {}
void HvParticleSystemNode::RemoveTrailSegment(uint32_t) {}
