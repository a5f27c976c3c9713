/*
 * Keeps a mission record and moves it between memory, a sectioned XML file and a byte stream. The
 * XML loaders for whole records share LoadUpTo, which resets the record and hands each section to
 * its own reader; children that a reader does not take itself go to the owned setup or script
 * record. loadLevel remembers how deep a load went, and the byte form uses it to decide whether
 * its second half is present. Write, GetStreamSize and ReadBody therefore have to agree on the
 * field order and on that level test.
 */
#include "data/MissionFile.h"

#include <istream>
#include <ostream>

#include "data/DataFileFields.h"
#include "data/HvXMLDataFile.h"
#include "data/SetupAttributes.h"
#include "foundation/HvStreamIO.h"
#include "foundation/HvXMLDocument.h"
#include "foundation/HvXMLTag.h"

namespace {

constexpr const char* kMissionFilePrefix = "MissionFile: ";
constexpr const char* kMissionFileRoot = "MissionFile";

// Any other text, "true" and "01" included, reads as 0.
bool Flag(const HvXMLTag& t) { return t.text == "1"; }

// Ties an element name to the member it sets, so one loop can read or write a whole table of
// flags.
struct FlagElement {
    const char* name;
    uint8_t MissionFile::*field;
};

// Shared by ReadShell and SaveToFile: a flag added here is both loaded and saved, and the table
// order is the order of the saved elements.
constexpr FlagElement kShellFlags[] = {
    {"SinglePlayer", &MissionFile::singlePlayer}, {"GameTypes", &MissionFile::gameTypes},
    {"Coop", &MissionFile::coop},                 {"Solo", &MissionFile::solo},
    {"Team", &MissionFile::team},                 {"RequiresUnlocking", &MissionFile::requiresUnlocking},
    {"Points", &MissionFile::points},             {"Bases", &MissionFile::bases},
    {"CentralArea", &MissionFile::centralArea},   {"Recon", &MissionFile::recon}};
// The Lobby's own flags (a subset of the Shell's).
constexpr FlagElement kLobbyFlags[] = {{"Coop", &MissionFile::coop},
                                       {"Solo", &MissionFile::solo},
                                       {"Team", &MissionFile::team},
                                       {"RequiresUnlocking", &MissionFile::requiresUnlocking}};

// The result says that the name matched, not that the flag is on. "Coop" with the text "0" stores
// 0 and returns true, which keeps the caller from offering the element to the setup.
template <size_t N>
bool ReadFlag(MissionFile& m, const HvXMLTag& c, const FlagElement (&flags)[N])
{
    for (const FlagElement& f : flags) {
        if (c.name == f.name) {
            m.*(f.field) = Flag(c);
            return true;
        }
    }
    return false;
}

// A text and its id in the byte form: the id, then the text only when the id is -1.
void WriteTextPair(std::ostream& out, int32_t id, const HvString& text)
{
    WriteLE(out, id);
    if (id == -1) HvString::Write(out, text);
}
bool ReadTextPair(std::istream& in, int32_t& id, HvString& text)
{
    if (!ReadLE(in, id)) return false;
    // With any other id no text follows in the stream and the string is left as it was. After the
    // reset in Read, a map name id of 7 thus leaves mapName at "Custom Map".
    return id != -1 || HvString::Read(in, text);
}
// Has to mirror WriteTextPair: 4 bytes for the id, plus the string when the id is -1.
uint32_t TextPairSize(int32_t id, const HvString& text) { return 4 + (id == -1 ? StreamSizeOf(text) : 0); }

void AddIdIfSet(HvXMLTag& parent, const char* name, int32_t id)
{
    // Leaving out -1 loses nothing, because Reset puts every id back to -1 before a load.
    if (id != -1) AddInt(parent, name, id);
}

} // namespace

// Both sub-records are made here and the pointers are never replaced later, so the other methods
// dereference them without a null test.
MissionFile::MissionFile()
    : setup(std::make_unique<SetupFile>()), script(std::make_unique<MissionScriptBlock>())
{
    version = kVersion;
}

MissionFile::~MissionFile() = default;

HvObject* MissionFile::Create() { return new MissionFile(); }

