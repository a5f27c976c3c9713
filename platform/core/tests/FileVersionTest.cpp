/*
 * Tests reading a version resource from an ELF file and querying it through the Windows version
 * functions. A hand-written tree serves twice: it is linked into this program as a real section,
 * and MakeImage wraps it in a minimal ELF image that tests can write to disk or damage. Block
 * fetches a file's version data by the size-then-read sequence, and Text looks up one string in
 * it. The offsets used in the damage cases depend on the exact layout of the tree and the image.
 */
#include "core/FileVersion.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "testsupport/TempFolder.h"

// A version tree in this test program's own section, as corvane_rc writes one:
// the linker must keep it although nothing names it.
namespace {
// Each node is a 6-byte header (length, value length, type), a zero-terminated UTF-16 key, padding
// to four bytes, then the value. The root's key ends at 6 + 32 = 38, so its value starts at 0x28
// and ends at 0x5C, where the child begins; 0x5C + 0x18 gives the total of 0x74. The "used"
// attribute holds off the compiler and "retain" the linker's removal of unreferenced sections.
alignas(4) __attribute__((used, retain, section("corvane_version"))) const uint8_t kOwnTree[] = {
    // VS_VERSION_INFO: length 0x74, value 52 bytes, binary
    0x74, 0x00, 0x34, 0x00, 0x00, 0x00, 'V', 0, 'S', 0, '_', 0, 'V', 0, 'E', 0, 'R', 0, 'S', 0, 'I', 0, 'O', 0, 'N',
    0, '_', 0, 'I', 0, 'N', 0, 'F', 0, 'O', 0, 0, 0, 0, 0,
    // VS_FIXEDFILEINFO: signature, structure version, file 2.1.0.3, product 4.3.0.9, zeros
    0xBD, 0x04, 0xEF, 0xFE, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x00, 0x00, 0x03, 0x00, 0x04,
    0x00, 0x09, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // child "Note" = "own" (text): 6 + 10 key = 16, value 4 chars = 8: length 24
    0x18, 0x00, 0x04, 0x00, 0x01, 0x00, 'N', 0, 'o', 0, 't', 0, 'e', 0, 0, 0, 'o', 0, 'w', 0, 'n', 0, 0, 0,
};
static_assert(sizeof kOwnTree == 0x74);

std::string OwnPath()
{
    char exe[4096];
    // readlink writes no terminator, so the string is built from the returned count.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    return n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string();
}

// Stores the low 16 bits, low byte first, as the image is little-endian on any host. The wider
// forms build on this one, and the vector must already be large enough.
void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}
void Put64(std::vector<uint8_t>& b, size_t at, uint64_t v)
{
    Put32(b, at, static_cast<uint32_t>(v));
    Put32(b, at + 4, static_cast<uint32_t>(v >> 32));
}

// A small ELF image: header, the names, the tree, then the section table
// (0: null, 1: names, 2: "corvane_version").
struct Image {
    std::vector<uint8_t> bytes;
    size_t namesAt = 0, treeAt = 0, tableAt = 0;
    // Offset of a section header; each entry is 64 bytes in a 64-bit ELF file.
    size_t Section(int i) const { return tableAt + 64 * static_cast<size_t>(i); }
};

// Lays the parts out one after another. With the default name and kOwnTree, the names take 27
// bytes from 64, the tree starts at 92 (91 rounded up to 4), the table at 208, and the image is
// 400 bytes long. The table comes last, so any shorter prefix cuts into it.
Image MakeImage(const uint8_t* tree, size_t treeSize, const char* sectionName = "corvane_version")
{
    Image im;
    // The length of 11 is explicit because the literal contains zeros. It also makes 11 the offset
    // of the section name that follows.
    std::string names = std::string("\0.shstrtab\0", 11) + sectionName + std::string(1, '\0');
    im.namesAt = 64;
    im.treeAt = (im.namesAt + names.size() + 3) & ~size_t{3};
    im.tableAt = (im.treeAt + treeSize + 7) & ~size_t{7};
    im.bytes.assign(im.tableAt + 3 * 64, 0);
    // The literal is split because "E" would otherwise be read as another hex digit of the escape.
    // The bytes after the magic mean 64-bit, little-endian and ELF version 1.
    std::memcpy(im.bytes.data(), "\x7F" "ELF\x02\x01\x01", 7);
    // Header fields in turn: table offset, entry size, entry count and the index of the names
    // section.
    Put64(im.bytes, 0x28, im.tableAt);
    Put16(im.bytes, 0x3A, 64);
    Put16(im.bytes, 0x3C, 3);
    Put16(im.bytes, 0x3E, 1);
    std::memcpy(im.bytes.data() + im.namesAt, names.data(), names.size());
    std::memcpy(im.bytes.data() + im.treeAt, tree, treeSize);
    // Offset 1 in the names is ".shstrtab", and type 3 marks a string table. In both entries the
    // file offset is at +24 and the size at +32.
    Put32(im.bytes, im.Section(1), 1);
    Put32(im.bytes, im.Section(1) + 4, 3);
    Put64(im.bytes, im.Section(1) + 24, im.namesAt);
    Put64(im.bytes, im.Section(1) + 32, names.size());
    // Type 1 is a section with contents in the file.
    Put32(im.bytes, im.Section(2), 11);
    Put32(im.bytes, im.Section(2) + 4, 1);
    Put64(im.bytes, im.Section(2) + 24, im.treeAt);
    Put64(im.bytes, im.Section(2) + 32, treeSize);
    return im;
}

