// The filter graph over libav: see DShow.h for what it offers.
#include "video/DShow.h"
#include "video/YuvToRgb.h"

#include "core/DebugOutput.h"
#include "core/PathMapper.h"
#include "core/Text.h"
#include "sync/OwnThread.h"

#include "Ffmpeg.h"

// Must stand before alext.h: with it the header declares the extension functions used below, such
// as alcSetThreadContext and alGetSourcedvSOFT, as ordinary functions to link against.
#define AL_ALEXT_PROTOTYPES 1
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <vector>

namespace video_detail {

// Checked twice: against the file's header when pins are made, and against every decoded frame,
// whose size may differ from the header. At the limit an RGB32 picture takes 4096 x 4096 x 4
// bytes, 64 MiB, which still fits the int and DWORD sizes used here.
constexpr int kMaxSide = 4096;
// The one rate shared by the resampler's output, the OpenAL buffers, the loopback device and the
// audio clock, which turns frames into seconds by dividing by it.
constexpr int kSoundRate = 44100;
// Sound queued ahead of the clock before the streaming thread waits for it.
constexpr int kMaxQueuedBuffers = 24;
// Compressed video waiting for the presenter. The limit is tested before a read, so the queue can
// pass it by one packet.
constexpr size_t kMaxQueuedBytes = size_t(8) << 20;
// A picture stamped further ahead of the clock than this is shown at once instead of waited for.
constexpr double kMaxWaitAhead = 5.0;  // seconds
// How long the sound waits for a first picture once its own queue is full.
constexpr std::chrono::milliseconds kMaxPreroll{1000};
// A running device that plays none of the queued sound for this long is
// taken as stuck: the end of the file is then reported without it.
constexpr std::chrono::milliseconds kMaxSoundStall{1000};

// Judges by codec id when the output pins are made. The codec_whitelist option in OpenFile is a
// second list, by decoder name, so a codec added here has to be added there as well.
bool VideoCodecAllowed(AVCodecID id)
{
    return id == AV_CODEC_ID_MPEG1VIDEO || id == AV_CODEC_ID_MPEG2VIDEO || id == AV_CODEC_ID_MPEG4 ||
           id == AV_CODEC_ID_MJPEG || id == AV_CODEC_ID_RAWVIDEO;
}

bool AudioCodecAllowed(AVCodecID id)
{
    return id == AV_CODEC_ID_MP2 || id == AV_CODEC_ID_MP3 || id == AV_CODEC_ID_PCM_S16LE ||
           id == AV_CODEC_ID_PCM_S16BE || id == AV_CODEC_ID_PCM_U8;
}

class Graph;
class FilterBase;

// A pin has no count of its own: AddRef and Release go to the filter that owns it, which deletes
// the pin in its destructor. Holding a pin therefore keeps the whole filter alive. owner_ is a
// plain pointer, because a counted one would form a cycle and the filter could not reach zero.
class PinBase : public IPin {
public:
    PinBase(FilterBase* owner, PIN_DIRECTION dir, GUID major, int stream = -1)
        : owner_(owner), dir_(dir), major_(major), stream_(stream)
    {
    }
    virtual ~PinBase() = default;
    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT QueryDirection(PIN_DIRECTION* d) override
    {
        if (!d) return E_POINTER;
        *d = dir_;
        return S_OK;
    }
    std::vector<AM_MEDIA_TYPE> OfferedTypes() override
    {
        AM_MEDIA_TYPE t;
        t.majortype = major_;
        return {t};
    }
    HRESULT QueryPinFilter(IBaseFilter** filter) override;
    FilterBase* owner_;
    PIN_DIRECTION dir_;
    GUID major_;
    // Index of the libav stream that an output pin of the splitter carries; -1 on the other pins.
    int stream_;
    bool connected_ = false;
};

// Counting and pin ownership shared by the source, the splitters and the sound renderer. The count
// starts at 1, the reference of whoever created the filter, and reaching 0 deletes it.
class FilterBase : public IBaseFilter {
public:
    virtual ~FilterBase()
    {
        for (PinBase* p : pins_) delete p;
    }
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IBaseFilter) {
            *object = static_cast<IBaseFilter*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        ULONG r = --refs_;
        if (r == 0) delete this;
        return r;
    }
    // The references land on the filter: a splitter with its input, one video and one audio pin
    // gains three from one call, and the caller has to release all three pins.
    std::vector<IPin*> EnumPins() override
    {
        std::vector<IPin*> out;
        for (PinBase* p : pins_) {
            p->AddRef();
            out.push_back(p);
        }
        return out;
    }
    std::atomic<ULONG> refs_{1};
    std::vector<PinBase*> pins_;
    Graph* graph_ = nullptr;
};

HRESULT PinBase::QueryInterface(REFIID iid, void** object)
{
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IPin) {
        *object = static_cast<IPin*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}
ULONG PinBase::AddRef() { return owner_->AddRef(); }
ULONG PinBase::Release() { return owner_->Release(); }
HRESULT PinBase::QueryPinFilter(IBaseFilter** filter)
{
    if (!filter) return E_POINTER;
    owner_->AddRef();
    *filter = owner_;
    return S_OK;
}

// The file source: a local file, read through our own I/O so that libav
// opens nothing else (no protocol, no other file).
class SourceFilter : public FilterBase {
public:
    explicit SourceFilter(std::string hostPath) : path_(std::move(hostPath))
    {
        pins_.push_back(new PinBase(this, PINDIR_OUTPUT, MEDIATYPE_Stream));
    }
    // The host path, already mapped. The source itself keeps no file open; Connect passes this to
    // the splitter's OpenFile.
    std::string path_;
};

enum class SplitKind { Mpeg, Avi };

// Reads the container. It starts with an input pin alone; the output pins appear when Connect runs
// OpenFile, so a caller has to enumerate the pins again after connecting the source. The graph
// uses fmt_ directly, from its streaming thread while that runs.
class SplitterFilter : public FilterBase {
public:
    explicit SplitterFilter(SplitKind kind) : kind_(kind)
    {
        pins_.push_back(new PinBase(this, PINDIR_INPUT, MEDIATYPE_Stream));
    }
    ~SplitterFilter() override { CloseFile(); }
    HRESULT OpenFile(const std::string& path);
    // Works on a half-opened file too, which is how Connect uses it after a failed OpenFile. The
    // order matters: the format context reads through io_, and io_ reads through file_, so they go
    // in that order. The buffer is taken from io_->buffer because libav may have replaced the one
    // OpenFile allocated.
    void CloseFile()
    {
        if (fmt_) Ff().avformat_close_input(&fmt_);
        if (io_) {
            Ff().av_freep(&io_->buffer);
            Ff().avio_context_free(&io_);
        }
        if (file_) std::fclose(file_);
        file_ = nullptr;
    }
    static int Read(void* opaque, uint8_t* buf, int size)
    {
        auto* self = static_cast<SplitterFilter*>(opaque);
        size_t n = std::fread(buf, 1, size_t(size), self->file_);
        // libav expects the end of the file as an error code, not as a count of 0. A failed read
        // that yields no bytes ends the file in the same way.
        return n == 0 ? AVERROR_EOF : int(n);
    }
    static int64_t Seek(void* opaque, int64_t offset, int whence)
    {
        auto* self = static_cast<SplitterFilter*>(opaque);
        // A question about the size, not a move: the position is put back afterwards so that
        // libav's next read goes on where it was.
        if (whence == AVSEEK_SIZE) {
            long cur = std::ftell(self->file_);
            std::fseek(self->file_, 0, SEEK_END);
            long end = std::ftell(self->file_);
            std::fseek(self->file_, cur, SEEK_SET);
            return end;
        }
        // AVSEEK_FORCE is a flag that libav may add to whence; fseek knows just the plain values.
        whence &= ~AVSEEK_FORCE;
        if (std::fseek(self->file_, long(offset), whence) != 0) return -1;
        return std::ftell(self->file_);
    }
    // libav polls this during long operations and gives up when it answers 1. StopThread raises
    // abort_ before joining the threads and lowers it afterwards, or the next run could not read.
    static int Interrupt(void* opaque) { return static_cast<SplitterFilter*>(opaque)->abort_.load() ? 1 : 0; }

