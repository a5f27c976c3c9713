/*
 * Starts the plug-in's library on demand and answers its COM entry points. GetClassObject calls
 * StartLibrary, which runs RunStart under a lock and keeps its result for later calls. RunStart
 * sets up the widget library, loads the language table and then adds the image folders; EndLibrary
 * undoes the widget library's part through the same handle from ResourceModule. The current
 * language is one string in this module, written by SelectLanguage and read through
 * CurrentLanguage.
 */
#include "Mirrendel/MirrendelModule.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "Cenrick/ICoAppInfo.h"
#include "Cenrick/ICoExtendedConfig.h"
#include "Limner/Limner.h"
#include "Mirrendel/CoMirrendel.h"
#include "Mirrendel/MirrendelIds.h"
#include "Ossary/OssaryModule.h"
#include "com/ClassFactory.h"
#include "com/ComServer.h"
#include "core/DebugOutput.h"
#include "core/PathMapper.h"
#include "registry/Registry.h"

// Compiled from resources/Mirrendel.rc as the plug-in builds.
void RegisterResources_Mirrendel(HINSTANCE module);

namespace mirrendel {

com::ModuleCount& Module()
{
    static com::ModuleCount count;
    return count;
}

HINSTANCE ResourceModule()
{
    // Its own handle: its template ids (201, 202, 240...) must not meet the program's.
    static char tag;
    static std::once_flag once;
    // The address of a static variable serves as the handle: it is unique in the process and stays
    // the same for every call. The templates are registered under it before the first caller gets
    // it back.
    HINSTANCE module = reinterpret_cast<HINSTANCE>(&tag);
    std::call_once(once, [module] { RegisterResources_Mirrendel(module); });
    return module;
}

std::string PluginFolder()
{
    // The function's own address tells which library it lies in, so the result is the plug-in's
    // folder and not the host program's. A path without '/' gives an empty folder.
    const std::string path = com::ModulePathOf(reinterpret_cast<const void*>(&PluginFolder));
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string SkinFolder() { return PluginFolder() + "skins\\default\\"; }

namespace {

bool PlainLanguage(const std::string& name)
{
    if (name.empty()) return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '-')) return false;
    return true;
}

// Holds "english" until SelectLanguage writes to it. Being a local static, it is built on first
// use and does not depend on the order in which globals are initialised.
std::string& Language()
{
    static std::string language = "english";
    return language;
}

// Owns a BSTR for a call's arguments; copying is barred because two owners would free the same
// string twice.
struct ModuleBstr {
    explicit ModuleBstr(const char* text) : b(com::AllocBstrFromAnsi(text)) {}
    ~ModuleBstr() { SysFreeString(b); }
    ModuleBstr(const ModuleBstr&) = delete;
    ModuleBstr& operator=(const ModuleBstr&) = delete;
    BSTR b;
};

std::string TakeModuleText(BSTR b)
{
    std::string s = b ? com::AnsiFromBstr(b) : std::string();
    SysFreeString(b);
    return s;
}

// Each failure after LimnerInit calls LimnerCleanup before it returns, because EndLibrary cleans
// up only after a successful start.
HRESULT RunStart()
{
    HINSTANCE self = ResourceModule();
    const std::string skins = SkinFolder();
    LimnerInit((skins + "LobbyControls.xml").c_str(), (skins + "images\\").c_str(), self);

    ICoExtendedConfig* config = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_CoExtendedConfig, nullptr, CLSCTX_ALL, IID_ICoExtendedConfig,
                                  reinterpret_cast<void**>(&config));
    if (FAILED(hr) || !config) {
        OutputDebugStringA("ERROR: Could not create instance of ICoExtendedConfig (Cenrick.CoExtendedConfig) in "
                           "CMirrendelApp::InitInstance\n");
        LimnerCleanup(self);
        return FAILED(hr) ? hr : E_FAIL;
    }
    BSTR value = nullptr;
    ModuleBstr section("Preferences"), key("language");
    const bool readable = SUCCEEDED(config->GetConfigString(section.b, key.b, &value));
    // Taken even when the read failed, so that whatever value holds is freed; readable keeps the
    // failure apart from an empty setting.
    const std::string stored = TakeModuleText(value);
    config->Release();

