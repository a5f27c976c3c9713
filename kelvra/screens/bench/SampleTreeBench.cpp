// The sample "orl.res" read into a tree, against a plain read of the same
// bytes (goal: the sample file whole under 5 ms). Its screens are of the
// types this layer registers, so the benchmark lives here rather than beside
// the UI's generated 5,000-component tree. Each checks that its work was done.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/ByteStream.h"
#include "screens/OrlScreens.h"
#include "testing/SampleUi.h"
#include "testsupport/UiResourceWriter.h"
#include "ui/bench/PlainRead.h"
#include "ui/components/HvRootContainer.h"

namespace {

const std::vector<uint8_t>& SampleBytes()
{
    static const std::vector<uint8_t> bytes = uires::Write(sample::UiLayout());
    return bytes;
}

size_t SampleScreens() { return sample::UiLayout().root.children.size(); }

void BM_SampleFilePlainRead(benchmark::State& state) { uibench::PlainRead(state, SampleBytes()); }
BENCHMARK(BM_SampleFilePlainRead);

void BM_SampleFileTree(benchmark::State& state)
{
    OrlScreens::Register();
    const std::vector<uint8_t>& bytes = SampleBytes();
    const size_t screens = SampleScreens();
    for (auto _ : state) {
        HvRootContainer root;
        if (!root.LoadFromBytes(bytes.data(), bytes.size(), false) || size_t(root.GetChildCount()) != screens) {
            state.SkipWithError(("the file was not read whole: " + root.LastError()).c_str());
            break;
        }
        benchmark::DoNotOptimize(root.GetComponentAt(0));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_SampleFileTree)->Unit(benchmark::kMicrosecond);

} // namespace
