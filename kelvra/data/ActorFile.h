// ActorFile: one soldier (extension "atr", root "ActorFile"): the model and its
// detail levels, the face textures, the displayed name, the kit, four skill
// ratings, the armour level, six attachment models, the body scale and the
// voice. Type id 143.
//
// Rules:
// - "ModelName", "LOD2", "LOD3", "LOD4" set the model list's count to 1 to 4
//   (set, not raised) and store their text at that place.
// - Save writes "KitPath" and the attachments only when not empty.
// - Stream form: version, name, four strings, four ratings, the flag, the model
//   count and names, six attachments, the scale and the voice; the armour level
//   does not travel. A model count that the bytes left cannot hold, or a short
//   stream, refuses the stream (failbit, defaults restored).
// - LocalizeName replaces a name that begins with "@" by the string manager's
//   text for that key, once the string tables are loaded.
#pragma once

#include "foundation/HvArray.h"
#include "foundation/HvString.h"
#include "data/HvDataFile.h"

class ActorFile : public HvDataFile {
public:
    static constexpr uint16_t kTypeId = 143;
    static constexpr int32_t kModelPlaces = 4;

    ActorFile();
    ~ActorFile() override;
    static HvObject* Create();

    uint16_t GetTypeId() const override { return kTypeId; }
    void Read(std::istream& in) override;
    void Write(std::ostream& out) const override;
    bool LoadFromFile(int32_t fileIndex) override;
    bool SaveToFile(int32_t fileIndex) override;
    void Reset() override;
    uint32_t GetStreamSize() const override;
    void LocalizeName();
    // Every field, the name and the version (a record received from a peer).
    void CopyFrom(const ActorFile& other);

private:
    void ResetFields(uint32_t* unset);

public:
    HvString modelFace;
    HvString blinkFaceName;
    HvString actorName;
    HvString kitPath;
    HvArray<HvString> models{1};
    int32_t weapon = 1;
    int32_t stamina = 1;
    int32_t stealth = 1;
    int32_t leadership = 1;
    uint8_t flag = 0;
    int32_t armorLevel = 0;
    HvString leftThighAttachment;
    HvString rightThighAttachment;
    HvString spineLowAttachment;
    HvString spineMidAttachment;
    HvString headAttachment;
    HvString neckAttachment;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float scaleZ = 1.0f;
    int32_t voiceType = 1;
};
