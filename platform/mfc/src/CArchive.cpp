/*
 * Stores and loads typed values, strings and object graphs through a CFile, in little-endian byte
 * order whatever the host. Storing gathers bytes in m_buffer and hands them on in blocks, while
 * loading reads straight from the file, so the file position is also the archive position. Classes
 * and objects share one numbering: the first occurrence is written in full and later ones as an
 * index. The loader must therefore add its slots in exactly the order in which the storing side
 * gave out numbers. Close a storing archive explicitly to learn of write errors.
 */
#include "mfc/CArchive.h"

#include <cstring>

namespace {
// Appends the low n bytes of v, lowest first: 0x1234 with n = 2 gives 34 12.
void PutLE(std::vector<BYTE>& out, uint64_t v, int n)
{
    for (int i = 0; i < n; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}
uint64_t GetLE(const BYTE* p, int n)
{
    uint64_t v = 0;
    // The byte is widened before the shift, because shifting a plain int by 32 or more bits is
    // undefined and eight-byte values need shifts up to 56.
    for (int i = 0; i < n; ++i) v |= uint64_t(p[i]) << (8 * i);
    return v;
}
} // namespace

// The buffer size is a threshold for storing only; zero or a negative size selects 4096. The
// archive keeps a plain pointer to the file and does not delete it, so the file has to outlive the
// last flush.
CArchive::CArchive(CFile* file, UINT mode, int bufferSize, void*)
    : m_file(file),
      m_loading((mode & load) != 0),
      m_noFlushOnDelete((mode & bNoFlushOnDelete) != 0),
      m_bufferSize(bufferSize > 0 ? static_cast<size_t>(bufferSize) : 4096)
{
    m_loadMap.push_back({}); // index 0: null
}

CArchive::~CArchive()
{
    if (!m_closed && !m_loading && !m_noFlushOnDelete) {
        try {
            FlushBuffer();
        } catch (...) {
            // A destructor cannot report; Close() is the way to see errors.
        }
    }
}

void CArchive::FlushBuffer()
{
    if (m_buffer.empty() || !m_file) return;
    std::vector<BYTE> pending;
    // The bytes leave m_buffer before the write, so if Write throws, a later flush does not send
    // the same block a second time.
    pending.swap(m_buffer);
    m_file->Write(pending.data(), static_cast<UINT>(pending.size()));
}

void CArchive::Flush()
{
    if (!m_loading) FlushBuffer();
}

void CArchive::Close()
{
    if (m_closed) return;
    // Marked closed before flushing: if the flush throws, the caller sees the error and the
    // destructor does not try again.
    m_closed = true;
    if (!m_loading) FlushBuffer();
    m_file = nullptr;
}

// Drops whatever is still buffered. Blocks already handed to the file stay there, and the file
// itself is not closed.
void CArchive::Abort()
{
    m_buffer.clear();
    m_closed = true;
    m_file = nullptr;
}

void CArchive::Write(const void* data, UINT count)
{
    if (m_loading) throw CArchiveException(CArchiveException::readOnly);
    if (!m_file) throw CArchiveException(CArchiveException::genericException);
    auto* p = static_cast<const BYTE*>(data);
    // With a limit of 4096 and 4000 bytes held, 200 more first flush the 4000 and are then
    // buffered. A block of 5000 is written directly after the flush, which keeps the order of the
    // bytes.
    if (m_buffer.size() + count > m_bufferSize) {
        FlushBuffer();
        if (count >= m_bufferSize) {
            m_file->Write(p, count);
            return;
        }
    }
    m_buffer.insert(m_buffer.end(), p, p + count);
}

UINT CArchive::Read(void* data, UINT count)
{
    if (!m_loading) throw CArchiveException(CArchiveException::writeOnly);
    if (!m_file) throw CArchiveException(CArchiveException::genericException);
    // May return fewer bytes than asked at the end of the file; the typed operators go through
    // ReadExact, which turns that into an exception.
    return count ? m_file->Read(data, count) : 0;
}

void CArchive::ReadExact(void* data, UINT count)
{
    if (Read(data, count) != count) throw CArchiveException(CArchiveException::endOfFile);
}

ULONGLONG CArchive::BytesLeft() const
{
    if (!m_file) return 0;
    ULONGLONG len = m_file->GetLength(), pos = m_file->GetPosition();
    // A position beyond the end gives 0, where the unsigned subtraction would wrap to a huge
    // number.
    return pos < len ? len - pos : 0;
}

CArchive& CArchive::operator<<(BYTE v)
{
    Write(&v, 1);
    return *this;
}

CArchive& CArchive::operator<<(WORD v)
{
    BYTE b[2] = {BYTE(v), BYTE(v >> 8)};
    Write(b, 2);
    return *this;
}

CArchive& CArchive::operator<<(DWORD v)
{
    BYTE b[4] = {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)};
    Write(b, 4);
    return *this;
}

