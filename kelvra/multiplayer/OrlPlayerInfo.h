// OrlPlayerInfo: the game's player record (class id 162): the engine's index
// and name, then the player's team numbers, kit and actor files, observer,
// ready and eligible flags and votes. The network manager keeps one per player
// slot, the state manager the local player's.
//
// Stream form after the engine part: the version text kVersionText, three i32
// team numbers, u8 assigned, kit and actor file names (string form), i32
// platoon-leader vote (the byte widened with its sign), u8 observer, u8 ready,
// u8 eligible, i32 vote; little-endian. A record of another version keeps its
// fields (with a log line); a short stream sets the failbit and changes none
// of this record's own fields.
#pragma once

#include <cstdint>

#include "foundation/HvFileName.h"
#include "framework/HvPlayerInfo.h"

class OrlPlayerInfo : public HvPlayerInfo {
public:
    static constexpr uint16_t kTypeId = 162;
    static constexpr const char* kVersionText = "OrlPlayerInfo Development: 1.5";
    static constexpr const char* kResetKitFile = "multi_01.kit";
    static constexpr const char* kDefaultActorFile = "mp_plt1_male.atr";
    // The vote of a vote to kick.
    static constexpr int32_t kVoteKick = 0;
    static constexpr int32_t kVoteKeep = 1;
    static constexpr int32_t kVoteNone = 2;

    static HvObject* Create() { return new OrlPlayerInfo(); }
    static OrlPlayerInfo* CreateReset();

    uint16_t GetTypeId() const override { return kTypeId; }
    void Read(std::istream& in) override;
    void Write(std::ostream& out) const override;
    void Reset() override;
    // Copies the engine part and, from another game record, every field.
    void Assign(const HvPlayerInfo& other) override;
    void CopyFrom(const OrlPlayerInfo& other) { Assign(other); }

    // True when all three team numbers are set.
    bool HasTeams() const { return teams[0] != 0 && teams[1] != 0 && teams[2] != 0; }

    int32_t teams[3] = {0, 0, 0};
    uint8_t assigned = 0;
    uint8_t observer = 0;
    int8_t platoonLeaderVote = -1;
    uint8_t ready = 0;
    HvFileName kitFile{""};
    HvFileName actorFile{kDefaultActorFile};
    uint8_t eligible = 0;
    int32_t vote = kVoteNone;
};
