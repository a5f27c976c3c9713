#include "video/DShow.h"

#include "CorvaneBuildPaths.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

namespace {

const std::string kData = CORVANE_VIDEO_TEST_DATA;
constexpr CLSID kTestRenderer = {0x1, 0x2, 0x3, {4, 5, 6, 7, 8, 9, 10, 11}};

// A renderer that takes one subtype and keeps the last frame.
class Recorder : public CBaseVideoRenderer {
public:
    explicit Recorder(GUID subtype) : CBaseVideoRenderer(kTestRenderer, nullptr, nullptr, &created), subtype_(subtype)
    {
    }
    HRESULT CheckMediaType(const CMediaType* t) override
    {
        offered.push_back(t->subtype);
        if (t->formattype != FORMAT_VideoInfo) return E_INVALIDARG;
        return t->majortype == MEDIATYPE_Video && t->subtype == subtype_ ? S_OK : E_FAIL;
    }
    HRESULT SetMediaType(const CMediaType* t) override
    {
        header = reinterpret_cast<const VIDEOINFOHEADER*>(t->pbFormat)->bmiHeader;
        return S_OK;
    }
    HRESULT DoRenderSample(IMediaSample* s) override
    {
        BYTE* p = nullptr;
        s->GetPointer(&p);
        std::lock_guard lock(mutex);
        last.assign(p, p + s->GetActualDataLength());
        ++frames;
        return S_OK;
    }
    int Frames()
    {
        std::lock_guard lock(mutex);
        return frames;
    }
    HRESULT created = E_FAIL;
    std::vector<GUID> offered;
    VIDEO_BITMAPINFOHEADER header;
    std::mutex mutex;
    std::vector<BYTE> last;
    int frames = 0;

private:
    GUID subtype_;
};

IPin* FirstPin(IBaseFilter* f, PIN_DIRECTION dir, const GUID* major = nullptr)
{
    IPin* found = nullptr;
    for (IPin* p : f->EnumPins()) {
        PIN_DIRECTION d;
        p->QueryDirection(&d);
        bool ok = d == dir && !found;
        if (ok && major) {
            ok = false;
            for (const AM_MEDIA_TYPE& t : p->OfferedTypes()) ok = ok || t.majortype == *major;
        }
        if (ok) found = p;
        else p->Release();
    }
    return found;
}

template <class T>
T* Create(REFCLSID clsid, REFIID iid)
{
    void* p = nullptr;
    EXPECT_EQ(CoCreateVideoInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, &p), S_OK);
    return static_cast<T*>(p);
}

// A graph built up to the splitter, the way the player builds it.
struct Built {
    IGraphBuilder* graph = nullptr;
    IBaseFilter* source = nullptr;
    IBaseFilter* splitter = nullptr;
    IPin* video = nullptr;
    IPin* audio = nullptr;
    HRESULT split = E_FAIL;

    Built(const std::string& file, REFCLSID splitterId)
    {
        graph = Create<IGraphBuilder>(CLSID_FilterGraph, IID_IGraphBuilder);
        std::u16string name(file.begin(), file.end());
        if (graph->AddSourceFilter(name.c_str(), u"HV SOURCE", &source) != S_OK) return;
        splitter = Create<IBaseFilter>(splitterId, IID_IBaseFilter);
        graph->AddFilter(splitter, u"HV SPLITTER");
        IPin* out = FirstPin(source, PINDIR_OUTPUT);
        IPin* in = FirstPin(splitter, PINDIR_INPUT);
        split = graph->Connect(out, in);
        out->Release();
        in->Release();
        video = FirstPin(splitter, PINDIR_OUTPUT, &MEDIATYPE_Video);
        audio = FirstPin(splitter, PINDIR_OUTPUT, &MEDIATYPE_Audio);
    }
    ~Built()
    {
        if (control) control->Stop();
        for (IUnknown* u : {static_cast<IUnknown*>(control), static_cast<IUnknown*>(events),
                            static_cast<IUnknown*>(position), static_cast<IUnknown*>(video), static_cast<IUnknown*>(audio),
                            static_cast<IUnknown*>(splitter), static_cast<IUnknown*>(source),
                            static_cast<IUnknown*>(graph)})
            if (u) u->Release();
    }
    template <class T>
    T* Query(REFIID iid)
    {
        void* p = nullptr;
        graph->QueryInterface(iid, &p);
        return static_cast<T*>(p);
    }
    // The graph's control, event and position interfaces, held (and the
    // graph stopped) until the graph goes.
    IMediaControl* control = nullptr;
    IMediaEvent* events = nullptr;
    IMediaPosition* position = nullptr;
    void QueryControls()
    {
        control = Query<IMediaControl>(IID_IMediaControl);
        events = Query<IMediaEvent>(IID_IMediaEvent);
        position = Query<IMediaPosition>(IID_IMediaPosition);
    }
};

