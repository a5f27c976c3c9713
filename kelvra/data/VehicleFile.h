// VehicleFile: one vehicle (extension "vcl", root "VehicleFile"): its type, its
// model, its weapons (type and file each) and the physical and driving values.
// Type id 145.
//
// Rules:
// - "WeaponCount" sizes the weapon list (SetWeaponCount; negative is 0); each
//   "Weapon" element fills the next place from its attributes in file order.
//   Damaged input refuses the file with a log line naming it: a count larger
//   than the file's elements could fill, or a "Weapon" element with no place
//   left (beyond the count, or before it).
// - Physical values are saved "%g".
// - Stream form: version, name, type, model, weapon count and weapons, seven
//   floats. A weapon count that the bytes left cannot hold, or a short stream,
//   refuses the stream (failbit, defaults restored).
#pragma once

#include "foundation/HvArray.h"
#include "foundation/HvString.h"
#include "data/HvDataFile.h"

struct VehicleWeapon {
    int32_t weaponType = 0;
    HvString weaponFilename;
};

class VehicleFile : public HvDataFile {
public:
    static constexpr uint16_t kTypeId = 145;
    // 25 degrees in radians.
    static constexpr float kTurningSpeed = 3.14159265358979f * 0.1388889f;

    VehicleFile();
    ~VehicleFile() override;
    static HvObject* Create();

    uint16_t GetTypeId() const override { return kTypeId; }
    void Read(std::istream& in) override;
    void Write(std::ostream& out) const override;
    bool LoadFromFile(int32_t fileIndex) override;
    bool SaveToFile(int32_t fileIndex) override;
    void Reset() override;
    uint32_t GetStreamSize() const override;
    // False, unchanged, when the storage cannot be had.
    bool SetWeaponCount(int32_t n);
    void CopyFrom(const VehicleFile& other);

    int32_t type = 6;
    HvString modelName;
    HvArray<VehicleWeapon> weapons{0};
    float bodyMass = 1000.0f;
    float wheelMass = 15.0f;
    float suspensionStrength = 115.0f;
    float acceleration = 1.0f;
    float deacceleration = 0.5f;
    float topSpeed = 3.0f;
    float turningSpeed = kTurningSpeed;
};
