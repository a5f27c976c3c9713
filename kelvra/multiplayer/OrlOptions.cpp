/*
 * Holds the player's options as fields and moves them to and from XML. The read methods match a
 * tag name to a field and the write methods put out the same names, so the two sides must change
 * together. The constructor sets detail levels from the hardware first; a loaded file then
 * overrides them, and whatever it does not name keeps its preset. The remote server password takes
 * another path: the XML holds only a marker, while the text lies in a per-user file that is read
 * when the marker is met and written before the XML.
 */
#include "multiplayer/OrlOptions.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/PathMapper.h"
#include "core/SystemInfo.h"
#include "core/Text.h"
#include "core/UserFolders.h"
#include "foundation/HvLog.h"
#include "foundation/HvXMLTag.h"
#include "foundation/HvXMLWriter.h"

namespace {

// An index outside 0 to 2 is written as the first word, so the file receives a word ReadWord can
// find again.
const char* Word(const char* const (&words)[3], int32_t v) { return words[v >= 0 && v < 3 ? v : 0]; }

// The index of the exact word, or the field unchanged.
void ReadWord(const HvXMLTag& tag, const char* const (&words)[3], int32_t& field)
{
    for (int32_t i = 0; i < 3; ++i)
        if (tag.text == words[i]) {
            field = i;
            return;
        }
}

// Applies no range of its own. Callers that need one wrap the result or use ReadIntWithin.
int32_t Int(const HvXMLTag& tag)
{
    return core::ParseInt(tag.text.CStr());
}

float Real(const HvXMLTag& tag)
{
    return static_cast<float>(core::ParseDouble(tag.text.CStr()));
}

uint8_t Switch(const HvXMLTag& tag)
{
    return tag.ReadBool() ? 1 : 0;
}

// A whole number read from the per-user options file, checked against its
// range where it is read: a number outside it (or no number) keeps the field
// as it was and is named in one line, so a damaged file never hands a screen
// an index it cannot use.
void ReadIntWithin(const HvXMLTag& tag, const HvFileName& file, int64_t low, int64_t high, int32_t& field)
{
    const char* text = tag.text.CStr();
    char* end = nullptr;
    // strtoll sets errno on overflow but does not reset it on success, so an old error would
    // otherwise spoil a good number.
    errno = 0;
    const long long v = strtoll(text, &end, 10);
    // If end has not moved, no digits were found. A number too large for 64 bits shows up through
    // errno.
    const bool number = end != text && errno == 0;
    // Both bounds are allowed: with 0 to 255, 255 is stored, while 256 is logged and the field
    // keeps its value.
    if (number && v >= low && v <= high) {
        field = int32_t(v);
        return;
    }
    HvLog::Line("OrlOptions: ", tag.name, " \"", tag.text, "\" in ", core::ToHostPath(file.CStr()).c_str(),
                " is not a number from ", low, " to ", high, "; ", field, " is kept");
}

// Runs the check on a 32-bit copy. After a refusal the copy still holds the old value, so writing
// it back changes nothing. The range passed in must fit 16 bits, as 0 to 65535 does, or the cast
// would cut the number.
void ReadIntWithin(const HvXMLTag& tag, const HvFileName& file, int64_t low, int64_t high, uint16_t& field)
{
    int32_t v = field;
    ReadIntWithin(tag, file, low, high, v);
    field = uint16_t(v);
}

// Pulls a value to the nearest bound, unlike ReadIntWithin, which refuses it and keeps the old
// one.
float Within(float v, float low, float high)
{
    return v < low ? low : v > high ? high : v;
}

// Anything outside 0 to 2 becomes the highest level, not the nearest: -1 gives 2, and so does 7.
int32_t TextureDetail(int32_t v)
{
    return v >= 0 && v <= 2 ? v : 2;
}

// Limits to 16 to 32 first, then accepts only 24 and 32 besides 16. So 8 and 20 both give 16, and
// 40 gives 32.
int32_t ZBufferBits(int32_t v)
{
    v = v < 16 ? 16 : v > 32 ? 32 : v;
    return v == 24 || v == 32 ? v : 16;
}

// An 8-bit text widened, and a wide text narrowed, character by character.
HvWString Widen(const HvString& text)
{
    std::u16string wide;
    // The step through an unsigned byte matters where char is signed: 0xE9 becomes 0x00E9 and not
    // 0xFFE9.
    for (uint32_t i = 0; i < text.Length(); ++i) wide += static_cast<char16_t>(static_cast<uint8_t>(text.CStr()[i]));
    return HvWString(wide.c_str());
}

// Keeps the low byte of each character, so text made by Widen comes back unchanged while 0x0141
// turns into 0x41. The buffer is cleared first, so a caller can use it again and again.
void Narrow(const HvWString& text, std::string& narrow)
{
    narrow.clear();
    // Up to a character whose low byte is 0, which would end the text.
    for (uint32_t i = 0, n = text.Length(); i < n && (text[i] & 0xFF); ++i) narrow += static_cast<char>(text[i] & 0xFF);
}

// A missing attribute counts as false, and case does not matter.
bool IsTrueText(const HvString* text)
{
    return text && strcasecmp(text->CStr(), "true") == 0;
}

} // namespace

