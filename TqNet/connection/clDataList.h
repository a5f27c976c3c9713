// The service data tree: the typed payload of every service message.
//
// A clDataList owns an ordered sequence of items: texts (type 1), byte blocks
// (2), nested lists (3), 32-bit numbers (4), borrowed texts (5) and borrowed
// items (6). The two borrowing kinds never copy or free their target, and a
// deep copy shares the target with its source. Items are read back by
// position; every reader returns false, leaving its out-parameters as they
// were, when the item is absent or of another kind. The items are an array
// of pointers with room for the first few inside the list (clPointerVector):
// indexed access is direct, and a position stays valid only until the list
// next changes. Take*Item leaves an
// empty position, which counts but reads as absent; such a list must not be
// copied, dumped or serialised until the position is removed.
// A tree is used by one thread at a time.
#pragma once

#include "connection/ExtAlloc.h"
#include "connection/clPointerVector.h"

#include <cstdint>
#include <cstring>

enum clDataType : int32_t {
    clDataTypeStr = 1,
    clDataTypeBin = 2,
    clDataTypeList = 3,
    clDataTypeLong = 4,
    clDataTypeStrRef = 5,
    clDataTypeRef = 6,
};

class clData : public virtual ExtAlloc::OverrideAllocOperators {
public:
    explicit clData(int32_t type) : m_type(type) {}
    virtual ~clData() = default;
    virtual void Dump(ExtAlloc::string& out, int indent) const = 0;
    virtual void DumpAll(ExtAlloc::string& out, int indent) const = 0;
    virtual void ToText(ExtAlloc::string& out) const = 0;
    virtual void Print() const = 0;
    virtual uint32_t GetSize() const = 0;

    int32_t GetType() const { return m_type; }

protected:
    clData(const clData&) = default;
    clData& operator=(const clData&) { return *this; } // the type never changes

private:
    int32_t m_type;
};

class clDataStr : public clData, public ExtAlloc::string {
public:
    clDataStr() : clData(clDataTypeStr) {}
    explicit clDataStr(const char* text) : clData(clDataTypeStr), ExtAlloc::string(text) {}
    clDataStr(const char* text, size_t n) : clData(clDataTypeStr), ExtAlloc::string(text, n) {}
    clDataStr(const clDataStr& o) : clData(clDataTypeStr), ExtAlloc::string(o) {}
    clDataStr& operator=(const clDataStr& o)
    {
        ExtAlloc::string::operator=(o);
        return *this;
    }
    void Dump(ExtAlloc::string& out, int indent) const override;
    void DumpAll(ExtAlloc::string& out, int indent) const override { Dump(out, indent); }
    void ToText(ExtAlloc::string& out) const override;
    void Print() const override;
    uint32_t GetSize() const override { return static_cast<uint32_t>(size()); }
};

// The bytes are the item's own: in a block of the SDK's hooks, or, for an item
// made by Make, in the item's own block behind it (one allocation and one
// copy per block read or added), or, for an item of a decoded message made by
// InHost, in the message's block with the item itself. The byte operations are those of the
// standard vector of char that the item's users know (data, size, resize,
// reserve, push_back, iteration); they invalidate pointers into the bytes
// whenever the bytes move.
class clDataBin : public clData {
public:
    using value_type = char;
    using size_type = size_t;
    using iterator = char*;
    using const_iterator = const char*;

    clDataBin() : clData(clDataTypeBin) {}
    clDataBin(const clDataBin& o);
    clDataBin& operator=(const clDataBin& o)
    {
        if (this != &o) Assign(o.m_bytes, o.m_size);
        return *this;
    }
    ~clDataBin() override
    {
        // Most items keep their bytes behind them: freeing a block of bytes
        // apart is the rare way, out of line.
        if (!m_inPlace && m_bytes) [[unlikely]]
            FreeBytes();
    }
    // A new item holding a copy of length bytes, kept in the item's own block.
    static clDataBin* Make(const void* bytes, uint32_t length);
    // Room for an item kept inside its owner's block (a decoded message's),
    // and the item built there over length bytes that lie in that block too
    // and are its own from now on (no copy). Its delete frees nothing: both go
    // with the owner's block, so such an item never leaves the owner (a list
    // hands out a copy of it, see TakeBinaryItem).
    static constexpr uint32_t HostedRoom = 16 + ((40 + 15) & ~15u);
    static clDataBin* InHost(void* room, char* bytes, uint32_t length);
    bool IsHosted() const;

    void Dump(ExtAlloc::string& out, int indent) const override;
    void DumpAll(ExtAlloc::string& out, int indent) const override { Dump(out, indent); }
    void ToText(ExtAlloc::string& out) const override;
    void Print() const override;
    uint32_t GetSize() const override { return m_size; }
    virtual void SetData(const void* bytes, uint32_t length);

