// Pictrel draws into the platform's Canvas (gdi/Canvas.h): the one buffer type
// shared with the window layer's raster.
#pragma once

#include "gdi/Canvas.h"
