// One second of audio of a scene of 64 moving, looping 3-D voices and two
// looping streams, rendered through the loopback device: by the DirectSound
// layer, and the same scene in plain OpenAL Soft calls. Every 20 ms of audio
// the voices move (deferred, then one commit) and the streams are refilled.
// The goal: the layer costs at most 1.1 times the plain calls.
#include <benchmark/benchmark.h>

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "dsound/DSound.h"

namespace {

constexpr DWORD kRate = 44100;
constexpr int kVoices = 64;
constexpr DWORD kStep = kRate / 50; // 20 ms

std::vector<int16_t> Tone(double hz, DWORD frames)
{
    std::vector<int16_t> s(frames);
    for (DWORD i = 0; i < frames; ++i) s[i] = int16_t(8000 * std::sin(2 * 3.14159265 * hz * i / kRate));
    return s;
}

double Energy(const std::vector<float>& out)
{
    double e = 0;
    for (float v : out) e += double(v) * v;
    return e;
}

void BM_DeviceLayerScene(benchmark::State& state)
{
    dsound::SetLoopback(true, kRate, 2);
    IDirectSound8* ds = nullptr;
    DirectSoundCreate8(nullptr, &ds, nullptr);
    DSBUFFERDESC pd{36, DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D, 0, 0, nullptr, {}};
    IDirectSoundBuffer* primary = nullptr;
    ds->CreateSoundBuffer(&pd, &primary, nullptr);
    IDirectSound3DListener* listener = nullptr;
    primary->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&listener));
    WAVEFORMATEX f{WAVE_FORMAT_PCM, 1, kRate, kRate * 2, 2, 16, 0};
    const std::vector<int16_t> tone = Tone(441, kRate);
    std::vector<IDirectSoundBuffer*> buffers;
    std::vector<IDirectSound3DBuffer*> voices;
    for (int i = 0; i < kVoices; ++i) {
        DSBUFFERDESC d{36, DSBCAPS_STATIC | DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME, kRate * 2, 0, &f, {}};
        IDirectSoundBuffer* b = nullptr;
        ds->CreateSoundBuffer(&d, &b, nullptr);
        void *p1, *p2;
        DWORD n1, n2;
        b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER);
        std::memcpy(p1, tone.data(), n1);
        b->Unlock(p1, n1, p2, n2);
        IDirectSound3DBuffer* b3 = nullptr;
        b->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&b3));
        b3->SetMinDistance(1, DS3D_IMMEDIATE);
        b3->SetMaxDistance(100, DS3D_IMMEDIATE);
        b->Play(0, 0, DSBPLAY_LOOPING);
        buffers.push_back(b);
        voices.push_back(b3);
    }
    for (int i = 0; i < 2; ++i) {
        DSBUFFERDESC d{36, DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_CTRLVOLUME, kRate * 4, 0, &f, {}};
        IDirectSoundBuffer* b = nullptr;
        ds->CreateSoundBuffer(&d, &b, nullptr);
        void *p1, *p2;
        DWORD n1, n2;
        b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER);
        for (DWORD k = 0; k < n1 / 2; ++k) static_cast<int16_t*>(p1)[k] = tone[k % tone.size()];
        b->Unlock(p1, n1, p2, n2);
        b->Play(0, 0, DSBPLAY_LOOPING);
        buffers.push_back(b);
    }
    std::vector<float> out(2 * kStep);
    double energy = 0;
    float t = 0;
    for (auto _ : state) {
        for (DWORD done = 0; done < kRate; done += kStep) {
            t += 0.02f;
            for (int i = 0; i < kVoices; ++i)
                voices[size_t(i)]->SetPosition(5 * std::cos(t + i), 0, 5 * std::sin(t + i), DS3D_DEFERRED);
            listener->CommitDeferredSettings();
            dsound::RenderLoopback(out.data(), kStep);
        }
        energy += Energy(out);
    }
    if (!(energy > 0)) state.SkipWithError("nothing was rendered");
    state.counters["audio_s"] = benchmark::Counter(double(state.iterations()));
    for (auto* v : voices) v->Release();
    for (auto* b : buffers) b->Release();
    listener->Release();
    primary->Release();
    ds->Release();
    dsound::SetLoopback(false);
}
BENCHMARK(BM_DeviceLayerScene)->Unit(benchmark::kMillisecond);

