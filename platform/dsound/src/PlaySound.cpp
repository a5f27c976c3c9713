#include "dsound/PlaySound.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/DebugOutput.h"
#include "core/MappedFile.h"
#include "core/PathMapper.h"
#include "sync/OwnThread.h"

namespace {

using Clock = std::chrono::steady_clock;

// The largest wave file read: event sounds are short, and a bigger file is
// more likely a mistake than a sound (64 MiB is over six minutes of CD audio).
constexpr uint64_t kMaxFileSize = 64ull << 20;
// How often the player looks again once a sound should have ended.
constexpr auto kPollPeriod = std::chrono::milliseconds(10);

thread_local std::string t_lastError;

void Say(const std::string& text) { OutputDebugStringA(("PlaySound: " + text + "\n").c_str()); }

// Our context current on this thread only, so that other users of OpenAL in
// the process keep theirs.
class ContextScope {
public:
    explicit ContextScope(ALCcontext* context) : previous_(alcGetThreadContext()) { alcSetThreadContext(context); }
    ~ContextScope() { alcSetThreadContext(previous_); }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

private:
    ALCcontext* previous_;
};

// The OpenAL side: a device, its context, and the one sound's buffer and
// source. Used by the player's thread only.
class Output {
public:
    Output() = default;
    ~Output() { Close(); }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    bool DeviceOpen() const { return device_ != nullptr; }
    bool HasSound() const { return source_ != 0; }

    // Opens the device unless it is open, and starts the sound; "" or why not.
    std::string Start(const dsound::WaveSound& sound)
    {
        StopSound();
        if (!device_) device_ = alcOpenDevice(nullptr);
        if (!device_) return "no sound device can be opened";
        if (!context_) context_ = alcCreateContext(device_, nullptr);
        if (!context_) return "the sound device refused a context";
        ContextScope scope(context_);
        alGetError();
        alGenBuffers(1, &buffer_);
        if (alGetError() != AL_NO_ERROR) {
            buffer_ = 0;
            return "no sound buffer";
        }
        const dsound::WaveFormat& f = sound.format;
        const ALenum format = f.channels == 1 ? (f.bitsPerSample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16)
                                              : (f.bitsPerSample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16);
        if (f.bitsPerSample == 16) {
            // The file's samples are little-endian; OpenAL takes the host's order.
            std::vector<int16_t> samples(sound.data.size() / 2);
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] = int16_t(uint16_t(sound.data[2 * i]) | uint16_t(sound.data[2 * i + 1]) << 8);
            alBufferData(buffer_, format, samples.data(), ALsizei(samples.size() * 2), ALsizei(f.sampleRate));
        } else {
            alBufferData(buffer_, format, sound.data.data(), ALsizei(sound.data.size()), ALsizei(f.sampleRate));
        }
        if (alGetError() != AL_NO_ERROR) return "the sound device refused the sound";
        alGenSources(1, &source_);
        if (alGetError() != AL_NO_ERROR) {
            source_ = 0;
            return "no sound source";
        }
        alSourcei(source_, AL_BUFFER, ALint(buffer_));
        alSourcePlay(source_);
        if (alGetError() != AL_NO_ERROR) return "the sound does not start";
        return {};
    }

    bool Playing()
    {
        if (!source_) return false;
        ContextScope scope(context_);
        ALint state = AL_STOPPED;
        alGetSourcei(source_, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING;
    }

    // Stops the sound and frees its source and buffer.
    void StopSound()
    {
        if (context_) {
            ContextScope scope(context_);
            if (source_) {
                alSourceStop(source_);
                alDeleteSources(1, &source_);
            }
            if (buffer_) alDeleteBuffers(1, &buffer_);
        }
        source_ = 0;
        buffer_ = 0;
    }

    // StopSound, and the context and the device go too.
    void Close()
    {
        StopSound();
        if (context_) alcDestroyContext(context_);
        context_ = nullptr;
        if (device_) alcCloseDevice(device_);
        device_ = nullptr;
    }

private:
    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    ALuint buffer_ = 0;
    ALuint source_ = 0;
};

// A decoded sound on its way to the player's thread.
struct Pending {
    dsound::WaveSound sound;
    std::string hostPath;
};

// Callers hand requests (a sound, or a stop) to the player's thread, which
// does all the OpenAL work, so that no caller waits for a device to open.
// Requests are numbered; a newer one replaces an older one not yet taken.
class Player {
public:
    static Player& Instance()
    {
        static Player player;
        return player;
    }

    ~Player()
    {
        std::unique_lock lk(mutex_);
        quit_ = true;
        changed_->notify_all();
        lk.unlock();
        thread_.Join(); // the thread closes the output
    }

    // Queues the sound (none: a stop) and returns its number.
    unsigned Request(std::optional<Pending> request);