// The sub-records are assigned through their pointers, so each mission keeps its own objects and
// references handed out by GetSetup stay valid. A new field has to be added here by hand, and in
// Reset.
MissionFile& MissionFile::operator=(const MissionFile& o)
{
    if (this == &o) return *this;
    loaded = o.loaded;
    version = o.version;
    name = o.name;
    loadLevel = o.loadLevel;
    environmentFile = o.environmentFile;
    mapShotsFile = o.mapShotsFile;
    mapName = o.mapName;
    mapNameId = o.mapNameId;
    gameTypes = o.gameTypes;
    spot = o.spot;
    rain = o.rain;
    snow = o.snow;
    weather = o.weather;
    wind = o.wind;
    fogOverride = o.fogOverride;
    fogNear = o.fogNear;
    fogFar = o.fogFar;
    fogRed = o.fogRed;
    fogGreen = o.fogGreen;
    fogBlue = o.fogBlue;
    points = o.points;
    bases = o.bases;
    centralArea = o.centralArea;
    recon = o.recon;
    singlePlayer = o.singlePlayer;
    coop = o.coop;
    solo = o.solo;
    team = o.team;
    requiresUnlocking = o.requiresUnlocking;
    missionName = o.missionName;
    missionNameId = o.missionNameId;
    locationText = o.locationText;
    locationId = o.locationId;
    dateText = o.dateText;
    dateId = o.dateId;
    timeText = o.timeText;
    timeId = o.timeId;
    briefingText = o.briefingText;
    briefingId = o.briefingId;
    weatherIndex = o.weatherIndex;
    availableOutfits = o.availableOutfits;
    *setup = *o.setup;
    *script = *o.script;
    return *this;
}

// Repeats the member initialisers of the class. The loaders rely on these values for elements that
// a file leaves out: without a "Wind" element, wind ends up as 0.5.
void MissionFile::Reset()
{
    loaded = 0;
    version = kVersion;
    loadLevel = 0;
    environmentFile = HvFileName();
    mapShotsFile = HvFileName();
    mapName = "Custom Map";
    mapNameId = -1;
    gameTypes = 0;
    spot = 90.0f;
    rain = snow = 0;
    weather = wind = 0.5f;
    fogOverride = 0;
    fogNear = 80.0f;
    fogFar = 100.0f;
    fogRed = fogGreen = fogBlue = 170;
    points = bases = centralArea = recon = 0;
    singlePlayer = coop = solo = team = requiresUnlocking = 0;
    missionName = "Custom Mission";
    missionNameId = -1;
    locationText = dateText = timeText = briefingText = HvString();
    locationId = dateId = timeId = briefingId = -1;
    weatherIndex = 0;
    availableOutfits.SetSize(0);
    setup->Reset();
    script->Reset();
}

// The mission's own names are tested first, then the flag table; whatever is left is offered to
// the setup.
void MissionFile::ReadShell(const HvXMLTag& shell)
{
    for (const HvXMLTag* c = shell.firstChild; c; c = c->nextSibling) {
        if (c->name == "Environment") environmentFile.SetPath(c->text);
        else if (c->name == "MapShots") mapShotsFile.SetPath(c->text);
        else if (c->name == "MapName") mapName = c->text;
        else if (c->name == "Name") missionName = c->text;
        else if (c->name == "MapNameId") mapNameId = TextToInt(c->text);
        else if (c->name == "NameId") missionNameId = TextToInt(c->text);
        else if (!ReadFlag(*this, *c, kShellFlags)) setup->ReadShellElement(*c);
    }
}

void MissionFile::ReadLobby(const HvXMLTag& lobby)
{
    for (const HvXMLTag* c = lobby.firstChild; c; c = c->nextSibling) {
        if (ReadFlag(*this, *c, kLobbyFlags)) continue;
        // Sets solo either way, so it and a "Solo" element overwrite each other and the later one
        // in the file wins. A text of "2" after "Solo" "1" leaves solo at 0.
        if (c->name == "LobbyCfg") solo = c->text == "3";
        else setup->ReadShellElement(*c);
    }
}