OrlOptions::OrlOptions(const HvGameDirectories* directories) : HvOptions(directories)
{
    ApplyHardwarePreset(core::ReadCpuDescription().mhz, core::TotalPhysicalBytes());
}

// Sets starting values from processor speed and memory. A machine of 900 MHz with 256 MiB is fast
// and large but not very fast: shadows 1, particles 2, 200 bullet holes, recording on, textures 2,
// models 1 and a 32-bit back buffer.
void OrlOptions::ApplyHardwarePreset(uint32_t mhz, uint64_t physicalBytes)
{
    const bool fast = mhz >= 800;
    const bool veryFast = mhz >= 1000;
    // 200 MiB. The test is strict, so a machine with exactly that much is not large.
    const bool large = physicalBytes > 209715200ull;
    humanShadowDetail = vehicleShadowDetail = fast ? 1 : 0;
    // Speed comes first here: a slow machine gets 0 however much memory it has.
    particleDetail = !fast ? 0 : large ? 2 : 1;
    charVertexWeight = fast ? 1 : 0;
    // Here memory comes first, so a slow machine with much memory still gets 200. The texture
    // levels below follow the same order.
    bulletHoleMax = large ? 200 : fast ? 100 : 50;
    recordGame = fast && large ? 1 : 0;
    levelTextureDetail = characterTextureDetail = effectTextureDetail = large ? 2 : fast ? 1 : 0;
    treeModelDetail = characterModelDetail = veryFast ? 2 : fast ? 1 : 0;
    uiTextureDetail = 2;
    // A 32-bit back buffer where the display offers one (the device keeps a
    // 16-bit mode where it does not): 16 bits band the sky's gradients.
    bitDepth = fast ? 32 : 16;
}

// Takes one top-level element. A name not matched here goes to the base class, so a new name must
// not be one the base class already reads, or it would no longer get there.
void OrlOptions::ReadElement(const HvXMLTag& tag)
{
    const HvString& n = tag.name;
    if (n == "MouseRadiansPerPixel") mouseRadiansPerPixel = Real(tag);
    else if (n == "UseMouseInput") useMouseInput = Switch(tag);
    else if (n == "MoveShuffleThreshold") moveShuffleThreshold = Int(tag);
    else if (n == "MoveNormalThreshold") moveNormalThreshold = Int(tag);
    else if (n == "MoveFastThreshold") moveFastThreshold = Int(tag);
    else if (n == "MouseLookReverseY") mouseLookReverseY = Switch(tag);
    else if (n == "DefaultKeyMappingFilename") keyFileName = HvFileName(tag.text);
    else if (n == "Gameplay") {
        // Each child is matched on its own, so their order in the file has no effect.
        for (HvXMLTag* c = tag.firstChild; c; c = c->nextSibling) ReadGameplayItem(*c);
    } else if (n == "ShellBackgroundIndex") shellBackgroundIndex = Int(tag);
    else if (n == "ReticuleColorR") ReadIntWithin(tag, fileName, 0, 255, reticleColor[0]);
    else if (n == "ReticuleColorG") ReadIntWithin(tag, fileName, 0, 255, reticleColor[1]);
    else if (n == "ReticuleColorB") ReadIntWithin(tag, fileName, 0, 255, reticleColor[2]);
    else if (n == "ReticuleIFFColorR") ReadIntWithin(tag, fileName, 0, 255, reticleIFFColor[0]);
    else if (n == "ReticuleIFFColorG") ReadIntWithin(tag, fileName, 0, 255, reticleIFFColor[1]);
    else if (n == "ReticuleIFFColorB") ReadIntWithin(tag, fileName, 0, 255, reticleIFFColor[2]);
    else HvOptions::ReadElement(tag);
}