    SplitKind kind_;
    FILE* file_ = nullptr;
    AVIOContext* io_ = nullptr;
    AVFormatContext* fmt_ = nullptr;
    std::atomic<bool> abort_{false};
};

// Opens the file, checks its container and adds an output pin for the first accepted video and the
// first accepted audio stream. A failure may leave the file and I/O context open, so the caller
// must follow it with CloseFile. Pins are added after the last step that can fail, so a refused
// file adds none. A file without an accepted stream still gives S_OK, and the splitter then has
// its input pin alone.
HRESULT SplitterFilter::OpenFile(const std::string& path)
{
    if (fmt_) return VFW_E_ALREADY_CONNECTED;
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_) return VFW_E_NOT_FOUND;
    constexpr int kBuf = 32768;
    auto* buffer = static_cast<uint8_t*>(Ff().av_malloc(kBuf));
    io_ = Ff().avio_alloc_context(buffer, kBuf, 0, this, &Read, nullptr, &Seek);
    fmt_ = Ff().avformat_alloc_context();
    fmt_->pb = io_;
    // Tells libav that pb belongs to the caller, so closing the format context leaves io_ for
    // CloseFile to free.
    fmt_->flags |= AVFMT_FLAG_CUSTOM_IO;
    fmt_->interrupt_callback = {&Interrupt, this};
    // Bounds the probing: at most 1 MiB read to recognise the format, and two seconds of media,
    // counted in units of AV_TIME_BASE, to analyse the streams.
    fmt_->probesize = 1 << 20;
    fmt_->max_analyze_duration = 2 * AV_TIME_BASE;
    AVDictionary* opts = nullptr;
    Ff().av_dict_set(&opts, "format_whitelist", kind_ == SplitKind::Mpeg ? "mpeg" : "avi", 0);
    // This list names decoders, not codec ids, which is why MP2 and MP3 appear twice: libav has a
    // fixed-point and a floating-point decoder for each.
    Ff().av_dict_set(&opts, "codec_whitelist", "mpeg1video,mpeg2video,mpeg4,mjpeg,rawvideo,mp2,mp3,mp3float,mp2float,"
                                          "pcm_s16le,pcm_s16be,pcm_u8", 0);
    int rc = Ff().avformat_open_input(&fmt_, nullptr, nullptr, &opts);
    Ff().av_dict_free(&opts);
    if (rc < 0) {
        fmt_ = nullptr;  // freed by avformat_open_input
        return VFW_E_INVALID_FILE_FORMAT;
    }
    const char* want = kind_ == SplitKind::Mpeg ? "mpeg" : "avi";
    // Compares the demuxer libav settled on with the one this splitter stands for, so an AVI given
    // to the MPEG splitter is refused even if its codecs would be accepted.
    if (std::strcmp(fmt_->iformat->name, want) != 0) return VFW_E_INVALID_FILE_FORMAT;
    if (Ff().avformat_find_stream_info(fmt_, nullptr) < 0) return VFW_E_INVALID_FILE_FORMAT;
    bool video = false, audio = false;
    for (unsigned i = 0; i < fmt_->nb_streams; ++i) {
        AVCodecParameters* par = fmt_->streams[i]->codecpar;
        // The flag is set by an accepted stream alone, so a refused one does not use up the place:
        // if stream 0 has a codec outside the list and stream 1 is MJPEG, stream 1 gets the pin.
        if (par->codec_type == AVMEDIA_TYPE_VIDEO && !video && VideoCodecAllowed(par->codec_id) && par->width > 0 &&
            par->height > 0 && par->width <= kMaxSide && par->height <= kMaxSide) {
            pins_.push_back(new PinBase(this, PINDIR_OUTPUT, MEDIATYPE_Video, int(i)));
            video = true;
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO && !audio && AudioCodecAllowed(par->codec_id) &&
                   par->sample_rate > 0 && par->sample_rate <= 192000 && par->ch_layout.nb_channels > 0 &&
                   par->ch_layout.nb_channels <= 8) {
            pins_.push_back(new PinBase(this, PINDIR_OUTPUT, MEDIATYPE_Audio, int(i)));
            audio = true;
        }
    }
    return S_OK;
}

// Guards the two globals below it. OpenDevice takes it while holding a renderer's alMutex_; taking
// alMutex_ while holding this one would reverse the order and could deadlock.
std::mutex g_soundMutex;
std::string g_soundDevice;
class SoundRenderer;
SoundRenderer* g_loopback = nullptr;

// The sound renderer: an OpenAL device and context of its own, one streaming
// source fed with 16-bit stereo buffers.
class SoundRenderer : public FilterBase {
public:
    SoundRenderer() { pins_.push_back(new PinBase(this, PINDIR_INPUT, MEDIATYPE_Audio)); }
    ~SoundRenderer() override { CloseDevice(); }

    // On failure the device or context may be left open, and ConnectAudio then calls CloseDevice.
    // The device name is copied here, so a later SetVideoSoundDevice has no effect on a renderer
    // that is already open.
    bool OpenDevice()
    {
        std::string name;
        {
            std::lock_guard lock(g_soundMutex);
            name = g_soundDevice;
        }
        if (name == "loopback") {
            loopback_ = true;
            device_ = alcLoopbackOpenDeviceSOFT(nullptr);
            if (!device_) return false;
            // A loopback device has no hardware to take a format from, so the context must be told
            // one. It has to match what VideoLoopbackRender promises its callers: 16-bit stereo at
            // 44100 Hz. The list ends with 0.
            const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                    ALC_SHORT_SOFT,          ALC_FREQUENCY,   kSoundRate, 0};
            context_ = alcCreateContext(device_, attrs);
        } else {
            device_ = alcOpenDevice(name.empty() ? nullptr : name.c_str());
            if (!device_) return false;
            context_ = alcCreateContext(device_, nullptr);
        }
        if (!context_) return false;
        std::lock_guard lock(alMutex_);
        Bind();
        alGenSources(1, &source_);
        Unbind();
        if (loopback_) {
            std::lock_guard g(g_soundMutex);
            g_loopback = this;
        }
        return true;
    }
    // Undoes whatever part of OpenDevice succeeded, and does nothing to what is null. OpenAL
    // refuses to delete a buffer that is still attached to a source, so the source is stopped,
    // emptied and deleted before the buffers; the context follows and the device comes last.
    void CloseDevice()
    {
        {
            std::lock_guard g(g_soundMutex);
            if (g_loopback == this) g_loopback = nullptr;
        }
        std::lock_guard lock(alMutex_);
        if (context_) {
            Bind();
            if (source_) {
                alSourceStop(source_);
                alSourcei(source_, AL_BUFFER, 0);
                alDeleteSources(1, &source_);
            }
            for (ALuint b : all_) alDeleteBuffers(1, &b);
            all_.clear();
            Unbind();
            alcDestroyContext(context_);
        }
        context_ = nullptr;
        if (device_) alcCloseDevice(device_);
        device_ = nullptr;
    }
    // The context is made current for this thread only, so that the game's
    // device (closed while a video plays, but not necessarily) keeps its own.
    void Bind() { alcSetThreadContext(context_); }
    // With no thread context set, OpenAL calls on this thread go to the process-wide current
    // context again.
    void Unbind() { alcSetThreadContext(nullptr); }

    // Queues interleaved stereo samples, the first of them at media time
    // pts; returns the buffers still queued.
    int Queue(const int16_t* samples, int frames, double pts)
    {
        std::lock_guard lock(alMutex_);
        if (!context_) return 0;
        Bind();
        // Comes before the choice of a buffer, so that one just played can be used again and the
        // count returned is up to date.
        Reclaim();
        // Only the first buffer after a flush sets the clock's origin. The times of later buffers
        // are not looked at: from there the clock counts frames played, so a gap in the file's
        // time stamps does not make it jump.
        if (!started_) {
            started_ = true;
            startTime_ = pts;
        }
        frames_.push_back(frames);
        ALuint b = 0;
        if (!spare_.empty()) {
            b = spare_.back();
            spare_.pop_back();
        } else {
            alGenBuffers(1, &b);
            all_.push_back(b);
        }
        // Four bytes a frame, two channels of 16 bits: 1152 frames make 4608 bytes. OpenAL copies
        // the samples, so the caller's buffer is free for reuse on return.
        alBufferData(b, AL_FORMAT_STEREO16, samples, frames * 4, kSoundRate);
        alSourceQueueBuffers(source_, 1, &b);
        ++queued_;
        ALint state = 0;
        alGetSourcei(source_, AL_SOURCE_STATE, &state);
        // A source that runs out of buffers stops by itself and does not go on when more are
        // queued, so it is started again here. Before the first picture playing_ is false and the
        // sound just gathers.
        if (playing_ && state != AL_PLAYING) alSourcePlay(source_);
        int q = queued_;
        Unbind();
        return q;
    }
    int QueuedBuffers()
    {
        std::lock_guard lock(alMutex_);
        if (!context_) return 0;
        Bind();
        Reclaim();
        int q = queued_;
        Unbind();
        return q;
    }
    // Remembers the wish in playing_ as well as acting on it. Playing a source with an empty queue
    // stops at once, and Queue then uses the flag to start it when samples arrive.
    void SetPlaying(bool on)
    {
        std::lock_guard lock(alMutex_);
        playing_ = on;
        if (!context_) return;
        Bind();
        if (on) alSourcePlay(source_);
        else alSourcePause(source_);
        Unbind();
    }
    // Empties the queue and forgets the clock, so the next Queue call sets a new start time.
    // playing_ stays as it was, which is why DoSeek switches the sound off first.
    void Flush()
    {
        std::lock_guard lock(alMutex_);
        started_ = false;
        played_ = 0;
        frames_.clear();
        if (!context_) return;
        Bind();
        // Rewound, not only stopped: a stopped source counts every buffer
        // queued to it as played, so the sound queued after a seek would be
        // taken back unheard until the first picture starts it.
        alSourceRewind(source_);
        alSourcei(source_, AL_BUFFER, 0);
        // Nothing is attached to the source any more, so every buffer made so far can be used
        // again.
        spare_ = all_;
        queued_ = 0;
        Unbind();
    }
    // The media time of the sample being heard now: the first queued sample's
    // time plus what the device has played, less its output latency. False
    // while the source is not playing (paused, not started, or run dry at the
    // end of the sound), when the pictures go by the steady clock instead.
    bool Position(double* seconds)
    {
        std::lock_guard lock(alMutex_);
        if (!context_ || !started_) return false;
        Bind();
        Reclaim();
        ALint state = 0;
        alGetSourcei(source_, AL_SOURCE_STATE, &state);
        ALdouble offsetLatency[2] = {0, 0};
        // Offset and latency are read in one call so that they belong to the same moment. The
        // offset counts from the oldest buffer still queued, and so continues where played_ ends.
        // With a start time of 2.0 s, 44100 frames played, an offset of 0.25 s and a latency of
        // 0.05 s, the sample being heard is at 2.0 + 1.0 + 0.25 - 0.05 = 3.2 s.
        if (state == AL_PLAYING) alGetSourcedvSOFT(source_, AL_SEC_OFFSET_LATENCY_SOFT, offsetLatency);
        Unbind();
        if (state != AL_PLAYING) return false;
        *seconds = startTime_ + double(played_) / kSoundRate + offsetLatency[0] - offsetLatency[1];
        return true;
    }
    // A loopback device advances only as it is rendered, so these calls also drive the audio clock
    // and the pictures that follow it.
    bool Render(int16_t* out, int frames)
    {
        std::lock_guard lock(alMutex_);
        if (!context_ || !loopback_) return false;
        Bind();
        alcRenderSamplesSOFT(device_, out, frames);
        Unbind();
        return true;
    }

