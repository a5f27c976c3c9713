// The UI's own factory entries beyond the three framework classes; filled in
// by the text components as they are built.
#pragma once

#include "ui/components/HvComponentFactory.h"

namespace HvUITypes {
void RegisterTextTypes(HvComponentFactory::Constructor* table);
}
