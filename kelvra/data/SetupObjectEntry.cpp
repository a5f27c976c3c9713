/*
 * Defines the base destructor, which runs after the derived entry's own.
 */
#include "data/SetupObjectEntry.h"

SetupObjectEntry::~SetupObjectEntry() = default;