    const LanguageChoice choice = ChooseLanguage(skins, stored, readable);
    if (!LimnerStringTableInit((skins + choice.file).c_str(), self)) {
        LimnerCleanup(self);
        return E_FAIL;
    }
    // Has to follow the loading of the string table, because the translator's language names are
    // matched against the chosen word.
    SelectLanguage(choice.language);

    LimnerAttachToResourceChain();
    Ossary_AttachToResourceChain();

    // The host program's folder, and the user's profile (the program's folder
    // when the application object cannot be made).
    std::string programFolder = core::WorkingFolder();
    // An empty folder gets no separator: "/" alone would turn the image path into one at the root.
    if (!programFolder.empty() && programFolder.back() != '/') programFolder += '/';
    GetImgBroker()->AddImagePath((programFolder + "images\\").c_str());
    std::string profile = programFolder;
    ICoAppInfo* app = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_CoAppInfo, nullptr, CLSCTX_ALL, IID_ICoAppInfo,
                                   reinterpret_cast<void**>(&app))) &&
        app) {
        BSTR path = nullptr;
        if (SUCCEEDED(app->GetAppUserProfilePath(&path))) profile = TakeModuleText(path);
        else SysFreeString(path);
        app->Release();
    }
    GetImgBroker()->AddImagePath((profile + "Core\\icons\\").c_str());
    return S_OK;
}

// Guards the two variables below it. StartLibrary holds it while RunStart runs, so nothing called
// from there may call StartLibrary or EndLibrary: the mutex is not recursive.
std::mutex g_startLock;
bool g_started = false;
HRESULT g_startResult = S_OK;

} // namespace

void SelectLanguage(const std::string& language)
{
    // The file's word is kept as it is, even when the translator ends up with a display name in
    // other case or with its first language.
    Language() = language;
    // The table names its languages by display name ("English"), the
    // preference by the file's word ("english"): match without case, else
    // the table's first language.
    VoTranslator* translator = GetTranslator(ResourceModule());
    CStringList languages;
    translator->EnumLanguages(languages);
    CString chosen = languages.IsEmpty() ? CString() : languages.GetHead();
    for (POSITION at = languages.GetHeadPosition(); at;) {
        const CString name = languages.GetNext(at);
        if (name.CompareNoCase(language.c_str()) == 0) chosen = name;
    }
    translator->SetLanguage(chosen);
}

// With "german" stored and lobby_german.xml present, the result is {"german", "lobby_german.xml"}.
// An unreadable setting, a name that is not plain or a missing file all lead to the English pair,
// whose file is not looked for here.
LanguageChoice ChooseLanguage(const std::string& skinFolder, const std::string& stored, bool readable)
{
    // Only a plain name may become part of a file name: a stored "../x" or
    // "a\b" would reach outside the skin folder.
    if (readable && PlainLanguage(stored)) {
        const std::string file = "lobby_" + stored + ".xml";
        if (core::PathExists(skinFolder + file)) return {stored, file};
    }
    return {"english", "lobby_english.xml"};
}

HRESULT StartLibrary()
{
    std::lock_guard lk(g_startLock);
    if (!g_started) {
        // Set before the run, so a failed start is remembered as well and later calls return its
        // result without trying again.
        g_started = true;
        g_startResult = RunStart();
    }
    return g_startResult;
}

void EndLibrary()
{
    std::lock_guard lk(g_startLock);
    if (g_started && SUCCEEDED(g_startResult)) LimnerCleanup(ResourceModule());
    // Cleared after a failed start too, so the next StartLibrary runs the whole start anew.
    g_started = false;
}

const std::string& CurrentLanguage() { return Language(); }

