// CFTManager: every transfer of the process, by id. A transfer stays until
// its worker has ended (for any reason), then the reaper deletes it within
// about 100 ms; from then on every call with its id gives S_FALSE.
//
// Ending workers hand their id to the manager's completion queue, and the
// reaper deletes exactly the transfers named there: there is no limit on
// how many run at once, and nothing but a worker's own end removes a
// transfer (a wait that fails or times out reaps nothing).
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "Carrisk/FTDataExch.h"

class CFTManager {
public:
    static CFTManager& Get(); // made on first use
    static void Destroy();    // UnInitializeCarrisk
    static constexpr uint32_t kFirstId = 0xABCDEF;

    // Builds a transfer; the HRESULTs of CreateReceiver/CreateSender.
    HRESULT Create(CFTDataExch::Kind kind, UINT* id, UINT localPort, const std::string& remoteIp, UINT remotePort,
                   const std::string& file, HWND window, UINT message);
    std::shared_ptr<CFTDataExch> Find(uint32_t id);
    // Starts the worker of a transfer of the given kind; S_FALSE when there is none.
    HRESULT Start(uint32_t id, CFTDataExch::Kind kind);
    size_t CountForTests();
    // Reaper passes run so far: a test that claims nothing was reaped waits for passes, not time.
    uint64_t ReaperPassesForTests() const { return passes_.load(); }

private:
    CFTManager();
    ~CFTManager();
    void Reap();

    uint32_t nextId_ = kFirstId;
    std::map<uint32_t, std::shared_ptr<CFTDataExch>> transfers_;
    std::mutex lock_;
    std::mutex queueLock_;
    std::condition_variable queueReady_;
    std::deque<uint32_t> completed_;
    bool stopping_ = false;
    std::atomic<uint64_t> passes_{0};
    std::thread reaper_;
};
