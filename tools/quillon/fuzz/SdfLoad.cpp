// Any bytes as a script-definition file: scanned, parsed and loaded into
// fresh tables. Nothing may crash or read past the end.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "quillon/DefinitionLoader.h"
#include "quillon/TypeTables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    quillon::TypeTables types;
    quillon::StatementTables statements(types);
    quillon::DefinitionLoader loader("fuzz.sdf", std::nullopt, types, statements);
    std::istringstream in(text);
    loader.LoadFrom(in);
    // A second load of the same text meets every name in use.
    std::istringstream again(text);
    loader.LoadFrom(again);
    std::istringstream scan(text);
    quillon::DefinitionLoader::ScanOnly(scan, nullptr);
    return 0;
}
