/*
 * Records sample games and settings where a lobby can find them: a DirectPlay application key in
 * the machine's registry, a games file in the user's folder, and a registry value for the lobby
 * services. FakeSkirmishApplication fills a description that RegisterDirectPlayApplication can
 * then store; the other two functions stand alone. The three functions that write return false on
 * failure.
 */
#include "testing/SampleLobbyStarters.h"

#include <filesystem>

#include "core/UserFolders.h"
#include "dplay/DPlayLobby.h"
#include "ini/Ini.h"
#include "registry/Registry.h"

namespace sample {

DirectPlayApplication FakeSkirmishApplication(const std::string& program, const std::string& commandLine)
{
    // A relative program is resolved against the current directory, so the entry holds a full
    // folder.
    const std::filesystem::path p = std::filesystem::absolute(program);
    DirectPlayApplication a;
    a.name = "Skirmish";
    a.guid = "{5E1A0C11-2B3D-4E5F-8A9B-0C1D2E3F4A5B}"; // SKIRMISH's "DPGUID" in the lobby's catalogues
    // The folder keeps a closing slash and the file name goes separately: C:\games\peer.exe gives
    // "C:\games/" and "peer.exe".
    a.path = p.parent_path().string() + "/";
    a.file = p.filename().string();
    a.commandLine = commandLine;
    return a;
}

bool RegisterDirectPlayApplication(const DirectPlayApplication& a)
{
    const std::string key = std::string(kDirectPlayApplicationsKey) + "\\" + a.name;
    HKEY k = nullptr;
    // Opens the key if it is already there, so registering the same name again rewrites its
    // values. On failure there is no handle to close.
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr) != ERROR_SUCCESS)
        return false;
    bool ok = true;
    const auto set = [&](const char* name, const std::string& v) {
        // The write stands before the && so that it runs even after an earlier one failed, while
        // ok stays false from the first failure on. The size counts the ending zero, which belongs
        // to REG_SZ data.
        ok = RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                            static_cast<DWORD>(v.size() + 1)) == ERROR_SUCCESS &&
             ok;
    };
    set("Guid", a.guid);
    set("Path", a.path);
    set("File", a.file);
    set("CommandLine", a.commandLine);
    if (!a.currentDirectory.empty()) set("CurrentDirectory", a.currentDirectory);
    RegCloseKey(k);
    return ok;
}

bool RegisterInstalledGame(const std::string& key, const std::string& program)
{
    // The key names the file's section: a word only.
    if (key.empty() || key.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") !=
                           std::string::npos)
        return false;
    const std::filesystem::path p = std::filesystem::absolute(program);
    const std::string folder = core::UserDataFolder() + "/Core";
    // WritePrivateProfileStringA creates a missing file but not a missing folder, so the folder
    // comes first.
    if (!core::EnsureUserFolder(folder)) return false;
    const std::string file = folder + "/Games.cfg", section = "Game-" + key;
    const std::string exePath = p.parent_path().string() + "/", exec = p.filename().string();
    // Status 3: looked for and found, as the game finder leaves it (the
    // catalogue calls a game without it not installed).
    return WritePrivateProfileStringA(section.c_str(), "Status", "3", file.c_str()) &&
           WritePrivateProfileStringA(section.c_str(), "ExePath", exePath.c_str(), file.c_str()) &&
           WritePrivateProfileStringA(section.c_str(), "Exec", exec.c_str(), file.c_str());
}

bool SelectLobbyServices(unsigned long value)
{
    HKEY k = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Oberane\\Tessary", 0, nullptr, 0, KEY_WRITE, nullptr, &k,
                        nullptr) != ERROR_SUCCESS)
        return false;
    const DWORD v = static_cast<DWORD>(value);
    const bool ok =
        RegSetValueExA(k, "SelectArena", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v) == ERROR_SUCCESS;
    RegCloseKey(k);
    return ok;
}

} // namespace sample
