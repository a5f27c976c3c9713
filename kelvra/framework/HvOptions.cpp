#include "framework/HvOptions.h"

#include <string>

#include "core/Text.h"
#include "foundation/HvFileData.h"
#include "foundation/HvLog.h"
#include "foundation/HvXMLDocument.h"
#include "foundation/HvXMLTag.h"
#include "framework/HvGameDirectories.h"

namespace {

void LogLine(const char* a, const HvString& b = HvString(), const char* c = nullptr) { HvLog::Line(a, b, c); }

float ReadFloat(const HvXMLTag& tag) { return static_cast<float>(core::ParseDouble(tag.text.CStr())); }

uint16_t ReadU16(const HvString* text)
{
    // atoi, then kept to the 16 bits of the field.
    return static_cast<uint16_t>(core::ParseInt(text ? text->CStr() : ""));
}

HvXMLTag* FloatTag(const char* name, float v)
{
    const std::string text = core::FormatC("%f", static_cast<double>(v));
    return HvXMLTag::CreateWithText(name, text.c_str());
}

} // namespace

HvOptions::HvOptions(const HvGameDirectories* directories) : directories_(directories) {}

HvOptions::~HvOptions() = default;

void HvOptions::SetPlayerName(const HvString& name)
{
    playerName = name.Length() > kMaxPlayerName ? name.Left(kMaxPlayerName) : name;
}

bool HvOptions::Load()
{
    if (!fileName.Exists()) {
        LogLine("HvOptions: Could not open options file ", fileName, " for reading, using defaults");
        return true;
    }
    HvFileData* finder = HvFileData::Get();
    const int32_t index = finder ? finder->Open(fileName) : -1;
    std::istream* in = finder ? finder->OpenReadText(index) : nullptr;
    if (!in || !in->good()) {
        LogLine("HvOptions: Could not open file ", finder ? HvString(finder->GetPath(index)) : HvString(fileName));
        if (finder) finder->CloseStreams(index);
        return false;
    }
    HvXMLDocument doc;
    const bool parsed = doc.Parse(*in);
    finder->CloseStreams(index);
    if (!parsed) {
        LogLine("HvOptions: ", doc.GetError());
        return false;
    }
    HvXMLTag* root = doc.IsRootNamed("OptionsFile");
    if (!root) {
        LogLine("HvOptions: Invalid XML root node");
        return false;
    }
    for (HvXMLTag* child = root->firstChild; child; child = child->nextSibling) ReadElement(*child);
    frameRateShown = showFrameRate;
    statsShown = showFrameRate;
    SetPlayerName(playerName);
    return true;
}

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

void HvOptions::WriteElements(HvXMLTag& root)
{
    root.AddChild(HvXMLTag::CreateBool("XBoxMode", xboxMode));
    HvXMLTag* graphics = HvXMLTag::Create("Graphics");
    WriteGraphicsItems(*graphics);
    root.AddChild(graphics);
    HvXMLTag* sound = HvXMLTag::Create("Sound");
    WriteSoundItems(*sound);
    root.AddChild(sound);
    HvXMLTag* multiplayer = HvXMLTag::Create("Multiplayer");
    WriteMultiplayerItems(*multiplayer);
    root.AddChild(multiplayer);
    root.AddChild(HvXMLTag::CreateWithText("PlayerName", playerName.CStr()));
}

void HvOptions::WriteGraphicsItems(HvXMLTag& tag)
{
    tag.AddChild(HvXMLTag::CreateBool("FullScreen", fullScreen));
    HvXMLTag* res = HvXMLTag::Create("VideoResolution");
    res->AddAttribute("Width", core::FormatUInt(width).c_str());
    res->AddAttribute("Height", core::FormatUInt(height).c_str());
    res->AddAttribute("BitDepth", core::FormatUInt(bitDepth).c_str());
    tag.AddChild(res);
    tag.AddChild(HvXMLTag::CreateBool("ShowFrameRate", showFrameRate));
    tag.AddChild(HvXMLTag::CreateBool("UsePrimaryDisplay", usePrimaryDisplay));
    tag.AddChild(HvXMLTag::CreateBool("UseDisplayDeviceGuid", useDisplayDeviceGuid));
    tag.AddChild(HvXMLTag::CreateGuid("DisplayDeviceGuid", displayDeviceGuid));
    tag.AddChild(HvXMLTag::CreateBool("CompressTextures", compressTextures));
}

void HvOptions::WriteSoundItems(HvXMLTag& tag)
{
    tag.AddChild(FloatTag("MasterVolume", masterVolume));
    tag.AddChild(HvXMLTag::CreateBool("MasterSwitch", masterSwitch));
    tag.AddChild(FloatTag("EffectsVolume", effectsVolume));
    tag.AddChild(HvXMLTag::CreateBool("EffectsSwitch", effectsSwitch));
    tag.AddChild(FloatTag("MusicVolume", musicVolume));
    tag.AddChild(HvXMLTag::CreateBool("MusicSwitch", musicSwitch));
    tag.AddChild(FloatTag("VoiceVolume", voiceVolume));
    tag.AddChild(HvXMLTag::CreateBool("VoiceSwitch", voiceSwitch));
    tag.AddChild(HvXMLTag::CreateBool("AlternateCache", alternateCache));
    tag.AddChild(HvXMLTag::CreateBool("UseEAX", useEAX));
    tag.AddChild(HvXMLTag::CreateBool("SoundInSoftware", soundInSoftware));
}

void HvOptions::WriteMultiplayerItems(HvXMLTag&) {}

bool HvOptions::Save()
{
    HvXMLDocument doc("OptionsFile");
    WriteElements(*doc.GetRoot());

    HvString path = directories_ ? directories_->root + "\\" + fileName.GetFileName() : HvString(fileName);
    HvFileData* finder = HvFileData::Get();
    const int32_t index = finder ? finder->Open(path) : -1;
    std::ostream* out = finder ? finder->OpenWriteText(index) : nullptr;
    if (!out || !out->good()) {
        LogLine("OptionsFile: Could not open ", finder ? HvString(finder->GetPath(index)) : path, " for saving");
        if (finder) finder->CloseIndex(index);
        return false;
    }
    doc.Write(*out);
    out->flush();
    const bool written = out->good();
    finder->CloseStreams(index);
    if (!written) LogLine("OptionsFile: Could not write ", path);
    return written;
}
