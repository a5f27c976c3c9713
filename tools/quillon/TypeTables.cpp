/*
 * Holds the enumerated types and the tag types in vectors and links the tag types by row number,
 * through a root, a first derivation and a next sibling. Types with the same root form a family,
 * in which tag names and ids are unique; the root's nextId serves the whole family. The searches
 * ending in Deep do not check their row, so the methods that call them do. The First and Next
 * walks share one stack and one cursor, so starting a walk ends the one before.
 */
#include "quillon/TypeTables.h"

namespace quillon {

TypeTables& GetTypeTables()
{
    static TypeTables tables;
    return tables;
}

// Tag type row 0 is present from the start and has no base, so it is the root of its own family.
// The three -1 values mean no root, derivation or sibling link.
TypeTables::TypeTables() { tagTypes_.push_back(TagType{"Group", {}, 0, -1, -1, -1}); }

// Enumerated and tag types share one set of names, so an enumerated type cannot be called "Group"
// either.
bool TypeTables::NameUsed(const std::string& name) const
{
    int32_t row;
    return FindEnumType(name, row) || FindTagType(name, row);
}

// ---- enumerated types ----------------------------------------------------------------

bool TypeTables::AddEnumType(const std::string& name, int32_t& row)
{
    if (NameUsed(name)) return false;
    row = GetEnumTypeCount();
    enums_.push_back(EnumType{name, {}});
    return true;
}

bool TypeTables::AddEnumValue(int32_t row, const std::string& value)
{
    if (row < 0 || row >= GetEnumTypeCount()) return false;
    int32_t index;
    // Values need to differ only within their own type; the same text may occur in another one.
    if (FindEnumValue(row, value, index)) return false;
    enums_[size_t(row)].values.push_back(value);
    return true;
}

// Only the end of the table can go, so the rows of the other types keep their numbers. An empty
// table also gives true.
bool TypeTables::RemoveLastEnumType()
{
    if (!enums_.empty()) enums_.pop_back();
    return true;
}

bool TypeTables::FindEnumType(const std::string& name, int32_t& row) const
{
    for (size_t i = 0; i < enums_.size(); ++i)
        if (enums_[i].name == name) {
            row = static_cast<int32_t>(i);
            return true;
        }
    return false;
}

const EnumType* TypeTables::GetEnumType(int32_t row) const
{
    return row >= 0 && row < GetEnumTypeCount() ? &enums_[size_t(row)] : nullptr;
}

int32_t TypeTables::GetEnumValueCount(int32_t row) const
{
    if (row < 0 || row >= GetEnumTypeCount()) return 0;
    return static_cast<int32_t>(enums_[size_t(row)].values.size());
}

bool TypeTables::GetEnumValueName(int32_t row, int32_t index, std::string& name) const
{
    // An invalid row counts as having 0 values, so this test refuses it along with a bad index.
    if (index < 0 || index >= GetEnumValueCount(row)) return false;
    name = enums_[size_t(row)].values[size_t(index)];
    return true;
}

bool TypeTables::FindEnumValue(int32_t row, const std::string& value, int32_t& index) const
{
    if (row < 0 || row >= GetEnumTypeCount()) return false;
    const std::vector<std::string>& values = enums_[size_t(row)].values;
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] == value) {
            index = static_cast<int32_t>(i);
            return true;
        }
    return false;
}

// ---- tag types ----------------------------------------------------------------

bool TypeTables::AddTagType(const std::string& name, int32_t baseRow)
{
    if (NameUsed(name)) return false;
    // A base must already be in the table, so it has a lower row than the types derived from it. A
    // negative baseRow makes a type without a base.
    if (baseRow >= GetTagTypeCount()) return false;
    TagType type{name, {}, 0, -1, -1, -1};
    const int32_t row = GetTagTypeCount();
    if (baseRow >= 0) {
        TagType& base = tagTypes_[size_t(baseRow)];
        // The root is stored directly, however deep the type is: with row 1 a root, row 2 derived
        // from 1 and row 3 from 2, row 3 takes row 2's root, 1.
        type.root = base.root >= 0 ? base.root : baseRow;
        // The new type goes to the front of the base's list, so siblings are linked youngest
        // first.
        type.nextSibling = base.firstDerived;
        base.firstDerived = row;
    }
    // The base is linked before this call because push_back may move the vector's elements and
    // leave the reference to the base dangling.
    tagTypes_.push_back(std::move(type));
    return true;
}

