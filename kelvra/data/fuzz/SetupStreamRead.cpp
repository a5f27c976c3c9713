// Feeds arbitrary bytes to the mission setup's byte-form reader, as a peer
// could send them with a mission record. Bad input must end in the stream's
// failbit, never a crash, a read past the end or an allocation for counts the
// bytes cannot hold; what is accepted must write back to the same bytes.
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
    const std::streamoff used = in.tellg();
    const std::string read = used < 0 ? bytes : bytes.substr(0, static_cast<size_t>(used));
    if (out.str() != read || s.GetStreamSize() != out.str().size()) __builtin_trap();
    return 0;
}
