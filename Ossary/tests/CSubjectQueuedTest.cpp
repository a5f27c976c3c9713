#include "Ossary/CSubjectQueued.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "Ossary/AutoUpdateMessages.h"
#include "Ossary/OssaryModule.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(30);

// A window on its own thread that records the ids of the messages posted to
// it, and calls `then` (if given) with each id on that thread.
class ObserverWindow {
public:
    explicit ObserverWindow(CSubjectQueued& subject, bool withWindow = true, std::function<void(int)> then = {})
        : subject_(subject), then_(std::move(then))
    {
        thread_ = std::thread([this, withWindow] { Run(withWindow); });
        while (!attached_.load()) std::this_thread::yield();
    }
    ~ObserverWindow()
    {
        quit_.store(true);
        thread_.join();
    }
    // Waits until `count` messages have arrived; false when they do not in time.
    bool WaitFor(size_t count)
    {
        const auto deadline = Clock::now() + kPatience;
        while (Clock::now() < deadline) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (ids_.size() >= count) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    std::vector<int> Ids()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return ids_;
    }
    // Runs on the window's thread.
    void CreateWindowNow() { createWindow_.store(true); }
    void DestroyWindowNow() { destroyWindow_.store(true); }
    bool HasWindow() const { return observer_.GetObsWindow() != nullptr; }
    CObserverEx& Observer() { return observer_; }
    int BadPosts() const { return badPosts_.load(); }

private:
    static LRESULT Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<ObserverWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (self && message == OssaryWindowMessage()) {
            auto* m = reinterpret_cast<CMessage*>(lParam);
            if (!m->IsKindOf(RUNTIME_CLASS(CMessageTqAUEndOfDownload)) || int(wParam) != m->GetMessageType())
                self->badPosts_++;
            else {
                const int id = static_cast<CMessageTqAUEndOfDownload*>(m)->getId();
                {
                    std::lock_guard<std::mutex> lock(self->mutex_);
                    self->ids_.push_back(id);
                }
                if (self->then_) self->then_(id);
            }
            delete m; // the window owns what it receives
        }
        return 0;
    }
    HWND MakeWindow()
    {
        HWND w = CreateHeadlessWindow(&Proc);
        SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        return w;
    }
    void Pump()
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }
    void Run(bool withWindow)
    {
        HWND window = withWindow ? MakeWindow() : nullptr;
        observer_.AttachToSubject(&subject_, window);
        attached_.store(true);
        while (!quit_.load()) {
            if (createWindow_.exchange(false)) {
                window = MakeWindow();
                observer_.SetObsWindow(window);
            }
            if (destroyWindow_.exchange(false)) {
                DestroyWindow(window);
                window = nullptr;
            }
            WaitMessageTimeout(5);
            Pump();
        }
        observer_.DetachFromSubject(&subject_);
        Pump(); // what was posted before the detach is still ours
        if (window) DestroyWindow(window);
    }

    CSubjectQueued& subject_;
    std::function<void(int)> then_;
    CObserverEx observer_;
    std::thread thread_;
    std::atomic<bool> attached_{false}, quit_{false}, createWindow_{false}, destroyWindow_{false};
    std::atomic<int> badPosts_{0};
    std::mutex mutex_;
    std::vector<int> ids_;
};

std::vector<int> Range(int from, int to)
{
    std::vector<int> v;
    for (int i = from; i < to; ++i) v.push_back(i);
    return v;
}

TEST(CSubjectQueued, EveryObserverGetsEveryMessageOnceAndInOrder)
{
    constexpr int kMessages = 10000;
    CSubjectQueued subject;
    std::vector<std::unique_ptr<ObserverWindow>> observers;
    for (int i = 0; i < 4; ++i) observers.push_back(std::make_unique<ObserverWindow>(subject));
    std::thread producer([&] {
        for (int i = 0; i < kMessages; ++i) {
            CMessageTqAUEndOfDownload m(i);
            subject.AddMessage(m); // the caller keeps and frees its own message
        }
    });
    producer.join();
    for (auto& o : observers) {
        ASSERT_TRUE(o->WaitFor(kMessages));
        EXPECT_EQ(o->Ids(), Range(0, kMessages));
        EXPECT_EQ(o->BadPosts(), 0);
    }
}

