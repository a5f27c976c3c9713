// HvCpuInfo: the processor's identity, read once per program: vendor text, model
// class (an index into the processor-name table), feature flags and clock speed
// in MHz. The system report prints it; the options pick default detail levels
// from the speed.
//
// The clock is measured against the millisecond clock over just over one
// second: the cycle counter is read at a millisecond edge, and again at the
// first edge 1001 ms later. BeginSpeedMeasure starts that second and
// IsSpeedMeasured, asked once a frame, ends it, so the game's start-up runs
// through the second rather than waiting for it; a GetCpuInfo before then
// sleeps out what is left (without BeginSpeedMeasure, the whole second). On
// processors without CPUID (or without x86 at all) the vendor is
// "UnknownVendr" and every flag is 0.
#pragma once

#include "core/Types.h"

class HvCpuInfo {
public:
    virtual ~HvCpuInfo() = default;

    static HvCpuInfo& GetCpuInfo();
    // Starts the speed's second now; once only.
    static void BeginSpeedMeasure();
    // True when GetCpuInfo will not wait: the second has passed (its end is
    // read here) or no measurement was begun.
    static bool IsSpeedMeasured();
    // The speed from cycle counts at two millisecond edges: the measured
    // cycles per microsecond, rounded, then snapped.
    static DWORD SpeedFromCounts(uint64_t cycles, DWORD milliseconds);
    // The table text for a type 0..25, else null.
    static const char* GetProcessorName(int type);

    // Rounds a measured speed to the usual steps (732 -> 733, 998 -> 1000).
    static DWORD SnapSpeed(DWORD mhz);
    // The table index for a vendor and leaf 1's EAX (family, model, Intel kind).
    static DWORD ClassifyType(const char* vendor, DWORD leaf1Eax, bool noSecondLevelCache);

    char vendor[16] = {};
    DWORD type = 0;
    DWORD speed = 0;
    BYTE hasCpuid = 0;
    BYTE hasStandardFeatures = 0;
    BYTE hasExtendedFeatures = 0;
    BYTE hasTimeStampCounter = 0;
    BYTE hasMmx = 0;
    BYTE hasSse = 0;
    BYTE has3DNow = 0;
    BYTE hasExtended3DNow = 0;
    BYTE hasSseFpOrAmdMmx = 0;
    BYTE noSecondLevelCache = 0;

private:
    HvCpuInfo();
};
