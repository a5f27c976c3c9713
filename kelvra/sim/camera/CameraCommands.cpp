// The camera's developer console commands: "boom", "rumbleon", "rumbleoff",
// "extraviews", "savecamerascript", "loadcamerascript", "cameraspeed" and
// "cameraturnspeed". Numbers are read as C-locale decimals.
#include <cstdio>
#include <cstdlib>

#include "sim/camera/SimCamera.h"

namespace {

constexpr float kPi = 3.14159265f;

float Number(const std::string& text) { return std::strtof(text.c_str(), nullptr); }

} // namespace

bool SimCamera::RunConsoleCommand(const std::string& name, const std::vector<std::string>& args,
                                  std::string& output)
{
    output.clear();
    if (name == "boom") {
        if (args.size() == 3)
            Shake(Number(args[0]), Number(args[1]), Number(args[2]));
        else
            Shake(0.1f, 1.0f, 0.1f);
    } else if (name == "rumbleon") {
        if (args.size() == 2)
            RumbleOn(Number(args[0]), Number(args[1]), 0);
        else
            RumbleOn(0.1f, 0.1f, 0);
    } else if (name == "rumbleoff") {
        // Handle 0 never runs (handles start at 1): the running rumble stops
        // only through its own handle, as vehicles stop theirs.
        RumbleOff(0);
    } else if (name == "extraviews") {
        extraViews = !extraViews;
        output = extraViews ? "Extra views are enabled" : "Extra views are disabled";
    } else if (name == "savecamerascript" || name == "loadcamerascript") {
        const HvString file = CameraScript::FileName(HvString(args.empty() ? "" : args[0].c_str()));
        const bool save = name == "savecamerascript";
        output = std::string(save ? "Saving camera script" : "Loading camera script") + " " + file.CStr();
        if (save)
            SaveScript(file);
        else
            LoadScript(file);
    } else if (name == "cameraspeed") {
        if (args.empty()) return true;
        moveSpeed = Number(args[0]);
        output = "Camera Speed " + args[0];
    } else if (name == "cameraturnspeed") {
        if (args.empty()) return true;
        turnSpeed = Number(args[0]) * kPi / 180.0f;
        output = "Camera Turn Speed " + args[0];
    } else {
        return false;
    }
    return true;
}
