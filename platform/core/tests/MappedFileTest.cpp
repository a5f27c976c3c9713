#include "core/MappedFile.h"
#include "core/PathMapper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

class MappedFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = fs::temp_directory_path() / ("corvane_mf_" + std::to_string(::getpid()));
        fs::create_directories(root_ / "Data");
        std::ofstream(root_ / "Data" / "Hello.TXT", std::ios::binary) << "hello world";
        std::ofstream(root_ / "Data" / "empty.txt", std::ios::binary);
        core::SetGameFolder(root_.string());
    }
    void TearDown() override
    {
        core::SetGameFolder("");
        fs::remove_all(root_);
    }
    fs::path root_;
};

TEST_F(MappedFileTest, MapsAndStreamsTheWholeFile)
{
    HvMappedFile f("data\\hello.txt");
    ASSERT_NE(f.GetView(), nullptr);
    EXPECT_EQ(f.GetSize(), 11u);
    EXPECT_EQ(std::string(static_cast<const char*>(f.GetView()), 11), "hello world");
    ASSERT_NE(f.GetStream(), nullptr);
    std::string word;
    *f.GetStream() >> word;
    EXPECT_EQ(word, "hello");
    f.ResetStream(); // the next read starts at the first byte again
    *f.GetStream() >> word;
    EXPECT_EQ(word, "hello");
    f.GetStream()->seekg(-5, std::ios::end);
    *f.GetStream() >> word;
    EXPECT_EQ(word, "world");
    char c;
    EXPECT_FALSE(f.GetStream()->get(c)); // end of the view, no read past it
}

TEST_F(MappedFileTest, MissingAndEmptyFilesGiveNothing)
{
    for (const char* path : {"data\\missing.txt", "data\\empty.txt", "data", ""}) {
        HvMappedFile f;
        EXPECT_EQ(f.Open(path, true), nullptr) << path;
        EXPECT_EQ(f.GetStream(), nullptr);
        EXPECT_EQ(f.GetSize(), 0u);
    }
    HvMappedFile f;
    EXPECT_EQ(f.Open(nullptr, true), nullptr);
}

TEST_F(MappedFileTest, OpenWithoutStreamAndClose)
{
    HvMappedFile f;
    ASSERT_NE(f.Open("DATA\\HELLO.TXT", false), nullptr);
    EXPECT_EQ(f.GetStream(), nullptr);
    f.Close();
    EXPECT_EQ(f.GetView(), nullptr);
    EXPECT_EQ(f.GetSize(), 0u);
}

} // namespace
