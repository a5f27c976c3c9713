// What the launcher needs of the machine it runs on, in two parts so that the
// tests can stand in for either: the host (console, clock, sleeps, the
// operator's stop signal) and the services (registry, environment, downloads,
// the machine's addresses, the configuration components).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class LauncherHost {
public:
    virtual ~LauncherHost() = default;
    // Standard output, flushed at once: operators watch the steps as they come.
    virtual void Print(const std::string& text) = 0;
    // Monotonic milliseconds: every timer and the loop's passes use this clock.
    virtual int64_t NowMs() = 0;
    virtual void Sleep(int ms) = 0;
    // The console command "pause".
    virtual void Pause() = 0;
    // SIGINT or SIGTERM arrived.
    virtual bool StopSignalled() = 0;
    // The console: the terminal the launcher runs in. Its handle always exists.
    virtual bool HasConsole() { return true; }
    virtual void SetTitle(const std::string& title) { (void)title; }
    virtual void ShowConsole(bool visible) { (void)visible; }
};

// The launcher on a terminal: stdout, the steady clock, the signal flag.
class TerminalHost : public LauncherHost {
public:
    // Installs the SIGINT and SIGTERM handlers.
    TerminalHost();
    void Print(const std::string& text) override;
    int64_t NowMs() override;
    void Sleep(int ms) override;
    // A key wait only when standard input is a terminal; never a shell.
    void Pause() override;
    bool StopSignalled() override;
    // An OSC title sequence, only when standard output is a terminal.
    void SetTitle(const std::string& title) override;
    // A terminal cannot hide: the request is kept and nothing else happens.
    void ShowConsole(bool visible) override { m_visible = visible; }
    bool Visible() const { return m_visible; }

private:
    bool m_visible = true;
};

// What the configuration components answer about a game's configuration.
struct GameConfigAnswer {
    int32_t clientMode = 0;
    std::string client;    // the "client" configuration text
    std::string dedicated; // the "dedicated" template
};

class LauncherServices {
public:
    virtual ~LauncherServices() = default;
    // HKEY_LOCAL_MACHINE values; empty or 0 when missing.
    virtual std::string RegistryText(const std::string& key, const std::string& value) = 0;
    virtual uint32_t RegistryNumber(const std::string& key, const std::string& value) = 0;
    // Empty and false when unset.
    virtual bool Environment(const char* name, std::string& value) = 0;
    // Downloads url into the Windows-form local path; false when it failed.
    virtual bool Download(const std::string& url, const std::string& localPath) = 0;
    // The first address of this machine in a private or reserved range, empty
    // when none; every interface address.
    virtual std::string PrivateAddress() = 0;
    virtual std::vector<std::string> InterfaceAddresses() = 0;

    // The catalogue of supported games (ICoSupportedGames).
    virtual bool DownloadCatalogue() = 0;
    // 0 when the call succeeded; its HRESULT otherwise.
    virtual int32_t IsGameInstalled(const std::string& game, bool& installed) = 0;
    virtual bool ExtendedExePath(const std::string& game, std::string& path) = 0;
    // The version finder: service and product versions of an installed game.
    virtual bool FindVersions(const std::string& product, const std::string& versionsFile, const std::string& exePath,
                              std::string& serviceVersion, std::string& gameVersion) = 0;
    // The application and configuration components (false: they cannot be
    // made, code 69). SetRealIP tells the first the server's address.
    virtual bool ConfigComponents() = 0;
    virtual void SetRealIP(const std::string& address) = 0;
    // Downloads with the date check on.
    virtual bool DownloadWebFile(const std::string& url, const std::string& localPath) = 0;
    // Reads the game's XML through the game configuration component; false
    // when it refuses the file.
    virtual bool GameConfig(const std::string& game, const std::string& xmlPath, GameConfigAnswer& answer) = 0;
};
