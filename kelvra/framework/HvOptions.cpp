/*
 * Loads the game options from an XML file and saves them back. Load checks the size, parses the
 * file into a tree and hands each child of the root to ReadElement, which passes the sections on
 * to their own readers. Save builds the whole text in memory through the matching Write methods
 * and then replaces the file. The two halves share nothing but the element and attribute names, so
 * a name changed on one side must change on the other, or the value is lost at the next load.
 */
#include "framework/HvOptions.h"

#include <cerrno>
#include <charconv>
#include <string>

#include "core/FindFile.h"
#include "core/PathMapper.h"
#include "core/Text.h"
#include "foundation/HvFileData.h"
#include "foundation/HvLog.h"
#include "foundation/HvXMLDocument.h"
#include "foundation/HvXMLTag.h"
#include "foundation/HvXMLWriter.h"
#include "framework/HvGameDirectories.h"

namespace {

template <class... Pieces>
void LogLine(const Pieces&... pieces)
{
    HvLog::Line(pieces...);
}

// The size of the file, false when there is none.
bool FindSize(const HvString& name, uint64_t& size)
{
    if (name.Length() == 0) return false;
    WIN32_FIND_DATA fd;
    HANDLE h = FindFirstFile(name.CStr(), &fd);
    if (h == INVALID_HANDLE_VALUE) return false;
    ::FindClose(h);
    // The size comes in two 32-bit halves: high 1 with low 0 gives 4294967296 bytes, where the low
    // half alone would read as 0 and pass the limit in Load.
    size = (uint64_t(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
    return true;
}

// The file as it lies on this machine (the per-user place followed), for log lines.
std::string Shown(const HvString& path) { return core::ToHostPath(path.CStr()); }

// Moves a file that cannot be read out of the way, so that the save at exit
// does not replace it with the defaults. The one log line gives the reason
// (which names the file) and where the file went.
void KeepAside(const HvString& path, const std::string& reason)
{
    const HvString aside = path + ".damaged";
    if (core::RenameFile(path.CStr(), aside.CStr()))
        LogLine("HvOptions: ", reason.c_str(), "; kept as ", Shown(aside).c_str(), ", using defaults");
    else
        LogLine("HvOptions: ", reason.c_str(), "; could not keep it aside (", HvLog::SystemError(errno),
                "), using defaults");
}

float ReadFloat(const HvXMLTag& tag) { return static_cast<float>(core::ParseDouble(tag.text.CStr())); }

// A null text is read like an empty one. Only the low 16 bits stay, so 65537 becomes 1.
uint16_t ReadU16(const HvString* text)
{
    // atoi, then kept to the 16 bits of the field.
    return static_cast<uint16_t>(core::ParseInt(text ? text->CStr() : ""));
}

} // namespace

// Only the pointer is kept and Save reads the root through it, so the directories must still exist
// then. Null is accepted: Save then writes to fileName as it stands.
HvOptions::HvOptions(const HvGameDirectories* directories) : directories_(directories) {}

HvOptions::~HvOptions() = default;

void HvOptions::SetPlayerName(const HvString& name)
{
    // A name of exactly kMaxPlayerName characters is kept whole; the cut begins with one character
    // more.
    if (name.Length() <= kMaxPlayerName) {
        playerName = name;
        return;
    }
    playerName = name.Left(kMaxPlayerName);
    LogLine("HvOptions: player name \"", name, "\" cut to its first ", kMaxPlayerName, " characters: \"", playerName,
            "\"");
}

// True also covers a file that was not found, since running on the defaults is normal then. On
// false no element has been read, so the fields still hold what they held before the call.
bool HvOptions::Load()
{
    uint64_t size = 0;
    if (!FindSize(fileName, size)) { // the first run has none
        LogLine("HvOptions: Could not open options file ", Shown(fileName).c_str(), " for reading, using defaults");
        return true;
    }
    // Checked before anything is opened, so an oversized file is never parsed into memory. A file
    // of exactly kMaxFileSize bytes still loads.
    if (size > kMaxFileSize) {
        KeepAside(fileName, std::string("Could not open file ") + Shown(fileName) + ": it is " + std::to_string(size) +
                                " bytes, over the limit of " + std::to_string(kMaxFileSize));
        return false;
    }
    HvFileData* finder = HvFileData::Get();
    if (!finder) {
        // The file stays in place here, unlike in the other failures: nothing has been found wrong
        // with the file itself.
        LogLine("HvOptions: Could not open file ", Shown(fileName).c_str(), ": no data-file finder");
        return false;
    }
    // The name exists as it stands: no search through the mods for it.
    const int32_t index = finder->OpenResolved(fileName);
    // Cleared so that the value copied after a failed open does not stem from an earlier call. The
    // copy is taken first, because GetPath and CloseStreams may change errno.
    errno = 0;
    std::istream* in = finder->OpenReadText(index);
    if (!in || !in->good()) {
        const int error = errno;
        const HvString path = finder->GetPath(index);
        finder->CloseStreams(index);
        KeepAside(fileName, std::string("Could not open file ") + Shown(path) + ": " +
                                (size == 0 ? "the file is empty" : std::string(HvLog::SystemError(error))));
        return false;
    }
    HvXMLDocument doc;
    const bool parsed = doc.Parse(*in);
    // Closed before the result is looked at, so both outcomes give the stream back and KeepAside
    // does not have to rename a file that is still open.
    finder->CloseStreams(index);
    if (!parsed) {
        KeepAside(fileName, std::string(doc.GetError().CStr()) + " in " + Shown(fileName));
        return false;
    }
    HvXMLTag* root = doc.IsRootNamed("OptionsFile");
    if (!root) {
        KeepAside(fileName, std::string("Invalid XML root node in ") + Shown(fileName));
        return false;
    }
    // Elements apply in file order, so of two with the same name the later one wins, and a missing
    // one leaves its field unchanged.
    for (HvXMLTag* child = root->firstChild; child; child = child->nextSibling) ReadElement(*child);
    // The two shown flags start from the stored one but are not written by WriteGraphicsItems, so
    // switching them during play does not change the saved setting.
    frameRateShown = showFrameRate;
    statsShown = showFrameRate;
    // ReadElement stores the name as the file has it; the length limit is applied here, once all
    // elements are in.
    SetPlayerName(playerName);
    return true;
}

// Sections may come in any order. An unknown name is skipped without a log line, and as Save
// writes only the known ones, it is gone after the next save.
void HvOptions::ReadElement(const HvXMLTag& tag)
{
    if (tag.name == "XBoxMode") {
        xboxMode = tag.ReadBool();
    } else if (tag.name == "Graphics") {
        for (HvXMLTag* c = tag.firstChild; c; c = c->nextSibling) ReadGraphicsItem(*c, c->name);
    } else if (tag.name == "Sound") {
        for (HvXMLTag* c = tag.firstChild; c; c = c->nextSibling) ReadSoundItem(*c, c->name);
    } else if (tag.name == "Multiplayer") {
        for (HvXMLTag* c = tag.firstChild; c; c = c->nextSibling) ReadMultiplayerItem(*c, c->name);
    } else if (tag.name == "PlayerName") {
        playerName = tag.text;
    }
}

void HvOptions::ReadGraphicsItem(const HvXMLTag& tag, const HvString& name)
{
    if (name == "FullScreen") {
        fullScreen = tag.ReadBool();
    } else if (name == "VideoResolution") {
        // Each attribute stands alone: a tag with only Width="1024" sets the width and leaves
        // height and bit depth as they were.
        if (const HvString* w = tag.FindAttribute("Width")) width = ReadU16(w);
        if (const HvString* h = tag.FindAttribute("Height")) height = ReadU16(h);
        if (const HvString* b = tag.FindAttribute("BitDepth")) bitDepth = ReadU16(b);
    } else if (name == "ShowFrameRate") {
        showFrameRate = tag.ReadBool();
    } else if (name == "UsePrimaryDisplay") {
        usePrimaryDisplay = tag.ReadBool();
    } else if (name == "UseDisplayDeviceGuid") {
        useDisplayDeviceGuid = tag.ReadBool();
    } else if (name == "DisplayDeviceGuid") {
        displayDeviceGuid = tag.ReadGuid();
    } else if (name == "CompressTextures") {
        compressTextures = tag.ReadBool();
    }
}

// Volume and switch are separate values, so music turned off at volume 0.4 comes back at 0.4 when
// it is turned on again.
void HvOptions::ReadSoundItem(const HvXMLTag& tag, const HvString& name)
{
    if (name == "MasterVolume") masterVolume = ReadFloat(tag);
    else if (name == "MasterSwitch") masterSwitch = tag.ReadBool();
    else if (name == "EffectsVolume") effectsVolume = ReadFloat(tag);
    else if (name == "EffectsSwitch") effectsSwitch = tag.ReadBool();
    else if (name == "MusicVolume") musicVolume = ReadFloat(tag);
    else if (name == "MusicSwitch") musicSwitch = tag.ReadBool();
    else if (name == "VoiceVolume") voiceVolume = ReadFloat(tag);
    else if (name == "VoiceSwitch") voiceSwitch = tag.ReadBool();
    else if (name == "AlternateCache") alternateCache = tag.ReadBool();
    else if (name == "UseEAX") useEAX = tag.ReadBool();
    else if (name == "SoundInSoftware") soundInSoftware = tag.ReadBool();
}

void HvOptions::ReadMultiplayerItem(const HvXMLTag&, const HvString&) {}

void HvOptions::WriteElements(HvXMLWriter& out)
{
    out.Bool("XBoxMode", xboxMode);
    out.Open("Graphics");
    WriteGraphicsItems(out);
    out.Close();
    out.Open("Sound");
    WriteSoundItems(out);
    out.Close();
    out.Open("Multiplayer");
    WriteMultiplayerItems(out);
    out.Close();
    out.Text("PlayerName", playerName);
}

void HvOptions::WriteGraphicsItems(HvXMLWriter& out)
{
    out.Bool("FullScreen", fullScreen);
    // The three numbers are attributes of this element, not children, so they have to be written
    // before its Close.
    out.Open("VideoResolution");
    char number[24];
    const auto attribute = [&](const char* name, unsigned value) {
        // An unsigned value of 32 bits has at most 10 digits, so the buffer cannot run out.
        // to_chars adds no terminating zero, hence the explicit length: 1024 ends at number + 4
        // and gives a view of 4 characters.
        const auto r = std::to_chars(number, number + sizeof number, value);
        out.Attribute(name, std::string_view(number, size_t(r.ptr - number)));
    };
    attribute("Width", width);
    attribute("Height", height);
    attribute("BitDepth", bitDepth);
    out.Close();
    out.Bool("ShowFrameRate", showFrameRate);
    out.Bool("UsePrimaryDisplay", usePrimaryDisplay);
    out.Bool("UseDisplayDeviceGuid", useDisplayDeviceGuid);
    out.Guid("DisplayDeviceGuid", displayDeviceGuid);
    out.Bool("CompressTextures", compressTextures);
}

void HvOptions::WriteSoundItems(HvXMLWriter& out)
{
    out.Float("MasterVolume", masterVolume);
    out.Bool("MasterSwitch", masterSwitch);
    out.Float("EffectsVolume", effectsVolume);
    out.Bool("EffectsSwitch", effectsSwitch);
    out.Float("MusicVolume", musicVolume);
    out.Bool("MusicSwitch", musicSwitch);
    out.Float("VoiceVolume", voiceVolume);
    out.Bool("VoiceSwitch", voiceSwitch);
    out.Bool("AlternateCache", alternateCache);
    out.Bool("UseEAX", useEAX);
    out.Bool("SoundInSoftware", soundInSoftware);
}

// Adds nothing, yet WriteElements still opens and closes the section, so the element is present in
// the saved file.
void HvOptions::WriteMultiplayerItems(HvXMLWriter&) {}

void HvOptions::WriteDocument(std::string& text)
{
    // Element by element, without a tree.
    text.clear();
    // Room for a usual document in one allocation; a longer one still fits, as the string grows.
    text.reserve(kSaveReserve);
    HvXMLWriter out(text);
    // Load accepts only this root name; under any other it would put the saved file aside and stay
    // on the defaults.
    out.Open("OptionsFile");
    WriteElements(out);
    out.Finish();
}

bool HvOptions::Save()
{
    // The document in one text, then written beside the file and renamed
    // over it: a save cut short leaves the old file whole.
    std::string text;
    WriteDocument(text);

    const HvString path = directories_ ? directories_->root + "\\" + fileName.GetFileName() : HvString(fileName);
    // As every write through the data-file finder: never outside the game
    // folder.
    if (!HvFileData::IsInsideGameFolder(path.CStr())) {
        LogLine("OptionsFile: Could not open ", path, " for saving: it lies outside the game folder");
        return false;
    }
    // Filled by ReplaceFileBytes, so that the log line gives the cause of the step that failed.
    int error = 0;
    switch (core::ReplaceFileBytes(path.CStr(), text, &error)) {
    case core::ReplaceResult::Written: return true;
    case core::ReplaceResult::CannotOpen:
        LogLine("OptionsFile: Could not open ", path, " for saving: ", HvLog::SystemError(error));
        return false;
    case core::ReplaceResult::CannotWrite:
        LogLine("OptionsFile: Could not write ", path, ": ", HvLog::SystemError(error));
        return false;
    case core::ReplaceResult::CannotReplace:
        LogLine("OptionsFile: Could not replace ", path, ": ", HvLog::SystemError(error));
        return false;
    }
    // Reached only by a result outside the four cases, which counts as a failed save.
    return false;
}
