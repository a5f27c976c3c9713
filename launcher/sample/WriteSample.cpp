// Writes the launcher's sample profile root: the files the game-service
// client leaves for the launcher, for the game Kelvra (a watched server) and
// its variant KelvraOberane (a server left running), with a loopback router.
//   sentrel_write_sample FOLDER [--exe-folder F] [--router-port P] [--registry]
// --exe-folder names the folder of the Kelvra program (Games.cfg "ExePath");
// --registry also writes the client's registry values into the registry
// store of this user (CORVANE_HOME): "Directory" (FOLDER, the profile root
// when APPDATA is unset), "LocalIniFile" 1 and KelvraOberane's
// "dedicatedexec". The repository's launcher/sample/ is this program's output
// with the defaults.
#include "Brasswick/CRegistry.h"
#include "Brasswick/StringScrambler.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {
void Write(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [--exe-folder F] [--router-port P] [--registry]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::string exeFolder = "/opt/corvane/game/", port = "47100";
    bool registry = false;
    for (int i = 2; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--exe-folder") && i + 1 < argc) exeFolder = argv[++i];
        else if (!std::strcmp(argv[i], "--router-port") && i + 1 < argc) port = argv[++i];
        else if (!std::strcmp(argv[i], "--registry")) registry = true;
        else {
            std::fprintf(stderr, "%s: unknown argument %s\n", argv[0], argv[i]);
            return 2;
        }
    }
    if (exeFolder.back() != '/' && exeFolder.back() != '\\') exeFolder += '/';
    const std::filesystem::path core = out / "Core";
    Write(core / "Tq.ini", "[Games]\r\nVantorGamesDataURL=http://127.0.0.1:47180/gamesdata/\r\n");
    Write(core / "Tq.cfg", "[Preferences]\r\nLastUserNick=alice\r\n");
    Write(core / "Games.ini", "[Games]\r\nGame1=Kelvra\r\nGame2=KelvraOberane\r\n\r\n"
                              "[Game-Kelvra]\r\nGameType=3rdPartyExe\r\nExeName=Kelvra\r\nVersion=1.0\r\n"
                              "PrettyName=Kelvra\r\nMaxPlayers=16\r\n\r\n"
                              "[Game-KelvraOberane]\r\nGameType=Oberane\r\nParentId=1\r\nVersion=1.0\r\n"
                              "PrettyName=Kelvra (hosted)\r\nMaxPlayers=16\r\n");
    Write(core / "Games.cfg", "[Game-Kelvra]\r\nExePath=" + exeFolder + "\r\n");
    Write(core / "Dedicated.cfg", "[Servers]\r\nRouterIP0=127.0.0.1\r\nRouterLauncherPort0=" + port +
                                      "\r\nRouterIP1=127.0.0.1\r\nRouterLauncherPort1=" + port + "\r\n");
    // The password as the client stores it: scrambled. The sample's own
    // password is "kelvra" (the scrambled form holds no line end).
    const CString scrambled = DecodeString(CString("kelvra"));
    Write(core / "Profiles" / "alice.cfg", std::string("[Profile]\r\nLastUserPassword=") + scrambled.Str() + "\r\n");
    Write(core / "Xml" / "Kelvra.xml", "<products><game>\n<basicinfo>\n"
                                       "<client mode=\"CMD\" arg=\"-client %LOCALIP%\"/>\n"
                                       "<dedicated mode=\"CMD\" arg=\"-server\"/>\n"
                                       "</basicinfo>\n</game></products>\n");
    Write(out / "dedicated" / "KelvraOberane.ini", "[Dedicated-KelvraOberane]\r\ncmdline=-server\r\n");
    Write(out / "dedicated" / "Kelvra.ini", "[Dedicated-Kelvra]\r\ncmdline=-server\r\n");
    if (registry) {
        CRegistry client(HKEY_LOCAL_MACHINE, "SOFTWARE\\Oberane\\Tessary", true, KEY_ALL_ACCESS);
        const std::string folder = std::filesystem::absolute(out).string();
        if (!client.WriteString("Directory", folder.c_str()) || !client.WriteDWord("LocalIniFile", 1)) {
            std::fprintf(stderr, "%s: cannot write the registry store\n", argv[0]);
            return 1;
        }
        CRegistry hosted(HKEY_LOCAL_MACHINE, "SOFTWARE\\Oberane\\Tessary Games\\KelvraOberane", true, KEY_ALL_ACCESS);
        hosted.WriteString("dedicatedexec", (exeFolder + "Kelvra").c_str());
    }
    return 0;
}
