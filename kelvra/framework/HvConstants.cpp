/*
 * Fills in the texts, the identifier and two computed floats, ending the registry key with the
 * application name; the other numbers keep their in-class defaults.
 */
#include "framework/HvConstants.h"

#include <limits>
#include <numbers>

HvConstants::HvConstants(const char* appName, const uint8_t (&appId)[16])
    : name(appName), title(appName), registryKey("Software\\Halvorn\\"), screenshotName("ScreenShot"),
      b10(2.0f * std::numbers::pi_v<float>), b11(std::numeric_limits<float>::max())
{
    for (int i = 0; i < 16; ++i) applicationId[i] = appId[i];
    registryKey += appName;
}

HvConstants::~HvConstants() = default;
