// The script's named constants: Integer, Number and String values the user
// defines once and binds to parameters in place of a literal. Names are
// unique, byte for byte with case; ids only grow until Clear. A String
// constant's value is the id of a literal-table entry it owns: deleting the
// constant removes the entry, Clear does not (the reset clears the literal
// table itself).
#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <ostream>
#include <string>

namespace quillon {

enum ConstantType : int32_t { kConstantInteger = 0, kConstantNumber = 1, kConstantString = 2 };

struct Constant {
    int32_t type = kConstantInteger;
    std::string name;
    uint32_t value = 0; // the integer, the float's bits, or a literal id
};

class ConstantTable {
public:
    bool AddConstant(const Constant& constant, int32_t& id);
    const Constant* FindConstant(int32_t id) const;
    const Constant* FindConstantByName(const std::string& name, int32_t* id = nullptr) const;
    bool RenameConstant(int32_t id, const std::string& name);
    void SetConstantValue(int32_t id, uint32_t value);
    void DeleteConstant(int32_t id);
    int32_t FirstConstantId(); // -1 at the end
    int32_t NextConstantId();
    const Constant* FirstConstantOfType(int32_t type, int32_t& id);
    const Constant* NextConstantOfType(int32_t& id);
    void Clear();
    int32_t GetCount() const { return static_cast<int32_t>(constants_.size()); }
    int32_t GetNextId() const { return nextId_; }

    // The constant section: count, then id, type, name and value in ascending
    // ids. Load stores each constant under its id (an id present keeps its
    // constant) and refuses, failing the stream, a type outside 0 to 2 or a
    // negative count or id. A name already used is stored as read, and a
    // String constant's literal may be absent: the editor and exchange forms
    // carry no literal texts.
    void Save(std::ostream& out) const;
    bool Load(std::istream& in);

    // For the stream reader: stores a constant under its own id and raises
    // the next id above it; false for a used id.
    bool InsertWithId(int32_t id, const Constant& constant);

    // The value as the constants dialog shows it: decimal, "%g" in the C
    // locale, or the literal's text.
    static std::string FormatValue(const Constant& constant);

private:
    static constexpr int64_t kNoWalk = -(int64_t(1) << 40);
    std::map<int32_t, Constant> constants_;
    int32_t nextId_ = 0;
    int64_t idAt_ = kNoWalk, typeAt_ = kNoWalk;
    int32_t typeWanted_ = 0;
};

ConstantTable& GetConstantTable();

} // namespace quillon
