// The camera's developer console commands: "boom", "rumbleon", "rumbleoff",
// "extraviews", "savecamerascript", "loadcamerascript", "cameraspeed" and
// "cameraturnspeed". Numbers are read as C-locale decimals. Each is a console
// record of its own; the console hands the words to the simulation manager's
// camera and prints the command's line.
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "foundation/HvConsole.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/camera/SimCamera.h"

namespace {

constexpr float kPi = 3.14159265f;

float Number(const std::string& text) { return std::strtof(text.c_str(), nullptr); }

// The console's handler for all eight: the camera of the running simulation,
// nothing without one.
void CameraConsoleHandler(void*, int argc, char** argv)
{
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    SimCamera* camera = sim ? sim->GetCamera() : nullptr;
    if (!camera || argc < 1 || !argv || !argv[0]) return;
    std::string name = argv[0];
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c))); // case-blind names
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    std::string output;
    if (camera->RunConsoleCommand(name, args, output) && !output.empty())
        HvConsole::GetInstance()->Printf("%s", output.c_str());
}

const char* const kCommandNames[] = {"boom",     "rumbleon",         "rumbleoff",   "extraviews",
                                     "savecamerascript", "loadcamerascript", "cameraspeed", "cameraturnspeed"};

HvConsoleCmd g_boom("boom", CameraConsoleHandler);
HvConsoleCmd g_rumbleOn("rumbleon", CameraConsoleHandler);
HvConsoleCmd g_rumbleOff("rumbleoff", CameraConsoleHandler);
HvConsoleCmd g_extraViews("extraviews", CameraConsoleHandler);
HvConsoleCmd g_saveScript("savecamerascript", CameraConsoleHandler);
HvConsoleCmd g_loadScript("loadcamerascript", CameraConsoleHandler);
HvConsoleCmd g_cameraSpeed("cameraspeed", CameraConsoleHandler);
HvConsoleCmd g_cameraTurnSpeed("cameraturnspeed", CameraConsoleHandler);

} // namespace

int32_t SimCamera::ConsoleCommandCount() { return static_cast<int32_t>(sizeof kCommandNames / sizeof kCommandNames[0]); }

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