private:
    // Takes back the buffers the source has finished and moves their lengths from frames_ to
    // played_. OpenAL returns them oldest first, which is the order of frames_. Two finished
    // buffers of 1152 frames add 2304 to played_ and take 2 from queued_. The caller holds
    // alMutex_ and has bound the context.
    void Reclaim()
    {
        ALint done = 0;
        alGetSourcei(source_, AL_BUFFERS_PROCESSED, &done);
        while (done-- > 0) {
            ALuint b = 0;
            alSourceUnqueueBuffers(source_, 1, &b);
            spare_.push_back(b);
            --queued_;
            if (!frames_.empty()) {
                played_ += frames_.front();
                frames_.pop_front();
            }
        }
    }
    // Guards everything below, since the streaming thread, the presenter and the graph's callers
    // all come here. The graph often calls while holding its own mutex_, so the order is the
    // graph's lock first, then this one; code in this class must not call back into the graph.
    std::mutex alMutex_;
    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    ALuint source_ = 0;
    // all_ lists each buffer ever generated, for deletion; spare_ holds those of them that are not
    // queued.
    std::vector<ALuint> all_, spare_;
    int queued_ = 0;
    bool loopback_ = false;
    bool playing_ = false;
    // The audio clock: frames of each queued buffer, oldest first, and the
    // frames of the buffers already played since the last flush.
    std::deque<int> frames_;
    int64_t played_ = 0;
    double startTime_ = 0;
    bool started_ = false;
};

// The input pin of a CBaseVideoRenderer, which creates it and deletes it. As with PinBase,
// references count on the renderer. Connect tells a picture connection from the others by this
// class.
class RendererPin final : public IPin {
public:
    explicit RendererPin(CBaseVideoRenderer* owner) : owner_(owner) {}
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IPin) {
            *object = static_cast<IPin*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return owner_->AddRef(); }
    ULONG Release() override { return owner_->Release(); }
    HRESULT QueryDirection(PIN_DIRECTION* d) override
    {
        if (!d) return E_POINTER;
        *d = PINDIR_INPUT;
        return S_OK;
    }
    // Offers nothing of its own: ConnectVideo proposes the types and the renderer's CheckMediaType
    // decides.
    std::vector<AM_MEDIA_TYPE> OfferedTypes() override { return {}; }
    HRESULT QueryPinFilter(IBaseFilter** filter) override
    {
        if (!filter) return E_POINTER;
        owner_->AddRef();
        *filter = owner_;
        return S_OK;
    }
    CBaseVideoRenderer* owner_;
    bool connected_ = false;
};

// One picture handed to DoRenderSample.
class FrameSample : public IMediaSample {
public:
    FrameSample(BYTE* data, long size) : data_(data), size_(size) {}
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IMediaSample) {
            *object = static_cast<IMediaSample*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Lives on the streaming thread's stack for one call.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT GetPointer(BYTE** buffer) override
    {
        if (!buffer) return E_POINTER;
        *buffer = data_;
        return S_OK;
    }
    long GetSize() override { return size_; }
    long GetActualDataLength() override { return size_; }

private:
    // Not owned: either the memory the renderer lent or the graph's frameBuffer_, which the next
    // picture overwrites. A renderer that needs the picture after DoRenderSample has to copy it.
    BYTE* data_;
    long size_;
};

// Stopped has no threads. Paused has both threads, which read ahead until their queues are full
// while WaitFor holds the next picture back. Running lets the clock move.
enum class RunState { Stopped, Paused, Running };

// The live graphs, for the fork handlers below.
std::mutex g_graphsMutex;
// Plain pointers: the constructor adds a graph and the destructor removes it.
std::vector<Graph*> g_graphs;

