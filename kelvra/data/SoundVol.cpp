/*
 * Turns one sound set's XML file into a list of playing parameters. Load empties the record, walks
 * the root's children in file order and hands each "Entry" to ReadEntry with the next free place.
 * A false return leaves the record in its Reset state.
 */
#include "data/SoundVol.h"

#include "data/DataFileFields.h"
#include "data/HvXMLDataFile.h"
#include "foundation/HvLog.h"
#include "foundation/HvXMLDocument.h"
#include "foundation/HvXMLTag.h"

namespace {

constexpr const char* kSoundVolPrefix = "SoundVol: ";
constexpr const char* kSoundVolRoot = "SoundVolFile";

// The position is the set's index, so reordering the names changes which file an index gives.
const char* const kSetNames[SoundVol::kSoundSetCount] = {
    "effects.xml",        "m_voice_1.xml",   "m_voice_2.xml",  "f_voice_1.xml",  "english_voice.xml",
    "afrikaans_voice.xml", "arabic_voice.xml", "german_voice.xml", "tamsin_voice.xml", "corbin_voice.xml",
    "velda_voice.xml",    "music.xml",       "briefings.xml",  "training.xml"};

} // namespace

SoundVol::SoundVol() = default;

SoundVol::~SoundVol() = default;

void SoundVol::Reset()
{
    version = 1.0f;
    entries.SetSize(0);
}

const char* SoundVol::GetSoundSetFileName(int32_t index)
{
    return index >= 0 && index < kSoundSetCount ? kSetNames[index] : nullptr;
}

// The caller must have sized entries beyond index, as Load does. The number and set fields are not
// read from the file and stay 0.
void SoundVol::ReadEntry(const HvXMLTag& element, int32_t index)
{
    SoundVolEntry e;
    for (const auto& a : element.attributes) {
        if (a.key == "Filename") {
            HvString lower = a.value;
            lower.ToLower();
            e.fileName.SetPath(lower);
        } else if (a.key == "Intensity") e.intensity = TextToFloat(a.value);
        else if (a.key == "Volume") e.volume = TextToFloat(a.value);
        else if (a.key == "Length") e.length = TextToFloat(a.value);
        else if (a.key == "Min") e.minDistance = TextToFloat(a.value);
        else if (a.key == "Max") e.maxDistance = TextToFloat(a.value);
        else if (a.key == "Rolloff") e.rolloff = TextToFloat(a.value);
        else if (a.key == "Ambient") e.ambient = a.value == "1";
    }
    entries[index] = e;
}

bool SoundVol::Load(int32_t fileIndex)
{
    Reset();
    HvXMLDocument doc;
    HvXMLTag* root = LoadXMLDataFile(fileIndex, kSoundVolPrefix, kSoundVolRoot, doc);
    if (!root) return false;
    // Counts every child, not just "Entry" ones: a root with a version, a Count and three entries
    // has 5, so a Count of 5 passes and 6 is refused.
    const int32_t elements = root->GetChildCount();
    int32_t counter = 0;
    for (const HvXMLTag* c = root->firstChild; c; c = c->nextSibling) {
        if (c->name == "VersionNumber") {
            version = TextToFloat(c->text);
        } else if (c->name == "Count") {
            int32_t n = TextToInt(c->text);
            if (n < 0) n = 0;
            if (n > elements) {
                HvLog::Line(kSoundVolPrefix, "file ", DataFilePath(fileIndex), " has a Count larger than its elements");
                Reset();
                // Entries read before a bad Count are dropped too.
                return false;
            }
            entries.SetSize(n);
        } else if (c->name == "Entry") {
            ++counter;
            // With a Count of 2, the third "Entry" makes the list 3 long before it is written at
            // index 2.
            if (counter > entries.Count()) entries.SetSize(counter);
            ReadEntry(*c, counter - 1);
        }
    }
    return true;
}
