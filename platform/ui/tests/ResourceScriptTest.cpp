/*
 * Runs small resource scripts through rc::Compile and checks the C++ text it writes or the error
 * it reports. Scripts are passed as strings, while the AVI, icon and cursor files they name are
 * first written to a temporary folder, because the compiler reads them during the call. Generated
 * text is checked by searching for fragments, so the order of the fragments is left open. Version
 * data goes further: its bytes are picked out of the text, built into a block and queried through
 * VerQueryValueA. Scripts with mistakes must fail with an exact message that names the script and
 * the line.
 */
#include "ResourceScript.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>
#include <string>

#include "core/FileVersion.h"
#include "testsupport/TempFolder.h"

namespace {

// A failed compile is recorded with its message but does not stop the test, so the caller's own
// checks still run on whatever text came back. The default folder serves scripts that name no data
// files.
std::string Compiled(const std::string& script, const std::string& folder = ".")
{
    std::string out, error;
    EXPECT_TRUE(rc::Compile(script, "t.rc", folder, "RegisterT", &out, &error)) << error;
    return out;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Ids and styles are expected back as the words of the script, not as numbers, so the generated
// code has to carry the script's include along for them to resolve.
TEST(ResourceScriptTest, DialogsBecomeTemplateTables)
{
    const std::string out = Compiled(R"(#include "a/Ids.h"
// a comment
IDD_X DIALOGEX 1, 2, 186, 129 /* inline */
STYLE WS_POPUP | DS_SETFONT | 0x40
EXSTYLE WS_EX_TOOLWINDOW
CAPTION "Say ""hi""\n"
FONT 8, "MS Sans Serif", 400, 0, 1
{
    CONTROL "Login", IDC_LOGIN, "Button", WS_VISIBLE | BS_DEFPUSHBUTTON, 129, -30, 50, 14
}
7 DIALOG 0, 0, 10, 10
BEGIN
END
)");
    EXPECT_TRUE(Has(out, "#include \"a/Ids.h\"\n"));
    EXPECT_TRUE(Has(out, "void RegisterT(HINSTANCE module)"));
    EXPECT_TRUE(Has(out, "t.id = static_cast<WORD>(IDD_X);"));
    EXPECT_TRUE(Has(out, "t.style = WS_POPUP | DS_SETFONT | 0x40;"));
    EXPECT_TRUE(Has(out, "t.exStyle = WS_EX_TOOLWINDOW;"));
    EXPECT_TRUE(Has(out, "t.x = 1;"));
    EXPECT_TRUE(Has(out, "t.cy = 129;"));
    // A doubled quote in the script stands for one quote, and \n comes out as the octal escape
    // \012. An octal escape in C++ takes at most three digits, so the text after it cannot be
    // drawn into it.
    EXPECT_TRUE(Has(out, "t.caption = \"Say \\\"hi\\\"\\012\";"));
    // The row puts the window class before the text, the reverse of the CONTROL statement, and the
    // negative y has to survive as -30.
    EXPECT_TRUE(Has(out, "{\"Button\", \"Login\", IDC_LOGIN, WS_VISIBLE | BS_DEFPUSHBUTTON, 129, -30, 50, 14},"));
    EXPECT_TRUE(Has(out, "t.id = static_cast<WORD>(7);"));
    // The search starts at the second dialog's id, because the first dialog does have a caption
    // and would match. The check above shows that this starting point exists.
    EXPECT_EQ(out.find("t.caption", out.find("t.id = static_cast<WORD>(7);")), std::string::npos)
        << "no caption unless given";
}

TEST(ResourceScriptTest, MenusNestAndAvisAreEmbedded)
{
    testsupport::TempFolder folder;
    // The explicit length of 4 keeps the zero and the byte after it, which a plain C string would
    // lose. The stream is a temporary, so the file is flushed and closed at the end of this
    // statement, before the compile reads it.
    std::ofstream(folder.path + "/clip.avi", std::ios::binary) << std::string("RI\0\xFF", 4);
    const std::string out = Compiled(R"(299 MENU
BEGIN
    POPUP "Tray"
    BEGIN
        MENUITEM "{0,0}Open", 100
        MENUITEM SEPARATOR
        POPUP "More", GRAYED
        BEGIN
            MENUITEM "Deep", ID_DEEP, CHECKED, INACTIVE
        END
    END
END
367 AVI "clip.avi"
)",
                                     folder.path);
    EXPECT_TRUE(Has(out, "m.id = static_cast<WORD>(299);"));
    EXPECT_TRUE(Has(out, "{\"Tray\", 0, MF_POPUP, {"));
    // Braces and commas inside an item's text are plain characters here and must not be taken for
    // list syntax. An item without children ends in an empty list, while a popup leaves its list
    // open for the nested rows.
    EXPECT_TRUE(Has(out, "{\"{0,0}Open\", static_cast<UINT>(100), 0, {}},"));
    EXPECT_TRUE(Has(out, "{\"\", 0, MF_SEPARATOR, {}},"));
    EXPECT_TRUE(Has(out, "{\"More\", 0, MF_POPUP | MF_GRAYED, {"));
    // Options are joined to the item's flags with |: a plain item starts from 0, and CHECKED and
    // INACTIVE add MF_CHECKED and MF_DISABLED. The GRAYED popup above starts from MF_POPUP
    // instead.
    EXPECT_TRUE(Has(out, "{\"Deep\", static_cast<UINT>(ID_DEEP), 0 | MF_CHECKED | MF_DISABLED, {}},"));
    // The array is numbered by a count from zero, not by the resource id 367, and the file's bytes
    // are written in decimal.
    EXPECT_TRUE(Has(out, "const uint8_t kAvi0[] = {\n    82, 73, 0, 255,\n};"));
    EXPECT_TRUE(Has(out, "ui::RegisterAviResource(module, static_cast<WORD>(367), std::vector<uint8_t>(kAvi0, kAvi0 + sizeof kAvi0));"));
}

// The bytes of the version tree the output places in its section.
std::vector<uint8_t> VersionBytes(const std::string& out)
{
    std::vector<uint8_t> bytes;
    // The section name is part of the search, so an array of the same name placed elsewhere does
    // not match. If nothing matches, the empty result trips the test's assertion that the tree is
    // not empty.
    const size_t at = out.find("section(\"corvane_version\"))) const uint8_t kVersionInfo[] = {");
    if (at == std::string::npos) return bytes;
    const char* p = out.c_str() + out.find('{', at) + 1;
    while (*p && *p != '}') {
        char* end = nullptr;
        const unsigned long v = std::strtoul(p, &end, 10);
        // strtoul leaves end at p when no number starts there, as at a comma, and stepping on by
        // one keeps the loop from standing still. In "82, 73" it reads 82, the comma is stepped
        // over, and the next call skips the space itself and reads 73.
        if (end == p) {
            ++p;
            continue;
        }
        bytes.push_back(static_cast<uint8_t>(v));
        p = end;
    }
    return bytes;
}

TEST(ResourceScriptTest, VersionInfoBecomesTheTreeTheVersionQueryReads)
{
    const std::string out = Compiled(R"(1 VERSIONINFO
 FILEVERSION 1,0,0,7
 PRODUCTVERSION 4,3,0,9
 FILEFLAGSMASK 0x3fL
 FILEFLAGS 0x1 | 0x2
 FILEOS 0x40004L
 FILETYPE 0x1L
 FILESUBTYPE 0x0L
BEGIN
    BLOCK "StringFileInfo"
    BEGIN
        BLOCK "040904b0"
        BEGIN
            VALUE "CompanyName", "Oberane Inc.\0"
            VALUE "ProductVersion", "4, 3, 0, 9"
            VALUE "LegalCopyright", ")" "\251 2002 \200" R"("
            VALUE "Comments", ""
        END
    END
    BLOCK "VarFileInfo"
    BEGIN
        VALUE "Translation", 0x409, 1200, 0x10002L
    END
END
)");
    std::vector<uint8_t> tree = VersionBytes(out);
    ASSERT_FALSE(tree.empty());
    EXPECT_TRUE(Has(out, "alignas(4)"));
    std::vector<uint8_t> block;
    // The tree is not queried directly but through the block made from it. VerQueryValueA hands
    // out pointers into that block, so it must stay alive and unchanged until the last check.
    ASSERT_TRUE(core::BuildVersionBlock(tree.data(), tree.size(), &block));

    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", &value, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    VS_FIXEDFILEINFO fixed;
    // Copying into a local structure means the fields can be read whatever the alignment of the
    // returned pointer.
    std::memcpy(&fixed, value, sizeof fixed);
    EXPECT_EQ(fixed.dwSignature, VS_FFI_SIGNATURE);
    EXPECT_EQ(fixed.dwStrucVersion, VS_FFI_STRUCVERSION);
    // Version parts are packed in pairs with the first in the high 16 bits: 1,0 gives 0x00010000
    // and 0,7 gives 0x00000007.
    EXPECT_EQ(fixed.dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed.dwFileVersionLS, 0x00000007u);
    EXPECT_EQ(fixed.dwProductVersionMS, 0x00040003u);
    EXPECT_EQ(fixed.dwProductVersionLS, 0x00000009u);
    EXPECT_EQ(fixed.dwFileFlagsMask, 0x3Fu);
    // The script says 0x1 | 0x2, and since the tree holds bytes, the script compiler has to work
    // out the 3 itself. Dialog styles, in contrast, are passed on as text.
    EXPECT_EQ(fixed.dwFileFlags, 3u);
    EXPECT_EQ(fixed.dwFileOS, 0x40004u);
    EXPECT_EQ(fixed.dwFileType, 1u);

    struct Text {
        const char* path;
        const char* text;
    } texts[] = {
        {"\\StringFileInfo\\040904B0\\ProductVersion", "4, 3, 0, 9"}, // names match in any case
        {"\\StringFileInfo\\040904b0\\CompanyName", "Oberane Inc."}, // one terminator, not two
        {"StringFileInfo\\040904B0\\LegalCopyright", "\251 2002 \200"}, // Windows-1252 both ways
    };
    // The reported length includes the terminator: "4, 3, 0, 9" has 10 characters and gives 11.
    // The path without a leading backslash must be found as well.
    for (const Text& t : texts) {
        ASSERT_TRUE(VerQueryValueA(block.data(), t.path, &value, &length)) << t.path;
        EXPECT_STREQ(static_cast<const char*>(value), t.text) << t.path;
        EXPECT_EQ(length, std::strlen(t.text) + 1) << t.path;
    }
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length));
    ASSERT_EQ(length, 8u);
    const auto* words = static_cast<const uint8_t*>(value);
    // A plain number takes 16 bits and one with an L takes 32, low byte first: 0x409 gives 09 04,
    // 1200 is 0x04B0 and gives B0 04, and 0x10002L gives 02 00 01 00, together 8 bytes.
    EXPECT_EQ(std::vector<uint8_t>(words, words + 8), (std::vector<uint8_t>{0x09, 0x04, 0xB0, 0x04, 0x02, 0, 1, 0}));
    // An absent value, an absent language table, a step below a value and a block with no value of
    // its own must each make the query fail.
    for (const char* missing : {"\\StringFileInfo\\040904B0\\FileVersion", "\\StringFileInfo\\04070000\\ProductVersion",
                                "\\StringFileInfo\\040904B0\\ProductVersion\\More", "\\StringFileInfo"})
        EXPECT_FALSE(VerQueryValueA(block.data(), missing, &value, &length)) << missing;
    // An empty text is only its terminator.
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904B0\\Comments", &value, &length));
    EXPECT_STREQ(static_cast<const char*>(value), "");
}