void MissionFile::ReadEngine(const HvXMLTag& engine)
{
    for (const HvXMLTag* c = engine.firstChild; c; c = c->nextSibling) {
        // The setup is asked first, then the script block. A name that either of them takes never
        // reaches the tests below, so a new element here must not share a name with theirs.
        if (setup->ReadEngineElement(*c) || script->ReadElement(*c)) continue;
        const HvString& n = c->name;
        if (n == "LocationText") locationText = c->text;
        else if (n == "LocationId") locationId = TextToInt(c->text);
        else if (n == "DateText") dateText = c->text;
        else if (n == "DateId") dateId = TextToInt(c->text);
        else if (n == "TimeText") timeText = c->text;
        else if (n == "TimeId") timeId = TextToInt(c->text);
        else if (n == "WeatherIndex") weatherIndex = TextToInt(c->text);
        else if (n == "BriefingText") briefingText = c->text;
        else if (n == "BriefingId") briefingId = TextToInt(c->text);
        else if (n == "AvailableOutfits") {
            // Outfits are appended, so a second "AvailableOutfits" element would add to the list,
            // not replace it.
            for (const HvXMLTag* o = c->firstChild; o; o = o->nextSibling) {
                if (o->name != "OutfitFile") continue;
                HvFileName f;
                f.SetPath(o->text);
                availableOutfits.Append(f);
            }
        } else if (n == "Rain") rain = Flag(*c);
        else if (n == "Snow") snow = Flag(*c);
        else if (n == "Weather") weather = TextToFloat(c->text);
        else if (n == "Wind") wind = TextToFloat(c->text);
        else if (n == "FogOverride") {
            // The element's presence alone turns the override on. Attributes it lacks keep their
            // current values: after a reset, Near="20" on its own gives fogNear 20, fogFar 100 and
            // 170 for each colour.
            fogOverride = 1;
            ForEachAttribute(*c, [&](const HvString& a, const HvString& v) {
                if (a == "Near") fogNear = TextToFloat(v);
                else if (a == "Far") fogFar = TextToFloat(v);
                else if (a == "Red") fogRed = TextToInt(v);
                else if (a == "Green") fogGreen = TextToInt(v);
                else if (a == "Blue") fogBlue = TextToInt(v);
                else if (a == "Spot") spot = TextToFloat(v);
            });
        }
    }
}

// Asks in the same order as ReadEngine, but a child that neither record takes is dropped.
void MissionFile::ReadEditor(const HvXMLTag& editor)
{
    for (const HvXMLTag* c = editor.firstChild; c; c = c->nextSibling)
        if (!setup->ReadEditorElement(*c)) script->ReadElement(*c);
}

// The common path of the three full loaders. stopName ends the read early, and null reads to the
// end; level says which sections may be taken in and becomes loadLevel on success.
bool MissionFile::LoadUpTo(int32_t fileIndex, const char* stopName, int32_t level)
{
    Reset();
    // The level tests inside still count when sections come in an unusual order: LoadHeader stops
    // at "Engine", but an "Editor" placed before it is met and has to be ignored at level 2.
    const bool read = ReadXMLDataFile(
        fileIndex, kMissionFilePrefix, kMissionFileRoot,
        [&](const HvXMLTag& c) {
            if (c.name == "VersionNumber") version = TextToFloat(c.text);
            else if (c.name == "Shell") ReadShell(c);
            else if (c.name == "Lobby") ReadLobby(c);
            else if (c.name == "Engine" && level >= 3) ReadEngine(c);
            else if (c.name == "Editor" && level >= 4) ReadEditor(c);
        },
        stopName);
    if (!read) {
        // Sections read before the failure have already changed fields, so the record is reset a
        // second time.
        Reset();
        return false;
    }
    loaded = 1;
    loadLevel = level;
    return true;
}

bool MissionFile::LoadHeader(int32_t fileIndex) { return LoadUpTo(fileIndex, "Engine", 2); }

bool MissionFile::LoadEngine(int32_t fileIndex) { return LoadUpTo(fileIndex, "Editor", 3); }

bool MissionFile::LoadFromFile(int32_t fileIndex) { return LoadUpTo(fileIndex, nullptr, 4); }

bool MissionFile::LoadEditorSection(int32_t fileIndex)
{
    // What the section holds (the setup's notes and the script block) is
    // replaced; the rest of the record (the setup's other lists, what the
    // server sent of the mission) stays.
    setup->notes.SetSize(0);
    script->Reset();
    // Passes no stop name, and the callback ignores every section but "Editor". loaded, loadLevel
    // and version keep their values.
    const bool read = ReadXMLDataFile(fileIndex, kMissionFilePrefix, kMissionFileRoot, [&](const HvXMLTag& c) {
        if (c.name == "Editor") ReadEditor(c);
    });
    if (!read) {
        setup->notes.SetSize(0);
        script->Reset();
    }
    return read;
}

void MissionFile::RecomputeModeFlags()
{
    const HvArray<SetupFileZoneEntry>& zones = setup->zones;
    // True when each number from 0 to count - 1 occurs in at least one zone; repeats and other
    // numbers do no harm. With a count of 4, zones numbered 0, 1, 1, 3 fail at 2, while 0, 1, 2,
    // 3, 3 pass.
    auto covers = [&](int32_t count, int32_t SetupFileZoneEntry::*field) {
        if (zones.Count() == 0) return false;
        for (int32_t n = 0; n < count; ++n) {
            bool found = false;
            for (const SetupFileZoneEntry& z : zones) found = found || z.*field == n;
            if (!found) return false;
        }
        return true;
    };
    points = covers(36, &SetupFileZoneEntry::pointNumber);
    bases = covers(4, &SetupFileZoneEntry::baseNumber);
    bool central = false, in = false, out = false;
    for (const SetupFileZoneEntry& z : zones) {
        central = central || z.centralArea;
        in = in || z.reconIn;
        out = out || z.reconOut;
    }
    centralArea = central;
    // Needs at least one zone marked in and one marked out; a single zone with both marks is
    // enough.
    recon = in && out;
}

bool MissionFile::SaveToFile(int32_t fileIndex)
{
    // Has to run before the flags are written below. Values that were loaded or set by hand for
    // points, bases, centralArea and recon are replaced, while gameTypes and the play flags are
    // saved as they stand.
    RecomputeModeFlags();
    return WriteXMLDataFile(fileIndex, kMissionFilePrefix, kMissionFileRoot, [&](HvXMLTag& root) {
        // Writes the constant, not the version member, so a record loaded with an older number is
        // saved as 2.
        AddF(root, "VersionNumber", kVersion);
        // Shell, Engine, Editor is the order that the partial loaders depend on: LoadHeader stops
        // at "Engine" and LoadEngine at "Editor", so what they need has to come earlier.
        HvXMLTag& shell = *AddElement(root, "Shell");
        AddText(shell, "Environment", environmentFile);
        AddText(shell, "MapShots", mapShotsFile);
        AddText(shell, "MapName", mapName);
        AddIdIfSet(shell, "MapNameId", mapNameId);
        AddText(shell, "Name", missionName);
        AddIdIfSet(shell, "NameId", missionNameId);
        // Only flags that are on get an element; a missing one reads back as 0 through the reset.
        for (const FlagElement& f : kShellFlags)
            if (this->*(f.field)) AddText(shell, f.name, "1");

        HvXMLTag& engine = *AddElement(root, "Engine");
        if (rain) AddText(engine, "Rain", "1");
        if (snow) AddText(engine, "Snow", "1");
        if (rain || snow) AddG(engine, "Weather", weather);
        AddG(engine, "Wind", wind);
        // The element must be left out while the override is off, since reading it switches the
        // override on. The fog values and spot then return to their defaults on the next load.
        if (fogOverride) {
            HvXMLTag* fog = AddElement(engine, "FogOverride");
            fog->AddAttribute("Near", FormatG(fogNear).c_str());
            fog->AddAttribute("Far", FormatG(fogFar).c_str());
            AttrInt(*fog, "Red", fogRed);
            AttrInt(*fog, "Green", fogGreen);
            AttrInt(*fog, "Blue", fogBlue);
            fog->AddAttribute("Spot", FormatG(spot).c_str());
        }
        AddText(engine, "LocationText", locationText);
        AddIdIfSet(engine, "LocationId", locationId);
        AddText(engine, "DateText", dateText);
        AddIdIfSet(engine, "DateId", dateId);
        AddText(engine, "TimeText", timeText);
        AddIdIfSet(engine, "TimeId", timeId);
        AddText(engine, "BriefingText", briefingText);
        AddIdIfSet(engine, "BriefingId", briefingId);
        AddInt(engine, "WeatherIndex", weatherIndex);
        HvXMLTag& outfits = *AddElement(engine, "AvailableOutfits");
        for (const HvFileName& f : availableOutfits) AddText(outfits, "OutfitFile", FilePart(f));
        setup->WriteEngine(engine);
        script->WriteEngine(engine);

        HvXMLTag& editor = *AddElement(root, "Editor");
        setup->WriteEditor(editor);
        script->WriteEditor(editor);
    });
}

// The order of the fields is the format: ReadBody reads the same sequence and GetStreamSize counts
// it, so a change here needs both of the others.
void MissionFile::Write(std::ostream& out) const
{
    HvDataFile::Write(out);
    WriteLE(out, loadLevel);
    HvString::Write(out, mapShotsFile);
    WriteTextPair(out, mapNameId, mapName);
    WriteLE(out, gameTypes);
    for (uint8_t f : {points, bases, centralArea, recon}) WriteLE(out, f);
    WriteTextPair(out, missionNameId, missionName);
    for (uint8_t f : {singlePlayer, coop, solo, team, requiresUnlocking}) WriteLE(out, f);
    // A record from LoadHeader (level 2) or a fresh one (level 0) ends here. environmentFile comes
    // after this point, so it does not travel at those levels although it is read from the Shell.
    if (loadLevel < 3) return;
    HvString::Write(out, environmentFile);
    WriteTextPair(out, locationId, locationText);
    WriteTextPair(out, dateId, dateText);
    WriteTextPair(out, timeId, timeText);
    WriteTextPair(out, briefingId, briefingText);
    WriteLE(out, weatherIndex);
    setup->Write(out);
    // Of the script block only the objectives go out; its script names, table and dependency lists
    // stay behind.
    script->WriteObjectivesBin(out);
}

uint32_t MissionFile::GetStreamSize() const
{
    // On top of the base size, 4 is for loadLevel, 1 for gameTypes, the next 4 for the mode flags
    // and the final 5 for the play flags, one byte each.
    uint32_t n = HvDataFile::GetStreamSize() + 4 + StreamSizeOf(mapShotsFile) + TextPairSize(mapNameId, mapName) +
                 1 + 4 + TextPairSize(missionNameId, missionName) + 5;
    if (loadLevel < 3) return n;
    n += StreamSizeOf(environmentFile) + TextPairSize(locationId, locationText) + TextPairSize(dateId, dateText) +
         TextPairSize(timeId, timeText) + TextPairSize(briefingId, briefingText) + 4;
    return n + setup->GetStreamSize() + script->GetObjectivesStreamSize();
}

void MissionFile::Read(std::istream& in)
{
    Reset();
    // There is no second reset on failure, unlike in LoadUpTo: fields read before the break stay,
    // and the failbit tells the caller.
    if (!ReadBody(in)) {
        in.setstate(std::ios::failbit);
        return;
    }
    loaded = 1;
}

bool MissionFile::ReadBody(std::istream& in)
{
    HvDataFile::Read(in);
    if (!in) return false;
    // The chain stops at the first read that fails, so the fields after it keep their reset
    // values.
    if (!ReadLE(in, loadLevel) || !ReadFileName(in, mapShotsFile) || !ReadTextPair(in, mapNameId, mapName) ||
        !ReadLE(in, gameTypes))
        return false;
    for (uint8_t* f : {&points, &bases, &centralArea, &recon})
        if (!ReadLE(in, *f)) return false;
    if (!ReadTextPair(in, missionNameId, missionName)) return false;
    for (uint8_t* f : {&singlePlayer, &coop, &solo, &team, &requiresUnlocking})
        if (!ReadLE(in, *f)) return false;
    // The level just read from the stream, not one known beforehand, decides whether the second
    // half is expected.
    if (loadLevel < 3) return true;
    if (!ReadFileName(in, environmentFile) || !ReadTextPair(in, locationId, locationText) ||
        !ReadTextPair(in, dateId, dateText) || !ReadTextPair(in, timeId, timeText) ||
        !ReadTextPair(in, briefingId, briefingText) || !ReadLE(in, weatherIndex))
        return false;
    // This call gives no result to test, so a failure inside the setup shows only in the stream's
    // state.
    setup->Read(in);
    if (!in) return false;
    return script->ReadObjectivesBin(in);
}
