#include "connection/clResults.h"

#include "connection/clTrace.h"

#include <cstring>

// ---- values ------------------------------------------------------------------

clBinaryResult::clBinaryResult(const void* bytes, uint32_t length) : clResult(Binary) { Set(bytes, length); }
clBinaryResult::~clBinaryResult() { ExtAllocFree(m_buffer); }

uint32_t clBinaryResult::Set(const void* value, uint32_t length)
{
    ExtAllocFree(m_buffer);
    m_buffer = static_cast<uint8_t*>(ExtAllocMalloc(length));
    if (!m_buffer) throw std::bad_alloc();
    if (length) std::memcpy(m_buffer, value, length);
    m_size = length;
    m_empty = false;
    return length;
}

uint32_t clNumberResult::Set(const void* value, uint32_t)
{
    std::memcpy(&m_value, value, 4);
    m_size = 4;
    m_empty = false;
    return 4;
}

clStringResult::clStringResult(const char* text) : clResult(String) { Set(text, 0); }
clStringResult::~clStringResult() { ExtAllocFree(m_buffer); }

uint32_t clStringResult::Set(const void* value, uint32_t)
{
    const char* text = static_cast<const char*>(value);
    const size_t n = std::strlen(text);
    ExtAllocFree(m_buffer);
    m_buffer = static_cast<char*>(ExtAllocMalloc(uint32_t(n + 1)));
    if (!m_buffer) throw std::bad_alloc();
    std::memcpy(m_buffer, text, n + 1);
    m_size = uint32_t(n);
    m_empty = false;
    return m_size;
}

// ---- field register ------------------------------------------------------------

namespace {

struct Register {
    int live = 0;
    ExtAlloc::map<ExtAlloc::string, int32_t>* kinds = nullptr;
};
Register& TheRegister()
{
    static Register r;
    return r;
}

clResult* NewValue(int32_t kind)
{
    switch (kind) {
    case clResult::Binary: return new clBinaryResult;
    case clResult::Number: return new clNumberResult;
    default: return new clStringResult;
    }
}

} // namespace

uint32_t clPlayerResult::RegisteredFieldCount()
{
    const Register& r = TheRegister();
    return r.kinds ? uint32_t(r.kinds->size()) : 0;
}

clPlayerResult::clPlayerResult()
{
    Register& r = TheRegister();
    ++r.live;
    if (!r.kinds) r.kinds = new ExtAlloc::map<ExtAlloc::string, int32_t>;
    for (const auto& [name, kind] : *r.kinds) m_results[name] = NewValue(kind);
}

clPlayerResult::~clPlayerResult()
{
    delete m_dataList;
    Register& r = TheRegister();
    if (--r.live == 0) {
        delete r.kinds;
        r.kinds = nullptr;
    }
}

void clPlayerResult::SetValue(const ExtAlloc::string& name, int32_t kind, const void* value, uint32_t length,
                              bool apply)
{
    (*TheRegister().kinds)[name] = kind;
    auto it = m_results.find(name);
    if (it == m_results.end()) {
        clResult* v = NewValue(kind);
        if (apply) v->Set(value, length);
        m_results[name] = v;
        m_changed = true;
        return;
    }
    if (!apply) return;
    if (!it->second || it->second->m_kind != kind) {
        delete it->second;
        it->second = NewValue(kind);
    }
    it->second->Set(value, length);
    m_changed = true;
}

void clPlayerResult::SetBinary(const ExtAlloc::string& name, const void* bytes, uint32_t length, bool apply)
{
    SetValue(name, clResult::Binary, bytes, length, apply);
}

void clPlayerResult::SetString(const ExtAlloc::string& name, const char* text, bool apply)
{
    SetValue(name, clResult::String, text, 0, apply);
}

void clPlayerResult::SetNumeric(const ExtAlloc::string& name, uint32_t value, bool apply)
{
    SetValue(name, clResult::Number, &value, 4, apply);
}

clDataList* clPlayerResult::GetDataList()
{
    if (!m_changed && m_dataList) return m_dataList;
    delete m_dataList;
    m_dataList = new clDataList;
    for (const auto& [name, value] : m_results) {
        clDataList field;
        field.AddString(name);
        if (value && !value->m_empty) {
            const int32_t kind = value->m_kind + 1;
            field.AddNumber(kind);
            field.AddBinary(value->GetData(), value->m_size);
        }
        m_dataList->AddList(field);
    }
    m_changed = false;
    return m_dataList;
}

// ---- game result -----------------------------------------------------------------

clGameResult::~clGameResult() { delete m_dataList; }

clPlayerResult& clGameResult::Player(const ExtAlloc::string& player)
{
    auto it = m_players.find(player);
    if (it != m_players.end()) return *it->second;
    auto* p = new clPlayerResult;
    m_players[player] = p;
    return *p;
}

