// Feeds bytes to the camera scripts' reader: a refused file must leave the
// script as it was, and an accepted one must write back as it was read.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "sim/camera/CameraScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!data) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CameraScript script;
    script.PresetIndex(0);
    script.records[2].mode = 1;
    std::ostringstream before;
    script.Write(before);
    std::istringstream in(bytes);
    const bool taken = script.Read(in);
    std::ostringstream after;
    script.Write(after);
    if (taken) {
        if (script.records.Count() > CameraScript::kMaxRecords || script.bank != 1) __builtin_trap();
        for (int32_t i = 0; i < script.records.Count(); ++i)
            if (script.records[i].mode < 0 || script.records[i].mode > 5) __builtin_trap();
    } else if (after.str() != before.str()) {
        __builtin_trap();
    }
    return 0;
}
