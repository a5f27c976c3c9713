#include "multiplayer/OrlOptions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Text.h"
#include "core/UserFolders.h"
#include "foundation/HvLog.h"
#include "foundation/HvXMLTag.h"

namespace {

HvXMLTag* IntTag(const char* name, long v)
{
    return HvXMLTag::CreateWithText(name, core::FormatInt(v).c_str());
}

HvXMLTag* FloatTag(const char* name, float v)
{
    return HvXMLTag::CreateWithText(name, core::FormatC("%f", static_cast<double>(v)).c_str());
}

} // namespace

std::string OrlOptions::RemotePasswordPath() { return core::UserStateFolder() + "/" + kRemotePasswordFile; }

bool OrlOptions::Load()
{
    ipAddressCount = 0;
    return HvOptions::Load();
}

bool OrlOptions::Save()
{
    if (!WritePasswordFile()) HvLog::Line("OrlOptions: the remote server password could not be kept");
    return HvOptions::Save();
}

void OrlOptions::ReadMultiplayerItem(const HvXMLTag& tag, const HvString& name)
{
    if (name == "MPGameName") mpGameName = tag.text;
    else if (name == "MOTD") motd = tag.text;
    else if (name == "JoinPort") joinPort = static_cast<uint16_t>(core::ParseInt(tag.text.CStr()));
    else if (name == "AnnouncePort") announcePort = static_cast<uint16_t>(core::ParseInt(tag.text.CStr()));
    else if (name == "BehindFirewall") behindFirewall = tag.ReadBool();
    else if (name == "PreferredIP") preferredIP = tag.text;
    else if (name == "RemoteServerAccess") remoteServerAccess = tag.ReadBool();
    else if (name == "RemoteServerPasswd") {
        if (tag.text == kRemotePasswordMarker) {
            ReadPasswordFile();
        } else {
            remoteServerPassword = tag.text;
            if (remoteServerPassword.Length())
                HvLog::Line("OrlOptions: RemoteServerPasswd was found in the clear in options.xml; it moves to "
                            "the per-user file at the next save");
        }
    } else if (name == "GameSynchTimeout") gameSynchTimeout = static_cast<float>(core::ParseDouble(tag.text.CStr()));
    else if (name == "CharIndex") charIndex = core::ParseInt(tag.text.CStr());
    else if (name == "KitIndex") kitIndex = core::ParseInt(tag.text.CStr());
    else if (name == "IPAddress" && ipAddressCount < kIPAddressCount) ipAddresses[ipAddressCount++] = tag.text;
}

void OrlOptions::WriteMultiplayerItems(HvXMLTag& tag)
{
    tag.AddChild(HvXMLTag::CreateWithText("MPGameName", mpGameName.CStr()));
    tag.AddChild(HvXMLTag::CreateWithText("MOTD", motd.CStr()));
    tag.AddChild(IntTag("JoinPort", joinPort));
    tag.AddChild(IntTag("AnnouncePort", announcePort));
    tag.AddChild(HvXMLTag::CreateBool("BehindFirewall", behindFirewall));
    tag.AddChild(HvXMLTag::CreateWithText("PreferredIP", preferredIP.CStr()));
    tag.AddChild(HvXMLTag::CreateBool("RemoteServerAccess", remoteServerAccess));
    tag.AddChild(HvXMLTag::CreateWithText("RemoteServerPasswd",
                                          remoteServerPassword.Length() ? kRemotePasswordMarker : ""));
    tag.AddChild(FloatTag("GameSynchTimeout", gameSynchTimeout));
    tag.AddChild(IntTag("CharIndex", charIndex));
    tag.AddChild(IntTag("KitIndex", kitIndex));
    for (const HvString& a : ipAddresses) tag.AddChild(HvXMLTag::CreateWithText("IPAddress", a.CStr()));
}

bool OrlOptions::ReadPasswordFile()
{
    const std::string path = RemotePasswordPath();
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        HvLog::Line("OrlOptions: the remote server password file is missing");
        return false;
    }
    struct stat st{};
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
    text.resize(static_cast<size_t>(n));
    remoteServerPassword.Assign(text.c_str());
    for (char& c : text) c = '\0';
    return true;
}

bool OrlOptions::WritePasswordFile() const
{
    const std::string path = RemotePasswordPath();
    if (!remoteServerPassword.Length()) {
        unlink(path.c_str());
        return true;
    }
    if (!core::EnsureUserFolder(core::UserStateFolder())) return false;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // An older file may have had a wider mode.
    bool ok = fchmod(fd, 0600) == 0;
    const size_t length = remoteServerPassword.Length();
    ok = ok && write(fd, remoteServerPassword.CStr(), length) == static_cast<ssize_t>(length);
    ok = close(fd) == 0 && ok;
    return ok;
}
