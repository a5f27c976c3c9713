// The enumerated types, the tag types and the tags of the script editor.
//
// An enumerated type is a name and an ordered list of value names; a value is
// its 0-based index. A tag type belongs to a family: a root type and the types
// derived from it, directly or through others. A tag is a named object of the
// host's level stored in exactly one type; its id and its name are unique in
// the whole family, and the ids come from the root's counter. A parameter of a
// tag type accepts the tags of that type and of every type derived from it.
//
// Row 0 is the built-in tag type "Group", whose tags name the blocks' groups.
// Type names are unique across enumerated and tag types; names compare byte
// for byte. Type rows handed to the tag operations come from these tables;
// the tables check rows where a caller could hold a stale one.
//
// One iteration state serves every First/Next tag walk: a First ends any walk
// still running, so tag walks do not nest. User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace quillon {

struct EnumType {
    std::string name;
    std::vector<std::string> values;
};

struct Tag {
    std::string name;
    uint8_t bound = 0; // 1: bound to an object of the host's level
};

struct TagType {
    std::string name;
    std::map<int32_t, Tag> tags;
    int32_t nextId = 0;        // used on the root only: it numbers the family
    int32_t root = -1;         // the family's top type, -1 for a root
    int32_t firstDerived = -1; // the newest type derived directly from this one
    int32_t nextSibling = -1;  // the next (older) type derived from the same base
};

// A tag id of the streams and of the host: any signed id but two. -1 is the
// word for "no tag" (a tag parameter not yet set, the default group), so a
// tag under it could never be named; the top id would leave the family's
// counter nowhere to go.
constexpr bool TagIdAllowed(int32_t id) { return id != -1 && id != INT32_MAX; }

class TypeTables {
public:
    TypeTables();

    // ---- enumerated types
    bool AddEnumType(const std::string& name, int32_t& row);
    bool AddEnumValue(int32_t row, const std::string& value);
    bool RemoveLastEnumType();
    bool FindEnumType(const std::string& name, int32_t& row) const;
    bool GetEnumValueName(int32_t row, int32_t index, std::string& name) const;
    bool FindEnumValue(int32_t row, const std::string& value, int32_t& index) const;
    int32_t GetEnumTypeCount() const { return static_cast<int32_t>(enums_.size()); }
    int32_t GetEnumValueCount(int32_t row) const;
    const EnumType* GetEnumType(int32_t row) const;

    // ---- tag types
    bool AddTagType(const std::string& name, int32_t baseRow);
    bool GetTagTypeName(int32_t row, std::string& name) const;
    bool FindTagType(const std::string& name, int32_t& row) const;
    bool GetRootTagType(int32_t row, int32_t& root) const;
    bool IsTagTypeDerived(int32_t baseRow, int32_t row) const;
    int32_t GetTagTypeCount() const { return static_cast<int32_t>(tagTypes_.size()); }
    const TagType* GetTagType(int32_t row) const;

    // ---- tags
    bool AddTag(int32_t row, const std::string& name, int32_t& id);
    bool AddTagWithId(int32_t row, const std::string& name, int32_t id);
    bool RenameTag(int32_t row, int32_t id, const std::string& name);
    bool DeleteTag(int32_t row, int32_t id);
    bool GetTagName(int32_t row, int32_t id, std::string& name) const;
    bool FindTag(int32_t row, const std::string& name, int32_t& id) const;
    bool FindTagInFamily(int32_t row, const std::string& name, int32_t& id) const;
    bool IsTagIdUsed(int32_t row, int32_t id) const;
    bool SetTagBound(int32_t row, int32_t id);
    bool ClearTagBound(int32_t row, int32_t id);
    bool IsTagBound(int32_t row, int32_t id) const;

    // Every tag of the type and of the types derived from it: the type's own
    // in ascending ids, then each direct derivation's subtree, oldest first.
    bool FirstFamilyTag(int32_t row, std::string& name, int32_t& id);
    bool NextFamilyTag(std::string& name, int32_t& id);
    // The tags of exactly that type, ascending ids (all, bound, unbound).
    bool FirstTag(int32_t row, std::string& name, int32_t& id);
    bool NextTag(std::string& name, int32_t& id);
    bool FirstBoundTag(int32_t row, std::string& name, int32_t& id);
    bool NextBoundTag(std::string& name, int32_t& id);
    bool FirstUnboundTag(int32_t row, std::string& name, int32_t& id);
    bool NextUnboundTag(std::string& name, int32_t& id);

    // The tag section: per tag type with tags, count, type name and the tags
    // (id, name, bound flag), then the end mark -1. Export leaves out the
    // bound tags the filter does not keep. Load adds the tags under their ids
    // and fails on an unknown type, a clash or a count below 1 other than the
    // end mark; Import merges them with the tags present (a bound tag meets
    // its namesake, a clashing name takes apostrophes, a taken id a new one)
    // and reports each id change.
    void SaveTags(std::ostream& out) const;
    bool LoadTags(std::istream& in);
    void ExportTags(std::ostream& out, const std::function<bool(int32_t row, int32_t id)>& keepBound) const;
    bool ImportTags(std::istream& in, const std::function<void(int32_t row, int32_t oldId, int32_t newId)>& remap);

    void ClearTags();        // every tag, and every counter back to 0
    void ClearUnboundTags(); // the unbound tags; counters stay

private:
    enum class Walk { None, Family, All, Bound, Unbound };
    bool NameUsed(const std::string& name) const;
    int32_t RootOf(int32_t row) const;
    bool ValidTagRow(int32_t row) const { return row >= 0 && row < GetTagTypeCount(); }
    bool FindTagDeep(int32_t row, const std::string& name, int32_t& id) const;
    bool GetTagNameDeep(int32_t row, int32_t id, std::string& name) const;
    bool DeleteTagDeep(int32_t row, int32_t id);
    bool StartSingle(int32_t row, Walk walk, std::string& name, int32_t& id);
    bool NextSingle(Walk walk, std::string& name, int32_t& id);

    std::vector<EnumType> enums_;
    std::vector<TagType> tagTypes_;
    // The shared iteration state: a stack of rows and a cursor into the map of
    // the row on top (kept as the next id to visit, so edits cannot strand it).
    std::vector<int32_t> stack_;
    int64_t cursor_ = 0;
    Walk walk_ = Walk::None;
};

// The library's one instance, made on first use.
TypeTables& GetTypeTables();

} // namespace quillon
