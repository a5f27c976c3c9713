// Writes the game's sample content into a data folder (kelvra/game/data by
// script/make-sample-content): "maps/training.map" and "maps/training.env",
// and the sample character under "characters/soldier". The files are
// committed; the world's tests check that they match what this writes.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "testing/SampleCharacter.h"
#include "testing/SampleContent.h"

namespace {

bool Put(const std::filesystem::path& path, const std::string& bytes)
{
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
        return false;
    }
    std::printf("%s: %zu bytes\n", path.string().c_str(), bytes.size());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DATA-FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path data(argv[1]);
    bool ok = Put(data / "maps" / "training.map", mapwriter::WriteMap(sample::TrainingMap()));
    ok = Put(data / "maps" / "training.env", sample::TrainingEnvironment()) && ok;
    const std::vector<sample::ContentFile> soldier = sample::SoldierFiles();
    if (soldier.empty()) {
        std::fprintf(stderr, "the sample character could not be built\n");
        return 1;
    }
    for (const sample::ContentFile& f : soldier) ok = Put(data / f.path, f.bytes) && ok;
    return ok ? 0 : 1;
}
