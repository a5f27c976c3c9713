#include "Ossary/CByteArrayFile.h"

#include "mfc/CArchive.h"

CByteArrayFile::CByteArrayFile(UINT growBytes) : CMemFile(growBytes) {}

CByteArrayFile::~CByteArrayFile()
{
    if (m_lpBuffer) Close();
    m_pArray = nullptr;
}

void CByteArrayFile::SetArray(CByteArray* array, BOOL mayGrow)
{
    m_pArray = array;
    m_bMayGrow = mayGrow;
    m_bAutoDelete = TRUE; // freeing goes through Free, which only resizes the array
    m_nPosition = 0;
    if (array) {
        m_lpBuffer = array->GetData();
        m_nBufferSize = m_nFileSize = static_cast<SIZE_T>(array->GetSize());
    } else {
        m_lpBuffer = nullptr;
        m_nBufferSize = m_nFileSize = 0;
    }
}

CByteArray* CByteArrayFile::Detach()
{
    CByteArray* array = m_pArray;
    if (array) {
        array->SetSize(static_cast<INT_PTR>(m_nFileSize));
        array->FreeExtra();
    }
    m_pArray = nullptr;
    m_lpBuffer = nullptr;
    m_nBufferSize = m_nFileSize = m_nPosition = 0;
    return array;
}

BYTE* CByteArrayFile::Alloc(SIZE_T bytes)
{
    if (!m_pArray || !m_bMayGrow) return nullptr;
    m_pArray->SetSize(static_cast<INT_PTR>(bytes));
    return m_pArray->GetData();
}

BYTE* CByteArrayFile::Realloc(BYTE* buffer, SIZE_T bytes)
{
    (void)buffer; // always the array's own data
    return Alloc(bytes);
}

void CByteArrayFile::Free(BYTE* buffer)
{
    (void)buffer;
    if (m_pArray) m_pArray->SetSize(0);
}

namespace {
// Unbinds the array from the file however the archive ends, so that the
// file's storage hooks never touch the caller's array after an error.
struct ArrayBinding {
    CByteArrayFile& file;
    ~ArrayBinding()
    {
        if (file.IsBound()) file.Detach();
    }
};
} // namespace

void CByteArrayFile::StoreObject(CObject& object, CByteArray& out)
{
    CByteArrayFile file(4096);
    file.SetArray(&out, TRUE);
    ArrayBinding binding{file};
    CArchive ar(&file, CArchive::store, 4096);
    object.Serialize(ar);
    ar.Close();
}

void CByteArrayFile::LoadObject(CObject& object, CByteArray& in)
{
    CByteArrayFile file(4096);
    file.SetArray(&in, FALSE);
    ArrayBinding binding{file};
    CArchive ar(&file, CArchive::load, 4096);
    object.Serialize(ar);
    ar.Close();
}