bool WaitComplete(IMediaEvent* ev, int ms)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        long code;
        LONG_PTR a, b;
        if (ev->GetEvent(&code, &a, &b, 20) == S_OK && code == EC_COMPLETE) return true;
    }
    return false;
}

struct SplitCase {
    const char* file;
    bool mpegSplitter;
    bool opens;
    bool video;
    bool audio;
};

class SplitterTable : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitterTable, OpensOnlyItsContainerAndOffersWhitelistedStreams)
{
    const SplitCase& c = GetParam();
    Built b(kData + "/" + c.file, c.mpegSplitter ? CLSID_MPEG1Splitter : CLSID_AviSplitter);
    ASSERT_NE(b.source, nullptr);
    EXPECT_EQ(b.split >= 0, c.opens);
    EXPECT_EQ(b.video != nullptr, c.video);
    EXPECT_EQ(b.audio != nullptr, c.audio);
}

INSTANTIATE_TEST_SUITE_P(Files, SplitterTable,
                         ::testing::Values(SplitCase{"tone.mpg", true, true, true, true},
                                           SplitCase{"tone.avi", false, true, true, true},
                                           SplitCase{"silent.avi", false, true, true, false},
                                           SplitCase{"raw.avi", false, true, true, false},
                                           SplitCase{"tone.avi", true, false, false, false},
                                           SplitCase{"tone.mpg", false, false, false, false},
                                           SplitCase{"matroska.avi", false, false, false, false},
                                           // A decoder outside the list: no video pin.
                                           SplitCase{"msmpeg4.avi", false, true, false, false}));

TEST(VideoGraph, MissingFileHasNoSource)
{
    auto* g = Create<IGraphBuilder>(CLSID_FilterGraph, IID_IGraphBuilder);
    IBaseFilter* src = reinterpret_cast<IBaseFilter*>(1);
    EXPECT_EQ(g->AddSourceFilter(u"/nonexistent/none.avi", u"HV SOURCE", &src), VFW_E_NOT_FOUND);
    EXPECT_EQ(src, nullptr);
    g->Release();
}

TEST(VideoGraph, UnknownClassAndAggregationRefused)
{
    void* p = nullptr;
    EXPECT_EQ(CoCreateVideoInstance(kTestRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p),
              REGDB_E_CLASSNOTREG);
    auto* g = Create<IGraphBuilder>(CLSID_FilterGraph, IID_IGraphBuilder);
    EXPECT_EQ(CoCreateVideoInstance(CLSID_FilterGraph, g, CLSCTX_INPROC_SERVER, IID_IUnknown, &p),
              CLASS_E_NOAGGREGATION);
    g->Release();
}

