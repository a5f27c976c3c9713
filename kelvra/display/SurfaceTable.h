// SurfaceTable: the one table of the program that turns a collision face's
// material code into its surface record: the footstep and cartridge-case
// sounds of the material, two sound factors, three flags and the collision
// flags the map's faces take. Code c (0 to 25) is surface index c + 1, code -1
// (no material) index 0; any other code has no record. The surface index
// travels in the bullet-impact codes.
//
// The display manager makes the table when it is made and destroys it with
// itself; it hands the lookup out as the polygon models' group hook, which
// fills a group's material with the record: the world and the simulation read
// its first byte as the surface index.
//
// A record's looked-up flag is set by every lookup that returns it; the rest
// of a record is fixed. Main thread only.
#pragma once

#include <bit>
#include <cstdint>
#include <memory>

#include "foundation/HvString.h"

class HvPolygonModelParts;

class HvGeometryNode;

struct SurfaceRecord {
    uint32_t index = 0; // first: its low byte is what a material's readers take
    HvString footstepSound;
    HvString secondSound;
    HvString thirdSound;
    HvString casingSound;
    float factorA = 0.75f;
    float factorB = 0.0f;
    uint8_t lookedUp = 0;
    uint8_t flagA = 0;
    uint8_t flagB = 0;
    uint32_t collisionFlags = 0;

    // The record as a material's readers see it (first byte: the index).
    const uint8_t* AsMaterial() const { return reinterpret_cast<const uint8_t*>(&index); }
};
static_assert(std::endian::native == std::endian::little, "a material's first byte is the record's index");

class SurfaceTable {
public:
    static constexpr int32_t kRecordCount = 27;

    SurfaceTable(const SurfaceTable&) = delete;
    SurfaceTable& operator=(const SurfaceTable&) = delete;
    ~SurfaceTable();

    // Makes the table on the first call; later calls answer the same table.
    static SurfaceTable* GetInstance();
    // The table, or null while none is made.
    static SurfaceTable* Existing() { return s_instance; }
    // Destroys the table and clears the pointer; nothing without one.
    static void DestroyInstance();

    // The record of a material code, its looked-up flag set; null for a code
    // outside -1..25.
    SurfaceRecord* FindRecord(int32_t code);
    // The record at a surface index; null outside 0..26.
    const SurfaceRecord* GetRecord(int32_t index) const;

    // The lookup handed out: both outputs cleared first, then the record of
    // the code and its collision flags; false (outputs cleared) without one.
    // Code -1 asks the node's part at partIndex for its material's code
    // (HvMaterial::surfaceCode of the part's material state); a part without
    // one, or no such part, leaves -1 (index 0).
    static bool LookUpPartSurface(const HvGeometryNode* node, int32_t code, int32_t partIndex,
                                  const SurfaceRecord** record, uint32_t* collisionFlags);
    // The same in the polygon models' group-hook form (model value, material
    // code, part index, out material, out mask word); the model value names
    // the node being read (HvPolygonModelNode), whose part answers code -1.
    static bool GroupHook(uint32_t modelValue, int32_t code, int32_t partIndex, const uint8_t** material,
                          uint32_t* maskWord);
    // The render parts the polygon models' mirrored groups take their
    // triangles, vertices and planes from: the node being read's own. A
    // part with a corner outside the node's positions gives no polygons (a
    // mirrored polygon must never point past the array); a part's default
    // mask word is its surface's collision flags.
    static HvPolygonModelParts* PolygonParts();

private:
    SurfaceTable();
    std::unique_ptr<SurfaceRecord> records_[kRecordCount];
    static inline SurfaceTable* s_instance = nullptr;
};
