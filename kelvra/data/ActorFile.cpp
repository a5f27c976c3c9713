/*
 * Moves an actor record between its fields, an XML data file and a binary stream. Tables of
 * element names and member pointers let resetting, copying, loading and streaming walk the text
 * fields in one order, while the numbers and much of the XML output are listed by hand. Loading
 * resets the fields, fills them from the child elements and marks the record loaded only if the
 * read succeeded. The stream has no element names, so Write, Read and GetStreamSize must change
 * together. It leaves out the armour level, which the XML form carries.
 */
#include "data/ActorFile.h"

#include <istream>
#include <iterator>
#include <ostream>

#include "data/DataFileFields.h"
#include "data/HvXMLDataFile.h"
#include "foundation/HvStrMgr.h"
#include "foundation/HvStreamIO.h"
#include "foundation/HvWString.h"
#include "foundation/HvXMLDocument.h"
#include "foundation/HvXMLTag.h"

namespace {

constexpr const char* kActorFilePrefix = "ActorFile: ";
constexpr const char* kActorFileRoot = "ActorFile";
const char* const kModelElements[ActorFile::kModelPlaces] = {"ModelName", "LOD2", "LOD3", "LOD4"};

using Text = HvString ActorFile::*;
using Int = int32_t ActorFile::*;

struct TextElement {
    const char* name;
    Text field;
};
// Attachments in the order they are saved and streamed.
const TextElement kAttachments[] = {
    {"HeadAttachment", &ActorFile::headAttachment},
    {"NeckAttachment", &ActorFile::neckAttachment},
    {"LeftThighAttachment", &ActorFile::leftThighAttachment},
    {"RightThighAttachment", &ActorFile::rightThighAttachment},
    {"SpineLowAttachment", &ActorFile::spineLowAttachment},
    {"SpineMidAttachment", &ActorFile::spineMidAttachment},
};
// The order here is both the stream order and the order of the bits in `unset`. SaveToFile names
// these fields itself, so a new entry must be added there as well, and its capacity word to
// kFixedBytes.
const TextElement kTexts[] = {
    {"ModelFace", &ActorFile::modelFace},
    {"BlinkFaceName", &ActorFile::blinkFaceName},
    {"ActorName", &ActorFile::actorName},
    {"KitPath", &ActorFile::kitPath},
};
struct IntElement {
    const char* name;
    Int field;
};
// Serves loading and copying only; Write and Read list these numbers in their own order.
const IntElement kInts[] = {
    {"Weapon", &ActorFile::weapon},         {"Stamina", &ActorFile::stamina},
    {"Stealth", &ActorFile::stealth},       {"Leadership", &ActorFile::leadership},
    {"ArmorLevel", &ActorFile::armorLevel}, {"VoiceType", &ActorFile::voiceType},
};

// Fixed bytes of the stream form: version, eleven capacity words, four ratings,
// the flag, the model count, the scale and the voice.
constexpr uint32_t kFixedBytes = 4 + 11 * 4 + 16 + 1 + 4 + 12 + 4;

} // namespace

ActorFile::ActorFile() { version = 1.0f; }

ActorFile::~ActorFile() = default;

HvObject* ActorFile::Create() { return new ActorFile(); }

void ActorFile::Reset() { ResetFields(nullptr); }

// With unset, a text field without a buffer (a new record's) is left so and
// its bit set (kTexts first, then kAttachments): the load gives it "" only if
// the file does not set it, which ends in the same string as "" first and the
// file's text after, without a buffer made for nothing.
void ActorFile::ResetFields(uint32_t* unset)
{
    uint32_t bit = 1;
    // Both arrays decay to plain pointers in this list and lose their lengths, so the end is
    // chosen by comparing the pointer. The bits run on across the two: 1 to 8 for kTexts, 16 to
    // 512 for kAttachments.
    for (const TextElement* list : {kTexts, kAttachments})
        for (const TextElement* t = list, *end = list == kTexts ? std::end(kTexts) : std::end(kAttachments); t < end;
             ++t, bit <<= 1) {
            HvString& text = this->*(t->field);
            if (unset && text.IsNull()) *unset |= bit;
            else text = "";
        }
    models.SetSize(0);
    weapon = stamina = stealth = leadership = 1;
    flag = 0;
    armorLevel = 0;
    scaleX = scaleY = scaleZ = 1.0f;
    voiceType = 1;
    version = 1.0f;
}

