/*
 * Keeps the script constants by id, in one table shared by the whole program. A value is 32 raw
 * bits whose meaning depends on the type: an integer, the bits of a float, or the id of a text in
 * the literal table. The walks over all ids and over one type each keep their place in the table,
 * so only one of each kind can run at a time.
 */
#include "quillon/ConstantTable.h"

#include <cstring>

#include "quillon/LiteralTable.h"
#include "quillon/NumberText.h"

namespace quillon {

ConstantTable& GetConstantTable()
{
    static ConstantTable table;
    return table;
}

bool ConstantTable::AddConstant(const Constant& constant, int32_t& id)
{
    // INT32_MAX is never given out, as stepping nextId_ past it would overflow. On failure id is
    // left untouched.
    if (FindConstantByName(constant.name) || nextId_ == INT32_MAX) return false;
    id = nextId_++;
    constants_[id] = constant;
    return true;
}

bool ConstantTable::InsertWithId(int32_t id, const Constant& constant)
{
    if (id < 0 || id == INT32_MAX || constants_.count(id)) return false;
    constants_[id] = constant;
    // Keeps later ids clear of this one: with nextId_ at 3, inserting id 7 makes it 8, and a
    // following id 5 leaves it at 8.
    if (nextId_ <= id) nextId_ = id + 1;
    return true;
}

const Constant* ConstantTable::FindConstant(int32_t id) const
{
    auto it = constants_.find(id);
    return it == constants_.end() ? nullptr : &it->second;
}

const Constant* ConstantTable::FindConstantByName(const std::string& name, int32_t* id) const
{
    for (const auto& [at, c] : constants_)
        if (c.name == name) {
            if (id) *id = at;
            return &c;
        }
    return nullptr;
}

bool ConstantTable::RenameConstant(int32_t id, const std::string& name)
{
    auto it = constants_.find(id);
    if (it == constants_.end()) return false;
    int32_t other;
    // Giving a constant the name it already has is allowed; only another holder of the name
    // refuses it.
    if (FindConstantByName(name, &other) && other != id) return false;
    it->second.name = name;
    return true;
}

void ConstantTable::SetConstantValue(int32_t id, uint32_t value)
{
    auto it = constants_.find(id);
    if (it != constants_.end()) it->second.value = value;
}

void ConstantTable::DeleteConstant(int32_t id)
{
    auto it = constants_.find(id);
    if (it == constants_.end()) return;
    // The text goes first, while the entry still holds its id.
    if (it->second.type == kConstantString) GetLiteralTable().Remove(static_cast<int32_t>(it->second.value));
    constants_.erase(it);
}

int32_t ConstantTable::FirstConstantId()
{
    idAt_ = INT32_MIN;
    return NextConstantId();
}

int32_t ConstantTable::NextConstantId()
{
    if (idAt_ < INT32_MIN || idAt_ > INT32_MAX) return -1;
    // Looking up the next id from a number, not a kept iterator, lets the caller delete the
    // constant just returned and go on.
    auto it = constants_.lower_bound(static_cast<int32_t>(idAt_));
    if (it == constants_.end()) {
        idAt_ = kNoWalk;
        return -1;
    }
    // Added in 64 bits, so the step can't overflow.
    idAt_ = int64_t(it->first) + 1;
    return it->first;
}

const Constant* ConstantTable::FirstConstantOfType(int32_t type, int32_t& id)
{
    typeWanted_ = type;
    typeAt_ = INT32_MIN;
    return NextConstantOfType(id);
}

const Constant* ConstantTable::NextConstantOfType(int32_t& id)
{
    // Outside the id range there is no walk to continue, either because none was started or
    // because it reached the end.
    if (typeAt_ < INT32_MIN || typeAt_ > INT32_MAX) return nullptr;
    for (auto it = constants_.lower_bound(static_cast<int32_t>(typeAt_)); it != constants_.end(); ++it) {
        typeAt_ = int64_t(it->first) + 1;
        if (it->second.type != typeWanted_) continue;
        id = it->first;
        return &it->second;
    }
    typeAt_ = kNoWalk;
    return nullptr;
}

void ConstantTable::Clear()
{
    constants_.clear();
    nextId_ = 0;
    idAt_ = typeAt_ = kNoWalk;
}

std::string ConstantTable::FormatValue(const Constant& constant)
{
    switch (constant.type) {
    // The bits are read as signed: 0xFFFFFFFF gives "-1".
    case kConstantInteger: return std::to_string(static_cast<int32_t>(constant.value));
    case kConstantNumber: {
        float f;
        // Copies the bits instead of converting the number: 0x3F800000 becomes 1.0, not
        // 1065353216.
        std::memcpy(&f, &constant.value, 4);
        return FormatG(f);
    }
    default: {
        // Any other type is taken as text; an id without a literal gives an empty string.
        const std::string* text = GetLiteralTable().FindText(static_cast<int32_t>(constant.value));
        return text ? *text : std::string();
    }
    }
}

} // namespace quillon
