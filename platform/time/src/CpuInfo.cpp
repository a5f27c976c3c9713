/*
 * Identifies the processor through CPUID and times its cycle counter against the millisecond clock
 * for a speed in MHz. The constructor gathers features in a bit mask, spreads them over the
 * fields, classifies the type and then takes the speed from one process-wide measurement.
 * BeginSpeedMeasure can start that measurement early and IsSpeedMeasured can poll it; otherwise
 * the constructor itself waits about a second.
 */
#include "time/CpuInfo.h"

#include "time/Time.h"

#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#define CORVANE_HAS_CPUID 1
#endif

namespace {

// Indexed by the numbers ClassifyType returns, so the order is fixed: 13 must stay "Celeron" and
// 19 "Athlon".
const char* const kNames[] = {
    "Unknown Processor", "Unknown Intel", "Intel 486", "Pentium", "Pentium Overdrive", "Pentium w/ MMX",
    "Pentium Overdrive w/ MMX", "Pentium Pro", "Pentium II", "Pentium II Overdrive", "Pentium III",
    "Pentium III Coppermine", "Recent Intel", "Celeron", "Unknown AMD", "AMD K5", "AMD K6", "AMD K6-2",
    "AMD K6-III", "Athlon", "Recent AMD", "Unknown Cyrix", "Cyrix 6x86", "Cyrix M II", "MediaGX",
    "MediaGX w/ MMX",
};

enum : DWORD {
    kCpuid = 1u << 0,
    kStandard = 1u << 1,
    kExtended = 1u << 2,
    kTsc = 1u << 3,
    kMmx = 1u << 4,
    kSse = 1u << 5,
    k3DNow = 1u << 6,
    kExt3DNow = 1u << 7,
    kSseFp = 1u << 8,
    kNoL2 = 1u << 9,
};

#ifdef CORVANE_HAS_CPUID
void Cpuid(unsigned leaf, unsigned r[4]) { __cpuid(leaf, r[0], r[1], r[2], r[3]); }
#endif

// The first millisecond edge from now, and the cycle counter read at it.
DWORD NextEdge(uint64_t& cycles)
{
    const DWORD t0 = timeGetTime();
    DWORD t = t0;
    while (t == t0) t = timeGetTime();
    // Read right after the tick changes, so both ends of the interval sit on an edge and not
    // somewhere inside a millisecond.
    cycles = ReadTimeStampCounter();
    return t;
}

struct SpeedMeasure {
    bool begun = false;
    bool ended = false;
    DWORD startMs = 0;
    uint64_t startCycles = 0;
    DWORD speed = 0;

    void Begin()
    {
        if (begun) return;
        begun = true;
        startMs = NextEdge(startCycles);
    }
    // The unsigned difference survives a wrap of the clock: from 0xFFFFFF00 to 0x300 is 1024 ms.
    bool Passed() const { return timeGetTime() - startMs >= 1001; }
    // Needs Begin first, for the start values. It sleeps to 5 ms short of 1001 (at 300 ms spent,
    // for 696), then yields up to the mark.
    void End()
    {
        if (ended) return;
        // Slept out, not spun: the counter runs on either way.
        for (DWORD spent; (spent = timeGetTime() - startMs) < 1001;) Sleep(spent + 5 < 1001 ? 1001 - spent - 5 : 0);
        uint64_t endCycles = 0;
        const DWORD endMs = NextEdge(endCycles);
        // Dividing by the time really spent keeps an overlong sleep from skewing the result.
        speed = HvCpuInfo::SpeedFromCounts(endCycles - startCycles, endMs - startMs);
        ended = true;
    }
};

SpeedMeasure& TheSpeedMeasure()
{
    static SpeedMeasure measure;
    return measure;
}

} // namespace

const char* HvCpuInfo::GetProcessorName(int type)
{
    if (type < 0 || type >= int(sizeof kNames / sizeof kNames[0])) return nullptr;
    return kNames[type];
}

DWORD HvCpuInfo::SnapSpeed(DWORD mhz)
{
    // Indexed by the last digit, it moves a speed to the nearest one ending in 0, 3 or 6: 998
    // gains 2 and becomes 1000, 534 loses 1 and becomes 533.
    static const int kAdjust[10] = {0, -1, +1, 0, -1, +1, 0, -1, +2, +1};
    return DWORD(int64_t(mhz) + kAdjust[mhz % 10]);
}

