/*
 * Unpacks archives made on the spot and looks at what is, or is not, on disk afterwards. The
 * fixture supplies a temporary folder, numbered archives and a target two levels down. The tests
 * cover a good archive, entries that must be refused, and then limits, planted links and damage.
 */
#include "zip/Unpack.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "testsupport/ReadFile.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ZipFixture.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ZipEntry;

class UnpackTest : public ::testing::Test {
protected:
    std::string Archive(const std::vector<ZipEntry>& entries)
    {
        // The counter gives each archive of a test its own name, a0.zip, then a1.zip.
        std::string path = temp_.path + "/a" + std::to_string(n_++) + ".zip";
        testsupport::WriteZip(path, entries);
        return path;
    }
    static std::string Read(const std::string& path) { return testsupport::ReadWholeFile(path); }
    testsupport::TempFolder temp_{"corvane-zip"};
    // Built from temp_, which must stay declared before it. The fixture makes neither folder, so
    // Unpack has to; "..\evil.txt" would land in out, still inside the temporary folder.
    std::string target_ = temp_.path + "/out/inner";
    int n_ = 0;
};

TEST_F(UnpackTest, FilesAndFoldersLandInsideTheTarget)
{
    // The map's 100000 bytes exceed the 65536-byte block, so its copy takes more than one read.
    std::string zip = Archive({{"readme.txt", "hello"},
                               {"data/", ""},
                               {"data/maps/level1.map", std::string(100000, 'm'), 0100755},
                               {"win\\style\\name.txt", "back"},
                               {"./dot/./x.txt", "x"}});
    auto r = unzip::Unpack(zip, target_);
    ASSERT_TRUE(r.ok) << r.error;
    // Five entries, but "data/" is a folder and is not counted.
    EXPECT_EQ(r.files, 4u);
    EXPECT_EQ(Read(target_ + "/readme.txt"), "hello");
    EXPECT_EQ(Read(target_ + "/data/maps/level1.map").size(), 100000u);
    EXPECT_EQ(Read(target_ + "/win/style/name.txt"), "back");
    EXPECT_EQ(Read(target_ + "/dot/x.txt"), "x");
    // The archive's mode bits are not taken over.
    EXPECT_EQ(fs::status(target_ + "/data/maps/level1.map").permissions() & fs::perms::owner_exec, fs::perms::none);
    // Unpacking again replaces the files.
    ASSERT_TRUE(unzip::Unpack(Archive({{"readme.txt", "again"}}), target_).ok);
    EXPECT_EQ(Read(target_ + "/readme.txt"), "again");
}

TEST_F(UnpackTest, HostileArchivesWriteNothing)
{
    struct Case {
        const char* what;
        std::vector<ZipEntry> entries;
    };
    // The acceptable ok.txt comes first, so unpacking entry by entry would leave it behind before
    // the bad one is reached. The octal modes carry the type: 0120000 link, 0020000 character
    // device, 0010000 pipe.
    const std::vector<Case> cases = {
        {"absolute", {{"ok.txt", "1"}, {"/tmp/evil.txt", "x"}}},
        {"climbing", {{"ok.txt", "1"}, {"a/../../evil.txt", "x"}}},
        {"climbing with backslashes", {{"ok.txt", "1"}, {"..\\evil.txt", "x"}}},
        {"drive", {{"ok.txt", "1"}, {"C:\\evil.txt", "x"}}},
        {"symbolic link", {{"ok.txt", "1"}, {"link", "/etc/passwd", 0120777}}},
        {"character device", {{"ok.txt", "1"}, {"tty", "", 0020666}}},
        {"pipe", {{"ok.txt", "1"}, {"fifo", "", 0010644}}},
        {"only dots", {{"ok.txt", "1"}, {"./", ""}}},
    };
    for (const auto& c : cases) {
        std::string zip = Archive(c.entries);
        auto r = unzip::Unpack(zip, target_);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_FALSE(r.error.empty()) << c.what;
        EXPECT_FALSE(fs::exists(target_ + "/ok.txt")) << c.what; // checked before anything is written
    }
    EXPECT_FALSE(fs::exists(temp_.path + "/evil.txt"));
    EXPECT_FALSE(fs::exists(temp_.path + "/out/evil.txt"));
}

TEST_F(UnpackTest, LimitsAndDamage)
{
    unzip::UnpackLimits limits;
    limits.maxEntryBytes = 1000;
    // 1001 bytes is one above the limit; the next line shows that exactly 1000 still passes.
    EXPECT_FALSE(unzip::Unpack(Archive({{"big.bin", std::string(1001, 'b')}}), target_, limits).ok);
    EXPECT_TRUE(unzip::Unpack(Archive({{"fits.bin", std::string(1000, 'b')}}), target_, limits).ok);
    limits.maxTotalBytes = 1500;
    // Each entry passes the 1000-byte limit; the sum, 1600, exceeds 1500.
    EXPECT_FALSE(unzip::Unpack(Archive({{"a", std::string(800, 'a')}, {"b", std::string(800, 'b')}}), target_, limits).ok);
    limits.maxEntries = 2;
    // Three empty entries add no bytes, so the entry count alone refuses them.
    EXPECT_FALSE(unzip::Unpack(Archive({{"1", ""}, {"2", ""}, {"3", ""}}), target_, limits).ok);

    // A link planted in the target is not followed.
    fs::create_directories(target_);
    fs::create_directories(temp_.path + "/elsewhere");
    fs::create_directory_symlink(temp_.path + "/elsewhere", target_ + "/planted");
    EXPECT_FALSE(unzip::Unpack(Archive({{"planted/x.txt", "x"}}), target_).ok);
    EXPECT_FALSE(fs::exists(temp_.path + "/elsewhere/x.txt"));
    // The link's target does not exist; a create that followed the link would make it there.
    fs::create_symlink(temp_.path + "/elsewhere/file", target_ + "/file");
    EXPECT_FALSE(unzip::Unpack(Archive({{"file", "x"}}), target_).ok);
    EXPECT_FALSE(fs::exists(temp_.path + "/elsewhere/file"));

    // Damaged and missing archives.
    std::string zip = Archive({{"data.txt", std::string(5000, 'd')}});
    std::string bytes = Read(zip);
    // A zip's central directory is at its end, so half a file has lost it. The temporary stream
    // closes at the end of the statement, before Unpack reads the file.
    std::ofstream(zip, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() / 2);
    EXPECT_FALSE(unzip::Unpack(zip, target_).ok);
    std::ofstream(zip, std::ios::binary | std::ios::trunc) << "not a zip at all";
    EXPECT_FALSE(unzip::Unpack(zip, target_).ok);
    EXPECT_FALSE(unzip::Unpack(temp_.path + "/none.zip", target_).ok);
}

} // namespace
