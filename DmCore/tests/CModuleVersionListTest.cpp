/*
 * Checks the text report that CModuleVersionList builds from ready-made records and from modules
 * it loads and asks for theirs. Record and Block are a pair: the one fills a record with fixed
 * values, the other spells out the text those values must give. Report builds the text and hands
 * it back as a plain string, so the tests compare whole reports and a changed order, line end or
 * separator fails them.
 */
#include "DmCore/CModuleVersionList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "registry/Registry.h"
#include "testsupport/TempFolder.h"
#include "CorvaneBuildPaths.h"

namespace {

// Apart from the name, the values here are repeated as literal text in Block, so change the two
// together.
ModuleVersionInfo Record(const char* name)
{
    // The braces zero the record, so pszExtendedInfo stays null unless a test sets it.
    ModuleVersionInfo r{};
    r.dwSize = sizeof r;
    std::strcpy(r.szFileName, name);
    std::strcpy(r.szInternalName, "int");
    std::strcpy(r.szProductName, "prod");
    std::strcpy(r.szComment, "c");
    std::strcpy(r.szDescription, "d");
    std::strcpy(r.szFileVersion, "1.0");
    std::strcpy(r.szProductVersion, "2.0");
    std::strcpy(r.szCompanyName, "co");
    std::strcpy(r.szLegalCopyright, "(c)");
    // Both numbers are non-zero, yet Block has no line for them: a record added directly must not
    // show a build counter.
    r.iValue3 = 5;
    r.dwBuildCounter = 9;
    return r;
}

std::string Block(const char* name)
{
    return std::string("File name : ") + name +
           "\r\nInternal name : int\r\nProduct name : prod\r\nComment : c\r\nFile description : d\r\n"
           "File version : 1.0\r\nProduct version : 2.0\r\nCompany name : co\r\nCopyright : (c)\r\n";
}

std::string Report(CModuleVersionList& list)
{
    // Starting from "old" shows that BuildReport replaces the text instead of appending to it.
    CString text("old");
    EXPECT_EQ(list.BuildReport(text), S_OK);
    return std::string(text.GetString());
}

TEST(CModuleVersionListTest, RecordBlocksEndInABlankLineOrRunIntoTheNextAfterAnExtendedText)
{
    CModuleVersionList list;
    ModuleVersionInfo plain = Record("a.dll");
    ModuleVersionInfo extended = Record("b.dll");
    // An array rather than a literal, because the test writes into it after the record has been
    // added.
    char more[] = "more";
    extended.pszExtendedInfo = more;
    ASSERT_EQ(list.AddVersionRecord(extended), S_OK);
    more[0] = 'X'; // the list holds its own copy
    ASSERT_EQ(list.AddVersionRecord(plain), S_OK);
    // The extended record was added first and comes first, so entries keep their order of adding.
    // Its text gets no line end, hence "more" runs straight into "File name".
    EXPECT_EQ(Report(list), Block("b.dll") + "Extended information : more" + Block("a.dll") + "\r\n\r\n");
}

TEST(CModuleVersionListTest, ModulesAreAskedForTheirRecordWithTheBuildCounterAfterTheDescription)
{
    CModuleVersionList list;
    ASSERT_EQ(list.AddModule(VANTOR_TEST_MODULE, nullptr, nullptr), S_OK);
    ASSERT_EQ(list.AddModule("NoSuchModule.dll", nullptr, nullptr), S_OK) << "named by file: added, reported silently";
    EXPECT_EQ(list.AddModule("", nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(list.AddModule(nullptr, nullptr, nullptr), E_INVALIDARG);
    const std::string report = Report(list);
    EXPECT_EQ(report,
              "File name : TestModule.dll\r\nInternal name : TestModule.dll\r\nProduct name : TestModule.dll\r\n"
              "Comment : No comment\r\nFile description : No description\r\nBuild counter : 77\r\n"
              "File version : 1.2.3.4\r\nProduct version : 0.0.0.0\r\nCompany name : Oberane Inc.\r\n"
              "Copyright : " + std::string(client::kLegalNotice) + "\r\nExtended information : extra");
    EXPECT_EQ(Report(list), report) << "each report loads the modules again";
}

TEST(CModuleVersionListTest, ModulesByProgIdNeedARegisteredExistingServer)
{
    testsupport::TempHome home;
    CModuleVersionList list;
    CLSID unused;
    // The code is taken from a direct look-up and not written down, so the test below holds
    // whatever failure the platform reports.
    const HRESULT lookup = CLSIDFromProgIDA("Vantor.Missing.1", &unused);
    EXPECT_TRUE(FAILED(lookup));
    EXPECT_EQ(list.AddModule("x", "Vantor.Missing.1", nullptr), lookup) << "the look-up's own failure";
    const char* clsidText = "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}";
    CLSID id;
    ASSERT_TRUE(GuidFromString(clsidText, &id));
    // An existing key is opened and its default value overwritten, which lets the test change the
    // server path later on.
    auto reg = [&](const std::string& key, const std::string& value) {
        HKEY k = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
        RegCloseKey(k);
    };
    reg("Vantor.Test.1\\CLSID", clsidText);
    EXPECT_EQ(list.AddModule("t", nullptr, &id), E_FAIL) << "no server key yet";
    reg(std::string("CLSID\\") + clsidText + "\\InprocServer32", "/no/such/file.so");
    EXPECT_EQ(list.AddModule("t", "Vantor.Test.1", nullptr), E_FAIL) << "the server file is gone";
    reg(std::string("CLSID\\") + clsidText + "\\InprocServer32", VANTOR_TEST_MODULE);
    EXPECT_EQ(list.AddModule("t", "Vantor.Test.1", nullptr), S_OK);
    EXPECT_EQ(list.AddModule("t", nullptr, &id), S_OK);
    const std::string report = Report(list);
    size_t blocks = 0;
    for (size_t at = report.find("Build counter : 77"); at != std::string::npos;
         at = report.find("Build counter : 77", at + 1))
        ++blocks;
    EXPECT_EQ(blocks, 2u) << "one block per entry";
}

} // namespace