CArchive& CArchive::operator<<(long long v)
{
    std::vector<BYTE> b;
    PutLE(b, static_cast<uint64_t>(v), 8);
    Write(b.data(), 8);
    return *this;
}

CArchive& CArchive::operator<<(float v)
{
    uint32_t bits;
    // The bit pattern is copied, not converted, and then stored as an integer, so floats get the
    // same byte order as the other values.
    std::memcpy(&bits, &v, 4);
    return *this << DWORD(bits);
}

CArchive& CArchive::operator<<(double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    return *this << static_cast<long long>(bits);
}

// Forms a whole operator body around a parameter named v. The value is assigned only after N bytes
// have arrived, so a short read throws and leaves v as it was.
#define READ_LE(T, N)                                                                              \
    BYTE b[N];                                                                                     \
    ReadExact(b, N);                                                                               \
    v = static_cast<T>(GetLE(b, N));                                                               \
    return *this;

CArchive& CArchive::operator>>(BYTE& v) { READ_LE(BYTE, 1) }
CArchive& CArchive::operator>>(char& v) { READ_LE(char, 1) }
CArchive& CArchive::operator>>(signed char& v) { READ_LE(signed char, 1) }
CArchive& CArchive::operator>>(WORD& v) { READ_LE(WORD, 2) }
CArchive& CArchive::operator>>(short& v) { READ_LE(short, 2) }
CArchive& CArchive::operator>>(DWORD& v) { READ_LE(DWORD, 4) }
CArchive& CArchive::operator>>(long long& v) { READ_LE(long long, 8) }
CArchive& CArchive::operator>>(unsigned long long& v) { READ_LE(unsigned long long, 8) }
#undef READ_LE

CArchive& CArchive::operator>>(bool& v)
{
    BYTE b;
    *this >> b;
    v = b != 0;
    return *this;
}

CArchive& CArchive::operator>>(int& v)
{
    DWORD d;
    *this >> d;
    v = static_cast<int32_t>(d);
    return *this;
}

CArchive& CArchive::operator>>(long& v)
{
    DWORD d;
    *this >> d;
    // Four bytes are stored for a long. Going through int32_t keeps the sign where long has 64
    // bits: 0xFFFFFFFF becomes -1, not 4294967295.
    v = static_cast<int32_t>(d);
    return *this;
}

CArchive& CArchive::operator>>(unsigned long& v)
{
    DWORD d;
    *this >> d;
    v = d;
    return *this;
}

CArchive& CArchive::operator>>(float& v)
{
    DWORD d;
    *this >> d;
    std::memcpy(&v, &d, 4);
    return *this;
}

CArchive& CArchive::operator>>(double& v)
{
    unsigned long long d;
    *this >> d;
    std::memcpy(&v, &d, 8);
    return *this;
}

CArchive& CArchive::operator>>(CTime& v)
{
    DWORD d;
    *this >> d;
    v = CTime(d);
    return *this;
}

// The length prefix grows with the text: 5 is stored as 05, 300 as FF 2C 01, and from 0xFFFE up as
// FF FF FF and a four-byte length. The two-byte form stops short of 0xFFFE because ReadString
// takes that value as a marker.
void CArchive::WriteString(const CString& text)
{
    DWORD n = static_cast<DWORD>(text.GetLength());
    if (n < 255) {
        *this << BYTE(n);
    } else if (n < 0xFFFE) {
        *this << BYTE(0xFF) << WORD(n);
    } else {
        *this << BYTE(0xFF) << WORD(0xFFFF) << n;
    }
    Write(text.GetString(), n);
}

