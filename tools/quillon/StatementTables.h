// The statement descriptions the definition files declare, one table per
// kind: trigger events, conditions, responses and queries. A script statement
// names its description by its row in the table of its kind; rows follow the
// order of the declarations and never change, since descriptions are never
// removed. A returned description stays valid until the table grows.
//
// Names are unique within the triggers, the conditions and the responses; two
// queries may share a name when their return types differ. The tables are
// never emptied while the library is loaded.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "quillon/QuillonTypes.h"

namespace quillon {

struct ParamDesc {
    int32_t type = kParamBoolean; // ParamType
    int32_t typeRow = -1;         // for enumerated and tag types
    std::string name;
    bool hasDefault = false;
    // The bool in the low byte, the integer, the float's bits or the value
    // index; never set for String and tag parameters.
    uint32_t defaultValue = 0;
};

struct StatementDesc {
    std::string name;
    std::string description; // "%N" names parameter N, "%%" is a percent sign
    std::vector<ParamDesc> params;
};

struct QueryDesc : StatementDesc {
    int32_t returnType = kParamBoolean;
    int32_t returnRow = -1; // for return types 4 and 5
};

class TypeTables;

class StatementTables {
public:
    // The query search asks the type tables about tag derivations.
    explicit StatementTables(const TypeTables& types);
    StatementTables();
    bool AddTrigger(const StatementDesc& desc) { return AddNamed(triggers_, names_[kTriggerEvent], desc); }
    bool AddCondition(const StatementDesc& desc) { return AddNamed(conditions_, names_[kCondition], desc); }
    bool AddResponse(const StatementDesc& desc) { return AddNamed(responses_, names_[kResponse], desc); }
    bool AddQuery(const QueryDesc& desc);

    const StatementDesc* GetTrigger(uint32_t row) const { return row < triggers_.size() ? &triggers_[row] : nullptr; }
    const StatementDesc* GetCondition(uint32_t row) const
    {
        return row < conditions_.size() ? &conditions_[row] : nullptr;
    }
    const StatementDesc* GetResponse(uint32_t row) const
    {
        return row < responses_.size() ? &responses_[row] : nullptr;
    }
    const QueryDesc* GetQuery(uint32_t row) const { return row < queries_.size() ? &queries_[row] : nullptr; }
    // The description of a kind's row (a query's as its statement part).
    const StatementDesc* Get(int32_t kind, uint32_t row) const;

    // The queries a parameter of the wanted type may take, in row order:
    // never one whose name begins with "_"; codes 0 to 3 by code alone, 4 by
    // the very enumerated type, 5 by the tag type or one derived from it.
    const QueryDesc* FirstQueryOfType(int32_t code, int32_t row, uint32_t& outRow);
    const QueryDesc* NextQueryOfType(uint32_t& outRow);

private:
    using NameIndex = std::unordered_multimap<std::string, uint32_t>;
    static bool AddNamed(std::vector<StatementDesc>& table, NameIndex& names, const StatementDesc& desc);

    const TypeTables& types_;
    std::vector<StatementDesc> triggers_, conditions_, responses_;
    std::vector<QueryDesc> queries_;
    NameIndex names_[4]; // name -> rows, per kind; a name may have several queries
    uint32_t cursor_ = 0;
    int32_t wantedCode_ = 0, wantedRow_ = -1;
};

StatementTables& GetStatementTables();

} // namespace quillon
