// HvOptions: the player's settings for display, sound and the player name, kept
// in "options.xml" (root "OptionsFile") in the game folder.
//
// Rules:
// - Booleans are written "TRUE"/"FALSE" and read as true only for the exact text
//   "TRUE". Numbers are written and read in the C locale whatever the process
//   locale; a number that does not parse reads as 0, as the C library would.
// - Load keeps every field it does not find; a missing file is not an error (the
//   defaults stay, one log line). A file that cannot be opened or parsed, has
//   the wrong root or is over kMaxFileSize gives false and one log line naming
//   the file and the reason, and is renamed to "<name>.damaged" so that the next
//   Save does not replace it with the defaults.
// - Save writes XBoxMode, Graphics, Sound, Multiplayer and PlayerName in that
//   order, whatever order the file read had, to "<name>.tmp", then renames it
//   over the file: a save cut short leaves the old file.
// - The player name keeps at most 15 characters (a longer one is logged).
// The game's subclass adds the multiplayer items through the two Multiplayer
// hooks. Owned by the game-state manager.
#pragma once

#include <cstdint>
#include <string>

#include "com/Com.h"
#include "foundation/HvFileName.h"
#include "foundation/HvString.h"

class HvGameDirectories;
class HvXMLTag;
class HvXMLWriter;

class HvOptions {
public:
    static constexpr uint32_t kMaxPlayerName = 15;
    // An options file is a few kilobytes; a bigger one is not read.
    static constexpr uint64_t kMaxFileSize = 1024 * 1024;
    // Room taken at once for the text of a save (the game's file has some
    // 4.5 KB).
    static constexpr size_t kSaveReserve = 8192;

    // Save writes into the root folder of the directories; without them, to
    // fileName as it stands.
    explicit HvOptions(const HvGameDirectories* directories = nullptr);
    virtual ~HvOptions();

    virtual bool Load();
    virtual bool Save();
    // The bytes Save writes.
    void WriteDocument(std::string& text);
    virtual void ReadElement(const HvXMLTag& tag);
    virtual void WriteElements(HvXMLWriter& out);
    virtual void ReadGraphicsItem(const HvXMLTag& tag, const HvString& name);
    virtual void WriteGraphicsItems(HvXMLWriter& out);
    virtual void ReadSoundItem(const HvXMLTag& tag, const HvString& name);
    virtual void WriteSoundItems(HvXMLWriter& out);
    virtual void ReadMultiplayerItem(const HvXMLTag& tag, const HvString& name);
    virtual void WriteMultiplayerItems(HvXMLWriter& out);

    void SetPlayerName(const HvString& name);

    HvFileName fileName{"options.xml"};
    bool xboxMode = false;
    bool fullScreen = true;
    uint16_t width = 640;
    uint16_t height = 480;
    uint16_t bitDepth = 16;
    bool showFrameRate = false;
    bool frameRateShown = false;
    bool statsShown = false;
    bool compressTextures = true;
    bool usePrimaryDisplay = false;
    bool useDisplayDeviceGuid = false;
    GUID displayDeviceGuid{};
    bool masterSwitch = true;
    bool effectsSwitch = true;
    bool musicSwitch = true;
    bool voiceSwitch = true;
    bool alternateCache = false;
    bool useEAX = true;
    bool soundInSoftware = false;
    float masterVolume = 1.0f;
    float effectsVolume = 1.0f;
    float musicVolume = 1.0f;
    float voiceVolume = 1.0f;
    HvString playerName{"defPlayr"};

protected:
    const HvGameDirectories* directories_;
};