void BM_PlainOpenAlScene(benchmark::State& state)
{
    ALCdevice* device = alcLoopbackOpenDeviceSOFT(nullptr);
    const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                            ALC_FREQUENCY, ALCint(kRate), ALC_HRTF_SOFT, ALC_FALSE, ALC_OUTPUT_LIMITER_SOFT,
                            ALC_FALSE, ALC_MAX_AUXILIARY_SENDS, 1, 0};
    ALCcontext* context = alcCreateContext(device, attrs);
    alcMakeContextCurrent(context);
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    const std::vector<int16_t> tone = Tone(441, kRate);
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, tone.data(), ALsizei(tone.size() * 2), ALsizei(kRate));
    std::vector<ALuint> sources(kVoices);
    alGenSources(kVoices, sources.data());
    for (ALuint s : sources) {
        alSourcei(s, AL_BUFFER, ALint(buffer));
        alSourcei(s, AL_LOOPING, AL_TRUE);
        alSourcef(s, AL_REFERENCE_DISTANCE, 1);
        alSourcef(s, AL_MAX_DISTANCE, 100);
        alSourcePlay(s);
    }
    // Two streams: three 25-ms buffers each, refilled as they are processed.
    const DWORD slice = kRate / 40;
    ALuint streams[2];
    alGenSources(2, streams);
    std::vector<ALuint> queue(6);
    alGenBuffers(6, queue.data());
    for (int i = 0; i < 2; ++i) {
        for (int k = 0; k < 3; ++k)
            alBufferData(queue[size_t(3 * i + k)], AL_FORMAT_MONO16, tone.data(), ALsizei(slice * 2), ALsizei(kRate));
        alSourceQueueBuffers(streams[i], 3, &queue[size_t(3 * i)]);
        alSourcei(streams[i], AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcePlay(streams[i]);
    }
    std::vector<float> out(2 * kStep);
    double energy = 0;
    float t = 0;
    DWORD at = 0;
    for (auto _ : state) {
        for (DWORD done = 0; done < kRate; done += kStep) {
            t += 0.02f;
            alcSuspendContext(context);
            for (int i = 0; i < kVoices; ++i)
                alSource3f(sources[size_t(i)], AL_POSITION, 5 * std::cos(t + i), 0, -5 * std::sin(t + i));
            alcProcessContext(context);
            // The layer's pump step: a two-hundredth of a second.
            for (DWORD sub = 0; sub < kStep; sub += kRate / 200) {
                const DWORD n = std::min<DWORD>(kRate / 200, kStep - sub);
                for (ALuint s : streams) {
                    ALint processed = 0;
                    alGetSourcei(s, AL_BUFFERS_PROCESSED, &processed);
                    while (processed-- > 0) {
                        ALuint b = 0;
                        alSourceUnqueueBuffers(s, 1, &b);
                        at = (at + slice) % (kRate - slice);
                        alBufferData(b, AL_FORMAT_MONO16, tone.data() + at, ALsizei(slice * 2), ALsizei(kRate));
                        alSourceQueueBuffers(s, 1, &b);
                    }
                }
                alcRenderSamplesSOFT(device, out.data() + 2 * sub, ALCsizei(n));
            }
        }
        energy += Energy(out);
    }
    if (!(energy > 0)) state.SkipWithError("nothing was rendered");
    alDeleteSources(2, streams);
    alDeleteSources(kVoices, sources.data());
    alDeleteBuffers(6, queue.data());
    alDeleteBuffers(1, &buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
}
BENCHMARK(BM_PlainOpenAlScene)->Unit(benchmark::kMillisecond);

} // namespace
