// A client's files in a temporary profile root, as the client leaves them
// for the launcher: the service files, the games catalogue, the router list,
// a profile with a scrambled password and the game's server executable.
#pragma once

#include "LauncherFakes.h"

#include "Brasswick/StringScrambler.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

// Configure succeeds with Input() on these files as they stand, so a test can change one thing and
// see its effect. SetUp must run first: it sets root, on which Write and Remove build their paths.
class ConfigFixture : public ::testing::Test {
public:
    void SetUp() override
    {
        services.env["APPDATA"] = app.path;
        // Switches the launcher to the local service files; tests that clear numbers make it
        // download them.
        services.numbers[std::string(launcher::ClientKey) + "|LocalIniFile"] = 1;
        root = app.path + "/Obranet";
        Write("Core/Tq.ini", "[Games]\nVantorGamesDataURL=http://127.0.0.1:1/data/\n");
        Write("Core/Games.ini", "[Games]\nGame7=KelvraGold\n\n[Game-Kelvra]\nGameType=Watched\nExeName=kelvra_server\n"
                                "Version=1.0\nPrettyName=Kelvra\nMaxPlayers=8\n");
        Write("Core/Games.cfg", "[Game-Kelvra]\nExePath=" + app.path + "/bin/\n");
        // The second router has no port line; the launcher then takes 40005.
        Write("Core/Dedicated.cfg", "[Servers]\nRouterIP0=127.0.0.1\nRouterLauncherPort0=40100\nRouterIP1=127.0.0.2\n");
        Write("Core/Tq.cfg", "[Preferences]\nLastUserNick=alice\n");
        // DecodeString on the plain text gives the scrambled form; Configure turns it back into
        // the password.
        Write("Core/Profiles/alice.cfg",
              "[Profile]\nLastUserPassword=" + std::string(DecodeString(CString("secret")).Str()) + "\n");
        Write("Core/Xml/Kelvra.xml", "<game name=\"Kelvra\"/>\n");
        Write("bin/kelvra_server", "#!/bin/sh\nexit 0\n");
        chmod((app.path + "/bin/kelvra_server").c_str(), 0755);
    }
    void Write(const std::string& rel, const std::string& text)
    {
        // Paths under bin/ go beside the profile root, where ExePath points; others go inside it.
        const std::filesystem::path p = root.empty() || rel.rfind("bin/", 0) == 0 ? app.path + "/" + rel
                                                                                   : root + "/" + rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    // A file that does not exist is no error here.
    void Remove(const std::string& rel) { std::filesystem::remove(root + "/" + rel); }
    ConfigInput Input() const
    {
        ConfigInput in;
        in.loginVersion = "PC3.0";
        in.game = "Kelvra";
        return in;
    }

    testsupport::TempHome home;
    testsupport::TempFolder app{"sentrel-app"};
    std::string root;
    FakeHost host;
    FakeServices services;
};
