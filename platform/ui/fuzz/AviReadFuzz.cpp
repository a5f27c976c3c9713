// Reads arbitrary bytes as an animation clip: a refusal or a clip whose every
// frame holds width x height pixels, never a read past the input.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ui/Animate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ui::AviClip clip;
    std::string error;
    if (!ui::ReadAvi(data, size, &clip, &error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (clip.frames.empty() || clip.width <= 0 || clip.height <= 0) std::abort();
    for (const auto& frame : clip.frames)
        if (frame.size() != static_cast<size_t>(clip.width) * static_cast<size_t>(clip.height)) std::abort();
    return 0;
}
