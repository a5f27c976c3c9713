/*
 * Works out the per-user folders for configuration, data, state and cache, and creates folders on
 * request. The four public getters differ only in what they pass to one shared rule, which reads
 * the environment anew on each call. They only build a path; EnsureUserFolder is what touches the
 * disk.
 */
#include "core/UserFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace core {
namespace {

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string Home()
{
    std::string h = Env("HOME");
    // A relative HOME is passed over in favour of the account's entry in the user database.
    if (!h.empty() && h[0] == '/') return h;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}

// Keeps a lone "/" so that the root does not become an empty path.
std::string Strip(std::string p)
{
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

// CORVANE_HOME, when set, wins and gets the plain subfolder name. Otherwise, with XDG_CONFIG_HOME
// unset and HOME=/home/me, the result is /home/me/.config/corvane.
std::string Folder(const char* xdgVar, const char* homeDefault, const char* sub)
{
    std::string home = Env("CORVANE_HOME");
    if (!home.empty()) return Strip(home) + "/" + sub;
    std::string base = Env(xdgVar);
    if (base.empty() || base[0] != '/') base = Home() + homeDefault;
    return Strip(base) + "/corvane";
}

} // namespace

std::string UserConfigFolder() { return Folder("XDG_CONFIG_HOME", "/.config", "config"); }
std::string UserDataFolder() { return Folder("XDG_DATA_HOME", "/.local/share", "data"); }
std::string UserStateFolder() { return Folder("XDG_STATE_HOME", "/.local/state", "state"); }
std::string UserCacheFolder() { return Folder("XDG_CACHE_HOME", "/.cache", "cache"); }

bool EnsureUserFolder(const std::string& hostPath)
{
    if (hostPath.empty()) return false;
    struct stat st {};
    if (stat(hostPath.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    size_t cut = hostPath.find_last_of('/');
    // Parents are made first; the recursion ends at the first ancestor that exists.
    if (cut != std::string::npos && cut > 0 && !EnsureUserFolder(hostPath.substr(0, cut))) return false;
    // EEXIST covers another process creating the path since the first stat; the second stat
    // confirms that it is a folder.
    if (mkdir(hostPath.c_str(), 0700) == 0 || errno == EEXIST) return stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    return false;
}

} // namespace core
