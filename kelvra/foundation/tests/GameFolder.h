// Test helper: a temporary game folder that the path mapper maps drive roots and
// relative paths into, removed again at the end of the test.
#pragma once

#include "core/PathMapper.h"

#include <filesystem>
#include <fstream>
#include <string>

#include "testsupport/TempFolder.h"

class GameFolder {
public:
    explicit GameFolder(const std::string& tag) : folder_("corvane-" + tag), root_(folder_.path)
    {
        core::SetGameFolder(root_.string());
    }
    ~GameFolder() { core::SetGameFolder(""); }
    // Writes a file (binary, exactly these bytes), creating its folders.
    void Write(const std::string& rel, const std::string& bytes) const
    {
        std::filesystem::path p = root_ / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    std::string Read(const std::string& rel) const
    {
        std::ifstream in(root_ / rel, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool Exists(const std::string& rel) const { return std::filesystem::exists(root_ / rel); }
    const std::filesystem::path& Root() const { return root_; }

private:
    testsupport::TempFolder folder_;
    std::filesystem::path root_;
};
