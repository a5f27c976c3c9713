// HvImageInfo: the animation and blending a texture's properties describe, as
// the effect types and the scene's animated meshes read them: flag byte 3
// animates through the frame names (the strings), pairG[0] is the frame time
// in seconds, flag byte 4 scrolls, words B and C are the source and
// destination blend factors. The properties name no alpha-test function or
// reference (words D and E are shaped like the alpha state but nothing says
// so), so nothing read through here sets an alpha test.
#pragma once

#include <cstdint>

#include "render/images/HvImage.h"
#include "render/surfaces/HvSurface.h"

class HvImageInfo {
public:
    explicit HvImageInfo(const HvImageProperties& p) : p_(&p) {}
    // A surface's first image; a surface without one reads as defaults.
    static HvImageInfo Of(const HvSurface& surface)
    {
        static const HvImageProperties none;
        return HvImageInfo(surface.images.empty() ? none : surface.images.front().properties);
    }

    uint32_t SourceBlend() const { return p_->wordB; }
    uint32_t DestinationBlend() const { return p_->wordC; }
    bool Animated() const { return p_->flags[3] != 0; }
    bool Scrolls() const { return p_->flags[4] != 0; }
    int32_t FrameCount() const { return p_->strings.Count(); }
    const HvString& FrameName(int32_t i) const { return p_->strings[i]; }
    float FrameSeconds() const { return p_->pairG[0]; }

private:
    const HvImageProperties* p_;
};