// Two threads carry the media. Stream reads packets, decodes the sound and queues it in the
// renderer, and passes compressed video through videoPackets_; Present decodes those packets and
// hands each picture over at its time. mutex_ guards the state they share with the callers. A
// single condition variable serves every wait, so changes are announced with notify_all and each
// waiter tests its own condition again.
class Graph final : public IGraphBuilder, public IMediaControl, public IMediaPosition, public IMediaEvent {
public:
    Graph();
    virtual ~Graph()
    {
        Teardown();
        std::lock_guard lock(g_graphsMutex);
        g_graphs.erase(std::remove(g_graphs.begin(), g_graphs.end(), this), g_graphs.end());
    }
    // A process that forks while a graph's thread holds its lock would leave
    // the child waiting on it for ever (the thread is not copied): the fork
    // waits until no thread holds a graph's lock, and both sides go on with
    // it free. The child's graphs have no threads; their calls still answer.
    static void LockForFork()
    {
        // Held across the fork, so no graph can be added or removed between locking and unlocking.
        // It also fixes the order, this lock before a graph's mutex_: code holding mutex_ must not
        // create or destroy a graph.
        g_graphsMutex.lock();
        for (Graph* g : g_graphs) g->mutex_.lock();
    }
    static void UnlockAfterFork()
    {
        for (Graph* g : g_graphs) g->mutex_.unlock();
        g_graphsMutex.unlock();
    }
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object) return E_POINTER;
        // The four interfaces are separate bases at different addresses, so each pointer has to be
        // cast to its own base before it becomes a void*. IUnknown is answered through
        // IGraphBuilder every time, because COM compares IUnknown pointers to tell whether two
        // interfaces belong to one object.
        if (iid == IID_IUnknown || iid == IID_IGraphBuilder) *object = static_cast<IGraphBuilder*>(this);
        else if (iid == IID_IMediaControl) *object = static_cast<IMediaControl*>(this);
        else if (iid == IID_IMediaPosition) *object = static_cast<IMediaPosition*>(this);
        else if (iid == IID_IMediaEvent) *object = static_cast<IMediaEvent*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        // Kept in a local because the object, with refs_ in it, may be gone by the return.
        ULONG r = --refs_;
        if (r == 0) delete this;
        return r;
    }

    // IGraphBuilder
    HRESULT AddFilter(IBaseFilter* filter, const char16_t* name) override
    {
        // The graph takes a reference of its own and holds it until RemoveFilter or Teardown.
        // Connect accepts pins only of filters listed here.
        if (!filter) return E_POINTER;
        if (std::find(filters_.begin(), filters_.end(), filter) != filters_.end()) return E_INVALIDARG;
        (void)name;
        filter->AddRef();
        filters_.push_back(filter);
        return S_OK;
    }
    HRESULT RemoveFilter(IBaseFilter* filter) override
    {
        auto it = std::find(filters_.begin(), filters_.end(), filter);
        if (it == filters_.end()) return VFW_E_NOT_FOUND;
        // The threads use the decoders, the renderers and the splitter, so they must have ended
        // before one of these is dropped. Removing the splitter takes both chains down with it.
        StopThread();
        if (filter == videoRenderer_) DropVideo();
        if (filter == sound_) DropAudio();
        if (filter == splitter_) {
            DropVideo();
            DropAudio();
            splitter_ = nullptr;
        }
        filters_.erase(it);
        filter->Release();
        return S_OK;
    }
    HRESULT AddSourceFilter(const char16_t* fileName, const char16_t* filterName, IBaseFilter** filter) override
    {
        if (!fileName || !filter) return E_POINTER;
        *filter = nullptr;
        std::string host = core::ToHostPath(core::Utf16ToUtf8(fileName));
        // Opened just to find out whether it can be read, so that a missing file is reported here.
        // The splitter opens it again on connection.
        FILE* f = std::fopen(host.c_str(), "rb");
        if (!f) return VFW_E_NOT_FOUND;
        std::fclose(f);
        auto* src = new SourceFilter(host);
        HRESULT hr = AddFilter(src, filterName);
        if (hr < 0) {
            src->Release();
            return hr;
        }
        *filter = src;  // the creation reference goes to the caller
        return S_OK;
    }
    HRESULT Connect(IPin* out, IPin* in) override;

    // IMediaControl
    HRESULT Run() override
    {
        // The video renderer is required and the sound is optional, so a graph with sound alone
        // does not run.
        if (!splitter_ || !videoRenderer_) return VFW_E_NOT_CONNECTED;
        // Comes before the lock, because the seek it may make takes mutex_ itself.
        ResumeIfStopped();
        std::unique_lock lock(mutex_);
        if (state_ == RunState::Running) return S_OK;
        if (state_ == RunState::Stopped) {
            state_ = RunState::Running;
            StartThreadLocked();
        } else {
            state_ = RunState::Running;
        }
        // Starts the steady clock: the media time is base_ plus the time since this moment, so the
        // time spent paused does not count.
        runStart_ = Clock::now();
        // Until the first picture is out the sound stays off, and Prerolled starts it. This line
        // serves the return from a pause after that point.
        if (sound_ && prerolled_) sound_->SetPlaying(true);
        cv_->notify_all();
        return S_OK;
    }
    HRESULT Pause() override
    {
        if (!splitter_ || !videoRenderer_) return VFW_E_NOT_CONNECTED;
        ResumeIfStopped();
        std::unique_lock lock(mutex_);
        if (state_ == RunState::Paused) return S_OK;
        // Read before state_ changes: outside Running NowLocked just returns base_, and the time
        // played since the last reading would be lost.
        if (state_ == RunState::Running) base_ = NowLocked();
        bool start = state_ == RunState::Stopped;
        state_ = RunState::Paused;
        if (start) StartThreadLocked();
        if (sound_) sound_->SetPlaying(false);
        cv_->notify_all();
        return S_OK;
    }
    HRESULT Stop() override
    {
        {
            std::lock_guard lock(mutex_);
            if (state_ == RunState::Running) base_ = NowLocked();
            // What was read ahead and the queued sound go with the threads.
            if (state_ != RunState::Stopped) resume_ = true;
        }
        StopThread();
        // After the join, so that neither thread can queue more sound or start it again.
        if (sound_) sound_->SetPlaying(false);
        return S_OK;
    }

    // IMediaPosition
    HRESULT get_Duration(REFTIME* length) override
    {
        if (!length) return E_POINTER;
        *length = splitter_ && splitter_->fmt_ && splitter_->fmt_->duration > 0
                      ? double(splitter_->fmt_->duration) / AV_TIME_BASE
                      : 0.0;
        return S_OK;
    }
    HRESULT put_CurrentPosition(REFTIME time) override
    {
        if (!splitter_ || !splitter_->fmt_) return VFW_E_NOT_CONNECTED;
        std::unique_lock lock(mutex_);
        // The order of the arguments matters: a negative time gives 0, and so does NaN, since the
        // comparison with it is false and the first argument is kept.
        seekTo_ = std::max(0.0, time);
        seekPending_ = true;
        // Without threads the seek is made here, with the lock released because DoSeek takes it.
        // With threads it is only requested: the call returns at once, and until the streaming
        // thread takes the request up get_CurrentPosition answers by the old clock.
        if (!thread_.Joinable()) {
            lock.unlock();
            DoSeek(false);
        } else {
            cv_->notify_all();
        }
        return S_OK;
    }
    HRESULT get_CurrentPosition(REFTIME* time) override
    {
        if (!time) return E_POINTER;
        std::lock_guard lock(mutex_);
        *time = NowLocked();
        return S_OK;
    }

    // IMediaEvent
    HRESULT GetEvent(long* code, LONG_PTR* p1, LONG_PTR* p2, long timeoutMs) override
    {
        if (!code || !p1 || !p2) return E_POINTER;
        std::unique_lock lock(mutex_);
        // A time-out of zero or less just looks. The condition is tested again on each wake, since
        // the threads use the same condition variable for their own news.
        if (events_.empty() && timeoutMs > 0)
            cv_->wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !events_.empty(); });
        if (events_.empty()) return E_ABORT;
        *code = events_.front();
        *p1 = *p2 = 0;
        events_.pop_front();
        return S_OK;
    }
    HRESULT FreeEventParams(long, LONG_PTR, LONG_PTR) override { return S_OK; }

