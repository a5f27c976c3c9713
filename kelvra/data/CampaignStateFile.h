// CampaignStateFile: a single-player campaign's progress (binary, extension
// "csf"): title, definition file, difficulty and restrictions, the mission
// reached, a team of three soldiers per mission played with their skills,
// awards and record, and an 8-byte header carrying the campaign's own copy of
// five player options.
//
// Rules:
// - The header, when written, is the file's first 8 bytes; SaveHeader rewrites
//   exactly those in one write at offset 0.
// - Load, Save and SaveHeader answer false, with a log line, when the file
//   cannot be opened, read or written. Save writes beside the file and renames
//   over it, so the previous file stays until the new one is whole.
// - A soldier's actor file must be a plain name (no separator, drive or
//   ".."); another refuses the record.
// - A soldier whose actor file cannot be found refuses the whole record (the
//   rest of it would be read out of step); one whose file exists but does not
//   load keeps its slot and skills, with a log line.
// - Negative team and name counts read as 0; counts the bytes left cannot hold
//   refuse the record.
// - The restriction flags start false; Reset leaves them and the current team.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "foundation/HvArray.h"
#include "foundation/HvFileName.h"
#include "foundation/HvString.h"
#include "foundation/HvWString.h"
#include "data/HvDataFile.h"

class ActorFile;

// A soldier of a campaign team (the campaign screens' record; its stream form
// and its actor file's loading live here).
struct PersistentActor {
    PersistentActor() = default;
    PersistentActor(const PersistentActor& other);
    PersistentActor& operator=(const PersistentActor& other);
    ~PersistentActor();
    // Hands the actor record back and clears every field: skills -1, the
    // file, status, loaded flag, awards and counters empty.
    void Reset();
    // Reads the actor file (a resolved path) into the record, made when there
    // is none; its name becomes the path and the slot's file its name after
    // the last backslash, and with takeValues the skills are the record's.
    // False, with the log line "PersistentActor::LoadActor: Could not load
    // actor file <file>", when it does not load (the record stays).
    bool LoadActor(const HvFileName& file, bool takeValues);
    // Hands the actor record back; the fields stay.
    void ReleaseActor();

    ActorFile* actor = nullptr; // owned; made and released through the data manager
    int32_t weapon = -1;
    int32_t stamina = -1;
    int32_t stealth = -1;
    int32_t leadership = -1;
    HvFileName fileName;
    int32_t recordValue1 = 0;
    uint8_t present = 0;
    int32_t awardLevels[9] = {};
    uint8_t recordBytes[22] = {};
    int32_t recordValue2 = 0;
    int32_t shotsFired = 0;
    int32_t kills = 0;
    int32_t hits = 0;
    int32_t missionsPlayed = 0;
    int32_t accurateMissions = 0;
};

struct CampaignTeam {
    static constexpr int32_t kMembers = 3;

    // False when the stream is short or a soldier's actor file is missing.
    bool ReadBin(std::istream& in);
    void WriteBin(std::ostream& out) const;

    PersistentActor members[kMembers];
    HvArray<HvFileName> usedActors{1};
    HvString teamName;
};

class CampaignStateFile : public HvDataFile {
public:
    static constexpr float kVersion = 1.2f;
    static constexpr uint32_t kHeaderSize = 8;

    CampaignStateFile();
    ~CampaignStateFile() override;

    // Binary file operations on a finder index.
    bool LoadFromFile(int32_t fileIndex) override;
    bool SaveToFile(int32_t fileIndex) override;
    bool SaveHeader(int32_t fileIndex);
    void Reset() override { Reset(true); }
    void Reset(bool withHeader);

    bool ReadBin(std::istream& in, bool withHeader);
    void WriteBin(std::ostream& out, bool withHeader) const;
    bool ReadHeader(std::istream& in);
    void WriteHeader(std::ostream& out) const;
    // A path under another installation's "\mods\" folder moves under ours.
    void RebaseModPath();

    int32_t difficulty = 0;
    uint8_t noSaves = 0;
    uint8_t noCasualties = 0;
    uint8_t noSupportTeams = 0;
    int32_t missionIndex = 0;
    // The largest mission index a file may hold (the game's mission table
    // counts in 16 bits); ReadBin refuses an index past it or below -1.
    static constexpr int32_t kMaxMissionIndex = 65534;
    int32_t highestMission = -1;
    HvWString title;
    CampaignTeam currentTeam;
    HvArray<CampaignTeam> teams{1};
    HvFileName campaignPath;
    uint8_t autoReloadOn = 1;
    uint8_t useDefaultPlan = 1;
    uint8_t threatIndicatorEnabled = 1;
    uint8_t heartbeatAlwaysOn = 1;
    int32_t autoTarget = 2;
};