const TagType* TypeTables::GetTagType(int32_t row) const { return ValidTagRow(row) ? &tagTypes_[size_t(row)] : nullptr; }

bool TypeTables::GetTagTypeName(int32_t row, std::string& name) const
{
    if (!ValidTagRow(row)) return false;
    name = tagTypes_[size_t(row)].name;
    return true;
}

bool TypeTables::FindTagType(const std::string& name, int32_t& row) const
{
    for (size_t i = 0; i < tagTypes_.size(); ++i)
        if (tagTypes_[i].name == name) {
            row = static_cast<int32_t>(i);
            return true;
        }
    return false;
}

// A root stores -1 and is answered with its own row. The row must be valid, as it is not checked
// here.
int32_t TypeTables::RootOf(int32_t row) const
{
    const int32_t root = tagTypes_[size_t(row)].root;
    return root >= 0 ? root : row;
}

bool TypeTables::GetRootTagType(int32_t row, int32_t& root) const
{
    if (!ValidTagRow(row)) return false;
    root = RootOf(row);
    return true;
}

bool TypeTables::IsTagTypeDerived(int32_t baseRow, int32_t row) const
{
    if (!ValidTagRow(baseRow) || !ValidTagRow(row)) return false;
    // A type counts as derived from itself.
    if (baseRow == row) return true;
    // Walk the base's derivations; a type's derivations always have higher
    // rows than the type, so the walk ends.
    std::vector<int32_t> pending{tagTypes_[size_t(baseRow)].firstDerived};
    // Each pending entry is the head of a sibling list, which the inner loop follows to its end. A
    // base without derivations starts with -1, and the inner loop then does nothing.
    while (!pending.empty()) {
        int32_t at = pending.back();
        pending.pop_back();
        for (; at >= 0; at = tagTypes_[size_t(at)].nextSibling) {
            if (at == row) return true;
            if (tagTypes_[size_t(at)].firstDerived >= 0) pending.push_back(tagTypes_[size_t(at)].firstDerived);
        }
    }
    return false;
}

// ---- tags ----------------------------------------------------------------

namespace {

// The depth-first searches: the type, then the types derived from it. Names
// and ids are unique in a family, so the order of the visit decides only the
// cost, never the answer.
template <class Visit>
bool DepthFirst(const std::vector<TagType>& types, int32_t row, Visit visit)
{
    // Most families are a handful of types: their walk stays on the stack.
    int32_t local[32];
    std::vector<int32_t> more;
    size_t size = 0;
    // The size counts both stores together: entries 0 to 31 go into the array, later ones into the
    // vector.
    auto push = [&](int32_t r) {
        if (size < 32) local[size] = r;
        else more.push_back(r);
        ++size;
    };
    auto pop = [&] {
        // After the decrement, size is the index of the top entry. With 33 entries it becomes 32,
        // so the entry comes from the vector; with 32 it becomes 31, the last place in the array.
        --size;
        if (size < 32) return local[size];
        const int32_t r = more.back();
        more.pop_back();
        return r;
    };
    push(row);
    while (size > 0) {
        const int32_t at = pop();
        // A visitor that returns true ends the search and makes its result true.
        if (visit(at)) return true;
        for (int32_t d = types[size_t(at)].firstDerived; d >= 0; d = types[size_t(d)].nextSibling) push(d);
    }
    return false;
}

} // namespace

// Tags are keyed by id, so finding a name means going through them one by one. On failure id is
// left unchanged.
bool TypeTables::FindTagDeep(int32_t row, const std::string& name, int32_t& id) const
{
    return DepthFirst(tagTypes_, row, [&](int32_t at) {
        for (const auto& [tagId, tag] : tagTypes_[size_t(at)].tags)
            if (tag.name == name) {
                id = tagId;
                return true;
            }
        return false;
    });
}

bool TypeTables::GetTagNameDeep(int32_t row, int32_t id, std::string& name) const
{
    return DepthFirst(tagTypes_, row, [&](int32_t at) {
        auto it = tagTypes_[size_t(at)].tags.find(id);
        if (it == tagTypes_[size_t(at)].tags.end()) return false;
        name = it->second.name;
        return true;
    });
}

bool TypeTables::DeleteTagDeep(int32_t row, int32_t id)
{
    return DepthFirst(tagTypes_, row, [&](int32_t at) { return tagTypes_[size_t(at)].tags.erase(id) > 0; });
}