private:
    using Clock = std::chrono::steady_clock;

    // The media clock: the played sound's position while the sound plays;
    // otherwise (a silent file, before the first sound after a start or seek,
    // after the sound's end) a steady clock carrying on from the last reading.
    double NowLocked()
    {
        // The caller holds mutex_. While stopped or paused the time stands still at base_.
        if (state_ != RunState::Running) return base_;
        Clock::time_point now = Clock::now();
        double heard = 0;
        if (sound_ && sound_->Position(&heard)) {
            base_ = heard;
            runStart_ = now;
            return heard;
        }
        // Each sound reading renews base_ and runStart_, so the switch to the steady clock makes
        // no jump: if the sound was last read at 3.2 s and 0.4 s have passed since, this gives 3.6
        // s.
        return base_ + std::chrono::duration<double>(now - runStart_).count();
    }
    // The caller holds mutex_ and has already set state_. The new threads first need that lock, so
    // they see these flags as set here.
    void StartThreadLocked()
    {
        stop_ = false;
        ended_ = false;
        prerolled_ = false;
        prerollStart_ = Clock::now();
        thread_.Start([this] { Stream(); });
        presenter_.Start([this] { Present(); });
    }
    // The flags change under the lock, so a thread about to wait cannot miss them; the joins come
    // after it is released, since both threads need it to finish. It must not be called from
    // either of them, which would wait for itself. The cleaning up waits for the joins, when no
    // one else uses the queue, and includes a flush request that a seek cut short may have left.
    void StopThread()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
            state_ = RunState::Stopped;
            if (splitter_) splitter_->abort_ = true;
            cv_->notify_all();
        }
        thread_.Join();
        presenter_.Join();
        {
            std::lock_guard lock(mutex_);
            ClearPacketsLocked();
            flushVideo_ = false;
        }
        if (splitter_) splitter_->abort_ = false;
    }
    // To be called with the threads ended, as they use all of this. The renderer's pointer is just
    // cleared: the reference belongs to filters_.
    void DropVideo()
    {
        if (videoDec_) Ff().avcodec_free_context(&videoDec_);
        if (sws_) Ff().sws_freeContext(sws_);
        sws_ = nullptr;
        videoStream_ = -1;
        videoRenderer_ = nullptr;
    }
    void DropAudio()
    {
        if (audioDec_) Ff().avcodec_free_context(&audioDec_);
        if (swr_) Ff().swr_free(&swr_);
        audioStream_ = -1;
        sound_ = nullptr;
    }
    void Teardown()
    {
        // The threads go first, then the decoders, and the filters last, since releasing the
        // splitter may close the file that everything reads from.
        StopThread();
        DropVideo();
        DropAudio();
        for (IBaseFilter* f : filters_) f->Release();
        filters_.clear();
        splitter_ = nullptr;
    }
    HRESULT ConnectVideo(PinBase* out, CBaseVideoRenderer* renderer, RendererPin* in);
    HRESULT ConnectAudio(PinBase* out, SoundRenderer* sound, PinBase* in);
    AVCodecContext* OpenDecoder(int stream);
    void Stream();
    void Present();
    void DoSeek(bool threaded);
    bool Interrupted();
    void DecodeAudio(AVPacket* pkt);
    void ClearPacketsLocked();
    // Waits until the media clock reaches pts; false when stopping or seeking.
    bool WaitFor(double pts);
    void DeliverVideo(AVFrame* frame);
    bool OwnConversion(const AVFrame* frame) const;
    // The media time the last seek went to: earlier pictures and sound are
    // dropped.
    double Floor()
    {
        std::lock_guard lock(mutex_);
        return floor_;
    }
    // Waits until the queued sound has been played; false when stopping or
    // seeking.
    bool WaitSoundPlayed();
    // A graph stopped while it ran goes on, when run again, from where it
    // stopped: the streams start again there, as after a seek.
    void ResumeIfStopped();
    // Converts the frame into rows pitch bytes apart from dst (negative:
    // bottom-up).
    void Convert(const AVFrame* frame, uint8_t* dst, long pitch);
    void Prerolled();
    void DeliverAudio(AVFrame* frame);

    std::atomic<ULONG> refs_{1};
    // Holds one reference for each filter. The three typed pointers below point into this list
    // without a reference of their own.
    std::vector<IBaseFilter*> filters_;
    SplitterFilter* splitter_ = nullptr;
    CBaseVideoRenderer* videoRenderer_ = nullptr;
    SoundRenderer* sound_ = nullptr;
    int videoStream_ = -1, audioStream_ = -1;
    AVCodecContext* videoDec_ = nullptr;
    AVCodecContext* audioDec_ = nullptr;
    SwsContext* sws_ = nullptr;
    SwrContext* swr_ = nullptr;
    AVPixelFormat outFormat_ = AV_PIX_FMT_NONE;
    // outRowBytes_ is what a row of pixels needs, outStride_ the same rounded up to a multiple of
    // 4 for the graph's own buffer. A lent buffer is measured against the first.
    int outWidth_ = 0, outHeight_ = 0, outStride_ = 0, outRowBytes_ = 0;
    std::vector<uint8_t> frameBuffer_;
    std::vector<int16_t> soundBuffer_;

    std::mutex mutex_;
    ProcessOwned<std::condition_variable> cv_;
    OwnThread thread_;     // reads, decodes and converts
    OwnThread presenter_;  // hands each picture over at its time
    std::deque<AVPacket*> videoPackets_;  // null: the end of the file
    // The sum of the sizes of the packets in videoPackets_; the null end mark counts for nothing.
    size_t queuedBytes_ = 0;
    // Set by the streaming thread during a seek and cleared by the presenter once it has flushed
    // its decoder.
    bool flushVideo_ = false;
    RunState state_ = RunState::Stopped;
    bool stop_ = false;
    // The end of the file has been read: the streaming thread sleeps until a seek or a stop.
    bool ended_ = false;
    bool seekPending_ = false;
    // The sound waits for the first picture after a start or a seek, so that
    // both begin together however long the first decode takes; it goes
    // alone after kMaxPreroll (a video stream that gives no picture).
    bool prerolled_ = false;
    Clock::time_point prerollStart_;
    double seekTo_ = 0;
    // Minus infinity drops nothing, so at the start of a file even a picture stamped slightly
    // before 0 is shown.
    double floor_ = -std::numeric_limits<double>::infinity();
    bool resume_ = false;  // stopped while running: run again from base_
    double base_ = 0;  // media time at runStart_
    Clock::time_point runStart_;
    std::deque<long> events_;
};

Graph::Graph()
{
    static std::once_flag forkHandlers;
    // Once a process, because handlers given to pthread_atfork cannot be taken back. Parent and
    // child each unlock their own copy of the locks.
    std::call_once(forkHandlers, [] { pthread_atfork(LockForFork, UnlockAfterFork, UnlockAfterFork); });
    std::lock_guard lock(g_graphsMutex);
    g_graphs.push_back(this);
}

// The caller owns the context returned and frees it; null means no decoder or one that would not
// open.
AVCodecContext* Graph::OpenDecoder(int stream)
{
    AVCodecParameters* par = splitter_->fmt_->streams[stream]->codecpar;
    const AVCodec* codec = Ff().avcodec_find_decoder(par->codec_id);
    if (!codec) return nullptr;
    AVCodecContext* dec = Ff().avcodec_alloc_context3(codec);
    if (!dec) return nullptr;
    // Decoding stays on the calling thread, with no worker threads of libav's own.
    dec->thread_count = 1;
    if (Ff().avcodec_parameters_to_context(dec, par) < 0 || Ff().avcodec_open2(dec, codec, nullptr) < 0) {
        Ff().avcodec_free_context(&dec);
        return nullptr;
    }
    return dec;
}

// Joins the three kinds of pair the graph knows: source to splitter, splitter to picture renderer
// and splitter to sound renderer. The source has to be connected first, since that is what opens
// the file and creates the splitter's output pins. Both filters must already be in this graph.
HRESULT Graph::Connect(IPin* out, IPin* in)
{
    if (!out || !in) return E_POINTER;
    auto* o = dynamic_cast<PinBase*>(out);
    if (!o || o->dir_ != PINDIR_OUTPUT) return VFW_E_CANNOT_CONNECT;
    if (o->connected_) return VFW_E_ALREADY_CONNECTED;
    auto owned = [&](IUnknown* f) { return std::find(filters_.begin(), filters_.end(), f) != filters_.end(); };
    if (!owned(o->owner_)) return VFW_E_NOT_FOUND;
    // Tested before the PinBase cast below, because a renderer's pin is not a PinBase and would be
    // refused there.
    if (auto* rp = dynamic_cast<RendererPin*>(in)) {
        if (!owned(rp->owner_)) return VFW_E_NOT_FOUND;
        return ConnectVideo(o, rp->owner_, rp);
    }
    auto* i = dynamic_cast<PinBase*>(in);
    if (!i || i->dir_ != PINDIR_INPUT || !owned(i->owner_)) return VFW_E_CANNOT_CONNECT;
    if (i->connected_) return VFW_E_ALREADY_CONNECTED;
    if (auto* src = dynamic_cast<SourceFilter*>(o->owner_)) {
        auto* split = dynamic_cast<SplitterFilter*>(i->owner_);
        if (!split) return VFW_E_CANNOT_CONNECT;
        HRESULT hr = split->OpenFile(src->path_);
        if (hr < 0) {
            // Clears the half-opened file, so the same splitter can be connected again to another
            // source.
            split->CloseFile();
            return hr;
        }
        splitter_ = split;
        o->connected_ = i->connected_ = true;
        return S_OK;
    }
    if (auto* snd = dynamic_cast<SoundRenderer*>(i->owner_)) return ConnectAudio(o, snd, i);
    return VFW_E_CANNOT_CONNECT;
}