// Names it does not know are dropped, with no fallback to the base class. The word options keep
// their value when the text is none of their three words.
void OrlOptions::ReadGameplayItem(const HvXMLTag& tag)
{
    const HvString& n = tag.name;
    if (n == "RecordGame") recordGame = Switch(tag);
    else if (n == "ShowIntro") introMovie = tag.ReadBool();
    else if (n == "InitialRateOfFire") ReadWord(tag, kRateOfFireWords, initialRateOfFire);
    else if (n == "AlwaysRun") alwaysRun = Switch(tag);
    else if (n == "IFFType") ReadWord(tag, kIFFWords, iffType);
    else if (n == "AutoReloadOn") autoReloadOn = Switch(tag);
    else if (n == "UseDefaultPlan") useDefaultPlan = Switch(tag);
    else if (n == "AutoTarget") ReadWord(tag, kAutoTargetWords, autoTarget);
    else if (n == "ThreatIndicatorEnabled") threatIndicatorEnabled = Switch(tag);
    else if (n == "HeartbeatAlwaysOn") heartbeatAlwaysOn = Switch(tag);
}

// The counterpart of ReadElement and ReadGameplayItem. A name changed on one side only would make
// the saved value go unread at the next start.
void OrlOptions::WriteElements(HvXMLWriter& out)
{
    out.Float("MouseRadiansPerPixel", mouseRadiansPerPixel);
    out.Bool("UseMouseInput", useMouseInput);
    out.Int("MoveShuffleThreshold", moveShuffleThreshold);
    out.Int("MoveNormalThreshold", moveNormalThreshold);
    out.Int("MoveFastThreshold", moveFastThreshold);
    out.Bool("MouseLookReverseY", mouseLookReverseY);
    out.Text("DefaultKeyMappingFilename", keyFileName);
    // Everything up to the matching Close becomes a child of Gameplay, the only place where
    // ReadElement passes these names on.
    out.Open("Gameplay");
    out.Bool("RecordGame", recordGame);
    out.Bool("ShowIntro", introMovie);
    // Stored as a word and not as an index, so reordering the word table would change the index a
    // saved word reads back as.
    out.Text("InitialRateOfFire", Word(kRateOfFireWords, initialRateOfFire));
    out.Bool("AlwaysRun", alwaysRun);
    out.Text("IFFType", Word(kIFFWords, iffType));
    out.Bool("AutoReloadOn", autoReloadOn);
    out.Bool("UseDefaultPlan", useDefaultPlan);
    out.Text("AutoTarget", Word(kAutoTargetWords, autoTarget));
    out.Bool("ThreatIndicatorEnabled", threatIndicatorEnabled);
    out.Bool("HeartbeatAlwaysOn", heartbeatAlwaysOn);
    out.Close();
    out.Int("ShellBackgroundIndex", shellBackgroundIndex);
    // The spelling in the file differs from the field names; the reader expects exactly this one.
    out.Int("ReticuleColorR", reticleColor[0]);
    out.Int("ReticuleColorG", reticleColor[1]);
    out.Int("ReticuleColorB", reticleColor[2]);
    out.Int("ReticuleIFFColorR", reticleIFFColor[0]);
    out.Int("ReticuleIFFColorG", reticleIFFColor[1]);
    out.Int("ReticuleIFFColorB", reticleIFFColor[2]);
    HvOptions::WriteElements(out);
}

// Values get three treatments: plain numbers are taken as read, limited ones are pulled into
// range, and the model details are matched as words. A Gamma of 1.5 becomes 0.9 and a
// MipMapLODBias of 2 becomes 0.
void OrlOptions::ReadGraphicsItem(const HvXMLTag& tag, const HvString& n)
{
    if (n == "HumanShadowDetail") humanShadowDetail = Int(tag);
    else if (n == "VehicleShadowDetail") vehicleShadowDetail = Int(tag);
    else if (n == "BulletHoleMax") bulletHoleMax = Int(tag);
    else if (n == "Gamma") gamma = Within(Real(tag), 0.1f, 0.9f);
    else if (n == "DefaultMipMapping") defaultMipMapping = Switch(tag);
    else if (n == "MipMapLODBias") mipMapLodBias = Within(Real(tag), -10.0f, 0.0f);
    else if (n == "ShowDeadBodies") showDeadBodies = Switch(tag);
    else if (n == "CharVertexWeight") charVertexWeight = Switch(tag);
    else if (n == "ParticleDetail") particleDetail = Int(tag);
    else if (n == "UITextureDetail") uiTextureDetail = TextureDetail(Int(tag));
    else if (n == "LevelTextureDetail") levelTextureDetail = TextureDetail(Int(tag));
    else if (n == "CharacterTextureDetail") characterTextureDetail = TextureDetail(Int(tag));
    else if (n == "EffectTextureDetail") effectTextureDetail = TextureDetail(Int(tag));
    else if (n == "ZBufferBits") zBufferBits = ZBufferBits(Int(tag));
    else if (n == "TreeModelDetail") ReadWord(tag, kDetailWords, treeModelDetail);
    else if (n == "CharacterModelDetail") ReadWord(tag, kDetailWords, characterModelDetail);
    else HvOptions::ReadGraphicsItem(tag, n);
}

