// A scripted input file's text, arbitrary: never a crash or a hang; a text
// that reads gives play steps in tick order, each a known key or a mouse
// move, and front-end steps in frame order with known keys, named paths and
// phases 3 to 7; one that does not read keeps no step and says which line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dinput/DInput.h"
#include "ui/OrlInputScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OrlInputScript script;
    std::string error;
    const bool read = script.Parse(std::string_view(reinterpret_cast<const char*>(data), size), error);
    if (!read) {
        if (!script.GetSteps().empty() || !script.GetFrontEndSteps().empty() || error.rfind("line ", 0) != 0)
            __builtin_trap();
        return 0;
    }
    int32_t last = 0;
    for (const OrlInputScript::Step& s : script.GetSteps()) {
        if (s.tick < last) __builtin_trap();
        last = s.tick;
        if (!s.mouse && !dinput::KeyName(s.key)) __builtin_trap();
    }
    last = 0;
    using A = OrlInputScript::Action;
    for (const OrlInputScript::Step& s : script.GetFrontEndSteps()) {
        if (s.tick < last) __builtin_trap();
        last = s.tick;
        if (s.action == A::kPress && !dinput::KeyName(s.key)) __builtin_trap();
        if (s.action == A::kClick && s.path.empty()) __builtin_trap();
        for (const std::string& part : s.path)
            if (part.empty() || part.size() > OrlInputScript::kMaxPathPart) __builtin_trap();
        if (s.action == A::kWaitPhase && (s.phase < 3 || s.phase > 7)) __builtin_trap();
        if ((s.action == A::kType || s.action == A::kWaitScreen) && s.text.empty()) __builtin_trap();
    }
    return 0;
}
