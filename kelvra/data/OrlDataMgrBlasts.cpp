// The data manager's built-in blast records: the through-wall records, the
// launcher's back blast and the explosion kinds. No data file carries them,
// so their values are fixed here.
#include "data/OrlDataMgr.h"

namespace {

// Through-wall and back-blast records: a directional blast whose front zone
// widens from the wall (0.375 by 0.25 half-extents) over 1.25 m, the length
// that, less the wall's thickness, scales the blast's through-wall radius
// into its reach. The directional flood picks a coefficient set by zone, so
// all four sets carry the same values: a target is hurt alike wherever it
// stands in the volume.
void SetWallBlast(ExplosionData& r)
{
    r = ExplosionData();
    r.isDirectional = 1;
    r.blastRadius = 3.0f;
    r.blastRadiusSquared = 9.0f;
    r.backBlastRadius = 4.0f;
    r.backBlastRadiusSquared = 16.0f;
    r.frontZone = {0.25f, 0.375f, 0.5f, 0.75f, 1.25f};
    r.backZone = {0.5f, 0.5f, 0.75f, 0.75f, 1.0f};
    for (CombatCoefficientSet& s : r.sets) s = {892.857f, -52.1429f, -25.0f, 2.5f, 0.0015f};
}

// Explosion kinds: radial blasts of 3, 6 and 12 m (a radial blast reads set
// 0 only), shown as a grenade's explosion.
void SetKind(ExplosionData& r, float radius)
{
    r = ExplosionData();
    r.visualExplosionType = 1;
    r.blastRadius = radius;
    r.blastRadiusSquared = radius * radius;
    r.sets[0] = {930.571f, -1.02543f, 0.000328571f, 0.5f, 0.002f};
}

} // namespace

void OrlDataMgr::SetBlastPresets()
{
    for (ExplosionData& r : blastRecords_) SetWallBlast(r);
    const float radii[kPresetListCount] = {3.0f, 6.0f, 12.0f};
    for (int32_t i = 0; i < kPresetListCount; ++i) SetKind(explosionKinds_[i], radii[i]);
}

const ExplosionData& OrlDataMgr::GetPresetRecordFor(int32_t material) const
{
    switch (material) {
    case 1: case 3: case 11: case 26: return blastRecords_[0];
    case 2: case 5: case 20: case 24: return blastRecords_[1];
    case 4: case 12: case 13: case 14: case 15: case 16: return blastRecords_[2];
    default: return blastRecords_[kDefaultWallSlot];
    }
}

const ExplosionData* OrlDataMgr::GetPresetListRecord(int32_t i) const
{
    return i >= 0 && i < kPresetListCount ? &explosionKinds_[i] : nullptr;
}