// The new id comes from the root's counter, whichever type of the family gets the tag: a first tag
// in the root takes 0 and the next one, in a derived type, takes 1. The counter does not go back
// on a delete, so a deleted tag's id is not handed out again until ClearTags.
bool TypeTables::AddTag(int32_t row, const std::string& name, int32_t& id)
{
    if (!ValidTagRow(row)) return false;
    const int32_t root = RootOf(row);
    int32_t found;
    // The search starts at the root, because a name may occur only once in the family, not just
    // once in this type.
    if (FindTagDeep(root, name, found)) return false;
    TagType& family = tagTypes_[size_t(root)];
    if (family.nextId == INT32_MAX) return false; // the family's ids are spent
    id = family.nextId++;
    tagTypes_[size_t(row)].tags[id] = Tag{name, 0};
    return true;
}

bool TypeTables::AddTagWithId(int32_t row, const std::string& name, int32_t id)
{
    if (!ValidTagRow(row) || !TagIdAllowed(id)) return false;
    const int32_t root = RootOf(row);
    int32_t found;
    std::string present;
    if (FindTagDeep(root, name, found) || GetTagNameDeep(root, id, present)) return false;
    TagType& family = tagTypes_[size_t(root)];
    // The counter is kept above every id added this way. With nextId at 3, adding id 7 raises it
    // to 8, while adding id 2 leaves it at 3.
    if (family.nextId < id + 1) family.nextId = id + 1;
    tagTypes_[size_t(row)].tags[id] = Tag{name, 0};
    return true;
}

bool TypeTables::RenameTag(int32_t row, int32_t id, const std::string& name)
{
    if (!ValidTagRow(row)) return false;
    // Only the type's own tags are looked at, so row must be the type that holds the tag, not a
    // base of it.
    auto it = tagTypes_[size_t(row)].tags.find(id);
    if (it == tagTypes_[size_t(row)].tags.end()) return false;
    // Keeping the same name succeeds here; the search below would find the tag itself and report a
    // duplicate.
    if (it->second.name == name) return true;
    int32_t found;
    if (FindTagDeep(RootOf(row), name, found)) return false;
    it->second.name = name;
    return true;
}

// This reaches into derived types too, and it does not look at the bound mark; CTagsDlg::OnDelete
// tests that and the references before calling.
bool TypeTables::DeleteTag(int32_t row, int32_t id) { return ValidTagRow(row) && DeleteTagDeep(row, id); }

bool TypeTables::GetTagName(int32_t row, int32_t id, std::string& name) const
{
    return ValidTagRow(row) && GetTagNameDeep(row, id, name);
}

// Looks in the type and those derived from it. A tag held by the base or by a sibling type is
// found only by FindTagInFamily, which starts at the root.
bool TypeTables::FindTag(int32_t row, const std::string& name, int32_t& id) const
{
    return ValidTagRow(row) && FindTagDeep(row, name, id);
}

bool TypeTables::FindTagInFamily(int32_t row, const std::string& name, int32_t& id) const
{
    return ValidTagRow(row) && FindTagDeep(RootOf(row), name, id);
}

bool TypeTables::IsTagIdUsed(int32_t row, int32_t id) const
{
    std::string name;
    return ValidTagRow(row) && GetTagNameDeep(RootOf(row), id, name);
}

bool TypeTables::SetTagBound(int32_t row, int32_t id)
{
    if (!ValidTagRow(row)) return false;
    auto it = tagTypes_[size_t(row)].tags.find(id);
    if (it == tagTypes_[size_t(row)].tags.end()) return false;
    it->second.bound = 1;
    return true;
}

bool TypeTables::ClearTagBound(int32_t row, int32_t id)
{
    if (!ValidTagRow(row)) return false;
    auto it = tagTypes_[size_t(row)].tags.find(id);
    if (it == tagTypes_[size_t(row)].tags.end()) return false;
    it->second.bound = 0;
    return true;
}

// An unknown tag, or one held by a derived type, reads as not bound.
bool TypeTables::IsTagBound(int32_t row, int32_t id) const
{
    if (!ValidTagRow(row)) return false;
    auto it = tagTypes_[size_t(row)].tags.find(id);
    return it != tagTypes_[size_t(row)].tags.end() && it->second.bound != 0;
}

// ---- walks ----------------------------------------------------------------

bool TypeTables::FirstFamilyTag(int32_t row, std::string& name, int32_t& id)
{
    // The old walk is dropped before the row is checked, so a bad row also leaves no walk to
    // continue. The walk covers row and the types below it, which is the whole family only if row
    // is the root.
    stack_.clear();
    walk_ = Walk::None;
    if (!ValidTagRow(row)) return false;
    stack_.push_back(row);
    cursor_ = INT32_MIN;
    walk_ = Walk::Family;
    return NextFamilyTag(name, id);
}

