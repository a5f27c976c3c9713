// HvSystemInfo: the machine the game runs on, gathered once and written to the
// debug log as the "User's system configuration" block that opens "Game.log".
//
// Five texts: the processor's vendor, its type name and speed ("%u MHz") from
// the processor identification (the model name from /proc/cpuinfo where the
// identification knows no type); the memory ("%d MB", whole MB plus one); the
// operating system ("%s %d.%d %s build %d": name, major, minor, service-pack
// text, build). The one instance is built on the first Get and destroyed with
// the program's statics. A second constructor takes the figures, for tests.
// The game gathers them beside its start-up (StartGathering) and writes them
// to the log on the first frame they are there.
#pragma once

#include "core/SystemInfo.h"
#include "foundation/HvString.h"

#include <cstdint>
#include <string>

class HvSystemInfo {
public:
    struct Figures {
        std::string cpuVendor;
        std::string cpuType;
        uint32_t cpuMhz = 0;
        uint64_t totalPhysicalBytes = 0;
        bool versionRead = false;
        core::OsVersion version;
        std::string versionError; // the system's text when the version could not be read
    };

    // The figures, gathered on the first call (which waits for what is left
    // of the processor's second).
    static HvSystemInfo& Get();
    // Starts the processor's second of measuring, which start-up and the
    // first frames then run through rather than wait for. Once only.
    static void StartGathering();
    // True when Get will not wait (the second has passed, or none began).
    static bool IsGathered();
    // What the machine reports now.
    static Figures GatherFigures();
    // The operating system's name for a version record.
    static HvString OsName(const core::OsVersion& version);

    explicit HvSystemInfo(const Figures& figures);

    // Writes the configuration block to the debug log, when it exists.
    void Dump() const;
    // The block in two steps for start-up: its heading before the figures are
    // gathered (the processor's speed takes a second to measure), so a game
    // ended in that second leaves a log that says how far it came; then the
    // figures, once they are there.
    static void DumpHeading();
    void DumpFigures() const;

    const HvString& GetCpuVendor() const { return cpuVendor_; }
    const HvString& GetCpuType() const { return cpuType_; }
    const HvString& GetCpuSpeed() const { return cpuSpeed_; }
    const HvString& GetRam() const { return ram_; }
    const HvString& GetOs() const { return os_; }

private:
    HvString cpuVendor_;
    HvString cpuType_;
    HvString cpuSpeed_;
    HvString ram_;
    HvString os_;
};
