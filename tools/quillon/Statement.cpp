/*
 * Keeps a statement's parameter values as typed 32-bit words and formats, counts, rewrites, saves
 * and loads them. The bindings run parallel to the params of the description that row selects, so
 * a method that needs a parameter's type walks both with one index and stops at the shorter.
 * SetDescription releases the old bindings before it fills new ones, because a String literal owns
 * an entry in the shared literal table.
 */
#include "quillon/Statement.h"

#include <cstring>

#include "quillon/ConstantTable.h"
#include "quillon/LiteralTable.h"
#include "quillon/NumberText.h"
#include "quillon/TypeTables.h"

namespace quillon {

void Statement::SetDescription(int32_t newRow)
{
    Release();
    row = newRow;
    const StatementDesc* desc = GetDescription();
    if (!desc) return;
    for (const ParamDesc& p : desc->params) {
        ParamBinding b{kBindLiteral, 0};
        if (p.hasDefault) b.value = static_cast<int32_t>(p.defaultValue);
        else if (p.type == kParamBoolean) b.value = 1;
        else if (p.type == kParamString) b.value = GetLiteralTable().Add("<Uninitialized>");
        else if (p.type == kParamTag) b.value = -1;
        bindings.push_back(b);
    }
}

void Statement::Release()
{
    // Has to run while row still names the old description: the parameter types tell which values
    // are literal ids to give back. A String bound to a constant or query owns no text and is
    // passed over.
    if (const StatementDesc* desc = GetDescription())
        for (size_t i = 0; i < desc->params.size() && i < bindings.size(); ++i)
            if (desc->params[i].type == kParamString && bindings[i].kind == kBindLiteral)
                GetLiteralTable().Remove(bindings[i].value);
    row = -1;
    bindings.clear();
}

// True does not promise that text was written: a binding to an absent constant returns true and
// leaves it as it came in, so a caller starts with a known text.
bool Statement::FormatParam(size_t index, std::string& text) const
{
    const StatementDesc* desc = GetDescription();
    if (!desc || index >= desc->params.size() || index >= bindings.size()) return false;
    const ParamDesc& p = desc->params[index];
    const ParamBinding& b = bindings[index];
    float f;
    if (b.kind == kBindQuery) return false;
    if (b.kind == kBindConstant) {
        const Constant* c = GetConstantTable().FindConstant(b.value);
        if (!c) return true;
        text = c->type == kConstantString ? "\"" + ConstantTable::FormatValue(*c) + "\"" : ConstantTable::FormatValue(*c);
        return true;
    }
    switch (p.type) {
    // Only the low byte counts, so 0x100 reads as false and 0x101 as true.
    case kParamBoolean: text = (b.value & 0xFF) ? "true" : "false"; break;
    case kParamInteger: text = std::to_string(b.value); break;
    case kParamNumber:
        // The word holds the float's bits, not a converted integer: 0x3F800000 gives 1.0, where a
        // cast would give 1065353216.0.
        std::memcpy(&f, &b.value, 4);
        text = FormatG(f);
        break;
    case kParamString: {
        const std::string* s = GetLiteralTable().FindText(b.value);
        text = "\"" + (s ? *s : std::string()) + "\"";
        break;
    }
    case kParamEnum: GetTypeTables().GetEnumValueName(p.typeRow, b.value, text); break;
    case kParamTag:
        if (b.value == -1) text = "<" + p.name + ">";
        else GetTypeTables().GetTagName(p.typeRow, b.value, text);
        break;
    default: break;
    }
    return true;
}

bool Statement::IsComplete(int32_t* firstMissing) const
{
    const StatementDesc* desc = GetDescription();
    if (!desc) return false;
    for (size_t i = 0; i < desc->params.size() && i < bindings.size(); ++i)
        if (desc->params[i].type == kParamTag && bindings[i].kind == kBindLiteral && bindings[i].value == -1) {
            if (firstMissing) *firstMissing = static_cast<int32_t>(i);
            return false;
        }
    return true;
}

int32_t Statement::CountConstantRefs(int32_t constantId) const
{
    int32_t n = 0;
    for (const ParamBinding& b : bindings) n += b.kind == kBindConstant && b.value == constantId;
    return n;
}

// Compares raw words whatever the parameter's type: word 1 counts an Integer 1, a true Boolean and
// the enumerated index 1 alike.
int32_t Statement::CountLiteralValue(uint32_t word) const
{
    int32_t n = 0;
    for (const ParamBinding& b : bindings) n += b.kind == kBindLiteral && uint32_t(b.value) == word;
    return n;
}

// A tag id has meaning within its family, so both the asked type and the parameter's type are
// taken to their root first. Id 5 under another root is not counted, while id 5 under a different
// type with the same root is.
int32_t Statement::CountTagRefs(int32_t typeRow, int32_t tagId) const
{
    const StatementDesc* desc = GetDescription();
    if (!desc) return 0;
    const TypeTables& types = GetTypeTables();
    int32_t root, paramRoot, n = 0;
    if (!types.GetRootTagType(typeRow, root)) return 0;
    for (size_t i = 0; i < desc->params.size() && i < bindings.size(); ++i)
        if (desc->params[i].type == kParamTag && bindings[i].kind == kBindLiteral && bindings[i].value == tagId &&
            types.GetRootTagType(desc->params[i].typeRow, paramRoot) && paramRoot == root)
            ++n;
    return n;
}

void Statement::ReplaceTag(int32_t typeRow, int32_t oldId, int32_t newId)
{
    const StatementDesc* desc = GetDescription();
    if (!desc) return;
    const TypeTables& types = GetTypeTables();
    int32_t root, paramRoot;
    if (!types.GetRootTagType(typeRow, root)) return;
    for (size_t i = 0; i < desc->params.size() && i < bindings.size(); ++i)
        if (desc->params[i].type == kParamTag && bindings[i].kind == kBindLiteral && bindings[i].value == oldId &&
            types.GetRootTagType(desc->params[i].typeRow, paramRoot) && paramRoot == root)
            bindings[i].value = newId;
}

// Writes no binding count: Load takes it from the description of the row. Two parameters make five
// words, the row and two pairs of kind and value.
void Statement::Save(std::ostream& out) const
{
    WriteWord(out, static_cast<uint32_t>(row));
    for (const ParamBinding& b : bindings) {
        WriteWord(out, static_cast<uint32_t>(b.kind));
        WriteWord(out, static_cast<uint32_t>(b.value));
    }
}

namespace {

// A binding read from a stream fits its parameter: a kind of 0 to 2, a
// constant of the parameter's type, an enumerated index within the type, a
// tag of the family or none. A String literal's entry may be absent: the
// editor and exchange forms carry no literal texts.
bool Fits(const ParamDesc& p, const ParamBinding& b, int32_t kind)
{
    if (b.kind == kBindQuery) return kind != kTriggerEvent && b.value >= 0 && b.value < INT32_MAX;
    if (b.kind == kBindConstant) {
        const Constant* c = GetConstantTable().FindConstant(b.value);
        if (!c) return false;
        return (p.type == kParamInteger && c->type == kConstantInteger) ||
               (p.type == kParamNumber && c->type == kConstantNumber) ||
               (p.type == kParamString && c->type == kConstantString);
    }
    if (b.kind != kBindLiteral) return false;
    switch (p.type) {
    case kParamEnum: return b.value >= 0 && b.value < GetTypeTables().GetEnumValueCount(p.typeRow);
    case kParamTag: return b.value == -1 || GetTypeTables().IsTagIdUsed(p.typeRow, b.value);
    default: return true;
    }
}

} // namespace

// The old bindings are cleared without giving back their String literals, so a statement that owns
// some needs Release first. After a false return the row is -1 and nothing is bound.
bool Statement::Load(std::istream& in, const TagMap* tagMap)
{
    row = -1;
    bindings.clear();
    int32_t r;
    if (!ReadInt(in, r)) return false;
    if (r == -1) return true;
    const StatementDesc* desc = GetStatementTables().Get(Kind(), uint32_t(r));
    if (r < 0 || !desc) return false;
    std::vector<ParamBinding> read;
    for (const ParamDesc& p : desc->params) {
        ParamBinding b;
        if (!ReadInt(in, b.kind) || !ReadInt(in, b.value)) return false;
        // Mapped before Fits, so the id checked is the one that will be stored. No tag (-1) is not
        // passed to the map.
        if (tagMap && p.type == kParamTag && b.kind == kBindLiteral && b.value != -1) b.value = (*tagMap)(p.typeRow, b.value);
        if (!Fits(p, b, Kind())) return false;
        read.push_back(b);
    }
    // Reached when every parameter was read and fits, so a failure midway leaves no partial list
    // behind.
    row = r;
    bindings = std::move(read);
    return true;
}

} // namespace quillon
