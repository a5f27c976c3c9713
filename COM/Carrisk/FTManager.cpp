#include "Carrisk/FTManager.h"

#include "time/Time.h"

namespace {
std::mutex g_managerLock;
CFTManager* g_manager = nullptr;

// A transfer's worker: created running at the lowest priority; the thread
// object goes with its thread.
class CFTThread {
public:
    CFTThread(std::shared_ptr<CFTDataExch> t, std::function<void()> completed)
        : object_(std::move(t)), completed_(std::move(completed))
    {
    }
    ~CFTThread()
    {
        if (thread_) CloseHandle(thread_);
    }
    bool Start()
    {
        thread_ = CreateThread(nullptr, stackSize_, &Entry, this, CREATE_SUSPENDED, &threadId_);
        if (!thread_) return false;
        SetThreadPriority(thread_, THREAD_PRIORITY_LOWEST);
        ResumeThread(thread_);
        return true;
    }

private:
    static DWORD Entry(void* p)
    {
        auto* self = static_cast<CFTThread*>(p);
        // The worker keeps the transfer alive while it runs; whoever lets go
        // last deletes it (its stop then finds the done event set).
        self->object_->Run(self->completed_);
        self->object_.reset();
        DWORD code = self->exitCode_;
        if (self->autoDelete_) delete self;
        return code;
    }
    HANDLE thread_ = nullptr;
    SIZE_T stackSize_ = 0;
    bool autoDelete_ = true;
    DWORD threadId_ = 0;
    DWORD exitCode_ = 0;
    std::shared_ptr<CFTDataExch> object_;
    std::function<void()> completed_;
};
} // namespace

CFTManager& CFTManager::Get()
{
    std::lock_guard lk(g_managerLock);
    if (!g_manager) g_manager = new CFTManager;
    return *g_manager;
}

void CFTManager::Destroy()
{
    std::lock_guard lk(g_managerLock);
    if (!g_manager) g_manager = new CFTManager; // made first if it did not exist
    delete g_manager;
    g_manager = nullptr;
}

CFTManager::CFTManager()
{
    reaper_ = std::thread([this] { Reap(); });
}

CFTManager::~CFTManager()
{
    {
        std::lock_guard lk(queueLock_);
        stopping_ = true;
    }
    queueReady_.notify_all();
    reaper_.join();
    Sleep(50);
    std::map<uint32_t, std::shared_ptr<CFTDataExch>> left;
    {
        std::lock_guard lk(lock_);
        left.swap(transfers_);
    }
    // A running worker holds its transfer too, so letting go here would not
    // stop it, and it would report its end to a manager that is gone: each
    // is stopped while the manager still stands.
    for (auto& [id, t] : left) t->Stop();
    left.clear();
}

void CFTManager::Reap()
{
    CoInitialize(nullptr);
    for (;;) {
        std::deque<uint32_t> ended;
        {
            std::unique_lock lk(queueLock_);
            queueReady_.wait_for(lk, std::chrono::milliseconds(100), [&] { return stopping_ || !completed_.empty(); });
            if (stopping_) break;
            ended.swap(completed_);
        }
        for (uint32_t id : ended) {
            std::shared_ptr<CFTDataExch> gone;
            {
                std::lock_guard lk(lock_);
                auto it = transfers_.find(id);
                if (it == transfers_.end()) continue;
                gone = std::move(it->second);
                transfers_.erase(it);
            }
            gone.reset(); // outside the lock: stops (already ended) and deletes
        }
        ++passes_;
    }
    CoUninitialize();
}

HRESULT CFTManager::Create(CFTDataExch::Kind kind, UINT* id, UINT localPort, const std::string& remoteIp,
                           UINT remotePort, const std::string& file, HWND window, UINT message)
{
    std::shared_ptr<CFTDataExch> t;
    try {
        if (kind == CFTDataExch::kReceiver) t = std::make_shared<CFTReceiver>(localPort, remoteIp, remotePort, file);
        else t = std::make_shared<CFTSender>(localPort, remoteIp, remotePort, file);
    } catch (const CFTDataExchError& e) {
        return e.Code() == 1 ? FT_E_FILE : e.Code() == 2 ? FT_E_SOCKET : FT_E_CONNECT;
    } catch (...) {
        return FT_E_FAILED;
    }
    t->SetTarget(window, message);
    std::lock_guard lk(lock_);
    uint32_t given = nextId_++;
    transfers_.emplace(given, std::move(t));
    if (id) *id = given;
    return S_OK;
}

std::shared_ptr<CFTDataExch> CFTManager::Find(uint32_t id)
{
    std::lock_guard lk(lock_);
    auto it = transfers_.find(id);
    return it == transfers_.end() ? nullptr : it->second;
}

HRESULT CFTManager::Start(uint32_t id, CFTDataExch::Kind kind)
{
    std::shared_ptr<CFTDataExch> t = Find(id);
    if (!t || t->GetKind() != kind) return S_FALSE;
    WaitForSingleObject(t->DoneEvent(), INFINITE); // a previous run ends first
    ResetEvent(t->DoneEvent());
    auto* thread = new CFTThread(t, [this, id] {
        {
            std::lock_guard lk(queueLock_);
            completed_.push_back(id);
        }
        queueReady_.notify_all();
    });
    if (!thread->Start()) {
        delete thread;
        SetEvent(t->DoneEvent());
        return E_FAIL;
    }
    return S_OK;
}

size_t CFTManager::CountForTests()
{
    std::lock_guard lk(lock_);
    return transfers_.size();
}
