#include "screens/OrlScreens.h"

#include "ui/components/HvComponentFactory.h"

namespace OrlScreens {

void Register() {}

void Unregister() {}

} // namespace OrlScreens