CString CArchive::ReadString()
{
    BYTE b;
    *this >> b;
    DWORD n = b;
    if (b == 0xFF) {
        WORD w;
        *this >> w;
        n = w;
        // 0xFFFE would announce wide text, which our forms never hold.
        if (w == 0xFFFE) throw CArchiveException(CArchiveException::badLength);
        if (w == 0xFFFF) *this >> n;
    }
    // Checked before the string is allocated, so a damaged length cannot ask for up to 4 GB that
    // the file does not hold.
    if (n > BytesLeft()) throw CArchiveException(CArchiveException::badLength);
    std::string s(n, '\0');
    ReadExact(s.data(), n);
    return CString(std::move(s));
}

void CArchive::WriteCount(DWORD count)
{
    // 0xFFFF announces the long form, so a count of exactly 0xFFFF must use it too. 70000 is
    // stored as FF FF 70 11 01 00.
    if (count < 0xFFFF) {
        *this << WORD(count);
    } else {
        *this << WORD(0xFFFF) << count;
    }
}

DWORD CArchive::ReadCount()
{
    WORD w;
    *this >> w;
    if (w != 0xFFFF) return w;
    DWORD d;
    *this >> d;
    return d;
}

// Writes a reference if the class was stored before, otherwise a record of schema, name length and
// name. The number is taken after the record, matching the push in LoadClassTag.
void CArchive::WriteClass(const CRuntimeClass* cls)
{
    if (!cls) throw CArchiveException(CArchiveException::badClass);
    auto it = m_storeMap.find(cls);
    if (it != m_storeMap.end()) {
        DWORD index = it->second;
        // Small indexes fit in one word with the class bit set; larger ones need the escape word
        // and a 32-bit value.
        if (index < wBigObjectTag) {
            *this << WORD(wClassTag | index);
        } else {
            *this << wBigObjectTag << DWORD(dwBigClassTag | index);
        }
        return;
    }
    if (cls->m_wSchema == 0xFFFF) throw CArchiveException(CArchiveException::badClass);
    size_t len = std::strlen(cls->m_lpszClassName);
    *this << wNewClassTag << WORD(cls->m_wSchema) << WORD(len);
    Write(cls->m_lpszClassName, static_cast<UINT>(len));
    if (m_nextIndex >= nMaxMapCount) throw CArchiveException(CArchiveException::badIndex);
    m_storeMap[cls] = m_nextIndex++;
}

void CArchive::WriteObject(const CObject* object)
{
    if (!object) {
        *this << wNullTag;
        return;
    }
    auto it = m_storeMap.find(object);
    if (it != m_storeMap.end()) {
        DWORD index = it->second;
        if (index < wBigObjectTag) {
            *this << WORD(index);
        } else {
            *this << wBigObjectTag << index;
        }
        return;
    }
    WriteClass(object->GetRuntimeClass());
    if (m_nextIndex >= nMaxMapCount) throw CArchiveException(CArchiveException::badIndex);
    // The object is numbered after its class and before its contents. ReadObject adds its slot at
    // the same point, so objects nested in Serialize get equal numbers on both sides.
    m_storeMap[object] = m_nextIndex++;
    const_cast<CObject*>(object)->Serialize(*this);
}

// The tag as one 32-bit value: class references carry dwBigClassTag.
DWORD CArchive::ReadTag(WORD first)
{
    if (first == wBigObjectTag) {
        DWORD d;
        *this >> d;
        return d;
    }
    // Moves the class bit from the top of the word to the top of the 32-bit value, so both forms
    // can be tested alike. With a class bit of 0x8000, the word 0x8003 becomes 0x80000003.
    return (DWORD(first & wClassTag) << 16) | (first & ~wClassTag);
}

