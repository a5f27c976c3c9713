#include "connection/clDataSerialize.h"

#include <cstring>

namespace {

void Put(clDataBin& out, const void* bytes, size_t n)
{
    const char* p = static_cast<const char*>(bytes);
    out.insert(out.end(), p, p + n);
}

void PutU32BE(clDataBin& out, uint32_t v)
{
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    Put(out, b, 4);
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
        out.push_back('b');
        PutU32BE(out, static_cast<uint32_t>(b.size()));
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
        const clData* target = &item;
        for (int hops = 0; target && target->GetType() == clDataTypeRef; ++hops) {
            if (hops > clDataSerialize::MaxDepth) return false;
            target = static_cast<const clDataRef*>(target)->GetTarget();
        }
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

class Reader {
public:
    Reader(const uint8_t* p, size_t n) : m_p(p), m_end(p + n) {}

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
                auto* item = new clDataBin;
                list.AddItem(item);
                if (m_end - m_p < 4) return false;
                const uint32_t n = (uint32_t(m_p[0]) << 24) | (m_p[1] << 16) | (m_p[2] << 8) | m_p[3];
                m_p += 4;
                if (size_t(m_end - m_p) < n) return false;
                item->SetData(m_p, n);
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
};

} // namespace

bool clDataSerialize::Serialize(const clDataList& root, clDataBin& out) const
{
    out.clear();
    return WriteList(root, out, 0);
}

bool clDataSerialize::Deserialize(const clDataBin& in, clDataList& out) const
{
    return Deserialize(in.data(), static_cast<uint32_t>(in.size()), out);
}

bool clDataSerialize::Deserialize(const void* bytes, uint32_t length, clDataList& out) const
{
    out.DeleteAll();
    Reader reader(static_cast<const uint8_t*>(bytes), bytes ? length : 0);
    return reader.ReadItems(out, 0);
}
