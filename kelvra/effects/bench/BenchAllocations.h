// Counts every operator new of the benchmark program, so that a benchmark
// can report the heap allocations of its loop.
#pragma once

#include <cstdint>

uint64_t BenchAllocations();
