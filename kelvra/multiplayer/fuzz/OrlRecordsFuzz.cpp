// The player and game information records read from arbitrary bytes: never a
// crash or a read past the end; a record read whole writes back to the bytes
// it came from (up to the string slack it normalises nothing).
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "multiplayer/OrlGameInfo.h"
#include "multiplayer/OrlPlayerInfo.h"

namespace {

template <class Record>
void ReadBack(const std::string& bytes)
{
    Record first;
    std::istringstream in(bytes);
    first.Read(in);
    if (!in) return;
    std::ostringstream out;
    first.Write(out);
    Record second;
    std::istringstream again(out.str());
    second.Read(again);
    if (!again) __builtin_trap();
    std::ostringstream out2;
    second.Write(out2);
    if (out2.str() != out.str()) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1)
        ReadBack<OrlGameInfo>(bytes);
    else
        ReadBack<OrlPlayerInfo>(bytes);
    return 0;
}
