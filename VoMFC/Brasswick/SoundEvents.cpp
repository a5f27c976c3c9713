#include "SoundEvents.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "dsound/PlaySound.h"
#include "registry/Registry.h"
#include "sync/Sync.h"
#include "win/WindowClass.h"

namespace {

constexpr UINT kRightDoubleClick = 0x0206; // WM_RBUTTONDBLCLK
constexpr REGSAM kReadWrite = 0x2001F;
constexpr REGSAM kRead = 0x20019;
const std::string kSchemes = "AppEvents\\Schemes\\";
const std::string kApps = "AppEvents\\Schemes\\Apps\\";
const std::string kLabels = "AppEvents\\EventLabels\\";

// The default value of a key; false when the key or the value cannot be read.
bool ReadDefault(const std::string& path, std::string& value, REGSAM access = kRead)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, access, &key) != ERROR_SUCCESS) return false;
    char buffer[1024] = {};
    DWORD size = sizeof buffer - 1, type = 0;
    const bool ok = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) ==
                    ERROR_SUCCESS;
    RegCloseKey(key);
    if (ok) value.assign(buffer, strnlen(buffer, sizeof buffer));
    return ok;
}

// The scheme in use. A store that names none is a fresh user's, whose scheme
// is ".Current" as on a new Windows profile: without it no event would sound
// until the user picked a scheme.
std::string SchemeInUse()
{
    std::string scheme;
    if (!ReadDefault(kSchemes, scheme)) scheme = ".Current";
    return scheme;
}

bool WriteDefault(HKEY key, const std::string& text)
{
    return RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
}

// Creates the key (or opens it) and writes its default value.
bool CreateWithDefault(const std::string& path, const std::string& text)
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, kReadWrite, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const bool ok = WriteDefault(key, text);
    RegCloseKey(key);
    return ok;
}

std::recursive_mutex& SoundLock()
{
    static std::recursive_mutex lock;
    return lock;
}

// The sound files looked up, by "<application>\<event>": a notice plays
// its sound without walking the registry each time. Kept while the store's
// stamp stays (any process's write changes it); used under the sound lock.
struct LookedUp {
    uint64_t stamp = 0;
    bool off = false; // the scheme is ".None"
    std::string scheme;
    std::unordered_map<std::string, std::string> files; // "" when none
};
LookedUp& Cache()
{
    static LookedUp cache;
    return cache;
}

client::SoundEventPlayer& Player()
{
    static client::SoundEventPlayer player = client::PlaySoundEventFile;
    return player;
}

// The manager's process-wide state.
struct HookState {
    std::unordered_map<HWND, std::unique_ptr<CToolTipCtrl>> parents; // owned controls
    std::unordered_map<HWND, CToolTipCtrl*> tools;                   // not owned
    HHOOK hook = nullptr;
};
HookState& Hooks()
{
    static HookState state;
    return state;
}

} // namespace

namespace client {

void PlaySoundEventFile(const std::string& file)
{
    PlaySoundA(file.c_str(), nullptr, SND_ASYNC | SND_FILENAME | SND_NODEFAULT);
}

SoundEventPlayer SetSoundEventPlayer(SoundEventPlayer player)
{
    std::lock_guard lk(SoundLock());
    SoundEventPlayer old = std::move(Player());
    Player() = std::move(player);
    return old;
}

} // namespace client

bool TranslateSound(CString event, CString label)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, (kLabels + event.GetString()).c_str(), 0, kReadWrite, &key) != ERROR_SUCCESS)
        return false;
    const bool ok = WriteDefault(key, label.GetString());
    RegCloseKey(key);
    return ok;
}

void RegisterSound(CString application, CString event, CString label, CString waveFolder)
{
    const std::string app = kApps + application.GetString() + "\\";
    const std::string wave = std::string(waveFolder.GetString()) + event.GetString() + ".wav";
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, app.c_str(), 0, kReadWrite, &key) != ERROR_SUCCESS)
        RegCreateKeyExA(HKEY_CURRENT_USER, app.c_str(), 0, nullptr, 0, kReadWrite, nullptr, &key, nullptr);
    if (key) RegCloseKey(key);
    const std::string eventKey = app + event.GetString();
    HKEY created = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, eventKey.c_str(), 0, nullptr, 0, kReadWrite, nullptr, &created, nullptr) ==
        ERROR_SUCCESS)
        RegCloseKey(created);
    if (SchemeInUse() != ".None") {
        std::string current;
        if (ReadDefault(eventKey + "\\.Current", current)) {
            if (current.empty()) CreateWithDefault(eventKey + "\\.Current", wave); // a user's choice is kept
        } else {
            CreateWithDefault(eventKey + "\\.Current", wave);
        }
    }
    CreateWithDefault(eventKey + "\\.Default", wave);
    HKEY labelKey = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, (kLabels + event.GetString()).c_str(), 0, nullptr, 0, kReadWrite, nullptr,
                        &labelKey, nullptr) == ERROR_SUCCESS)
        RegCloseKey(labelKey);
    TranslateSound(event, label);
}

