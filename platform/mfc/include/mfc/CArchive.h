// CArchive: the byte rules of our stored files and message byte forms, on a
// CFile, in one direction (storing or loading). All numbers are little-endian.
//
//  - int, long, unsigned, BOOL: 4 bytes (long is 32 bits in these forms);
//    short/WORD: 2; char/BYTE/bool: 1; long long: 8; float 4, double 8.
//  - CString: length L then L bytes; L < 255 as 1 byte, else 0xFF and 2 bytes
//    when L < 0xFFFE, else 0xFF, 0xFFFF and 4 bytes.
//  - counts (WriteCount/ReadCount): 2 bytes when below 0xFFFF, else 0xFFFF
//    and 4 bytes.
//  - object references: 0 for null; a class not yet written in this archive as
//    0xFFFF, its schema (2), name length (2) and name; a class already written
//    as 0x8000|index (or 0x7FFF and 4 bytes 0x80000000|index for index >=
//    0x7FFF); an object already written as its index in 2 bytes (or 0x7FFF and
//    4 bytes). Classes and objects share one index counter that starts at 1.
//
// Reading past the end, a length longer than the bytes left, an unknown class,
// a foreign schema or a bad index throw CArchiveException, as does a reference
// from an object (or its parts) back to itself while it is being read: a
// cycle in the graph would have owners free objects twice. Nothing is read
// past the end and no length is trusted before it is checked. Storing buffers
// up to the buffer size given; Flush or Close writes the rest (the destructor
// flushes too, dropping errors).
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "core/Types.h"
#include "mfc/CException.h"
#include "mfc/CFile.h"
#include "mfc/CObject.h"
#include "mfc/CString.h"
#include "mfc/CTime.h"

class CArchive {
public:
    enum Mode { store = 0, load = 1, bNoFlushOnDelete = 2 };

    CArchive(CFile* file, UINT mode, int bufferSize = 4096, void* buffer = nullptr);
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsLoading() const { return m_loading; }
    bool IsStoring() const { return !m_loading; }
    CFile* GetFile() const { return m_file; }

    void Flush();
    void Close();
    void Abort(); // closes without flushing

    // Raw bytes. Read returns the count read (less only at the end of the file).
    UINT Read(void* buffer, UINT count);
    void Write(const void* buffer, UINT count);
    // Reads exactly count bytes or throws endOfFile.
    void ReadExact(void* buffer, UINT count);

    CArchive& operator<<(BYTE v);
    CArchive& operator<<(char v) { return *this << BYTE(v); }
    CArchive& operator<<(signed char v) { return *this << BYTE(v); }
    CArchive& operator<<(bool v) { return *this << BYTE(v ? 1 : 0); }
    CArchive& operator<<(WORD v);
    CArchive& operator<<(short v) { return *this << WORD(v); }
    CArchive& operator<<(DWORD v);
    CArchive& operator<<(int v) { return *this << DWORD(v); }
    CArchive& operator<<(long v) { return *this << DWORD(static_cast<int32_t>(v)); }
    CArchive& operator<<(unsigned long v) { return *this << DWORD(v); }
    CArchive& operator<<(long long v);
    CArchive& operator<<(unsigned long long v) { return *this << static_cast<long long>(v); }
    CArchive& operator<<(float v);
    CArchive& operator<<(double v);
    CArchive& operator<<(const CString& v) { WriteString(v); return *this; }
    CArchive& operator<<(const char* v) { WriteString(CString(v)); return *this; }
    CArchive& operator<<(CTime v) { return *this << v.GetTime(); }
    CArchive& operator<<(const CObject* v) { WriteObject(v); return *this; }

    CArchive& operator>>(BYTE& v);
    CArchive& operator>>(char& v);
    CArchive& operator>>(signed char& v);
    CArchive& operator>>(bool& v);
    CArchive& operator>>(WORD& v);
    CArchive& operator>>(short& v);
    CArchive& operator>>(DWORD& v);
    CArchive& operator>>(int& v);
    CArchive& operator>>(long& v);
    CArchive& operator>>(unsigned long& v);
    CArchive& operator>>(long long& v);
    CArchive& operator>>(unsigned long long& v);
    CArchive& operator>>(float& v);
    CArchive& operator>>(double& v);
    CArchive& operator>>(CString& v) { v = ReadString(); return *this; }
    CArchive& operator>>(CTime& v);
    CArchive& operator>>(CObject*& v) { v = ReadObject(nullptr); return *this; }

    void WriteString(const CString& text);
    CString ReadString();
    void WriteCount(DWORD count);
    DWORD ReadCount();

    // Object references with the tags above. ReadObject makes a new object
    // of the class read (by name from the class registry) and calls its
    // Serialize; the class must be `requested` or derive from it (any class
    // when null). The caller owns what ReadObject returns.
    void WriteObject(const CObject* object);
    CObject* ReadObject(const CRuntimeClass* requested);
    void WriteClass(const CRuntimeClass* cls);
    const CRuntimeClass* ReadClass(const CRuntimeClass* requested = nullptr, UINT* schema = nullptr);

    // Bytes the file still holds past the reading position (loading only).
    ULONGLONG BytesLeft() const;

    static constexpr WORD wNullTag = 0;
    static constexpr WORD wNewClassTag = 0xFFFF;
    static constexpr WORD wClassTag = 0x8000;
    static constexpr DWORD dwBigClassTag = 0x80000000u;
    static constexpr WORD wBigObjectTag = 0x7FFF;
    static constexpr DWORD nMaxMapCount = 0x3FFFFFFE;

private:
    void FlushBuffer();
    DWORD ReadTag(WORD first);
    const CRuntimeClass* LoadClassTag(WORD first);

    CFile* m_file;
    bool m_loading;
    bool m_closed = false;
    bool m_noFlushOnDelete;
    size_t m_bufferSize;
    std::vector<BYTE> m_buffer; // pending bytes while storing

    // Storing: index of every class and object written. Loading: what each
    // index names (a class or an object).
    DWORD m_nextIndex = 1;
    std::unordered_map<const void*, DWORD> m_storeMap;
    struct LoadEntry {
        const CRuntimeClass* cls = nullptr;
        CObject* object = nullptr;
        bool reading = false; // its Serialize is under way
    };
    std::vector<LoadEntry> m_loadMap; // index 0 is the null entry
};
