// The per-frame cost of the video path on the 640 x 480 intro: libavcodec
// decoding the file alone, against decoding plus what the graph and the
// texture renderer add for every frame: the conversion to RGB32 straight into
// the locked 1024-texel-wide texture that the renderer lends (the frame fits
// it), and, for a frame larger than its texture, the conversion into the
// graph's own bottom-up buffer and the renderer's clipping row copy. Goal: at
// most 1.3 times the decoding alone.
//
// BM_IntroRatio decodes the file both ways in each iteration, one after the
// other, and reports the best time of each and their ratio, so that a busy
// machine slows both alike. The conversions are the graph's own converter
// (video/YuvToRgb.h) and, as the peer, libswscale's fastest ordinary call for
// the same conversion (no scaling, SWS_BILINEAR as the graph asked it).
// BM_Convert times one decoded intro picture converted alone on each path.
// Each run checks that every frame was made and that the texture holds the
// picture.
#include <benchmark/benchmark.h>

#include "testsupport/BenchSmoke.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CorvaneBuildPaths.h"
#include "video/YuvToRgb.h"

namespace {

const std::string kIntro = std::string(CORVANE_VIDEO_BENCH_DATA) + "/shell/intro.avi";
constexpr int kFrames = 100, kTextureWidth = 1024, kTexturePitch = kTextureWidth * 4, kTextureRows = 512;

enum class Path { DecodeOnly, IntoTexture, BufferAndCopy, SwscaleIntoTexture };

// The intro's pictures are limited-range 4:2:0.
video::YuvPicture PictureOf(const AVFrame* frame)
{
    return video::YuvPicture::Of(frame->data, frame->linesize, frame->width, frame->height, video::YuvRange::Limited);
}

// Decodes the whole intro; every frame then goes the path's way. Returns
// the frames decoded; the texture keeps the last picture.
int Run(Path path, std::vector<uint8_t>& texture)
{
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, kIntro.c_str(), nullptr, nullptr) < 0) std::abort();
    avformat_find_stream_info(fmt, nullptr);
    int stream = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    AVCodecParameters* par = fmt->streams[stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    AVCodecContext* dec = avcodec_alloc_context3(codec);
    dec->thread_count = 1;
    avcodec_parameters_to_context(dec, par);
    avcodec_open2(dec, codec, nullptr);
    const int w = par->width, h = par->height, stride = w * 4;
    std::vector<uint8_t> sample(size_t(stride) * h);
    SwsContext* sws = nullptr;
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int frames = 0;
    auto take = [&] {
        while (avcodec_receive_frame(dec, frame) == 0) {
            ++frames;
            switch (path) {
            case Path::DecodeOnly: continue;
            case Path::IntoTexture: video::Yuv420ToBgra(PictureOf(frame), texture.data(), kTexturePitch); break;
            case Path::BufferAndCopy:
                // Bottom-up, as the graph delivers it, then upright into the texture.
                video::Yuv420ToBgra(PictureOf(frame), sample.data() + size_t(stride) * (h - 1), -stride);
                for (int i = 0; i < h && h - 1 - i < kTextureRows; ++i)
                    std::memcpy(&texture[size_t(h - 1 - i) * kTexturePitch], &sample[size_t(i) * stride],
                                size_t(stride));
                break;
            case Path::SwscaleIntoTexture: {
                sws = sws_getCachedContext(sws, frame->width, frame->height, AVPixelFormat(frame->format), w, h,
                                           AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
                uint8_t* dst[4] = {texture.data(), nullptr, nullptr, nullptr};
                int dstStride[4] = {kTexturePitch, 0, 0, 0};
                sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
                break;
            }
            }
            benchmark::DoNotOptimize(texture.data());
        }
    };
    while (av_read_frame(fmt, pkt) >= 0) {
        if (pkt->stream_index == stream && avcodec_send_packet(dec, pkt) >= 0) take();
        av_packet_unref(pkt);
    }
    avcodec_send_packet(dec, nullptr);
    take();
    av_frame_free(&frame);
    av_packet_free(&pkt);
    sws_freeContext(sws);
    avcodec_free_context(&dec);
    avformat_close_input(&fmt);
    return frames;
}

std::vector<uint8_t> NewTexture() { return std::vector<uint8_t>(size_t(kTexturePitch) * kTextureRows, 0x7F); }

// The last picture is the test card: its top-left pixel the black bar,
// opaque; its bottom-right pixel written too.
bool TextureHoldsThePicture(const std::vector<uint8_t>& t)
{
    const uint8_t* last = &t[size_t(479) * kTexturePitch + 639 * 4];
    return t[0] < 8 && t[1] < 8 && t[2] < 8 && t[3] == 255 && last[3] == 255;
}

double Seconds(Path path, std::vector<uint8_t>& texture, int* frames)
{
    auto start = std::chrono::steady_clock::now();
    *frames = Run(path, texture);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Decoding alone against decoding with one path, in turns.
void BM_IntroRatio(benchmark::State& state)
{
    const Path path = Path(state.range(0));
    double alone = 1e9, with = 1e9;
    std::vector<uint8_t> texture = NewTexture();
    for (auto _ : state) {
        int decoded = 0, converted = 0;
        alone = std::min(alone, Seconds(Path::DecodeOnly, texture, &decoded));
        with = std::min(with, Seconds(path, texture, &converted));
        if (decoded != kFrames || converted != kFrames) {
            state.SkipWithError("the intro's 100 frames were not all decoded");
            return;
        }
    }
    if (!TextureHoldsThePicture(texture)) state.SkipWithError("the texture was not written");
    state.counters["alone ms"] = alone * 1e3;
    state.counters["with ms"] = with * 1e3;
    state.counters["us/frame"] = (with - alone) * 1e6 / kFrames;
    state.counters["ratio"] = with / alone;
    state.SetLabel(path == Path::IntoTexture     ? "own converter into the texture"
                   : path == Path::BufferAndCopy ? "own converter, buffer and copy"
                                                 : "libswscale into the texture");
}

BENCHMARK(BM_IntroRatio)
    ->Arg(int(Path::IntoTexture))
    ->Arg(int(Path::BufferAndCopy))
    ->Arg(int(Path::SwscaleIntoTexture))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(testsupport::SmokeIterations(8));

// The intro's first picture, decoded once.
AVFrame* FirstPicture()
{
    static AVFrame* picture = [] {
        AVFormatContext* fmt = nullptr;
        if (avformat_open_input(&fmt, kIntro.c_str(), nullptr, nullptr) < 0) std::abort();
        avformat_find_stream_info(fmt, nullptr);
        int stream = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        const AVCodec* codec = avcodec_find_decoder(fmt->streams[stream]->codecpar->codec_id);
        AVCodecContext* dec = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(dec, fmt->streams[stream]->codecpar);
        avcodec_open2(dec, codec, nullptr);
        AVPacket* pkt = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        bool got = false;
        while (!got && av_read_frame(fmt, pkt) >= 0) {
            if (pkt->stream_index == stream && avcodec_send_packet(dec, pkt) >= 0)
                got = avcodec_receive_frame(dec, frame) == 0;
            av_packet_unref(pkt);
        }
        av_packet_free(&pkt);
        avcodec_free_context(&dec);
        avformat_close_input(&fmt);
        if (!got) std::abort();
        return frame;
    }();
    return picture;
}

// One picture converted into the texture: 0 scalar, 1 SSE2, 2 AVX2 (the
// graph's converter), 3 libswscale.
void BM_Convert(benchmark::State& state)
{
    const int which = int(state.range(0));
    const auto path = video::ConvertPath(std::min(which, 2));
    if (which < 3 && !video::HasConvertPath(path)) {
        state.SkipWithError("this processor lacks the path");
        return;
    }
    AVFrame* frame = FirstPicture();
    std::vector<uint8_t> texture = NewTexture();
    SwsContext* sws = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                     frame->height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    for (auto _ : state) {
        if (which < 3) {
            video::Yuv420ToBgra(PictureOf(frame), texture.data(), kTexturePitch, path);
        } else {
            uint8_t* dst[4] = {texture.data(), nullptr, nullptr, nullptr};
            int dstStride[4] = {kTexturePitch, 0, 0, 0};
            sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
        }
        benchmark::DoNotOptimize(texture.data());
        benchmark::ClobberMemory();
    }
    sws_freeContext(sws);
    if (!TextureHoldsThePicture(texture)) state.SkipWithError("the texture was not written");
    const char* names[] = {"scalar", "SSE2", "AVX2", "libswscale"};
    state.SetLabel(names[which]);
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_Convert)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace
