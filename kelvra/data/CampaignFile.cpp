/*
 * Holds an ordered list of missions with their intel entries and converts it to and from two
 * forms, an XML document on disk and a compact binary stream. Both readers empty the list first
 * and build each mission in a local variable, adding it only after its entries. The binary form
 * has no field tags, so Write and Read must handle the same fields in the same order.
 */
#include "data/CampaignFile.h"

#include <istream>
#include <ostream>

#include "data/HvXMLDataFile.h"
#include "foundation/HvXMLDocument.h"
#include "foundation/HvXMLTag.h"
#include "foundation/HvStreamIO.h"

namespace {

constexpr const char* kCampaignFilePrefix = "CampaignFile: ";
constexpr const char* kCampaignFileRoot = "Campaign";

HvString CampaignAttribute(const HvXMLTag& tag, const char* name)
{
    // A missing attribute becomes an empty string, so an incomplete IntelEntry still takes its
    // place in the list.
    const HvString* v = tag.FindAttribute(name);
    return v ? *v : HvString("");
}

HvFileName CampaignFileName(const HvString& text)
{
    HvFileName f;
    f.SetPath(text);
    return f;
}

// Every record of the form takes at least four bytes: a count larger than the
// bytes left cannot be true.
bool CountFits(std::istream& in, uint32_t count)
{
    // Measures what is left by seeking to the end and back, so the read position is unchanged
    // afterwards. A stream that cannot tell its position gets a fixed ceiling of 1048576 records
    // instead.
    const std::streampos here = in.tellg();
    if (here < 0) return count <= (1u << 20);
    in.seekg(0, std::ios::end);
    const std::streamoff left = in.tellg() - here;
    in.seekg(here);
    // Widened before multiplying: in 32 bits a count of 0x40000000 times 4 would wrap to 0 and
    // pass. With 40 bytes left, 10 records fit and 11 do not.
    return static_cast<std::streamoff>(count) * 4 <= left;
}

} // namespace

CampaignFile::CampaignFile() = default;

CampaignFile::~CampaignFile() = default;

void CampaignFile::Reset() { missions.SetSize(0); }

bool CampaignFile::LoadFromFile(int32_t fileIndex)
{
    Reset();
    HvXMLDocument doc;
    HvXMLTag* root = LoadXMLDataFile(fileIndex, kCampaignFilePrefix, kCampaignFileRoot, doc);
    if (!root) return false;
    for (HvXMLTag* m = root->firstChild; m; m = m->nextSibling) {
        if (m->name != "Mission") continue;
        CampaignMission mission;
        for (HvXMLTag* c = m->firstChild; c; c = c->nextSibling) {
            if (c->name == "Filename") {
                mission.file = CampaignFileName(c->text);
            } else if (c->name == "IntelEntry") {
                IntelEntry e;
                e.bitmap = CampaignFileName(CampaignAttribute(*c, "Bitmap"));
                e.nameToken = CampaignAttribute(*c, "NameToken");
                e.descriptionToken = CampaignAttribute(*c, "DescriptionToken");
                mission.intel.Append(e);
            }
        }
        missions.Append(mission);
    }
    return true;
}

bool CampaignFile::SaveToFile(int32_t fileIndex)
{
    HvXMLDocument doc(kCampaignFileRoot);
    for (const CampaignMission& mission : missions) {
        HvXMLTag* m = HvXMLTag::Create("Mission");
        m->AddChild(HvXMLTag::CreateWithText("Filename", mission.file.CStr()));
        for (const IntelEntry& e : mission.intel) {
            HvXMLTag* t = HvXMLTag::Create("IntelEntry");
            t->AddAttribute("Bitmap", e.bitmap.CStr());
            t->AddAttribute("NameToken", e.nameToken.CStr());
            t->AddAttribute("DescriptionToken", e.descriptionToken.CStr());
            m->AddChild(t);
        }
        doc.GetRoot()->AddChild(m);
    }
    return SaveXMLDataFile(fileIndex, kCampaignFilePrefix, doc);
}

void CampaignFile::Write(std::ostream& out) const
{
    WriteLE(out, static_cast<uint32_t>(missions.Count()));
    for (const CampaignMission& mission : missions) {
        HvString::Write(out, mission.file);
        WriteLE(out, static_cast<uint32_t>(mission.intel.Count()));
        for (const IntelEntry& e : mission.intel) {
            HvString::Write(out, e.bitmap);
            HvString::Write(out, e.nameToken);
            HvString::Write(out, e.descriptionToken);
        }
    }
}

void CampaignFile::Read(std::istream& in)
{
    Reset();
    uint32_t count = 0;
    if (!ReadLE(in, count) || !CountFits(in, count)) {
        // CountFits only answers and leaves the stream state as it found it, so failbit is set
        // here for the caller to see.
        in.setstate(std::ios::failbit);
        return;
    }
    // The counts are bounded by the bytes left; room for most of them is made at once.
    missions.SetCapacity(static_cast<int32_t>(count < 4096 ? count : 4096));
    // Append adds behind the current elements, so the list must be empty here for the stream's
    // first mission to land at index 0.
    missions.SetSize(0);
    for (uint32_t i = 0; i < count; ++i) {
        CampaignMission mission;
        HvString file;
        uint32_t entries = 0;
        if (!HvString::Read(in, file) || !ReadLE(in, entries) || !CountFits(in, entries)) break;
        mission.file = CampaignFileName(file);
        mission.intel.SetCapacity(static_cast<int32_t>(entries < 4096 ? entries : 4096));
        mission.intel.SetSize(0);
        for (uint32_t j = 0; j < entries && in; ++j) {
            IntelEntry e;
            HvString bitmap;
            if (!HvString::Read(in, bitmap) || !HvString::Read(in, e.nameToken) ||
                !HvString::Read(in, e.descriptionToken))
                break;
            e.bitmap = CampaignFileName(bitmap);
            mission.intel.Append(e);
        }
        if (!in) break;
        missions.Append(mission);
    }
    // A string or number that could not be read leaves the stream failed. Missions completed
    // before that point are dropped too, so the caller gets no partial list from a short stream.
    if (!in) {
        in.setstate(std::ios::failbit);
        Reset();
    }
}