// Class tag that follows `first`: a new class record or a class reference.
const CRuntimeClass* CArchive::LoadClassTag(WORD first)
{
    if (first == wNewClassTag) {
        WORD wSchema, len;
        *this >> wSchema >> len;
        // At most 255 characters, which leaves room in name for the terminator added below.
        if (len == 0 || len > 255 || len > BytesLeft()) throw CArchiveException(CArchiveException::badClass);
        char name[256];
        ReadExact(name, len);
        name[len] = 0;
        const CRuntimeClass* cls = CRuntimeClass::FromName(name);
        if (!cls) throw CArchiveException(CArchiveException::badClass);
        if (cls->m_wSchema != wSchema) throw CArchiveException(CArchiveException::badSchema);
        if (m_loadMap.size() >= nMaxMapCount) throw CArchiveException(CArchiveException::badIndex);
        m_loadMap.push_back({cls, nullptr});
        return cls;
    }
    DWORD tag = ReadTag(first);
    if (!(tag & dwBigClassTag)) throw CArchiveException(CArchiveException::badIndex);
    DWORD index = tag & ~dwBigClassTag;
    // Slot 0 stands for null, and slots that hold objects have no cls, so an object's index cannot
    // pass as a class.
    if (index == 0 || index >= m_loadMap.size() || !m_loadMap[index].cls)
        throw CArchiveException(CArchiveException::badIndex);
    return m_loadMap[index].cls;
}

const CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* requested, UINT* schema)
{
    WORD first;
    *this >> first;
    if (first == wNullTag) return nullptr;
    const CRuntimeClass* cls = LoadClassTag(first);
    if (schema) *schema = cls->m_wSchema;
    if (requested && !cls->IsDerivedFrom(requested)) throw CArchiveException(CArchiveException::badClass);
    return cls;
}

// Returns null for a null tag, the earlier pointer for an object already read, or a new object
// filled by its Serialize. As repeated references yield the same pointer, the callers must agree
// on which of them frees it.
CObject* CArchive::ReadObject(const CRuntimeClass* requested)
{
    WORD first;
    *this >> first;
    if (first == wNullTag) return nullptr;
    const CRuntimeClass* cls = nullptr;
    if (first == wNewClassTag) {
        cls = LoadClassTag(first);
    } else {
        DWORD tag = ReadTag(first);
        if (!(tag & dwBigClassTag)) {
            // An object read before in this archive.
            if (tag == 0 || tag >= m_loadMap.size() || !m_loadMap[tag].object)
                throw CArchiveException(CArchiveException::badIndex);
            // An object still being read may not be its own part or a part of
            // its parts: owners would free it twice.
            if (m_loadMap[tag].reading) throw CArchiveException(CArchiveException::badIndex);
            CObject* seen = m_loadMap[tag].object;
            if (requested && !seen->IsKindOf(requested)) throw CArchiveException(CArchiveException::badClass);
            return seen;
        }
        // ReadTag may already have consumed the 32-bit part, so the class is looked up here;
        // LoadClassTag would read those bytes again.
        DWORD index = tag & ~dwBigClassTag;
        if (index == 0 || index >= m_loadMap.size() || !m_loadMap[index].cls)
            throw CArchiveException(CArchiveException::badIndex);
        cls = m_loadMap[index].cls;
    }
    if (requested && !cls->IsDerivedFrom(requested)) throw CArchiveException(CArchiveException::badClass);
    CObject* object = cls->CreateObject();
    if (!object) throw CArchiveException(CArchiveException::badClass);
    if (m_loadMap.size() >= nMaxMapCount) {
        // The object is not in the map yet, so nothing else can reach it and it is freed here.
        delete object;
        throw CArchiveException(CArchiveException::badIndex);
    }
    // An index is kept instead of a reference, because nested reads push more slots and may move
    // the vector's storage.
    const size_t index = m_loadMap.size();
    m_loadMap.push_back({nullptr, object, true});
    try {
        object->Serialize(*this);
    } catch (...) {
        // The half-read object is nobody's: forget it and whatever was read
        // inside it (it may own those), then free it.
        for (size_t i = index; i < m_loadMap.size(); ++i) {
            // The slots are emptied but not removed, so indexes given out earlier keep their
            // meaning and a later reference to one of these objects is refused.
            m_loadMap[i].object = nullptr;
            m_loadMap[i].reading = false;
        }
        delete object;
        throw;
    }
    m_loadMap[index].reading = false;
    return object;
}
