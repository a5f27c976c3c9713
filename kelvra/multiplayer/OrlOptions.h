// OrlOptions (the player options record, OrlPlayerOptions): the game's
// options, the engine's HvOptions plus the game's controls, reticle colours,
// gameplay switches, graphics details and multiplayer settings.
//
// Made (and loaded) by the game's state manager. Written in this order:
// - top level: MouseRadiansPerPixel, UseMouseInput, the three move
//   thresholds, MouseLookReverseY, DefaultKeyMappingFilename, Gameplay (its
//   ten switches and words), ShellBackgroundIndex, the six reticle colour
//   components, then the engine's elements;
// - Graphics: the engine's items, then the game's details (shadows, bullet
//   holes, gamma, mip-mapping, dead bodies, vertex weighting, particles, the
//   four texture details, Z-buffer bits, the two model details);
// - Multiplayer: the 10 ChatMsg entries (attributes "text" and "team"), then
//   MPGameName, MOTD, JoinPort, AnnouncePort, BehindFirewall, PreferredIP,
//   RemoteServerAccess, RemoteServerPasswd, GameSynchTimeout, CharIndex,
//   KitIndex and the 12 IPAddress entries (empty ones included).
// Reading: switches are true only for "TRUE"; words must match exactly (a
// word not in its list changes nothing); gamma stays within 0.1-0.9, the LOD
// bias within -10-0, a texture detail outside 0-2 reads 2, Z-buffer bits are
// limited to 16-32 and anything but 16, 24 or 32 reads 16; a ChatMsg beyond
// the tenth and an IPAddress beyond the twelfth are dropped. Each load starts
// both lists from their first entry.
// The graphics details start from a preset for the machine: fast at 800 MHz,
// very fast at 1000 MHz, large memory above 200 MiB.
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
#include "foundation/HvWString.h"
#include "framework/HvOptions.h"

class OrlOptions : public HvOptions {
public:
    static constexpr int kChatMessageCount = 10;
    // The three-valued fields' word lists, indexed 0 to 2.
    static constexpr const char* kDetailWords[3] = {"LOW", "MEDIUM", "HIGH"};
    static constexpr const char* kRateOfFireWords[3] = {"SINGLE", "BURST", "FULL AUTO"};
    static constexpr const char* kIFFWords[3] = {"OFF", "RETICULE", "NAMES"};
    static constexpr const char* kAutoTargetWords[3] = {"NONE", "SNAP", "FULL"};
    struct ChatMessage {
        HvWString text;
        uint8_t team = 0;
    };
    static constexpr const char* kRemotePasswordFile = "remote_server_passwd";
    static constexpr const char* kRemotePasswordMarker = "[per-user file]";
    static constexpr int kIPAddressCount = 12;

    explicit OrlOptions(const HvGameDirectories* directories = nullptr);

    bool Load() override;
    bool Save() override;
    void ReadElement(const HvXMLTag& tag) override;
    void WriteElements(HvXMLWriter& out) override;
    void ReadGraphicsItem(const HvXMLTag& tag, const HvString& name) override;
    void WriteGraphicsItems(HvXMLWriter& out) override;
    void ReadMultiplayerItem(const HvXMLTag& tag, const HvString& name) override;
    void WriteMultiplayerItems(HvXMLWriter& out) override;

    // The graphics preset of a machine (processor clock, physical memory).
    void ApplyHardwarePreset(uint32_t mhz, uint64_t physicalBytes);

    // The host path of the per-user password file.
    static std::string RemotePasswordPath();

    // The player's key-binding file in the save folder (the default key-mapping
    // file); empty: none.
    HvFileName keyFileName{"defPlayr.keys"};
    // The statistics display (per-manager frame timings).
    bool gameCounters = false;
    // "ShowIntro" of Gameplay.
    bool introMovie = true;

    // The engine part's ShowFrameRate as the last successful load left it.
    uint8_t loadedFrameRate = 0;
    float gamma = 0.5f;
    uint8_t defaultMipMapping = 0;
    float mipMapLodBias = -0.5f;
    int32_t uiTextureDetail = 2;
    int32_t levelTextureDetail = 0;
    int32_t characterTextureDetail = 0;
    int32_t effectTextureDetail = 0;
    int32_t zBufferBits = 16;
    int32_t humanShadowDetail = 0;
    int32_t vehicleShadowDetail = 0;
    int32_t bulletHoleMax = 50;
    int32_t particleDetail = 0;
    uint8_t showDeadBodies = 1;
    uint8_t charVertexWeight = 0;
    int32_t treeModelDetail = 0;
    int32_t characterModelDetail = 0;
    float mouseRadiansPerPixel = 0.008727f;
    uint8_t useMouseInput = 1;
    int32_t moveShuffleThreshold = 10;
    int32_t moveNormalThreshold = 30;
    int32_t moveFastThreshold = 100;
    uint8_t mouseLookReverseY = 0;
    uint8_t threatIndicatorEnabled = 1;
    uint8_t heartbeatAlwaysOn = 1;
    int32_t iffType = 1;
    uint8_t recordGame = 0;
    int32_t initialRateOfFire = 0;
    uint8_t alwaysRun = 0;
    uint8_t autoReloadOn = 1;
    uint8_t useDefaultPlan = 1;
    int32_t autoTarget = 0;
    int32_t shellBackgroundIndex = 0;
    int32_t reticleColor[3] = {255, 214, 17};
    int32_t reticleIFFColor[3] = {160, 200, 255};
    int32_t chatMessageCount = 0;
    ChatMessage chatMessages[kChatMessageCount];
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
    // The largest soldier or kit index the options file may hold.
    static constexpr int32_t kMaxChoiceIndex = 1023;
    int32_t ipAddressCount = 0;
    HvString ipAddresses[kIPAddressCount];

private:
    void ReadGameplayItem(const HvXMLTag& tag);
    bool ReadPasswordFile();
    bool WritePasswordFile() const;
};

// The name the game's Parts give the player options record.
using OrlPlayerOptions = OrlOptions;
