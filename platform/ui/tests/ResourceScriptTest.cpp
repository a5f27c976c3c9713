#include "ResourceScript.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "testsupport/TempFolder.h"

namespace {

std::string Compiled(const std::string& script, const std::string& folder = ".")
{
    std::string out, error;
    EXPECT_TRUE(rc::Compile(script, "t.rc", folder, "RegisterT", &out, &error)) << error;
    return out;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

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
    EXPECT_TRUE(Has(out, "t.caption = \"Say \\\"hi\\\"\\012\";"));
    EXPECT_TRUE(Has(out, "{\"Button\", \"Login\", IDC_LOGIN, WS_VISIBLE | BS_DEFPUSHBUTTON, 129, -30, 50, 14},"));
    EXPECT_TRUE(Has(out, "t.id = static_cast<WORD>(7);"));
    EXPECT_EQ(out.find("t.caption", out.find("t.id = static_cast<WORD>(7);")), std::string::npos)
        << "no caption unless given";
}

TEST(ResourceScriptTest, MenusNestAndAvisAreEmbedded)
{
    testsupport::TempFolder folder;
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
    EXPECT_TRUE(Has(out, "{\"{0,0}Open\", static_cast<UINT>(100), 0, {}},"));
    EXPECT_TRUE(Has(out, "{\"\", 0, MF_SEPARATOR, {}},"));
    EXPECT_TRUE(Has(out, "{\"More\", 0, MF_POPUP | MF_GRAYED, {"));
    EXPECT_TRUE(Has(out, "{\"Deep\", static_cast<UINT>(ID_DEEP), 0 | MF_CHECKED | MF_DISABLED, {}},"));
    EXPECT_TRUE(Has(out, "const uint8_t kAvi0[] = {\n    82, 73, 0, 255,\n};"));
    EXPECT_TRUE(Has(out, "ui::RegisterAviResource(module, static_cast<WORD>(367), std::vector<uint8_t>(kAvi0, kAvi0 + sizeof kAvi0));"));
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
    };
    for (const Case& c : cases) {
        std::string out, error;
        EXPECT_FALSE(rc::Compile(c.script, "t.rc", ".", "F", &out, &error)) << c.script;
        EXPECT_EQ(error, c.error) << c.script;
    }
}

} // namespace
