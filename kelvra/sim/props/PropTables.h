// The fixed tables of a dynamic prop's model keys: the destroy categories
// ("destroycatagory=", spelt as the level designers' key is) with their hit
// points, and the penetration materials ("penetrationType=") with the
// resistance and loss fraction a bullet meets in them. Names are compared
// exactly, case included; the first match wins.
#pragma once

#include <cstdint>

#include "foundation/HvString.h"

namespace PropTables {

inline constexpr int32_t kLight = 0;
inline constexpr int32_t kIndestructible = 4;

// The index (0 "light" to 4 "indestructible") of the category name, or -1
// when the name is none of them (the prop then stays light).
int32_t FindDestroyCategory(const HvString& name);
// Hit points of category 0 to 4: 1, 10, 30, 60, 100; 100 for any other index.
float HitPointsForCategory(int32_t category);

struct PenetrationMaterial {
    const char* name;
    float resistance;
    float loss;
};
// The material of the name; null when there is none (the prop keeps
// resistance 0.0 and loss 1.0).
const PenetrationMaterial* FindPenetrationMaterial(const HvString& name);

} // namespace PropTables
