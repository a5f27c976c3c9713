// Small geometric records of the room contents: the cover record of a level
// and two routines other subsystems call (ApproachFieldOfView for scope and
// camera zoom, DistanceSquaredToLine for picking).
//
// HvCoverPoint stream form (little-endian, 35 bytes): position (3 × f32),
// edge direction A (2 × f32), edge direction B (2 × f32), reach (f32), then the
// second flag, the first flag and the third flag (u8 each): the second flag
// comes before the first. Read leaves the record unchanged on a short stream.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

#include "foundation/HvVector2.h"
#include "foundation/HvVector3.h"

struct HvCoverPoint {
    static constexpr int kStreamBytes = 35;

    // True when reach > 0, else when the ground offset of the point lies
    // strictly clockwise of direction A and counter-clockwise of direction B.
    bool InArc(const HvVector3& point) const;
    bool Write(std::ostream& out) const;
    bool Read(std::istream& in);

    HvVector3 position;
    float reach = 0.0f;
    HvVector2 directionA;
    HvVector2 directionB;
    uint8_t firstFlag = 0;
    uint8_t secondFlag = 0;
    uint8_t thirdFlag = 0;
};

// Moves current toward target at a constant rate in tan(angle / 2), never past it.
float ApproachFieldOfView(float current, float target, float rate, float time);

struct HvLineRecord {
    HvVector3 origin;
    HvVector3 direction;
};
// |(p − o) × d|²: the squared distance when d has unit length (d is not normalised).
float DistanceSquaredToLine(const HvLineRecord& line, const HvVector3& point);