void OrlOptions::WriteGraphicsItems(HvXMLWriter& out)
{
    // The base class writes first here, while in WriteElements it writes last.
    HvOptions::WriteGraphicsItems(out);
    out.Int("HumanShadowDetail", humanShadowDetail);
    out.Int("VehicleShadowDetail", vehicleShadowDetail);
    out.Int("BulletHoleMax", bulletHoleMax);
    out.Float("Gamma", gamma);
    out.Bool("DefaultMipMapping", defaultMipMapping);
    out.Float("MipMapLODBias", mipMapLodBias);
    out.Bool("ShowDeadBodies", showDeadBodies);
    out.Bool("CharVertexWeight", charVertexWeight);
    out.Int("ParticleDetail", particleDetail);
    out.Int("UITextureDetail", uiTextureDetail);
    out.Int("LevelTextureDetail", levelTextureDetail);
    out.Int("CharacterTextureDetail", characterTextureDetail);
    out.Int("EffectTextureDetail", effectTextureDetail);
    out.Int("ZBufferBits", zBufferBits);
    out.Text("TreeModelDetail", Word(kDetailWords, treeModelDetail));
    out.Text("CharacterModelDetail", Word(kDetailWords, characterModelDetail));
}

// Reading, writing and the note of a removed file all use this one path.
std::string OrlOptions::RemotePasswordPath() { return core::UserStateFolder() + "/" + kRemotePasswordFile; }

bool OrlOptions::Load()
{
    // Both lists are filled by appending, so their counts start again here. Without that, a second
    // load would go on behind the first and drop entries once the lists were full.
    ipAddressCount = 0;
    chatMessageCount = 0;
    const bool ok = HvOptions::Load();
    // Remembers the frame rate switch as the file gave it; a failed load leaves the earlier note
    // alone.
    if (ok) loadedFrameRate = showFrameRate ? 1 : 0;
    return ok;
}

bool OrlOptions::Save()
{
    // A failure here is only logged. The other options are still saved, and the result speaks for
    // them alone.
    if (!WritePasswordFile()) HvLog::Line("OrlOptions: the remote server password could not be kept");
    return HvOptions::Save();
}

void OrlOptions::ReadMultiplayerItem(const HvXMLTag& tag, const HvString& name)
{
    if (name == "ChatMsg") {
        // Messages beyond the fixed number of slots are ignored.
        if (chatMessageCount >= kChatMessageCount) return;
        ChatMessage& c = chatMessages[chatMessageCount++];
        const HvString* text = tag.FindAttribute("text");
        // A message without a text attribute still takes up its slot, as an empty text.
        c.text = Widen(text ? *text : HvString(""));
        c.team = IsTrueText(tag.FindAttribute("team")) ? 1 : 0;
    } else if (name == "MPGameName") mpGameName = tag.text;
    else if (name == "MOTD") motd = tag.text;
    else if (name == "JoinPort") ReadIntWithin(tag, fileName, 0, 65535, joinPort);
    else if (name == "AnnouncePort") ReadIntWithin(tag, fileName, 0, 65535, announcePort);
    else if (name == "BehindFirewall") behindFirewall = tag.ReadBool();
    else if (name == "PreferredIP") preferredIP = tag.text;
    else if (name == "RemoteServerAccess") remoteServerAccess = tag.ReadBool();
    else if (name == "RemoteServerPasswd") {
        // The marker says that the text lies in the password file. If that file cannot be read,
        // the password stays as it was.
        if (tag.text == kRemotePasswordMarker) {
            ReadPasswordFile();
        } else {
            // Any other text is taken as the password itself, including an empty one, which is
            // what a save without a password writes.
            remoteServerPassword = tag.text;
            if (remoteServerPassword.Length())
                HvLog::Line("OrlOptions: RemoteServerPasswd was found in the clear in options.xml; it moves to "
                            "the per-user file at the next save");
        }
    } else if (name == "GameSynchTimeout") gameSynchTimeout = static_cast<float>(core::ParseDouble(tag.text.CStr()));
    // -1 is "none chosen"; no class lists more soldiers or kits than this.
    else if (name == "CharIndex") ReadIntWithin(tag, fileName, -1, kMaxChoiceIndex, charIndex);
    else if (name == "KitIndex") ReadIntWithin(tag, fileName, -1, kMaxChoiceIndex, kitIndex);
    else if (name == "IPAddress" && ipAddressCount < kIPAddressCount) ipAddresses[ipAddressCount++] = tag.text;
}

