/*
 * Builds the shared texts once, on the first call to Get.
 */
#include "framework/HvSharedStrings.h"

const HvSharedStrings& HvSharedStrings::Get()
{
    static const HvSharedStrings strings;
    return strings;
}