UINT HideMessage()
{
    // Windows gives every program that registers the same string the same message number, so the
    // text must match the other side's exactly.
    static const UINT id = RegisterWindowMessageA("{B893F029-65BD-11d5-A47C-0001023B4289}");
    return id;
}

UINT ShowMessage()
{
    static const UINT id = RegisterWindowMessageA("{E88F43AB-663E-11d5-A47C-0001023B4289}");
    return id;
}

std::string VersionExtendedText()
{
    struct Linked {
        const char* name;
        int version;
    };
    static constexpr Linked kLinked[] = {{"libtqclinkc", 1023}, {"libtqgamestarter", 1023}, {"libtqutility", 1022}};
    std::string list = "--- Begin Module Version Output ---\r\n\r\n";
    for (const auto& m : kLinked) {
        char line[128];
        std::snprintf(line, sizeof line, " - library: %s  -> version: %d\r\n", m.name, m.version);
        list += line;
    }
    list += "\r\n--- End Module Version Output ---\r\n";
    return "\r\n\r\n" + list;
}

namespace {
HRESULT CreateLobby(IUnknown* outer, REFIID iid, void** out)
{
    if (outer) return CLASS_E_NOAGGREGATION;
    return CoMirrendel::Create(iid, out);
}

const com::ClassRegistration kClass = {&CLSID_CoMirrendel, "Mirrendel.CoMirrendel.1", "Mirrendel.CoMirrendel",
                                       "Game Lobby", "Apartment"};
} // namespace

HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    if (!object) return E_POINTER;
    *object = nullptr;
    // The class is checked before the start, so a request for another class does not load the
    // library's files.
    if (!(clsid == CLSID_CoMirrendel)) return CLASS_E_CLASSNOTAVAILABLE;
    const HRESULT started = StartLibrary();
    if (FAILED(started)) return started;
    // One factory serves all requests and is built only after a successful start; its
    // QueryInterface decides whether iid is supported.
    static com::InstanceClassFactory factory(Module(), &CreateLobby);
    return factory.QueryInterface(iid, object);
}

HRESULT CanUnloadNow() { return Module().Get() == 0 ? S_OK : S_FALSE; }

HRESULT RegisterServer(const std::string& path)
{
    HRESULT hr = com::RegisterServerClass(kClass, path);
    if (FAILED(hr)) return hr;
    hr = com::RegisterTypeLibrary(LIBID_MirrendelLib, "Mirrendel 1.0 Type Library", path);
    if (FAILED(hr)) return hr;
    // Links the class's key to the type library registered just above.
    return com::SetClassesValue("CLSID\\" + GuidToString(CLSID_CoMirrendel) + "\\TypeLib", "",
                                GuidToString(LIBID_MirrendelLib))
               ? S_OK
               : SELFREG_E_CLASS;
}

// The results of both removals are ignored, so the call reports S_OK even when there was nothing
// to remove.
HRESULT UnregisterServer()
{
    com::UnregisterServerClass(kClass);
    com::DeleteKeyTree(HKEY_CLASSES_ROOT, "TypeLib\\" + GuidToString(LIBID_MirrendelLib));
    return S_OK;
}

HRESULT GetVersionInfo(ModuleVersionInfo** info)
{
    if (!info) return E_POINTER;
    HRESULT hr = client::MakeModuleVersionInfo(info, {"Mirrendel.dll", "1.0.0.11", "4.3.0.9"});
    if (FAILED(hr)) return hr;
    const std::string text = VersionExtendedText();
    // Zero-filled and four bytes longer than the text, so the copy below is terminated without
    // writing a terminator.
    char* ext = static_cast<char*>(std::calloc(text.size() + 4, 1));
    if (!ext) {
        // The record is already made at this point; it is freed and the pointer cleared so that
        // the caller is not left with half a result.
        client::FreeModuleVersionInfo(*info);
        *info = nullptr;
        return E_OUTOFMEMORY;
    }
    std::memcpy(ext, text.data(), text.size());
    (*info)->pszExtendedInfo = ext;
    return S_OK;
}

} // namespace mirrendel
