// SoundVol: one sound set's file (root "SoundVolFile"): the playing parameters
// of each sound. There are fourteen sets, each with a fixed file name under
// "\Data\Sound"; the data manager copies the entries into its sound table and
// drops the record. A plain record: no stream form, no reference count.
//
// Rules:
// - "Count" sizes the entry list (negative is 0); each "Entry" fills the next
//   place, growing the list past the count when needed. A count larger than the
//   file's elements refuses the file with a log line naming it.
// - Each "Entry" starts from the defaults; "Filename" is lower-cased; "Ambient"
//   is true only for "1".
#pragma once

#include <cstdint>

#include "foundation/HvArray.h"
#include "foundation/HvFileName.h"

class HvXMLTag;

struct SoundVolEntry {
    HvFileName fileName;
    float intensity = 100.0f;
    float volume = 1.0f;
    float length = 0.0f;
    float minDistance = 1.0f;
    float maxDistance = 2000.0f;
    float rolloff = 2000.0f;
    uint8_t ambient = 0;
    uint32_t soundNumber = 0;
    uint32_t soundSet = 0;
};

class SoundVol {
public:
    static constexpr int32_t kSoundSetCount = 14;

    SoundVol();
    ~SoundVol();

    void Reset();
    bool Load(int32_t fileIndex);
    // The file name of set 0 to 13, else null.
    static const char* GetSoundSetFileName(int32_t index);
    void ReadEntry(const HvXMLTag& element, int32_t index);

    float version = 1.0f;
    HvArray<SoundVolEntry> entries{1};
};
