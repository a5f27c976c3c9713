/*
 * Holds the editor's script in memory: the edits, walks, counts and text rendering of a block and
 * its statements, and the same for the list of blocks. Statements refer to their nested queries by
 * id, so formatting and deletion follow the ids through the block's query map, while counting and
 * tag replacement visit that map flat. Each list has one built-in walk cursor that the First calls
 * restart, the Next calls advance and the remove operations step past an erased element. Script
 * totals are sums over the blocks, and the summary joins the blocks' texts with the group tags'
 * names.
 */
#include "quillon/Script.h"

#include <algorithm>
#include <set>

#include "quillon/ConstantTable.h"
#include "quillon/LiteralTable.h"
#include "quillon/TypeTables.h"

namespace quillon {

// One script for the process, built at the first call. The class cannot be copied, so callers must
// keep the reference.
Script& GetScript()
{
    static Script script;
    return script;
}

// ---- blocks ----------------------------------------------------------------

ScriptBlock::ScriptBlock(const ScriptBlock& o)
    : group(o.group),
      trigger(o.trigger),
      conditions(o.conditions),
      responses(o.responses),
      queries(o.queries),
      nextQueryId(o.nextQueryId),
      comment(o.comment)
{
}

ScriptBlock& ScriptBlock::operator=(const ScriptBlock& o)
{
    // Without this test the assignments below would have a list as both source and target.
    if (this == &o) return *this;
    group = o.group;
    trigger = o.trigger;
    conditions = o.conditions;
    responses = o.responses;
    queries = o.queries;
    nextQueryId = o.nextQueryId;
    comment = o.comment;
    // Assigning the lists may destroy or reuse the nodes the cursors stand on. With the flags
    // down, the Next calls return null and never touch the old positions until a First call sets
    // new ones.
    conditionWalk_ = responseWalk_ = false;
    return *this;
}

// The walk members are not in the list on purpose: they take their defaults, no walk and positions
// at the end of this object's own lists.
ScriptBlock::ScriptBlock(ScriptBlock&& o) noexcept
    : group(o.group),
      trigger(std::move(o.trigger)),
      conditions(std::move(o.conditions)),
      responses(std::move(o.responses)),
      queries(std::move(o.queries)),
      nextQueryId(o.nextQueryId),
      comment(std::move(o.comment))
{
}

ScriptBlock& ScriptBlock::operator=(ScriptBlock&& o) noexcept
{
    if (this == &o) return *this;
    group = o.group;
    trigger = std::move(o.trigger);
    conditions = std::move(o.conditions);
    responses = std::move(o.responses);
    queries = std::move(o.queries);
    nextQueryId = o.nextQueryId;
    comment = std::move(o.comment);
    conditionWalk_ = responseWalk_ = false;
    return *this;
}

ConditionStatement* ScriptBlock::AddCondition(const ConditionStatement& s) { return &conditions.emplace_back(s); }
ResponseStatement* ScriptBlock::AddResponse(const ResponseStatement& s) { return &responses.emplace_back(s); }

ConditionStatement* ScriptBlock::FirstCondition()
{
    conditionAt_ = conditions.begin();
    conditionWalk_ = true;
    return NextCondition();
}

// The cursor is already past the element handed out, so the caller may remove that element and go
// on walking. At the end the flag drops, and further calls give null until FirstCondition. There
// is one cursor per list: a second walk started inside the first takes it over.
ConditionStatement* ScriptBlock::NextCondition()
{
    if (!conditionWalk_ || conditionAt_ == conditions.end()) {
        conditionWalk_ = false;
        return nullptr;
    }
    return &*conditionAt_++;
}

ResponseStatement* ScriptBlock::FirstResponse()
{
    responseAt_ = responses.begin();
    responseWalk_ = true;
    return NextResponse();
}

ResponseStatement* ScriptBlock::NextResponse()
{
    if (!responseWalk_ || responseAt_ == responses.end()) {
        responseWalk_ = false;
        return nullptr;
    }
    return &*responseAt_++;
}

namespace {

// Compares addresses, not contents, so two equal statements stay distinct. The pointer is never
// dereferenced, so one that belongs to another block is simply not found.
template <class T>
typename std::list<T>::iterator Find(std::list<T>& list, const T* s)
{
    for (auto it = list.begin(); it != list.end(); ++it)
        if (&*it == s) return it;
    return list.end();
}

} // namespace

// In A, B, C, moving C up inserts a copy before B, giving A, C', B, C, and then erases the old C.
// Null means the statement is not in this list; the first statement stays put and keeps its
// address.
template <class T>
T* ScriptBlock::MoveUp(std::list<T>& list, T* s)
{
    auto it = Find(list, s);
    if (it == list.end()) return nullptr;
    if (it == list.begin()) return s;
    // A copy goes in front of the predecessor and the old element is freed:
    // callers take the returned address from here on.
    auto copy = list.insert(std::prev(it), *it);
    // Erased without Release: the copy carries the same bindings, and releasing here would give
    // back literal texts it still names.
    list.erase(it);
    return &*copy;
}

template <class T>
T* ScriptBlock::MoveDown(std::list<T>& list, T* s)
{
    auto it = Find(list, s);
    if (it == list.end()) return nullptr;
    if (std::next(it) == list.end()) return s;
    // The element is not the last, so two steps on is at most the end. In A, B, C, moving A down
    // inserts the copy before C, and erasing the old A leaves B, A', C.
    auto copy = list.insert(std::next(it, 2), *it);
    list.erase(it);
    return &*copy;
}

template <class T>
void ScriptBlock::Remove(std::list<T>& list, T* s)
{
    auto it = Find(list, s);
    if (it == list.end()) return;
    // The bindings are the only record of which queries belong to the statement, so the nested
    // queries go while it still exists, then its own literals, then the element.
    DeleteNestedQueries(*it);
    it->Release();
    // A walk standing on the removed element moves past it.
    if constexpr (std::is_same_v<T, ConditionStatement>) {
        if (conditionWalk_ && conditionAt_ == it) ++conditionAt_;
    } else {
        if (responseWalk_ && responseAt_ == it) ++responseAt_;
    }
    list.erase(it);
}

ConditionStatement* ScriptBlock::MoveConditionUp(ConditionStatement* s) { return MoveUp(conditions, s); }
ConditionStatement* ScriptBlock::MoveConditionDown(ConditionStatement* s) { return MoveDown(conditions, s); }
ResponseStatement* ScriptBlock::MoveResponseUp(ResponseStatement* s) { return MoveUp(responses, s); }
ResponseStatement* ScriptBlock::MoveResponseDown(ResponseStatement* s) { return MoveDown(responses, s); }
void ScriptBlock::RemoveCondition(ConditionStatement* s) { Remove(conditions, s); }
void ScriptBlock::RemoveResponse(ResponseStatement* s) { Remove(responses, s); }

int32_t ScriptBlock::AddQuery(const QueryStatement& q)
{
    const int32_t id = nextQueryId;
    queries[id] = q;
    if (nextQueryId < INT32_MAX - 1) ++nextQueryId;
    return id;
}

// The address stays valid while other queries are added or deleted, since map nodes do not move;
// it ends with this query's own deletion.
QueryStatement* ScriptBlock::FindQuery(int32_t id)
{
    auto it = queries.find(id);
    return it == queries.end() ? nullptr : &it->second;
}

const QueryStatement* ScriptBlock::FindQuery(int32_t id) const
{
    auto it = queries.find(id);
    return it == queries.end() ? nullptr : &it->second;
}

void ScriptBlock::DeleteQuery(int32_t id)
{
    auto it = queries.find(id);
    if (it == queries.end()) return;
    // Taken out of the map first, so a binding that names its own query (never
    // made by the editor, refused by the readers) cannot recurse for ever.
    QueryStatement q = it->second;
    queries.erase(it);
    DeleteNestedQueries(q);
    q.Release();
}

// Together with DeleteQuery this removes whole query trees. The statement keeps its bindings,
// which then name ids no longer present, so each caller here goes on to drop the statement or give
// it a new description.
void ScriptBlock::DeleteNestedQueries(const Statement& s)
{
    // A copy, because the statement may itself lie in the query map that the loop erases from.
    const std::vector<ParamBinding> bindings = s.bindings;
    for (const ParamBinding& b : bindings)
        if (b.kind == kBindQuery) DeleteQuery(b.value);
}

void ScriptBlock::SetStatementDescription(Statement& s, int32_t row)
{
    // Must come before SetDescription: the old bindings are needed to find the queries to delete.
    DeleteNestedQueries(s);
    s.SetDescription(row);
}

bool ScriptBlock::FormatStatement(const Statement& s, std::string& text) const { return FormatDepth(s, text, 0); }

// Expands the numbered places of the description in one pass over a working copy. With "Play %0 at
// 50%%" and parameter 0 giving "horn", the percent sign is at 5 and the digit at 6; two characters
// are replaced and the scan resumes at 9, and later the double sign shrinks to one: "Play horn at
// 50%". Without a description it returns false and leaves the caller's text as it was.
bool ScriptBlock::FormatDepth(const Statement& s, std::string& text, int depth) const
{
    const StatementDesc* desc = s.GetDescription();
    if (!desc) return false;
    std::string out = desc->description;
    enum { Plain, Percent } state = Plain;
    for (size_t i = 0; i < out.size();) {
        const char ch = out[i];
        if (state == Plain) {
            if (ch == '%') state = Percent;
            ++i;
            continue;
        }
        // After a percent sign at i - 1.
        if (ch == '%') {
            out.erase(i, 1);
            state = Plain;
            continue;
        }
        // Neither a digit nor a second percent sign: both characters stay as written, and this one
        // is looked at again as plain text.
        if (ch < '0' || ch > '9') {
            state = Plain;
            continue;
        }
        size_t end = i;
        while (end < out.size() && end - i < 9 && out[end] >= '0' && out[end] <= '9') ++end;
        // At most nine digits were taken, so the number is 999999999 at the highest and stoul
        // cannot overflow.
        const size_t index = std::stoul(out.substr(i, end - i));
        std::string produced;
        if (!s.FormatParam(index, produced) && index < s.bindings.size() && s.bindings[index].kind == kBindQuery) {
            const QueryStatement* q = FindQuery(s.bindings[index].value);
            std::string inner;
            // A tree deeper than the readers allow is not expanded further.
            if (q && depth < kMaxQueryNesting) FormatDepth(*q, inner, depth + 1);
            // A query that is missing or nested too deep shows as "()".
            produced = "(" + inner + ")";
        }
        out.replace(i - 1, end - i + 1, produced);
        // Resumes behind the inserted text, so a percent sign inside a parameter's text is not
        // expanded in turn.
        i = i - 1 + produced.size();
        state = Plain;
    }
    text = out;
    return true;
}

void ScriptBlock::GetSummaryText(std::string& text) const
{
    std::string t;
    text = "Comment:\n   " + comment + "\nTrigger Event:\n   ";
    if (FormatStatement(trigger, t)) text += t;
    text += "\nResponses:\n";
    for (const ResponseStatement& r : responses) {
        // FormatStatement leaves its output alone on failure; without this the previous response's
        // text would be printed again.
        t.clear();
        FormatStatement(r, t);
        text += "   " + t + "\n";
    }
}

void ScriptBlock::ReleaseAll()
{
    trigger.Release();
    for (ResponseStatement& r : responses) r.Release();
    for (auto& [id, q] : queries) q.Release();
}

// Visits the queries straight from the map and follows no bindings, so a nested query is visited
// once however deep it lies.
template <class F>
void ScriptBlock::ForEachStatement(F f) const
{
    f(trigger);
    for (const ConditionStatement& c : conditions) f(c);
    for (const ResponseStatement& r : responses) f(r);
    for (const auto& [id, q] : queries) f(q);
}

int32_t ScriptBlock::CountTagRefs(int32_t typeRow, int32_t tagId) const
{
    // Type row 0 is the group type, so the block's own group is a reference too. A block in group
    // 3 whose statements hold two references to tag 3 of row 0 counts 3.
    int32_t n = typeRow == 0 && group == tagId ? 1 : 0;
    ForEachStatement([&](const Statement& s) { n += s.CountTagRefs(typeRow, tagId); });
    return n;
}

void ScriptBlock::ReplaceTag(int32_t typeRow, int32_t oldId, int32_t newId)
{
    if (typeRow == 0 && group == oldId) group = newId;
    trigger.ReplaceTag(typeRow, oldId, newId);
    for (ConditionStatement& c : conditions) c.ReplaceTag(typeRow, oldId, newId);
    for (ResponseStatement& r : responses) r.ReplaceTag(typeRow, oldId, newId);
    for (auto& [id, q] : queries) q.ReplaceTag(typeRow, oldId, newId);
}

int32_t ScriptBlock::CountConstantRefs(int32_t constantId) const
{
    int32_t n = 0;
    ForEachStatement([&](const Statement& s) { n += s.CountConstantRefs(constantId); });
    return n;
}

int32_t ScriptBlock::CountLiteralValue(uint32_t word) const
{
    int32_t n = 0;
    ForEachStatement([&](const Statement& s) { n += s.CountLiteralValue(word); });
    return n;
}

// ---- the script ----------------------------------------------------------------

ScriptBlock* Script::AddBlock(const ScriptBlock& block) { return &blocks_.emplace_back(block); }
ScriptBlock* Script::AddBlock(ScriptBlock&& block) { return &blocks_.emplace_back(std::move(block)); }

ScriptBlock* Script::FirstBlock()
{
    at_ = blocks_.begin();
    walking_ = true;
    return NextBlock();
}

// Works like the walks inside a block: the cursor is one ahead, so the block just returned may be
// removed during the walk.
ScriptBlock* Script::NextBlock()
{
    if (!walking_ || at_ == blocks_.end()) {
        walking_ = false;
        return nullptr;
    }
    return &*at_++;
}

void Script::RemoveBlock(ScriptBlock* block)
{
    for (auto it = blocks_.begin(); it != blocks_.end(); ++it) {
        if (&*it != block) continue;
        it->ReleaseAll();
        // Steps off the block before it is erased, or the next NextBlock would use a dead
        // iterator.
        if (walking_ && at_ == it) ++at_;
        blocks_.erase(it);
        return;
    }
}

// Empties only the script's own lists; the constant, tag and literal tables keep their contents.
// The walk must end too, as its position pointed into the cleared list.
void Script::Clear()
{
    remaps_.clear();
    blocks_.clear();
    walking_ = false;
}

int32_t Script::CountTagRefs(int32_t typeRow, int32_t tagId) const
{
    int32_t n = 0;
    for (const ScriptBlock& b : blocks_) n += b.CountTagRefs(typeRow, tagId);
    return n;
}

void Script::ReplaceTag(int32_t typeRow, int32_t oldId, int32_t newId)
{
    for (ScriptBlock& b : blocks_) b.ReplaceTag(typeRow, oldId, newId);
}

int32_t Script::CountConstantRefs(int32_t constantId) const
{
    int32_t n = 0;
    for (const ScriptBlock& b : blocks_) n += b.CountConstantRefs(constantId);
    return n;
}

// String constants add at most one in total, however many hold the literal. That is enough to tell
// used from unused, which is what WriteCompiled asks before it drops a literal.
int32_t Script::CountLiteralRefs(int32_t literalId) const
{
    int32_t n = 0;
    for (const ScriptBlock& b : blocks_) n += b.CountLiteralValue(uint32_t(literalId));
    ConstantTable& constants = GetConstantTable();
    int32_t id;
    for (const Constant* c = constants.FirstConstantOfType(kConstantString, id); c;
         c = constants.NextConstantOfType(id))
        if (int32_t(c->value) == literalId) return n + 1;
    return n;
}

// Appends without looking for earlier entries. Import relies on this order: it notes the length
// beforehand and takes what was added after it as its own.
void Script::RecordTagRemap(int32_t typeRow, int32_t oldId, int32_t newId)
{
    remaps_.push_back(TagRemap{typeRow, oldId, newId});
}

// The groups in name order, then each group's blocks in script order. A tag
// of the group type named "<Default>" does not hide the default group: both
// are written, each under its own heading, the tag's first.
void Script::WriteSummary(std::ostream& out) const
{
    struct Group {
        std::string name;
        int32_t id;
    };
    std::vector<Group> groups;
    TypeTables& types = GetTypeTables();
    std::string name;
    int32_t id;
    for (bool more = types.FirstTag(0, name, id); more; more = types.NextTag(name, id)) groups.push_back({name, id});
    groups.push_back({"<Default>", -1});
    std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.name < b.name; });
    std::string text;
    for (const Group& g : groups)
        for (const ScriptBlock& b : blocks_) {
            // Each group scans all blocks, which keeps script order within the group. A group
            // without blocks writes nothing, and the heading is repeated for each block.
            if (b.group != g.id) continue;
            b.GetSummaryText(text);
            const std::string piece = "Group: " + g.name + "\n" + text + "\n";
            out.write(piece.data(), std::streamsize(piece.size()));
        }
}

} // namespace quillon