TEST(ResourceScriptTest, StringTablesRegisterTheirTexts)
{
    // One entry has a comma between id and text and the other has none; both forms are accepted.
    const std::string out = Compiled("STRINGTABLE\nBEGIN\n    IDS_A, \"Update\\tstarting...\"\n    120 \"Say \"\"hi\"\"\"\nEND\n");
    EXPECT_TRUE(Has(out, "ui::RegisterStringResource(module, static_cast<UINT>(IDS_A), \"Update\\011starting...\");"))
        << out;
    EXPECT_TRUE(Has(out, "ui::RegisterStringResource(module, static_cast<UINT>(120), \"Say \\\"hi\\\"\");")) << out;
    EXPECT_TRUE(Has(out, "#include \"ui/Strings.h\""));
}

// A one-picture icon file: BGRA (32 bits) or BGR (24 bits) rows from the
// bottom, then the AND mask (a set bit is transparent).
std::string IconFile(int width, int height, int bits, const std::vector<uint32_t>& argbTopDown,
                     const std::vector<uint8_t>& maskRowsBottomUp)
{
    // Numbers in icon files are stored low byte first. Building them byte by byte gives the same
    // file whatever the byte order of the machine running the test.
    auto put16 = [](std::string& s, uint32_t v) { s += char(v & 0xFF), s += char((v >> 8) & 0xFF); };
    auto put32 = [&](std::string& s, uint32_t v) { put16(s, v & 0xFFFF), put16(s, v >> 16); };
    std::string image;
    // The bitmap header gives twice the picture's height, because it counts the colour rows and
    // the mask rows together.
    put32(image, 40), put32(image, uint32_t(width)), put32(image, uint32_t(height * 2));
    put16(image, 1), put16(image, uint32_t(bits));
    // The fields so far take 16 bytes, and six zero words fill the header up to the 40 it
    // declares. The first of them is the compression field, where 0 means uncompressed.
    for (int k = 0; k < 6; ++k) put32(image, 0);
    // Rows are padded to whole 32-bit words: 2 pixels of 24 bits are 48 bits, (48 + 31) / 32 is 2
    // words, so 6 bytes of colour take 8.
    const size_t row = ((size_t(width) * size_t(bits) + 31) / 32) * 4;
    for (int y = height - 1; y >= 0; --y) {
        std::string line;
        for (int x = 0; x < width; ++x) {
            const uint32_t w = argbTopDown[size_t(y * width + x)];
            line += char(w & 0xFF), line += char((w >> 8) & 0xFF), line += char((w >> 16) & 0xFF);
            if (bits == 32) line += char(w >> 24);
        }
        line.resize(row, '\0');
        image += line;
    }
    // Each mask row is one byte and three of padding, which is enough for pictures up to 8 pixels
    // wide. The caller must pass one entry for each row.
    for (uint8_t m : maskRowsBottomUp) image += char(m), image += std::string(3, '\0');
    std::string file;
    put16(file, 0), put16(file, 1), put16(file, 1);
    file += char(width), file += char(height), file += '\0', file += '\0';
    // The picture starts at byte 22, after the 6-byte file header and a single 16-byte directory
    // entry.
    put16(file, 1), put16(file, uint32_t(bits)), put32(file, uint32_t(image.size())), put32(file, 22);
    return file + image;
}

