// CByteArrayFile: a memory file whose storage is a caller's CByteArray.
//
// SetArray binds the file to the array (the file's length and buffer are the
// array's); writing past the end grows the array in steps of the growth step
// when growing is allowed, and refuses (CMemoryException) when it is not.
// Detach trims the array to the file's length and hands it back; the array is
// never owned. Not serialisable.
#pragma once

#include "mfc/CFile.h"
#include "mfc/Collections.h"

class CByteArrayFile : public CMemFile {
public:
    explicit CByteArrayFile(UINT growBytes = 4096);
    ~CByteArrayFile() override;

    void SetArray(CByteArray* array, BOOL mayGrow = TRUE);
    // Sets the array's size to the bytes the file holds, frees its spare
    // capacity and unbinds it; null when no array is bound.
    CByteArray* Detach();
    bool IsBound() const { return m_pArray != nullptr; }

    // An object's byte form through an archive over the array; the array is
    // unbound however the archive ends. Loading never grows the array, so a
    // failed read leaves it as it was. Both throw what Serialize throws.
    static void StoreObject(CObject& object, CByteArray& out);
    static void LoadObject(CObject& object, CByteArray& in);

protected:
    BYTE* Alloc(SIZE_T bytes) override;
    BYTE* Realloc(BYTE* buffer, SIZE_T bytes) override;
    void Free(BYTE* buffer) override;

private:
    CByteArray* m_pArray = nullptr;
    BOOL m_bMayGrow = TRUE;
};
