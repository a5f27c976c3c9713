// Start to main-window creation: the client's start-up with a local
// configuration file, from the single-instance check to the catalogue
// download's start (the main window is made next), in a fresh process state
// each round except the configuration component's one application object.
#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ClientApp.h"
#include "core/PathMapper.h"
#include "registry/Registry.h"
#include "testsupport/TempFolder.h"
#include "testsupport/WindowDriver.h"
#include "ui/Controls.h"
#include "CorvaneBuildPaths.h"

namespace {

namespace fs = std::filesystem;

// The library stays loaded on purpose of use: the registered component's code is needed for as
// long as its objects live. A failed load gives a null entry point and so false.
bool Register(const char* path)
{
    void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    auto reg = lib ? reinterpret_cast<HRESULT (*)()>(dlsym(lib, "DllRegisterServer")) : nullptr;
    return reg && reg() == S_OK;
}

// Expects an absolute host path: "/tmp/a" becomes "C:\tmp\a".
std::string WindowsForm(const std::string& host)
{
    std::string w = "C:" + host;
    for (char& c : w)
        if (c == '/') c = '\\';
    return w;
}

void StartToMainWindow(benchmark::State& state)
{
    testsupport::TempHome home;
    testsupport::TempFolder program;
    const std::string sample = VANTOR_SAMPLE_DIR;
    if (!Register(VANTOR_CENRICK) || !Register(VANTOR_HEARTHEN)) {
        state.SkipWithError("the configuration component or the host cannot be registered");
        return;
    }
    for (const char* name : {"dmtoolbar.xml", "core_english.xml", "DmPlugins.xml"})
        fs::copy(sample + "/" + name, program.path + "/" + name);
    // Without the recursive option this copies the files directly in the folder, not those in
    // subfolders.
    fs::copy(sample + "/images", program.path + "/images");
    HKEY key = nullptr;
    // Written before the first client object is made, so the preparing start below reads the same
    // settings as the timed ones.
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, CClientApp::kMachineKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
    const DWORD one = 1;
    RegSetValueExA(key, "LocalIniFile", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
    RegSetValueExA(key, "NoAutoPatch", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
    RegCloseKey(key);
    testsupport::WindowDriver driver;
    // Presses OK in a modal box that comes up, since nobody else is there to end it.
    driver.OnModal([&](HWND box) { driver.Click(driver.Find(box, IDOK)); });
    const std::string exe = WindowsForm(program.path) + "\\Vantor.exe";
    bool prepared = false;
    int64_t started = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Runs once, in the first round and off the clock. It starts the client a first time only
        // to learn the profile folder, so it checks for the component and not for InitInstance's
        // result.
        if (!prepared) {
            // The profile folder is known once the component runs: put the
            // local configuration there and switch the splash off.
            CClientApp probe(exe, "Vantor.exe");
            probe.InitInstance();
            if (!probe.m_pConfig) {
                state.SkipWithError("the configuration component does not start");
                break;
            }
            fs::create_directories(core::ToHostPath((probe.m_strProfileFolder + "Core\\").Str()));
            fs::copy(sample + "/Core/Tq.ini", core::ToHostPath((probe.m_strProfileFolder + "Core\\Tq.ini").Str()),
                     fs::copy_options::overwrite_existing);
            // The strings belong to this code, which frees them once the call has returned.
            BSTR s = com::AllocBstrFromAnsi("Preferences"), k = com::AllocBstrFromAnsi("Splash"),
                 v = com::AllocBstrFromAnsi("0");
            probe.m_pConfig->SetConfigString(s, k, v);
            SysFreeString(s);
            SysFreeString(k);
            SysFreeString(v);
            probe.WaitConfigDownload();
            probe.ExitInstance();
            prepared = true;
        }
        CClientApp app(exe, "Vantor.exe");
        state.ResumeTiming();
        const BOOL ok = app.InitInstance();
        state.PauseTiming();
        // A splash that started would mean the preference written above did not take effect, and
        // its time would be in the measurement.
        if (!ok || !app.m_pHost || app.m_bSplashStarted) {
            state.SkipWithError("start-up did not reach the main window");
            break;
        }
        ++started;
        // Waits for the download begun by the start-up, so that it does not run on into the
        // shutdown or the next round.
        app.WaitConfigDownload();
        app.ExitInstance();
        state.ResumeTiming();
    }
    state.counters["starts"] = static_cast<double>(started);
}

} // namespace

// Wall-clock time counts here, so time spent waiting is included. The library chooses the number
// of rounds and may call the function several times; each call makes new folders and prepares them
// again.
BENCHMARK(StartToMainWindow)->Unit(benchmark::kMillisecond)->UseRealTime();