TEST(ResourceScriptTest, IconsBecomeWordsFromTheTopRow)
{
    testsupport::TempFolder folder;
    std::filesystem::create_directories(folder.path + "/icons");
    // 32 bits: the alpha is the file's own.
    std::ofstream(folder.path + "/icons/a.ico", std::ios::binary)
        << IconFile(2, 2, 32, {0xFF112233, 0x00000000, 0x80445566, 0xFFFFFFFF}, {0, 0});
    // 24 bits: the AND mask's set bit (the left pixel of the top row) is transparent.
    std::ofstream(folder.path + "/b.ico", std::ios::binary)
        << IconFile(2, 2, 24, {0x00AABBCC, 0x00010203, 0x00040506, 0x00070809}, {0x00, 0x80});
    const std::string out = Compiled("3010 ICON \"icons/a.ico\"\n3011 ICON \"b.ico\"\n", folder.path);
    EXPECT_TRUE(Has(out, "const uint32_t kIcon0[] = {\n    0xFF112233, 0x00000000, 0x80445566, 0xFFFFFFFF,\n};"))
        << out;
    // The mask's second entry is the top row, and the high bit of 0x80 is its left pixel. So
    // 0x00AABBCC keeps alpha 0, while the other three pixels gain alpha 0xFF, which a 24-bit file
    // cannot store.
    EXPECT_TRUE(Has(out, "const uint32_t kIcon1[] = {\n    0x00AABBCC, 0xFF010203, 0xFF040506, 0xFF070809,\n};"))
        << out;
    EXPECT_TRUE(Has(out, "win::RegisterIconResource(module, static_cast<WORD>(3010), 2, 2, std::vector<uint32_t>("
                         "kIcon0, kIcon0 + sizeof kIcon0 / sizeof kIcon0[0]));"));
    EXPECT_TRUE(Has(out, "#include \"win/WindowClass.h\""));

    // What is not a usable icon fails the script with the file's name.
    std::string eight = IconFile(2, 2, 32, {0, 0, 0, 0}, {0, 0});
    // Past the 22 bytes before the picture, the bit count lies at offset 14 of the bitmap header.
    eight[22 + 14] = 8; // an 8-bit picture
    std::ofstream(folder.path + "/eight.ico", std::ios::binary) << eight;
    std::ofstream(folder.path + "/text.ico", std::ios::binary) << "not an icon";
    // The whole file would be 22 + 40 + 16 + 8 = 86 bytes. Cut to 60 it ends inside the bitmap
    // header, while its directory entry still claims 64 bytes of picture.
    std::ofstream(folder.path + "/short.ico", std::ios::binary) << IconFile(2, 2, 32, {0, 0, 0, 0}, {0, 0}).substr(0, 60);
    // The file ../x.ico is not written by this test, yet the expected message is about its place,
    // so the path has to be judged before the file is read.
    const std::pair<const char*, const char*> bad[] = {
        {"1 ICON \"eight.ico\"\n", "t.rc:1: eight.ico: only uncompressed 24- and 32-bit pictures up to 256 pixels"},
        {"1 ICON \"text.ico\"\n", "t.rc:1: text.ico: not an icon file"},
        {"1 ICON \"short.ico\"\n", "t.rc:1: short.ico: the picture is not a bitmap within the file"},
        {"1 ICON \"../x.ico\"\n", "t.rc:1: the icon file must lie beside the script: ../x.ico"},
    };
    for (const auto& [script, why] : bad) {
        std::string text, error;
        EXPECT_FALSE(rc::Compile(script, "t.rc", folder.path, "F", &text, &error)) << script;
        EXPECT_EQ(error, why);
    }
}

