/*
 * Reads and writes profile values, with reads going straight to the profile calls. Each write
 * first runs ResetAttributes, which consults one process-wide set of names and extensions under
 * its lock. A file type must therefore be added before the first write that depends on it.
 */
#include "Cenrick/ProfileFiles.h"

#include <sys/stat.h>

#include <mutex>
#include <set>

#include "core/PathMapper.h"
#include "core/Text.h"
#include "ini/Ini.h"

namespace cenrick {
namespace {

constexpr DWORD kValueBuffer = 512;

// Entries are stored lowercased because lookups lowercase only the file they are asked about.
struct WritableTypes {
    std::mutex lock;
    std::set<std::string> lowered;
};
// Never destroyed, for the same reason as the component's texts: release
// hooks that save profiles run among the static destructors.
WritableTypes& writable()
{
    static WritableTypes& w = *new WritableTypes;
    return w;
}

void ResetAttributes(const std::string& file)
{
    if (!IsWritableFileType(file)) return;
    std::string host = core::ToHostPath(file);
    struct stat st {};
    // A file that does not exist fails stat and is left to the write itself. The mask drops the
    // file-type bits and keeps the permissions: 0444 becomes 0644.
    if (stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR))
        chmod(host.c_str(), (st.st_mode & 07777) | S_IWUSR);
}

} // namespace

void AddWritableFileType(const std::string& nameOrExtension)
{
    auto& w = writable();
    std::lock_guard lk(w.lock);
    w.lowered.insert(core::AsciiLower(nameOrExtension));
}

bool IsWritableFileType(const std::string& file)
{
    size_t cut = file.find_last_of("\\/");
    std::string name = cut == std::string::npos ? file : file.substr(cut + 1);
    // For "Core\Tq.cfg" the candidates are "Tq.cfg" and ".cfg", so an extension must be added with
    // its dot.
    size_t dot = file.find_last_of('.');
    std::string extension = dot == std::string::npos ? file : file.substr(dot);
    auto& w = writable();
    std::lock_guard lk(w.lock);
    return w.lowered.count(core::AsciiLower(name)) || w.lowered.count(core::AsciiLower(extension));
}

LONG ProfileReadInt(const std::string& file, const char* section, const char* key)
{
    // A missing key gives 0, the same as a stored 0.
    return static_cast<LONG>(GetPrivateProfileIntA(section, key, 0, file.c_str()));
}

bool ProfileReadString(const std::string& file, const char* section, const char* key, std::string& value)
{
    char buffer[kValueBuffer];
    // The count excludes the terminator, so at most 511 characters arrive; a missing key and an
    // empty value both clear the output and return false.
    DWORD n = GetPrivateProfileStringA(section, key, "", buffer, kValueBuffer, file.c_str());
    value.assign(buffer, n);
    return n > 0;
}

bool ProfileReadStruct(const std::string& file, const char* section, const char* key, void* data, UINT size)
{
    return GetPrivateProfileStructA(section, key, data, size, file.c_str()) != FALSE;
}

bool ProfileWriteString(const std::string& file, const char* section, const char* key, const char* value)
{
    ResetAttributes(file);
    return WritePrivateProfileStringA(section, key, value, file.c_str()) != FALSE;
}

bool ProfileDeleteKey(const std::string& file, const char* section, const char* key)
{
    ResetAttributes(file);
    // The null value removes the key, where an empty string would keep it; a null key would remove
    // the whole section.
    return WritePrivateProfileStringA(section, key, nullptr, file.c_str()) != FALSE;
}

bool ProfileWriteStruct(const std::string& file, const char* section, const char* key, const void* data,
                        UINT size)
{
    ResetAttributes(file);
    return WritePrivateProfileStructA(section, key, data, size, file.c_str()) != FALSE;
}

} // namespace cenrick