void PlaySoundEvent(const char* event, const char* application)
{
    LockSound();
    LookedUp& cache = Cache();
    const uint64_t stamp = registry::StoreStamp();
    if (stamp == 0 || stamp != cache.stamp) {
        cache = LookedUp{};
        cache.stamp = stamp;
        cache.scheme = SchemeInUse();
        cache.off = cache.scheme == ".None";
    }
    std::string file;
    if (!cache.off) {
        const std::string name = std::string(application ? application : "") + "\\" + (event ? event : "");
        auto it = cache.files.find(name);
        if (it == cache.files.end()) {
            if (!ReadDefault(kApps + name + "\\" + cache.scheme, file)) file.clear();
            it = cache.files.emplace(name, file).first;
        }
        file = it->second;
    }
    if (!file.empty() && Player()) Player()(file);
    UnlockSound();
}

void LockSound() { SoundLock().lock(); }
void UnlockSound() { SoundLock().unlock(); }
void StopPlayingSoundEvent() {}

CToolTipHookManager* GetToolTipHookManagerInstance()
{
    Hooks(); // made first, so that it outlives the manager at exit
    static CToolTipHookManager manager;
    return &manager;
}

CToolTipHookManager::~CToolTipHookManager()
{
    HookState& s = Hooks();
    s.parents.clear(); // each control destroys its window if it still exists
    s.tools.clear();
    if (s.hook) UnhookWindowsHookEx(s.hook);
    s.hook = nullptr;
}

bool CToolTipHookManager::HookInstalled() { return Hooks().hook != nullptr; }

void CToolTipHookManager::InstallHook(CWnd* parent)
{
    HookState& s = Hooks();
    if (!parent) return;
    if (!s.hook && s.parents.empty())
        s.hook = SetWindowsHookExA(WH_GETMESSAGE, &CALLBACK_Hook, nullptr, GetCurrentThreadId());
    auto control = std::make_unique<CToolTipCtrl>();
    if (control->Create(parent, 0)) s.parents[parent->GetSafeHwnd()] = std::move(control);
}

void CToolTipHookManager::AddTool(CWnd* parent, CWnd* tool, const char* text)
{
    HookState& s = Hooks();
    if (!parent || !tool) return;
    auto it = s.parents.find(parent->GetSafeHwnd());
    if (it == s.parents.end()) return;
    it->second->AddTool(tool, text, nullptr, 0);
    s.tools[tool->GetSafeHwnd()] = it->second.get();
    it->second->Activate(TRUE);
}

void CToolTipHookManager::UninstallHook(CWnd* parent)
{
    HookState& s = Hooks();
    if (parent) {
        auto it = s.parents.find(parent->GetSafeHwnd());
        if (it != s.parents.end()) {
            CToolTipCtrl* control = it->second.get();
            std::erase_if(s.tools, [&](const auto& entry) { return entry.second == control; });
            s.parents.erase(it);
        }
    }
    if (s.hook && s.parents.empty()) {
        UnhookWindowsHookEx(s.hook);
        s.hook = nullptr;
    }
}

LRESULT CToolTipHookManager::CALLBACK_Hook(int code, WPARAM wParam, LPARAM lParam)
{
    HookState& s = Hooks();
    if (code >= 0 && lParam) {
        MSG* msg = reinterpret_cast<MSG*>(lParam);
        const UINT m = msg->message;
        if (m >= WM_MOUSEMOVE && m <= WM_MBUTTONUP && m != WM_LBUTTONDBLCLK && m != kRightDoubleClick) {
            auto it = s.tools.find(msg->hwnd);
            if (it != s.tools.end()) it->second->RelayEvent(msg);
        }
    }
    return CallNextHookEx(s.hook, code, wParam, lParam);
}
