// ProjectileFile: one kind of projectile (extension "prj", root
// "ProjectileFile"): a thrown item or the round of a launcher, with its
// explosion. Type id 144; the data manager gives each record a catalogue id.
//
// Rules:
// - Current version 2.1, saved "%g" from the record's version.
// - Children the record does not know go to its explosion data; "IconNdx" is
//   tried last and is never saved.
// - "DetonateOnImpact" is true when its text reads as a non-zero integer.
// - A combat coefficient index outside 0 to 3 refuses the file.
// - Stream form: version, name, type, three strings, the numbers, the flag, the
//   icon index, then the 150 bytes of the explosion data. A short stream restores
//   the defaults.
#pragma once

#include "data/ExplosionData.h"
#include "foundation/HvFileName.h"
#include "foundation/HvString.h"
#include "data/HvDataFile.h"

class HvXMLTag;

class ProjectileFile : public HvDataFile {
public:
    static constexpr uint16_t kTypeId = 144;
    static constexpr float kVersion = 2.1f;

    ProjectileFile();
    ~ProjectileFile() override;
    static HvObject* Create();

    uint16_t GetTypeId() const override { return kTypeId; }
    void Read(std::istream& in) override;
    void Write(std::ostream& out) const override;
    bool LoadFromFile(int32_t fileIndex) override;
    bool SaveToFile(int32_t fileIndex) override;
    void Reset() override;
    uint32_t GetStreamSize() const override;
    void WriteElements(HvXMLTag& root) const;
    void CopyFrom(const ProjectileFile& other);

    int32_t type = 0;
    HvString nameToken;
    HvString descriptionToken;
    HvFileName modelFileName;
    float weight = 0.0f;
    float airResistanceConstant = 0.0f;
    float delayTime = 0.0f;
    uint8_t detonateOnImpact = 0;
    float initialVelocity = 20.0f;
    int32_t iconIndex = -1;
    ExplosionData explosion;
};
