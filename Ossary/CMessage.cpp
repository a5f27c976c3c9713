/*
 * Moves a message's type and time stamp through an archive, in the same order both ways. The
 * byte-array and copy functions all go through the virtual Serialize, so fields of a derived class
 * that overrides it travel too.
 */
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

void CMessage::SerializeToByteArray(CByteArray& out)
{
    CByteArrayFile::StoreObject(*this, out);
}

void CMessage::SerializeFromByteArray(CByteArray& in)
{
    CByteArrayFile::LoadObject(*this, in);
}

CMessage* CMessage::CreateCopy()
{
    CByteArray bytes;
    // The smart pointer owns the new object until both passes succeed, so an exception from either
    // one deletes the partly filled copy.
    std::unique_ptr<CObject> made(GetRuntimeClass()->CreateObject());
    auto* copy = dynamic_cast<CMessage*>(made.get());
    if (!copy) throw CArchiveException(CArchiveException::badClass);
    SerializeToByteArray(bytes);
    copy->SerializeFromByteArray(bytes);
    made.release();
    return copy;
}
