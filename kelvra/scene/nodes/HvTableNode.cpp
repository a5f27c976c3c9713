/*
 * Keeps the record table of a node as an array of groups, each an array of record pointers that
 * the node owns. AddGroup comes first, since AddRecord needs an existing group index. Lookups are
 * by index pair, and FindRecord turns a pointer back into that pair. The cap on both arrays keeps
 * indices within 0 to 65,534, which makes the 16-bit casts lossless.
 */
#include "scene/nodes/HvTableNode.h"

HvTableItem* HvTableRecord::AddItem(uint32_t value)
{
    if (items.Count() >= HvTableNode::kMaxCount) return nullptr;
    const int32_t index = items.Append(HvTableItem{value});
    return index < 0 ? nullptr : &items[index];
}

HvTableNode::~HvTableNode()
{
    for (Group* g : groups_) {
        // The records go before the group that lists them. A record must therefore be added only
        // once, or it would be deleted twice.
        for (HvTableRecord* r : g->records) delete r;
        delete g;
    }
}

int32_t HvTableNode::AddGroup()
{
    if (groups_.Count() >= kMaxCount) return -1;
    auto* g = new Group;
    const int32_t index = groups_.Append(g);
    if (index < 0) delete g;
    return index;
}

bool HvTableNode::AddRecord(uint16_t group, HvTableRecord* record)
{
    if (!record || group >= groups_.Count()) return false;
    HvArray<HvTableRecord*>& records = groups_[group]->records;
    if (records.Count() >= kMaxCount) return false;
    return records.Append(record) >= 0;
}

uint16_t HvTableNode::RecordCount(uint16_t group) const
{
    return group < groups_.Count() ? uint16_t(groups_[group]->records.Count()) : 0;
}

HvTableRecord* HvTableNode::Record(uint16_t group, uint16_t index) const
{
    if (group >= groups_.Count()) return nullptr;
    const HvArray<HvTableRecord*>& records = groups_[group]->records;
    return index < records.Count() ? records[index] : nullptr;
}

bool HvTableNode::FindRecord(const HvTableRecord* record, uint16_t& group, uint16_t& index) const
{
    if (!record) return false;
    // Linear search in stored order; group and index stay untouched when nothing matches.
    for (int32_t g = 0; g < groups_.Count(); ++g) {
        const HvArray<HvTableRecord*>& records = groups_[g]->records;
        for (int32_t i = 0; i < records.Count(); ++i) {
            if (records[i] != record) continue;
            group = uint16_t(g);
            index = uint16_t(i);
            return true;
        }
    }
    return false;
}