// A cursor file is an icon file of type 2 whose directory entry holds the
// hot spot where an icon's has its planes and bit count.
TEST(ResourceScriptTest, CursorsKeepTheirHotSpot)
{
    testsupport::TempFolder folder;
    std::string cursor = IconFile(2, 2, 32, {0xFF000000, 0x00000000, 0xFFFFFFFF, 0x80102030}, {0, 0});
    cursor[2] = 2;                     // type: cursor
    // The directory entry starts at byte 6 and the hot spot at byte 4 within it. IconFile left
    // planes 1 and bit count 32 there, so without clearing the second pair the hot spot's y would
    // be 32.
    cursor[6 + 4] = 1, cursor[6 + 5] = 0; // hot spot x
    cursor[6 + 6] = 0, cursor[6 + 7] = 0; // hot spot y
    std::ofstream(folder.path + "/split.cur", std::ios::binary) << cursor;
    std::string text, error;
    EXPECT_FALSE(rc::Compile("7 ICON \"split.cur\"\n", "t.rc", folder.path, "F", &text, &error));
    EXPECT_EQ(error, "t.rc:1: split.cur: not an icon file");
    const std::string made = Compiled("30980 CURSOR \"split.cur\"\n", folder.path);
    EXPECT_TRUE(Has(made, "const uint32_t kCursor0[] = {\n    0xFF000000, 0x00000000, 0xFFFFFFFF, 0x80102030,\n};"))
        << made;
    EXPECT_TRUE(Has(made, "win::RegisterCursorResource(module, static_cast<WORD>(30980), 2, 2, POINT{1, 0}, "
                          "std::vector<uint32_t>(kCursor0, kCursor0 + sizeof kCursor0 / sizeof kCursor0[0]));"))
        << made;

    std::ofstream(folder.path + "/icon.ico", std::ios::binary) << IconFile(2, 2, 32, {0, 0, 0, 0}, {0, 0});
    const std::pair<const char*, const char*> bad[] = {
        {"1 CURSOR \"icon.ico\"\n", "t.rc:1: icon.ico: not a cursor file"},
        {"1 CURSOR \"/etc/x.cur\"\n", "t.rc:1: the cursor file must lie beside the script: /etc/x.cur"},
        {"1 CURSOR 5\n", "t.rc:1: expected the cursor file's name"},
    };
    // The strings text and error are shared with the calls above, so each failure has to replace
    // the old message, not add to it.
    for (const auto& [script, why] : bad) {
        EXPECT_FALSE(rc::Compile(script, "t.rc", folder.path, "F", &text, &error)) << script;
        EXPECT_EQ(error, why);
    }
}

