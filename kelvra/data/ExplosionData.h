// ExplosionData: the explosion of a projectile or hand-held item: blast radius
// (kept with its square), an optional directional blast with a front and a back
// zone, the stun-only flag, the visual explosion, the damage through walls and
// four sets of combat coefficients (V0, V1, V2, K1, K2 per set).
//
// It has no file of its own: the owning record hands it the children of its
// root that it does not know (ReadElement), lets it append its elements when
// saving (WriteElements) and embeds its 150-byte stream form.
//
// Rules:
// - Booleans are "TRUE"/"FALSE" (true only for the exact text "TRUE").
// - A "CombatCoefficient" element fills the set of its "CombatCoefficientIndex"
//   (set 0 until the index is met). An index outside 0 to 3 is damage: the values
//   that follow it go nowhere and HasBadIndex() is true until the next Reset, so
//   the owner refuses the file.
// - Saving writes the back blast and the zones only for a directional explosion,
//   and the coefficient sets in use: four for a directional one, else set 0.
// - The stream form carries the squares as they are; Read does not recompute them.
#pragma once

#include <cstdint>
#include <iosfwd>

class HvXMLTag;

struct ExplosionZone {
    float nearHalfHeight = 0.5f;
    float nearHalfWidth = 0.5f;
    float farHalfHeight = 0.5f;
    float farHalfWidth = 0.5f;
    float length = 1.0f;
};

struct CombatCoefficientSet {
    float v0 = 0.0f;
    float v1 = 0.0f;
    float v2 = 0.0f;
    float k1 = 0.0f;
    float k2 = 0.0f;
};

class ExplosionData {
public:
    static constexpr uint32_t kStreamSize = 150;
    static constexpr int32_t kSetCount = 4;
    // Visual explosion names by VisualExplosionType (0 to 4).
    static const char* VisualName(int32_t type);

    ExplosionData() = default;

    void Reset();
    bool ReadElement(const HvXMLTag& element);
    void WriteElements(HvXMLTag& root) const;
    // False (failbit set, defaults restored) on a short stream.
    bool Read(std::istream& in);
    void Write(std::ostream& out) const;
    uint32_t GetStreamSize() const { return kStreamSize; }
    bool HasBadIndex() const { return badIndex_; }
    // False, with a line naming the file under the owner's prefix, after a bad index.
    bool CheckIndex(const char* prefix, int32_t fileIndex) const;

    int32_t explosionDataVersion = 1;
    uint8_t isDirectional = 0;
    uint8_t isStunOnly = 0;
    int32_t visualExplosionType = 0;
    float blastRadius = 0.0f;
    float blastRadiusSquared = 0.0f;
    ExplosionZone frontZone;
    ExplosionZone backZone;
    float backBlastRadius = 0.0f;
    float backBlastRadiusSquared = 0.0f;
    CombatCoefficientSet sets[kSetCount];
    float damageThroughWalls = 0.0f;

private:
    static void ReadZone(const HvXMLTag& element, ExplosionZone& zone);
    void ReadCombatCoefficient(const HvXMLTag& element);

    bool badIndex_ = false;
};
