// HvTakeReadString: the engine string's read rule for readers that read a
// record into temporaries first, so that a refused record keeps what it had.
//
// HvString::Read into a string keeps its buffer when the stored size fits it:
// a stored size of 0 empties the text (buffer kept), a size above the capacity
// replaces the buffer, any other size goes into the buffer there is. A string
// read into a fresh (null) temporary holds exactly the stored bytes (or no
// buffer for a size of 0); HvTakeReadString gives the target what reading into
// it directly would have given, capacity included, so a record's stream size
// and the bytes it writes again follow the rule.
#pragma once

#include <cstring>
#include <utility>

#include "foundation/HvString.h"

inline void HvTakeReadString(HvString& into, HvString&& read)
{
    if (&into == &read) return;
    if (read.IsNull()) {
        into.Clear();
        return;
    }
    if (into.IsNull() || read.Capacity() > into.Capacity()) {
        into = std::move(read);
        return;
    }
    std::memcpy(into.GetBuffer(), read.GetBuffer(), read.Capacity());
}
