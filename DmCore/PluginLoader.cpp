// The session's plug-in table and its loader thread (see PluginList.h).
#include <algorithm>
#include <cstring>
#include <mutex>

#include "Cenrick/ICoAppInfo.h"
#include "Cenrick/ICoExtendedConfig.h"
#include "PluginList.h"
#include "core/Text.h"
#include "mfc/CWinThread.h"
#include "time/Time.h"

namespace {

constexpr DWORD kServerKinds = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;

// The load queue and the free requests are the program's, shared by whichever
// button bar exists and its loader thread; every access is under the lock,
// together with setting or resetting the event that belongs to it, so no
// request is lost between a test and a reset.
struct LoadQueue {
    std::mutex lock;
    std::deque<CPluginInfo*> records;
    int freeRequests = 0;
};

LoadQueue& Queue()
{
    static LoadQueue q;
    return q;
}

struct LoaderParameters {
    HANDLE started, stop, done, load, free;
    HWND buttonBar;
};

using Bstr = com::AnsiBstr;

// Whether an object of the class can be made at all (it is let go at once).
bool CanCreate(const char* classIdText)
{
    CLSID id{};
    if (!GuidFromString(classIdText, &id)) return false;
    IUnknown* object = nullptr;
    if (FAILED(CoCreateInstance(id, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object))) || !object)
        return false;
    object->Release();
    return true;
}

} // namespace

const PluginMessageIds& PluginMessages()
{
    static const PluginMessageIds ids = {
        RegisterWindowMessageA("MDM_STARTTRAYANIMATION"),
        RegisterWindowMessageA("MDM_STOPTRAYANIMATION"),
        RegisterWindowMessageA("MDM_RESETTRAYICON"),
        RegisterWindowMessageA("{3B7B698E-9635-480a-A621-1821E924A015}"),
        RegisterWindowMessageA("{A042F56A-89B1-405f-96F9-9130FB34F7E2}"),
    };
    return ids;
}

size_t CPluginTables::QueuedLoads()
{
    std::lock_guard lk(Queue().lock);
    return Queue().records.size();
}

CPluginTables::~CPluginTables() { Shutdown(); }

void CPluginTables::EnterPlugin(UINT id, std::unique_ptr<CPluginInfo> record)
{
    byClsid_[record->m_strClassId] = record.get(); // a later record of the same class takes the entry
    byId_[id] = std::move(record);
}

UINT CPluginTables::FreeCommandId() const
{
    // 20000 + the table's size when no class was skipped; else the first
    // number above the table's highest (gaps left by skipped classes stay
    // unused, so an id never names two plug-ins over a session).
    UINT id = kFirstPluginCommand + static_cast<UINT>(byId_.size());
    if (!byId_.empty()) id = std::max(id, byId_.rbegin()->first + 1);
    return id;
}

CPluginInfo* CPluginTables::PluginByClsid(const CString& classIdText) const
{
    auto it = byClsid_.find(classIdText);
    return it == byClsid_.end() ? nullptr : it->second;
}

