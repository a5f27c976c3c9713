// The widgets' entries of the component factory: types 4, 9 to 26, 28, 30
// and 31.
#pragma once

#include "ui/components/HvComponentFactory.h"

namespace HvWidgetTypes {
void Register(HvComponentFactory::Constructor* table);
}
