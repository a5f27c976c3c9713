// Motion caches (DAM): the version, then the motion's stream form. What reads
// writes back and is sampled at a bounded number of frames spread over the
// motion (its ends included): a motion may claim as many frames as its
// samples cover, which a forged frames-per-sample makes up to 2^31, and the
// fuzzer must stay at thousands of inputs a second.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "scene/animation/HvMotionLoadOptions.h"

namespace {

constexpr int64_t kSampledFrames = 64;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (uint8_t compressed = 0; compressed < 2; ++compressed) {
        std::istringstream in(bytes);
        HvMotionTable motions(HvString(""), nullptr, 8);
        HvMotionLoadOptions options;
        if (options.ReadCache(in, HvString("m"), motions, 0, 1, compressed)) {
            HvMotion* m = motions.Get(HvString("m"));
            std::ostringstream out;
            HvMotionLoadOptions::WriteCache(out, *m);
            const int64_t frames = m->GetFrameCount();
            const int64_t step = frames / kSampledFrames + 1;
            for (int64_t f = -1; f <= frames; f += step) {
                m->SampleFraction(static_cast<float>(f));
                (void)m->GetSample(static_cast<int32_t>(f));
            }
            m->SampleFraction(static_cast<float>(frames));
            (void)m->GetSample(static_cast<int32_t>(frames - 1));
            delete m;
        }
    }
    return 0;
}
