// CameraScript: the stored camera views (presets) an observer records and
// recalls with keys, in banks of nine, and their binary file (".csp", default
// "camerascript.csp").
//
// File form, little-endian, floats IEEE single: i32 version (2), i32 count,
// then per record: i32 mode; unless the mode is 5 (an empty record, written
// as its mode alone) position (3 f32), rotation (4 f32), u8 hasRoom, u16 room
// id when hasRoom, fieldOfView, targetFieldOfView, zoom (f32 each), u8
// attached, i32 game-object id when attached, attachOffset (3 f32),
// attachRotation (4 f32).
//
// Rules:
// - Read takes version 2 only, modes 0 to 5, flag bytes 0 or 1, at most
//   kMaxRecords records (20 banks of 9), and no bytes after the last record; a
//   short, damaged or oversized file is refused whole and the script is left
//   as it was.
// - Records hold the room and the attached object by id, never by pointer;
//   the camera looks them up when it recalls a view.
// - Files are written through a temporary file renamed over the old one, so a
//   write cut short leaves the old script. Scripts are the user's own
//   recordings: they are saved in the per-user data folder and loaded from it
//   first, then from the game folder.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

#include "foundation/HvArray.h"
#include "foundation/HvQuaternion.h"
#include "foundation/HvString.h"
#include "foundation/HvVector3.h"

struct CameraScriptKey {
    static constexpr int32_t kEmpty = 5;
    static constexpr uint16_t kNoRoom = 0xFFFF;

    int32_t mode = kEmpty;
    HvVector3 position;
    HvQuaternion rotation;
    uint16_t roomId = kNoRoom;
    float fieldOfView = 1.0f;
    float targetFieldOfView = 0.0f;
    float zoom = 1.0f;
    uint8_t attached = 0;
    int32_t attachedObjectId = -1;
    HvVector3 attachOffset;
    HvQuaternion attachRotation;
};

class CameraScript {
public:
    static constexpr int32_t kVersion = 2;
    static constexpr int32_t kBankSize = 9;
    static constexpr int32_t kBanks = 20;
    static constexpr int32_t kMaxRecords = kBankSize * kBanks;
    // The largest record: mode, every field, a room id and an object id.
    static constexpr int32_t kMaxRecordBytes = 4 + 12 + 16 + 1 + 2 + 12 + 1 + 4 + 12 + 16;
    static constexpr const char* kDefaultName = "camerascript.csp";

    // The one script of the program.
    static CameraScript& Global();

    HvArray<CameraScriptKey> records{1};
    int32_t bank = 1;

    // The record index of preset key k (0 to 8) in the current bank, the
    // script grown with fresh records to hold the whole bank.
    int32_t PresetIndex(int32_t key);
    void StepBank(int32_t delta);
    void Clear();

    void Write(std::ostream& out) const;
    // False, the script unchanged, for a refused stream (see Rules). An
    // accepted one resizes the script to its count (kept records keep what a
    // record of mode 5 does not carry) and returns the bank to 1.
    bool Read(std::istream& in);

    // A console argument as a script file name: lower case, ".csp" appended
    // when missing; empty gives the default name.
    static HvString FileName(const HvString& argument);
    // The host path the script of that name is saved to.
    static std::string SavePath(const HvString& name);
    // The host path a script of that name is loaded from: the per-user one
    // when it exists, else the game folder's; empty when neither exists.
    static std::string LoadPath(const HvString& name);
    bool SaveFile(const std::string& path) const;
    bool LoadFile(const std::string& path);
};