// Opens the decoder first, then offers the renderer one format after another until it takes one.
// The graph's fields are set only after SetMediaType has succeeded, so a refusal leaves the graph
// as it was and frees the decoder.
HRESULT Graph::ConnectVideo(PinBase* out, CBaseVideoRenderer* renderer, RendererPin* in)
{
    if (in->connected_) return VFW_E_ALREADY_CONNECTED;
    if (out->major_ != MEDIATYPE_Video || out->owner_ != splitter_ || videoDec_) return VFW_E_CANNOT_CONNECT;
    AVCodecContext* dec = OpenDecoder(out->stream_);
    if (!dec) return VFW_E_UNSUPPORTED_STREAM;
    struct Offer {
        GUID subtype;
        AVPixelFormat format;
        int bits;
    };
    const Offer offers[] = {{MEDIASUBTYPE_RGB32, AV_PIX_FMT_BGRA, 32},
                            {MEDIASUBTYPE_RGB24, AV_PIX_FMT_BGR24, 24},
                            {MEDIASUBTYPE_RGB565, AV_PIX_FMT_RGB565LE, 16}};
    AVCodecParameters* par = splitter_->fmt_->streams[out->stream_]->codecpar;
    for (const Offer& offer : offers) {
        VIDEOINFOHEADER vih;
        vih.bmiHeader.biWidth = par->width;
        vih.bmiHeader.biHeight = par->height;  // bottom-up, as RGB frames are
        vih.bmiHeader.biBitCount = WORD(offer.bits);
        // Rows are padded to a multiple of 4 bytes, as Windows bitmaps are. A picture 321 wide at
        // 24 bits needs 963 bytes a row: 963 + 3 = 966, and clearing the two low bits gives 964.
        DWORD stride = (DWORD(par->width) * offer.bits / 8 + 3) & ~3u;
        vih.bmiHeader.biSizeImage = stride * DWORD(par->height);
        vih.rcSource = {0, 0, par->width, par->height};
        vih.rcTarget = vih.rcSource;
        AM_MEDIA_TYPE mt;
        mt.majortype = MEDIATYPE_Video;
        mt.subtype = offer.subtype;
        mt.formattype = FORMAT_VideoInfo;
        mt.lSampleSize = vih.bmiHeader.biSizeImage;
        mt.cbFormat = sizeof vih;
        // Points at a local, valid for the two calls below; a renderer that needs the format later
        // has to copy it.
        mt.pbFormat = reinterpret_cast<BYTE*>(&vih);
        // Compared with S_OK itself, because S_FALSE is a success code that also means no.
        if (renderer->CheckMediaType(&mt) != S_OK) continue;
        // A renderer that accepted a type but fails to set it ends the search; later formats are
        // not tried.
        if (renderer->SetMediaType(&mt) < 0) break;
        videoDec_ = dec;
        videoStream_ = out->stream_;
        videoRenderer_ = renderer;
        outFormat_ = offer.format;
        outWidth_ = par->width;
        outHeight_ = par->height;
        outStride_ = int(stride);
        outRowBytes_ = par->width * offer.bits / 8;
        frameBuffer_.assign(vih.bmiHeader.biSizeImage, 0);
        out->connected_ = in->connected_ = true;
        return S_OK;
    }
    Ff().avcodec_free_context(&dec);
    return VFW_E_NO_ACCEPTABLE_TYPES;
}

HRESULT Graph::ConnectAudio(PinBase* out, SoundRenderer* sound, PinBase* in)
{
    if (out->major_ != MEDIATYPE_Audio || out->owner_ != splitter_ || audioDec_) return VFW_E_CANNOT_CONNECT;
    AVCodecContext* dec = OpenDecoder(out->stream_);
    if (!dec) return VFW_E_UNSUPPORTED_STREAM;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    SwrContext* swr = nullptr;
    // The input side is read from the opened decoder, not from the file's header. The device comes
    // last in the chain, so it is not opened for sound that cannot be converted. A failure at any
    // step undoes all of them.
    if (Ff().swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, kSoundRate, &dec->ch_layout, dec->sample_fmt,
                            dec->sample_rate, 0, nullptr) < 0 ||
        Ff().swr_init(swr) < 0 || !sound->OpenDevice()) {
        Ff().swr_free(&swr);
        Ff().avcodec_free_context(&dec);
        sound->CloseDevice();
        return VFW_E_CANNOT_CONNECT;
    }
    audioDec_ = dec;
    swr_ = swr;
    audioStream_ = out->stream_;
    sound_ = sound;
    out->connected_ = in->connected_ = true;
    return S_OK;
}

// Called by the presenter for each picture. A late picture, with ahead at 0 or below, is let
// through at once and not skipped. At clock 4.0 s, a picture stamped 4.2 s waits and one stamped
// 10.0 s does not, being over 5 s ahead.
bool Graph::WaitFor(double pts)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stop_ || seekPending_) return false;
        if (state_ == RunState::Running) {
            double ahead = pts - NowLocked();
            // A time stamp far ahead of the clock is a damaged one: shown at
            // once, so that a file cannot hold its picture back for ever.
            if (ahead <= 0 || ahead > kMaxWaitAhead || ahead != ahead) return true;
            // Sleeps at most 50 ms before reading the clock again, because the sound may run at a
            // slightly different pace from the steady clock that times this wait.
            cv_->wait_for(lock, std::chrono::duration<double>(std::min(ahead, 0.05)));
        } else {
            // Paused, no amount of waiting brings the picture nearer, so it sleeps until Run, a
            // seek or a stop notifies.
            cv_->wait(lock);
        }
    }
}

void Graph::DeliverVideo(AVFrame* frame)
{
    if (frame->width <= 0 || frame->height <= 0 || frame->width > kMaxSide || frame->height > kMaxSide) return;
    double pts = 0;
    int64_t ts = frame->best_effort_timestamp;
    // Time stamps count in the stream's own time base. With a base of 1/90000, a stamp of 90000 is
    // 1.0 s; in a file that starts at 0.5 s the line after next makes that 0.5 s of media time.
    if (ts != AV_NOPTS_VALUE) pts = double(ts) * av_q2d(splitter_->fmt_->streams[videoStream_]->time_base);
    // Media time 0 is the file's start (an MPEG program stream starts late).
    if (splitter_->fmt_->start_time != AV_NOPTS_VALUE) pts -= double(splitter_->fmt_->start_time) / AV_TIME_BASE;
    // The pictures between the key picture and the place sought are decoded
    // only; the one being shown when the graph stopped is not shown again.
    if (pts < Floor()) return;
    // Waits before borrowing memory, so a loan is not held while the clock runs: once taken below,
    // it ends within this call.
    if (!WaitFor(pts)) return;
    if (!OwnConversion(frame)) {
        // Keeps the converter while sizes and formats stay the same and replaces it when they
        // change, as when a stream changes its picture size midway. The output size stays the one
        // agreed on connection.
        sws_ = Ff().sws_getCachedContext(sws_, frame->width, frame->height, AVPixelFormat(frame->format), outWidth_,
                                    outHeight_, outFormat_, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!sws_) return;
    }
    BYTE* lent = nullptr;
    long pitch = 0;
    if (videoRenderer_->LendPictureBuffer(&lent, &pitch)) {
        // A pitch too short for a row, or above 1 MiB, is not used: the loan is given back and the
        // picture goes through the graph's own buffer.
        if (lent && pitch >= outRowBytes_ && pitch <= (1L << 20)) {
            Convert(frame, lent, pitch);
            FrameSample sample(lent, pitch * outHeight_);
            videoRenderer_->DoRenderSample(&sample);
            Prerolled();
            return;
        }
        videoRenderer_->ReturnPictureBuffer();
    }
    // Bottom-up: the picture's top row is the buffer's last.
    Convert(frame, frameBuffer_.data() + size_t(outStride_) * size_t(outHeight_ - 1), -outStride_);
    FrameSample sample(frameBuffer_.data(), long(frameBuffer_.size()));
    videoRenderer_->DoRenderSample(&sample);
    Prerolled();
}

