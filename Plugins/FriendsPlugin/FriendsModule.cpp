/*
 * Starts the plug-in, hands out its class object and writes its COM registration. A request enters
 * at GetClassObject, which has StartLibrary run InitInstance and makes the factory only if that
 * succeeded. InitInstance reads the language preference, loads the matching string table or the
 * English one, and then links the resource chains and image folders. The count from Module() is
 * shared by the factory and the unload check. Registering and unregistering do not need the start.
 */
#include "FriendsPlugin/FriendsModule.h"

#include <cstring>
#include <mutex>

#include "Cenrick/ICoAppInfo.h"
#include "Cenrick/ICoExtendedConfig.h"
#include "FriendsPlugin/CoFriendsPlugin.h"
#include "FriendsPlugin/FriendsIds.h"
#include "Hearthen/IHost.h"
#include "Limner/Limner.h"
#include "Ossary/OssaryModule.h"
#include "com/ComServer.h"
#include "com/ComponentCategories.h"
#include "core/PathMapper.h"
#include "registry/Registry.h"
#include "ui/Controls.h"

// Compiled from resources/Cordeline.rc as the plug-in builds.
void RegisterResources_Cordeline(HINSTANCE module);

namespace cordeline {

// A local static is built on first use, so code that runs early can count on it.
com::ModuleCount& Module()
{
    static com::ModuleCount count;
    return count;
}

// The address of a static byte serves as the handle: it is unique in the process and stays the
// same. call_once keeps two threads from registering the templates twice.
HINSTANCE ResourceModule()
{
    static char tag;
    static std::once_flag once;
    HINSTANCE module = reinterpret_cast<HINSTANCE>(&tag);
    std::call_once(once, [module] { RegisterResources_Cordeline(module); });
    return module;
}

// Looks up the library by the address of this very function, so the result does not depend on the
// working folder. "a/b.so" gives "a/", and a path without a slash gives an empty string.
std::string PluginFolder()
{
    const std::string path = com::ModulePathOf(reinterpret_cast<const void*>(&PluginFolder));
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool IsPlainLanguage(const std::string& name)
{
    // An empty name is refused here because the loop below would let it pass.
    if (name.empty()) return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return false;
    return true;
}

namespace {

std::function<void(const std::string&)>& AlertHook()
{
    static std::function<void(const std::string&)> hook;
    return hook;
}

void Alert(const char* text)
{
    if (AlertHook()) AlertHook()(text);
    else MessageBoxA(nullptr, text, "Cordeline", MB_OK | MB_ICONHAND);
}

std::string& Language()
{
    static std::string language;
    return language;
}

// Owns one BSTR for the length of a call. Copying is barred because two owners would free the same
// string.
struct Bstr {
    explicit Bstr(const char* text) : b(com::AllocBstrFromAnsi(text)) {}
    ~Bstr() { SysFreeString(b); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR b;
};

// Takes over the string and frees it, so the caller must not use it again. Null gives empty text,
// and SysFreeString accepts null.
std::string TakeText(BSTR b)
{
    std::string s = b ? com::AnsiFromBstr(b) : std::string();
    SysFreeString(b);
    return s;
}

bool EqualsNoCase(const std::string& a, const char* b)
{
    // The lengths are compared first, so a mere beginning such as "eng" does not match "english".
    return a.size() == std::strlen(b) && strncasecmp(a.c_str(), b, a.size()) == 0;
}

// The translator names its languages by display name ("English"), the
// preference by the file's word ("english"): match without case, else the
// table's first language.
void SelectLanguage(const std::string& language)
{
    VoTranslator* translator = GetTranslator(ResourceModule());
    CStringList languages;
    translator->EnumLanguages(languages);
    // Starts from the fallback: the first language of the table, or the word itself if the table
    // lists none.
    CString chosen = languages.IsEmpty() ? CString(language.c_str()) : languages.GetHead();
    for (POSITION at = languages.GetHeadPosition(); at;) {
        const CString name = languages.GetNext(at);
        if (name.CompareNoCase(language.c_str()) == 0) chosen = name;
    }
    translator->SetLanguage(chosen);
}

// Guards the two values below.
std::mutex g_startLock;
bool g_started = false;
HRESULT g_startResult = S_OK;

} // namespace

void SetAlertHook(std::function<void(const std::string&)> hook) { AlertHook() = std::move(hook); }

const std::string& CurrentLanguage() { return Language(); }

bool InitInstance(const std::string& folder)
{
    HINSTANCE self = ResourceModule();
    ICoExtendedConfig* config = nullptr;
    if (FAILED(CoCreateInstance(CLSID_CoExtendedConfig, nullptr, CLSCTX_ALL, IID_ICoExtendedConfig,
                                reinterpret_cast<void**>(&config))) ||
        !config) {
        // Nothing has been set up in the widget library yet, so this way out needs no
        // LimnerCleanup.
        Alert("Extended configuration initialization failed in friends plugin!");
        return false;
    }
    // A missing layout does not stop the start.
    LimnerInit((folder + "FriendsList.xml").c_str(), (folder + "images\\").c_str(), self);

    BSTR value = nullptr;
    Bstr section("Preferences"), key("language");
    std::string language;
    // TakeText frees the string on success, and the other branch frees whatever a failed call may
    // have left.
    if (SUCCEEDED(config->GetConfigString(section.b, key.b, &value))) language = TakeText(value);
    else SysFreeString(value);
    // Only a plain name becomes part of a file name ("../x" would leave the folder).
    if (!IsPlainLanguage(language)) language.clear();

    bool loaded = false;
    if (!language.empty())
        loaded = LimnerStringTableInit((folder + "friends_" + language + ".xml").c_str(), self) != 0;
    // An empty or refused preference also comes this way. With "german" stored and no
    // friends_german.xml, the English table is loaded instead. A failed "english" is not tried a
    // second time.
    if (!EqualsNoCase(language, "english") && !loaded) {
        language = "english";
        loaded = LimnerStringTableInit((folder + "friends_english.xml").c_str(), self) != 0;
        if (loaded) {
            // The preference is rewritten only once the English table has loaded, so a failed
            // start leaves the user's choice alone.
            Bstr english("english");
            config->SetConfigString(section.b, key.b, english.b);
        }
    }
    config->Release();
    if (!loaded) {
        Alert("No valid string table was found!");
        // Takes back the LimnerInit above, since a failed start is not followed by further use of
        // the module.
        LimnerCleanup(self);
        return false;
    }

    LimnerAttachToResourceChain();
    Ossary_AttachToResourceChain();
    std::string programFolder = core::WorkingFolder();
    if (!programFolder.empty() && programFolder.back() != '/') programFolder += '/';
    // The program folder stands in when the application object or its profile path cannot be had.
    std::string base = programFolder;
    ICoAppInfo* app = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_CoAppInfo, nullptr, CLSCTX_ALL, IID_ICoAppInfo,
                                   reinterpret_cast<void**>(&app))) &&
        app) {
        BSTR path = nullptr;
        // The path is used as returned, with "Core\icons\" put straight behind it, so it has to
        // end in a separator.
        if (SUCCEEDED(app->GetAppUserProfilePath(&path))) base = TakeText(path);
        else SysFreeString(path);
        app->Release();
    }
    GetImgBroker()->AddImagePath((programFolder + "images\\").c_str());
    GetImgBroker()->AddImagePath((base + "Core\\" + "icons\\").c_str());
    // Set only on success; after a failed start CurrentLanguage() is still empty.
    Language() = language;
    SelectLanguage(language);
    return true;
}

