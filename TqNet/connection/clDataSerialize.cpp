#include "connection/clDataSerialize.h"

#include <algorithm>
#include <cstring>

namespace {

// Room for n more bytes at the end, returned (a range insert with the SDK's
// allocator would copy byte by byte); the block grows by doubling.
char* Grow(clDataBin& out, size_t n)
{
    const size_t at = out.size();
    if (out.capacity() - at < n) out.reserve(std::max(at + n, 2 * out.capacity()));
    out.resize(at + n);
    return out.data() + at;
}

void Put(clDataBin& out, const void* bytes, size_t n)
{
    if (n) std::memcpy(Grow(out, n), bytes, n);
}

// A tag and a 32-bit number, most significant byte first.
void PutTagU32BE(clDataBin& out, char tag, uint32_t v)
{
    char* p = Grow(out, 5);
    p[0] = tag;
    p[1] = char(v >> 24);
    p[2] = char(v >> 16);
    p[3] = char(v >> 8);
    p[4] = char(v);
}

// The target a reference item is written as; null when the chain is longer
// than the depth bound (a cycle) or ends in nothing.
const clData* Resolved(const clData& item)
{
    const clData* target = &item;
    for (int hops = 0; target && target->GetType() == clDataTypeRef; ++hops) {
        if (hops > clDataSerialize::MaxDepth) return nullptr;
        target = static_cast<const clDataRef*>(target)->GetTarget();
    }
    return target;
}

bool WriteList(const clDataList& list, clDataBin& out, int depth);

bool WriteItem(const clData& item, clDataBin& out, int depth)
{
    switch (item.GetType()) {
    case clDataTypeStr: {
        const auto& s = static_cast<const clDataStr&>(item);
        out.push_back('s');
        Put(out, s.data(), s.size());
        out.push_back('\0');
        return true;
    }
    case clDataTypeStrRef: {
        const auto& s = static_cast<const clDataStrRef&>(item);
        out.push_back('s');
        Put(out, s.GetText(), s.GetSize());
        out.push_back('\0');
        return true;
    }
    case clDataTypeLong: {
        uint8_t b[4];
        static_cast<const clDataLong&>(item).GetNetworkValue(b);
        out.push_back('L');
        Put(out, b, 4);
        return true;
    }
    case clDataTypeBin: {
        const auto& b = static_cast<const clDataBin&>(item);
        PutTagU32BE(out, 'b', static_cast<uint32_t>(b.size()));
        Put(out, b.data(), b.size());
        return true;
    }
    case clDataTypeList: {
        // The reader refuses deeper trees, so the writer does not produce them.
        if (depth >= clDataSerialize::MaxDepth) return false;
        out.push_back('[');
        const bool ok = WriteList(static_cast<const clDataList&>(item), out, depth + 1);
        out.push_back(']');
        return ok;
    }
    case clDataTypeRef: {
        // A chain of references longer than the depth bound is a cycle.
        const clData* target = Resolved(item);
        return target && WriteItem(*target, out, depth);
    }
    default: return false;
    }
}

bool WriteList(const clDataList& list, clDataBin& out, int depth)
{
    for (const clData* item : list)
        if (!item || !WriteItem(*item, out, depth)) return false;
    return true;
}

// The sizing pass: fails exactly where WriteItem does.
bool SizeList(const clDataList& list, uint64_t& size, int depth)
{
    for (const clData* item : list) {
        if (!item) return false;
        if (item->GetType() == clDataTypeRef && !(item = Resolved(*item))) return false;
        switch (item->GetType()) {
        case clDataTypeStr: size += 2 + static_cast<const clDataStr*>(item)->size(); break;
        case clDataTypeStrRef: size += 2 + uint64_t(item->GetSize()); break;
        case clDataTypeLong: size += 5; break;
        case clDataTypeBin: size += 5 + static_cast<const clDataBin*>(item)->size(); break;
        case clDataTypeList:
            if (depth >= clDataSerialize::MaxDepth) return false;
            size += 2;
            if (!SizeList(*static_cast<const clDataList*>(item), size, depth + 1)) return false;
            break;
        default: return false;
        }
    }
    return true;
}

// The writing pass over a tree that SizeList accepted, into room it measured.
uint8_t* PutList(const clDataList& list, uint8_t* p)
{
    for (const clData* item : list) {
        if (item->GetType() == clDataTypeRef) item = Resolved(*item);
        switch (item->GetType()) {
        case clDataTypeStr: {
            const auto* s = static_cast<const clDataStr*>(item);
            *p++ = 's';
            if (!s->empty()) std::memcpy(p, s->data(), s->size());
            p += s->size();
            *p++ = 0;
            break;
        }
        case clDataTypeStrRef: {
            const auto* s = static_cast<const clDataStrRef*>(item);
            const uint32_t n = s->GetSize();
            *p++ = 's';
            if (n) std::memcpy(p, s->GetText(), n);
            p += n;
            *p++ = 0;
            break;
        }
        case clDataTypeLong:
            *p++ = 'L';
            static_cast<const clDataLong*>(item)->GetNetworkValue(p);
            p += 4;
            break;
        case clDataTypeBin: {
            const auto* b = static_cast<const clDataBin*>(item);
            const uint32_t n = static_cast<uint32_t>(b->size());
            p[0] = 'b';
            p[1] = uint8_t(n >> 24);
            p[2] = uint8_t(n >> 16);
            p[3] = uint8_t(n >> 8);
            p[4] = uint8_t(n);
            p += 5;
            if (n) std::memcpy(p, b->data(), n);
            p += n;
            break;
        }
        case clDataTypeList:
            *p++ = '[';
            p = PutList(*static_cast<const clDataList*>(item), p);
            *p++ = ']';
            break;
        default: break; // SizeList refused it
        }
    }
    return p;
}

// The byte form of list, written through a sink: Marks(n) gives room for n
// tag, length or text-end bytes (null: refused), Bytes(p, n) takes n bytes of
// an item's own. Refuses exactly what SizeList refuses, and whatever the sink
// refuses.
template <class Sink>
bool WriteItems(const clDataList& list, int depth, Sink& sink)
{
    for (const clData* item : list) {
        if (!item) return false;
        if (item->GetType() == clDataTypeRef && !(item = Resolved(*item))) return false;
        uint8_t* m;
        const auto text = [&](const char* bytes, size_t n) {
            if (!(m = sink.Marks(1))) return false;
            *m = 's';
            if (!sink.Bytes(bytes, n) || !(m = sink.Marks(1))) return false;
            *m = 0;
            return true;
        };
        switch (item->GetType()) {
        case clDataTypeStr: {
            const auto* str = static_cast<const clDataStr*>(item);
            if (!text(str->data(), str->size())) return false;
            break;
        }
        case clDataTypeStrRef: {
            const auto* str = static_cast<const clDataStrRef*>(item);
            if (!text(str->GetText(), str->GetSize())) return false;
            break;
        }
        case clDataTypeLong:
            if (!(m = sink.Marks(5))) return false;
            *m = 'L';
            static_cast<const clDataLong*>(item)->GetNetworkValue(m + 1);
            break;
        case clDataTypeBin: {
            const auto* b = static_cast<const clDataBin*>(item);
            const uint32_t n = static_cast<uint32_t>(b->size());
            if (!(m = sink.Marks(5))) return false;
            m[0] = 'b';
            m[1] = uint8_t(n >> 24);
            m[2] = uint8_t(n >> 16);
            m[3] = uint8_t(n >> 8);
            m[4] = uint8_t(n);
            if (!sink.Bytes(b->data(), n)) return false;
            break;
        }
        case clDataTypeList:
            if (depth >= clDataSerialize::MaxDepth || !(m = sink.Marks(1))) return false;
            *m = '[';
            if (!WriteItems(*static_cast<const clDataList*>(item), depth + 1, sink) || !(m = sink.Marks(1)))
                return false;
            *m = ']';
            break;
        default: return false;
        }
    }
    return true;
}

// The one-pass sink into a growing buffer, none of it past its limit.
class Writer {
public:
    Writer(ExtAlloc::vector<uint8_t>& out, uint32_t limit) : m_out(out), m_limit(limit) {}

