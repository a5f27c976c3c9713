#include "Ossary/CMessage.h"

#include <memory>

#include "Ossary/CByteArrayFile.h"

IMPLEMENT_SERIAL(CMessage, CObject, 1)

CMessage::CMessage() : m_nType(1), m_timestamp(CTime::GetCurrentTime()) {}

CMessage::CMessage(int type) : m_nType(type), m_timestamp(CTime::GetCurrentTime()) {}

CMessage::~CMessage() = default;

void CMessage::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_nType;
        ar << m_timestamp;
    } else {
        ar >> m_nType;
        ar >> m_timestamp;
    }
}

void CMessage::CheckLoadedType(int classType) const
{
    if (m_nType != classType && m_nType != 1) throw CArchiveException(CArchiveException::badClass);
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

void CMessage::SerializeToByteArray(CByteArray& out)
{
    CByteArrayFile file(4096);
    file.SetArray(&out, TRUE);
    ArrayBinding binding{file};
    CArchive ar(&file, CArchive::store, 4096);
    Serialize(ar);
    ar.Close();
}

void CMessage::SerializeFromByteArray(CByteArray& in)
{
    CByteArrayFile file(4096);
    // Reading never grows the array; a refused growth cannot touch it.
    file.SetArray(&in, FALSE);
    ArrayBinding binding{file};
    CArchive ar(&file, CArchive::load, 4096);
    Serialize(ar);
    ar.Close();
}

CMessage* CMessage::CreateCopy()
{
    CByteArray bytes;
    std::unique_ptr<CObject> made(GetRuntimeClass()->CreateObject());
    auto* copy = dynamic_cast<CMessage*>(made.get());
    if (!copy) throw CArchiveException(CArchiveException::badClass);
    SerializeToByteArray(bytes);
    copy->SerializeFromByteArray(bytes);
    made.release();
    return copy;
}
