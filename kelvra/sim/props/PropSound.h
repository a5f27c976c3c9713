// PropSound: one sound of a dynamic prop, as its model's property text gives
// it: a sound string of four fields, each ended by a colon:
//     <integer>:<wave file>:<loop>:<delay>:
// The integer is read and not kept; the wave name is taken as it stands (no
// trimming); loop is true only for the exact field "1"; the delay is read as
// a C-locale float (a value above 0 defers the start by that many seconds).
// Text after the fourth colon is not read. A string that lacks one of the
// four colons is refused with the log line
//     SimDynamic: Couldn't decode sound string [<the whole value>]
// The offset (where the sound sits on the prop, in the prop's frame) is not
// in the string: the prop asks its model for it after parsing, and it stays
// (0, 0, 0) when the model has none. The wave name "none" plays nothing.
#pragma once

#include "foundation/HvString.h"
#include "foundation/HvVector3.h"

struct PropSound {
    bool loop = false;
    float delay = 0.0f;
    HvVector3 offset;
    HvString wave{"NoName"};

    // Whether playing it makes a sound (its wave is not exactly "none").
    bool IsAudible() const;
};

// The sound of the string into out; false after the log line (out as it
// was) when a field has no colon after it.
bool ParsePropSound(const HvString& value, PropSound& out);