    uint32_t Length() const { return uint32_t(m_at); }

    // Room for n more bytes (none past the limit); the buffer grows by doubling.
    uint8_t* Marks(uint64_t n)
    {
        if (m_at + n > m_limit) return nullptr;
        if (m_at + n > m_out.size())
            m_out.resize(std::min<uint64_t>(std::max<uint64_t>(m_at + n, 2 * uint64_t(m_out.size())), m_limit));
        uint8_t* p = m_out.data() + m_at;
        m_at += n;
        return p;
    }
    bool Bytes(const void* bytes, size_t n)
    {
        if (n == 0) return true;
        uint8_t* p = Marks(n);
        if (!p) return false;
        std::memcpy(p, bytes, n);
        return true;
    }

private:
    ExtAlloc::vector<uint8_t>& m_out;
    uint64_t m_limit;
    uint64_t m_at = 0;
};

// The run sink: marks and item bytes as runs, marks that follow one another
// joined.
class RunWriter {
public:
    RunWriter(clByteRun* runs, uint32_t maxRuns, uint8_t* marks, uint32_t markRoom, uint32_t limit)
        : m_runs(runs), m_maxRuns(maxRuns), m_mark(marks), m_markEnd(marks + markRoom), m_limit(limit) {}

    uint32_t Count() const { return m_count; }
    uint32_t Length() const { return uint32_t(m_length); }

