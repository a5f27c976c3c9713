// OrlSaveGameHeader: the header at the very start of every saved game, which
// the save and load screens read without loading the game.
//
// Byte form (little-endian, no version or size of its own): title and
// description (HvWString stream form), mission, game type and campaign file
// names (HvString stream form: u32 capacity, then that many bytes), then the
// difficulty as 4 raw bytes.
//
// Read takes the fields into locals and answers false, leaving the record as
// it was, when the stream ends early or a string claims more bytes than the
// stream holds.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "foundation/HvFileName.h"
#include "foundation/HvWString.h"

struct OrlSaveGameHeader {
    HvWString title{u""};
    HvWString description{u""};
    HvFileName missionFile{""};
    HvFileName gameTypeFile{""};
    HvFileName campaignFile{""};
    int32_t difficulty = 0;

    void Write(std::ostream& out) const;
    bool Read(std::istream& in);

    // The description: the mission's name cut at its first blank when that
    // lies within the first 10 characters (else cut to 10), " - ", and the
    // elapsed whole seconds as hh:mm:ss (hours modulo 100). Negative elapsed
    // time (a clock set back) shows as 00:00:00.
    static HvWString Describe(const char* missionName, float elapsedSeconds);
};