void ActorFile::CopyFrom(const ActorFile& o)
{
    for (const TextElement& t : kTexts) this->*(t.field) = o.*(t.field);
    for (const TextElement& t : kAttachments) this->*(t.field) = o.*(t.field);
    for (const IntElement& i : kInts) this->*(i.field) = o.*(i.field);
    models = o.models;
    flag = o.flag;
    scaleX = o.scaleX;
    scaleY = o.scaleY;
    scaleZ = o.scaleZ;
    loaded = o.loaded;
    version = o.version;
    name = o.name;
}

bool ActorFile::LoadFromFile(int32_t fileIndex)
{
    uint32_t unset = 0;
    ResetFields(&unset);
    loaded = 0;
    const bool read = ReadXMLDataFile(fileIndex, kActorFilePrefix, kActorFileRoot, [&](const HvXMLTag& child) {
        const HvXMLTag* c = &child;
        bool taken = false;
        if (c->name == "VersionNumber") {
            version = TextToFloat(c->text);
            return;
        }
        if (c->name == "ScaleX") scaleX = TextToFloat(c->text), taken = true;
        else if (c->name == "ScaleY") scaleY = TextToFloat(c->text), taken = true;
        else if (c->name == "ScaleZ") scaleZ = TextToFloat(c->text), taken = true;
        for (int32_t m = 0; !taken && m < kModelPlaces; ++m) {
            if (c->name != kModelElements[m]) continue;
            // The size becomes this place plus one: ModelName gives 1, LOD2 gives 2. This relies
            // on the elements coming in rising order, as SaveToFile writes them.
            models.SetSize(m + 1);
            models[m] = c->text;
            taken = true;
        }
        uint32_t bit = 1;
        for (const TextElement& t : kTexts) {
            if (!taken && c->name == t.name) this->*(t.field) = c->text, taken = true, unset &= ~bit;
            // Shifts for every entry, matched or not, to stay in step with ResetFields. If all ten
            // texts start without a buffer, `unset` is 1023, and reading ActorName clears 4,
            // leaving 1019.
            bit <<= 1;
        }
        for (const TextElement& t : kAttachments) {
            if (!taken && c->name == t.name) this->*(t.field) = c->text, taken = true, unset &= ~bit;
            bit <<= 1;
        }
        for (const IntElement& i : kInts)
            if (!taken && c->name == i.name) this->*(i.field) = TextToInt(c->text), taken = true;
    });
    // Done before the result is checked, so that a failed read leaves no text without a buffer
    // either.
    uint32_t bit = 1;
    for (const TextElement* list : {kTexts, kAttachments})
        for (const TextElement* t = list, *end = list == kTexts ? std::end(kTexts) : std::end(kAttachments); t < end;
             ++t, bit <<= 1)
            if (unset & bit) this->*(t->field) = "";
    if (!read) return false;
    loaded = 1;
    return true;
}

