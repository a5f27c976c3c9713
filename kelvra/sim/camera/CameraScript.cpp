/*
 * Holds camera presets as one growing array of records, split into banks of equal size and
 * numbered from 1. The current bank and a key give a record's index, and asking for an index also
 * grows the array. The whole array goes to and from a versioned binary stream, which the file
 * functions wrap with a temporary file on saving and a size check on loading. Names are looked up
 * in the user's folder first, then under the game's root.
 */
#include "sim/camera/CameraScript.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <vector>

#include "core/PathMapper.h"
#include "core/UserFolders.h"
#include "foundation/HvStreamIO.h"
#include "sim/state/StateRecordIO.h"
#include "framework/HvGameDirectories.h"
#include "framework/HvGameStateMgr.h"

namespace {

bool ReadFlag(std::istream& in, uint8_t& flag) { return ReadLE(in, flag) && flag <= 1; }

bool Exists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

CameraScript& CameraScript::Global()
{
    static CameraScript script;
    return script;
}

// Keys count from 0 within a bank, so bank 2, key 3 gives kBankSize + 3. The array is first filled
// with default records to the end of the current bank, which makes the index valid for keys from 0
// to kBankSize - 1.
int32_t CameraScript::PresetIndex(int32_t key)
{
    const int32_t needed = bank * kBankSize;
    while (records.Count() < needed) records.Append(CameraScriptKey());
    return (bank - 1) * kBankSize + key;
}

// Stops at either end without wrapping: from bank 1 a step of -1 stays at 1.
void CameraScript::StepBank(int32_t delta)
{
    bank += delta;
    if (bank < 1) bank = 1;
    if (bank > kBanks) bank = kBanks;
}

void CameraScript::Clear()
{
    records.SetSizeNoCopy(0);
    bank = 1;
}

// The order must match Read field for field. An empty record is its mode alone, and a room or
// object id is present only when the flag before it is set, so records vary in length.
void CameraScript::Write(std::ostream& out) const
{
    WriteLE(out, int32_t(kVersion));
    WriteLE(out, int32_t(records.Count()));
    for (int32_t i = 0; i < records.Count(); ++i) {
        const CameraScriptKey& r = records[i];
        WriteLE(out, r.mode);
        if (r.mode == CameraScriptKey::kEmpty) continue;
        WriteVector(out, r.position);
        WriteQuaternion(out, r.rotation);
        const uint8_t hasRoom = r.roomId != CameraScriptKey::kNoRoom ? 1 : 0;
        WriteLE(out, hasRoom);
        if (hasRoom) WriteLE(out, r.roomId);
        WriteLE(out, r.fieldOfView);
        WriteLE(out, r.targetFieldOfView);
        WriteLE(out, r.zoom);
        WriteLE(out, r.attached);
        if (r.attached) WriteLE(out, r.attachedObjectId);
        WriteVector(out, r.attachOffset);
        WriteQuaternion(out, r.attachRotation);
    }
}

bool CameraScript::Read(std::istream& in)
{
    int32_t version = 0, count = 0;
    if (!ReadLE(in, version) || version != kVersion) return false;
    if (!ReadLE(in, count) || count < 0 || count > kMaxRecords) return false;
    // The records are read whole before the script changes.
    std::vector<CameraScriptKey> read(static_cast<size_t>(count));
    for (CameraScriptKey& r : read) {
        if (!ReadLE(in, r.mode) || r.mode < 0 || r.mode > CameraScriptKey::kEmpty) return false;
        if (r.mode == CameraScriptKey::kEmpty) continue;
        uint8_t hasRoom = 0;
        if (!ReadVector(in, r.position) || !ReadQuaternion(in, r.rotation) || !ReadFlag(in, hasRoom)) return false;
        // A set flag followed by the no-room value is refused; Write never produces that pair.
        if (hasRoom && (!ReadLE(in, r.roomId) || r.roomId == CameraScriptKey::kNoRoom)) return false;
        if (!hasRoom) r.roomId = CameraScriptKey::kNoRoom;
        if (!ReadLE(in, r.fieldOfView) || !ReadLE(in, r.targetFieldOfView) || !ReadLE(in, r.zoom) ||
            !ReadFlag(in, r.attached))
            return false;
        if (r.attached && !ReadLE(in, r.attachedObjectId)) return false;
        if (!r.attached) r.attachedObjectId = -1;
        if (!ReadVector(in, r.attachOffset) || !ReadQuaternion(in, r.attachRotation)) return false;
    }
    // Nothing may follow the last record.
    if (in.peek() != std::char_traits<char>::eof()) return false;

    while (records.Count() < count) records.Append(CameraScriptKey());
    // The loop above only grows the array; this cuts off records left from a longer script.
    records.SetSize(count);
    for (int32_t i = 0; i < count; ++i) {
        const CameraScriptKey& r = read[static_cast<size_t>(i)];
        if (r.mode == CameraScriptKey::kEmpty)
            records[i].mode = r.mode; // an empty record keeps its other fields
        else
            records[i] = r;
    }
    bank = 1;
    return true;
}

// Lower-cased before the ending is tested, so "Intro.CSP" and "Intro" both become "intro.csp".
HvString CameraScript::FileName(const HvString& argument)
{
    if (argument.Length() == 0) return HvString(kDefaultName);
    HvString name(argument);
    name.ToLower();
    if (!name.EndsWith(".csp")) name += ".csp";
    return name;
}

std::string CameraScript::SavePath(const HvString& name)
{
    return core::UserDataFolder() + "/" + name.CStr();
}

// A user's file hides the game's file of the same name; the result is empty when neither exists.
std::string CameraScript::LoadPath(const HvString& name)
{
    const std::string user = SavePath(name);
    if (Exists(user)) return user;
    HvGameStateMgr* states = HvGameStateMgr::Existing();
    HvGameDirectories* folders = states ? states->GetDirectories() : nullptr;
    if (!folders || folders->root.Length() == 0) return std::string();
    std::string base = folders->root.CStr();
    if (base.back() != '\\' && base.back() != '/') base += '\\';
    const std::string game = core::ToHostPath(base + name.CStr());
    return Exists(game) ? game : std::string();
}

// The rename comes only after a complete write, so a write that fails leaves the earlier file as
// it was.
bool CameraScript::SaveFile(const std::string& path) const
{
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && !core::EnsureUserFolder(path.substr(0, slash))) return false;
    const std::string temp = path + ".tmp";
    bool ok = false;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (out) {
            Write(out);
            // Pushes the buffered bytes out so that a write error shows in the stream state tested
            // next.
            out.flush();
            ok = bool(out);
        }
    }
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    core::RefreshListings(); // written behind the path mapper: found at once
    return true;
}

bool CameraScript::LoadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // A file larger than the largest script is refused before it is read.
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // The 8 bytes are the version and the record count. A failed tellg gives -1 and is refused
    // here too.
    if (size < 8 || size > 8 + std::streamoff(kMaxRecords) * kMaxRecordBytes) return false;
    in.seekg(0, std::ios::beg);
    return Read(in);
}
