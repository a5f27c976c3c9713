// The display's tests draw through devices that own the scene's parts, as the
// game's do: the parts are installed before any test runs.
#include "scene/device/HvSceneDeviceParts.h"

namespace {
[[maybe_unused]] const bool kInstalled = (HvSceneDeviceParts::Install(), true);
} // namespace
