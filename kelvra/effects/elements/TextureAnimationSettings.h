// What the effects read of an image's animation settings (the .hvb image's
// properties), in one place: the texture, material and decal animations and
// the decal definitions all take them from here.
//   frames: the frame file names (properties' strings), in order; the image
//     animates as a flip-book when it has at least one;
//   frame cycle: pair G's first value, in seconds (negative plays backwards);
//   coordinate animation: flag 4; mode word H (0 scroll, 1 rotate); U (or
//     rotation) period pair G's first value, V period its second, in seconds;
//   blend factors: words B (source) and C (destination).
// An image that does both shares pair G's first value between its frame
// cycle and its U period.
#pragma once

#include <cstdint>

#include "foundation/HvArray.h"
#include "foundation/HvString.h"
#include "render/surfaces/HvSurface.h"

struct HvImageAnimation {
    bool frames = false;
    const HvArray<HvString>* frameNames = nullptr;
    int32_t frameCount = 0;
    float cycleSeconds = 0.0f;
    bool coordinates = false;
    uint32_t mode = 0;
    float uPeriodSeconds = 0.0f;
    float vPeriodSeconds = 0.0f;
    uint32_t sourceBlend = 0;
    uint32_t destinationBlend = 0;

    // The settings of a surface's first image; nothing animates without one.
    static HvImageAnimation Of(const HvSurface* surface)
    {
        HvImageAnimation a;
        if (!surface || surface->images.empty()) return a;
        const HvImageProperties& p = surface->images[0].properties;
        a.frameNames = &p.strings;
        a.frameCount = p.strings.Count();
        a.frames = a.frameCount > 0;
        a.cycleSeconds = p.pairG[0];
        a.coordinates = p.flags[4] != 0;
        a.mode = p.wordH;
        a.uPeriodSeconds = p.pairG[0];
        a.vPeriodSeconds = p.pairG[1];
        a.sourceBlend = p.wordB;
        a.destinationBlend = p.wordC;
        return a;
    }
};