    // Room for n mark bytes, which extend the last run when it ends where they begin.
    uint8_t* Marks(uint32_t n)
    {
        if (uint32_t(m_markEnd - m_mark) < n || (m_length += n) > m_limit) return nullptr;
        uint8_t* m = m_mark;
        m_mark += n;
        if (m_count > 0 && m_runs[m_count - 1].bytes + m_runs[m_count - 1].length == m) {
            m_runs[m_count - 1].length += n;
        } else {
            if (m_count == m_maxRuns) return nullptr;
            m_runs[m_count++] = clByteRun{m, n};
        }
        return m;
    }
    bool Bytes(const void* bytes, size_t n)
    {
        if (n == 0) return true;
        if (m_count == m_maxRuns || (m_length += n) > m_limit) return false;
        m_runs[m_count++] = clByteRun{static_cast<const uint8_t*>(bytes), uint32_t(n)};
        return true;
    }

private:
    clByteRun* m_runs;
    uint32_t m_maxRuns;
    uint32_t m_count = 0;
    uint8_t* m_mark;
    uint8_t* m_markEnd;
    uint64_t m_limit;
    uint64_t m_length = 0;
};

class Reader {
public:
    Reader(const uint8_t* p, size_t n) : m_p(p), m_end(p + n) {}
    // Blocks of the root list are built in room, over the input's bytes.
    void Host(char* room, uint32_t slots)
    {
        m_room = room;
        m_slots = slots;
    }

    // Reads items into list until the end of the input, or (nested) until "]".
    bool ReadItems(clDataList& list, int depth)
    {
        while (m_p < m_end) {
            const uint8_t tag = *m_p++;
            switch (tag) {
            case 's': {
                const void* nul = std::memchr(m_p, 0, size_t(m_end - m_p));
                const size_t n = nul ? size_t(static_cast<const uint8_t*>(nul) - m_p) : size_t(m_end - m_p);
                list.AddItem(new clDataStr(reinterpret_cast<const char*>(m_p), n));
                m_p += n;
                if (!nul) return false;
                ++m_p;
                break;
            }
            case 'L': {
                auto* item = new clDataLong;
                list.AddItem(item);
                if (m_end - m_p < 4) return false;
                item->SetNetworkValue(m_p);
                m_p += 4;
                break;
            }
            case 'b': {
                // A cut block still leaves its (empty) item behind.
                if (m_end - m_p < 4) {
                    list.AddItem(new clDataBin);
                    return false;
                }
                const uint32_t n = (uint32_t(m_p[0]) << 24) | (m_p[1] << 16) | (m_p[2] << 8) | m_p[3];
                m_p += 4;
                if (size_t(m_end - m_p) < n) {
                    list.AddItem(new clDataBin);
                    return false;
                }
                if (depth == 0 && m_slots > 0) {
                    list.AddItem(clDataBin::InHost(m_room, reinterpret_cast<char*>(const_cast<uint8_t*>(m_p)), n));
                    m_room += clDataBin::HostedRoom;
                    --m_slots;
                } else {
                    list.AddItem(clDataBin::Make(m_p, n));
                }
                m_p += n;
                break;
            }
            case '[': {
                auto* nested = new clDataList;
                list.AddItem(nested);
                if (depth >= clDataSerialize::MaxDepth) return false;
                if (!ReadItems(*nested, depth + 1)) return false;
                break;
            }
            case ']':
                if (depth > 0) return true;
                return false;
            default: return false;
            }
        }
        // The end of the input also closes an open nested list.
        return true;
    }

private:
    const uint8_t* m_p;
    const uint8_t* m_end;
    char* m_room = nullptr;
    uint32_t m_slots = 0;
};

} // namespace

