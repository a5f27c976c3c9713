// Stand-ins for the launcher's host and services: a console kept in memory,
// a clock that moves only when the launcher sleeps, and services that answer
// from tables (downloads go through the real internet session, so a loopback
// HTTP server can serve them).
#pragma once

#include "launcher/CLauncher.h"
#include "launcher/RealServices.h"

#include "connection/clTrace.h"

#include <functional>
#include <map>
#include <set>

class FakeHost : public LauncherHost {
public:
    // Time asked for through the clock source and through NowMs comes from the same field, so the
    // two cannot drift apart. The source holds a raw pointer to this object, which is why the
    // destructor has to clear it.
    FakeHost() { clSetClockSource([](void* self) { return static_cast<FakeHost*>(self)->now; }, this); }
    ~FakeHost() override { clSetClockSource(nullptr, nullptr); }
    void Print(const std::string& text) override { out += text; }
    int64_t NowMs() override { return now; }
    void Sleep(int ms) override
    {
        // The clock moves before the hook runs, so a hook that stores host.now gets the time at
        // the end of the sleep.
        now += ms;
        ++sleeps;
        // Calling an empty std::function throws, hence the test for tests that set no hook.
        if (onSleep) onSleep();
    }
    void Pause() override { ++pauses; }
    bool StopSignalled() override { return stop; }
    bool HasConsole() override { return console; }
    void SetTitle(const std::string& t) override { titles.push_back(t); }
    void ShowConsole(bool v) override { shows.push_back(v); }

    std::string out;
    int64_t now = 1000000;
    int sleeps = 0, pauses = 0;
    bool stop = false, console = true;
    std::vector<std::string> titles;
    std::vector<bool> shows;
    std::function<void()> onSleep;
};

class FakeServices : public LauncherServices {
public:
    std::string RegistryText(const std::string& key, const std::string& value) override
    {
        // Entries are keyed "key|value", for example "SOFTWARE\\Oberane\\Tessary
        // Games\\Kelvra|dedicatedexec". A missing entry and an empty one both come back as an
        // empty string.
        auto it = registry.find(key + "|" + value);
        return it == registry.end() ? std::string() : it->second;
    }
    uint32_t RegistryNumber(const std::string& key, const std::string& value) override
    {
        auto it = numbers.find(key + "|" + value);
        return it == numbers.end() ? 0 : it->second;
    }
    bool Environment(const char* name, std::string& value) override
    {
        auto it = env.find(name);
        // An unset variable also clears the caller's string; only the return value tells unset
        // from set but empty.
        value = it == env.end() ? std::string() : it->second;
        return it != env.end();
    }
    bool Download(const std::string& url, const std::string& localPath) override
    {
        // Noted before the attempt, so the list also holds downloads that fail.
        downloads.push_back(url);
        return real.Download(url, localPath);
    }
    std::string PrivateAddress() override { return privateAddress; }
    std::vector<std::string> InterfaceAddresses() override { return addresses; }
    bool DownloadCatalogue() override
    {
        ++catalogueDownloads;
        return catalogueOk;
    }
    int32_t IsGameInstalled(const std::string&, bool& installed) override
    {
        // Set to true whatever the game; a test steers this answer through installedResult alone.
        installed = true;
        return installedResult;
    }
    bool ExtendedExePath(const std::string& game, std::string& path) override
    {
        auto it = exePaths.find(game);
        if (it == exePaths.end()) return false;
        path = it->second;
        return true;
    }
    bool FindVersions(const std::string& product, const std::string& versionsFile, const std::string& exePath,
                      std::string& serviceVersion, std::string& gameVersion) override
    {
        // The call is noted even when versionsFound is false; in that case both output strings
        // stay as the caller left them.
        finderCalls.push_back(product + "|" + versionsFile + "|" + exePath);
        if (!versionsFound) return false;
        serviceVersion = "3.0.7";
        gameVersion = "2.1";
        return true;
    }
    bool ConfigComponents() override { return components; }
    void SetRealIP(const std::string& address) override { realIP = address; }
    bool DownloadWebFile(const std::string& url, const std::string& localPath) override
    {
        // Goes into the same list as Download, so the list shows the order across both calls but
        // not which of them was used.
        downloads.push_back(url);
        return real.Download(url, localPath);
    }
    bool GameConfig(const std::string& game, const std::string& xml, GameConfigAnswer& answer) override
    {
        gameConfigCalls.push_back(game + "|" + xml);
        // A failure leaves the caller's answer untouched, though the call has already been noted.
        if (!gameConfigOk) return false;
        answer = gameConfig;
        return true;
    }

    RealServices real;
    std::map<std::string, std::string> registry, env;
    std::map<std::string, uint32_t> numbers;
    std::vector<std::string> downloads, finderCalls, gameConfigCalls;
    std::string privateAddress = "192.168.1.20";
    std::vector<std::string> addresses{"127.0.0.1", "192.168.1.20", "10.0.0.5"};
    bool catalogueOk = true, versionsFound = false, components = true, gameConfigOk = true;
    int catalogueDownloads = 0;
    int32_t installedResult = 0;
    std::map<std::string, std::string> exePaths;
    std::string realIP;
    // The loop tests find these values again further on: 7 and "mode=coop" in the registered
    // client block, and the template, with its placeholders replaced, in the arguments of the
    // started server.
    GameConfigAnswer gameConfig{7, "mode=coop", "-port %GAMEPORT% -name %SESSIONNAME%"};
};