// Returns an empty vector when the file has no version. Otherwise it also checks that a buffer one
// byte short is refused.
std::vector<uint8_t> Block(const std::string& path)
{
    // Starts non-zero so that the check below sees the call clear it.
    DWORD handle = 7;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    EXPECT_EQ(handle, 0u);
    std::vector<uint8_t> block(size);
    if (size == 0) return {};
    EXPECT_FALSE(GetFileVersionInfoA(path.c_str(), 0, size - 1, block.data())) << "a buffer too small";
    EXPECT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, block.data()));
    return block;
}

std::string Text(const std::vector<uint8_t>& block, const char* path)
{
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block.data(), path, &value, &length)) return "<none>";
    return std::string(static_cast<const char*>(value), length ? length - 1 : 0);
}

TEST(FileVersionTest, TheProgramsOwnSectionIsReadFromItsFile)
{
    const std::vector<uint8_t> block = Block(OwnPath());
    // The block is larger than the stored tree: 232 bytes for 116.
    ASSERT_EQ(block.size(), 2 * sizeof kOwnTree);
    // The stored key is "Note", so this also shows that names match without regard to case.
    EXPECT_EQ(Text(block, "\\NOTE"), "own");
    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", &value, &length));
    ASSERT_EQ(length, 52u);
    VS_FIXEDFILEINFO fixed;
    std::memcpy(&fixed, value, sizeof fixed);
    EXPECT_EQ(fixed.dwSignature, VS_FFI_SIGNATURE);
    // The high word is the major number: 2.1 is 0x00020001.
    EXPECT_EQ(fixed.dwFileVersionMS, 0x00020001u);
    EXPECT_EQ(fixed.dwProductVersionLS, 0x00000009u);
}

TEST(FileVersionTest, AFileOnDiskIsReadThroughThePathMapper)
{
    testsupport::TempFolder folder;
    const Image im = MakeImage(kOwnTree, sizeof kOwnTree);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // it is read.
    std::ofstream(folder.path + "/Prog.exe", std::ios::binary)
        .write(reinterpret_cast<const char*>(im.bytes.data()), static_cast<std::streamsize>(im.bytes.size()));
    // The Windows form, in other letter case, reaches the same file.
    const std::vector<uint8_t> block = Block(folder.path + "\\PROG.EXE");
    ASSERT_FALSE(block.empty());
    EXPECT_EQ(Text(block, "\\Note"), "own");
    EXPECT_EQ(GetFileVersionInfoSizeA((folder.path + "/missing.exe").c_str(), nullptr), 0u);
    EXPECT_EQ(GetFileVersionInfoSizeA(folder.path.c_str(), nullptr), 0u) << "a folder";
    EXPECT_EQ(GetFileVersionInfoSizeA("", nullptr), 0u);
    EXPECT_EQ(GetFileVersionInfoSizeA(nullptr, nullptr), 0u);
    char buffer[512];
    // The buffer is ample, so the missing file is the only reason to fail.
    EXPECT_FALSE(GetFileVersionInfoA((folder.path + "/missing.exe").c_str(), 0, sizeof buffer, buffer));
}

