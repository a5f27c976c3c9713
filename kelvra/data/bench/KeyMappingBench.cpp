// Loading a key map of n bindings from its text, beside pugixml parsing the
// same text: the time per binding stays flat as n grows (the reported
// complexity is O(N)), up to the bound a key map may hold.
#include <benchmark/benchmark.h>

#include <iterator>

#include <sstream>
#include <string>

#include <pugixml.hpp>

#include "data/KeyMapping.h"
#include "framework/HvInputImpl.h"

namespace {

std::string KeyMapText(int64_t bindings)
{
    std::string text = "<KeyMapping>\n <ActionKeys>\n";
    for (int64_t i = 0; i < bindings; ++i)
        text += i % 2 ? "  <bind action=\"forward\" key1=\"W\" key2=\"UP\"/>\n"
                      : "  <bind action=\"run\" key1=\"key_mouse2\" key2=\"\"/>\n";
    return text + " </ActionKeys>\n</KeyMapping>\n";
}

HvInputImpl& Device()
{
    static HvInputImpl* device = [] {
        auto* d = new HvInputImpl();
        d->Initialize(nullptr);
        return d;
    }();
    return *device;
}

void BM_KeyMappingLoad(benchmark::State& state)
{
    const std::string text = KeyMapText(state.range(0));
    KeyMapping mapping(&Device());
    mapping.BuildNameTables();
    bool loaded = true;
    for (auto _ : state) {
        std::istringstream in(text);
        const bool ok = mapping.LoadFromStream(in);
        benchmark::DoNotOptimize(ok);
        loaded = loaded && ok;
    }
    if (!loaded || mapping.GetBindingCount() != int32_t(state.range(0)))
        state.SkipWithError("the key map did not load every binding");
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_KeyMappingLoad)->RangeMultiplier(4)->Range(16, KeyMapping::kMaxBindings)->Complexity(benchmark::oN);

void BM_PugixmlParseOfTheSameText(benchmark::State& state)
{
    const std::string text = KeyMapText(state.range(0));
    bool parsed = true;
    for (auto _ : state) {
        pugi::xml_document doc;
        const bool ok = bool(doc.load_buffer(text.data(), text.size()));
        benchmark::DoNotOptimize(ok);
        parsed = parsed && ok;
    }
    // What each parse read: every binding of the text.
    pugi::xml_document doc;
    doc.load_buffer(text.data(), text.size());
    const auto list = doc.child("KeyMapping").child("ActionKeys").children("bind");
    const size_t binds = size_t(std::distance(list.begin(), list.end()));
    if (!parsed || binds != size_t(state.range(0))) state.SkipWithError("pugixml did not read every binding");
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PugixmlParseOfTheSameText)->RangeMultiplier(4)->Range(16, KeyMapping::kMaxBindings)->Complexity(benchmark::oN);

} // namespace