DWORD HvCpuInfo::ClassifyType(const char* vendor, DWORD eax, bool noL2)
{
    // The signature 0x1520 splits into kind 1, family 5, model 2, which for Intel gives type 4.
    DWORD family = (eax >> 8) & 0xF, model = (eax >> 4) & 0xF, kind = (eax >> 12) & 0x3;
    if (std::strcmp(vendor, "AuthenticAMD") == 0) {
        if (family == 5) {
            if (model == 6 || model == 7) return 16;
            if (model == 8) return 17;
            if (model == 9) return 18;
            return 15;
        }
        if (family == 6) return 19;
        return family > 6 ? 20 : 14;
    }
    if (std::strcmp(vendor, "GenuineIntel") == 0) {
        if (family == 4) return 2;
        if (family == 5) {
            if ((model == 1 || model == 2) && kind == 1) return 4;
            if (model == 4 && kind == 0) return 5;
            if (model == 4 && kind == 1) return 6;
            return 3;
        }
        if (family == 6) {
            switch (model) {
            case 3: return 8;
            // Model 5 covers three types: kind decides first, then the missing second-level cache
            // tells 13 from 8.
            case 5: return kind == 1 ? 9 : noL2 ? 13 : 8;
            case 6: return 13;
            case 7: return 10;
            case 8: return 11;
            default: return 12;
            }
        }
        return family > 6 ? 12 : 1;
    }
    if (std::strcmp(vendor, "CyrixInstead") == 0) {
        if (family == 5 && model == 2) return 22;
        if (family == 6 && model == 0) return 23;
        if (model == 4 && family == 4) return 24;
        if (model == 4 && family == 5) return 25;
        return 21;
    }
    return 0;
}

HvCpuInfo::HvCpuInfo()
{
    // Twelve characters and the terminator, kept when CPUID gives no vendor text.
    std::memcpy(vendor, "UnknownVendr", 13);
    DWORD mask = kCpuid;
    DWORD eax1 = 0;
#ifdef CORVANE_HAS_CPUID
    unsigned r[4];
    Cpuid(0, r);
    char text[13] = {};
    std::memcpy(text, &r[1], 4); // EBX, EDX, ECX spell the vendor
    std::memcpy(text + 4, &r[3], 4);
    std::memcpy(text + 8, &r[2], 4);
    // Leaf 0 answers with the highest standard leaf, so zero means that leaf 1 cannot be asked.
    if (r[0] != 0) {
        Cpuid(1, r);
        eax1 = r[0];
        mask |= kStandard;
        if (r[3] & (1u << 4)) mask |= kTsc;
        if (r[3] & (1u << 23)) mask |= kMmx;
        if (r[3] & (1u << 25)) mask |= kSse | kSseFp;
    }
    Cpuid(0x80000000u, r);
    if (r[0] > 0x80000000u) {
        Cpuid(0x80000001u, r);
        mask |= kExtended;
        if (r[3] & (1u << 31)) mask |= k3DNow;
        if (std::strcmp(text, "AuthenticAMD") == 0) {
            if (r[3] & (1u << 30)) mask |= kExt3DNow;
            // Without SSE, an AMD processor can still earn this bit through its own MMX
            // extensions.
            if (!(mask & kSse) && (r[3] & (1u << 22))) mask |= kSseFp;
        }
    }
    if (std::strcmp(text, "GenuineIntel") == 0) {
        Cpuid(2, r);
        for (unsigned reg : r) {
            if (reg & 0x80000000u) continue; // register holds no descriptors
            for (int b = 0; b < 4; ++b)
                if (((reg >> (8 * b)) & 0xFF) == 0x40) mask |= kNoL2;
        }
    }
    if (text[0]) std::memcpy(vendor, text, 13);
#endif
    hasCpuid = (mask & kCpuid) != 0;
    hasStandardFeatures = (mask & kStandard) != 0;
    hasExtendedFeatures = (mask & kExtended) != 0;
    hasTimeStampCounter = (mask & kTsc) != 0;
    hasMmx = (mask & kMmx) != 0;
    hasSse = (mask & kSse) != 0;
    has3DNow = (mask & k3DNow) != 0;
    hasExtended3DNow = (mask & kExt3DNow) != 0;
    hasSseFpOrAmdMmx = (mask & kSseFp) != 0;
    noSecondLevelCache = (mask & kNoL2) != 0;
    type = ClassifyType(vendor, eax1, noSecondLevelCache);
    if (hasTimeStampCounter) {
        SpeedMeasure& measure = TheSpeedMeasure();
        // Does nothing when the measurement was begun earlier; End then waits only for what is
        // left of the second.
        measure.Begin();
        measure.End();
        speed = measure.speed;
    }
}

HvCpuInfo& HvCpuInfo::GetCpuInfo()
{
    static HvCpuInfo info;
    return info;
}

void HvCpuInfo::BeginSpeedMeasure() { TheSpeedMeasure().Begin(); }

bool HvCpuInfo::IsSpeedMeasured()
{
    SpeedMeasure& measure = TheSpeedMeasure();
    // A measurement never begun counts as done, so a polling caller is not kept waiting for it.
    if (!measure.begun || measure.ended) return true;
    if (!measure.Passed()) return false;
    measure.End();
    return true;
}

DWORD HvCpuInfo::SpeedFromCounts(uint64_t cycles, DWORD milliseconds)
{
    const uint64_t us = uint64_t(milliseconds) * 1000;
    if (us == 0) return 0;
    // Half the divisor rounds to nearest: 732400000 cycles in 1000 ms give 732, snapped to 733.
    return SnapSpeed(DWORD((cycles + us / 2) / us));
}
