/*
 * Implements the typed items of a message list and the list that owns them: strings, binary
 * blocks, 32-bit longs, nested lists and references. The Add calls build an item and pass it to
 * Append, while the readers go through Walk and check the type before they cast. Get calls with a
 * plain buffer or object copy the value out, those with a pointer reference lend the list's own
 * item, and Take calls hand the item over and leave a null slot. Because of such slots, code that
 * goes through a list has to expect null items. Binary blocks may keep their bytes in a buffer of
 * their own, behind the object in the same block, or inside a host's block, and m_inPlace tells
 * whether the bytes may be freed separately.
 */
#include "connection/clDataList.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <new>

namespace {

void Indent(ExtAlloc::string& out, int indent)
{
    if (indent > 0) out.append(static_cast<size_t>(indent), ' ');
}

// The format must hold exactly one long long conversion. Text beyond 31 characters would be cut;
// the longest use here, a 20-digit block size between its dots, needs 28.
void AppendInt(ExtAlloc::string& out, const char* format, long long value)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, format, value);
    out += buf;
}

// The value of a 1, 2 or 4-byte block read least significant byte first.
bool SmallBlockValue(const clDataBin& bin, int32_t& value)
{
    // Bytes 34 12 (hex) give 0x1234, that is 4660, and a single FF gives -1, as the short forms
    // are sign-extended. The fourth byte is widened to uint32_t so that the shift by 24 does not
    // run into the sign bit of an int.
    const auto* b = reinterpret_cast<const uint8_t*>(bin.data());
    switch (bin.size()) {
    case 1: value = static_cast<int8_t>(b[0]); return true;
    case 2: value = static_cast<int16_t>(b[0] | (b[1] << 8)); return true;
    case 4: value = static_cast<int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (uint32_t(b[3]) << 24)); return true;
    default: return false;
    }
}

} // namespace

// ---- items -----------------------------------------------------------------

void clDataStr::Dump(ExtAlloc::string& out, int indent) const
{
    Indent(out, indent);
    out += "String->{";
    out += *this;
    out += "}\n";
}

void clDataStr::ToText(ExtAlloc::string& out) const
{
    out += '"';
    out += *this;
    out += "\" ";
}

void clDataStr::Print() const { std::printf("\"%s\" ", c_str()); }

// A binary block writes nothing here, so it has no line in a list's Dump; ToText and Print do show
// it.
void clDataBin::Dump(ExtAlloc::string&, int) const {}

void clDataBin::ToText(ExtAlloc::string& out) const
{
    int32_t v;
    if (SmallBlockValue(*this, v)) AppendInt(out, " b%lld ", v);
    else AppendInt(out, "... %llu ...", static_cast<unsigned long long>(size()));
}

void clDataBin::Print() const
{
    int32_t v;
    if (SmallBlockValue(*this, v)) std::printf(" b%d ", v);
    else std::printf("... %d ...", static_cast<int>(size()));
}

// Assign gives the copy a buffer of its own, even if the source keeps its bytes in place or in a
// host's block.
clDataBin::clDataBin(const clDataBin& o) : clData(clDataTypeBin)
{
    Assign(o.m_bytes, o.m_size);
}

[[gnu::always_inline]] inline clDataBin* clDataBin::MakeInList(const void* bytes, uint32_t length)
{
    // The allocator takes a 32-bit size. Without this test a length close to UINT32_MAX would wrap
    // around to a tiny block, and the copy below would run past it.
    if (length > UINT32_MAX - sizeof(clDataBin)) throw std::bad_alloc();
    void* block = ExtAllocMalloc(uint32_t(sizeof(clDataBin) + length));
    if (!block) throw std::bad_alloc();
    // The global placement form: the class's own operator new takes no place.
    auto* item = ::new (block) clDataBin;
    if (length) {
        item->m_bytes = static_cast<char*>(block) + sizeof(clDataBin);
        item->m_capacity = length;
        // The bytes follow the object in the same block, so Assign and Regrow must not free them
        // on their own. With length 0 this part is skipped and the fields keep their initial
        // values.
        item->m_inPlace = true;
        std::memcpy(item->m_bytes, bytes, length);
        item->m_size = length;
    }
    return item;
}

