// Any bytes as a script stream against the sample definitions: the first
// byte picks the reader (0 the editor form, 1 the exchange form, 2 the
// compiled form), the rest is the stream. The model is reset before each.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "CorvaneBuildPaths.h"
#include "quillon/ConstantTable.h"
#include "quillon/DefinitionLoader.h"
#include "quillon/LiteralTable.h"
#include "quillon/Script.h"
#include "quillon/TypeTables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quillon;
    static const bool loaded = DefinitionLoader(QUILLON_SAMPLE_SDF, std::nullopt).Load();
    if (!loaded || size == 0) return 0;
    GetScript().Clear();
    GetConstantTable().Clear();
    GetLiteralTable().Clear();
    GetTypeTables().ClearTags();
    std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    switch (data[0] % 3) {
    case 0: GetScript().Load(in); break;
    case 1: GetScript().Import(in); break;
    default: GetScript().ReadCompiled(in); break;
    }
    // What was read is shown, written and compiled: every walk must end.
    std::ostringstream out;
    GetScript().WriteSummary(out);
    GetScript().Save(out);
    GetScript().Export(out);
    GetScript().WriteCompiled(out, true);
    for (ScriptBlock* b = GetScript().FirstBlock(); b; b = GetScript().FirstBlock()) GetScript().RemoveBlock(b);
    return 0;
}
