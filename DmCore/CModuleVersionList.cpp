/*
 * Collects version records and modules, then writes them into one text report. AddModule settles
 * the path at once, but the library is not loaded until BuildReport, which asks it for its record
 * through two exported functions. Records handed in directly are copied and come first in the
 * report, followed by the modules, each group in the order added.
 */
#include "DmCore/CModuleVersionList.h"

#include <cstring>
#include <filesystem>
#include <new>

#include <dlfcn.h>

#include "registry/Registry.h"

CModuleVersionList::~CModuleVersionList() = default;

HRESULT CModuleVersionList::AddModule(const char* name, const char* progId, const CLSID* clsid)
{
    if (!name || !*name) return E_INVALIDARG;
    try {
        auto entry = std::make_unique<Module>();
        entry->name = name;
        // A ProgID takes precedence when both are given. With neither, the name itself serves as
        // the path passed to dlopen.
        if (progId || clsid) {
            CLSID id{};
            if (progId) {
                HRESULT hr = CLSIDFromProgIDA(progId, &id);
                if (FAILED(hr)) return hr;
            } else {
                id = *clsid;
            }
            const std::string key = "CLSID\\" + GuidToString(id) + "\\InprocServer32";
            HKEY server = nullptr;
            if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &server) != ERROR_SUCCESS) return E_FAIL;
            char path[260] = {};
            DWORD size = sizeof path;
            DWORD type = 0;
            const LONG read = RegQueryValueExA(server, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(path), &size);
            // The key is closed before the result is judged, so the failure return below does not
            // leave it open.
            RegCloseKey(server);
            // A registry string may be stored without its terminator; forcing the last byte leaves
            // room for 259 characters.
            path[sizeof path - 1] = '\0';
            std::error_code ec;
            if (read != ERROR_SUCCESS || !*path || !std::filesystem::is_regular_file(path, ec)) return E_FAIL;
            entry->path = path;
        } else {
            entry->path = name;
        }
        // The entry is added last, so a failure on the way leaves the list unchanged.
        modules_.push_back(std::move(entry));
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT CModuleVersionList::AddVersionRecord(const ModuleVersionInfo& record)
{
    try {
        auto copy = std::make_unique<Record>();
        copy->info = record;
        // The copied pointer would still refer to the caller's text, so it is cleared and the text
        // is kept in a string of its own.
        copy->info.pszExtendedInfo = nullptr;
        copy->info.iValue3 = 0;
        copy->info.iValue4 = 0;
        if (record.pszExtendedInfo) {
            copy->extended = record.pszExtendedInfo;
            // Separates an empty extended text from none at all: AppendBlock prints the label for
            // "" but two line ends for null.
            copy->hasExtended = true;
        }
        records_.push_back(std::move(copy));
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

namespace {

// A text field within its 255 bytes, even when the module left no terminator.
std::string Field(const char (&field)[255]) { return std::string(field, strnlen(field, sizeof field)); }

void Line(CString& text, const char* label, const std::string& value)
{
    text += label;
    text += value.c_str();
    text += "\r\n";
}

} // namespace

void CModuleVersionList::AppendBlock(CString& text, const ModuleVersionInfo& info, const char* extended,
                                     bool withBuild)
{
    Line(text, "File name : ", Field(info.szFileName));
    Line(text, "Internal name : ", Field(info.szInternalName));
    Line(text, "Product name : ", Field(info.szProductName));
    Line(text, "Comment : ", Field(info.szComment));
    Line(text, "File description : ", Field(info.szDescription));
    if (withBuild) Line(text, "Build counter : ", std::to_string(info.dwBuildCounter));
    Line(text, "File version : ", Field(info.szFileVersion));
    Line(text, "Product version : ", Field(info.szProductVersion));
    Line(text, "Company name : ", Field(info.szCompanyName));
    Line(text, "Copyright : ", Field(info.szLegalCopyright));
    // An extended text ends the block with no line end, so the next block
    // follows it directly; without one the block ends in two line ends.
    if (extended) {
        text += "Extended information : ";
        text += extended;
    } else {
        text += "\r\n\r\n";
    }
}

// A module that cannot be loaded, lacks either export or yields no record is passed over, and the
// result is still S_OK.
HRESULT CModuleVersionList::BuildReport(CString& text)
{
    text.Empty();
    for (const auto& r : records_) AppendBlock(text, r->info, r->hasExtended ? r->extended.c_str() : nullptr, false);
    using GetFn = HRESULT (*)(ModuleVersionInfo**);
    using ReleaseFn = void (*)(ModuleVersionInfo*);
    for (const auto& m : modules_) {
        // RTLD_NOW makes a library with unresolved functions fail here, where it is skipped,
        // rather than in the middle of a call.
        void* library = dlopen(m->path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) continue;
        auto get = reinterpret_cast<GetFn>(dlsym(library, "DllGetVersionInfo"));
        auto release = reinterpret_cast<ReleaseFn>(dlsym(library, "DllReleaseVersionInfo"));
        if (get && release) {
            ModuleVersionInfo* info = nullptr;
            if (SUCCEEDED(get(&info)) && info) {
                AppendBlock(text, *info, info->pszExtendedInfo, true);
                // The record belongs to the module, so it is released by the module's own
                // function, after its text has been copied and before dlclose can unload that
                // code.
                release(info);
            }
        }
        dlclose(library);
    }
    return S_OK;
}
