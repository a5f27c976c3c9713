/*
 * Stores the declared statement descriptions in one growing vector per kind, each with a multimap
 * from name to row that serves the duplicate checks. Additions only append, so a row is the
 * table's size at the moment of adding. The query search keeps its wanted type and its cursor in
 * the object: FirstQueryOfType sets them, NextQueryOfType goes on from them, and starting another
 * search replaces the one under way.
 */
#include "quillon/StatementTables.h"

#include "quillon/TypeTables.h"

namespace quillon {

StatementTables& GetStatementTables()
{
    static StatementTables tables;
    return tables;
}

StatementTables::StatementTables(const TypeTables& types) : types_(types) {}
StatementTables::StatementTables() : types_(GetTypeTables()) {}

bool StatementTables::AddNamed(std::vector<StatementDesc>& table, NameIndex& names, const StatementDesc& desc)
{
    if (names.count(desc.name)) return false;
    names.emplace(desc.name, static_cast<uint32_t>(table.size()));
    table.push_back(desc);
    return true;
}

namespace {

// The return row counts only for enumerated and tag types; for the other codes a differing row
// still means the same return type.
bool SameReturn(const QueryDesc& a, const QueryDesc& b)
{
    if (a.returnType != b.returnType) return false;
    return (a.returnType != kParamEnum && a.returnType != kParamTag) || a.returnRow == b.returnRow;
}

} // namespace

bool StatementTables::AddQuery(const QueryDesc& desc)
{
    auto [from, to] = names_[kQuery].equal_range(desc.name);
    for (auto it = from; it != to; ++it)
        if (SameReturn(queries_[it->second], desc)) return false;
    names_[kQuery].emplace(desc.name, static_cast<uint32_t>(queries_.size()));
    queries_.push_back(desc);
    return true;
}

const StatementDesc* StatementTables::Get(int32_t kind, uint32_t row) const
{
    switch (kind) {
    case kTriggerEvent: return GetTrigger(row);
    case kCondition: return GetCondition(row);
    case kResponse: return GetResponse(row);
    case kQuery: return GetQuery(row);
    default: return nullptr;
    }
}

const QueryDesc* StatementTables::FirstQueryOfType(int32_t code, int32_t row, uint32_t& outRow)
{
    wantedCode_ = code;
    wantedRow_ = row;
    cursor_ = 0;
    return NextQueryOfType(outRow);
}

const QueryDesc* StatementTables::NextQueryOfType(uint32_t& outRow)
{
    for (; cursor_ < queries_.size(); ++cursor_) {
        const QueryDesc& q = queries_[cursor_];
        // Such a query is still reachable by its row through GetQuery; only the search passes over
        // it.
        if (!q.name.empty() && q.name[0] == '_') continue;
        bool fits = q.returnType == wantedCode_ &&
                    ((wantedCode_ != kParamEnum && wantedCode_ != kParamTag) || q.returnRow == wantedRow_);
        // The wanted tag type is the base here: a query returning a derived type fits a parameter
        // of the base type, but not the reverse.
        if (!fits && wantedCode_ == kParamTag && q.returnType == kParamTag)
            fits = types_.IsTagTypeDerived(wantedRow_, q.returnRow);
        if (!fits) continue;
        // The cursor moves past the hit before returning, so the next call does not find the same
        // query again.
        outRow = cursor_++;
        return &q;
    }
    return nullptr;
}

} // namespace quillon
