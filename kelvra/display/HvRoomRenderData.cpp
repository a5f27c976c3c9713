/*
 * Keeps a sparse table of heap-allocated room records indexed by render room: Make grows it on
 * demand, Find reads it without growing it and Clear frees it, while the static helpers take a
 * null record as an empty one.
 */
#include "display/HvRoomRenderData.h"

HvRoomRenderRecord* HvRoomRenderData::Find(uint32_t renderRoom) const
{
    if (renderRoom >= uint32_t(records_.Count())) return nullptr;
    return records_[int32_t(renderRoom)];
}

HvRoomRenderRecord& HvRoomRenderData::Make(uint32_t renderRoom)
{
    // A record already there comes back untouched. Otherwise the table is padded with nulls up to
    // the index: with 4 slots, Make(6) appends three and fills slot 6.
    if (HvRoomRenderRecord* found = Find(renderRoom)) return *found;
    while (uint32_t(records_.Count()) <= renderRoom) records_.Append(nullptr);
    HvRoomRenderRecord* made = new HvRoomRenderRecord;
    records_[int32_t(renderRoom)] = made;
    return *made;
}

void HvRoomRenderData::Clear()
{
    for (HvRoomRenderRecord* r : records_) delete r;
    records_.SetSize(0);
}

int32_t HvRoomRenderData::SectionCount(const HvRoomRenderRecord* record)
{
    return record ? record->sections.Count() : 0;
}

int32_t HvRoomRenderData::SubsectionCount(const HvRoomRenderRecord* record, int32_t section)
{
    if (!record || section < 0 || section >= record->sections.Count()) return 0;
    return record->sections[section].subsections.Count();
}

void HvRoomRenderData::SetVariation(HvRoomRenderRecord* record, int32_t section, int32_t subsection,
                                    int32_t variation)
{
    // SubsectionCount gives 0 for a null record or a bad section, so this one test guards the
    // indexing below.
    if (subsection < 0 || subsection >= SubsectionCount(record, section)) return;
    for (HvRenderObject& o : record->sections[section].subsections[subsection].objects) o.variation = variation;
}
