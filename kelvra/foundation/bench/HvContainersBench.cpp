// The engine containers and pool beside what a caller would pick instead.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/HvArray.h"
#include "foundation/HvHashTable.h"
#include "foundation/HvHashtable.h"
#include "foundation/HvMemoryPool.h"
#include "foundation/HvString.h"

namespace {

// --- append and index ------------------------------------------------------

void BM_HvArrayAppend(benchmark::State& state)
{
    // The first number of Args is the element count, the second the grow step.
    const int n = static_cast<int>(state.range(0));
    const int step = static_cast<int>(state.range(1));
    for (auto _ : state) {
        // Made anew in each iteration, so the timing covers construction, growth and destruction
        // as well as the appends.
        HvArray<int> a(step);
        for (int i = 0; i < n; ++i) a.Append(i);
        benchmark::DoNotOptimize(a.Data());
        // The last element must equal its index, which also means n has to be at least 1.
        // SkipWithError does not leave the loop by itself, hence the return.
        if (a.Count() != n || a[n - 1] != n - 1) return state.SkipWithError("not every element was appended");
    }
    // Counts elements rather than iterations, so the reported rate is per append and can be
    // compared across sizes.
    state.SetItemsProcessed(state.iterations() * n);
}
// (elements, grow step): a small step, and an owner that sizes the array once.
BENCHMARK(BM_HvArrayAppend)->Args({10000, 64})->Args({10000, 1024})->Args({10000, 10000});

void BM_StdVectorAppend(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // No reserve: the vector's own growth policy is part of what is measured.
        std::vector<int> v;
        for (int i = 0; i < n; ++i) v.push_back(i);
        benchmark::DoNotOptimize(v.data());
        if (v.size() != size_t(n)) return state.SkipWithError("not every element was appended");
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StdVectorAppend)->Arg(10000);

void BM_HvArrayIndex(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    // Sized and filled before the loop, so reads alone are timed.
    HvArray<int> a(n);
    for (int i = 0; i < n; ++i) a.Append(i);
    for (auto _ : state) {
        long sum = 0;
        for (int i = 0; i < n; ++i) sum += a[i];
        benchmark::DoNotOptimize(sum);
        // The elements are 0 to n-1, so for 10000 the sum must be 49995000. Widening n first makes
        // the product a long.
        if (sum != long(n) * (n - 1) / 2) return state.SkipWithError("the elements read back wrong");
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_HvArrayIndex)->Arg(10000);

void BM_StdVectorIndex(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    // Growth does not matter here, as the vector is filled before timing starts.
    std::vector<int> v;
    for (int i = 0; i < n; ++i) v.push_back(i);
    for (auto _ : state) {
        long sum = 0;
        for (int i = 0; i < n; ++i) sum += v[static_cast<size_t>(i)];
        benchmark::DoNotOptimize(sum);
        if (sum != long(n) * (n - 1) / 2) return state.SkipWithError("the elements read back wrong");
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StdVectorIndex)->Arg(10000);

// --- string-keyed tables ---------------------------------------------------

std::vector<std::string> Names(int n)
{
    std::vector<std::string> out;
    // The names share their first 19 characters and differ in the number after them, so comparing
    // two keys has to get past a long common start. With at least 24 characters they also exceed
    // the inline buffer of the common std::string implementations.
    for (int i = 0; i < n; ++i) out.push_back("Data\\Equipment\\Item" + std::to_string(i) + ".xml");
    return out;
}

std::vector<HvString> Keys(const std::vector<std::string>& names)
{
    // Converted ahead of the timed loops, so making an HvString from a C string is not charged to
    // the tables.
    std::vector<HvString> out;
    for (const std::string& n : names) out.emplace_back(n.c_str());
    return out;
}

void BM_HvHashtableInsert(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<std::string> names = Names(n);
    std::vector<HvString> keys = Keys(names);
    for (auto _ : state) {
        // Built and destroyed within the iteration, as the map is in the std counterpart.
        HvHashtable<int> t(static_cast<uint32_t>(n), HvString(), 0);
        for (int i = 0; i < n; ++i) t.Add(keys[static_cast<size_t>(i)], i);
        benchmark::DoNotOptimize(t.Count());
        // The names are all different, so the count must reach n.
        if (int(t.Count()) != n) return state.SkipWithError("not every key went in");
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_HvHashtableInsert)->Arg(1000);

void BM_StdUnorderedMapInsert(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<std::string> names = Names(n);
    for (auto _ : state) {
        std::unordered_map<std::string, int> m;
        // Gives the map its buckets up front, so no rehash falls among the inserts.
        m.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) m[names[static_cast<size_t>(i)]] = i;
        benchmark::DoNotOptimize(m.size());
        if (m.size() != size_t(n)) return state.SkipWithError("not every key went in");
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StdUnorderedMapInsert)->Arg(1000);

void BM_HvHashtableFind(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<std::string> names = Names(n);
    std::vector<HvString> keys = Keys(names);
    HvHashtable<int> t(static_cast<uint32_t>(n), HvString(), -1);
    for (int i = 0; i < n; ++i) t.Add(keys[static_cast<size_t>(i)], i);
    for (auto _ : state) {
        // Looks the keys up in the order they were added, and each one is present: misses are not
        // measured.
        long sum = 0;
        for (const HvString& k : keys) sum += t.Get(k);
        benchmark::DoNotOptimize(sum);
        // The stored values are 0 to n-1, so 1000 keys must add up to 499500.
        if (sum != long(n) * (n - 1) / 2) return state.SkipWithError("a key was not found as stored");
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_HvHashtableFind)->Arg(1000);

void BM_StdUnorderedMapFind(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<std::string> names = Names(n);
    std::unordered_map<std::string, int> m;
    for (int i = 0; i < n; ++i) m[names[static_cast<size_t>(i)]] = i;
    for (auto _ : state) {
        long sum = 0;
        // The iterator is used without a comparison with end(), which relies on every name having
        // been inserted above.
        for (const std::string& k : names) sum += m.find(k)->second;
        benchmark::DoNotOptimize(sum);
        if (sum != long(n) * (n - 1) / 2) return state.SkipWithError("a key was not found as stored");
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StdUnorderedMapFind)->Arg(1000);

// The open-addressing table at its use: 256 slots, 200 controller names.
void BM_HvHashTableInsert(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<std::string> names = Names(n);
    std::vector<HvString> keys = Keys(names);
    for (auto _ : state) {
        // 200 keys in 256 slots fill the table to about 78 percent.
        HvHashTable<HvString, int> t(HvString(), 0, 256);
        for (int i = 0; i < n; ++i) t.Add(keys[static_cast<size_t>(i)], i);
        benchmark::DoNotOptimize(t.Get(keys[0]));
        // Asks for the key added last, whose value is n - 1, here 199. Both this and keys[0] need
        // n to be at least 1.
        if (t.Get(keys[size_t(n) - 1]) != n - 1) return state.SkipWithError("not every key went in");
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_HvHashTableInsert)->Arg(200);

void BM_HvHashTableFind(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<std::string> names = Names(n);
    std::vector<HvString> keys = Keys(names);
    HvHashTable<HvString, int> t(HvString(), -1, 256);
    // Filled once before timing, so the loop sees a table that no longer changes.
    for (int i = 0; i < n; ++i) t.Add(keys[static_cast<size_t>(i)], i);
    for (auto _ : state) {
        long sum = 0;
        for (const HvString& k : keys) sum += t.Get(k);
        benchmark::DoNotOptimize(sum);
        if (sum != long(n) * (n - 1) / 2) return state.SkipWithError("a key was not found as stored");
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_HvHashTableFind)->Arg(200);

// Runs the same body under a name of its own, so the 200-key result can be read beside the
// open-addressing table.
void BM_StdUnorderedMapInsertSmall(benchmark::State& state) { BM_StdUnorderedMapInsert(state); }
BENCHMARK(BM_StdUnorderedMapInsertSmall)->Arg(200);
void BM_StdUnorderedMapFindSmall(benchmark::State& state) { BM_StdUnorderedMapFind(state); }
BENCHMARK(BM_StdUnorderedMapFindSmall)->Arg(200);

// --- pooled allocation -----------------------------------------------------

// A typed value: count byte and a 32-bit value, behind a virtual destructor.
struct Value {
    // Gives each value a vtable pointer, so that creating and destroying one resembles a
    // polymorphic object rather than plain data.
    virtual ~Value() = default;
    uint8_t refCount = 0;
    int32_t value = 0;
};

HvMemoryPool<Value>& Pool()
{
    // Constructed at the first call and shared by both pool benchmarks, so the later one finds the
    // pool as the earlier one left it.
    static HvMemoryPool<Value> pool("BenchValue", 16, 1, 1);
    return pool;
}

void BM_PoolAllocFree(benchmark::State& state)
{
    // Fetched once outside the loop, which keeps the check of the function's static out of the
    // timing.
    HvMemoryPool<Value>& pool = Pool();
    for (auto _ : state) {
        Value* v = pool.Alloc();
        benchmark::DoNotOptimize(v);
        if (!v) return state.SkipWithError("the pool gave nothing");
        // One value is out at a time, so each Alloc after the first follows a Release.
        pool.Release(v);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PoolAllocFree);

void BM_NewDeleteAllocFree(benchmark::State& state)
{
    for (auto _ : state) {
        Value* v = new Value;
        // Lets the pointer escape; otherwise the compiler may remove the new and delete pair
        // altogether.
        benchmark::DoNotOptimize(v);
        if (v->refCount != 0) return state.SkipWithError("the value was not made");
        delete v;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NewDeleteAllocFree);

// A frame's worth of values held together, then dropped: 64 allocations, 64 frees.
void BM_PoolBurst64(benchmark::State& state)
{
    HvMemoryPool<Value>& pool = Pool();
    Value* held[64];
    for (auto _ : state) {
        // The loop variable is a reference to the array's slot; a plain pointer would leave held
        // unfilled.
        for (Value*& v : held) v = pool.Alloc();
        benchmark::DoNotOptimize(held);
        // Every slot is checked before any value is given back. This scan of 64 pointers is part
        // of the timed iteration.
        if (std::find(std::begin(held), std::end(held), nullptr) != std::end(held))
            return state.SkipWithError("the pool gave nothing");
        // Given back in the order taken, the first value first.
        for (Value* v : held) pool.Release(v);
    }
    // One item is one allocation with its release, the same unit as in the single-value benchmark.
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_PoolBurst64);

void BM_NewDeleteBurst64(benchmark::State& state)
{
    Value* held[64];
    for (auto _ : state) {
        for (Value*& v : held) v = new Value;
        benchmark::DoNotOptimize(held);
        // new throws rather than returning null, so no null check is needed, and reading the last
        // value shows that it was initialised.
        if (held[63]->value != 0) return state.SkipWithError("a value was not made");
        for (Value* v : held) delete v;
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_NewDeleteBurst64);

} // namespace
