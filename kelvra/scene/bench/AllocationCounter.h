// Counts every operator new of the benchmark program, so that a benchmark
// can report the heap allocations of its loop.
//
// Naming the sites: with CORVANE_ALLOC_SITES set in the environment, every
// allocation made between BenchTraceAllocations(true) and (false) records
// its call stack; BenchPrintAllocationSites() then writes each distinct stack
// with its count to standard error (module and offset per frame, for
// addr2line -f -C -e MODULE OFFSET). Without the variable tracing costs
// nothing and prints nothing.
#pragma once

#include <cstdint>

uint64_t BenchAllocationCount();

// With classification on, each allocation is also sorted by its nearest
// caller outside the C++ runtime: one in another shared library (a graphics
// driver compiling a shader, say) counts as foreign. Slow: for tests.
void BenchClassifyAllocations(bool on);
uint64_t BenchForeignAllocationCount();
void BenchTraceAllocations(bool on);
void BenchPrintAllocationSites();
