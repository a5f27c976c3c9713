/*
 * Checks the memory figures for consistency with each other rather than for exact values, which
 * depend on the machine, and checks that used address space follows a mapping.
 */
#include "core/MemoryStatus.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

TEST(MemoryStatus, FiguresAreConsistent)
{
    MEMORYSTATUS status;
    GlobalMemoryStatus(&status);
    EXPECT_EQ(status.dwLength, sizeof status);
    EXPECT_GT(status.dwTotalPhys, 0u);
    EXPECT_LE(status.dwAvailPhys, status.dwTotalPhys);
    EXPECT_LE(status.dwMemoryLoad, 100u);
    EXPECT_GT(status.dwTotalVirtual, 0u);
    EXPECT_LT(status.dwAvailVirtual, status.dwTotalVirtual);
    EXPECT_GT(core::FreePhysicalBytes(), 0u);
    // A null pointer must be tolerated; returning at all is the check.
    GlobalMemoryStatus(nullptr);
}

TEST(MemoryStatus, UsedVirtualSpaceFollowsAMapping)
{
    constexpr size_t kSize = size_t(256) << 20;
    const uint64_t before = core::UsedVirtualBytes();
    // PROT_NONE takes 256 MiB of address space without needing that much physical memory.
    void* block = mmap(nullptr, kSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(block, MAP_FAILED);
    const uint64_t during = core::UsedVirtualBytes();
    munmap(block, kSize);
    const uint64_t after = core::UsedVirtualBytes();
    EXPECT_GE(during, before + kSize);
    EXPECT_LT(after, during);
}
