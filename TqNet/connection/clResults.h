// Results reported to the service at the end of a game.
//
// Game results (clGameResult): per player, named fields holding a byte block,
// a 32-bit number or a text (clResult values). All player results of the
// process share one register of field names and kinds, which lives while any
// clPlayerResult exists; a new player starts with an empty value for every
// registered name. Match results (clMatchResults): per player, fields 0 to 31
// holding 32-bit numbers, with a mask of the fields set. Each turns itself into
// a data tree; match results also read one back.
// Everything here is used from one thread.
#pragma once

#include "connection/ExtAlloc.h"
#include "connection/clDataList.h"
#include "connection/clPointerMap.h"

#include <cstdint>

class clResult : public virtual ExtAlloc::OverrideAllocOperators {
public:
    enum Kind : int32_t { Binary = 0, Number = 1, String = 2 };

    explicit clResult(int32_t kind) : m_kind(kind) {}
    clResult(int32_t kind, uint32_t size) : m_kind(kind), m_size(size), m_empty(false) {}
    virtual ~clResult() = default;
    virtual uint32_t Set(const void* value, uint32_t length) = 0;
    virtual const void* GetData() const = 0;

    int32_t m_kind;
    uint32_t m_size = 0;
    bool m_empty = true;
};

class clBinaryResult : public clResult {
public:
    clBinaryResult() : clResult(Binary) {}
    clBinaryResult(const void* bytes, uint32_t length);
    ~clBinaryResult() override;
    uint32_t Set(const void* value, uint32_t length) override;
    const void* GetData() const override { return m_buffer; }

private:
    uint8_t* m_buffer = nullptr;
};

class clNumberResult : public clResult {
public:
    clNumberResult() : clResult(Number) {}
    uint32_t Set(const void* value, uint32_t length) override;
    const void* GetData() const override { return &m_value; }

private:
    uint32_t m_value = 0;
};

class clStringResult : public clResult {
public:
    clStringResult() : clResult(String) {}
    explicit clStringResult(const char* text);
    ~clStringResult() override;
    uint32_t Set(const void* value, uint32_t length) override;
    const void* GetData() const override { return m_buffer; }

private:
    char* m_buffer = nullptr;
};

class clPlayerResult : public virtual ExtAlloc::OverrideAllocOperators {
public:
    clPlayerResult();
    ~clPlayerResult();
    clPlayerResult(const clPlayerResult&) = delete;
    clPlayerResult& operator=(const clPlayerResult&) = delete;

    void SetBinary(const ExtAlloc::string& name, const void* bytes, uint32_t length, bool apply);
    void SetString(const ExtAlloc::string& name, const char* text, bool apply);
    void SetNumeric(const ExtAlloc::string& name, uint32_t value, bool apply);
    clDataList* GetDataList();

    // The number of names in the process-wide field register (0 when none).
    static uint32_t RegisteredFieldCount();

    bool m_changed = true;
    clPointerMap<ExtAlloc::string, clResult*> m_results;
    clDataList* m_dataList = nullptr;

private:
    void SetValue(const ExtAlloc::string& name, int32_t kind, const void* value, uint32_t length, bool apply);
};

class clGameResult : public virtual ExtAlloc::OverrideAllocOperators {
public:
    clGameResult() = default;
    ~clGameResult();
    clGameResult(const clGameResult&) = delete;
    clGameResult& operator=(const clGameResult&) = delete;

    void SetBinary(const ExtAlloc::string& player, const ExtAlloc::string& name, const void* bytes, uint32_t length);
    void SetString(const ExtAlloc::string& player, const ExtAlloc::string& name, const char* text);
    void SetNumeric(const ExtAlloc::string& player, const ExtAlloc::string& name, uint32_t value);
    clDataList* GetDataList();

    bool m_changed = true;
    clPointerMap<ExtAlloc::string, clPlayerResult*> m_players;
    clDataList* m_dataList = nullptr;

private:
    clPlayerResult& Player(const ExtAlloc::string& player);
};

class clPlayerResults : public virtual ExtAlloc::OverrideAllocOperators {
public:
    clPlayerResults() = default;
    clPlayerResults(const clPlayerResults&) = default;
    clPlayerResults& operator=(const clPlayerResults&) = default;
    virtual ~clPlayerResults() = default;

    void SetField(uint32_t id, int32_t value);
    clDataList* ToDataList(clDataList* out) const;
    bool FromDataList(const clDataList& list);
    void Dump() const;

    ExtAlloc::map<uint32_t, int32_t> m_values;
    char m_name[16] = {};
    uint32_t m_maxFieldId = 0;
    int32_t m_fieldsSet = 0;
    uint32_t m_fieldMask = 0;
};

class clMatchResults : public virtual ExtAlloc::OverrideAllocOperators {
public:
    explicit clMatchResults(uint32_t matchId = 0) : m_matchId(matchId) {}
    virtual ~clMatchResults() = default;

    void SetPlayerField(const ExtAlloc::string& player, uint32_t id, int32_t value);
    clDataList* ToDataList(clDataList* out) const;
    bool FromDataList(const clDataList& list);
    void Dump() const;

    ExtAlloc::map<ExtAlloc::string, clPlayerResults> m_players;
    uint32_t m_matchId;
    int32_t m_matchState = 0;
};
