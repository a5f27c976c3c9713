// Feeds arbitrary text to the dedicated-server script's reader, as a damaged
// or hostile script folder could hold it. The reader must refuse bad input
// with false, never crash or hang; a script it accepts must save, load again
// and save to the same text.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "core/PathMapper.h"
#include "foundation/HvFileData.h"
#include "foundation/HvLog.h"
#include "screens/DedServerScript.h"

namespace {

struct Folder {
    Folder()
    {
        char pattern[] = "/tmp/kelvra-script-fuzz-XXXXXX";
        path = mkdtemp(pattern);
        core::SetGameFolder(path);
        HvFileData::CreateGlobal();
        HvLog::CreateGlobal()->SetEcho(false);
    }
    ~Folder()
    {
        HvLog::DestroyGlobal();
        HvFileData::DestroyGlobal();
        core::SetGameFolder("");
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    int32_t Put(const char* name, const uint8_t* data, size_t size)
    {
        std::ofstream(std::filesystem::path(path) / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        return HvFileData::Get()->Open(HvString(name));
    }
    std::string Read(const char* name) const
    {
        std::ifstream in(std::filesystem::path(path) / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string path;
};

Folder& TheFolder()
{
    static Folder f;
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Folder& f = TheFolder();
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
