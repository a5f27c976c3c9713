// The three stream forms of the script and the sections they share. Every
// number is a 32-bit little-endian word; a text is a length and its bytes.
// Readers trust nothing: a count or a length below 0 is refused, texts come
// in bounded pieces, and every row, id and index read must name something
// of the loaded definitions and tables.
#include <cstring>
#include <map>
#include <set>
#include <sstream>

#include "quillon/ConstantTable.h"
#include "quillon/LiteralTable.h"
#include "quillon/Script.h"
#include "quillon/TypeTables.h"

namespace quillon {

namespace {

void WriteText(std::ostream& out, const std::string& text)
{
    WriteWord(out, static_cast<uint32_t>(text.size()));
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// The length is tested while still signed: a negative one turned unsigned would ask for gigabytes.
// The text may be empty; false goes with a failed stream.
bool ReadString(std::istream& in, std::string& text)
{
    int32_t length;
    if (!ReadInt(in, length)) return false;
    if (length < 0) {
        in.setstate(std::ios::failbit);
        return false;
    }
    return ReadText(in, uint32_t(length), text);
}

bool ReadFlag(std::istream& in, uint8_t& flag)
{
    char c;
    if (!in.get(c)) return false;
    flag = static_cast<uint8_t>(c);
    return true;
}

// A refusal of what was read: the stream counts as failed from here.
bool Refuse(std::istream& in)
{
    in.setstate(std::ios::failbit);
    return false;
}

// On success the count is 0 or more. It is not bounded by the stream's size, so callers read
// element by element and stop at the first failure instead of reserving space for it.
bool ReadCount(std::istream& in, int32_t& count)
{
    if (!ReadInt(in, count)) return false;
    return count >= 0 || Refuse(in);
}

} // namespace

// ---- constants ----------------------------------------------------------------

void ConstantTable::Save(std::ostream& out) const
{
    WriteWord(out, static_cast<uint32_t>(constants_.size()));
    for (const auto& [id, c] : constants_) {
        WriteWord(out, static_cast<uint32_t>(id));
        WriteWord(out, static_cast<uint32_t>(c.type));
        WriteText(out, c.name);
        WriteWord(out, c.value);
    }
}

// Returns true in every case; failure shows only in the stream's state, which is why Load and
// Import test the stream as well. Constants read before a failure stay in the table.
bool ConstantTable::Load(std::istream& in)
{
    int32_t count;
    if (!ReadCount(in, count)) return true;
    for (int32_t i = 0; i < count; ++i) {
        Constant c;
        int32_t id;
        if (!ReadInt(in, id) || !ReadInt(in, c.type) || !ReadString(in, c.name) || !ReadWord(in, c.value)) return true;
        if (id < 0 || id == INT32_MAX || c.type < kConstantInteger || c.type > kConstantString)
            return Refuse(in), true;
        // Tested after the whole record was read and checked, so the stream already stands at the
        // next record and a malformed duplicate is still refused.
        if (constants_.count(id)) continue; // the present one stays
        if (!InsertWithId(id, c)) return Refuse(in), true;
    }
    return true;
}

// ---- tags ----------------------------------------------------------------

void TypeTables::SaveTags(std::ostream& out) const
{
    // Keeps every bound tag as well, so this form holds all tags in the same layout as the
    // exchange form.
    ExportTags(out, [](int32_t, int32_t) { return true; });
}

// Writes one section per tag type: count, type name, then id, name and flag byte of each tag.
// Unbound tags are always kept; bound ones only when the callback agrees.
void TypeTables::ExportTags(std::ostream& out, const std::function<bool(int32_t, int32_t)>& keepBound) const
{
    for (int32_t row = 0; row < GetTagTypeCount(); ++row) {
        const TagType& type = tagTypes_[size_t(row)];
        // Gathered first, because the count has to be written before the tags.
        std::vector<std::pair<int32_t, const Tag*>> kept;
        for (const auto& [id, tag] : type.tags)
            if (!tag.bound || keepBound(row, id)) kept.emplace_back(id, &tag);
        // A type without kept tags gets no section, so a reader must not expect every type.
        if (kept.empty()) continue;
        WriteWord(out, static_cast<uint32_t>(kept.size()));
        WriteText(out, type.name);
        for (const auto& [id, tag] : kept) {
            WriteWord(out, static_cast<uint32_t>(id));
            WriteText(out, tag->name);
            out.put(static_cast<char>(tag->bound));
        }
    }
    // Ends the sections. The readers see this word as -1, which no count can be.
    WriteWord(out, 0xFFFFFFFFu);
}

// Sections name their type by text, not by row, so the order of the types may differ between
// writing and reading, but a type the definitions lack is refused. Tags added before a failure
// stay.
bool TypeTables::LoadTags(std::istream& in)
{
    for (;;) {
        int32_t count;
        if (!ReadInt(in, count)) return false;
        if (count == -1) return true;
        if (count < 0) return Refuse(in);
        std::string typeName;
        int32_t row;
        if (!ReadString(in, typeName)) return false;
        if (!FindTagType(typeName, row)) return Refuse(in);
        for (int32_t i = 0; i < count; ++i) {
            int32_t id;
            std::string name;
            uint8_t bound;
            if (!ReadInt(in, id) || !ReadString(in, name) || !ReadFlag(in, bound)) return false;
            if (!AddTagWithId(row, name, id)) return Refuse(in);
            if (bound && !SetTagBound(row, id)) return Refuse(in);
        }
    }
}

// Same layout as LoadTags, but an id or name already taken is worked around instead of being read
// as a clash. Each tag that ends under another id is reported through the callback, before any
// block that refers to it is read.
bool TypeTables::ImportTags(std::istream& in, const std::function<void(int32_t, int32_t, int32_t)>& remap)
{
    for (;;) {
        int32_t count;
        if (!ReadInt(in, count)) return false;
        if (count == -1) return true;
        if (count < 0) return Refuse(in);
        std::string typeName;
        int32_t row;
        if (!ReadString(in, typeName)) return false;
        if (!FindTagType(typeName, row)) return Refuse(in);
        for (int32_t i = 0; i < count; ++i) {
            int32_t id;
            std::string name;
            uint8_t bound;
            if (!ReadInt(in, id) || !ReadString(in, name) || !ReadFlag(in, bound)) return false;
            // Checked up front, since the merge and the fresh id below never pass this id to
            // AddTagWithId.
            if (!TagIdAllowed(id)) return Refuse(in);
            int32_t present;
            // A bound tag whose name its type already has is merged: read as id 4 and present as
            // id 9, it adds nothing and reports 4 to 9. With equal ids there is nothing to report.
            if (bound && FindTag(row, name, present)) {
                if (present != id) remap(row, id, present);
                continue;
            }
            // Each apostrophe makes the name longer than any present one in
            // the end; the family's names are finite.
            while (FindTagInFamily(row, name, present)) name += '\'';
            // The name is free by now, but the id may not be. If an unbound "Key" comes with id 4
            // and both are taken, it is added as "Key'" under a new id, say 12, and 4 to 12 is
            // reported.
            if (IsTagIdUsed(row, id)) {
                int32_t fresh;
                if (!AddTag(row, name, fresh)) return Refuse(in);
                remap(row, id, fresh);
            } else if (!AddTagWithId(row, name, id)) {
                return Refuse(in);
            }
        }
    }
}

// ---- blocks ----------------------------------------------------------------

void ScriptBlock::Save(std::ostream& out) const
{
    WriteWord(out, static_cast<uint32_t>(group));
    trigger.Save(out);
    WriteWord(out, static_cast<uint32_t>(responses.size()));
    for (const ResponseStatement& r : responses) r.Save(out);
    WriteWord(out, static_cast<uint32_t>(queries.size()));
    for (const auto& [id, q] : queries) {
        // The ids are stored with the queries because bindings refer to them, and deletions may
        // have left gaps, so the position in the map would not do.
        WriteWord(out, static_cast<uint32_t>(id));
        q.Save(out);
    }
    WriteText(out, comment);
}

// Every query is named by exactly one binding of a response or another
// query, none is its own ancestor, and the trees are at most
// kMaxQueryNesting deep: so formatting, deleting and compiling end.
bool ScriptBlock::QueriesFormForest() const
{
    if (queries.empty()) {
        // Nothing to walk: no binding may name a query then.
        auto none = [](const Statement& s) {
            for (const ParamBinding& b : s.bindings)
                if (b.kind == kBindQuery) return false;
            return true;
        };
        for (const ConditionStatement& c : conditions)
            if (!none(c)) return false;
        for (const ResponseStatement& r : responses)
            if (!none(r)) return false;
        return true;
    }
    // First pass: how often each id is named. An id named twice, or naming no query, is refused,
    // and then equal sizes prove that no query is left unnamed.
    std::map<int32_t, int> named;
    auto count = [&](const Statement& s) {
        for (const ParamBinding& b : s.bindings)
            if (b.kind == kBindQuery) ++named[b.value];
    };
    for (const ConditionStatement& c : conditions) count(c);
    for (const ResponseStatement& r : responses) count(r);
    for (const auto& [id, q] : queries) count(q);
    for (const auto& [id, n] : named)
        if (n != 1 || !queries.count(id)) return false;
    if (named.size() != queries.size()) return false;
    // Every query is reached from a condition or a response within the depth;
    // with one name each, a query on a cycle is never reached.
    std::set<int32_t> reached;
    // Second pass: a walk from the statements down, with an explicit stack, so that hostile
    // nesting cannot exhaust the call stack. Queries named by a statement have depth 1; depth 64
    // is still accepted, which is also the deepest that formatting and compiling expand.
    std::vector<std::pair<int32_t, int>> pending;
    auto roots = [&](const Statement& s) {
        for (const ParamBinding& b : s.bindings)
            if (b.kind == kBindQuery) pending.emplace_back(b.value, 1);
    };
    for (const ConditionStatement& c : conditions) roots(c);
    for (const ResponseStatement& r : responses) roots(r);
    while (!pending.empty()) {
        const auto [id, depth] = pending.back();
        pending.pop_back();
        if (depth > kMaxQueryNesting || !reached.insert(id).second) return false;
        for (const ParamBinding& b : queries.at(id).bindings)
            if (b.kind == kBindQuery) pending.emplace_back(b.value, depth + 1);
    }
    // Two queries that name only each other pass the counts above, but neither is reached from a
    // statement: 0 is not 2, and the block is refused.
    return reached.size() == queries.size();
}

// After false the block may be half filled, so callers read into a scratch block. The tag map,
// when given, translates the group here and is handed to each statement for its own tags.
bool ScriptBlock::Load(std::istream& in, const Statement::TagMap* tagMap)
{
    *this = ScriptBlock();
    int32_t count;
    if (!ReadInt(in, group)) return false;
    // The group as written: one naming no tag is kept (the grouped summary
    // leaves such a block out).
    if (tagMap && group != -1) group = (*tagMap)(0, group);
    // A statement can be refused while the stream itself is still good; the stream is then marked
    // failed, so that both signs agree.
    if (!trigger.Load(in, tagMap)) return in ? Refuse(in) : false;
    if (!ReadCount(in, count)) return false;
    for (int32_t i = 0; i < count; ++i) {
        ResponseStatement r;
        if (!r.Load(in, tagMap)) return in ? Refuse(in) : false;
        responses.push_back(std::move(r));
    }
    if (!ReadCount(in, count)) return false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t id;
        QueryStatement q;
        if (!ReadInt(in, id)) return false;
        // Refusing INT32_MAX keeps the id + 1 below from overflowing, and a repeated id would
        // overwrite a query already read.
        if (id < 0 || id == INT32_MAX || queries.count(id)) return Refuse(in);
        if (!q.Load(in, tagMap)) return in ? Refuse(in) : false;
        queries[id] = std::move(q);
        // Later additions must not hit an id that was read: after ids 0 and 5 the next one is 6.
        if (nextQueryId < id + 1) nextQueryId = id + 1;
    }
    if (!ReadString(in, comment)) return false;
    // Only possible at the end, since a binding may name a query that comes later in the stream.
    return QueriesFormForest() || Refuse(in);
}

// Emits arguments in postfix order: a nested query's own arguments first, then its row with code
// 7. For a response of row 9 with integer 5 and a query of row 3 that takes integer 2, this gives
// (2,5), (2,2), (7,3), and WriteCompiled adds (6,9).
void ScriptBlock::CollectCompiledArgs(const Statement& s, std::vector<CompiledEntry>& entries, int depth) const
{
    const StatementDesc* desc = s.GetDescription();
    if (!desc) return;
    for (size_t i = 0; i < desc->params.size() && i < s.bindings.size(); ++i) {
        const ParamBinding& b = s.bindings[i];
        const uint32_t word = static_cast<uint32_t>(b.value);
        if (b.kind == kBindLiteral) {
            // Indexed by ParamType: enum and tag values travel as integers, a string as its
            // literal id.
            static const int32_t kCode[] = {1, 2, 3, 4, 2, 2};
            const int32_t type = desc->params[i].type;
            entries.push_back({type >= 0 && type <= 5 ? kCode[type] : 2, word});
        } else if (b.kind == kBindConstant) {
            const Constant* c = GetConstantTable().FindConstant(b.value);
            // A constant is replaced by its value, and the code follows the constant's own type,
            // not the parameter's.
            if (c) entries.push_back({c->type == kConstantNumber ? 3 : c->type == kConstantString ? 4 : 2, c->value});
        } else if (const QueryStatement* q = FindQuery(b.value); q && depth < kMaxQueryNesting) {
            CollectCompiledArgs(*q, entries, depth + 1);
            entries.push_back({7, static_cast<uint32_t>(q->row)});
        }
    }
}

void ScriptBlock::WriteCompiled(std::ostream& out) const
{
    WriteWord(out, static_cast<uint32_t>(group));
    WriteWord(out, static_cast<uint32_t>(trigger.row));
    // The trigger's values carry no type codes and no count; a reader has to know from the
    // trigger's definition how many words follow. Constants are resolved here too.
    for (const ParamBinding& b : trigger.bindings) {
        uint32_t word = static_cast<uint32_t>(b.value);
        if (b.kind == kBindConstant)
            if (const Constant* c = GetConstantTable().FindConstant(b.value)) word = c->value;
        WriteWord(out, word);
    }
    // Collected before writing, because the number of entries goes ahead of them.
    std::vector<CompiledEntry> entries;
    for (const ConditionStatement& c : conditions) {
        CollectCompiledArgs(c, entries);
        entries.push_back({5, static_cast<uint32_t>(c.row)});
    }
    for (const ResponseStatement& r : responses) {
        CollectCompiledArgs(r, entries);
        entries.push_back({6, static_cast<uint32_t>(r.row)});
    }
    WriteWord(out, static_cast<uint32_t>(entries.size()));
    for (const CompiledEntry& e : entries) {
        WriteWord(out, static_cast<uint32_t>(e.code));
        WriteWord(out, e.value);
    }
}

// ---- the script ----------------------------------------------------------------

bool Script::Save(std::ostream& out) const
{
    // The order matters: Load checks the blocks' statements against the constants and tags, so
    // both must come first.
    GetConstantTable().Save(out);
    GetTypeTables().SaveTags(out);
    WriteWord(out, static_cast<uint32_t>(blocks_.size()));
    for (const ScriptBlock& b : blocks_) b.Save(out);
    return bool(out);
}

bool Script::Export(std::ostream& out) const
{
    GetConstantTable().Save(out);
    // Bound tags that no block refers to are left out, judged by the script as it is now.
    GetTypeTables().ExportTags(out, [this](int32_t row, int32_t id) { return IsTagReferenced(row, id); });
    WriteWord(out, static_cast<uint32_t>(blocks_.size()));
    for (const ScriptBlock& b : blocks_) b.Save(out);
    return bool(out);
}

bool Script::ReadBlocks(std::istream& in, const Statement::TagMap* tagMap)
{
    int32_t count;
    if (!ReadCount(in, count)) return false;
    for (int32_t i = 0; i < count; ++i) {
        // A scratch block, so a record that fails part way never shows in the script; blocks
        // completed before it remain.
        ScriptBlock work;
        if (!work.Load(in, tagMap)) return false;
        AddBlock(std::move(work));
    }
    return bool(in);
}

// Adds to what is there: nothing is cleared first, so a caller who wants only the stream's
// contents has to clear beforehand.
bool Script::Load(std::istream& in)
{
    if (!GetConstantTable().Load(in) || !in) return false;
    if (!GetTypeTables().LoadTags(in)) return false;
    return ReadBlocks(in, nullptr);
}

// The remaps of this import map each tag reference as it is read: every
// reference changes at most once, by the remap of the id it was read with,
// and is then checked against the tags as they are after the merge.
bool Script::Import(std::istream& in)
{
    if (!GetConstantTable().Load(in) || !in) return false;
    // The list may still hold remaps of earlier imports, whose old ids mean nothing in this
    // stream.
    const size_t remapsBefore = remaps_.size();
    if (!GetTypeTables().ImportTags(in, [this](int32_t row, int32_t oldId, int32_t newId) {
            RecordTagRemap(row, oldId, newId);
        }))
        return false;
    TypeTables& types = GetTypeTables();
    // Keyed by root type, because a parameter may be declared with another type of the same family
    // than the one the tag was stored under. If an id was remapped twice, the first remap holds.
    std::map<std::pair<int32_t, int32_t>, int32_t> byOld;
    for (size_t i = remapsBefore; i < remaps_.size(); ++i) {
        int32_t root;
        if (types.GetRootTagType(remaps_[i].typeRow, root))
            byOld.emplace(std::make_pair(root, remaps_[i].oldId), remaps_[i].newId);
    }
    const Statement::TagMap map = [&](int32_t typeRow, int32_t id) {
        int32_t root;
        if (!types.GetRootTagType(typeRow, root)) return id;
        auto it = byOld.find({root, id});
        // An id without a remap kept its number in the merge and passes unchanged.
        return it == byOld.end() ? id : it->second;
    };
    return ReadBlocks(in, &map);
}

// Changes the literal table: literals that neither a statement nor a string constant uses are
// removed before the table is written, so ids of unused texts must not be kept across this call.
bool Script::WriteCompiled(std::ostream& out, bool withTexts)
{
    LiteralTable& literals = GetLiteralTable();
    // Counted, not ended at the walk's -1: -1 may be an entry's id.
    int32_t id = literals.FirstId();
    for (int32_t left = literals.GetCount(); left > 0; --left) {
        const int32_t uses = CountLiteralRefs(id);
        // Fetched before the removal, so that the walk moves on while its present entry still
        // exists.
        const int32_t next = literals.NextId();
        if (uses == 0) literals.Remove(id);
        id = next;
    }
    literals.Save(out, withTexts);
    WriteWord(out, static_cast<uint32_t>(blocks_.size()));
    for (const ScriptBlock& b : blocks_) b.WriteCompiled(out);
    return bool(out);
}

namespace {

bool SkipBytes(std::istream& in, int64_t n)
{
    // In pieces: ignore takes a streamsize and counts what it skipped.
    while (n > 0) {
        const std::streamsize piece = static_cast<std::streamsize>(std::min<int64_t>(n, 1 << 30));
        in.ignore(piece);
        // ignore reaching the end of the stream sets only the end flag, not the failure flag, so
        // the count is what reveals a truncated stream.
        if (in.gcount() != piece) return Refuse(in);
        n -= piece;
    }
    return bool(in);
}

// Mirrors WriteCompiled: group, trigger row, one word per trigger parameter, entry count, two
// words per entry. Two parameters and three entries make 4 + 4 + 8 + 4 + 24 = 44 bytes. Row -1
// stands for no trigger and has no values.
bool SkipCompiledBlock(std::istream& in)
{
    int32_t row, entries;
    if (!SkipBytes(in, 4) || !ReadInt(in, row)) return false;
    const StatementDesc* trigger = row == -1 ? nullptr : GetStatementTables().GetTrigger(uint32_t(row));
    if (row != -1 && !trigger) return Refuse(in);
    if (trigger && !SkipBytes(in, 4 * int64_t(trigger->params.size()))) return false;
    if (!ReadCount(in, entries)) return false;
    // Multiplied in 64 bits: a large count read from the stream times 8 would overflow 32.
    return SkipBytes(in, 8 * int64_t(entries));
}

} // namespace

// Takes in only the literals. The blocks are stepped over to check that they are complete and name
// known triggers; the script's own blocks stay as they are.
bool Script::ReadCompiled(std::istream& in)
{
    GetLiteralTable().Load(in);
    if (!in) return false;
    int32_t count;
    if (!ReadCount(in, count)) return false;
    for (int32_t i = 0; i < count; ++i)
        if (!SkipCompiledBlock(in)) return false;
    return bool(in);
}

} // namespace quillon
