// HvVector3Array: the growable array of three-float vectors (capacity 1,
// one zero vector allocated, grow step 1 when constructed; deep copies).
// Stream form: a 32-bit count, then count vectors of three floats. Read is
// all-or-nothing and refuses a count the stream cannot hold.
#pragma once

#include <iosfwd>

#include "foundation/HvArray.h"
#include "foundation/HvVector3.h"

using HvVector3Array = HvArray<HvVector3>;

bool HvVector3ArrayRead(std::istream& in, HvVector3Array& array);
bool HvVector3ArrayWrite(std::ostream& out, const HvVector3Array& array);