clDataBin* clDataBin::Make(const void* bytes, uint32_t length) { return MakeInList(bytes, length); }

// Frees m_bytes without looking at m_inPlace, so it fits only bytes that sit in an allocation of
// their own.
void clDataBin::FreeBytes() { ExtAllocFree(m_bytes); }

static_assert(clDataBin::HostedRoom >= ExtAlloc::detail::kHeader + sizeof(clDataBin));

// Builds the item in room set aside inside another block, with at least HostedRoom bytes, and
// points it at bytes it does not own. Nothing is copied, so those bytes must outlive the item.
// Capacity equals length, so any growth moves the contents to a separate buffer.
clDataBin* clDataBin::InHost(void* room, char* bytes, uint32_t length)
{
    auto* item = ::new (ExtAllocCarve(room)) clDataBin;
    item->m_bytes = bytes;
    item->m_size = item->m_capacity = length;
    item->m_inPlace = true;
    return item;
}

// The dynamic_cast to void yields the start of the complete object, which is the address InHost
// got from ExtAllocCarve, whichever base the call came through.
bool clDataBin::IsHosted() const { return ExtAllocIsCarved(dynamic_cast<const void*>(this)); }

void clDataBin::SetData(const void* bytes, uint32_t length) { Assign(static_cast<const char*>(bytes), length); }

// Reuses the buffer whenever n fits, so the capacity does not shrink: 3 bytes put into a 16-byte
// buffer leave m_capacity at 16. Otherwise it allocates exactly n bytes, and a failed allocation
// leaves the item as it was.
void clDataBin::Assign(const char* bytes, uint32_t n)
{
    if (n <= m_capacity) {
        // memmove: the bytes may be the item's own, overlapping.
        if (n) std::memmove(m_bytes, bytes, n);
        m_size = n;
        return;
    }
    auto* fresh = static_cast<char*>(ExtAllocMalloc(n));
    if (!fresh) throw std::bad_alloc();
    std::memcpy(fresh, bytes, n); // before the old bytes go: they may be the source
    // Bytes held in place are part of a larger block and are simply left behind. Clearing
    // m_inPlace below marks the new buffer as one that has to be freed.
    if (!m_inPlace) ExtAllocFree(m_bytes);
    m_bytes = fresh;
    m_size = m_capacity = n;
    m_inPlace = false;
}

// Moves the contents to a buffer of n bytes and leaves m_size alone. n must not be below m_size,
// which holds for resize, as it calls this only to go beyond the capacity.
void clDataBin::Regrow(size_t n)
{
    if (n > UINT32_MAX) throw std::bad_alloc();
    auto* fresh = static_cast<char*>(ExtAllocMalloc(uint32_t(n)));
    if (!fresh) throw std::bad_alloc();
    if (m_size) std::memcpy(fresh, m_bytes, m_size);
    if (!m_inPlace) ExtAllocFree(m_bytes);
    m_bytes = fresh;
    m_capacity = uint32_t(n);
    m_inPlace = false;
}

void clDataBin::resize(size_t n)
{
    // At least doubling keeps repeated small steps from copying each time: with capacity 8, a
    // resize to 10 allocates 16, and one to 40 allocates 40.
    if (n > m_capacity) Regrow(std::max(n, size_t(m_capacity) * 2));
    // Clears every byte that becomes visible, including old contents left over from an earlier
    // shrink.
    if (n > m_size) std::memset(m_bytes + m_size, 0, n - m_size);
    m_size = uint32_t(n);
}

// Keeps the number in two forms that must change together: m_value for the program and m_network
// with the most significant byte first. 258 is stored there as 00 00 01 02 on any machine.
void clDataLong::SetValue(int32_t value)
{
    m_value = value;
    uint8_t b[4] = {uint8_t(uint32_t(value) >> 24), uint8_t(uint32_t(value) >> 16), uint8_t(uint32_t(value) >> 8),
                    uint8_t(value)};
    std::memcpy(&m_network, b, 4);
}

// The reverse of SetValue: the bytes are kept as they came and the number is worked out from them,
// so 00 00 01 02 gives 258.
void clDataLong::SetNetworkValue(const uint8_t bytes[4])
{
    std::memcpy(&m_network, bytes, 4);
    m_value = static_cast<int32_t>((uint32_t(bytes[0]) << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3]);
}

