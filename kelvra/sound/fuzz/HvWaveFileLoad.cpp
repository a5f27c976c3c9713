// Any bytes as a wave file on disk: either refused, or a playable format whose
// data lies inside the file. A loaded file is then read as the device reads
// it: once whole into a master buffer of a sample, and as a looping stream
// whose quarters wrap as often as the wave is short, rendered through the
// loopback device, so that a length or a format that lies is caught by the
// sanitizers.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "dsound/DSound.h"
#include "sound/device/HvSoundSample.h"
#include "sound/device/HvWaveFile.h"
#include "sound/device/HvWaveStream.h"
#include "testsupport/TempFolder.h"

namespace {

IDirectSound8* Device()
{
    static IDirectSound8* device = [] {
        dsound::SetLoopback(true, 8000, 2);
        IDirectSound8* d = nullptr;
        if (FAILED(DirectSoundCreate8(nullptr, &d, nullptr))) std::abort();
        return d;
    }();
    return device;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const testsupport::TempFolder folder{"corvane-fuzz-wave"};
    static const std::string path = folder.path + "/input.wav";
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
    if (length + 44 > size) std::abort(); // a last frame cut short may count

    // The master copy.
    HvSoundSample sample(path.c_str(), Device(), false, false, false);
    HvSoundVoice voice;
    if (SUCCEEDED(sample.AllocateVoice2D(voice)) && voice.buffer) {
        voice.buffer->Play(0, 0, 0);
        std::vector<float> out(2 * 64);
        dsound::RenderLoopback(out.data(), 64);
        sample.ReleaseVoice(voice);
    }
    // A looping stream: Play fills the first quarter on this thread, the
    // worker the next one as soon as the first is queued.
    HvWaveStream stream(Device(), &wave, false);
    if (SUCCEEDED(stream.Create())) {
        stream.Play(true);
        std::vector<float> out(2 * 256);
        dsound::RenderLoopback(out.data(), 256);
    }
    return 0;
}
