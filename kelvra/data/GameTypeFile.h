// GameTypeFile: one kind of game a mission can be played as (extension "gtf",
// root "GameTypeFile"): display name and comment as texts or text ids, lobby
// configuration, the single player's team size, insertion, four feature flags
// and a script block of its own. Type id 165.
//
// Rules:
// - Feature flags are true exactly for the text "1".
// - Children the record does not know go to its script block.
// - hasDependencies is set after a load: any dependency entry but doors.
// - Save writes "NameId"/"CommentId" only when not -1 and
//   "MaxNumberSinglePlayerMembers" only when not 0.
// - Stream form: version, name, Name, NameId, Comment, CommentId, LobbyCfg,
//   MaxNumberSinglePlayerMembers and five flag bytes; Insertion and the script
//   block do not travel. A short stream restores the defaults.
#pragma once

#include <memory>

#include "data/MissionScriptBlock.h"
#include "foundation/HvString.h"
#include "data/HvDataFile.h"

class GameTypeFile : public HvDataFile {
public:
    static constexpr uint16_t kTypeId = 165;

    GameTypeFile();
    ~GameTypeFile() override;
    static HvObject* Create();

    uint16_t GetTypeId() const override { return kTypeId; }
    void Read(std::istream& in) override;
    void Write(std::ostream& out) const override;
    bool LoadFromFile(int32_t fileIndex) override;
    bool SaveToFile(int32_t fileIndex) override;
    void Reset() override;
    uint32_t GetStreamSize() const override;
    // The streamed fields, the name and the version (a record received from a peer).
    void CopyFrom(const GameTypeFile& other);

    HvString nameText;
    int32_t nameId = -1;
    HvString comment;
    int32_t commentId = -1;
    int32_t lobbyCfg = 1;
    int32_t maxNumberSinglePlayerMembers = 3;
    int32_t insertion = 0;
    uint8_t points = 0;
    uint8_t bases = 0;
    uint8_t centralArea = 0;
    uint8_t recon = 0;
    uint8_t hasDependencies = 0;
    std::unique_ptr<MissionScriptBlock> scriptBlock;

private:
    // The defaults of the fields the stream form carries.
    void ResetStreamed();
};
