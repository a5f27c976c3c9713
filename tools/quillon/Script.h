// The script the editor works on: an ordered list of blocks, each "when this
// trigger event fires, carry out these responses in order", in a group (a
// tag of the built-in type "Group", or -1 for "<Default>"). A block holds its
// statements by value; the queries its statements' bindings name live in the
// block's query map, each named by exactly one binding, so they form trees.
//
// Stored blocks and statements keep their addresses until removed (the
// dialogs hold them); a move returns the statement's new address. Literal
// texts go back to the literal table only through Statement::Release, which
// the remove operations call first; Clear and destruction release nothing.
//
// Stream forms: the editor form (Save/Load), the exchange form
// (Export/Import: unreferenced bound tags left out, tags merged with those
// present and remapped) and the compiled form (the literals, and per block
// the group, the trigger event's values and a postfix list of the conditions'
// and responses' arguments). Readers check everything they read against the
// loaded definitions and tables; a block joins the script only once read and
// checked whole, and what was read before stays.
#pragma once

#include <cstdint>
#include <istream>
#include <list>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "quillon/Statement.h"

namespace quillon {

struct CompiledEntry {
    int32_t code; // 1 bool, 2 integer, 3 float, 4 literal id, 5/6/7 condition/response/query row
    uint32_t value;
};

class ScriptBlock {
public:
    // Queries nest at most this deep in a stream; deeper ones are refused.
    static constexpr int kMaxQueryNesting = 64;

    ScriptBlock() = default;
    // Copies take the records, not the walks (their positions are the
    // source's).
    ScriptBlock(const ScriptBlock& o);
    ScriptBlock& operator=(const ScriptBlock& o);
    ScriptBlock(ScriptBlock&& o) noexcept;
    ScriptBlock& operator=(ScriptBlock&& o) noexcept;

    int32_t group = -1;
    TriggerEventStatement trigger;
    std::list<ConditionStatement> conditions;
    std::list<ResponseStatement> responses;
    std::map<int32_t, QueryStatement> queries;
    int32_t nextQueryId = 0;
    std::string comment;

    ConditionStatement* AddCondition(const ConditionStatement& s);
    ResponseStatement* AddResponse(const ResponseStatement& s);
    ConditionStatement* FirstCondition();
    ConditionStatement* NextCondition();
    ResponseStatement* FirstResponse();
    ResponseStatement* NextResponse();
    ConditionStatement* MoveConditionUp(ConditionStatement* s);
    ConditionStatement* MoveConditionDown(ConditionStatement* s);
    ResponseStatement* MoveResponseUp(ResponseStatement* s);
    ResponseStatement* MoveResponseDown(ResponseStatement* s);
    void RemoveCondition(ConditionStatement* s);
    void RemoveResponse(ResponseStatement* s);

    int32_t AddQuery(const QueryStatement& q);
    QueryStatement* FindQuery(int32_t id);
    const QueryStatement* FindQuery(int32_t id) const;
    void DeleteQuery(int32_t id);
    void DeleteNestedQueries(const Statement& s);
    void SetStatementDescription(Statement& s, int32_t row);
    bool FormatStatement(const Statement& s, std::string& text) const;
    void GetSummaryText(std::string& text) const;
    void ReleaseAll();

    int32_t CountTagRefs(int32_t typeRow, int32_t tagId) const;
    void ReplaceTag(int32_t typeRow, int32_t oldId, int32_t newId);
    int32_t CountConstantRefs(int32_t constantId) const;
    int32_t CountLiteralValue(uint32_t word) const;

    void Save(std::ostream& out) const;
    // Resets the block, then reads a block record; false when the stream
    // fails or what it holds does not fit (see the banner).
    bool Load(std::istream& in, const Statement::TagMap* tagMap = nullptr);
    void WriteCompiled(std::ostream& out) const;
    void CollectCompiledArgs(const Statement& s, std::vector<CompiledEntry>& entries, int depth = 0) const;

private:
    template <class T>
    static T* MoveUp(std::list<T>& list, T* s);
    template <class T>
    static T* MoveDown(std::list<T>& list, T* s);
    template <class T>
    void Remove(std::list<T>& list, T* s);
    template <class F>
    void ForEachStatement(F f) const;
    bool FormatDepth(const Statement& s, std::string& text, int depth) const;
    bool QueriesFormForest() const;

    std::list<ConditionStatement>::iterator conditionAt_ = conditions.end();
    std::list<ResponseStatement>::iterator responseAt_ = responses.end();
    bool conditionWalk_ = false, responseWalk_ = false;
};

struct TagRemap {
    int32_t typeRow, oldId, newId;
};

class Script {
public:
    Script() = default;
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;
    ScriptBlock* AddBlock(const ScriptBlock& block);
    ScriptBlock* AddBlock(ScriptBlock&& block);
    ScriptBlock* FirstBlock();
    ScriptBlock* NextBlock();
    void RemoveBlock(ScriptBlock* block);
    void Clear();
    int32_t GetBlockCount() const { return static_cast<int32_t>(blocks_.size()); }

    int32_t CountTagRefs(int32_t typeRow, int32_t tagId) const;
    bool IsTagReferenced(int32_t typeRow, int32_t tagId) const { return CountTagRefs(typeRow, tagId) > 0; }
    void ReplaceTag(int32_t typeRow, int32_t oldId, int32_t newId);
    int32_t CountConstantRefs(int32_t constantId) const;
    int32_t CountLiteralRefs(int32_t literalId) const;
    void RecordTagRemap(int32_t typeRow, int32_t oldId, int32_t newId);
    const std::vector<TagRemap>& GetRemaps() const { return remaps_; }
    void WriteSummary(std::ostream& out) const;

    bool Save(std::ostream& out) const;
    bool Load(std::istream& in);
    bool Export(std::ostream& out) const;
    bool Import(std::istream& in);
    bool WriteCompiled(std::ostream& out, bool withTexts);
    bool ReadCompiled(std::istream& in);

private:
    bool ReadBlocks(std::istream& in, const Statement::TagMap* tagMap);

    std::vector<TagRemap> remaps_;
    std::list<ScriptBlock> blocks_;
    std::list<ScriptBlock>::iterator at_ = blocks_.end();
    bool walking_ = false;
};

Script& GetScript();

} // namespace quillon
