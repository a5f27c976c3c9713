// Memory status of the process and the machine.
//
// GlobalMemoryStatus fills the record with the host's figures: physical memory
// from /proc/meminfo, the process's virtual address space from /proc/self/statm
// (total = the user address space, available = total minus what is mapped).
// Figures that cannot be read are 0. UsedVirtualBytes is the "virtual address
// space in use" the memory log writes: total virtual minus available virtual.
#pragma once

#include "core/Types.h"

struct MEMORYSTATUS {
    DWORD dwLength;
    DWORD dwMemoryLoad; // percent of physical memory in use
    SIZE_T dwTotalPhys;
    SIZE_T dwAvailPhys;
    SIZE_T dwTotalPageFile;
    SIZE_T dwAvailPageFile;
    SIZE_T dwTotalVirtual;
    SIZE_T dwAvailVirtual;
};

void GlobalMemoryStatus(MEMORYSTATUS* status);

namespace core {

uint64_t UsedVirtualBytes();
uint64_t FreePhysicalBytes();

} // namespace core