// Pictures the decoders give in 4:2:0 go to RGB32 through our own converter
// when no scaling is asked; all else through libswscale.
bool Graph::OwnConversion(const AVFrame* frame) const
{
    // DeliverVideo and Convert both ask this and must get the same answer: sws_ is prepared only
    // when it is false.
    return outFormat_ == AV_PIX_FMT_BGRA && frame->width == outWidth_ && frame->height == outHeight_ &&
           (frame->format == AV_PIX_FMT_YUV420P || frame->format == AV_PIX_FMT_YUVJ420P);
}

void Graph::Convert(const AVFrame* frame, uint8_t* dst, long pitch)
{
    if (OwnConversion(frame)) {
        // Full range is marked in two ways, by the older YUVJ pixel format or by the frame's
        // colour range; either will do.
        bool full = frame->format == AV_PIX_FMT_YUVJ420P || frame->color_range == AVCOL_RANGE_JPEG;
        video::Yuv420ToBgra(video::YuvPicture::Of(frame->data, frame->linesize, frame->width, frame->height,
                                                  full ? video::YuvRange::Full : video::YuvRange::Limited),
                            dst, pitch);
        return;
    }
    // libswscale takes four planes; packed RGB fills the first. A negative stride makes it write
    // upwards from the last row.
    uint8_t* planes[4] = {dst, nullptr, nullptr, nullptr};
    int strides[4] = {int(pitch), 0, 0, 0};
    Ff().sws_scale(sws_, frame->data, frame->linesize, 0, frame->height, planes, strides);
}

// Marks the start of playing, the first time after a start or seek. It is called after a delivered
// picture, at the end of the pictures, and by DeliverAudio when no picture comes in time. If the
// graph is paused then, Run starts the sound later.
void Graph::Prerolled()
{
    std::lock_guard lock(mutex_);
    if (prerolled_) return;
    prerolled_ = true;
    if (state_ != RunState::Running) return;
    // The sound starts with the first picture: the steady clock has run
    // meanwhile, so it takes the picture's time back.
    if (sound_) sound_->SetPlaying(true);
}

// Lets both threads throw away frames that still come out of a decoder once a stop or a seek has
// been asked for.
bool Graph::Interrupted()
{
    std::lock_guard lock(mutex_);
    return stop_ || seekPending_ || flushVideo_;
}

// The presenter owns the video decoder while the threads run: a seek only
// asks it to flush, so the decoder is never touched from two threads.
void Graph::Present()
{
    AVFrame* frame = Ff().av_frame_alloc();
    for (;;) {
        AVPacket* pkt = nullptr;
        {
            std::unique_lock lock(mutex_);
            cv_->wait(lock, [&] { return stop_ || flushVideo_ || !videoPackets_.empty(); });
            if (stop_) break;
            // DoSeek has emptied the queue before asking, so nothing from the old place follows
            // the flush. It waits for the flag to drop, hence the notification.
            if (flushVideo_) {
                Ff().avcodec_flush_buffers(videoDec_);
                flushVideo_ = false;
                cv_->notify_all();
                continue;
            }
            pkt = videoPackets_.front();
            videoPackets_.pop_front();
            if (pkt) queuedBytes_ -= size_t(pkt->size);
            // The reader may be waiting for room in the queue.
            cv_->notify_all();
        }
        // A null packet marks the end of the file: drain the decoder.
        bool end = !pkt;
        // Pictures are taken out after a null packet even if sending it reports an error. A
        // damaged packet that the decoder refuses is just skipped.
        if (Ff().avcodec_send_packet(videoDec_, pkt) >= 0 || end) {
            while (Ff().avcodec_receive_frame(videoDec_, frame) == 0) {
                if (!Interrupted()) DeliverVideo(frame);
                Ff().av_frame_unref(frame);
            }
        }
        Ff().av_packet_free(&pkt);
        if (end) {
            Prerolled();
            // The file has ended when its sound has been heard too: all of
            // it is queued before the end of the pictures is.
            if (!WaitSoundPlayed()) continue;
            std::lock_guard lock(mutex_);
            // Looked at again under the lock, since a seek may have come after the sound ran out,
            // and the end of the old place must not be reported then.
            if (!stop_ && !seekPending_ && !flushVideo_) {
                events_.push_back(EC_COMPLETE);
                cv_->notify_all();
            }
        }
    }
    Ff().av_frame_free(&frame);
}

// Acts only after a Stop that ended a run or a pause. A seek made while stopped clears resume_, so
// the place the caller chose wins over the one where the graph stopped.
void Graph::ResumeIfStopped()
{
    {
        std::lock_guard lock(mutex_);
        if (state_ != RunState::Stopped || !resume_) return;
        seekTo_ = base_;
        seekPending_ = true;
    }
    DoSeek(false);
}

bool Graph::WaitSoundPlayed()
{
    if (!sound_) return true;
    // The number of buffers still queued serves as the sign of life: each time it falls, the stall
    // time starts again. It is polled every 5 ms, as the device does not notify cv_.
    int left = sound_->QueuedBuffers();
    Clock::time_point progress = Clock::now();
    while (left > 0) {
        {
            std::unique_lock lock(mutex_);
            if (stop_ || seekPending_ || flushVideo_) return false;
            // Paused, the sound waits with the graph.
            if (state_ != RunState::Running || !prerolled_) progress = Clock::now();
            else if (Clock::now() - progress > kMaxSoundStall) return true;
            cv_->wait_for(lock, std::chrono::milliseconds(5));
        }
        int now = sound_->QueuedBuffers();
        if (now < left) progress = Clock::now();
        left = now;
    }
    return true;
}

void Graph::DeliverAudio(AVFrame* frame)
{
    // An upper bound, counting what the resampler still holds; the buffer takes twice as many
    // values for the two channels.
    int max = Ff().swr_get_out_samples(swr_, frame->nb_samples);
    if (max <= 0) return;
    // The resampler holds back a few samples, which come out before this
    // frame's own.
    int64_t held = Ff().swr_get_delay(swr_, kSoundRate);
    soundBuffer_.resize(size_t(max) * 2);
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(soundBuffer_.data())};
    int n = Ff().swr_convert(swr_, out, max, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    if (n <= 0) return;
    double pts = 0;
    int64_t ts = frame->best_effort_timestamp;
    if (ts != AV_NOPTS_VALUE) pts = double(ts) * av_q2d(splitter_->fmt_->streams[audioStream_]->time_base);
    if (splitter_->fmt_->start_time != AV_NOPTS_VALUE) pts -= double(splitter_->fmt_->start_time) / AV_TIME_BASE;
    // The output begins with the samples held from before, so it starts earlier than the frame's
    // stamp: 441 held samples move it back by 10 ms.
    pts -= double(held) / kSoundRate;
    if (pts != pts) pts = 0;
    // After a seek the sound begins at the place sought, not at the key
    // picture before it.
    const int16_t* samples = soundBuffer_.data();
    double from = Floor();
    if (pts < from) {
        // With the sought place at 10.0 s and a block of 1152 frames starting at 9.99 s, skip is
        // 441: the pointer moves on by 882 values, 711 frames remain and they start at 10.0 s. A
        // block that ends before the place is dropped whole.
        int64_t skip = std::llround((from - pts) * kSoundRate);
        if (skip >= n) return;
        samples += skip * 2;
        n -= int(skip);
        pts = from;
    }
    int queued = sound_->Queue(samples, n, pts);
    // Keep the queue bounded: wait while the device is far ahead.
    while (queued > kMaxQueuedBuffers) {
        std::unique_lock lock(mutex_);
        if (stop_ || seekPending_) return;
        // Before the first picture the sound is not playing and this queue cannot drain, while the
        // packets that would give that picture may still be unread. After kMaxPreroll the sound
        // goes ahead alone, which frees the loop.
        if (!prerolled_ && Clock::now() - prerollStart_ > kMaxPreroll) {
            lock.unlock();
            Prerolled();
            continue;
        }
        cv_->wait_for(lock, std::chrono::milliseconds(5));
        lock.unlock();
        queued = sound_->QueuedBuffers();
    }
}

