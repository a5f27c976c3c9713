/*
 * Turns registry values or a game folder into a Start record and runs it as a process.
 * LaunchClient and LaunchInstaller take the same path: a builder fills the Start or gives its
 * reason in why, which is logged, and only a complete Start reaches Run. Nothing is kept between
 * calls; each registry read opens and closes the key itself.
 */
#include "screens/TessaryLaunch.h"

#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "foundation/HvLog.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "registry/Registry.h"
#include "screens/HvScreen.h"
#include "shell/Process.h"

namespace Tessary {
namespace {

constexpr uint16_t kMsgQuit = 151;

// One string value read the way the client's key is read: a fresh open with
// query access, the full buffer given, the key closed again.
bool ReadValue(const char* name, std::string& out)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
    char buffer[kValueBytes + 1] = {};
    // Goes in as the capacity of 256 and comes back as the number of bytes stored.
    DWORD size = kValueBytes;
    DWORD type = REG_NONE;
    const LONG rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    // REG_EXPAND_SZ is accepted too, but the query does not expand variables, so such a value is
    // used literally.
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ) || size == 0 || size > kValueBytes)
        return false;
    // The value must end inside what was read.
    if (!std::memchr(buffer, '\0', size)) return false;
    // Copies up to the first zero byte, so anything stored after an inner terminator is dropped.
    out.assign(buffer);
    return true;
}

bool PlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos;
}

bool ExecutableFile(const std::string& path)
{
    // The regular-file test is needed because a folder can pass the X_OK test as well. stat
    // follows symbolic links, so a link to an executable file is accepted.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// A folder without its trailing separators ("/" stays the root).
std::string Trimmed(std::string folder)
{
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    return folder;
}

std::string Join(const std::string& folder, const std::string& name)
{
    const std::string base = Trimmed(folder);
    // "/opt/x/" and "run" give "/opt/x/run", while the root gives "/run" and not "//run".
    return base == "/" ? base + name : base + "/" + name;
}

} // namespace

// Proves only that the key opens; ClientStart can still fail on the values or on the program file.
bool IsInstalled()
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

bool ClientStart(Start& start, std::string& why)
{
    std::string folder, exe;
    // An empty folder is refused because Join would turn it into a path at the root.
    if (!ReadValue("Directory", folder) || folder.empty()) {
        why = "the client's key has no \"Directory\"";
        return false;
    }
    if (!ReadValue("Exe", exe)) {
        why = "the client's key has no \"Exe\"";
        return false;
    }
    if (!PlainFileName(exe)) {
        why = "the client's \"Exe\" is no plain file name";
        return false;
    }
    // Written before the file test, so after a false return start may be partly filled and must
    // not be run.
    start.program = Join(folder, exe);
    if (!ExecutableFile(start.program)) {
        why = "the client's program is no executable file";
        return false;
    }
    start.arguments = {"-f", "-l", "+sg", kGameName};
    start.folder = Trimmed(folder);
    return true;
}

bool InstallerStart(const std::string& gameFolder, Start& start, std::string& why)
{
    start.program = Join(gameFolder, kInstaller);
    if (!ExecutableFile(start.program)) {
        why = "no installer in the game folder";
        return false;
    }
    start.arguments.clear();
    start.folder = Trimmed(gameFolder);
    return true;
}

bool Run(const Start& start)
{
    const shell::ProcessResult r = shell::RunProgram(start.program, start.arguments, false, start.folder);
    if (!r.started) {
        HvLog::Line("Tessary: the client did not start: ", r.error.c_str());
        return false;
    }
    if (HvGameMessage* m = HvGameMessage::Create(kMsgQuit)) {
        m->AddParam(HvBool::Create(true));
        HvScreen::PostToLocal(m);
    }
    return true;
}

bool LaunchClient()
{
    Start start;
    std::string why;
    if (!ClientStart(start, why)) {
        HvLog::Line("Tessary: ", why.c_str());
        return false;
    }
    return Run(start);
}

std::string GameFolder()
{
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    // readlink adds no terminator, so the length it returned bounds the string.
    std::string exe(path, static_cast<size_t>(n));
    const size_t slash = exe.rfind('/');
    // "/games/k/app" gives "/games/k". For a program directly under the root the slash is at 0 and
    // the substring would be empty, hence the explicit "/".
    return slash == std::string::npos || slash == 0 ? "/" : exe.substr(0, slash);
}

bool LaunchInstaller(const std::string& gameFolder)
{
    Start start;
    std::string why;
    if (!InstallerStart(gameFolder, start, why)) {
        HvLog::Line("Tessary: ", why.c_str());
        return false;
    }
    return Run(start);
}

} // namespace Tessary
