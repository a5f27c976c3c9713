#include "Cenrick/CoExtendedConfig.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "Brasswick/Utilities.h"
#include "Cenrick/CenrickModule.h"
#include "Cenrick/ICoAppInfo.h"
#include "Cenrick/ProfileFiles.h"
#include "core/DebugOutput.h"
#include "core/PathMapper.h"
#include "core/Text.h"
#include "zip/Unpack.h"

namespace {

std::string Text(BSTR b) { return com::AnsiFromBstr(b); }

std::mutex& DateLock()
{
    static std::mutex m;
    return m;
}

bool FileExists(const std::string& windowsPath)
{
    struct stat st {};
    return stat(core::ToHostPath(windowsPath).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Success(const inet::DownloadResult& r) { return r.ok && r.status >= 200 && r.status <= 299; }

LONG DateOf(const inet::DownloadResult& r)
{
    // Seconds since 1970 in the 32 bits the stored value has; 0 when the answer gave none.
    return r.lastModified < 0 ? 0 : static_cast<LONG>(r.lastModified);
}

inet::DownloadLimits DefaultLimits()
{
    inet::DownloadLimits limits;
    limits.maxBytes = size_t(256) << 20;
    limits.connectTimeoutMs = 15000;
    limits.totalTimeoutMs = 600000;
    return limits;
}

} // namespace

CoExtendedConfig::CoExtendedConfig(com::ModuleCount& module, std::string defaultFile)
    : refs_(module), defaultFile_(std::move(defaultFile)), limits_(DefaultLimits())
{
}

HRESULT CoExtendedConfig::Make(com::ModuleCount& module, CoExtendedConfig** out)
{
    ICoAppInfo* app = nullptr;
    HRESULT hr = cenrick::CreateOwnObject(CLSID_CoAppInfo, IID_ICoAppInfo, reinterpret_cast<void**>(&app));
    if (FAILED(hr)) return hr;
    BSTR root = nullptr;
    hr = app->GetAppUserProfilePath(&root);
    app->Release();
    if (FAILED(hr)) return hr;
    std::string file = Text(root) + "Core\\Tq.cfg";
    SysFreeString(root);
    cenrick::AddWritableFileType(".cfg");
    *out = new CoExtendedConfig(module, file);
    return S_OK;
}

HRESULT CoExtendedConfig::QueryInterface(REFIID iid, void** object)
{
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ICoExtendedConfig) {
        *object = static_cast<ICoExtendedConfig*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// ---- keys ----

HRESULT CoExtendedConfig::ReadLong(const std::string& file, const std::string& section, const std::string& key,
                                   LONG* value)
{
    if (!value) return E_POINTER;
    std::string text;
    if (!cenrick::ProfileReadString(file, section.c_str(), key.c_str(), text)) return CENRICK_E_KEY_ABSENT;
    *value = core::ParseInt(text);
    return S_OK;
}

HRESULT CoExtendedConfig::ReadString(const std::string& file, const std::string& section, const std::string& key,
                                     std::string* value)
{
    if (!value) return E_POINTER;
    std::string text;
    if (!cenrick::ProfileReadString(file, section.c_str(), key.c_str(), text)) return CENRICK_E_KEY_ABSENT;
    *value = text;
    return S_OK;
}

void CoExtendedConfig::WriteLong(const std::string& file, const std::string& section, const std::string& key,
                                 LONG value)
{
    cenrick::ProfileWriteString(file, section.c_str(), key.c_str(), core::FormatInt(value).c_str());
}

HRESULT CoExtendedConfig::DeleteConfigKey(BSTR s, BSTR k) { return DeleteKey(defaultFile_, s, k); }
HRESULT CoExtendedConfig::DeleteConfigKeyEx(BSTR f, BSTR s, BSTR k) { return DeleteKey(Text(f), s, k); }

HRESULT CoExtendedConfig::DeleteKey(const std::string& file, BSTR s, BSTR k)
{
    cenrick::ProfileDeleteKey(file, Text(s).c_str(), Text(k).c_str());
    return S_OK;
}

HRESULT CoExtendedConfig::GetConfigLong(BSTR s, BSTR k, LONG* v) { return ReadLong(defaultFile_, Text(s), Text(k), v); }

HRESULT CoExtendedConfig::GetConfigLongEx(BSTR f, BSTR s, BSTR k, LONG* v)
{
    return ReadLong(Text(f), Text(s), Text(k), v);
}

HRESULT CoExtendedConfig::GetConfigString(BSTR s, BSTR k, BSTR* v) { return StringOut(defaultFile_, s, k, v); }
HRESULT CoExtendedConfig::GetConfigStringEx(BSTR f, BSTR s, BSTR k, BSTR* v) { return StringOut(Text(f), s, k, v); }

HRESULT CoExtendedConfig::StringOut(const std::string& file, BSTR s, BSTR k, BSTR* v)
{
    if (!v) return E_POINTER;
    std::string value;
    HRESULT hr = ReadString(file, Text(s), Text(k), &value);
    if (FAILED(hr)) return hr;
    *v = com::AllocBstrFromAnsi(value.c_str());
    return *v ? S_OK : E_OUTOFMEMORY;
}

HRESULT CoExtendedConfig::GetConfigStruct(BSTR s, BSTR k, BYTE* data, UINT size)
{
    return StructOut(defaultFile_, s, k, data, size);
}

HRESULT CoExtendedConfig::GetConfigStructEx(BSTR f, BSTR s, BSTR k, BYTE* data, UINT size)
{
    return StructOut(Text(f), s, k, data, size);
}

HRESULT CoExtendedConfig::StructOut(const std::string& file, BSTR s, BSTR k, BYTE* data, UINT size)
{
    if (!data) return E_POINTER;
    return cenrick::ProfileReadStruct(file, Text(s).c_str(), Text(k).c_str(), data, size)
               ? S_OK
               : CENRICK_E_STRUCTURE_UNREADABLE;
}

HRESULT CoExtendedConfig::SetConfigLong(BSTR s, BSTR k, LONG v)
{
    WriteLong(defaultFile_, Text(s), Text(k), v);
    return S_OK;
}

HRESULT CoExtendedConfig::SetConfigLongEx(BSTR f, BSTR s, BSTR k, LONG v)
{
    WriteLong(Text(f), Text(s), Text(k), v);
    return S_OK;
}

HRESULT CoExtendedConfig::SetConfigString(BSTR s, BSTR k, BSTR v) { return StringIn(defaultFile_, s, k, v); }
HRESULT CoExtendedConfig::SetConfigStringEx(BSTR f, BSTR s, BSTR k, BSTR v) { return StringIn(Text(f), s, k, v); }

HRESULT CoExtendedConfig::StringIn(const std::string& file, BSTR s, BSTR k, BSTR v)
{
    cenrick::ProfileWriteString(file, Text(s).c_str(), Text(k).c_str(), Text(v).c_str());
    return S_OK;
}

HRESULT CoExtendedConfig::SetConfigStruct(BSTR s, BSTR k, BYTE* data, UINT size)
{
    return StructIn(defaultFile_, s, k, data, size);
}

HRESULT CoExtendedConfig::SetConfigStructEx(BSTR f, BSTR s, BSTR k, BYTE* data, UINT size)
{
    return StructIn(Text(f), s, k, data, size);
}

HRESULT CoExtendedConfig::StructIn(const std::string& file, BSTR s, BSTR k, BYTE* data, UINT size)
{
    if (!data) return E_POINTER;
    return cenrick::ProfileWriteStruct(file, Text(s).c_str(), Text(k).c_str(), data, size) ? S_OK
                                                                                           : CENRICK_E_WRITE_FAILED;
}

// ---- web files ----

LONG CoExtendedConfig::StoredDate(const std::string& destination)
{
    LONG stored = 0;
    if (FAILED(ReadLong(defaultFile_, "download", destination, &stored))) stored = 0;
    return stored;
}

HRESULT CoExtendedConfig::DownloadWebFile(BSTR url, BSTR destination, LONG checkDate)
{
    return Download(Text(url), Text(destination), checkDate != 0);
}

HRESULT CoExtendedConfig::Download(const std::string& url, const std::string& destination, bool checkDate)
{
    if (!inet::IsSupportedAddress(url) || destination.empty()) return CENRICK_E_DOWNLOAD;
    // A local copy whose date matches needs no transfer at all.
    if (checkDate && FileExists(destination)) {
        inet::DownloadResult head = inet::QueryHead(url, limits_);
        if (Success(head) && DateOf(head) == StoredDate(destination)) return S_FALSE;
    }
    size_t cut = destination.find_last_of("\\/");
    if (cut != std::string::npos) CreateAllDirectories(destination.substr(0, cut).c_str());
    std::string host = core::HostPathForWrite(destination);
    // Our own temporary name beside the destination, so that the replacing rename stays on one file system.
    std::string temporary = host + "tmpXXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) return CENRICK_E_TEMPORARY_FILE;
    bool writeFailed = false;
    inet::DownloadResult got = inet::DownloadTo(
        url,
        [&](const char* data, size_t n) {
            while (n > 0) {
                ssize_t w = ::write(fd, data, n);
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) return !(writeFailed = true);
                data += w;
                n -= static_cast<size_t>(w);
            }
            return true;
        },
        limits_);
    if (::close(fd) != 0) writeFailed = true;
    auto discard = [&](HRESULT hr, const std::string& why) {
        ::unlink(temporary.c_str());
        OutputDebugStringA(("CoExtendedConfig::DownloadWebFile " + url + ": " + why + "\n").c_str());
        return hr;
    };
    if (writeFailed) return discard(CENRICK_E_TEMPORARY_FILE, "the temporary file cannot be written");
    if (!Success(got)) return discard(CENRICK_E_DOWNLOAD, got.error.empty() ? "status not 2xx" : got.error);
    LONG date = DateOf(got);
    if (checkDate && FileExists(destination) && date == StoredDate(destination))
        return discard(S_FALSE, "the local copy is current");
    if (std::rename(temporary.c_str(), host.c_str()) != 0)
        return discard(CENRICK_E_TEMPORARY_FILE, "the destination cannot be replaced");
    core::NoteFolderChanged(host);
    if (checkDate) {
        std::lock_guard lk(DateLock());
        WriteLong(defaultFile_, "download", destination, date);
    }
    return S_OK;
}

HRESULT CoExtendedConfig::CompareWebAndLocalFileDate(BSTR url, BSTR localFile)
{
    std::string local = Text(localFile);
    inet::DownloadResult head = inet::QueryHead(Text(url), limits_);
    if (!Success(head)) return CENRICK_E_DOWNLOAD;
    if (!FileExists(local) || DateOf(head) != StoredDate(local)) return CENRICK_E_LOCAL_FILE_OLD;
    return S_OK;
}

HRESULT CoExtendedConfig::UnzipFile(BSTR zipFile, BSTR destFolder)
{
    std::string zip = Text(zipFile), folder = Text(destFolder);
    if (zip.empty() || folder.empty()) return E_INVALIDARG;
    unzip::UnpackResult r = unzip::Unpack(core::ToHostPath(zip), core::HostPathForWrite(folder));
    if (!r.ok) {
        OutputDebugStringA(("CoExtendedConfig::UnzipFile " + zip + ": " + r.error + "\n").c_str());
        return E_FAIL;
    }
    core::DropListingCache();
    return S_OK;
}
