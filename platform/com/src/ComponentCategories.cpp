#include "com/ComponentCategories.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "registry/Registry.h"

namespace com {
namespace {

std::vector<std::string> SubKeys(const std::string& path)
{
    std::vector<std::string> out;
    HKEY key;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return out;
    for (DWORD i = 0;; ++i) {
        char name[261];
        DWORD n = sizeof name;
        if (RegEnumKeyExA(key, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        out.emplace_back(name, n);
    }
    RegCloseKey(key);
    return out;
}

bool KeyExists(const std::string& path)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

bool MakeKey(const std::string& path, const char* valueName = nullptr, const std::string& value = {})
{
    HKEY key;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    bool ok = true;
    if (valueName)
        ok = RegSetValueExA(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

// Whether one class implements all of a list and requires nothing beyond another.
bool Matches(const std::string& clsKey, ULONG implCount, const CATID* impl, ULONG reqCount, const CATID* req)
{
    for (ULONG i = 0; i < implCount; ++i)
        if (!KeyExists(clsKey + "\\Implemented Categories\\" + GuidToString(impl[i]))) return false;
    if (reqCount == static_cast<ULONG>(-1)) return true;
    for (const auto& r : SubKeys(clsKey + "\\Required Categories")) {
        GUID g;
        if (!GuidFromString(r.c_str(), &g)) continue;
        bool allowed = false;
        for (ULONG i = 0; i < reqCount && !allowed; ++i) allowed = req[i] == g;
        if (!allowed) return false;
    }
    return true;
}

class CategoriesManager final : public ICatInformation, public ICatRegister {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (!out) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_ICatInformation) *out = static_cast<ICatInformation*>(this);
        else if (iid == IID_ICatRegister) *out = static_cast<ICatRegister*>(this);
        else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++refs_); }
    ULONG Release() override
    {
        long r = --refs_;
        if (r == 0) delete this;
        return static_cast<ULONG>(r);
    }

    HRESULT EnumClassesOfCategories(ULONG implCount, const CATID* impl, ULONG reqCount, const CATID* req,
                                    IEnumGUID** out) override
    {
        if (!out || (implCount && implCount != static_cast<ULONG>(-1) && !impl) ||
            (reqCount && reqCount != static_cast<ULONG>(-1) && !req))
            return E_POINTER;
        if (implCount == static_cast<ULONG>(-1)) implCount = 0;
        std::vector<GUID> found;
        for (const auto& name : SubKeys("CLSID")) {
            GUID g;
            if (!GuidFromString(name.c_str(), &g)) continue;
            if (Matches("CLSID\\" + name, implCount, impl, reqCount, req)) found.push_back(g);
        }
        return GuidEnumerator::Make(std::move(found), out);
    }
    HRESULT IsClassOfCategories(REFCLSID clsid, ULONG implCount, const CATID* impl, ULONG reqCount,
                                const CATID* req) override
    {
        std::string key = "CLSID\\" + GuidToString(clsid);
        if (!KeyExists(key)) return REGDB_E_CLASSNOTREG;
        if (implCount == static_cast<ULONG>(-1)) implCount = 0;
        return Matches(key, implCount, impl, reqCount, req) ? S_OK : S_FALSE;
    }

    HRESULT RegisterCategories(ULONG count, CATEGORYINFO* infos) override
    {
        if (count && !infos) return E_POINTER;
        for (ULONG i = 0; i < count; ++i) {
            char lcid[16];
            std::snprintf(lcid, sizeof lcid, "%lx", static_cast<unsigned long>(infos[i].lcid));
            std::u16string d(infos[i].szDescription,
                             std::char_traits<char16_t>::length(infos[i].szDescription) < 128
                                 ? std::char_traits<char16_t>::length(infos[i].szDescription)
                                 : 127);
            if (!MakeKey("Component Categories\\" + GuidToString(infos[i].catid), lcid, AnsiFromBstr(d.c_str())))
                return E_FAIL;
        }
        return S_OK;
    }
    HRESULT RegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID* catids) override
    {
        if (count && !catids) return E_POINTER;
        for (ULONG i = 0; i < count; ++i)
            if (!MakeKey("CLSID\\" + GuidToString(clsid) + "\\Implemented Categories\\" + GuidToString(catids[i])))
                return E_FAIL;
        return S_OK;
    }
    HRESULT UnRegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID* catids) override
    {
        if (count && !catids) return E_POINTER;
        std::string base = "CLSID\\" + GuidToString(clsid) + "\\Implemented Categories";
        for (ULONG i = 0; i < count; ++i) DeleteKeyTree(HKEY_CLASSES_ROOT, base + "\\" + GuidToString(catids[i]));
        if (SubKeys(base).empty()) DeleteKeyTree(HKEY_CLASSES_ROOT, base);
        return S_OK;
    }

private:
    ~CategoriesManager() = default;
    std::atomic<long> refs_{1};
};

} // namespace

HRESULT CreateCategoriesManager(REFIID iid, void** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    auto* m = new (std::nothrow) CategoriesManager;
    if (!m) return E_OUTOFMEMORY;
    HRESULT hr = static_cast<ICatInformation*>(m)->QueryInterface(iid, out);
    static_cast<ICatInformation*>(m)->Release();
    return hr;
}

} // namespace com
