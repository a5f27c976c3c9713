// Reads arbitrary bytes as a wave file: an error at an offset inside the
// input, or a playable format with whole frames that all came from the input,
// never a read past it.
#include <cstdint>
#include <cstdlib>

#include "dsound/Wave.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    dsound::WaveSound sound;
    size_t where = size + 1;
    if (dsound::ReadWave(data, size, &sound, &where) != dsound::WaveError::None) {
        if (!sound.data.empty() || where > size) std::abort(); // the fault lies inside the input
        return 0;
    }
    const dsound::WaveFormat& f = sound.format;
    if (f.channels < 1 || f.channels > 2 || (f.bitsPerSample != 8 && f.bitsPerSample != 16)) std::abort();
    if (f.blockAlign != f.channels * f.bitsPerSample / 8) std::abort();
    // The RIFF header (12 bytes), "fmt " (at least 24) and the data header (8) come first.
    if (sound.data.size() % f.blockAlign != 0 || sound.data.size() + 12 + 8 + 16 + 8 > size) std::abort();
    return 0;
}
