// CMessage: the base of every message object that passes between the network
// library and the client's windows.
//
// A message carries a type number and the time at which it was made, and
// writes itself to and reads itself back from a byte form: the type (4 bytes),
// the time stamp (4 bytes, seconds since 1970 UTC), then the fields of each
// derived class from the base outward. No class name or tag is written: the
// reader must know the class. CreateCopy duplicates a message of any class
// through its byte form (same type and time stamp); the caller owns the copy.
//
// Reading a byte form that is short or damaged throws CArchiveException; the
// object keeps the fields read so far. A class with a type id of its own
// refuses a byte form that names another type (1, the factory's type, is
// accepted), so a receiver that switches on the type never holds an object of
// a class it does not expect. One thread at a time uses a message.
#pragma once

#include "mfc/CArchive.h"
#include "mfc/CObject.h"
#include "mfc/CString.h"
#include "mfc/CTime.h"
#include "mfc/Collections.h"
// The window layer's macros (GetMessage and its kin) rename accessors of the
// message classes; including it here renames them the same way everywhere.
#include "win/Win.h"

class CMessage : public CObject {
    DECLARE_SERIAL(CMessage)
public:
    CMessage();
    explicit CMessage(int type);
    ~CMessage() override;

    int GetMessageType() const { return m_nType; }
    CTime GetTimestamp() const { return m_timestamp; }

    void Serialize(CArchive& ar) override;

    // Writes the byte form from position 0 of `out`; `out` ends with the larger
    // of its former size and the bytes written.
    void SerializeToByteArray(CByteArray& out);
    // Reads the fields from `in`, which is left unchanged, also on error.
    void SerializeFromByteArray(CByteArray& in);

    // A new object of the same class with the same fields, type and time stamp.
    virtual CMessage* CreateCopy();

protected:
    // Loading: refuses a type read from bytes that is neither `classType` nor 1.
    void CheckLoadedType(int classType) const;

private:
    int m_nType;
    CTime m_timestamp;
};
