// One line of a script block: a trigger event, a condition, a response or a
// query computing a value for another statement's parameter. A statement
// names a description by its row in the table of its kind (-1 while none is
// chosen) and binds each of the description's parameters to a literal, a
// constant or a query of the same block.
//
// Value words by binding: a Literal holds the bool (1/0), the integer, the
// float's bits, a literal-table id (String: the statement owns that entry),
// an enumerated value index or a tag id (-1: no tag yet); a Constant holds a
// constant id of the parameter's type; a Query holds a query id of the block.
// Copies share the ids: of two copies only one may release them.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "quillon/QuillonTypes.h"
#include "quillon/StatementTables.h"

namespace quillon {

enum BindingKind : int32_t { kBindLiteral = 0, kBindConstant = 1, kBindQuery = 2 };

struct ParamBinding {
    int32_t kind = kBindLiteral;
    int32_t value = 0;
};

class Statement {
public:
    virtual ~Statement() = default;
    virtual int32_t Kind() const = 0;

    // The description of the row from the table of this kind; none for -1 or
    // a row beyond the table.
    const StatementDesc* GetDescription() const { return GetStatementTables().Get(Kind(), uint32_t(row)); }
    // Releases, then takes the row with its initial bindings: each
    // parameter's default, else true, 0, 0.0, a new "<Uninitialized>" text,
    // the first value, or no tag.
    void SetDescription(int32_t row);
    // Returns the owned literals; the row becomes -1 with no bindings.
    void Release();
    // The value text of parameter index; false, text untouched, for a query.
    bool FormatParam(size_t index, std::string& text) const;
    // Complete: a description, and no tag parameter left without a tag. The
    // first parameter that is not set comes back through firstMissing.
    bool IsComplete(int32_t* firstMissing = nullptr) const;

    int32_t CountConstantRefs(int32_t constantId) const;
    int32_t CountLiteralValue(uint32_t word) const;
    int32_t CountTagRefs(int32_t typeRow, int32_t tagId) const;
    void ReplaceTag(int32_t typeRow, int32_t oldId, int32_t newId);

    void Save(std::ostream& out) const;
    // Reads a row and its bindings; false (stream state aside) when the row
    // names no description of the loaded definitions or a binding does not
    // fit its parameter. Query bindings are checked by the block. An import
    // maps each tag id read (tag type row, id) to the id it takes.
    using TagMap = std::function<int32_t(int32_t typeRow, int32_t id)>;
    bool Load(std::istream& in, const TagMap* tagMap = nullptr);

    int32_t row = -1;
    std::vector<ParamBinding> bindings;
};

class TriggerEventStatement : public Statement {
public:
    int32_t Kind() const override { return kTriggerEvent; }
};
class ConditionStatement : public Statement {
public:
    int32_t Kind() const override { return kCondition; }
};
class ResponseStatement : public Statement {
public:
    int32_t Kind() const override { return kResponse; }
};
class QueryStatement : public Statement {
public:
    int32_t Kind() const override { return kQuery; }
    const QueryDesc* GetQueryDescription() const { return GetStatementTables().GetQuery(uint32_t(row)); }
};

} // namespace quillon
