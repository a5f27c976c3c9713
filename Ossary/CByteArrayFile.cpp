#include "Ossary/CByteArrayFile.h"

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
