#include "com/ComServer.h"

#include "registry/Registry.h"

namespace com {

bool SetClassesValue(const std::string& path, const char* name, const std::string& value)
{
    HKEY key;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    bool ok = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

HRESULT RegisterTypeLibrary(REFGUID libid, const char* helpString, const std::string& libraryPath)
{
    std::string key = "TypeLib\\" + GuidToString(libid) + "\\1.0";
    bool ok = SetClassesValue(key, "", helpString) && SetClassesValue(key + "\\0\\linux", "", libraryPath) &&
              SetClassesValue(key + "\\FLAGS", "", "0");
    return ok ? S_OK : SELFREG_E_TYPELIB;
}

} // namespace com