void clDataLong::Dump(ExtAlloc::string& out, int indent) const
{
    Indent(out, indent);
    AppendInt(out, "Long->{%lld}\n", m_value);
}

void clDataLong::ToText(ExtAlloc::string& out) const { AppendInt(out, " L%lld ", m_value); }

void clDataLong::Print() const { std::printf(" L%d ", m_value); }

void clDataStrRef::Dump(ExtAlloc::string& out, int indent) const
{
    Indent(out, indent);
    out += "StringRef->{";
    out += m_text;
    out += "}\n";
}

void clDataStrRef::ToText(ExtAlloc::string& out) const
{
    out += '"';
    out += m_text;
    out += "\" ";
}

void clDataStrRef::Print() const { std::printf("\"%s\" ", m_text); }

uint32_t clDataStrRef::GetSize() const { return static_cast<uint32_t>(std::strlen(m_text)); }

// Returns a new item that the caller owns, or null for an unknown type. Nested lists are copied in
// depth, since their copy constructor comes back here for each item. A reference is not followed:
// the copy points to the same target as the original.
clData* clCopyItem(const clData& item)
{
    switch (item.GetType()) {
    case clDataTypeStr: return new clDataStr(static_cast<const clDataStr&>(item));
    case clDataTypeBin: {
        const auto& bin = static_cast<const clDataBin&>(item);
        return clDataBin::Make(bin.data(), uint32_t(bin.size()));
    }
    case clDataTypeList: return new clDataList(static_cast<const clDataList&>(item));
    case clDataTypeLong: return new clDataLong(static_cast<const clDataLong&>(item));
    case clDataTypeStrRef: return new clDataStrRef(static_cast<const clDataStrRef&>(item).GetText());
    case clDataTypeRef: return new clDataRef(static_cast<const clDataRef&>(item).GetTarget());
    default: return nullptr;
    }
}

// ---- list: construction and dumps -----------------------------------------

clDataList::clDataList(const clDataList& source) : clData(clDataTypeList), clPointerVector<clData*>()
{
    CopyItemsFrom(source);
}

void clDataList::Assign(const clDataList& source)
{
    // DeleteAll below would destroy the very items that are to be copied.
    if (&source == this) return;
    DeleteAll();
    CopyItemsFrom(source);
}

// Appends copies behind what is already there. Null slots are dropped, so later items move down: a
// source of A, null, B gives A, B, with B at index 1 instead of 2.
void clDataList::CopyItemsFrom(const clDataList& source)
{
    reserve(size() + source.size());
    for (const clData* item : source)
        if (item)
            if (clData* copy = clCopyItem(*item)) Append(copy);
}

// Shows one level only: nested lists are left out here, while DumpAll passes the call on to them
// as well.
void clDataList::Dump(ExtAlloc::string& out, int indent) const
{
    Indent(out, indent);
    out += "[\n";
    for (const clData* item : *this)
        if (item && item->GetType() != clDataTypeList) item->Dump(out, indent + 2);
    Indent(out, indent);
    out += "]\n";
}

void clDataList::DumpAll(ExtAlloc::string& out, int indent) const
{
    Indent(out, indent);
    out += "[\n";
    for (const clData* item : *this)
        if (item) item->DumpAll(out, indent + 2);
    Indent(out, indent);
    out += "]\n";
}

void clDataList::ToText(ExtAlloc::string& out) const
{
    out += '[';
    for (const clData* item : *this)
        if (item) item->ToText(out);
    out += ']';
}

void clDataList::Print() const
{
    std::printf("[");
    for (const clData* item : *this)
        if (item) item->Print();
    std::printf("]");
}

// Adds up what the items report, going into nested lists by recursion. Null slots count as 0, and
// nothing is added for the list itself.
uint32_t clDataList::GetSize() const
{
    uint32_t total = 0;
    for (const clData* item : *this)
        if (item) total += item->GetSize();
    return total;
}

// ---- list: adding ------------------------------------------------------------