TEST(CSubjectQueued, ObserverWithoutAWindowGetsItsMessagesOnceTheWindowExists)
{
    CSubjectQueued subject;
    ObserverWindow o(subject, false);
    for (int i = 0; i < 3; ++i) {
        CMessageTqAUEndOfDownload m(i);
        subject.AddMessage(m);
    }
    // Several dispatch passes go by; the messages stay queued for the observer.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(subject.GetNextMessageType(&o.Observer()), 125);
    EXPECT_TRUE(o.Ids().empty());
    o.CreateWindowNow();
    ASSERT_TRUE(o.WaitFor(3));
    EXPECT_EQ(o.Ids(), Range(0, 3));
    EXPECT_EQ(subject.GetNextMessageType(&o.Observer()), 0);
}

TEST(CSubjectQueued, DestroyedWindowKeepsItsMessagesQueuedUntilDetach)
{
    CSubjectQueued subject;
    auto o = std::make_unique<ObserverWindow>(subject);
    o->DestroyWindowNow();
    while (IsWindow(o->Observer().GetObsWindow())) std::this_thread::yield();
    for (int i = 0; i < 5; ++i) {
        CMessageTqAUEndOfDownload m(i);
        subject.AddMessage(m);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(subject.GetNextMessageType(&o->Observer()), 125);
    o.reset(); // detaching deletes them (the leak checker would see them otherwise)
}

TEST(CSubjectQueued, LastDetachStopsTheThreadAndAttachingAgainDeliversAgain)
{
    CSubjectQueued subject;
    {
        ObserverWindow o(subject);
        CMessageTqAUEndOfDownload m(1);
        subject.AddMessage(m);
        ASSERT_TRUE(o.WaitFor(1));
    } // the last detach returns after the dispatch thread ended
    {
        CMessageTqAUEndOfDownload nobody(2);
        subject.AddMessage(nobody); // copied nowhere
    }
    ObserverWindow again(subject);
    CMessageTqAUEndOfDownload m(3);
    subject.AddMessage(m);
    ASSERT_TRUE(again.WaitFor(1));
    EXPECT_EQ(again.Ids(), std::vector<int>{3});
}

TEST(CSubjectQueued, QueueOperationsOnObservers)
{
    CSubjectQueued subject;
    CObserverEx stranger;
    EXPECT_EQ(subject.GetNextMessageType(&stranger), 0);
    EXPECT_EQ(subject.GetNextMessage(&stranger), nullptr);
    subject.DropNextMessage(&stranger);

    CObserverEx windowless; // no window: the dispatch thread passes it over
    windowless.AttachToSubject(&subject, nullptr);
    windowless.AttachToSubject(&subject, nullptr); // a second attach changes nothing
    for (int i = 0; i < 3; ++i) {
        CMessageTqAUEndOfDownload m(i);
        subject.AddMessage(m);
    }
    subject.DropNextMessage(&windowless);
    std::unique_ptr<CMessage> m(subject.GetNextMessage(&windowless));
    ASSERT_TRUE(m);
    EXPECT_EQ(static_cast<CMessageTqAUEndOfDownload&>(*m).getId(), 1);
    windowless.DetachFromSubject(&subject);
    EXPECT_EQ(subject.GetNextMessageType(&windowless), 0);
}

// Messages filed in a batch: one wake for all of them, in order, none lost,
// whether the batch is one, nested, or two threads' batches side by side.
TEST(CSubjectQueued, BatchWakesOnceAndKeepsOrder)
{
    CSubjectQueued subject;
    ObserverWindow o(subject);
    const long before = subject.PostedWakes();
    {
        CSubjectQueued::Batch batch(&subject);
        for (int i = 0; i < 20; ++i) {
            CSubjectQueued::Batch inner(&subject); // ends with the outer one's wake
            CMessageTqAUEndOfDownload m(i);
            subject.AddMessage(m);
        }
        CSubjectQueued::Batch other(nullptr); // no batch: nothing changes
    }
    ASSERT_TRUE(o.WaitFor(20));
    EXPECT_EQ(o.Ids(), Range(0, 20));
    EXPECT_LE(subject.PostedWakes() - before, 1);

    // Two filers, each in batches of 10: each one's messages keep their order.
    auto file = [&](int base) {
        for (int b = 0; b < 50; ++b) {
            CSubjectQueued::Batch batch(&subject);
            for (int i = 0; i < 10; ++i) {
                CMessageTqAUEndOfDownload m(base + b * 10 + i);
                subject.AddMessage(m);
            }
        }
    };
    std::thread a(file, 1000), b(file, 2000);
    a.join();
    b.join();
    ASSERT_TRUE(o.WaitFor(20 + 1000));
    std::vector<int> fromA, fromB;
    for (int id : o.Ids())
        if (id >= 1000) (id >= 2000 ? fromB : fromA).push_back(id);
    EXPECT_EQ(fromA, Range(1000, 1500));
    EXPECT_EQ(fromB, Range(2000, 2500));
}

// A window that files a message each time one arrives (a message filed
// while the dispatch thread hands on the previous one) gets the whole chain.
TEST(CSubjectQueued, MessageFiledDuringDispatchIsDelivered)
{
    CSubjectQueued subject;
    ObserverWindow o(subject, true, [&](int id) {
        if (id >= 50) return;
        CSubjectQueued::Batch batch(&subject);
        CMessageTqAUEndOfDownload next(id + 1);
        subject.AddMessage(next);
    });
    CMessageTqAUEndOfDownload first(0);
    subject.AddMessage(first);
    ASSERT_TRUE(o.WaitFor(51));
    EXPECT_EQ(o.Ids(), Range(0, 51));
}

// A batch still open while the last observer detaches (the dispatch thread
// ends) and when a new one attaches: its end neither crashes nor loses what
// the new observer is sent.
TEST(CSubjectQueued, BatchOpenAcrossShutdown)
{
    CSubjectQueued subject;
    {
        CSubjectQueued::Batch batch(&subject);
        {
            ObserverWindow o(subject);
            CMessageTqAUEndOfDownload m(1);
            subject.AddMessage(m);
        } // detached with its message still queued: deleted with the queue
        CMessageTqAUEndOfDownload nobody(2);
        subject.AddMessage(nobody);
    }
    ObserverWindow again(subject);
    {
        CSubjectQueued::Batch batch(&subject);
        CMessageTqAUEndOfDownload m(3);
        subject.AddMessage(m);
    }
    ASSERT_TRUE(again.WaitFor(1));
    EXPECT_EQ(again.Ids(), std::vector<int>{3});
}

// Attach and detach through observers (their lock, then the subject's) while a
// producer adds messages and the dispatch thread runs: nothing may deadlock.
TEST(CSubjectQueued, AttachDetachAndAddTogetherNeverDeadlock)
{
    auto run = std::async(std::launch::async, [] {
        CSubjectQueued subject;
        ObserverWindow steady(subject);
        std::atomic<bool> stop{false};
        std::thread producer([&] {
            for (int i = 0; !stop.load(); ++i) {
                CMessageTqAUEndOfDownload m(i);
                subject.AddMessage(m);
            }
        });
        std::vector<std::thread> churn;
        for (int t = 0; t < 3; ++t)
            churn.emplace_back([&] {
                for (int i = 0; i < 30; ++i) {
                    ObserverWindow o(subject);
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            });
        for (auto& t : churn) t.join();
        stop.store(true);
        producer.join();
        return steady.BadPosts();
    });
    if (run.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
        ADD_FAILURE() << "attach, detach and add deadlocked";
        std::abort();
    }
    EXPECT_EQ(run.get(), 0);
}

} // namespace