bool clDataSerialize::Serialize(const clDataList& root, clDataBin& out) const
{
    out.clear();
    // A tree that serialises whole is measured and written in one piece; the
    // growing writer gives a failing one what it wrote before the fault.
    uint64_t size = 0;
    if (SizeList(root, size, 0) && size <= UINT32_MAX) {
        out.resize(size_t(size));
        if (size) PutList(root, reinterpret_cast<uint8_t*>(out.data()));
        return true;
    }
    return WriteList(root, out, 0);
}

bool clDataSerialize::SerializedSize(const clDataList& root, uint64_t& size)
{
    size = 0;
    return SizeList(root, size, 0);
}

void clDataSerialize::SerializeTo(const clDataList& root, uint8_t* out) { PutList(root, out); }

bool clDataSerialize::SerializeInto(const clDataList& root, ExtAlloc::vector<uint8_t>& out, uint32_t limit,
                                    uint32_t& length)
{
    Writer writer(out, limit);
    if (!WriteItems(root, 0, writer)) return false;
    length = writer.Length();
    return true;
}

bool clDataSerialize::SerializeRuns(const clDataList& root, clByteRun* runs, uint32_t maxRuns, uint32_t& count,
                                    uint8_t* marks, uint32_t markRoom, uint32_t limit, uint32_t& length)
{
    RunWriter writer(runs, maxRuns, marks, markRoom, limit);
    if (!WriteItems(root, 0, writer)) return false;
    count = writer.Count();
    length = writer.Length();
    return true;
}

int clDataSerialize::FlatItemRuns(const clDataList& root, clByteRun* runs, uint32_t& count, uint8_t* marks,
                                  uint32_t limit, uint32_t& length)
{
    for (const clData* item : root) {
        if (!item) return 0;
        switch (item->GetType()) {
        case clDataTypeStr:
        case clDataTypeStrRef:
        case clDataTypeLong:
        case clDataTypeBin: break;
        default: return 0; // nested lists and references: the general walk
        }
    }
    // The rooms hold any flat list of FlatItems items: only the limit refuses.
    RunWriter writer(runs, FlatRunRoom, marks, FlatMarkRoom, limit);
    if (!WriteItems(root, 0, writer)) return -1;
    count = writer.Count();
    length = writer.Length();
    return 1;
}

bool clDataSerialize::Deserialize(const clDataBin& in, clDataList& out) const
{
    return Deserialize(in.data(), static_cast<uint32_t>(in.size()), out);
}

bool clDataSerialize::Deserialize(const void* bytes, uint32_t length, clDataList& out) const
{
    return Read(bytes, length, out);
}

bool clDataSerialize::ReadHosted(uint8_t* bytes, uint32_t length, clDataList& out, char* room, uint32_t slots)
{
    if (!out.empty()) out.DeleteAll();
    Reader reader(bytes, bytes ? length : 0);
    reader.Host(room, room ? slots : 0);
    return reader.ReadItems(out, 0);
}

bool clDataSerialize::Read(const void* bytes, uint32_t length, clDataList& out)
{
    if (!out.empty()) out.DeleteAll();
    Reader reader(static_cast<const uint8_t*>(bytes), bytes ? length : 0);
    return reader.ReadItems(out, 0);
}
