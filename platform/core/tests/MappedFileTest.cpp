#include "core/MappedFile.h"
#include "core/PathMapper.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

namespace fs = std::filesystem;

namespace {

class MappedFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(root_ / "Data");
        std::ofstream(root_ / "Data" / "Hello.TXT", std::ios::binary) << "hello world";
        std::ofstream(root_ / "Data" / "empty.txt", std::ios::binary);
        core::SetGameFolder(root_.string());
    }
    void TearDown() override
    {
        core::SetGameFolder("");
    }
    testsupport::TempFolder folder_{"corvane-mf"};
    fs::path root_ = folder_.path;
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

TEST_F(MappedFileTest, RefusalsSayWhy)
{
    const struct {
        const char* path;
        const char* reason;
    } cases[] = {
        {"data", "not a regular file"},
        {"data\\empty.txt", "empty file"},
        {"data\\missing.txt", "No such file or directory"},
        {"", "no file name"},
    };
    for (const auto& c : cases) {
        HvMappedFile f;
        errno = EAGAIN; // a stale value from elsewhere must not become the reason
        EXPECT_EQ(f.Open(c.path, true), nullptr) << c.path;
        EXPECT_EQ(f.GetError(), c.reason) << c.path;
    }
    HvMappedFile f;
    ASSERT_NE(f.Open("data\\hello.txt", true), nullptr);
    EXPECT_EQ(f.GetError(), "");
}

// A FIFO among the data files: opening it must neither wait for a writer nor
// be taken for a file.
TEST_F(MappedFileTest, NamedPipeIsRefusedWithoutBlocking)
{
    const fs::path pipe = root_ / "Data" / "pipe.gun";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    auto opened = std::async(std::launch::async, [] {
        HvMappedFile f;
        const void* view = f.Open("data\\pipe.gun", true);
        return std::make_pair(view, f.GetError());
    });
    if (opened.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // Let the blocked open go, so the test ends.
        const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        opened.wait();
        if (writer >= 0) ::close(writer);
        FAIL() << "opening a named pipe blocked";
    }
    const auto [view, error] = opened.get();
    EXPECT_EQ(view, nullptr);
    EXPECT_EQ(error, "not a regular file");
}

TEST_F(MappedFileTest, SizeLimitAndBothWaysOfReading)
{
    // Either side of the size up to which files are read rather than mapped.
    for (const size_t size : {size_t(HvMappedFile::kReadLimit), size_t(HvMappedFile::kReadLimit) + 1}) {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i) bytes[i] = char('a' + i % 26);
        std::ofstream(root_ / "Data" / "big.dat", std::ios::binary) << bytes;
        HvMappedFile f;
        ASSERT_NE(f.Open("data\\big.dat", true), nullptr) << size;
        ASSERT_EQ(f.GetSize(), size);
        EXPECT_EQ(std::string(static_cast<const char*>(f.GetView()), size), bytes);
        EXPECT_EQ(f.Open("data\\big.dat", true, size - 1), nullptr);
        EXPECT_EQ(f.GetError(), "larger than the limit of " + std::to_string(size - 1) + " bytes (" +
                                    std::to_string(size) + " bytes)");
        EXPECT_NE(f.Open("data\\big.dat", true, size), nullptr);
    }
    // The buffer kept for small files serves the next one; the view follows it.
    HvMappedFile f;
    ASSERT_NE(f.Open("data\\hello.txt", true), nullptr);
    ASSERT_NE(f.Open("data\\hello.txt", true), nullptr);
    std::string word;
    *f.GetStream() >> word;
    EXPECT_EQ(word, "hello");
}

} // namespace

namespace {

// One object reads file after file and keeps its stream: each open gives a
// stream as a new one would be, whatever the last reader left in it.
TEST_F(MappedFileTest, ReusedStreamStartsFreshForEachFile)
{
    std::ofstream(root_ / "Data" / "numbers.txt", std::ios::binary) << "12 ff x";
    HvMappedFile f;
    ASSERT_NE(f.Open("data\\numbers.txt", true), nullptr);
    std::istream* in = f.GetStream();
    int a = 0, b = 0, c = 0;
    *in >> a >> std::hex >> b;
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 0xff);
    in->width(3);
    in->precision(2);
    in->fill('*');
    in->imbue(std::locale::classic());
    *in >> c; // fails on "x"
    EXPECT_TRUE(in->fail());
    in->exceptions(std::ios::badbit);
    ASSERT_NE(f.Open("data\\hello.txt", true), nullptr);
    std::istream* again = f.GetStream();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->good());
    EXPECT_EQ(again->exceptions(), std::ios::goodbit);
    EXPECT_EQ(again->flags(), std::ios::skipws | std::ios::dec);
    EXPECT_EQ(again->width(), 0);
    EXPECT_EQ(again->precision(), 6);
    EXPECT_EQ(again->fill(), ' ');
    EXPECT_TRUE(again->getloc() == std::locale());
    EXPECT_EQ(again->tellg(), 0);
    std::string word;
    *again >> word;
    EXPECT_EQ(word, "hello");
    // Closed: no stream; opened again: one at the first byte.
    f.Close();
    EXPECT_EQ(f.GetStream(), nullptr);
    ASSERT_NE(f.Open("data\\numbers.txt", true), nullptr);
    *f.GetStream() >> word;
    EXPECT_EQ(word, "12");
    // A failed open leaves no stream.
    EXPECT_EQ(f.Open("data\\empty.txt", true), nullptr);
    EXPECT_EQ(f.GetStream(), nullptr);
}

} // namespace
