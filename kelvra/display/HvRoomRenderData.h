// HvRoomRenderData: the display's render data of the map's rooms, one record
// per render room index. A record holds sections, a section subsections, a
// subsection its render objects; the scene build gives each subsection one
// random variation value (0..99), which every object of it takes.
//
// The table owns its records; a record lives until Clear or the table's end.
// Nothing in the map load fills the table yet.
#pragma once

#include <cstdint>

#include "foundation/HvArray.h"

struct HvRenderObject {
    int32_t variation = 0;
};

struct HvRenderSubsection {
    HvArray<HvRenderObject> objects{1};
};

struct HvRenderSection {
    HvArray<HvRenderSubsection> subsections{1};
};

struct HvRoomRenderRecord {
    HvArray<HvRenderSection> sections{1};
};

class HvRoomRenderData {
public:
    HvRoomRenderData() = default;
    HvRoomRenderData(const HvRoomRenderData&) = delete;
    HvRoomRenderData& operator=(const HvRoomRenderData&) = delete;
    ~HvRoomRenderData() { Clear(); }

    // The record of the render room, or null.
    HvRoomRenderRecord* Find(uint32_t renderRoom) const;
    // The record of the render room, made empty when there is none.
    HvRoomRenderRecord& Make(uint32_t renderRoom);
    void Clear();

    static int32_t SectionCount(const HvRoomRenderRecord* record);
    static int32_t SubsectionCount(const HvRoomRenderRecord* record, int32_t section);
    // Every object of the subsection takes the value; indices outside the
    // counts change nothing.
    static void SetVariation(HvRoomRenderRecord* record, int32_t section, int32_t subsection, int32_t variation);

private:
    HvArray<HvRoomRenderRecord*> records_{4}; // by render room index; null for none
};