void OrlOptions::WriteMultiplayerItems(HvXMLWriter& out)
{
    std::string narrow;
    // Writes all slots, not just those counted while loading, so empty messages keep the later
    // ones in their places.
    for (const ChatMessage& c : chatMessages) {
        out.Open("ChatMsg");
        Narrow(c.text, narrow);
        out.Attribute("text", narrow);
        out.Attribute("team", c.team ? "true" : "false");
        out.Close();
    }
    out.Text("MPGameName", mpGameName);
    out.Text("MOTD", motd);
    out.Int("JoinPort", joinPort);
    out.Int("AnnouncePort", announcePort);
    out.Bool("BehindFirewall", behindFirewall);
    out.Text("PreferredIP", preferredIP);
    out.Bool("RemoteServerAccess", remoteServerAccess);
    // Only the marker or an empty text reaches the XML, never the password.
    out.Text("RemoteServerPasswd", remoteServerPassword.Length() ? kRemotePasswordMarker : "");
    out.Float("GameSynchTimeout", gameSynchTimeout);
    out.Int("CharIndex", charIndex);
    out.Int("KitIndex", kitIndex);
    for (const HvString& a : ipAddresses) out.Text("IPAddress", a);
}

bool OrlOptions::ReadPasswordFile()
{
    const std::string path = RemotePasswordPath();
    // O_NOFOLLOW makes the open fail if the last part of the path is a symbolic link, and
    // O_CLOEXEC keeps the descriptor from programs started later.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        HvLog::Line("OrlOptions: the remote server password file is missing");
        return false;
    }
    struct stat st{};
    // The checks are made on the open descriptor, so they concern the very file that is read next.
    // Mode 0600 passes, while 0640 fails because 077 catches its group bit. The size limit also
    // bounds the buffer below.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0 ||
        st.st_size > 4096) {
        close(fd);
        HvLog::Line("OrlOptions: the remote server password file is refused: it must be a plain file of this "
                    "user, readable by the user alone");
        return false;
    }
    std::string text(static_cast<size_t>(st.st_size), '\0');
    const ssize_t n = read(fd, text.data(), text.size());
    close(fd);
    if (n < 0) return false;
    // A read may return fewer bytes than the size promised, so the text is cut to what arrived. An
    // empty file gives an empty password.
    text.resize(static_cast<size_t>(n));
    // Copies up to the first zero byte.
    remoteServerPassword.Assign(text.c_str());
    for (char& c : text) c = '\0';
    return true;
}

namespace {

// The password file this process removed (or found absent) and has not
// written since: a save without a password need not remove it again. Only
// the game writes that file; another instance of it that writes one after our
// removal keeps its file until our next start.
std::mutex g_goneLock;
// Empty while no removal is on record. It holds the path and not a mere flag, so a different state
// folder brings a new removal.
std::string g_gonePath;

} // namespace

// Without a password it removes the file, otherwise it writes it anew. Only the writing half can
// return false.
bool OrlOptions::WritePasswordFile() const
{
    const std::string path = RemotePasswordPath();
    if (!remoteServerPassword.Length()) {
        // Held across the removal as well, so the note and the unlink belong together for other
        // threads saving at the same time.
        const std::lock_guard<std::mutex> lock(g_goneLock);
        if (g_gonePath == path) return true;
        // A file that was not there counts as removed. After any other error the path is not
        // noted, so the next save tries again.
        if (unlink(path.c_str()) == 0 || errno == ENOENT) g_gonePath = path;
        return true;
    }
    {
        const std::lock_guard<std::mutex> lock(g_goneLock);
        // Forgotten before the write starts, so even after a failed write a later save without a
        // password will remove what is there.
        g_gonePath.clear();
    }
    if (!core::EnsureUserFolder(core::UserStateFolder())) return false;
    // The mode applies only when the file is created, which is why it is set again below. O_TRUNC
    // drops the old text, so nothing of a longer password remains behind a shorter one.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // An older file may have had a wider mode.
    bool ok = fchmod(fd, 0600) == 0;
    const size_t length = remoteServerPassword.Length();
    // Nothing is written if the mode could not be set, and a partial write counts as a failure.
    ok = ok && write(fd, remoteServerPassword.CStr(), length) == static_cast<ssize_t>(length);
    // close stands first so that it runs even after an earlier failure; its own error also makes
    // the result false.
    ok = close(fd) == 0 && ok;
    return ok;
}
