// The sorted draw list's ordering for n = 100 to 2,000 queued nodes: the
// list's own Sort (keys, order and moving the entries), the order alone, and
// the plain exchange on the same compact keys, beside std::stable_sort of the
// same keys as the peer. "Ties" draws keys from 16 values, which takes the
// exact exchange path. Each checks that its keys came out farthest first and
// reports an error instead of a figure when they did not.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <random>
#include <utility>
#include <vector>

#include "scene/camera/HvDrawList.h"
#include "scene/nodes/HvGraphNode.h"

namespace {

class NoCamera : public HvDrawListCamera {
public:
    HvCamera* Camera() override { return nullptr; }
    HvVector3 EyePosition() const override { return {}; }
    float NearDistance() const override { return 0.1f; }
    float FarDistance() const override { return 1000.0f; }
    int32_t LightStackCount() const override { return 0; }
    HvLight* LightStackAt(int32_t) const override { return nullptr; }
    void PushState(HvLight*) override {}
    HvLight* PopState() override { return nullptr; }
    void SetWorldMatrix(const float (&)[16]) override {}
    int32_t LightKind(const HvLight*) const override { return 0; }
    void SetLightKind(HvLight*, int32_t) override {}
};

// Farthest first: no key below the one after it.
template <class Key>
bool Descending(int n, Key key)
{
    for (int i = 0; i + 1 < n; ++i)
        if (key(i) < key(i + 1)) return false;
    return true;
}

std::vector<float> Keys(int n, bool ties)
{
    std::mt19937 rng(static_cast<uint32_t>(n));
    std::uniform_real_distribution<float> d(0.0f, 1.0e6f);
    std::vector<float> keys(static_cast<size_t>(n));
    for (float& k : keys) k = ties ? static_cast<float>(rng() % 16) : d(rng);
    return keys;
}

void ListSort(benchmark::State& state, bool ties)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<float> keys = Keys(n, ties);
    NoCamera camera;
    HvDrawList list;
    HvGraphNode node;
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < n; ++i) list.AddWithMatrix(camera, &node, identity, 0);
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) list.entries[i].key = keys[static_cast<size_t>(i)];
        list.Sort(camera);
        benchmark::DoNotOptimize(list.entries.Data());
    }
    if (!Descending(n, [&](int i) { return list.entries[i].key; })) state.SkipWithError("the list is not sorted");
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_DrawListSort(benchmark::State& state) { ListSort(state, false); }
void BM_DrawListSortTies(benchmark::State& state) { ListSort(state, true); }

void Order(benchmark::State& state, bool ties)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<float> keys = Keys(n, ties);
    std::vector<int32_t> order(static_cast<size_t>(n));
    for (auto _ : state) {
        HvDrawList::ExchangeOrder(keys.data(), n, order.data());
        benchmark::DoNotOptimize(order.data());
    }
    if (!Descending(n, [&](int i) { return keys[size_t(order[size_t(i)])]; }))
        state.SkipWithError("the order is not sorted");
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_ExchangeOrder(benchmark::State& state) { Order(state, false); }
void BM_ExchangeOrderTies(benchmark::State& state) { Order(state, true); }

// The exchange as written, on key and index pairs (cheaper than on entries).
void BM_PlainExchange(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<float> keys = Keys(n, false);
    std::vector<std::pair<float, int32_t>> a(static_cast<size_t>(n));
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) a[static_cast<size_t>(i)] = {keys[static_cast<size_t>(i)], i};
        for (int i = 0; i < n; ++i) {
            for (int j = i + 1; j < n; ++j) {
                if (a[static_cast<size_t>(i)].first < a[static_cast<size_t>(j)].first)
                    std::swap(a[static_cast<size_t>(i)], a[static_cast<size_t>(j)]);
            }
        }
        benchmark::DoNotOptimize(a.data());
    }
    if (!Descending(n, [&](int i) { return a[size_t(i)].first; })) state.SkipWithError("the keys are not sorted");
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_StableSortPeer(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<float> keys = Keys(n, false);
    std::vector<float> a;
    for (auto _ : state) {
        a = keys;
        std::stable_sort(a.begin(), a.end(), std::greater<float>());
        benchmark::DoNotOptimize(a.data());
    }
    if (!Descending(n, [&](int i) { return a[size_t(i)]; })) state.SkipWithError("the keys are not sorted");
    state.SetItemsProcessed(state.iterations() * n);
}

} // namespace

#define SORT_SIZES ->Arg(100)->Arg(500)->Arg(1000)->Arg(2000)
BENCHMARK(BM_DrawListSort) SORT_SIZES;
BENCHMARK(BM_DrawListSortTies) SORT_SIZES;
BENCHMARK(BM_ExchangeOrder) SORT_SIZES;
BENCHMARK(BM_ExchangeOrderTies) SORT_SIZES;
BENCHMARK(BM_PlainExchange) SORT_SIZES;
BENCHMARK(BM_StableSortPeer) SORT_SIZES;
