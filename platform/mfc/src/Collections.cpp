/*
 * Stores byte arrays and object lists as a count followed by the elements, and aborts the process
 * on an index fault. On loading, a count is checked against the bytes left before memory is
 * reserved or elements are read.
 */
#include "mfc/Collections.h"

#include <cstdio>
#include <cstdlib>

namespace mfc_detail {
void IndexFault(const char* what)
{
    std::fprintf(stderr, "collection fault: %s out of range\n", what);
    std::abort();
}
} // namespace mfc_detail


void CByteArray::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD>(v_.size()));
        ar.Write(v_.data(), static_cast<UINT>(v_.size()));
    } else {
        DWORD n = ar.ReadCount();
        // Without this check a damaged count could make the resize ask for up to 4 GB before the
        // lack of data shows.
        if (n > ar.BytesLeft()) throw CArchiveException(CArchiveException::badLength);
        v_.resize(n);
        ar.ReadExact(v_.data(), n);
    }
}

void CObList::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD>(GetCount()));
        for (POSITION p = GetHeadPosition(); p;) ar.WriteObject(GetNext(p));
    } else {
        DWORD n = ar.ReadCount();
        // Every reference takes at least two bytes.
        if (n > ar.BytesLeft() / 2) throw CArchiveException(CArchiveException::badLength);
        // Objects are added behind whatever the list already holds, and if a read throws, those
        // added so far stay in the list.
        for (DWORD i = 0; i < n; ++i) AddTail(ar.ReadObject(RUNTIME_CLASS(CObject)));
    }
}
