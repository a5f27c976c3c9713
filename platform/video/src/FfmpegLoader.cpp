/*
 * Opens the five FFmpeg libraries at run time and looks up their functions in one table shared by
 * the whole process. LoadFfmpeg runs Load a single time and gives later callers the same outcome,
 * success or failure, without another try. Ff hands out the table unchecked, so a successful
 * LoadFfmpeg must come first.
 */
#include "Ffmpeg.h"

#include <dlfcn.h>

#include <mutex>

namespace video_detail {
namespace {

// AV_STRINGIFY expands the macro before quoting it: a header major of 58 gives "libavutil.so.58".
// The major must match the headers, since the code reads FFmpeg's structures directly.
#define CORVANE_SONAME(lib, major) "lib" #lib ".so." AV_STRINGIFY(major)

struct Loaded {
    FfmpegApi api;
    bool ok = false;
    std::string error;
};

Loaded& State()
{
    static Loaded loaded;
    return loaded;
}

void Load(Loaded& out)
{
    // In the order they depend on each other, so each finds the ones before.
    struct Library {
        const char* soname;
        void* handle;
    };
    Library avutil{CORVANE_SONAME(avutil, LIBAVUTIL_VERSION_MAJOR), nullptr};
    Library swresample{CORVANE_SONAME(swresample, LIBSWRESAMPLE_VERSION_MAJOR), nullptr};
    Library swscale{CORVANE_SONAME(swscale, LIBSWSCALE_VERSION_MAJOR), nullptr};
    Library avcodec{CORVANE_SONAME(avcodec, LIBAVCODEC_VERSION_MAJOR), nullptr};
    Library avformat{CORVANE_SONAME(avformat, LIBAVFORMAT_VERSION_MAJOR), nullptr};
    for (Library* library : {&avutil, &swresample, &swscale, &avcodec, &avformat}) {
        library->handle = dlopen(library->soname, RTLD_NOW | RTLD_LOCAL);
        if (!library->handle) {
            const char* why = dlerror();
            out.error = std::string(library->soname) + ": " + (why ? why : "cannot be opened");
            return;
        }
    }
#define CORVANE_FFMPEG_RESOLVE(library, name)                                                    \
    out.api.name = reinterpret_cast<decltype(&::name)>(dlsym(library.handle, #name));           \
    if (!out.api.name) {                                                                         \
        out.error = std::string(library.soname) + ": no function " #name;                        \
        return;                                                                                  \
    }
    // Each expansion can return from Load, so ok is set after the last lookup has succeeded.
    CORVANE_FFMPEG_FUNCTIONS(CORVANE_FFMPEG_RESOLVE)
#undef CORVANE_FFMPEG_RESOLVE
    out.ok = true;
}

}  // namespace

const FfmpegApi* LoadFfmpeg(std::string* error)
{
    static std::once_flag once;
    Loaded& loaded = State();
    std::call_once(once, [&] { Load(loaded); });
    if (!loaded.ok && error) *error = loaded.error;
    return loaded.ok ? &loaded.api : nullptr;
}

const FfmpegApi& Ff() { return State().api; }

}  // namespace video_detail
