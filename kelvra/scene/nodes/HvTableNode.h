// HvTableNode: the group node that carries a table of records in groups (the
// world calls it a room's forest: each record is one placed foliage model).
// It is the only node kind the scene interface's FindModelInRoom accepts.
//
// A record holds its items (each one 32-bit value, kept in the record, so an
// item's address holds until the record gains items) and the placement of the
// model instance it stands for. The node owns its records and deletes them
// with itself; groups and records keep the order they were
// added in, and their counts are 16-bit: AddGroup and AddRecord refuse past
// 65,535.
#pragma once

#include <cstdint>

#include "foundation/HvArray.h"
#include "foundation/HvMatrix3.h"
#include "foundation/HvMatrix43.h"
#include "foundation/HvVector3.h"
#include "scene/nodes/HvNode.h"

class HvGeometryNode;

struct HvTableItem {
    uint32_t value = 0;
};

struct HvTableRecord {
    // Appends an item; null when the list cannot grow or holds 65,535.
    HvTableItem* AddItem(uint32_t value = 0);
    uint16_t ItemCount() const { return uint16_t(items.Count()); }

    HvArray<HvTableItem> items{1};
    HvMatrix43 placement;           // model space to world space (position, rotation, scale)
    const HvGeometryNode* model = nullptr; // the model placed (its collision model: GetCollisionModel)
    HvVector3 position;
    HvMatrix3 rotation;
    float scale = 1.0f;     // uniform
    uint32_t queryMark = 0; // the polygon mark of the last room query that tested it
};

class HvTableNode : public HvNode {
public:
    static constexpr uint16_t kMaxCount = 0xFFFF;

    HvTableNode() = default;
    ~HvTableNode() override;

    // The index of a new, empty group, or -1 when no more fit.
    int32_t AddGroup();
    // Takes the record (owned from now) into the group; false, the record
    // not taken, for a group out of range or a full group.
    bool AddRecord(uint16_t group, HvTableRecord* record);

    uint16_t GroupCount() const { return uint16_t(groups_.Count()); }
    // 0 for a group out of range.
    uint16_t RecordCount(uint16_t group) const;
    // Null for a group or index out of range.
    HvTableRecord* Record(uint16_t group, uint16_t index) const;
    // The group and index of the record; false when the table does not hold it.
    bool FindRecord(const HvTableRecord* record, uint16_t& group, uint16_t& index) const;

private:
    struct Group {
        HvArray<HvTableRecord*> records{1}; // owned
    };
    HvArray<Group*> groups_{1}; // owned
};