// Runs on the streaming thread. One packet may hold several frames, so it receives until there are
// no more. A null packet drains the decoder at the end of the file, and an error from sending it
// does not stop the draining.
void Graph::DecodeAudio(AVPacket* pkt)
{
    if (Ff().avcodec_send_packet(audioDec_, pkt) < 0 && pkt) return;
    AVFrame* frame = Ff().av_frame_alloc();
    while (Ff().avcodec_receive_frame(audioDec_, frame) == 0) {
        if (!Interrupted()) DeliverAudio(frame);
        Ff().av_frame_unref(frame);
    }
    Ff().av_frame_free(&frame);
}

void Graph::ClearPacketsLocked()
{
    // Taken by reference, since av_packet_free sets the pointer to null; it also accepts the null
    // end mark.
    for (AVPacket*& p : videoPackets_) Ff().av_packet_free(&p);
    videoPackets_.clear();
    queuedBytes_ = 0;
}

// Moves everything to seekTo_: sound, clock, file and decoders. The streaming thread calls it with
// threaded true; callers on other threads pass false, and only while no threads run. mutex_ must
// be free on entry.
void Graph::DoSeek(bool threaded)
{
    double to;
    // The sound goes first, so that the clock cannot be read from the old
    // sound once it stands at the new place.
    if (sound_) {
        sound_->SetPlaying(false);
        sound_->Flush();
    }
    {
        std::lock_guard lock(mutex_);
        to = seekTo_;
        base_ = to;
        floor_ = to > 0 ? to : -std::numeric_limits<double>::infinity();
        resume_ = false;
        runStart_ = Clock::now();
        prerolled_ = false;
        prerollStart_ = runStart_;
        ended_ = false;
        // In the same locked step as the new clock, so the presenter cannot take an old packet and
        // time it by the new position.
        ClearPacketsLocked();
    }
    int64_t start = splitter_->fmt_->start_time != AV_NOPTS_VALUE ? splitter_->fmt_->start_time : 0;
    // With stream -1 the target is in AV_TIME_BASE units and includes the file's start: 12.5 s in
    // a file that starts at 0.5 s becomes 13,000,000. The backward flag picks a key picture at or
    // before it; floor_ then drops what lies between.
    Ff().av_seek_frame(splitter_->fmt_, -1, start + int64_t(to * AV_TIME_BASE), AVSEEK_FLAG_BACKWARD);
    if (audioDec_) Ff().avcodec_flush_buffers(audioDec_);
    // Initialising the resampler again discards the samples it held from the old place.
    if (swr_) Ff().swr_init(swr_);
    std::unique_lock lock(mutex_);
    if (threaded) {
        flushVideo_ = true;
        cv_->notify_all();
        // The presenter flushes the video decoder at its next turn. stop_ ends the wait too,
        // because a stopping presenter leaves its loop without flushing.
        cv_->wait(lock, [&] { return stop_ || !flushVideo_; });
    } else if (videoDec_) {
        Ff().avcodec_flush_buffers(videoDec_);
    }
    // Cleared last: while it is set, WaitFor and Interrupted turn away frames decoded from the old
    // place.
    seekPending_ = false;
    cv_->notify_all();
}

// The reading loop. It leaves only by stop_: at the end of the file it stays in the wait above,
// ready for a seek.
void Graph::Stream()
{
    AVPacket* pkt = Ff().av_packet_alloc();
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            // Reading runs ahead of the pictures by a bounded amount of
            // compressed data, enough to reach the sound that a file stores
            // after them.
            cv_->wait(lock, [&] { return stop_ || seekPending_ || (!ended_ && queuedBytes_ < kMaxQueuedBytes); });
            if (stop_) break;
        }
        if (Interrupted()) {
            bool seek;
            {
                std::lock_guard lock(mutex_);
                seek = seekPending_;
            }
            if (seek) DoSeek(true);
            // Back to the wait, since the seek may have ended because of a stop.
            continue;
        }
        int rc = Ff().av_read_frame(splitter_->fmt_, pkt);
        if (rc == AVERROR(EAGAIN)) continue;
        // A read error is treated as the end of the file. The sound is drained first and the null
        // packet queued afterwards, so when the presenter meets the mark all the sound is already
        // in the renderer.
        if (rc < 0) {
            if (audioDec_) DecodeAudio(nullptr);
            std::lock_guard lock(mutex_);
            // Draining may have been cut short by a seek or a stop; an end mark from the old place
            // must not enter the queue then.
            if (stop_ || seekPending_) continue;
            ended_ = true;
            videoPackets_.push_back(nullptr);
            cv_->notify_all();
            continue;
        }
        if (pkt->stream_index == videoStream_ && videoDec_) {
            std::lock_guard lock(mutex_);
            queuedBytes_ += size_t(pkt->size);
            // The queue gets a packet of its own, as pkt is emptied below and used for the next
            // read. The presenter frees the copy.
            videoPackets_.push_back(Ff().av_packet_clone(pkt));
            cv_->notify_all();
        } else if (pkt->stream_index == audioStream_ && audioDec_) {
            DecodeAudio(pkt);
        }
        // Also needed for packets of streams nobody connected, which are just passed over.
        Ff().av_packet_unref(pkt);
    }
    Ff().av_packet_free(&pkt);
}

}  // namespace video_detail

using namespace video_detail;

HRESULT CoCreateVideoInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object)
{
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    // These classes live in the program itself, so a context without an in-process bit finds none.
    if (!(context & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER))) return REGDB_E_CLASSNOTREG;
    // Every class here runs on FFmpeg: without it none is made, as a class
    // whose library is missing, and the caller goes on without the video.
    std::string whyNot;
    if (!LoadFfmpeg(&whyNot)) {
        static std::once_flag said;
        std::call_once(said, [&] {
            OutputDebugStringA(("Video: FFmpeg could not be loaded, no video plays (" + whyNot + ")\n").c_str());
        });
        return CO_E_DLLNOTFOUND;
    }
    IUnknown* made = nullptr;
    if (clsid == CLSID_FilterGraph) made = static_cast<IGraphBuilder*>(new Graph);
    else if (clsid == CLSID_MPEG1Splitter) made = static_cast<IBaseFilter*>(new SplitterFilter(SplitKind::Mpeg));
    else if (clsid == CLSID_AviSplitter) made = static_cast<IBaseFilter*>(new SplitterFilter(SplitKind::Avi));
    else if (clsid == CLSID_DSoundRender) made = static_cast<IBaseFilter*>(new SoundRenderer);
    else return REGDB_E_CLASSNOTREG;
    // On success this adds the caller's reference and the Release drops the one from creation,
    // leaving a count of 1. If the class lacks the interface, that Release destroys the object.
    HRESULT hr = made->QueryInterface(iid, object);
    made->Release();
    return hr;
}

void SetVideoSoundDevice(std::string name)
{
    // Takes effect the next time a sound renderer is connected.
    std::lock_guard lock(g_soundMutex);
    g_soundDevice = std::move(name);
}

bool VideoLoopbackRender(int16_t* out, int frames)
{
    SoundRenderer* r;
    {
        std::lock_guard lock(g_soundMutex);
        r = g_loopback;
    }
    return r && r->Render(out, frames);
}

CBaseVideoRenderer::CBaseVideoRenderer(REFCLSID clsid, const char*, IUnknown*, HRESULT* result)
    : clsid_(clsid), pin_(new RendererPin(this))
{
    // Construction cannot fail here, so the result is S_OK. The new renderer holds one reference,
    // its creator's.
    if (result) *result = S_OK;
}

// The pin has no life apart from the renderer: a reference to it is one to the renderer, so none
// is left when this runs.
CBaseVideoRenderer::~CBaseVideoRenderer() { delete pin_; }

HRESULT CBaseVideoRenderer::QueryInterface(REFIID iid, void** object)
{
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IBaseFilter) {
        *object = static_cast<IBaseFilter*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}
ULONG CBaseVideoRenderer::AddRef() { return ++refs_; }
ULONG CBaseVideoRenderer::Release()
{
    ULONG r = --refs_;
    if (r == 0) delete this;
    return r;
}
std::vector<IPin*> CBaseVideoRenderer::EnumPins()
{
    // Counts on the renderer through the pin, for the pointer handed out.
    pin_->AddRef();
    return {pin_};
}