int CPluginTables::BuildPluginTable()
{
    std::vector<std::string> source;
    if (!records_.empty()) {
        for (const auto& [sw, record] : records_) source.push_back(record->m_strClassId.Str());
    } else {
        HostClassList classes;
        if (!links_.host || FAILED(links_.host->EnumCategoryPlugins(&CATID_DunmerePlugins, &classes))) return 0;
        for (const std::u16string& text : classes) source.push_back(core::Utf16ToUtf8(text));
    }

    // The automatic start reads the current user's configuration file.
    ICoAppInfo* app = nullptr;
    ICoExtendedConfig* config = nullptr;
    CString userFile;
    if (SUCCEEDED(CoCreateInstance(CLSID_CoAppInfo, nullptr, kServerKinds, IID_ICoAppInfo,
                                   reinterpret_cast<void**>(&app))) &&
        app) {
        BSTR file = nullptr;
        if (SUCCEEDED(app->GetCurrentUserConfigFile(&file))) userFile = com::AnsiFromBstr(file);
        SysFreeString(file);
        app->Release();
    }
    if (FAILED(CoCreateInstance(CLSID_CoExtendedConfig, nullptr, kServerKinds, IID_ICoExtendedConfig,
                                reinterpret_cast<void**>(&config))))
        config = nullptr;
    LONG launch = 0;
    Bstr fileB(userFile), profile("Profile"), launchKey("LaunchPluginsOnStart"), run("RunPlugins");
    if (!config || FAILED(config->GetConfigLongEx(fileB.b, profile.b, launchKey.b, &launch))) launch = 0;

    for (size_t i = 0; i < source.size(); ++i) {
        const std::string& text = source[i];
        if (!CanCreate(text.c_str())) continue; // its number stays unused
        auto record = std::make_unique<CPluginInfo>();
        record->SetClassId(text.c_str());
        record->SetHost(links_.host);
        for (const auto& [sw, listed] : records_)
            if (listed->m_strClassId.Str() == text) record->m_bInMenu = listed->m_bInMenu;
        CPluginInfo* entered = record.get();
        EnterPlugin(kFirstPluginCommand + static_cast<UINT>(i), std::move(record));
        if (launch != 0 && config) {
            BSTR value = nullptr;
            Bstr key(text.c_str());
            const bool listed = SUCCEEDED(config->GetConfigStringEx(fileB.b, run.b, key.b, &value));
            SysFreeString(value);
            if (listed && !entered->m_bCreated && !entered->m_bLoading) QueuePluginLoad(entered);
        }
    }
    if (config) config->Release();
    return 1;
}

void CPluginTables::QueuePluginLoad(CPluginInfo* record)
{
    if (!record) return;
    record->SetHost(links_.host);
    loading_ = true;
    if (links_.mainWindow) SendMessageA(links_.mainWindow, PluginMessages().startTrayAnimation, 0, 0);
    LoadQueue& q = Queue();
    std::lock_guard lk(q.lock);
    q.records.push_back(record);
    if (load_) SetEvent(load_);
}

void CPluginTables::QueuePluginLoadByClsid(const CString& classIdText) { QueuePluginLoad(PluginByClsid(classIdText)); }

int CPluginTables::IsPluginInMenu(const CString& classIdText) const
{
    const CPluginInfo* record = PluginByClsid(classIdText);
    return record && record->m_bInMenu ? 1 : 0;
}

bool CPluginTables::OnCommand(WPARAM wParam, LPARAM)
{
    auto it = byId_.find(static_cast<UINT>(wParam));
    if (it == byId_.end()) return false;
    QueuePluginLoad(it->second.get());
    return true;
}

LRESULT CPluginTables::OnPluginLoaded(WPARAM wParam, LPARAM)
{
    auto* record = reinterpret_cast<CPluginInfo*>(wParam);
    // Only a record of this table is touched (a message left over from an
    // earlier button bar names a record that is gone).
    const bool ours = std::any_of(byId_.begin(), byId_.end(), [&](const auto& e) { return e.second.get() == record; });
    if (!ours) return 0;
    record->Show(links_.parent);
    if (links_.mainWindow) {
        SendMessageA(links_.mainWindow, PluginMessages().stopTrayAnimation, 0, 0);
        SendMessageA(links_.mainWindow, PluginMessages().resetTrayIcon, 0, 0);
    }
    loading_ = false;
    auto [from, to] = pendingArgs_.equal_range(record->m_strClassId);
    for (auto it = from; it != to; ++it) {
        std::string text = it->second.Str();
        text.erase(0, text.find_first_not_of(' ') == std::string::npos ? text.size() : text.find_first_not_of(' '));
        if (links_.host)
            links_.host->Fire_Event(&record->m_clsid, kArgumentsEvent, reinterpret_cast<LONG_PTR*>(text.data()),
                                    nullptr);
    }
    pendingArgs_.erase(from, to);
    return 0;
}

