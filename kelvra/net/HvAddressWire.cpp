// An address's wire form lives with the wire buffer it is written into; the
// address itself is the framework's, whose host lists hold it.
#include "framework/HvAddress.h"

#include "net/HvCommBuffer.h"

bool HvAddress::Write(HvCommBuffer& b) const
{
    if (!IsIP()) return b.WriteU8(0);
    const bool hasName = mNamed && !mName.IsNull();
    return b.WriteU8(static_cast<uint8_t>(mKind)) && b.WriteString(mHost) && b.WriteU16(mPort) &&
           b.WriteU8(mResolved ? 1 : 0) && (!mResolved || b.WriteU32(mIP)) && b.WriteU8(mNamed) &&
           b.WriteU8(hasName ? 1 : 0) && (!hasName || b.WriteString(mName));
}

bool HvAddress::Read(HvCommBuffer& b)
{
    Clear();
    uint8_t kind = 0;
    if (!b.ReadU8(&kind)) return false;
    if (kind == 0) return true;
    if (kind != kTcpIp && kind != kUdp) return false;
    HvString host;
    uint16_t port = 0;
    uint8_t resolved = 0, named = 0, hasName = 0;
    uint32_t ip = 0;
    HvString name;
    if (!b.ReadString(&host) || !b.ReadU16(&port) || !b.ReadU8(&resolved) || (resolved && !b.ReadU32(&ip)) ||
        !b.ReadU8(&named) || !b.ReadU8(&hasName) || (hasName && !b.ReadString(&name))) {
        return false;
    }
    // A host name is kept as text: Resolve never looks one up, so a name from
    // a peer costs nothing and reaches no name server.
    if (!Set(static_cast<Kind>(kind), host.GetBuffer(), port)) return false;
    mResolved = resolved ? 1 : 0;
    mIP = resolved ? ip : 0;
    mNamed = named ? 1 : 0;
    // The name travels whenever its flag says so, the empty one included.
    if (hasName) mName = name;
    return true;
}