bool ActorFile::SaveToFile(int32_t fileIndex)
{
    return WriteXMLDataFile(fileIndex, kActorFilePrefix, kActorFileRoot, [&](HvXMLTag& root) {
        AddF(root, "VersionNumber", version);
        AddInt(root, "ArmorLevel", armorLevel);
        AddText(root, "ActorName", actorName);
        AddText(root, "ModelFace", modelFace);
        AddText(root, "BlinkFaceName", blinkFaceName);
        if (kitPath.Length() > 0) AddText(root, "KitPath", kitPath);
        // Stops at kModelPlaces because there are no element names beyond it, while a record read
        // from a stream may hold more models.
        for (int32_t m = 0; m < models.Count() && m < kModelPlaces; ++m) AddText(root, kModelElements[m], models[m]);
        AddInt(root, "Weapon", weapon);
        AddInt(root, "Stamina", stamina);
        AddInt(root, "Stealth", stealth);
        AddInt(root, "Leadership", leadership);
        for (const TextElement& t : kAttachments)
            if ((this->*(t.field)).Length() > 0) AddText(root, t.name, this->*(t.field));
        AddF(root, "ScaleX", scaleX);
        AddF(root, "ScaleY", scaleY);
        AddF(root, "ScaleZ", scaleZ);
        AddInt(root, "VoiceType", voiceType);
    });
}

void ActorFile::Write(std::ostream& out) const
{
    HvDataFile::Write(out);
    for (const TextElement& t : kTexts) HvString::Write(out, this->*(t.field));
    WriteLE(out, weapon);
    WriteLE(out, stamina);
    WriteLE(out, stealth);
    WriteLE(out, leadership);
    WriteLE(out, flag);
    WriteLE(out, static_cast<uint32_t>(models.Count()));
    for (const HvString& m : models) HvString::Write(out, m);
    for (const TextElement& t : kAttachments) HvString::Write(out, this->*(t.field));
    WriteLE(out, scaleX);
    WriteLE(out, scaleY);
    WriteLE(out, scaleZ);
    WriteLE(out, voiceType);
}

void ActorFile::Read(std::istream& in)
{
    // The stream carries no armour level and Reset sets it to 0 on failure, so the old value is
    // kept here and put back at the end in both cases.
    const int32_t armour = armorLevel;
    HvDataFile::Read(in);
    for (const TextElement& t : kTexts) HvString::Read(in, this->*(t.field));
    ReadLE(in, weapon);
    ReadLE(in, stamina);
    ReadLE(in, stealth);
    ReadLE(in, leadership);
    ReadLE(in, flag);
    uint32_t k = 0;
    // Every model name takes at least its four-byte capacity word.
    if (ReadLE(in, k) && (!StreamCountFits(in, k, 4) || !models.SetSizeNoCopy(static_cast<int32_t>(k))))
        in.setstate(std::ios::failbit);
    // `in` is tested on each round, so a rejected count or a broken name ends the loop before
    // `models` is indexed again.
    for (uint32_t i = 0; in && i < k; ++i) HvString::Read(in, models[static_cast<int32_t>(i)]);
    for (const TextElement& t : kAttachments) HvString::Read(in, this->*(t.field));
    ReadLE(in, scaleX);
    ReadLE(in, scaleY);
    ReadLE(in, scaleZ);
    ReadLE(in, voiceType);
    // One check covers all the reads, since a failed stream stays failed. A partly read record
    // goes back to the defaults.
    if (!in) Reset();
    armorLevel = armour;
}

uint32_t ActorFile::GetStreamSize() const
{
    // The eleven capacity words in kFixedBytes belong to `name`, the four texts and the six
    // attachments, so only their capacities are added. Models vary in number, so each is counted
    // by StreamSizeOf.
    uint32_t size = kFixedBytes + name.Capacity();
    for (const TextElement& t : kTexts) size += (this->*(t.field)).Capacity();
    for (const TextElement& t : kAttachments) size += (this->*(t.field)).Capacity();
    for (const HvString& m : models) size += StreamSizeOf(m);
    return size;
}

void ActorFile::LocalizeName()
{
    // A leading "@" marks a string key, and the whole text, "@" included, is looked up. Other
    // names stay as they are.
    if (!actorName.StartsWith("@")) return;
    HvStrMgr* strings = HvStrMgr::Get();
    // Without string tables the key stays in place, so a later call can still replace it.
    if (!strings || strings->GetTableCount() == 0) return;
    actorName = strings->GetTextByKey(actorName.CStr()).ToHvString();
}
