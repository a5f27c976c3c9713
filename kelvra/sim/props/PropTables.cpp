/*
 * Looks up a prop's destroy category, its hit points and its penetration material by linear search
 * or index in constant tables. A name without a buffer is compared as an empty text and so matches
 * no entry.
 */
#include "sim/props/PropTables.h"

#include <cstring>

namespace PropTables {
namespace {

constexpr const char* kCategories[] = {"light", "medium", "heavy", "extraheavy", "indestructible"};
// Runs parallel to kCategories: an index found there is used here, so both must keep the same
// order and length.
constexpr float kHitPoints[] = {1.0f, 10.0f, 30.0f, 60.0f, 100.0f};

// Solid thick metal and concrete stop what enters them: their loss is 100,
// not a fraction.
constexpr PenetrationMaterial kMaterials[] = {
    {"hollowThinWood", 300.0f, 0.3f},
    {"solidThinWood", 400.0f, 0.4f},
    {"hollowThickWood", 325.0f, 0.5f},
    {"solidThickWood", 500.0f, 0.65f},
    {"hollowThinMetal", 400.0f, 0.4f},
    {"solidThinMetal", 600.0f, 0.5f},
    {"hollowThickMetal", 700.0f, 0.65f},
    {"solidThickMetal", 1000.0f, 100.0f},
    {"standardGlass", 10.0f, 0.05f},
    {"safetyGlass", 100.0f, 0.1f},
    {"bulletResistantGlass", 500.0f, 0.5f},
    {"heavyBulletResistantGlass", 1000.0f, 0.95f},
    {"concrete", 1500.0f, 100.0f},
};

} // namespace

int32_t FindDestroyCategory(const HvString& name)
{
    for (int32_t i = 0; i < int32_t(sizeof kCategories / sizeof kCategories[0]); ++i)
        if (std::strcmp(name.GetBuffer() ? name.GetBuffer() : "", kCategories[i]) == 0) return i;
    return -1;
}

float HitPointsForCategory(int32_t category)
{
    // The bound is the last index of the table, and an unknown category (-1) gets the same 100 as
    // an indestructible one.
    return category >= 0 && category <= kIndestructible ? kHitPoints[category] : 100.0f;
}

const PenetrationMaterial* FindPenetrationMaterial(const HvString& name)
{
    const char* text = name.GetBuffer() ? name.GetBuffer() : "";
    // The result points into the constant table, so it stays valid and the caller must not free
    // it.
    for (const PenetrationMaterial& m : kMaterials)
        if (std::strcmp(text, m.name) == 0) return &m;
    return nullptr;
}

} // namespace PropTables
