// CombatModelFile: the combat tuning numbers of "CmbtModl.xml" (root
// "CombatModelFile"): ballistic damage factors by body zone, four armoured chest
// factors, kill-chance factors, and skill, delay and aim adjustments by
// difficulty and side. The data manager owns one and peers compare it in its
// stream form (type id 150).
//
// Rules:
// - Current version 1.1 (constructor and Reset); Save writes the loaded version.
// - Elements in any order; a repeated element overwrites; other names ignored.
// - Floats are saved "%f", the four skill adjustments "%d".
// - Stream form: version, name, then 22 four-byte values in a fixed order;
//   GetStreamSize is name capacity + 96. A short stream restores the defaults.
#pragma once

#include "data/HvDataFile.h"

class CombatModelFile : public HvDataFile {
public:
    static constexpr uint16_t kTypeId = 150;
    static constexpr float kVersion = 1.1f;

    CombatModelFile();
    ~CombatModelFile() override;
    static HvObject* Create();

    uint16_t GetTypeId() const override { return kTypeId; }
    void Read(std::istream& in) override;
    void Write(std::ostream& out) const override;
    bool LoadFromFile(int32_t fileIndex) override;
    bool SaveToFile(int32_t fileIndex) override;
    void Reset() override;
    uint32_t GetStreamSize() const override { return name.Capacity() + 96; }
    // Copies every field and the name (a record received from a peer).
    void CopyFrom(const CombatModelFile& other);

    float ballisticArmoredChestFactor[4] = {};
    float ballisticHeadFactor = 0.0f;
    float ballisticChestFactor = 0.0f;
    float ballisticAbdomenFactor = 0.0f;
    float ballisticUpperArmFactor = 0.0f;
    float ballisticLowerArmFactor = 0.0f;
    float ballisticUpperLegFactor = 0.0f;
    float ballisticLowerLegFactor = 0.0f;
    float arcadeModeKillChanceFactor = 0.5f;
    float recruitFriendlyKillChanceFactor = 0.5f;
    int32_t recruitFriendlySkillAdjustment = 2;
    int32_t recruitEnemySkillAdjustment = -2;
    int32_t eliteFriendlySkillAdjustment = -2;
    int32_t eliteEnemySkillAdjustment = 2;
    float recruitEnemyDelayFactor = 1.0f;
    float veteranEnemyDelayFactor = 1.0f;
    float eliteEnemyDelayFactor = 1.0f;
    float recruitEnemyAimFactor = 1.25f;
    float eliteEnemyAimFactor = 0.75f;
};