void ExitInstance() { LimnerCleanup(ResourceModule()); }

HRESULT StartLibrary()
{
    // Held during the whole start, so a second thread waits for the result. The mutex is not
    // recursive: nothing that InitInstance calls may come back here on the same thread.
    std::lock_guard lk(g_startLock);
    if (!g_started) {
        // Set before the attempt, so a failure is kept as well and the start is not repeated.
        g_started = true;
        g_startResult = InitInstance(PluginFolder()) ? S_OK : E_FAIL;
    }
    return g_startResult;
}

// The first function makes the object for the factory and the second one destroys it.
std::unique_ptr<com::SingletonClassFactory> MakeClassFactory()
{
    return std::make_unique<com::SingletonClassFactory>(
        Module(),
        [](IUnknown** out) -> HRESULT {
            // The nothrow form turns lack of memory into an HRESULT instead of an exception
            // crossing the COM boundary.
            auto* plugin = new (std::nothrow) CoFriendsPlugin;
            if (!plugin) return E_OUTOFMEMORY;
            const HRESULT hr = plugin->FinalConstruct();
            if (FAILED(hr)) {
                // A half-built object is not handed out, so it has to be destroyed here.
                plugin->Destroy();
                return hr;
            }
            *out = static_cast<ICoFriendsPlugin*>(plugin);
            return S_OK;
        },
        [](IUnknown* object) { static_cast<CoFriendsPlugin*>(static_cast<ICoFriendsPlugin*>(object))->Destroy(); });
}

HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    if (!object) return E_POINTER;
    *object = nullptr;
    // Checked before the start, so a request for some other class does not set the plug-in up.
    if (!(clsid == CLSID_CoFriendsPlugin)) return CLASS_E_CLASSNOTAVAILABLE;
    const HRESULT started = StartLibrary();
    if (FAILED(started)) return started;
    // Made on the first request after a successful start and then shared by later ones. The
    // language makes this initialisation safe between threads.
    static const std::unique_ptr<com::SingletonClassFactory> factory = MakeClassFactory();
    return factory->QueryInterface(iid, object);
}

// S_FALSE as long as the module count is not zero.
HRESULT CanUnloadNow() { return Module().Get() == 0 ? S_OK : S_FALSE; }

namespace {
const com::ClassRegistration kClass = {&CLSID_CoFriendsPlugin, "Cordeline.CoFriendsPlugin.1",
                                       "Cordeline.CoFriendsPlugin", "Friends List", "Apartment"};

// Adds the class to the category or takes it out, through the system's category manager. The
// manager is released on both paths.
HRESULT Categories(bool add)
{
    ICatRegister* categories = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER, IID_ICatRegister,
                                  reinterpret_cast<void**>(&categories));
    if (FAILED(hr)) return hr;
    CATID id = CATID_DunmerePlugins;
    hr = add ? categories->RegisterClassImplCategories(CLSID_CoFriendsPlugin, 1, &id)
             : categories->UnRegisterClassImplCategories(CLSID_CoFriendsPlugin, 1, &id);
    categories->Release();
    return hr;
}
} // namespace

// Stops at the first step that fails and returns its error; entries already written stay.
HRESULT RegisterServer(const std::string& path)
{
    HRESULT hr = com::RegisterServerClass(kClass, path);
    if (FAILED(hr)) return hr;
    const std::string clsid = "CLSID\\" + GuidToString(CLSID_CoFriendsPlugin);
    // The && chain ends at the first value that cannot be written, and the later ones are then not
    // tried.
    const bool ok = com::SetClassesValue(clsid, "", "Friends list plugin") &&
                    com::SetClassesValue("Cordeline.CoFriendsPlugin\\CurVer", "", kClass.progId) &&
                    com::SetClassesValue(clsid + "\\TypeLib", "", GuidToString(LIBID_CordelineLib)) &&
                    com::SetClassesValue("Component Categories\\" + GuidToString(CATID_DunmereBasePlugins), "409",
                                         "Dunmere Base Plugins");
    if (!ok) return SELFREG_E_CLASS;
    hr = Categories(true);
    if (FAILED(hr)) return hr;
    return com::RegisterTypeLibrary(LIBID_CordelineLib, "Cordeline 1.0 Type Library", path);
}

// Results are ignored, so an entry that is already gone does not keep the others from being
// removed.
HRESULT UnregisterServer()
{
    Categories(false);
    com::UnregisterServerClass(kClass);
    // "Component Categories\{AD9E7004...}" is kept: other plug-ins share it.
    com::DeleteKeyTree(HKEY_CLASSES_ROOT, "TypeLib\\" + GuidToString(LIBID_CordelineLib));
    return S_OK;
}

HRESULT GetVersionInfo(ModuleVersionInfo** info)
{
    return client::MakeModuleVersionInfo(info, {"Cordeline.dll", "1.0.0.7", "4.3.0.9", 2, 1, 0, 0});
}

} // namespace cordeline