LRESULT CPluginTables::OnPluginClosed(WPARAM wParam, LPARAM)
{
    if (wParam != 0) {
        const auto* classId = reinterpret_cast<const CLSID*>(wParam);
        for (auto& [id, record] : byId_) {
            if (std::memcmp(&record->m_clsid, classId, sizeof(CLSID)) == 0) {
                record->Stop();
                break;
            }
        }
    }
    Sleep(100);
    LoadQueue& q = Queue();
    std::lock_guard lk(q.lock);
    ++q.freeRequests;
    if (free_) SetEvent(free_);
    return 0;
}

void CPluginTables::StartLoaderThread()
{
    if (loaderStarted_) return;
    stop_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    load_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    free_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    done_ = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    {
        // Records queued before the thread existed (the automatic start) wake it at once.
        LoadQueue& q = Queue();
        std::lock_guard lk(q.lock);
        if (!q.records.empty()) SetEvent(load_);
        if (q.freeRequests > 0) SetEvent(free_);
    }
    LoaderParameters parameters{CreateEventA(nullptr, TRUE, FALSE, nullptr), stop_, done_, load_, free_,
                                links_.buttonBar};
    ResetEvent(done_);
    if (!AfxBeginThread(&CPluginTables::LoaderThread, &parameters, THREAD_PRIORITY_LOWEST)) {
        SetEvent(done_);
        CloseHandle(parameters.started);
        return;
    }
    loaderStarted_ = true;
    WaitForSingleObject(parameters.started, INFINITE);
    CloseHandle(parameters.started);
}

UINT CPluginTables::LoaderThread(void* raw)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const auto* p = static_cast<const LoaderParameters*>(raw);
    const HANDLE waits[3] = {p->stop, p->load, p->free};
    const HANDLE done = p->done;
    const HWND buttonBar = p->buttonBar;
    SetEvent(p->started); // the parameters are not used after this
    LoadQueue& q = Queue();
    for (;;) {
        const DWORD which = WaitForMultipleObjects(3, waits, FALSE, INFINITE);
        if (which == WAIT_OBJECT_0) {
            CoFreeUnusedLibraries();
            break;
        }
        if (which == WAIT_OBJECT_0 + 1) {
            CPluginInfo* record = nullptr;
            {
                std::lock_guard lk(q.lock);
                if (!q.records.empty()) {
                    record = q.records.front();
                    q.records.pop_front();
                }
                if (!record && q.records.empty()) ResetEvent(waits[1]);
            }
            if (record) {
                record->Create();
                record->ConnectToHost();
                PostMessageA(buttonBar, PluginMessages().pluginLoaded, reinterpret_cast<WPARAM>(record), 0);
                std::lock_guard lk(q.lock);
                if (q.records.empty()) ResetEvent(waits[1]);
            }
        } else if (which == WAIT_OBJECT_0 + 2) {
            CoFreeUnusedLibraries();
            std::lock_guard lk(q.lock);
            if (--q.freeRequests <= 0) {
                q.freeRequests = 0;
                ResetEvent(waits[2]);
            }
        } else {
            break; // a wait that fails would spin
        }
    }
    CoUninitialize();
    SetEvent(done);
    return 0;
}

void CPluginTables::Shutdown()
{
    // The loader first: once it has ended no record is in its hands.
    if (stop_) {
        SetEvent(stop_);
        WaitForSingleObject(done_, INFINITE);
        Sleep(50);
        for (HANDLE* h : {&stop_, &load_, &free_, &done_}) {
            CloseHandle(*h);
            *h = nullptr;
        }
        loaderStarted_ = false;
    }
    // Records of this table still queued are forgotten before they are freed.
    {
        LoadQueue& q = Queue();
        std::lock_guard lk(q.lock);
        q.records.erase(std::remove_if(q.records.begin(), q.records.end(),
                                       [&](CPluginInfo* r) {
                                           return std::any_of(byId_.begin(), byId_.end(),
                                                              [&](const auto& e) { return e.second.get() == r; });
                                       }),
                        q.records.end());
    }
    for (auto& [id, record] : byId_) record->Stop();
    byClsid_.clear();
    byId_.clear();
    pendingArgs_.clear();
    records_.clear();
    loading_ = false;
}
