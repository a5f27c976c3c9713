/*
 * Wraps the configuration component's BSTR calls in functions that use ordinary strings, and reads
 * on/off switches from the registry. Arguments become ConfigBstr objects that live until the call
 * is over; strings handed back go through TakeConfigText, which converts and frees them. The
 * splitter functions build on ReadConfigLong and WriteConfigLong, and loading keeps the default of
 * any position that can't be read.
 */
#include "Mirrendel/LobbyConfig.h"

#include "registry/Registry.h"

namespace mirrendel {

namespace {
// Owns one BSTR for the length of a call. Copying is deleted because two owners would free the
// same string twice.
struct ConfigBstr {
    explicit ConfigBstr(const char* text) : b(com::AllocBstrFromAnsi(text)) {}
    ~ConfigBstr() { SysFreeString(b); }
    ConfigBstr(const ConfigBstr&) = delete;
    ConfigBstr& operator=(const ConfigBstr&) = delete;
    BSTR b;
};

// Takes over the string: the caller must not use or free b afterwards. Null gives an empty text.
std::string TakeConfigText(BSTR b)
{
    std::string s = b ? com::AnsiFromBstr(b) : std::string();
    SysFreeString(b);
    return s;
}
} // namespace

HRESULT ReadConfigString(ICoExtendedConfig* store, const std::string& file, const char* section, const char* key,
                         std::string& value)
{
    value.clear();
    if (!store) return E_POINTER;
    ConfigBstr f(file.c_str()), s(section), k(key);
    BSTR out = nullptr;
    const HRESULT hr = store->GetConfigStringEx(f.b, s.b, k.b, &out);
    // The string is taken before the result is looked at, so one handed back by a failed call is
    // freed too, while value stays empty.
    std::string text = TakeConfigText(out);
    if (SUCCEEDED(hr)) value = std::move(text);
    return hr;
}

HRESULT ReadPreference(ICoExtendedConfig* store, const char* key, std::string& value)
{
    value.clear();
    if (!store) return E_POINTER;
    ConfigBstr s("Preferences"), k(key);
    BSTR out = nullptr;
    const HRESULT hr = store->GetConfigString(s.b, k.b, &out);
    std::string text = TakeConfigText(out);
    if (SUCCEEDED(hr)) value = std::move(text);
    return hr;
}

HRESULT ReadConfigLong(ICoExtendedConfig* store, const std::string& file, const char* section, const char* key,
                       LONG& value)
{
    // Unlike the string readers, this does not clear value first: with no store it keeps what the
    // caller had. Check the result before using it.
    if (!store) return E_POINTER;
    ConfigBstr f(file.c_str()), s(section), k(key);
    return store->GetConfigLongEx(f.b, s.b, k.b, &value);
}

HRESULT WriteConfigLong(ICoExtendedConfig* store, const std::string& file, const char* section, const char* key,
                        LONG value)
{
    if (!store) return E_POINTER;
    ConfigBstr f(file.c_str()), s(section), k(key);
    return store->SetConfigLongEx(f.b, s.b, k.b, value);
}

// The getter comes in as a member pointer, so one function serves all getters of this shape. A
// failure and an empty text look alike to the caller.
std::string AppText(ICoAppInfo* app, HRESULT (ICoAppInfo::*get)(BSTR*))
{
    if (!app) return {};
    BSTR out = nullptr;
    const HRESULT hr = (app->*get)(&out);
    std::string text = TakeConfigText(out);
    return SUCCEEDED(hr) ? text : std::string();
}

SplitterPositions LoadSplitterPositions(ICoExtendedConfig* store, const std::string& userFile)
{
    SplitterPositions p;
    // v serves all three reads and is copied only after a success, so a failed read leaves its
    // default and never picks up the position read before it.
    LONG v = 0;
    if (SUCCEEDED(ReadConfigLong(store, userFile, "Profile", "VSplitterPos", v))) p.vertical = v;
    if (SUCCEEDED(ReadConfigLong(store, userFile, "Profile", "HSplitterPos_Game", v))) p.gamePanel = v;
    if (SUCCEEDED(ReadConfigLong(store, userFile, "Profile", "HSplitterPos_Folder", v))) p.folderList = v;
    return p;
}

void SaveSplitterPositions(ICoExtendedConfig* store, const std::string& userFile, const SplitterPositions& p)
{
    WriteConfigLong(store, userFile, "Profile", "VSplitterPos", p.vertical);
    WriteConfigLong(store, userFile, "Profile", "HSplitterPos_Game", p.gamePanel);
    WriteConfigLong(store, userFile, "Profile", "HSplitterPos_Folder", p.folderList);
}

bool RegistrySwitch(const char* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Oberane\\Tessary\\", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    // size goes in as the room available and comes back as the length stored. The type is checked
    // as well, so a text value "1" does not turn the switch on.
    DWORD type = 0, value = 0, size = sizeof value;
    const LONG r = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return r == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value && value == 1;
}

} // namespace mirrendel
