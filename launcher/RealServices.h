// The launcher's services on this machine: the registry store, the
// environment, downloads over the internet session, the interface list and
// the configuration components found through the registry.
#pragma once

#include "launcher/LauncherHost.h"

class RealServices : public LauncherServices {
public:
    std::string RegistryText(const std::string& key, const std::string& value) override;
    uint32_t RegistryNumber(const std::string& key, const std::string& value) override;
    bool Environment(const char* name, std::string& value) override;
    bool Download(const std::string& url, const std::string& localPath) override;
    std::string PrivateAddress() override;
    std::vector<std::string> InterfaceAddresses() override;
    bool DownloadCatalogue() override;
    int32_t IsGameInstalled(const std::string& game, bool& installed) override;
    bool ExtendedExePath(const std::string& game, std::string& path) override;
    bool FindVersions(const std::string& product, const std::string& versionsFile, const std::string& exePath,
                      std::string& serviceVersion, std::string& gameVersion) override;
    bool ConfigComponents() override;
    void SetRealIP(const std::string& address) override;
    bool DownloadWebFile(const std::string& url, const std::string& localPath) override;
    bool GameConfig(const std::string& game, const std::string& xmlPath, GameConfigAnswer& answer) override;
};
