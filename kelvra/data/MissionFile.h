// MissionFile: a mission (extension "mis", root "MissionFile"), type id 151.
// Only what the mission lists need is read yet: the version, through the
// common loading steps, from the part of the file before its "Engine" section
// (LoadHeader). The sections' own content is not kept.
#pragma once

#include "render/HvDataFile.h"

class MissionFile : public HvDataFile {
public:
    static constexpr uint16_t kTypeId = 151;
    static constexpr float kVersion = 2.0f;

    MissionFile();
    ~MissionFile() override;
    static HvObject* Create();

    uint16_t GetTypeId() const override { return kTypeId; }
    // Reads up to the first "Engine" element.
    bool LoadHeader(int32_t fileIndex);
    bool LoadFromFile(int32_t fileIndex) override;
    bool SaveToFile(int32_t fileIndex) override;
    void Reset() override;

private:
    bool LoadUpTo(int32_t fileIndex, const char* stopName);
};
