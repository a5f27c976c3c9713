// HandHeldItemFile: one kind of hand-held equipment (extension "itm", root
// "HandHeldItemFile"): name texts, the item's model and simulation model, its
// weight, its item type and its explosion. Type id 142; the data manager gives
// each record a catalogue id.
//
// Rules:
// - Current version 1.1, saved "%f" from the record's version.
// - Children the record does not know go to its explosion data; "IconNdx" is
//   read but never saved.
// - A combat coefficient index outside 0 to 3 refuses the file.
// - Stream form: version, name, four strings, weight, icon index, item type,
//   then the 150 bytes of the explosion data. A short stream restores the
//   defaults.
#pragma once

#include "data/ExplosionData.h"
#include "foundation/HvFileName.h"
#include "foundation/HvString.h"
#include "data/HvDataFile.h"

class HvXMLTag;

class HandHeldItemFile : public HvDataFile {
public:
    static constexpr uint16_t kTypeId = 142;
    static constexpr float kVersion = 1.1f;

    HandHeldItemFile();
    ~HandHeldItemFile() override;
    static HvObject* Create();

    uint16_t GetTypeId() const override { return kTypeId; }
    void Read(std::istream& in) override;
    void Write(std::ostream& out) const override;
    bool LoadFromFile(int32_t fileIndex) override;
    bool SaveToFile(int32_t fileIndex) override;
    void Reset() override;
    uint32_t GetStreamSize() const override;
    void WriteElements(HvXMLTag& root) const;
    void CopyFrom(const HandHeldItemFile& other);

    HvString nameToken;
    HvString descriptionToken;
    HvFileName modelFileName;
    HvFileName simModelFileName;
    float weight = 0.0f;
    int32_t iconIndex = -1;
    int32_t itemType = 0;
    ExplosionData explosion;
};
