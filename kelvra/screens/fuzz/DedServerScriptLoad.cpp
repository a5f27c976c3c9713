// Feeds arbitrary text to the dedicated-server script's reader, as a damaged
// or hostile script folder could hold it. The reader must refuse bad input
// with false, never crash or hang; a script it accepts must save, load again
// and save to the same text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/HvFileData.h"
#include "foundation/fuzz/FuzzGameFolder.h"
#include "screens/DedServerScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzGameFolder& f = FuzzGameFolder::Get();
    const int32_t in = f.Put("in.ass", data, size);
    DedServerScript s;
    if (!s.LoadFromFile(in)) return 0;
    s.IsValid();
    HvFileData* finder = HvFileData::Get();
    if (!s.SaveToFile(finder->Open(HvString("out.ass")))) __builtin_trap();
    const std::string first = f.Read("out.ass");
    DedServerScript again;
    if (!again.LoadFromFile(finder->Open(HvString("out.ass")))) __builtin_trap();
    if (!again.SaveToFile(finder->Open(HvString("again.ass")))) __builtin_trap();
    if (f.Read("again.ass") != first) __builtin_trap();
    return 0;
}
