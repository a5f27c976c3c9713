/*
 * Holds a mission's script data and moves it between XML elements and a byte stream. ReadElement
 * takes one child at a time from the owner and says whether it was used; WriteEngine and
 * WriteEditor append the elements to the parents they are given. The byte form covers the
 * objectives alone, and its reader, writer and size count have to keep the same layout. Reading
 * XML adds to the lists, so the owner resets the block before a new load.
 */
#include "data/MissionScriptBlock.h"

#include <istream>
#include <ostream>

#include "data/DataFileFields.h"
#include "foundation/HvStreamIO.h"
#include "foundation/HvXMLTag.h"

namespace {

// The position is the List value: the same index picks the name here and the array in
// dependencies, so both orders have to match.
const char* const kListNames[] = {"Actor", "Team", "Platoon", "Company", "Vehicle",
                                  "Plan", "Zone", "Object", "Effect", "Door"};

// ScriptId, StringId, DescriptionId, AddPregame.
constexpr uint32_t kObjectiveFixedBytes = 13;

} // namespace

const char* MissionScriptBlock::ListName(int32_t list)
{
    return list >= 0 && list < kListCount ? kListNames[list] : nullptr;
}

MissionScriptBlock::MissionScriptBlock() = default;

void MissionScriptBlock::ClearDependencies()
{
    for (auto& list : dependencies) list.SetSize(0);
}

void MissionScriptBlock::Reset()
{
    ClearDependencies();
    objectives.SetSize(0);
    scriptCompiled = "";
    scriptSource = "";
    table = -1;
}

bool MissionScriptBlock::HasDependencies() const
{
    // kDoor is the last list, so this bound covers the nine before it.
    for (int32_t i = 0; i < kDoor; ++i)
        if (dependencies[i].Count() > 0) return true;
    return false;
}

// True means the element was used up and the owner need not look at it; false leaves it to the
// owner.
bool MissionScriptBlock::ReadElement(const HvXMLTag& e)
{
    if (e.name == "ScriptCompiled") scriptCompiled = e.text;
    else if (e.name == "ScriptSource") scriptSource = e.text;
    else if (e.name == "Table") table = TextToInt(e.text);
    else if (e.name == "Objectives") ReadObjectives(e);
    else if (e.name == "DependencyList") ReadDependencyList(e);
    else return false;
    return true;
}

void MissionScriptBlock::ReadObjectives(const HvXMLTag& element)
{
    for (const HvXMLTag* c = element.firstChild; c; c = c->nextSibling) {
        if (c->name != "Objective") continue;
        // A new objective for each element, so missing attributes keep the defaults: no "StringId"
        // means -1, not the id of the objective before.
        MissionObjective o;
        for (const auto& a : c->attributes) {
            if (a.key == "ScriptId") o.scriptId = TextToInt(a.value);
            else if (a.key == "StringId") o.stringId = TextToInt(a.value);
            else if (a.key == "DescriptionId") o.descriptionId = TextToInt(a.value);
            else if (a.key == "Text") o.text = a.value;
            else if (a.key == "Description") o.description = a.value;
            else if (a.key == "Name") o.name = a.value;
            else if (a.key == "AddPregame") o.addPregame = a.value == "1";
        }
        objectives.Append(o);
    }
}

void MissionScriptBlock::ReadDependencyList(const HvXMLTag& element)
{
    for (const HvXMLTag* c = element.firstChild; c; c = c->nextSibling) {
        for (int32_t list = 0; list < kDoor; ++list) {
            if (c->name != kListNames[list]) continue;
            DependencyEntry d;
            d.tag = AttributeText(*c, "Tag");
            d.id = TextToInt(AttributeText(*c, "Id"));
            dependencies[list].Append(d);
            // The names differ from one another, so no later list can match this child.
            break;
        }
    }
}

void MissionScriptBlock::WriteEngine(HvXMLTag& parent) const
{
    // The entries of the ten lists go out flat under one element; the name of each child is what
    // tells its list.
    HvXMLTag* deps = HvXMLTag::Create("DependencyList");
    for (int32_t list = 0; list < kListCount; ++list) {
        for (const DependencyEntry& d : dependencies[list]) {
            HvXMLTag* t = HvXMLTag::Create(kListNames[list]);
            t->AddAttribute("Tag", d.tag.CStr());
            t->AddAttribute("Id", FormatInt(static_cast<uint32_t>(d.id)).c_str());
            deps->AddChild(t);
        }
    }
    parent.AddChild(deps);
    AddInt(parent, "Table", table);
    AddText(parent, "ScriptCompiled", scriptCompiled);
    HvXMLTag* list = HvXMLTag::Create("Objectives");
    for (const MissionObjective& o : objectives) {
        HvXMLTag* t = HvXMLTag::Create("Objective");
        t->AddAttribute("ScriptId", FormatInt(o.scriptId).c_str());
        t->AddAttribute("Text", o.text.CStr());
        t->AddAttribute("Description", o.description.CStr());
        // Attributes from here on are left out at their default values, which the reader restores
        // by itself. "Text" is written even when a StringId is set, unlike in the byte form.
        if (o.stringId != -1) t->AddAttribute("StringId", FormatInt(o.stringId).c_str());
        if (o.descriptionId != -1) t->AddAttribute("DescriptionId", FormatInt(o.descriptionId).c_str());
        if (o.addPregame) t->AddAttribute("AddPregame", "1");
        if (o.name.Length() > 0) t->AddAttribute("Name", o.name.CStr());
        list->AddChild(t);
    }
    parent.AddChild(list);
}

void MissionScriptBlock::WriteEditor(HvXMLTag& parent) const { AddText(parent, "ScriptSource", scriptSource); }

bool MissionScriptBlock::ReadObjectivesBin(std::istream& in)
{
    Reset();
    uint32_t n = 0;
    // The count is checked against the smallest size of an objective before the loop starts: 1000
    // objectives need at least 13000 bytes.
    if (!ReadLE(in, n) || !StreamCountFits(in, n, kObjectiveFixedBytes)) {
        in.setstate(std::ios::failbit);
        return false;
    }
    for (uint32_t i = 0; i < n && in; ++i) {
        MissionObjective o;
        ReadLE(in, o.scriptId);
        ReadLE(in, o.stringId);
        // The id just read decides whether a text follows, so the id has to come first here and in
        // WriteObjectivesBin.
        if (o.stringId == -1) HvString::Read(in, o.text);
        ReadLE(in, o.descriptionId);
        if (o.descriptionId == -1) HvString::Read(in, o.description);
        ReadLE(in, o.addPregame);
        // An objective that was cut off midway is not added.
        if (in) objectives.Append(o);
    }
    // All or nothing: when the stream breaks at the third objective, the two complete ones are
    // dropped as well.
    if (!in) {
        Reset();
        return false;
    }
    return true;
}

void MissionScriptBlock::WriteObjectivesBin(std::ostream& out) const
{
    WriteLE(out, static_cast<uint32_t>(objectives.Count()));
    for (const MissionObjective& o : objectives) {
        WriteLE(out, o.scriptId);
        WriteLE(out, o.stringId);
        if (o.stringId == -1) HvString::Write(out, o.text);
        WriteLE(out, o.descriptionId);
        if (o.descriptionId == -1) HvString::Write(out, o.description);
        WriteLE(out, o.addPregame);
    }
}

uint32_t MissionScriptBlock::GetObjectivesStreamSize() const
{
    // Starts with the 4 bytes of the count. Two objectives with both ids set give 4 + 2 * 13 = 30
    // bytes; each id of -1 adds the size of its string.
    uint32_t size = 4;
    for (const MissionObjective& o : objectives) {
        size += kObjectiveFixedBytes;
        if (o.stringId == -1) size += StreamSizeOf(o.text);
        if (o.descriptionId == -1) size += StreamSizeOf(o.description);
    }
    return size;
}