clDataList::position clDataList::AppendGrowing(clData* item)
{
    try {
        push_back(item);
    } catch (...) {
        delete item; // the list would have owned it
        throw;
    }
    // Taken after push_back, since growing may have moved the storage.
    return end() - 1;
}

clDataList::position clDataList::AddString(const char* text) { return Append(new clDataStr(text)); }
clDataList::position clDataList::AddString(const ExtAlloc::string& text)
{
    return Append(new clDataStr(text.data(), text.size()));
}
clDataList::position clDataList::AddChar(char c) { return Append(new clDataStr(&c, 1)); }

// Numbers travel as decimal text in a string item, so GetString can read them too and GetNumber
// turns them back. The longest text, -2147483648, takes 12 bytes with its terminator.
clDataList::position clDataList::AddNumber(const int32_t& value)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", value);
    return Append(new clDataStr(buf));
}
clDataList::position clDataList::AddNumber(const uint32_t& value)
{
    // Large values are written as negative text: 4294967295 becomes "-1". GetNumber into a
    // uint32_t wraps it back to 4294967295, so the round trip holds.
    const int32_t v = static_cast<int32_t>(value);
    return AddNumber(v);
}
clDataList::position clDataList::AddNumber(const int16_t& value)
{
    const int32_t v = value;
    return AddNumber(v);
}
clDataList::position clDataList::AddNumber(const uint16_t& value)
{
    const int32_t v = value;
    return AddNumber(v);
}
clDataList::position clDataList::AddNumber(const int8_t& value)
{
    const int32_t v = value;
    return AddNumber(v);
}
clDataList::position clDataList::AddNumber(const uint8_t& value)
{
    const int32_t v = value;
    return AddNumber(v);
}

// Only the low 32 bits are stored, also where long has 64: 4294967297 is written as "1".
clDataList::position clDataList::AddNumber(const long& value)
{
    const int32_t v = static_cast<int32_t>(static_cast<uint32_t>(value));
    return AddNumber(v);
}
clDataList::position clDataList::AddNumber(const unsigned long& value)
{
    const int32_t v = static_cast<int32_t>(static_cast<uint32_t>(value));
    return AddNumber(v);
}

// Stored as a long item, not as text, so GetLong reads it back and GetNumber refuses it.
clDataList::position clDataList::AddLong(const uint32_t& value)
{
    auto* item = new clDataLong;
    item->SetValue(static_cast<int32_t>(value));
    return Append(item);
}

clDataList::position clDataList::AddBinary(const void* bytes, uint32_t length)
{
    return Append(clDataBin::MakeInList(bytes, length));
}

