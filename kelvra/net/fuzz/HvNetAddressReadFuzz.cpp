// The address wire form: a read either fails with an uninitialised address or
// gives an address that writes and reads back equal. A host name is kept as
// text: resolving it never looks it up.
#include <cstddef>
#include <cstdint>

#include "framework/HvAddress.h"
#include "net/HvCommBuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65535) return 0;
    HvCommBuffer b;
    b.SetData(static_cast<uint16_t>(size), data, 0);
    HvAddress a;
    if (!a.Read(b)) {
        if (a.GetKind() != HvAddress::kUninitialised) __builtin_trap();
        return 0;
    }
    uint32_t ip = 0;
    (void)a.Resolve(&ip); // a name resolves to nothing, without a lookup
    HvCommBuffer out;
    if (!a.Write(out)) __builtin_trap();
    HvAddress back;
    out.Rewind();
    if (!back.Read(out) || !(back == a)) __builtin_trap();
    return 0;
}