TEST(FileVersionTest, DamagedImagesAndTreesGiveNoVersion)
{
    std::vector<uint8_t> tree;
    const Image good = MakeImage(kOwnTree, sizeof kOwnTree);
    // The undamaged image must be accepted first, or the refusals below would prove nothing.
    ASSERT_TRUE(core::ExtractVersionTree(good.bytes.data(), good.bytes.size(), &tree));
    EXPECT_EQ(tree, std::vector<uint8_t>(kOwnTree, kOwnTree + sizeof kOwnTree));

    // Each entry damages its own copy of the good image. Offsets from treeAt address the root and
    // those from treeAt + 0x5C the child: a child length of 0x60 overruns the root, and 9 value
    // characters need 18 bytes where the child has 8.
    struct Case {
        const char* what;
        std::function<void(Image&)> damage;
    } cases[] = {
        {"32-bit image", [](Image& im) { im.bytes[4] = 1; }},
        {"big-endian image", [](Image& im) { im.bytes[5] = 2; }},
        {"no ELF magic", [](Image& im) { im.bytes[1] = 'X'; }},
        {"table past the end", [](Image& im) { Put64(im.bytes, 0x28, im.bytes.size() - 64); }},
        {"short table entries", [](Image& im) { Put16(im.bytes, 0x3A, 40); }},
        {"names index past the table", [](Image& im) { Put16(im.bytes, 0x3E, 3); }},
        {"section past the end", [](Image& im) { Put64(im.bytes, im.Section(2) + 24, im.bytes.size() - 8); }},
        {"section size past the end", [](Image& im) { Put64(im.bytes, im.Section(2) + 32, uint64_t{1} << 62); }},
        {"name past the names", [](Image& im) { Put32(im.bytes, im.Section(2), 0xFFFFFFF0u); }},
        {"section without bits", [](Image& im) { Put32(im.bytes, im.Section(2) + 4, 8); }},
        {"tree longer than its section", [](Image& im) { Put64(im.bytes, im.Section(2) + 32, 0x70); }},
        {"root length below a header", [](Image& im) { Put16(im.bytes, im.treeAt, 4); }},
        {"another root key", [](Image& im) { im.bytes[im.treeAt + 6] = 'W'; }},
        {"child longer than the root", [](Image& im) { Put16(im.bytes, im.treeAt + 0x5C, 0x60); }},
        {"child value past the child", [](Image& im) { Put16(im.bytes, im.treeAt + 0x5C + 2, 9); }},
        {"child type neither text nor binary", [](Image& im) { Put16(im.bytes, im.treeAt + 0x5C + 4, 2); }},
        {"root value past the root", [](Image& im) { Put16(im.bytes, im.treeAt + 2, 0x200); }},
        {"key without terminator", [](Image& im) {
             // 14 is the 6-byte header plus the four letters of "Note", which leaves no room for
             // the terminator. The value length is zeroed so that an overlong value is not the
             // cause of the refusal.
             Put16(im.bytes, im.treeAt + 0x5C, 14);
             Put16(im.bytes, im.treeAt + 0x5C + 2, 0);
         }},
    };
    for (const Case& c : cases) {
        Image im = good;
        c.damage(im);
        tree.clear();
        EXPECT_FALSE(core::ExtractVersionTree(im.bytes.data(), im.bytes.size(), &tree)) << c.what;
    }
    // Every prefix of the image: never a read past it.
    for (size_t n = 0; n < good.bytes.size(); ++n)
        EXPECT_FALSE(core::ExtractVersionTree(good.bytes.data(), n, &tree)) << n;
    // One letter longer than the real name, so a match on the beginning alone would be caught.
    const Image other = MakeImage(kOwnTree, sizeof kOwnTree, "corvane_versions");
    EXPECT_FALSE(core::ExtractVersionTree(other.bytes.data(), other.bytes.size(), &tree)) << "another section";
}

TEST(FileVersionTest, QueriesWalkTheTreeByName)
{
    std::vector<uint8_t> block;
    ASSERT_TRUE(core::BuildVersionBlock(kOwnTree, sizeof kOwnTree, &block));
    // Both outputs start with non-zero values to show that a failed query resets them.
    void* value = reinterpret_cast<void*>(1);
    UINT length = 5;
    EXPECT_FALSE(VerQueryValueA(block.data(), "\\Nothing", &value, &length));
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(length, 0u);
    // "Note" has a value but no children, so the path cannot go deeper.
    EXPECT_FALSE(VerQueryValueA(block.data(), "\\Note\\Deeper", &value, &length));
    EXPECT_FALSE(VerQueryValueA(nullptr, "\\", &value, &length));
    EXPECT_FALSE(VerQueryValueA(block.data(), nullptr, &value, &length));
    EXPECT_TRUE(VerQueryValueA(block.data(), "", &value, &length)) << "the root, as \"\\\"";
    EXPECT_EQ(length, 52u);
    EXPECT_EQ(Text(block, "\\\\Note\\"), "own") << "extra separators are skipped";
    // The root declares 0x74 bytes but only 0x40 are passed.
    EXPECT_FALSE(core::BuildVersionBlock(kOwnTree, 0x40, &block)) << "cut short";
}

} // namespace
