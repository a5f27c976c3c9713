#include "data/ShooterData.h"

#include <istream>
#include <ostream>

#include "foundation/HvStreamIO.h"

ShooterData::~ShooterData() = default;

void ShooterData::Read(std::istream& in)
{
    // The values gather here first, so a stream ending after three of them changes no counter.
    uint16_t v[4] = {};
    for (uint16_t& x : v)
        if (!ReadLE(in, x)) return;
    shots = v[0];
    hits = v[1];
    kills = v[2];
    friendlyKills = v[3];
}

void ShooterData::Write(std::ostream& out) const
{
    WriteLE(out, shots);
    WriteLE(out, hits);
    WriteLE(out, kills);
    WriteLE(out, friendlyKills);
}

float ShooterData::HitPercentage() const
{
    // Guards the division; 3 hits from 8 shots give 37.5.
    if (shots == 0) return 0.0f;
    return static_cast<float>(hits) * 100.0f / static_cast<float>(shots);
}
