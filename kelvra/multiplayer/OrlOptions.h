// OrlOptions: the game's options, the engine's HvOptions plus the game's items.
//
// Made (and loaded) by the game's state manager. The "Multiplayer" element
// holds, in this order: MPGameName, MOTD, JoinPort, AnnouncePort,
// BehindFirewall, PreferredIP, RemoteServerAccess, RemoteServerPasswd,
// GameSynchTimeout, CharIndex, KitIndex and the 12 IPAddress entries (empty
// ones included; at most 12 are read). The chat messages are not built.
//
// The remote server password never stands in options.xml: Save writes it to
// the per-user state folder's file kRemotePasswordFile, readable by the user
// alone (0600), and puts kRemotePasswordMarker in the element. Load reads the
// file when it finds the marker; a file that others may read, or that is no
// plain file, is refused with a log line. Any other text in the element is an
// old password in the clear: it is taken (logged as such, never its text) and
// leaves options.xml at the next Save.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/HvFileName.h"
#include "foundation/HvString.h"
#include "framework/HvOptions.h"

class OrlOptions : public HvOptions {
public:
    static constexpr const char* kRemotePasswordFile = "remote_server_passwd";
    static constexpr const char* kRemotePasswordMarker = "[per-user file]";
    static constexpr int kIPAddressCount = 12;

    explicit OrlOptions(const HvGameDirectories* directories = nullptr) : HvOptions(directories) {}

    bool Load() override;
    bool Save() override;
    void ReadMultiplayerItem(const HvXMLTag& tag, const HvString& name) override;
    void WriteMultiplayerItems(HvXMLTag& tag) override;

    // The host path of the per-user password file.
    static std::string RemotePasswordPath();

    // The player's key-binding file in the save folder; empty: none.
    HvFileName keyFileName{"defPlayr.keys"};
    // The statistics display (per-manager frame timings).
    bool gameCounters = false;
    bool introMovie = true;
    // Counts program runs from 0 to 4.
    uint32_t runCounter = 0;
    HvString mpGameName{"---"};
    HvString motd{"---"};
    static constexpr uint16_t kDefaultJoinPort = 2346;
    static constexpr uint16_t kDefaultAnnouncePort = 2347;
    uint16_t joinPort = kDefaultJoinPort;
    uint16_t announcePort = kDefaultAnnouncePort;
    bool behindFirewall = false;
    HvString preferredIP{""};
    bool remoteServerAccess = false;
    HvString remoteServerPassword{""};
    float gameSynchTimeout = 600.0f;
    int32_t charIndex = 0;
    int32_t kitIndex = 0;
    int32_t ipAddressCount = 0;
    HvString ipAddresses[kIPAddressCount];

private:
    bool ReadPasswordFile();
    bool WritePasswordFile() const;
};