// A raw picture declared wider than 4096 in an otherwise good AVI: its stream
// gets no pin.
TEST(VideoGraph, OversizedPictureRefused)
{
    std::ifstream in(kData + "/raw.avi", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    // The stream format chunk holds the bitmap header; biWidth follows biSize.
    auto at = std::search(bytes.begin(), bytes.end(), "strf", "strf" + 4);
    ASSERT_NE(at, bytes.end());
    int32_t width = 4097;
    std::memcpy(&*(at + 12), &width, 4);
    testsupport::TempFolder tmp("video");
    std::string path = tmp.path + "/wide.avi";
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    Built b(path, CLSID_AviSplitter);
    EXPECT_EQ(b.video, nullptr);
}

struct SubtypeCase {
    GUID subtype;
    int bits;
};

// Red, green and blue of the pixel at p, in 8-bit steps.
std::array<int, 3> Rgb(const BYTE* p, int bits)
{
    if (bits == 16) {
        int v = p[0] | p[1] << 8;
        return {(v >> 11) << 3, ((v >> 5) & 63) << 2, (v & 31) << 3};
    }
    return {p[2], p[1], p[0]};
}

class SubtypeTable : public ::testing::TestWithParam<SubtypeCase> {};

TEST_P(SubtypeTable, ConverterDeliversTheAcceptedLayout)
{
    const SubtypeCase& c = GetParam();
    Built b(kData + "/silent.avi", CLSID_AviSplitter);
    ASSERT_NE(b.video, nullptr);
    auto* r = new Recorder(c.subtype);
    ASSERT_EQ(b.graph->AddFilter(r, u"HV TEXTURERENDERER"), S_OK);
    IPin* in = FirstPin(r, PINDIR_INPUT);
    ASSERT_EQ(b.graph->Connect(b.video, in), S_OK);
    in->Release();
    EXPECT_EQ(r->header.biBitCount, c.bits);
    EXPECT_EQ(r->header.biWidth, 64);
    EXPECT_EQ(r->header.biHeight, 48);
    int stride = (64 * c.bits / 8 + 3) & ~3;
    EXPECT_EQ(r->header.biSizeImage, uint32_t(stride * 48));
    EXPECT_EQ(r->offered.front(), MEDIASUBTYPE_RGB32);  // offered first

    auto* control = b.Query<IMediaControl>(IID_IMediaControl);
    auto* events = b.Query<IMediaEvent>(IID_IMediaEvent);
    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_TRUE(WaitComplete(events, 5000));
    EXPECT_GE(r->Frames(), 9);  // 10 frames at 10 a second
    EXPECT_LE(r->Frames(), 10);
    {
        std::lock_guard lock(r->mutex);
        ASSERT_EQ(r->last.size(), size_t(stride * 48));
        // The flat colour 0x204080, after YUV and back.
        std::array<int, 3> rgb = Rgb(&r->last[size_t(stride * 24 + 32 * c.bits / 8)], c.bits);
        EXPECT_NEAR(rgb[0], 0x20, 10);
        EXPECT_NEAR(rgb[1], 0x40, 10);
        EXPECT_NEAR(rgb[2], 0x80, 10);
    }
    control->Stop();
    control->Release();
    events->Release();
    r->Release();
}

INSTANTIATE_TEST_SUITE_P(Layouts, SubtypeTable,
                         ::testing::Values(SubtypeCase{MEDIASUBTYPE_RGB32, 32}, SubtypeCase{MEDIASUBTYPE_RGB24, 24},
                                           SubtypeCase{MEDIASUBTYPE_RGB565, 16}));

// The silent file (10 pictures at 10 a second) into a recorder.
// The threads of this process: a stopped graph has none of its own left, so
// nothing can come from it later, however long a loaded machine waits.
size_t ThreadCount()
{
    size_t n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

struct SilentGraph : Built {
    Recorder* recorder = new Recorder(MEDIASUBTYPE_RGB32);

    SilentGraph() : Built(kData + "/silent.avi", CLSID_AviSplitter)
    {
        graph->AddFilter(recorder, u"HV TEXTURERENDERER");
        IPin* in = FirstPin(recorder, PINDIR_INPUT);
        EXPECT_EQ(graph->Connect(video, in), S_OK);
        in->Release();
        QueryControls();
    }
    ~SilentGraph() { recorder->Release(); }
};

TEST(VideoGraph, RewindAfterTheEndPlaysAgain)
{
    SilentGraph g;
    g.control->Run();
    ASSERT_TRUE(WaitComplete(g.events, 5000));
    int first = g.recorder->Frames();
    g.control->Stop();
    EXPECT_EQ(g.position->put_CurrentPosition(0.0), S_OK);
    g.control->Run();
    ASSERT_TRUE(WaitComplete(g.events, 5000));
    EXPECT_EQ(g.recorder->Frames(), 2 * first);
}

TEST(VideoGraph, SeekWhilePausedThenRun)
{
    SilentGraph g;
    g.control->Run();
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (g.recorder->Frames() < 3 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_GE(g.recorder->Frames(), 3);
    g.control->Pause();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The streaming threads wait while paused: the seek must not hang them.
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(g.position->put_CurrentPosition(0.0), S_OK);
    g.control->Run();
    ASSERT_TRUE(WaitComplete(g.events, 5000));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_NEAR(seconds, 1.0, 0.3);  // the whole second again
}

// Goertzel power of one frequency in a block of mono samples.
double Power(const std::vector<double>& x, double freq, double rate)
{
    double w = 2 * M_PI * freq / rate, c = 2 * std::cos(w), s1 = 0, s2 = 0;
    for (double v : x) {
        double s = v + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return (s1 * s1 + s2 * s2 - c * s1 * s2) / double(x.size() * x.size());
}

TEST(VideoGraph, SoundHeardThroughLoopback)
{
    SetVideoSoundDevice("loopback");
    Built b(kData + "/tone.mpg", CLSID_MPEG1Splitter);
    ASSERT_NE(b.audio, nullptr);
    auto* r = new Recorder(MEDIASUBTYPE_RGB32);
    b.graph->AddFilter(r, u"HV TEXTURERENDERER");
    auto* snd = Create<IBaseFilter>(CLSID_DSoundRender, IID_IBaseFilter);
    b.graph->AddFilter(snd, u"HV DSOUNDRENDERER");
    IPin* vin = FirstPin(r, PINDIR_INPUT);
    IPin* ain = FirstPin(snd, PINDIR_INPUT);
    ASSERT_EQ(b.graph->Connect(b.video, vin), S_OK);
    ASSERT_EQ(b.graph->Connect(b.audio, ain), S_OK);
    auto* control = b.Query<IMediaControl>(IID_IMediaControl);
    control->Run();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::vector<int16_t> mix(2 * 8192);
    ASSERT_TRUE(VideoLoopbackRender(mix.data(), 8192));
    std::vector<double> left;
    for (size_t i = 0; i < mix.size(); i += 2) left.push_back(mix[i] / 32768.0);
    double tone = Power(left, 1000, 44100), off = Power(left, 1500, 44100);
    EXPECT_GT(tone, 1e-3);
    EXPECT_GT(tone, 100 * off);
    control->Stop();
    control->Release();
    for (IUnknown* u : {static_cast<IUnknown*>(vin), static_cast<IUnknown*>(ain), static_cast<IUnknown*>(snd),
                        static_cast<IUnknown*>(r)})
        u->Release();
    SetVideoSoundDevice("");
}

// Keeps the intro's first picture, upright and unpadded; with lend, it lends
// the graph a padded top-down buffer of its own, its margins marked.
class FirstPicture : public CBaseVideoRenderer {
public:
    static constexpr int kW = 640, kH = 480, kPitch = kW * 4 + 96;
    explicit FirstPicture(bool lend) : CBaseVideoRenderer(kTestRenderer, nullptr, nullptr, nullptr), lend_(lend)
    {
        buffer.assign(size_t(kPitch) * kH, 0xCD);
    }
    HRESULT CheckMediaType(const CMediaType* t) override
    {
        return t->majortype == MEDIATYPE_Video && t->subtype == MEDIASUBTYPE_RGB32 ? S_OK : E_FAIL;
    }
    HRESULT SetMediaType(const CMediaType*) override { return S_OK; }
    bool LendPictureBuffer(BYTE** bits, long* pitch) override
    {
        if (!lend_) return false;
        EXPECT_FALSE(lent_);
        lent_ = true;
        *bits = buffer.data();
        *pitch = kPitch;
        return true;
    }
    void ReturnPictureBuffer() override { lent_ = false; }
    HRESULT DoRenderSample(IMediaSample* s) override
    {
        BYTE* p = nullptr;
        s->GetPointer(&p);
        std::lock_guard lock(mutex);
        if (lend_) {
            EXPECT_TRUE(lent_);
            EXPECT_EQ(p, buffer.data());
            EXPECT_EQ(s->GetActualDataLength(), long(kPitch) * kH);
            lent_ = false;
        }
        if (!picture.empty()) return S_OK;
        for (int y = 0; y < kH; ++y) {
            // Lent memory is top-down; the graph's own buffer bottom-up.
            const BYTE* row = lend_ ? p + size_t(y) * kPitch : p + size_t(kH - 1 - y) * kW * 4;
            picture.insert(picture.end(), row, row + kW * 4);
            if (lend_) margins.insert(margins.end(), row + kW * 4, row + kPitch);
        }
        return S_OK;
    }
    bool Has()
    {
        std::lock_guard lock(mutex);
        return !picture.empty();
    }
    std::mutex mutex;
    std::vector<BYTE> buffer, picture, margins;

private:
    bool lend_;
    bool lent_ = false;
};

std::vector<BYTE> FirstPictureOfIntro(bool lend, std::vector<BYTE>* margins)
{
    Built b(std::string(CORVANE_VIDEO_SHELL_DATA) + "/intro.avi", CLSID_AviSplitter);
    EXPECT_NE(b.video, nullptr);
    if (!b.video) return {};
    auto* r = new FirstPicture(lend);
    b.graph->AddFilter(r, u"HV TEXTURERENDERER");
    IPin* in = FirstPin(r, PINDIR_INPUT);
    EXPECT_EQ(b.graph->Connect(b.video, in), S_OK);
    in->Release();
    auto* control = b.Query<IMediaControl>(IID_IMediaControl);
    control->Run();
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!r->Has() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    control->Stop();
    control->Release();
    std::vector<BYTE> picture;
    {
        std::lock_guard lock(r->mutex);
        picture = r->picture;
        if (margins) *margins = r->margins;
    }
    r->Release();
    return picture;
}

// Converted straight into a renderer's lent memory, a picture comes out as
// through the graph's own buffer, upright, and the rows' padding is left alone.
TEST(VideoGraph, LentMemoryGetsThePictureUpright)
{
    std::vector<BYTE> margins;
    std::vector<BYTE> lent = FirstPictureOfIntro(true, &margins);
    std::vector<BYTE> copied = FirstPictureOfIntro(false, nullptr);
    ASSERT_EQ(lent.size(), size_t(640 * 480 * 4));
    ASSERT_EQ(copied.size(), lent.size());
    EXPECT_TRUE(lent == copied);
    // The test card is not symmetric top to bottom: the order of rows shows.
    std::vector<BYTE> flipped;
    for (int y = 479; y >= 0; --y) flipped.insert(flipped.end(), &lent[size_t(y) * 2560], &lent[size_t(y + 1) * 2560]);
    EXPECT_FALSE(lent == flipped);
    ASSERT_EQ(margins.size(), size_t(96 * 480));
    EXPECT_EQ(std::count(margins.begin(), margins.end(), BYTE(0xCD)), std::ptrdiff_t(margins.size()));
}

// A renderer that notes, for each picture, how much sound the device had
// played when the picture came.
class SoundStamps : public CBaseVideoRenderer {
public:
    explicit SoundStamps(const std::atomic<int64_t>* played)
        : CBaseVideoRenderer(kTestRenderer, nullptr, nullptr, nullptr), played_(played)
    {
    }
    HRESULT CheckMediaType(const CMediaType* t) override
    {
        return t->majortype == MEDIATYPE_Video && t->subtype == MEDIASUBTYPE_RGB32 ? S_OK : E_FAIL;
    }
    HRESULT SetMediaType(const CMediaType*) override { return S_OK; }
    HRESULT DoRenderSample(IMediaSample*) override
    {
        std::lock_guard lock(mutex);
        stamps.push_back(played_->load());
        return S_OK;
    }
    std::mutex mutex;
    std::vector<int64_t> stamps;

private:
    const std::atomic<int64_t>* played_;
};

// The intro (100 pictures at 25 a second, a 4.02-s tone from its first
// sample) built with its sound on the loopback device, which the test plays
// in 10-ms blocks; its renderer notes *stamp at each picture.
// The loopback device for the sound renderers made meanwhile.
struct Loopback {
    Loopback() { SetVideoSoundDevice("loopback"); }
    ~Loopback() { SetVideoSoundDevice(""); }
};

struct LoopbackIntro : Loopback, Built {
    static constexpr int kBlock = 441;
    SoundStamps* renderer = nullptr;
    IBaseFilter* sound = nullptr;
    std::vector<int16_t> mix = std::vector<int16_t>(2 * kBlock);
    bool complete = false;

    explicit LoopbackIntro(const std::atomic<int64_t>* stamp)
        : Built(std::string(CORVANE_VIDEO_SHELL_DATA) + "/intro.avi", CLSID_AviSplitter)
    {
        EXPECT_NE(video, nullptr);
        EXPECT_NE(audio, nullptr);
        renderer = new SoundStamps(stamp);
        graph->AddFilter(renderer, u"HV TEXTURERENDERER");
        sound = Create<IBaseFilter>(CLSID_DSoundRender, IID_IBaseFilter);
        graph->AddFilter(sound, u"HV DSOUNDRENDERER");
        IPin* vin = FirstPin(renderer, PINDIR_INPUT);
        IPin* ain = FirstPin(sound, PINDIR_INPUT);
        EXPECT_EQ(graph->Connect(video, vin), S_OK);
        EXPECT_EQ(graph->Connect(audio, ain), S_OK);
        vin->Release();
        ain->Release();
        QueryControls();
    }
    ~LoopbackIntro()
    {
        sound->Release();
        renderer->Release();
    }
    // Plays one block into mix; false when no sound renderer is open.
    bool Block() { return VideoLoopbackRender(mix.data(), kBlock); }
    // Whether the block just played holds the tone.
    bool Loud() const
    {
        for (int i = 0; i < kBlock; ++i)
            if (std::abs(mix[size_t(2 * i)]) > 1000) return true;
        return false;
    }
    // Takes the graph's events; true once EC_COMPLETE has come.
    bool Complete()
    {
        long code;
        LONG_PTR p1, p2;
        while (events->GetEvent(&code, &p1, &p2, 0) == S_OK) complete = complete || code == EC_COMPLETE;
        return complete;
    }
    size_t Pictures()
    {
        std::lock_guard lock(renderer->mutex);
        return renderer->stamps.size();
    }
    // Plays 10-ms blocks in real time until done() or 20 s have passed;
    // each block that holds the tone adds its frames to *heard.
    template <class Done>
    void PlayUntil(Done done, std::atomic<int64_t>* heard = nullptr)
    {
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < give_up) {
            ASSERT_TRUE(Block());
            if (heard && Loud()) *heard += kBlock;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // Pictures first to first + 99, stamped with the tone heard, came when
    // it reached their times: nearly all within two frames, none beyond four
    // (the pictures arrive on the graph's own thread, which a loaded machine
    // may hold back a moment; a picture of the wrong place is seconds off).
    void ExpectPicturesWithTheTone(size_t first)
    {
        std::lock_guard lock(renderer->mutex);
        const std::vector<int64_t>& stamps = renderer->stamps;
        ASSERT_GE(stamps.size(), first + 100);
        int late = 0;
        for (size_t i = 0; i < 100; ++i) {
            const double off = std::abs(double(stamps[first + i]) / 44100.0 - double(i) / 25.0);
            EXPECT_LE(off, 0.16) << "picture " << i;
            if (off > 0.08) ++late;
        }
        EXPECT_LE(late, 5) << "pictures more than two frames off the tone";
    }
};

struct PaceCase {
    const char* label;
    double speed;  // how fast the device plays against real time
};

void PrintTo(const PaceCase& c, std::ostream* os) { *os << c.label; }

class AudioClockPacing : public ::testing::TestWithParam<PaceCase> {};

// The intro through the loopback device, played in 10-ms blocks at the
// case's speed: each picture comes when the heard sound reaches its time,
// however fast the device plays. The sound's time is counted from the tone's
// first sample in the mix, so the silence before the sound starts is not
// counted.
TEST_P(AudioClockPacing, PicturesFollowThePlayedSound)
{
    const PaceCase& c = GetParam();
    std::atomic<int64_t> played{0};
    LoopbackIntro intro(&played);
    ASSERT_EQ(intro.control->Run(), S_OK);

    // A pause between blocks, never a catch-up: a late wake of this thread
    // only holds the sound back, as a device that plays late would.
    auto period = std::chrono::duration<double>(0.01 / c.speed);
    auto give_up = std::chrono::steady_clock::now() + std::chrono::duration<double>(4.0 / c.speed + 10.0);
    int64_t onset = -1;
    while (!intro.Complete() && std::chrono::steady_clock::now() < give_up) {
        ASSERT_TRUE(intro.Block());
        for (int i = 0; i < LoopbackIntro::kBlock && onset < 0; ++i)
            if (std::abs(intro.mix[size_t(2 * i)]) > 1000) onset = played + i;
        played += LoopbackIntro::kBlock;
        std::this_thread::sleep_for(period);
    }
    intro.control->Stop();
    EXPECT_TRUE(intro.complete);

    ASSERT_GE(onset, 0) << "the tone was never heard";
    std::lock_guard lock(intro.renderer->mutex);
    const std::vector<int64_t>& stamps = intro.renderer->stamps;
    ASSERT_EQ(stamps.size(), 100u);
    double worst = 0;
    for (size_t i = 0; i < stamps.size(); ++i) {
        double drift = double(stamps[i] - onset) / 44100.0 - double(i) / 25.0;
        worst = std::max(worst, std::abs(drift));
        EXPECT_LE(std::abs(drift), 0.08) << "picture " << i;
    }
    RecordProperty("worst_drift_ms", int(worst * 1000 + 0.5));
}

// The last picture comes while the end of the sound is still queued: the
// file has ended only once that has been heard.
TEST(VideoGraph, CompleteWaitsForTheSoundToBeHeard)
{
    std::atomic<int64_t> heard{0};
    LoopbackIntro intro(&heard);
    ASSERT_EQ(intro.control->Run(), S_OK);
    intro.PlayUntil([&] { return intro.Pictures() >= 100; }, &heard);
    ASSERT_EQ(intro.Pictures(), 100u);
    // The device plays nothing for a while: no end yet. A second without the
    // sound moving ends the file by design (the next case), so the check
    // holds for a shorter pause only; an end that came early is also caught
    // below by the sound heard before it.
    const auto paused = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const bool ended = intro.Complete();
    if (std::chrono::steady_clock::now() - paused < std::chrono::milliseconds(900)) {
        EXPECT_FALSE(ended) << "EC_COMPLETE came with " << 4.0229 - double(heard) / 44100 << " s of sound unheard";
    }
    intro.PlayUntil([&] { return intro.Complete(); }, &heard);
    ASSERT_TRUE(intro.complete);
    // All of the tone was heard before the end, nothing of it after.
    EXPECT_NEAR(double(heard) / 44100, 4.0229, 0.025);
    ASSERT_TRUE(intro.Block());
    EXPECT_FALSE(intro.Loud());
}

// A device that stops playing the queued sound does not hold the end back
// for ever: it comes a second after the sound last moved.
TEST(VideoGraph, CompleteComesWithoutASoundThatStopsPlaying)
{
    std::atomic<int64_t> heard{0};
    LoopbackIntro intro(&heard);
    ASSERT_EQ(intro.control->Run(), S_OK);
    intro.PlayUntil([&] { return intro.Pictures() >= 100; });
    ASSERT_EQ(intro.Pictures(), 100u);
    auto last = std::chrono::steady_clock::now();
    EXPECT_TRUE(WaitComplete(intro.events, 5000));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - last).count();
    EXPECT_GT(seconds, 0.9);
    EXPECT_LT(seconds, 2.0);
}

// Stopped halfway and run again, the intro goes on from where it stopped:
// every picture once, each with its sound, and the whole tone heard once.
TEST(VideoGraph, StopThenRunGoesOnWithSoundFromWhereItStopped)
{
    std::atomic<int64_t> heard{0};
    LoopbackIntro intro(&heard);
    ASSERT_EQ(intro.control->Run(), S_OK);
    intro.PlayUntil([&] { return intro.Pictures() >= 40; }, &heard);
    ASSERT_EQ(intro.control->Stop(), S_OK);
    REFTIME at = 0;
    intro.position->get_CurrentPosition(&at);
    EXPECT_NEAR(at, 1.6, 0.1);
    // Stopped, the device plays silence (after the first block, which fades
    // the sound out) and no picture comes.
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(intro.Block());
        if (i > 0) {
            EXPECT_FALSE(intro.Loud()) << "block " << i;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(intro.Pictures(), 40u);
    ASSERT_EQ(intro.control->Run(), S_OK);
    intro.PlayUntil([&] { return intro.Complete(); }, &heard);
    ASSERT_TRUE(intro.complete);
    EXPECT_NEAR(double(heard) / 44100, 4.0229, 0.05);
    ASSERT_EQ(intro.Pictures(), 100u);
    intro.ExpectPicturesWithTheTone(0);
}

// Rewound with its sound: the whole tone is heard again with the pictures,
// the sound queued while the first picture is awaited included.
TEST(VideoGraph, RewoundWithSoundPlaysAllOfItAgain)
{
    std::atomic<int64_t> heard{0};
    LoopbackIntro intro(&heard);
    ASSERT_EQ(intro.control->Run(), S_OK);
    intro.PlayUntil([&] { return intro.Pictures() >= 25; });
    ASSERT_EQ(intro.control->Stop(), S_OK);
    ASSERT_EQ(intro.position->put_CurrentPosition(0.0), S_OK);
    size_t before = intro.Pictures();
    ASSERT_EQ(intro.control->Run(), S_OK);
    intro.PlayUntil([&] { return intro.Complete(); }, &heard);
    ASSERT_TRUE(intro.complete);
    EXPECT_NEAR(double(heard) / 44100, 4.0229, 0.05);
    ASSERT_EQ(intro.Pictures(), before + 100);
    intro.ExpectPicturesWithTheTone(before);
}

// A silent file, stopped and run again: its pictures go on where they
// stopped, at their pace, each shown once.
TEST(VideoGraph, StopThenRunGoesOnFromWhereItStopped)
{
    SilentGraph g;
    const size_t idle = ThreadCount();
    g.control->Run();
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (g.recorder->Frames() < 5 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_GT(ThreadCount(), idle);
    g.control->Stop();
    EXPECT_EQ(ThreadCount(), idle) << "a stopped graph's thread runs on";
    int before = g.recorder->Frames();
    REFTIME at = 0;
    g.position->get_CurrentPosition(&at);
    EXPECT_GE(at, 0.4);
    EXPECT_LT(at, 0.5);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(g.recorder->Frames(), before);
    REFTIME still = 0;
    g.position->get_CurrentPosition(&still);
    EXPECT_EQ(still, at);
    auto start = std::chrono::steady_clock::now();
    g.control->Run();
    ASSERT_TRUE(WaitComplete(g.events, 5000));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(g.recorder->Frames(), 10);
    EXPECT_NEAR(seconds, 1.0 - at, 0.25);
}

INSTANTIATE_TEST_SUITE_P(Speeds, AudioClockPacing,
                         ::testing::Values(PaceCase{"RealTime", 1.0}, PaceCase{"SlowDevice", 0.5},
                                           PaceCase{"FastDevice", 2.0}),
                         [](const ::testing::TestParamInfo<PaceCase>& i) { return std::string(i.param.label); });

}  // namespace
