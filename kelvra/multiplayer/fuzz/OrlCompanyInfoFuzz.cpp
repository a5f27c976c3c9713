// Organisation records from arbitrary bytes: the first byte picks the company,
// platoon or fire-team form, the rest is its stream. Never a crash, a hang or
// a read past the end; a record that reads writes bytes that read back to the
// same bytes.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "multiplayer/OrlCompanyInfo.h"

namespace {

template <class R>
void RoundTrip(const std::string& bytes)
{
    R record;
    std::istringstream in(bytes);
    if (!record.ReadBin(in)) return;
    std::ostringstream once;
    record.WriteBin(once);
    R again;
    std::istringstream in2(once.str());
    if (!again.ReadBin(in2)) __builtin_trap();
    std::ostringstream twice;
    again.WriteBin(twice);
    if (twice.str() != once.str()) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 8192) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
    case 0: RoundTrip<OrlCompanyInfo>(bytes); break;
    case 1: RoundTrip<OrlPlatoonInfo>(bytes); break;
    default: RoundTrip<OrlFireTeamInfo>(bytes); break;
    }
    return 0;
}
