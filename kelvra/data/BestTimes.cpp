/*
 * Keeps a map from mission file name to its record and moves it to and from an XML document.
 * Loading empties the map before rebuilding it, so a file that cannot be opened leaves it empty.
 * Nothing here saves by itself: a recorded time reaches the disk only through a later SaveToFile.
 */
#include "data/BestTimes.h"

#include <string>

#include "core/Text.h"
#include "data/HvXMLDataFile.h"
#include "foundation/HvXMLDocument.h"
#include "foundation/HvXMLTag.h"

namespace {

constexpr const char* kBestTimesPrefix = "BestTimes: ";
constexpr const char* kBestTimesRoot = "BestTimes";

HvString AttributeOr(const HvXMLTag& tag, const char* name)
{
    // A missing attribute reads as an empty string, so a Mission element that lacks some
    // attributes still gives a record; one without a time gets 0, as atof gives for empty text.
    const HvString* v = tag.FindAttribute(name);
    return v ? *v : HvString("");
}

} // namespace

BestTimes::BestTimes() = default;

BestTimes::~BestTimes() = default;

void BestTimes::Reset() { times_.Clear(); }

bool BestTimes::LoadFromFile(int32_t fileIndex)
{
    Reset();
    HvXMLDocument doc;
    HvXMLTag* root = LoadXMLDataFile(fileIndex, kBestTimesPrefix, kBestTimesRoot, doc, nullptr, "Could not open file ",
                                     kMaxPlayerListBytes);
    if (!root) return false;
    for (HvXMLTag* c = root->firstChild; c; c = c->nextSibling) {
        if (c->name != "Mission") continue;
        BestTimeRecord r;
        r.filename = AttributeOr(*c, "filename");
        r.player = AttributeOr(*c, "player");
        r.time = static_cast<float>(core::ParseDouble(AttributeOr(*c, "time").CStr()));
        times_.Insert(r.filename, r); // an existing key keeps its first record
    }
    return true;
}

bool BestTimes::SaveToFile(int32_t fileIndex)
{
    HvXMLDocument doc(kBestTimesRoot);
    for (auto* n = times_.Begin(); n; n = times_.Next(n)) {
        const BestTimeRecord& r = n->pair.value;
        HvXMLTag* tag = HvXMLTag::Create("Mission");
        tag->AddAttribute("filename", r.filename.CStr());
        tag->AddAttribute("player", r.player.CStr());
        tag->AddAttribute("time", core::FormatC("%f", static_cast<double>(r.time)).c_str());
        doc.GetRoot()->AddChild(tag);
    }
    return SaveXMLDataFile(fileIndex, kBestTimesPrefix, doc);
}

bool BestTimes::FindTime(const HvString& mission, BestTimeRecord& out) const
{
    const BestTimeRecord* r = times_.Get(mission);
    if (!r) return false;
    out = *r;
    return true;
}

void BestTimes::RecordTime(const HvString& mission, const HvString& player, float time)
{
    if (BestTimeRecord* r = times_.Get(mission)) {
        r->player = player;
        r->time = time;
        return;
    }
    // The mission name is both key and filename. LoadFromFile keys by the filename attribute, so
    // the record comes back under the same key after a save and a load.
    times_.Insert(mission, BestTimeRecord{mission, player, time});
}
