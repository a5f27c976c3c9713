// Pressing Login to the dialog's end on a zero-delay loopback service, beside
// the network facade's own login on the same service: the difference is the
// windows' share (the dialog, its popup, the tray animation and the login
// thread's hand-offs). Each round logs out again.
#include <benchmark/benchmark.h>

#include "testsupport/BenchSmoke.h"

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "ClientConfig.h"
#include "DialogLogin.h"
#include "DialogMain.h"
#include "Limner/Limner.h"
#include "Limner/StatusPopup.h"
#include "VantorResources.h"
#include "client/CTqNet.h"
#include "com/Com.h"
#include "core/PathMapper.h"
#include "testservice/clTestService.h"
#include "testsupport/TempFolder.h"
#include "testsupport/WindowDriver.h"
#include "ui/CommonControls.h"
#include "ui/Controls.h"
#include "CorvaneBuildPaths.h"

namespace {

namespace fs = std::filesystem;

// The service, pumped every millisecond on its own thread.
class Service {
public:
    Service()
    {
        // Started before the pump thread exists, so started_ is never written while another thread
        // runs. The thread is made even when the start fails, which is why callers check Started
        // first.
        started_ = service_.Start();
        thread_ = std::thread([this] {
            while (!quit_.load()) {
                {
                    // The inner block releases the lock before the sleep, so that Logins can get
                    // in between two pumps.
                    std::lock_guard lk(lock_);
                    service_.Pump();
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~Service()
    {
        // The flag has to be set before the join, or the loop would never end. The join in turn
        // has to come before the members go, because the thread uses the service and the lock.
        quit_.store(true);
        thread_.join();
    }
    bool Started() const { return started_; }
    uint16_t RouterPort() const { return service_.RouterPort(); }
    int Logins()
    {
        std::lock_guard lk(lock_);
        return service_.WaitModuleLogins();
    }

private:
    clTestService service_;
    bool started_ = false;
    std::mutex lock_;
    std::atomic<bool> quit_{false};
    std::thread thread_;
};

class MainForBench : public CDialogMain {
protected:
    // Calls VoDialog's version directly and so passes over CDialogMain's own initialisation, which
    // keeps that work out of the benchmark.
    BOOL OnInitDialog() override { return VoDialog::OnInitDialog(); }
};

// One process set-up: a home, the configuration component, the sample's
// texts and skin, the routers in the profile's "Tq.ini".
struct World {
    testsupport::TempHome home{"login-bench-home"};
    testsupport::TempFolder appData{"login-bench-appdata"};
    bool ready = false;
    CString root;

    // Returns false at the first step that fails and does not undo the earlier ones; the
    // benchmarks then skip their run.
    bool Prepare(uint16_t routerPort)
    {
        // Set before the component is loaded, so that a lookup of APPDATA from then on finds the
        // temporary folder.
        setenv("APPDATA", appData.path.c_str(), 1);
        CoInitialize(nullptr);
        // The library is not closed again, because the component's code must stay mapped while its
        // objects are in use.
        void* lib = dlopen(VANTOR_CENRICK, RTLD_NOW | RTLD_LOCAL);
        auto reg = lib ? reinterpret_cast<HRESULT (*)()>(dlsym(lib, "DllRegisterServer")) : nullptr;
        if (!reg || reg() != S_OK) return false;
        const std::string sample = VANTOR_SAMPLE_DIR;
        if (!LimnerInit((sample + "/dmtoolbar.xml").c_str(), (sample + "/images/").c_str(), nullptr)) return false;
        if (!LimnerStringTableInit((sample + "/core_english.xml").c_str(), nullptr)) return false;
        GetTranslator(nullptr)->SetLanguage("English");
        RegisterVantorResources();
        // The sample folder is the application's root: the popup plays its clip.
        SetStatusPopupRootSource([sample](CString* r) {
            *r = (sample + "/").c_str();
            return true;
        });
        WNDCLASSEXA wc;
        wc.lpfnWndProc = VoDialog::ClassProcedure();
        wc.lpszClassName = kMainWindowClassName;
        RegisterClassExA(&wc);
        ICoAppInfo* app = client::CreateAppInfo();
        if (!app) return false;
        root = client::AppUserProfilePath(app);
        app->Release();
        // The profile path is in Windows form, so it is mapped to a host path before the standard
        // file functions see it.
        const std::string ini = core::ToHostPath((root + "Core\\Tq.ini").Str());
        fs::create_directories(fs::path(ini).parent_path());
        // Binary mode writes the line ends exactly as given. The unnamed stream closes at the end
        // of the statement, so the file is complete before a benchmark asks for the facade.
        std::ofstream(ini, std::ios::binary | std::ios::trunc)
            << "[Servers]\r\nRouterIP0=127.0.0.1\r\nRouterPort0=" << routerPort << "\r\n";
        return true;
    }
};

void FacadeLoginOnly(benchmark::State& state)
{
    // Declared before the world, so the service is destroyed last and still answers while the
    // facade is taken down below.
    Service service;
    World world;
    if (!service.Started() || !world.Prepare(service.RouterPort())) {
        state.SkipWithError("the service or the configuration could not be set up");
        return;
    }
    CTqNet* net = TqNetInstance();
    int done = 0;
    for (auto _ : state) {
        CArray<ErrorInfoLogin, ErrorInfoLogin> errors;
        if (!net->Login("alice", "secret", errors, nullptr)) {
            state.SkipWithError("the facade's login failed");
            break;
        }
        ++done;
        // The logout is needed for the next round to begin logged out, but its cost is not part of
        // the login.
        state.PauseTiming();
        net->Logout();
        state.ResumeTiming();
    }
    // Counted on the service's side, so a login that reported success without reaching the service
    // does not pass.
    if (service.Logins() < done) state.SkipWithError("the service saw fewer logins than were made");
    net->ReleaseItf();
    CTqNet::DestroyInstance();
    LimnerCleanup(nullptr);
}
// A fixed number of rounds, so the library does not search for one by running the benchmark
// repeatedly.
BENCHMARK(FacadeLoginOnly)->Unit(benchmark::kMillisecond)->Iterations(testsupport::SmokeIterations(10));

void LoginDialogToItsEnd(benchmark::State& state)
{
    Service service;
    World world;
    if (!service.Started() || !world.Prepare(service.RouterPort())) {
        state.SkipWithError("the service or the configuration could not be set up");
        return;
    }
    CTqNet* net = TqNetInstance();
    testsupport::WindowDriver driver;
    MainForBench main;
    if (!main.Create(IDD_MAIN, nullptr)) {
        state.SkipWithError("the main window could not be made");
        return;
    }
    bool boxShown = false;
    int done = 0;
    for (auto _ : state) {
        // Making, opening and filling the dialog is not timed. The clock starts in the callback
        // just before the click and stops after DoModal has returned.
        state.PauseTiming();
        CDialogLogin dialog(&main);
        // Set before DoModal, which blocks until the dialog ends. The callback also receives a
        // message box raised during the login, and tells it from the dialog by its text control.
        // It presses OK there so that the run cannot hang, and boxShown then fails the round.
        driver.OnModal([&](HWND window) {
            if (driver.Find(window, IDC_MESSAGE_TEXT)) {
                boxShown = true;
                driver.Click(driver.Find(window, IDOK));
                return;
            }
            SetWindowTextA(driver.Find(window, IDC_LOGIN_USER), "alice");
            SetWindowTextA(driver.Find(window, IDC_LOGIN_PASSWORD), "secret");
            state.ResumeTiming(); // from the press
            driver.Click(driver.Find(window, IDC_LOGIN_LOGIN));
        });
        const INT_PTR result = dialog.DoModal();
        if (result != IDOK || boxShown) {
            state.SkipWithError("the dialog did not end with a login");
            break;
        }
        ++done;
        state.PauseTiming();
        net->Logout();
        // The dialog is destroyed at the end of this scope, after the clock has resumed, so its
        // destructor is within the timed part.
        state.ResumeTiming();
    }
    // The main window's count must match exactly, while the service may have seen more.
    if (service.Logins() < done || main.GetLoginCount() != done)
        state.SkipWithError("the service or the main window saw fewer logins than were made");
    net->ReleaseItf();
    CTqNet::DestroyInstance();
    LimnerCleanup(nullptr);
}
BENCHMARK(LoginDialogToItsEnd)->Unit(benchmark::kMillisecond)->Iterations(testsupport::SmokeIterations(10));

} // namespace
