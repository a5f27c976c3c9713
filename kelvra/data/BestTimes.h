// BestTimes: the best completion time of each mission, kept in
// "best_times.xml" (root "BestTimes", one "Mission" element per record with the
// attributes filename, player and time).
//
// Rules:
// - One record per mission key (compared byte for byte); the first occurrence
//   in a file wins. Records are written in ascending key order.
// - RecordTime replaces the player and time of an existing record (keeping its
//   filename) without comparing times and without saving; callers that want a
//   best time compare first.
// - Times are written "%f" and read as the C library's atof would, in the C
//   locale whatever the process locale.
#pragma once

#include "foundation/HvMap.h"
#include "foundation/HvString.h"
#include "data/HvDataFile.h"

struct BestTimeRecord {
    HvString filename;
    HvString player;
    float time = 0.0f;
};

class BestTimes : public HvDataFile {
public:
    BestTimes();
    ~BestTimes() override;

    bool LoadFromFile(int32_t fileIndex) override;
    bool SaveToFile(int32_t fileIndex) override;
    void Reset() override;

    // True and a copy of the record when the mission has one; out untouched
    // otherwise.
    bool FindTime(const HvString& mission, BestTimeRecord& out) const;
    void RecordTime(const HvString& mission, const HvString& player, float time);
    const HvMap<HvString, BestTimeRecord>& GetTimes() const { return times_; }

private:
    HvMap<HvString, BestTimeRecord> times_;
};
