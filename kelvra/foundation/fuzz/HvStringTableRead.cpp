// Fuzz target: the "strings.res" reader over arbitrary bytes, then every lookup
// and format of what it read.
#include "foundation/HvStrMgr.h"

#include "core/MemoryStream.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    core::MemoryInputStream in(data, size);
    HvStrMgr mgr;
    mgr.Read(in, "fuzz.res");
    for (int32_t t = 0; t <= mgr.GetTableCount(); ++t) {
        HvStringTable* table = mgr.GetTable(t);
        int32_t n = table ? table->GetEntryCount() : 1;
        for (int32_t i = 0; i <= n && i < 64; ++i) {
            uint32_t id = (uint32_t(t) << 20) | uint32_t(i);
            mgr.GetText(id);
            mgr.FormatText(id, u"a", nullptr, u"c");
            mgr.IsValidId(id);
        }
    }
    mgr.GetTextByKey("key");
    return 0;
}
