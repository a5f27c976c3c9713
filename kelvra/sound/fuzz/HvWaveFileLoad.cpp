// Any bytes as a wave file on disk: either refused, or a playable format whose
// data lies inside the file. The loaded data is then read as the device reads
// it: once whole (a master copy) and again as a looping stream filling a ring
// of a quarter second, wrapping as often as the wave is short, so a length or
// format that lies is caught by the sanitizers.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "sound/device/HvWaveFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/corvane-fuzz-wave-" + std::to_string(::getpid()) + ".wav";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    HvWaveFile wave;
    wave.Load(path.c_str());
    if (!wave.IsLoaded()) {
        if (wave.GetData() || wave.GetFormat()) std::abort();
        return 0;
    }
    const WAVEFORMATEX* f = wave.GetFormat();
    const uint32_t align = wave.GetBlockAlign();
    if (!f || align == 0 || align != f->nChannels * f->wBitsPerSample / 8u) std::abort();
    const uint32_t length = wave.GetDataLength();
    if (length % align != 0 || length + 44 > size) std::abort();
    const uint8_t* bytes = wave.GetData();
    if (!bytes) std::abort();

    std::vector<uint8_t> master(bytes, bytes + length);
    if (length > 0) {
        std::vector<uint8_t> ring(f->nAvgBytesPerSec / 4 / align * align + align);
        uint32_t read = 0;
        for (size_t at = 0; at < ring.size();) {
            const size_t n = std::min<size_t>(ring.size() - at, length - read);
            std::memcpy(ring.data() + at, bytes + read, n);
            at += n;
            read = uint32_t((read + n) % length);
        }
        if (ring[0] != master[0]) std::abort();
    }
    wave.ReleaseData();
    return 0;
}