bool TypeTables::NextFamilyTag(std::string& name, int32_t& id)
{
    if (walk_ != Walk::Family) return false;
    while (!stack_.empty()) {
        const std::map<int32_t, Tag>& tags = tagTypes_[size_t(stack_.back())].tags;
        // The place is found again by id on each call instead of keeping an iterator, so tags may
        // be added or deleted between calls.
        auto it = tags.lower_bound(static_cast<int32_t>(cursor_));
        // The cursor has 64 bits so it can pass the highest id: after INT32_MAX it is 2147483648,
        // which no longer fits the key, and this test then ends the type.
        if (cursor_ <= INT32_MAX && it != tags.end()) {
            name = it->second.name;
            id = it->first;
            cursor_ = int64_t(it->first) + 1;
            return true;
        }
        // The top is done: its derivations go on in list order, so the last
        // pushed (the oldest) comes next.
        const int32_t done = stack_.back();
        stack_.pop_back();
        for (int32_t d = tagTypes_[size_t(done)].firstDerived; d >= 0; d = tagTypes_[size_t(d)].nextSibling)
            stack_.push_back(d);
        cursor_ = INT32_MIN;
    }
    walk_ = Walk::None;
    return false;
}

bool TypeTables::StartSingle(int32_t row, Walk walk, std::string& name, int32_t& id)
{
    stack_.clear();
    walk_ = Walk::None;
    if (!ValidTagRow(row)) return false;
    stack_.push_back(row);
    cursor_ = INT32_MIN;
    walk_ = walk;
    return NextSingle(walk, name, id);
}

// Continues only a walk of the same kind: NextTag after FirstBoundTag returns false and leaves the
// bound walk where it was.
bool TypeTables::NextSingle(Walk walk, std::string& name, int32_t& id)
{
    if (walk_ != walk || stack_.empty()) return false;
    const std::map<int32_t, Tag>& tags = tagTypes_[size_t(stack_.back())].tags;
    // The cursor is cut to the key's range for the search; the loop condition still tests the full
    // value, so a cursor past INT32_MAX finds nothing.
    for (auto it = tags.lower_bound(static_cast<int32_t>(std::min<int64_t>(cursor_, INT32_MAX)));
         cursor_ <= INT32_MAX && it != tags.end(); ++it) {
        // The cursor moves on before the filter, so skipped tags are not looked at again. With
        // tags 0 and 2 bound and 1 not, the bound walk gives 0, then 2.
        cursor_ = int64_t(it->first) + 1;
        if (walk == Walk::Bound && !it->second.bound) continue;
        if (walk == Walk::Unbound && it->second.bound) continue;
        name = it->second.name;
        id = it->first;
        return true;
    }
    stack_.pop_back();
    walk_ = Walk::None;
    return false;
}

bool TypeTables::FirstTag(int32_t row, std::string& name, int32_t& id) { return StartSingle(row, Walk::All, name, id); }
bool TypeTables::NextTag(std::string& name, int32_t& id) { return NextSingle(Walk::All, name, id); }
bool TypeTables::FirstBoundTag(int32_t row, std::string& name, int32_t& id)
{
    return StartSingle(row, Walk::Bound, name, id);
}
bool TypeTables::NextBoundTag(std::string& name, int32_t& id) { return NextSingle(Walk::Bound, name, id); }
bool TypeTables::FirstUnboundTag(int32_t row, std::string& name, int32_t& id)
{
    return StartSingle(row, Walk::Unbound, name, id);
}
bool TypeTables::NextUnboundTag(std::string& name, int32_t& id) { return NextSingle(Walk::Unbound, name, id); }

// The types stay. With the tags gone, ids start again from 0 in every family.
void TypeTables::ClearTags()
{
    for (TagType& t : tagTypes_) {
        t.tags.clear();
        t.nextId = 0;
    }
}

// The counters are kept, unlike in ClearTags, so new tags do not get the ids of the bound tags
// that remain.
void TypeTables::ClearUnboundTags()
{
    // Erasing invalidates the iterator, so the loop goes on from the one erase returns.
    for (TagType& t : tagTypes_)
        for (auto it = t.tags.begin(); it != t.tags.end();)
            it = it->second.bound ? std::next(it) : t.tags.erase(it);
}

} // namespace quillon