clDataList::position clDataList::AddBinaryNumber(const uint32_t& value)
{
    // Most significant byte first, as GetBinaryNumber expects. ToText reads small blocks the other
    // way round, so the value 1, stored as 00 00 00 01, is shown as b16777216.
    const uint8_t b[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    return AddBinary(b, 4);
}

clDataList::position clDataList::AddBinaryItem(const clDataBin& item)
{
    return Append(clDataBin::Make(item.data(), uint32_t(item.size())));
}

// Stores a deep copy, so later changes to the source do not show. The copy is complete before
// Append runs, so a list can even be added to itself.
clDataList::position clDataList::AddList(const clDataList& list)
{
    auto* item = new clDataList;
    item->Assign(list);
    return Append(item);
}

clDataList::position clDataList::AddStringRef(const char* text) { return Append(new clDataStrRef(text)); }
clDataList::position clDataList::AddRef(clData* item) { return Append(new clDataRef(item)); }
// Takes the pointer itself instead of a copy. The list owns the item from here on, and
// AppendGrowing deletes it if there is no memory for the slot, so the caller must not delete it.
clDataList::position clDataList::AddItem(clData* item) { return Append(item); }

// ---- list: reading -----------------------------------------------------------

clData* clDataList::Typed(uint32_t index, int32_t type) const
{
    clData* item = ItemAt(index);
    // The type test is what makes the static_cast in the readers valid. A missing index, a null
    // slot and an item of another type all come back as null.
    return item && item->GetType() == type ? item : nullptr;
}

// Null stands for both an index past the end and a slot emptied by a Take call.
clData* clDataList::ItemAt(uint32_t index) const
{
    const_iterator it = Walk(index);
    return it == end() ? nullptr : *it;
}

bool clDataList::GetItem(clDataList& out, uint32_t index) const
{
    // The nested list belongs to this one, so assigning it to its own parent would delete it
    // before it was copied.
    if (&out == this) return false;
    auto* item = static_cast<clDataList*>(Typed(index, clDataTypeList));
    if (!item) return false;
    if (item != &out) out.Assign(*item);
    return true;
}

bool clDataList::GetString(char* out, uint32_t index) const
{
    auto* item = static_cast<clDataStr*>(Typed(index, clDataTypeStr));
    if (!item) return false;
    std::memcpy(out, item->c_str(), item->size() + 1);
    return true;
}

// Fills all of out when the item exists and size is not 0. With size 4, "ab" gives ab and two zero
// bytes and returns true, while "abcd" gives abc with a terminator and returns false. False can
// thus mean a cut text as well as a missing item, and in the latter case out is untouched.
bool clDataList::GetStringN(char* out, uint32_t index, uint32_t size) const
{
    auto* item = static_cast<clDataStr*>(Typed(index, clDataTypeStr));
    if (!item || size == 0) return false;
    if (item->size() < size) {
        std::memcpy(out, item->data(), item->size());
        std::memset(out + item->size(), 0, size - item->size());
        return true;
    }
    std::memcpy(out, item->data(), size - 1);
    out[size - 1] = '\0';
    return false;
}

// False means that there is no string item at index, not that the text is no number: "12abc" reads
// as 12 and "abc" as 0, both with true.
template <class T>
bool clDataList::ReadNumber(T& out, uint32_t index) const
{
    auto* item = static_cast<clDataStr*>(Typed(index, clDataTypeStr));
    if (!item) return false;
    // atoi's conversion, written out so that overflow wraps instead of being undefined.
    const char* p = item->c_str();
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = (*p++ == '-');
    uint32_t v = 0;
    while (*p >= '0' && *p <= '9') v = v * 10 + uint32_t(*p++ - '0');
    // Negating in unsigned arithmetic wraps: "-1" gives 4294967295, which the cast below turns
    // into -1 for an int32_t.
    if (negative) v = 0u - v;
    // Values too wide for T lose their high bits: "300" read into a uint8_t gives 44.
    out = static_cast<T>(v);
    return true;
}

bool clDataList::GetNumber(int32_t& out, uint32_t index) const { return ReadNumber(out, index); }
bool clDataList::GetNumber(uint32_t& out, uint32_t index) const { return ReadNumber(out, index); }
bool clDataList::GetNumber(int16_t& out, uint32_t index) const { return ReadNumber(out, index); }
bool clDataList::GetNumber(uint16_t& out, uint32_t index) const { return ReadNumber(out, index); }
bool clDataList::GetNumber(int8_t& out, uint32_t index) const { return ReadNumber(out, index); }
bool clDataList::GetNumber(uint8_t& out, uint32_t index) const { return ReadNumber(out, index); }

// Reads through int32_t so that "-1" stays -1 where long has 64 bits. The unsigned overload goes
// through uint32_t and gives 4294967295 for the same text.
bool clDataList::GetNumber(long& out, uint32_t index) const
{
    int32_t v;
    if (!ReadNumber(v, index)) return false;
    out = v;
    return true;
}
bool clDataList::GetNumber(unsigned long& out, uint32_t index) const
{
    uint32_t v;
    if (!ReadNumber(v, index)) return false;
    out = v;
    return true;
}

bool clDataList::GetLong(uint32_t& out, uint32_t index) const
{
    auto* item = static_cast<clDataLong*>(Typed(index, clDataTypeLong));
    if (!item) return false;
    out = static_cast<uint32_t>(item->GetValue());
    return true;
}

// The stored size must match exactly; otherwise out is left alone.
bool clDataList::GetBinary(void* out, uint32_t expected, uint32_t index) const
{
    auto* item = static_cast<clDataBin*>(Typed(index, clDataTypeBin));
    if (!item || item->size() != expected) return false;
    if (expected) std::memcpy(out, item->data(), expected);
    return true;
}

// Accepts blocks up to size and leaves zeros behind a shorter one. As out is cleared first, a
// missing or too long item leaves it all zero and returns false, with nothing copied in part.
bool clDataList::GetBinaryN(void* out, uint32_t index, uint32_t size) const
{
    if (size) std::memset(out, 0, size);
    auto* item = static_cast<clDataBin*>(Typed(index, clDataTypeBin));
    if (!item || item->size() > size) return false;
    if (!item->empty()) std::memcpy(out, item->data(), item->size());
    return true;
}

bool clDataList::GetBinaryNumber(uint32_t& out, uint32_t index) const
{
    uint8_t b[4];
    if (!GetBinary(b, 4, index)) return false;
    out = (uint32_t(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
    return true;
}

bool clDataList::GetBinaryItem(clDataBin& out, uint32_t index) const
{
    auto* item = static_cast<clDataBin*>(Typed(index, clDataTypeBin));
    if (!item) return false;
    out = *item;
    return true;
}

bool clDataList::CopyStringItem(clDataStr& out, uint32_t index) const
{
    auto* item = static_cast<clDataStr*>(Typed(index, clDataTypeStr));
    if (!item) return false;
    if (item != &out) out = *item;
    return true;
}

bool clDataList::CopyLongItem(clDataLong& out, uint32_t index) const
{
    auto* item = static_cast<clDataLong*>(Typed(index, clDataTypeLong));
    if (!item) return false;
    out = *item;
    return true;
}

// Lends the list's own item: the list still owns it, and the pointer is good only until that item
// is removed or replaced. On failure out keeps its old value.
bool clDataList::GetStringItem(clDataStr*& out, uint32_t index) const
{
    auto* item = static_cast<clDataStr*>(Typed(index, clDataTypeStr));
    if (!item) return false;
    out = item;
    return true;
}

bool clDataList::GetBinaryItemAt(clDataBin*& out, uint32_t index) const
{
    auto* item = static_cast<clDataBin*>(Typed(index, clDataTypeBin));
    if (!item) return false;
    out = item;
    return true;
}

bool clDataList::GetListItemAt(clDataList*& out, uint32_t index) const
{
    auto* item = static_cast<clDataList*>(Typed(index, clDataTypeList));
    if (!item) return false;
    out = item;
    return true;
}

// Accepts a binary item or a reference to one, and follows a single reference, so a reference to a
// reference fails. If the slot is missing or null, out is left alone; if the type is wrong, it is
// set to null.
bool clDataList::ResolveBinary(clDataBin*& out, uint32_t index) const
{
    clData* item = ItemAt(index);
    if (!item) return false;
    if (item->GetType() == clDataTypeRef) item = static_cast<clDataRef*>(item)->GetTarget();
    if (item && item->GetType() == clDataTypeBin) {
        out = static_cast<clDataBin*>(item);
        return true;
    }
    out = nullptr;
    return false;
}

// Works like ResolveBinary, including the two different outcomes for out on failure.
bool clDataList::ResolveList(clDataList*& out, uint32_t index) const
{
    clData* item = ItemAt(index);
    if (!item) return false;
    if (item->GetType() == clDataTypeRef) item = static_cast<clDataRef*>(item)->GetTarget();
    if (item && item->GetType() == clDataTypeList) {
        out = static_cast<clDataList*>(item);
        return true;
    }
    out = nullptr;
    return false;
}

namespace {
// Moves the item from the list to the caller, who must delete it. What inout held before is
// deleted, so it has to be null or a heap object the caller owns. The slot stays as null, so the
// other indexes do not change. On failure neither side is touched.
template <class T>
bool TakeItem(clDataList& list, T*& inout, uint32_t index, int32_t type, clDataList::iterator it)
{
    (void)index;
    if (it == list.end() || !*it || (*it)->GetType() != type) return false;
    delete inout;
    inout = static_cast<T*>(*it);
    *it = nullptr;
    return true;
}
} // namespace

bool clDataList::TakeStringItem(clDataStr*& inout, uint32_t index)
{
    return TakeItem(*this, inout, index, clDataTypeStr, Walk(index));
}
bool clDataList::TakeBinaryItem(clDataBin*& inout, uint32_t index)
{
    // An item kept in its owner's block dies with it: the caller gets a copy.
    iterator it = Walk(index);
    if (it != end() && *it && (*it)->GetType() == clDataTypeBin && static_cast<clDataBin*>(*it)->IsHosted()) {
        auto* hosted = static_cast<clDataBin*>(*it);
        // The copy is made before anything is deleted, so a failed allocation leaves both the list
        // and inout as they were.
        clDataBin* copy = clDataBin::Make(hosted->data(), uint32_t(hosted->size()));
        // If the caller passed in a pointer to this same item, it is deleted once, by the line
        // that deletes hosted.
        if (inout != hosted) delete inout;
        inout = copy;
        delete hosted;
        *it = nullptr;
        return true;
    }
    return TakeItem(*this, inout, index, clDataTypeBin, it);
}
bool clDataList::TakeListItem(clDataList*& inout, uint32_t index)
{
    return TakeItem(*this, inout, index, clDataTypeList, Walk(index));
}

clDataList::position clDataList::RemoveAt(uint32_t index)
{
    iterator it = Walk(index);
    // An index past the end removes nothing and returns end().
    if (it == end()) return it;
    return DeleteAt(it);
}

// ---- list: first and last ----------------------------------------------------

clData* clDataList::First() const { return empty() ? nullptr : front(); }
// The test comes first because back() is undefined on an empty vector. A null slot at the end
// gives null just like an empty list.
clData* clDataList::Last() const { return empty() ? nullptr : back(); }

namespace {
// The check behind the getters for the first and last item. An empty list, a null slot and a wrong
// type all give false and leave out unset, so the copying calls below read their local pointer
// only after true.
template <class T>
bool PointerIf(clData* item, int32_t type, T*& out)
{
    if (!item || item->GetType() != type) return false;
    out = static_cast<T*>(item);
    return true;
}
} // namespace

bool clDataList::GetFirstString(clDataStr*& out) const { return PointerIf(First(), clDataTypeStr, out); }
bool clDataList::GetFirstLong(clDataLong*& out) const { return PointerIf(First(), clDataTypeLong, out); }
bool clDataList::GetFirstBinary(clDataBin*& out) const { return PointerIf(First(), clDataTypeBin, out); }
bool clDataList::GetFirstList(clDataList*& out) const { return PointerIf(First(), clDataTypeList, out); }
bool clDataList::GetLastString(clDataStr*& out) const { return PointerIf(Last(), clDataTypeStr, out); }
bool clDataList::GetLastBinary(clDataBin*& out) const { return PointerIf(Last(), clDataTypeBin, out); }
bool clDataList::GetLastList(clDataList*& out) const { return PointerIf(Last(), clDataTypeList, out); }

bool clDataList::CopyFirstString(clDataStr& out) const
{
    clDataStr* p;
    if (!GetFirstString(p)) return false;
    // Skips the assignment when the caller passed the list's own item as the target.
    if (p != &out) out = *p;
    return true;
}
bool clDataList::CopyFirstLong(clDataLong& out) const
{
    clDataLong* p;
    if (!GetFirstLong(p)) return false;
    out = *p;
    return true;
}
bool clDataList::CopyFirstBinary(clDataBin& out) const
{
    clDataBin* p;
    if (!GetFirstBinary(p)) return false;
    out = *p;
    return true;
}
bool clDataList::CopyFirstList(clDataList& out) const
{
    // Assign would first delete this list's items, and the source is one of them.
    if (&out == this) return false;
    clDataList* p;
    if (!GetFirstList(p)) return false;
    if (p != &out) out.Assign(*p);
    return true;
}
bool clDataList::CopyLastString(clDataStr& out) const
{
    clDataStr* p;
    if (!GetLastString(p)) return false;
    if (p != &out) out = *p;
    return true;
}
bool clDataList::CopyLastLong(clDataLong& out) const
{
    clDataLong* p;
    // Asks PointerIf directly, as there is no getter for a last long among those above.
    if (!PointerIf(Last(), clDataTypeLong, p)) return false;
    out = *p;
    return true;
}
bool clDataList::CopyLastBinary(clDataBin& out) const
{
    clDataBin* p;
    if (!GetLastBinary(p)) return false;
    out = *p;
    return true;
}