    char* data() noexcept { return m_bytes; }
    const char* data() const noexcept { return m_bytes; }
    size_t size() const noexcept { return m_size; }
    size_t capacity() const noexcept { return m_capacity; }
    bool empty() const noexcept { return m_size == 0; }
    char* begin() noexcept { return m_bytes; }
    char* end() noexcept { return m_bytes + m_size; }
    const char* begin() const noexcept { return m_bytes; }
    const char* end() const noexcept { return m_bytes + m_size; }
    char& operator[](size_t i) noexcept { return m_bytes[i]; }
    char operator[](size_t i) const noexcept { return m_bytes[i]; }
    void clear() noexcept { m_size = 0; }
    void reserve(size_t n)
    {
        if (n > m_capacity) Regrow(n);
    }
    // New bytes are zero.
    void resize(size_t n);
    void push_back(char c)
    {
        if (m_size == m_capacity) Regrow(size_t(m_capacity) * 2 + 16);
        m_bytes[m_size++] = c;
    }
    // The same bytes (as the vector's comparison).
    bool operator==(const clDataBin& o) const noexcept
    {
        return m_size == o.m_size && (m_size == 0 || std::memcmp(m_bytes, o.m_bytes, m_size) == 0);
    }

private:
    friend class clDataList;
    // Make, for the list's own adding code (defined and inlined there).
    static clDataBin* MakeInList(const void* bytes, uint32_t length);
    // Room for n bytes, the current ones kept.
    void Regrow(size_t n);
    void FreeBytes();
    // The bytes replaced by a copy of n bytes (which may be the item's own).
    void Assign(const char* bytes, uint32_t n);

    char* m_bytes = nullptr;
    uint32_t m_size = 0;
    uint32_t m_capacity = 0;
    bool m_inPlace = false; // m_bytes lies in the item's own block
};

class clDataLong : public clData {
public:
    clDataLong() : clData(clDataTypeLong) {}
    clDataLong(const clDataLong& o) : clData(clDataTypeLong), m_network(o.m_network), m_value(o.m_value) {}
    clDataLong& operator=(const clDataLong& o)
    {
        m_network = o.m_network;
        m_value = o.m_value;
        return *this;
    }
    void Dump(ExtAlloc::string& out, int indent) const override;
    void DumpAll(ExtAlloc::string& out, int indent) const override { Dump(out, indent); }
    void ToText(ExtAlloc::string& out) const override;
    void Print() const override;
    uint32_t GetSize() const override { return 4; }

    void SetValue(int32_t value);
    // Four raw bytes, most significant first, as they travel.
    void SetNetworkValue(const uint8_t bytes[4]);
    int32_t GetValue() const { return m_value; }
    // The big-endian form of the value.
    void GetNetworkValue(uint8_t bytes[4]) const { std::memcpy(bytes, &m_network, 4); }

private:
    uint32_t m_network = 0; // memory bytes = big-endian form
    int32_t m_value = 0;
};

class clDataStrRef : public clData {
public:
    explicit clDataStrRef(const char* text) : clData(clDataTypeStrRef), m_text(text) {}
    void Dump(ExtAlloc::string& out, int indent) const override;
    void DumpAll(ExtAlloc::string& out, int indent) const override { Dump(out, indent); }
    void ToText(ExtAlloc::string& out) const override;
    void Print() const override;
    uint32_t GetSize() const override;
    const char* GetText() const { return m_text; }

private:
    const char* m_text;
};

class clDataRef : public clData {
public:
    explicit clDataRef(clData* target) : clData(clDataTypeRef), m_target(target) {}
    void Dump(ExtAlloc::string& out, int indent) const override { m_target->Dump(out, indent); }
    void DumpAll(ExtAlloc::string& out, int indent) const override { m_target->DumpAll(out, indent); }
    void ToText(ExtAlloc::string& out) const override { m_target->ToText(out); }
    void Print() const override { m_target->Print(); }
    uint32_t GetSize() const override { return m_target->GetSize(); }
    clData* GetTarget() const { return m_target; }

private:
    clData* m_target;
};

class clDataList : public clData, public clPointerVector<clData*> {
public:
    using position = clPointerVector<clData*>::iterator;

    clDataList() : clData(clDataTypeList) {}
    clDataList(const clDataList& source);
    clDataList& operator=(const clDataList& source)
    {
        Assign(source);
        return *this;
    }
    ~clDataList() override = default;

    void Assign(const clDataList& source);

    void Dump(ExtAlloc::string& out, int indent) const override;
    void DumpAll(ExtAlloc::string& out, int indent) const override;
    void ToText(ExtAlloc::string& out) const override;
    void Print() const override;
    uint32_t GetSize() const override;
    virtual uint32_t GetCount() const { return static_cast<uint32_t>(size()); }

