#include "ui/components/HvUITypes.h"

namespace HvUITypes {
void RegisterTextTypes(HvComponentFactory::Constructor*) {}
} // namespace HvUITypes
