// The per-frame cost of the video path on the 640 x 480 intro: libavcodec
// decoding the file alone, against decoding plus what the graph and the
// texture renderer add for every frame: the conversion to RGB32 straight into
// the locked 1024-texel-wide texture that the renderer lends (the frame fits
// it), and, for a frame larger than its texture, the conversion into the
// graph's own bottom-up buffer and the renderer's clipping row copy. Goal: at
// most 1.3 times the decoding alone. Each run checks that every frame was
// made.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CorvaneBuildPaths.h"

namespace {

const std::string kIntro = std::string(CORVANE_VIDEO_BENCH_DATA) + "/shell/intro.avi";

// The last picture's top-left pixel as it landed in the texture.
uint8_t texture_probe[4] = {};

enum class Path { DecodeOnly, IntoTexture, BufferAndCopy };

// Decodes the whole intro; every frame then goes the path's way. Returns the
// frames decoded.
int Run(Path path)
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
    std::vector<uint8_t> sample(size_t(stride) * h), texture(size_t(1024) * 4 * 512);
    SwsContext* sws = nullptr;
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int frames = 0;
    auto take = [&] {
        while (avcodec_receive_frame(dec, frame) == 0) {
            ++frames;
            if (path == Path::DecodeOnly) continue;
            sws = sws_getCachedContext(sws, frame->width, frame->height, AVPixelFormat(frame->format), w, h,
                                       AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
            if (path == Path::IntoTexture) {
                uint8_t* dst[4] = {texture.data(), nullptr, nullptr, nullptr};
                int dstStride[4] = {4096, 0, 0, 0};
                sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
            } else {
                // Bottom-up, as the graph delivers it, then upright into the texture.
                uint8_t* dst[4] = {sample.data() + size_t(stride) * (h - 1), nullptr, nullptr, nullptr};
                int dstStride[4] = {-stride, 0, 0, 0};
                sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
                for (int i = 0; i < h && h - 1 - i < 512; ++i)
                    std::memcpy(&texture[size_t(h - 1 - i) * 4096], &sample[size_t(i) * stride], size_t(stride));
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
    std::memcpy(texture_probe, texture.data(), 4);
    avcodec_free_context(&dec);
    avformat_close_input(&fmt);
    return frames;
}

void BM_DecodeAlone(benchmark::State& state)
{
    int frames = 0;
    for (auto _ : state) frames = Run(Path::DecodeOnly);
    if (frames != 100) state.SkipWithError("the intro's 100 frames were not all decoded");
    state.SetItemsProcessed(int64_t(frames) * state.iterations());
}

void BM_DecodeConvertIntoTexture(benchmark::State& state)
{
    int frames = 0;
    for (auto _ : state) frames = Run(Path::IntoTexture);
    if (frames != 100) state.SkipWithError("the intro's 100 frames were not all decoded");
    // The picture's top-left pixel: the test card's black bar, not the fill.
    if (texture_probe[0] != 0 || texture_probe[3] != 255) state.SkipWithError("the texture was not written");
    state.SetItemsProcessed(int64_t(frames) * state.iterations());
}

void BM_DecodeConvertCopy(benchmark::State& state)
{
    int frames = 0;
    for (auto _ : state) frames = Run(Path::BufferAndCopy);
    if (frames != 100) state.SkipWithError("the intro's 100 frames were not all decoded");
    if (texture_probe[0] != 0 || texture_probe[3] != 255) state.SkipWithError("the texture was not written");
    state.SetItemsProcessed(int64_t(frames) * state.iterations());
}

BENCHMARK(BM_DecodeAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeConvertIntoTexture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeConvertCopy)->Unit(benchmark::kMillisecond);

} // namespace


