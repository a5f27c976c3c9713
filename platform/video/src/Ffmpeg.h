// FFmpeg, opened the first time a video class is made rather than linked: its
// libraries pull in about a hundred and fifty others that a program which
// shows no video would load, relocate and initialise at every start.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <string>

namespace video_detail {

// Every FFmpeg function the graph calls, with the library that holds it.
#define CORVANE_FFMPEG_FUNCTIONS(X)                                                                                \
    X(avutil, av_dict_free)                                                                                        \
    X(avutil, av_dict_set)                                                                                         \
    X(avutil, av_frame_alloc)                                                                                      \
    X(avutil, av_frame_free)                                                                                       \
    X(avutil, av_frame_unref)                                                                                      \
    X(avutil, av_freep)                                                                                            \
    X(avutil, av_malloc)                                                                                           \
    X(avcodec, av_packet_alloc)                                                                                    \
    X(avcodec, av_packet_clone)                                                                                    \
    X(avcodec, av_packet_free)                                                                                     \
    X(avcodec, av_packet_unref)                                                                                    \
    X(avcodec, avcodec_alloc_context3)                                                                             \
    X(avcodec, avcodec_find_decoder)                                                                               \
    X(avcodec, avcodec_flush_buffers)                                                                              \
    X(avcodec, avcodec_free_context)                                                                               \
    X(avcodec, avcodec_open2)                                                                                      \
    X(avcodec, avcodec_parameters_to_context)                                                                      \
    X(avcodec, avcodec_receive_frame)                                                                              \
    X(avcodec, avcodec_send_packet)                                                                                \
    X(avformat, av_read_frame)                                                                                     \
    X(avformat, av_seek_frame)                                                                                     \
    X(avformat, avformat_alloc_context)                                                                            \
    X(avformat, avformat_close_input)                                                                              \
    X(avformat, avformat_find_stream_info)                                                                         \
    X(avformat, avformat_open_input)                                                                               \
    X(avformat, avio_alloc_context)                                                                                \
    X(avformat, avio_context_free)                                                                                 \
    X(swresample, swr_alloc_set_opts2)                                                                             \
    X(swresample, swr_convert)                                                                                     \
    X(swresample, swr_free)                                                                                        \
    X(swresample, swr_get_delay)                                                                                   \
    X(swresample, swr_get_out_samples)                                                                             \
    X(swresample, swr_init)                                                                                        \
    X(swscale, sws_freeContext)                                                                                    \
    X(swscale, sws_getCachedContext)                                                                               \
    X(swscale, sws_scale)

// One pointer for each function in the list above, named as the function itself, so a call reads
// Ff().av_malloc(n) where linked code would read av_malloc(n). The list is the one place to edit:
// a new entry gives a member here and a lookup in Load at the same time. Its first word must be
// the name of one of the library variables in Load, its second the exact exported name. Leaving an
// entry whose function a library lacks makes the whole load fail, not just calls to that function.
struct FfmpegApi {
// The member's type comes from FFmpeg's own declaration, so arguments are checked against the
// headers this program is built with. For example, X(avutil, av_malloc) becomes
// decltype(&::av_malloc) av_malloc = nullptr. The leading :: is needed because the member has the
// same name as the function and would otherwise hide it. decltype does not evaluate its operand,
// so taking the address there leaves no reference for the linker, and the libraries need not be
// linked. Inline helpers from the headers, such as av_q2d, need no entry and are called directly.
#define CORVANE_FFMPEG_POINTER(library, name) decltype(&::name) name = nullptr;
    // Expands the list into the members, one for each entry and in the list's order. They start
    // out null and are filled by Load one after the other, so after a failed load the members
    // before the failing entry are set and the rest are null. That is why LoadFfmpeg answers null
    // instead of a partly filled table, and why Ff() is for use after a successful load.
    CORVANE_FFMPEG_FUNCTIONS(CORVANE_FFMPEG_POINTER)
#undef CORVANE_FFMPEG_POINTER
};

// Opens the libraries (once a process; they stay open) and answers the
// functions, or null with the reason in *error (the library and the loader's
// own words) when one is missing or lacks a function.
const FfmpegApi* LoadFfmpeg(std::string* error);

// The functions once LoadFfmpeg has answered them.
const FfmpegApi& Ff();

}  // namespace video_detail
