// GunFile: one type of firearm (extension "gun", root "GunFile"): model, name
// texts, magazine, ballistics, fire modes, zoom levels, reticule, accuracy by
// movement and posture, turn bands, recoil, sounds and the projectile it fires.
// Type id 141; the data manager gives each record a catalogue id.
//
// Rules:
// - Current version 1.5, saved "%f" from the record's version.
// - A "Selective" element with options rebuilds the fire modes (at most 255;
//   later options are ignored); "IsFullAuto" counts by its presence.
// - "Zoom" values below 1.0 are skipped; at most three levels are taken. The
//   zoom level count is 3 for weapon motion type 2, else 2; only that many are
//   saved.
// - A gun without fire modes is refused with "GunFile: file <path> has no
//   selector settings".
// - Stream form: see Write; the turn bands do not travel. A fire-mode count
//   above 255 or larger than the bytes left could hold, or a short stream,
//   refuses the stream (failbit, defaults restored).
#pragma once

#include "foundation/HvArray.h"
#include "foundation/HvFileName.h"
#include "foundation/HvString.h"
#include "data/HvDataFile.h"

class HvXMLTag;

struct GunFireMode {
    uint16_t rateOfFire = 0;
    uint16_t roundsPerPull = 0;
    uint8_t fullAuto = 0;
    HvFileName startSound;
    HvFileName endSound;
};

struct GunRect {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

// The gun's own fields with their defaults; Reset and CopyFrom assign them whole.
struct GunFields {
    HvArray<GunFireMode> fireModes{4};
    HvFileName modelFileName;
    HvString nameToken;
    uint16_t magazineCapacity = 0;
    uint16_t unnamed = 0;
    float maxRange = 0.0f;
    HvString reticuleTextureName;
    GunRect reticuleBase;
    GunRect reticulePip;
    float reticulePipMaxOffset = 0.0f;
    float reticulePipBaseOffset = 0.0f;
    float velocityCoefficients[3] = {};
    float killCoefficients[2] = {};
    uint16_t projectileCount = 1;
    float projectileSpread = 0.0f;
    float zoomLevels[3] = {1.0f, 1.0f, 1.0f};
    float recoil = 1.0f;
    float stabilizationTime = 1.0f;
    // By movement (run, walk, shuffle, stationary), then posture (stand, crouch, prone).
    float accuracy[4][3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    float turnBandVelocities[5] = {1, 2, 3, 4, 100000};
    float turnBandMultipliers[5] = {1, 2, 3, 4, 5};
    int32_t weaponMotionType = 0;
    uint8_t silenced = 0;
    uint8_t hasUnderbarrelWeapon = 0;
    uint8_t forwardGrip = 0;
    HvFileName underbarrelWeaponName;
    int32_t iconIndex = -1;
    float weight = 0.0f;
    float magazineWeight = 0.0f;
    HvFileName projectileFileName;
    float muzzleFlashScale = 1.0f;
    int32_t tracerFrequency = 0;
    HvString descriptionToken;
};

class GunFile : public HvDataFile, public GunFields {
public:
    static constexpr uint16_t kTypeId = 141;
    static constexpr float kVersion = 1.5f;
    static constexpr int32_t kMaxFireModes = 255;

    GunFile();
    ~GunFile() override;
    static HvObject* Create();

    uint16_t GetTypeId() const override { return kTypeId; }
    void Read(std::istream& in) override;
    void Write(std::ostream& out) const override;
    bool LoadFromFile(int32_t fileIndex) override;
    bool SaveToFile(int32_t fileIndex) override;
    void Reset() override;
    uint32_t GetStreamSize() const override;
    void ReadSelective(const HvXMLTag& element);
    void ReadZoomSettings(const HvXMLTag& element);
    void WriteElements(HvXMLTag& root) const;
    int32_t GetZoomLevelCount() const { return weaponMotionType == 2 ? 3 : 2; }
    void CopyFrom(const GunFile& other);
};