    // Waits until request n has ended (played out, replaced, stopped or
    // failed); true unless it failed.
    bool Wait(unsigned n)
    {
        std::unique_lock lk(mutex_);
        changed_->wait(lk, [&] { return finished_ >= n || quit_; });
        return failed_ != n;
    }

    dsound::PlayerState State()
    {
        std::lock_guard lk(mutex_);
        return state_;
    }

private:
    struct Job {
        unsigned number = 0;
        std::optional<Pending> sound;
    };

    Player() = default;
    void Run();

    std::mutex mutex_;
    ProcessOwned<std::condition_variable> changed_;
    OwnThread thread_;
    bool quit_ = false;
    std::optional<Job> next_;
    unsigned requested_ = 0; // the last request's number
    unsigned finished_ = 0;  // every request up to this one has ended
    unsigned failed_ = 0;    // the last request that failed
    dsound::PlayerState state_;
};

unsigned Player::Request(std::optional<Pending> sound)
{
    std::lock_guard lk(mutex_);
    const unsigned n = ++requested_;
    if (!sound && !thread_.Joinable()) { // nothing has played: nothing to stop
        finished_ = n;
        return n;
    }
    next_ = Job{n, std::move(sound)};
    if (!thread_.Joinable()) thread_.Start([this] { Run(); });
    changed_->notify_all();
    return n;
}

void Player::Run()
{
    Output out;
    unsigned playing = 0; // the number of the sound playing
    Clock::time_point expectedEnd;
    std::unique_lock lk(mutex_);
    while (!quit_) {
        if (next_) {
            Job job = std::move(*next_);
            next_.reset();
            lk.unlock();
            out.StopSound();
            std::string error;
            if (job.sound && job.sound->sound.Frames() > 0) error = out.Start(job.sound->sound);
            const bool started = job.sound && job.sound->sound.Frames() > 0 && error.empty();
            if (!started) out.Close();
            if (!error.empty()) Say(job.sound->hostPath + ": " + error);
            lk.lock();
            playing = started ? job.number : 0;
            finished_ = started ? job.number - 1 : job.number;
            if (!error.empty()) failed_ = job.number;
            state_.playing = started;
            state_.deviceOpen = out.DeviceOpen();
            if (job.sound) state_.error = error;
            if (started) {
                ++state_.started;
                state_.hostPath = job.sound->hostPath;
                state_.format = job.sound->sound.format;
                state_.frames = job.sound->sound.Frames();
                expectedEnd = Clock::now() + std::chrono::microseconds(uint64_t(state_.frames) * 1000000u /
                                                                       state_.format.sampleRate);
            }
            changed_->notify_all();
            continue;
        }
        if (!playing) {
            changed_->wait(lk, [&] { return quit_ || next_; });
            continue;
        }
        const auto until = std::max(expectedEnd, Clock::now() + kPollPeriod);
        if (changed_->wait_until(lk, until, [&] { return quit_ || next_; })) continue;
        lk.unlock();
        const bool ended = !out.Playing();
        if (ended) out.StopSound(); // the sound is freed at once, the device after it
        lk.lock();
        if (!ended || next_) continue;
        finished_ = std::max(finished_, playing);
        playing = 0;
        state_.playing = false;
        changed_->notify_all();
        lk.unlock();
        out.Close();
        lk.lock();
        state_.deviceOpen = out.DeviceOpen();
    }
    lk.unlock();
    out.Close();
}

BOOL Refuse(std::string error)
{
    t_lastError = std::move(error);
    Say(t_lastError);
    return FALSE;
}

} // namespace

BOOL PlaySoundA(LPCSTR pszSound, HMODULE, DWORD fdwSound)
{
    t_lastError.clear();
    if (fdwSound & ~(SND_ASYNC | SND_NODEFAULT | SND_FILENAME)) return Refuse("flags not supported");
    Player& player = Player::Instance();
    if (!pszSound) {
        player.Wait(player.Request(std::nullopt));
        return TRUE;
    }
    HvMappedFile file;
    const void* bytes = file.Open(pszSound, false, kMaxFileSize);
    if (!bytes) return Refuse(std::string(pszSound) + ": " + file.GetError());
    Pending pending;
    size_t where = 0;
    const dsound::WaveError e =
        dsound::ReadWave(static_cast<const uint8_t*>(bytes), file.GetSize(), &pending.sound, &where);
    file.Close();
    if (e != dsound::WaveError::None)
        return Refuse(std::string(pszSound) + ": " + dsound::WaveErrorText(e) + " (at byte " + std::to_string(where) +
                      ")");
    pending.hostPath = core::ToHostPath(pszSound);
    const unsigned n = player.Request(std::move(pending));
    if (!(fdwSound & SND_ASYNC) && !player.Wait(n)) return Refuse(std::string(pszSound) + ": " + player.State().error);
    return TRUE;
}

namespace dsound {

PlayerState CurrentPlayerState() { return Player::Instance().State(); }

std::string LastPlayError() { return t_lastError; }

} // namespace dsound
