// MissionFile: a mission (extension "mis", root "MissionFile"), type id 151:
// what the lobby and mission screens show about it, its weather, fog and
// briefing texts, the outfits that may be chosen, and two owned sub-records:
// the SetupFile of everything placed in it and the MissionScriptBlock.
//
// Rules:
// - Three read depths: LoadHeader stops at the first "Engine" (level 2),
//   LoadEngine at the first "Editor" (level 3), LoadFromFile reads all (level 4).
//   Every reader resets first; a failed read leaves the defaults and level 0.
// - Booleans are true exactly for the text "1".
// - Saving recomputes the four mode flags from the zones, writes no "Lobby"
//   section, and writes "Weather" only while rain or snow is on.
// - The byte form carries a text only when its text id is -1; weather, wind,
//   rain, snow, fog and outfits do not travel. The setup and the objectives
//   follow only for load level 3 or more. A short or implausible stream sets
//   failbit and keeps what was read.
#pragma once

#include <cstdint>
#include <memory>

#include "data/MissionScriptBlock.h"
#include "data/SetupFile.h"
#include "foundation/HvArray.h"
#include "foundation/HvFileName.h"
#include "foundation/HvString.h"
#include "data/HvDataFile.h"

class HvXMLTag;

class MissionFile : public HvDataFile {
public:
    static constexpr uint16_t kTypeId = 151;
    static constexpr float kVersion = 2.0f;

    MissionFile();
    ~MissionFile() override;
    // Deep copy of every field and of both sub-records' content.
    MissionFile& operator=(const MissionFile& other);
    MissionFile(const MissionFile&) = delete;
    static HvObject* Create();

    uint16_t GetTypeId() const override { return kTypeId; }
    void Read(std::istream& in) override;
    void Write(std::ostream& out) const override;
    uint32_t GetStreamSize() const override;
    bool LoadHeader(int32_t fileIndex);
    bool LoadEngine(int32_t fileIndex);
    bool LoadFromFile(int32_t fileIndex) override;
    // Reads only the "Editor" section: the setup's notes and the script block
    // are replaced, everything else stays. A failed read leaves both empty.
    bool LoadEditorSection(int32_t fileIndex);
    bool SaveToFile(int32_t fileIndex) override;
    void Reset() override;

    SetupFile& GetSetup() { return *setup; }
    const SetupFile& GetSetup() const { return *setup; }
    MissionScriptBlock& GetScriptBlock() { return *script; }

    int32_t loadLevel = 0;
    HvFileName environmentFile;
    HvFileName mapShotsFile;
    HvString mapName{"Custom Map"};
    int32_t mapNameId = -1;
    uint8_t gameTypes = 0;
    float spot = 90.0f;
    uint8_t rain = 0;
    uint8_t snow = 0;
    float weather = 0.5f;
    float wind = 0.5f;
    uint8_t fogOverride = 0;
    float fogNear = 80.0f;
    float fogFar = 100.0f;
    int32_t fogRed = 170;
    int32_t fogGreen = 170;
    int32_t fogBlue = 170;
    uint8_t points = 0;
    uint8_t bases = 0;
    uint8_t centralArea = 0;
    uint8_t recon = 0;
    uint8_t singlePlayer = 0;
    uint8_t coop = 0;
    uint8_t solo = 0;
    uint8_t team = 0;
    uint8_t requiresUnlocking = 0;
    HvString missionName{"Custom Mission"};
    int32_t missionNameId = -1;
    HvString locationText;
    int32_t locationId = -1;
    HvString dateText;
    int32_t dateId = -1;
    HvString timeText;
    int32_t timeId = -1;
    HvString briefingText;
    int32_t briefingId = -1;
    int32_t weatherIndex = 0;
    HvArray<HvFileName> availableOutfits{10};

private:
    bool LoadUpTo(int32_t fileIndex, const char* stopName, int32_t level);
    void ReadShell(const HvXMLTag& shell);
    void ReadLobby(const HvXMLTag& lobby);
    void ReadEngine(const HvXMLTag& engine);
    void ReadEditor(const HvXMLTag& editor);
    void RecomputeModeFlags();
    bool ReadBody(std::istream& in);

    std::unique_ptr<SetupFile> setup;
    std::unique_ptr<MissionScriptBlock> script;
};
