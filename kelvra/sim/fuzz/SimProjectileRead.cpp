// Feeds arbitrary bytes to the projectile's save-stream reader, as a damaged
// saved game could hold them. The reader must refuse the stream (the failbit)
// or take it, never crash, hang or read past the end; a projectile it takes
// writes bytes that read back and write the same, and runs two frames.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "PropFuzzKit.h"
#include "foundation/HvFileException.h"

namespace {
std::string Bytes(const SimProjectile& object)
{
    std::ostringstream out(std::ios::binary);
    object.Write(out);
    return out.str();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!propfuzz::SetUp()) return 0;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), data ? size : 0), std::ios::binary);
    SimProjectile object;
    try {
        object.Read(in);
    } catch (const HvFileException&) {
        return 0;
    }
    if (in.fail()) return 0;
    const std::string first = Bytes(object);
    SimProjectile again;
    std::istringstream back(first, std::ios::binary);
    again.Read(back);
    if (back.fail() || Bytes(again) != first) __builtin_trap();
    HvClock* clock = HvClock::GetInstance();
    for (int i = 0; i < 2; ++i) {
        clock->gameTime += clock->frameTime;
        object.Run();
    }
    return 0;
}
