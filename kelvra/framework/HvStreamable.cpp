/*
 * Supplies the default text dump for streamables that don't override it.
 */
#include "framework/HvStreamable.h"

#include <ostream>

HvStreamable::~HvStreamable() = default;

void HvStreamable::Dump(std::ostream& out) const
{
    out << "HvStreamable\n";
}