TEST(ResourceScriptTest, MistakesFailTheScriptWithTheirLine)
{
    struct Case {
        const char* script;
        const char* error;
    } cases[] = {
        {"1 DIALOG 0, 0, 1, 1\nBEGIN\n", "t.rc:3: expected CONTROL or END"},
        {"1 DIALOG 0, 0, 1\nBEGIN\nEND\n", "t.rc:2: expected a comma"},
        {"1 DIALOG 0, 0, 1, 1\nCAPTION \"open\nBEGIN\nEND\n", "t.rc:2: unterminated string"},
        {"1 DIALOG 0, 0, 1, 1\nBEGIN\n  LTEXT \"a\", 2, 0, 0, 1, 1\nEND\n", "t.rc:3: unknown dialog statement LTEXT"},
        {"1 DIALOG 0, 0, 1x, 1\n", "t.rc:1: bad number 1x"},
        {"1 BITMAP \"a.bmp\"\n", "t.rc:1: unknown resource type BITMAP"},
        {"\n\n1 AVI \"missing.avi\"\n", "t.rc:3: cannot read missing.avi"},
        {"1 AVI \"../outside.avi\"\n", "t.rc:1: the AVI file must lie beside the script: ../outside.avi"},
        {"#define X 1\n", "t.rc:1: unknown directive #define X 1"},
        {"1 MENU\nBEGIN\n MENUITEM \"a\", 2, BOLD\nEND\n", "t.rc:3: unknown item option BOLD"},
        {"/* never closed\n1 MENU\n", "t.rc:1: unterminated comment"},
        {"1 DIALOG 0, 0, 1, 1\nSTYLE WS_POPUP |\nBEGIN\nEND\n", "t.rc:3: expected an id"},
        {"1 DIALOG 0, 0, 1, 1 @\n", "t.rc:1: unexpected character '@'"},
        {"1 VERSIONINFO\nFILEVERSION 1,2,3\nBEGIN\nEND\n", "t.rc:3: expected a comma"},
        {"1 VERSIONINFO\nFILEVERSION 1,2,3,65536\nBEGIN\nEND\n", "t.rc:2: a version number is 0 to 65535"},
        {"1 VERSIONINFO\nFILEOS VOS_NT\nBEGIN\nEND\n", "t.rc:2: expected a number"},
        {"1 VERSIONINFO\nFILEDATE 1\nBEGIN\nEND\n", "t.rc:2: unknown version option FILEDATE"},
        {"1 VERSIONINFO\nBEGIN\n VALUE \"T\", 70000\nEND\n", "t.rc:3: a 16-bit value is 0 to 65535 (32 bits: add L)"},
        {"1 VERSIONINFO\nBEGIN\n STRING \"T\"\nEND\n", "t.rc:3: unknown version statement STRING"},
        {"1 VERSIONINFO\nBEGIN\nEND\n2 VERSIONINFO\nBEGIN\nEND\n", "t.rc:4: a second VERSIONINFO"},
        {"1 VERSIONINFO\nBEGIN\n BLOCK \"A\"\n BEGIN\n", "t.rc:5: expected BLOCK, VALUE or END"},
        {"STRINGTABLE\nBEGIN\n 1, 2\nEND\n", "t.rc:3: expected the string's text"},
        {"STRINGTABLE\n 1 \"a\"\n", "t.rc:2: expected BEGIN"},
        {"STRINGTABLE\nBEGIN\n 1 \"a\"\n", "t.rc:4: expected an id"},
    };
    for (const Case& c : cases) {
        std::string out, error;
        EXPECT_FALSE(rc::Compile(c.script, "t.rc", ".", "F", &out, &error)) << c.script;
        EXPECT_EQ(error, c.error) << c.script;
    }
}

} // namespace