void clGameResult::SetBinary(const ExtAlloc::string& player, const ExtAlloc::string& name, const void* bytes,
                             uint32_t length)
{
    Player(player);
    for (auto& [key, p] : m_players) p->SetBinary(name, bytes, length, key == player);
    m_changed = true;
}

void clGameResult::SetString(const ExtAlloc::string& player, const ExtAlloc::string& name, const char* text)
{
    Player(player);
    for (auto& [key, p] : m_players) p->SetString(name, text, key == player);
    m_changed = true;
}

void clGameResult::SetNumeric(const ExtAlloc::string& player, const ExtAlloc::string& name, uint32_t value)
{
    Player(player);
    for (auto& [key, p] : m_players) p->SetNumeric(name, value, key == player);
    m_changed = true;
}

clDataList* clGameResult::GetDataList()
{
    if (!m_changed && m_dataList) return m_dataList;
    delete m_dataList;
    m_dataList = new clDataList;
    const int32_t players = int32_t(m_players.size());
    const int32_t fields = int32_t(clPlayerResult::RegisteredFieldCount());
    m_dataList->AddNumber(players);
    m_dataList->AddNumber(fields);
    for (auto& [name, p] : m_players) {
        clDataList entry;
        entry.AddString(name);
        entry.AddList(*p->GetDataList());
        m_dataList->AddList(entry);
    }
    m_changed = false;
    return m_dataList;
}

// ---- match results -----------------------------------------------------------------

void clPlayerResults::SetField(uint32_t id, int32_t value)
{
    if (id > m_maxFieldId) m_maxFieldId = id;
    const uint32_t bit = 1u << (id % 32);
    if (!(m_fieldMask & bit)) ++m_fieldsSet;
    m_fieldMask |= bit;
    m_values[id] = value;
}

clDataList* clPlayerResults::ToDataList(clDataList* out) const
{
    if (!out) return nullptr;
    out->DeleteAll();
    out->AddString(m_name);
    out->AddNumber(m_maxFieldId);
    out->AddNumber(m_fieldsSet);
    out->AddNumber(m_fieldMask);
    clDataList values;
    for (const auto& [id, value] : m_values) values.AddNumber(value);
    out->AddList(values);
    return out;
}

bool clPlayerResults::FromDataList(const clDataList& list)
{
    m_values.clear();
    list.GetStringN(m_name, 0, sizeof m_name);
    list.GetNumber(m_maxFieldId, 1);
    list.GetNumber(m_fieldsSet, 2);
    list.GetNumber(m_fieldMask, 3);
    clDataList* values = nullptr;
    list.GetListItemAt(values, 4);
    uint32_t k = 0;
    for (uint32_t n = 0; n < 32; ++n) {
        if (!(m_fieldMask & (1u << n))) continue;
        int32_t v = 0;
        if (values) values->GetNumber(v, k);
        m_values.emplace(n, v);
        ++k;
    }
    return true;
}

void clPlayerResults::Dump() const
{
    clDebugTrace("_____________\n");
    clDebugTrace("Player Name: %s\n", m_name);
    clDebugTrace("Max Field ID: %d\n", int(m_maxFieldId));
    clDebugTrace("Nb Fields Set: %d\n", m_fieldsSet);
    clDebugTrace("Field Mask: %x\n", m_fieldMask);
    for (const auto& [id, value] : m_values) clDebugTrace("\t%d\t%d\n", int(id), value);
}

void clMatchResults::SetPlayerField(const ExtAlloc::string& player, uint32_t id, int32_t value)
{
    auto it = m_players.find(player);
    if (it == m_players.end()) {
        it = m_players.emplace(player, clPlayerResults()).first;
        std::strncpy(it->second.m_name, player.c_str(), 15);
        it->second.m_name[15] = '\0';
    }
    it->second.SetField(id, value);
}

clDataList* clMatchResults::ToDataList(clDataList* out) const
{
    if (!out) return nullptr;
    out->DeleteAll();
    out->AddNumber(m_matchId);
    out->AddNumber(m_matchState);
    clDataList working;
    for (const auto& [name, p] : m_players) {
        p.ToDataList(&working);
        out->AddList(working);
    }
    return out;
}

bool clMatchResults::FromDataList(const clDataList& list)
{
    m_players.clear();
    list.GetNumber(m_matchId, 0);
    list.GetNumber(m_matchState, 1);
    clPlayerResults working;
    clDataList entry;
    for (uint32_t i = 2; list.GetItem(entry, i); ++i) {
        working.FromDataList(entry);
        m_players.emplace(ExtAlloc::string(working.m_name), working);
    }
    return true;
}

void clMatchResults::Dump() const
{
    clDebugTrace("*****************\n");
    clDebugTrace("Match ID: %d\n", int(m_matchId));
    clDebugTrace("Match State: %d\n", m_matchState);
    for (const auto& [name, p] : m_players) p.Dump();
}
