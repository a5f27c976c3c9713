// The property text of a world model node: lines of key=value that the level
// designers wrote, separated by line feeds (a carriage return may precede
// one). Keys include their separator ("debris=") and are found anywhere in
// the text, inside longer words too; overlapping occurrences count one by one.
// Readers call FindPropertyLine with n = 0, 1, 2, ... and PropertyValue with
// the key's length on each line found.
#pragma once

#include <cstdint>

#include "foundation/HvString.h"

// The line of the n-th occurrence of key (from the key to the next line feed
// or the end), into line; false (line untouched) when there is none. A key
// needs at least one character after it in the text.
bool FindPropertyLine(const HvString& key, const HvString& text, HvString& line, int32_t n);

// The line less its first keyLength characters, cut at its first carriage
// return; blanks stay.
HvString PropertyValue(int32_t keyLength, const HvString& line);
