// Test helpers for the network facade: a window on its own thread that keeps
// every message object the facade posts to it, the loopback test service
// pumped on a thread of its own, and the per-process configuration (a
// CORVANE_HOME store with the configuration component registered in it, and
// the application-data folder whose "Core\Tq.ini" lists the routers).
#pragma once

#include "client/CTqNet.h"

#include "testservice/clTestService.h"

#include "Ossary/OssaryModule.h"
#include "com/Com.h"
#include "testsupport/TempFolder.h"
#include "win/Win.h"

#include <dlfcn.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "CorvaneBuildPaths.h"

namespace facadetest {

using Clock = std::chrono::steady_clock;

// Calls done until it returns true, for at most ms of real time.
inline bool WaitUntil(const std::function<bool()>& done, int ms = 5000)
{
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

// The configuration of the whole test process: its own registry store and
// application-data folder, and the configuration component registered there.
class ProcessConfiguration {
public:
    static ProcessConfiguration& Get()
    {
        static ProcessConfiguration c;
        return c;
    }
    bool Registered() const { return m_registered; }
    // The host path of "Core\Tq.ini" below the profile root.
    std::string TqIni() const { return m_appData.path + "/Obranet/Core/Tq.ini"; }
    // Writes the router list: one "RouterIP%d"/"RouterPort%d" pair per entry.
    void WriteRouters(const std::vector<std::pair<std::string, int>>& routers) const
    {
        std::filesystem::create_directories(m_appData.path + "/Obranet/Core");
        std::ofstream f(TqIni(), std::ios::binary | std::ios::trunc);
        f << "[Servers]\r\n";
        for (size_t i = 0; i < routers.size(); ++i)
            f << "RouterIP" << i << "=" << routers[i].first << "\r\nRouterPort" << i << "=" << routers[i].second
              << "\r\n";
    }
    void WriteRawIni(const std::string& text) const
    {
        std::filesystem::create_directories(m_appData.path + "/Obranet/Core");
        std::ofstream(TqIni(), std::ios::binary | std::ios::trunc) << text;
    }
    void RemoveIni() const { std::filesystem::remove(TqIni()); }

private:
    ProcessConfiguration() : m_home("facade-home"), m_appData("facade-appdata")
    {
        setenv("CORVANE_HOME", m_home.path.c_str(), 1);
        setenv("APPDATA", m_appData.path.c_str(), 1);
        CoInitialize(nullptr);
        m_library = dlopen(TQNET_TEST_CENRICK_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!m_library) return;
        auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(m_library, "DllRegisterServer"));
        m_registered = reg && reg() == S_OK;
    }
    testsupport::TempFolder m_home;
    testsupport::TempFolder m_appData;
    void* m_library = nullptr;
    bool m_registered = false;
};

// The test service on loopback, pumped every millisecond on its own thread;
// scripting goes through With, under the pump's lock.
class ServiceThread {
public:
    ServiceThread()
    {
        m_started = m_service.Start();
        m_thread = std::thread([this] {
            m_tid.store(int(::gettid()));
            while (!m_quit.load()) {
                {
                    std::lock_guard lk(m_lock);
                    m_service.Pump();
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~ServiceThread()
    {
        m_quit.store(true);
        m_thread.join();
    }
    bool Started() const { return m_started; }
    // The kernel's id of the pumping thread.
    int Tid() const { return m_tid.load(); }
    uint16_t RouterPort() const { return m_service.RouterPort(); }
    template <class F>
    auto With(F&& f)
    {
        std::lock_guard lk(m_lock);
        return f(m_service);
    }

private:
    clTestService m_service;
    bool m_started = false;
    std::mutex m_lock;
    std::atomic<bool> m_quit{false};
    std::atomic<int> m_tid{0};
    std::thread m_thread;
};

// A headless window on its own thread, attached to the facade, keeping every
// message posted to it (it owns them).
class ObserverWindow {
public:
    explicit ObserverWindow(CSubjectQueued& subject) : m_subject(subject)
    {
        m_thread = std::thread([this] { Run(); });
        while (!m_attached.load()) std::this_thread::yield();
    }
    ~ObserverWindow()
    {
        m_quit.store(true);
        m_thread.join();
    }
    // The message types received so far, in order.
    std::vector<int> Types()
    {
        std::lock_guard lk(m_lock);
        std::vector<int> t;
        for (auto& m : m_messages) t.push_back(m->GetMessageType());
        return t;
    }
    // The first received message of class T (and optional test), or null.
    template <class T>
    const T* First(const std::function<bool(const T&)>& match = nullptr)
    {
        std::lock_guard lk(m_lock);
        for (auto& m : m_messages)
            if (auto* t = dynamic_cast<const T*>(m.get()); t && (!match || match(*t))) return t;
        return nullptr;
    }
    template <class T>
    const T* WaitFor(int ms = 5000, const std::function<bool(const T&)>& match = nullptr)
    {
        const T* got = nullptr;
        WaitUntil([&] { return (got = First<T>(match)) != nullptr; }, ms);
        return got;
    }
    size_t Count()
    {
        std::lock_guard lk(m_lock);
        return m_messages.size();
    }
    template <class T>
    size_t CountOf()
    {
        std::lock_guard lk(m_lock);
        size_t n = 0;
        for (auto& m : m_messages) n += dynamic_cast<const T*>(m.get()) != nullptr;
        return n;
    }
    // Called on the window's thread for each message as it arrives.
    void OnArrival(std::function<void(const CMessage&)> f)
    {
        std::lock_guard lk(m_lock);
        m_onArrival = std::move(f);
    }

private:
    static LRESULT Proc(HWND window, UINT message, WPARAM, LPARAM lParam)
    {
        auto* self = reinterpret_cast<ObserverWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (self && message == OssaryWindowMessage()) {
            std::unique_ptr<CMessage> m(reinterpret_cast<CMessage*>(lParam));
            std::lock_guard lk(self->m_lock);
            if (self->m_onArrival) self->m_onArrival(*m);
            self->m_messages.push_back(std::move(m));
        }
        return 0;
    }
    void Pump()
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }
    void Run()
    {
        HWND window = CreateHeadlessWindow(&Proc);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        m_observer.AttachToSubject(&m_subject, window);
        m_attached.store(true);
        while (!m_quit.load()) {
            WaitMessageTimeout(2);
            Pump();
        }
        m_observer.DetachFromSubject(&m_subject);
        Pump();
        DestroyWindow(window);
    }

    CSubjectQueued& m_subject;
    CObserverEx m_observer;
    std::thread m_thread;
    std::atomic<bool> m_attached{false}, m_quit{false};
    std::mutex m_lock;
    std::vector<std::unique_ptr<CMessage>> m_messages;
    std::function<void(const CMessage&)> m_onArrival;
};

// The number of threads of this process.
inline size_t ThreadCount()
{
    size_t n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

// The thread count once threads that are still ending have gone: it has to
// hold for 200 ms (at most 3 s), so a baseline does not count a thread that
// leaves a moment later.
inline size_t SettledThreadCount()
{
    size_t last = ThreadCount();
    auto stableSince = std::chrono::steady_clock::now();
    const auto giveUp = stableSince + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const size_t now = ThreadCount();
        if (now != last) {
            last = now;
            stableSince = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - stableSince >= std::chrono::milliseconds(200)) {
            break;
        }
    }
    return last;
}

struct Progress {
    int code;
    std::string text;
    bool operator==(const Progress&) const = default;
};
inline std::vector<Progress> g_progress;
inline void RecordProgress(int code, CString& text) { g_progress.push_back({code, text.Str()}); }

// A fresh facade per test with a window observing it; the facade is
// released and destroyed afterwards.
class FacadeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ProcessConfiguration::Get().Registered()) << TQNET_TEST_CENRICK_LIBRARY;
        g_progress.clear();
        net = TqNetInstance();
        net->SetAnswerWaitMs(5000);
        window = std::make_unique<ObserverWindow>(*net);
    }
    void TearDown() override
    {
        window.reset();
        if (CTqNet::Current()) {
            CTqNet::Current()->ReleaseItf();
            CTqNet::DestroyInstance();
        }
    }
    static void Routers(const std::vector<std::pair<std::string, int>>& r)
    {
        ProcessConfiguration::Get().WriteRouters(r);
    }
    bool Login(CArray<ErrorInfoLogin, ErrorInfoLogin>& errors, const char* user = "alice")
    {
        return net->Login(user, "secret", errors, &RecordProgress);
    }

    // Logs in through the one router of service.
    bool LogIn(ServiceThread& service, const char* user = "alice")
    {
        Routers({{"127.0.0.1", service.RouterPort()}});
        CArray<ErrorInfoLogin, ErrorInfoLogin> errors;
        return Login(errors, user);
    }

    CTqNet* net = nullptr;
    std::unique_ptr<ObserverWindow> window;
};

inline std::string Text(const CString& s) { return s.Str(); }

} // namespace facadetest