    // Adding: each appends a new item at the end and returns its position.
    position AddString(const char* text);
    position AddString(const ExtAlloc::string& text);
    position AddChar(char c);
    position AddNumber(const int32_t& value);
    position AddNumber(const uint32_t& value);
    position AddNumber(const int16_t& value);
    position AddNumber(const uint16_t& value);
    position AddNumber(const int8_t& value);
    position AddNumber(const uint8_t& value);
    // long travels as 32 bits: the value is truncated to its low 32 bits.
    position AddNumber(const long& value);
    position AddNumber(const unsigned long& value);
    position AddLong(const uint32_t& value);
    position AddBinary(const void* bytes, uint32_t length);
    position AddBinaryNumber(const uint32_t& value);
    position AddBinaryItem(const clDataBin& item);
    position AddList(const clDataList& list);
    position AddStringRef(const char* text);
    position AddRef(clData* item);
    position AddItem(clData* item); // takes ownership

    // Reading by index.
    bool GetItem(clDataList& out, uint32_t index) const;
    bool GetString(char* out, uint32_t index) const;
    bool GetStringN(char* out, uint32_t index, uint32_t size) const;
    bool GetNumber(int32_t& out, uint32_t index) const;
    bool GetNumber(uint32_t& out, uint32_t index) const;
    bool GetNumber(int16_t& out, uint32_t index) const;
    bool GetNumber(uint16_t& out, uint32_t index) const;
    bool GetNumber(int8_t& out, uint32_t index) const;
    bool GetNumber(uint8_t& out, uint32_t index) const;
    // Reads the 32-bit number, sign-extended (long) or zero-extended.
    bool GetNumber(long& out, uint32_t index) const;
    bool GetNumber(unsigned long& out, uint32_t index) const;
    bool GetLong(uint32_t& out, uint32_t index) const;
    bool GetBinary(void* out, uint32_t expected, uint32_t index) const;
    bool GetBinaryN(void* out, uint32_t index, uint32_t size) const;
    bool GetBinaryNumber(uint32_t& out, uint32_t index) const;
    bool GetBinaryItem(clDataBin& out, uint32_t index) const;
    bool CopyStringItem(clDataStr& out, uint32_t index) const;
    bool CopyLongItem(clDataLong& out, uint32_t index) const;
    bool GetStringItem(clDataStr*& out, uint32_t index) const;
    bool GetBinaryItemAt(clDataBin*& out, uint32_t index) const;
    bool GetListItemAt(clDataList*& out, uint32_t index) const;
    bool ResolveBinary(clDataBin*& out, uint32_t index) const;
    bool ResolveList(clDataList*& out, uint32_t index) const;
    bool TakeStringItem(clDataStr*& inout, uint32_t index);
    bool TakeBinaryItem(clDataBin*& inout, uint32_t index);
    bool TakeListItem(clDataList*& inout, uint32_t index);
    clData* ItemAt(uint32_t index) const;
    position RemoveAt(uint32_t index);

    // First and last item.
    clData* First() const;
    clData* Last() const;
    bool GetFirstString(clDataStr*& out) const;
    bool GetFirstLong(clDataLong*& out) const;
    bool GetFirstBinary(clDataBin*& out) const;
    bool GetFirstList(clDataList*& out) const;
    bool GetLastString(clDataStr*& out) const;
    bool GetLastBinary(clDataBin*& out) const;
    bool GetLastList(clDataList*& out) const;
    bool CopyFirstString(clDataStr& out) const;
    bool CopyFirstLong(clDataLong& out) const;
    bool CopyFirstBinary(clDataBin& out) const;
    bool CopyFirstList(clDataList& out) const;
    bool CopyLastString(clDataStr& out) const;
    bool CopyLastLong(clDataLong& out) const;
    bool CopyLastBinary(clDataBin& out) const;

private:
    // Inline while the array has room; AppendGrowing takes the rest.
    position Append(clData* item)
    {
        if (size() == capacity()) return AppendGrowing(item);
        push_back(item);
        return end() - 1;
    }
    position AppendGrowing(clData* item);
    void CopyItemsFrom(const clDataList& source);
    // The slot at index, or end() when index is not below the count.
    const_iterator Walk(uint32_t index) const { return index < size() ? begin() + index : end(); }
    iterator Walk(uint32_t index) { return index < size() ? begin() + index : end(); }
    clData* Typed(uint32_t index, int32_t type) const;
    template <class T>
    bool ReadNumber(T& out, uint32_t index) const;
};

// The SDK's copy of one item (deep for owned data, the pointer for borrowing
// kinds); null for an unknown type code.
clData* clCopyItem(const clData& item);
