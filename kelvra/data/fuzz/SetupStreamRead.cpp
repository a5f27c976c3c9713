// Feeds arbitrary bytes to the mission setup's byte-form reader, as a peer
// could send them with a mission record. Bad input must end in the stream's
// failbit, never a crash, a read past the end or an allocation for counts the
// bytes cannot hold. What is accepted need not write back byte for byte (the
// form leaves out waypoints without an action), but what it writes must read
// back and write the same bytes again, of the size the record reports.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "data/SetupFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), data ? size : 0);
    std::istringstream in(bytes);
    SetupFile s;
    s.Read(in);
    if (in.fail()) return 0;
    std::ostringstream out;
    s.Write(out);
    const std::string once = out.str();
    if (s.GetStreamSize() != once.size()) __builtin_trap();
    std::istringstream again(once);
    SetupFile t;
    t.Read(again);
    if (again.fail()) __builtin_trap();
    std::ostringstream out2;
    t.Write(out2);
    if (out2.str() != once) __builtin_trap();
    return 0;
}
