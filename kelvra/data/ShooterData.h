// ShooterData: one soldier's shooting counts in a mission, for gunfire or for
// explosives: shots, hits, kills and friendly kills, each unsigned 16-bit.
// A typed value (type id 172) so that it can travel in a game message.
//
// Stream form: the four counters in that order, each 2 bytes little-endian (8
// bytes). Read sets the failbit on a short stream and keeps the counters.
#pragma once

#include <cstdint>

#include "framework/HvObject.h"

class ShooterData : public HvObject {
public:
    static constexpr uint16_t kTypeId = 172;

    ShooterData() = default;
    ShooterData(const ShooterData& other) : HvObject() { CopyCounts(other); }
    ShooterData& operator=(const ShooterData& other)
    {
        CopyCounts(other);
        return *this;
    }
    ~ShooterData() override;

    uint16_t GetTypeId() const override { return kTypeId; }
    void Read(std::istream& in) override;
    void Write(std::ostream& out) const override;

    // hits × 100 / shots as a float; 0 without shots.
    float HitPercentage() const;

    uint16_t shots = 0;
    uint16_t hits = 0;
    uint16_t kills = 0;
    uint16_t friendlyKills = 0;

private:
    void CopyCounts(const ShooterData& o)
    {
        shots = o.shots;
        hits = o.hits;
        kills = o.kills;
        friendlyKills = o.friendlyKills;
    }
};
