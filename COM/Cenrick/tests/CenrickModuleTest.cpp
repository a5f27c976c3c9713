#include "Cenrick/CenrickModule.h"

#include <gtest/gtest.h>

#include "testsupport/TempFolder.h"

#include <cstdlib>
#include <fstream>
#include <utility>

#include "Cenrick/CenrickTexts.h"
#include "Cenrick/CoAppInfo.h"
#include "Cenrick/ICoGameConfig.h"
#include "Cenrick/ICoGameFinder.h"
#include "Cenrick/ICoSupportedGames.h"
#include "registry/Registry.h"
#include "testsupport/ModuleEntry.h"

namespace {

class CenrickTest : public ::testing::Test {
protected:
    std::string Default(const std::string& path, const char* name = "")
    {
        HKEY k;
        if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return "(none)";
        char buf[1024];
        DWORD n = sizeof buf;
        LONG r = RegQueryValueExA(k, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &n);
        RegCloseKey(k);
        return r == ERROR_SUCCESS ? std::string(buf) : "(none)";
    }
    testsupport::TempHome temp_{"corvane-cenrick"};
    std::string home_ = temp_.path;
};

TEST_F(CenrickTest, RegistrationAndCreationByProgIdAndClassId)
{
    ASSERT_EQ(testsupport::CallModuleEntry(CORVANE_MODULE_FILE, "DllRegisterServer"), S_OK);
    std::string cls = "CLSID\\{9B4DEE67-3283-4C5B-B204-D94ACA9BE51C}";
    EXPECT_EQ(Default(cls), "CoAppInfo Class");
    EXPECT_EQ(Default(cls + "\\ProgID"), "Cenrick.CoAppInfo.1");
    EXPECT_EQ(Default(cls + "\\VersionIndependentProgID"), "Cenrick.CoAppInfo");
    EXPECT_EQ(Default(cls + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_NE(Default(cls + "\\InprocServer32").find("Cenrick"), std::string::npos);
    EXPECT_EQ(Default("Cenrick.CoAppInfo\\CLSID"), "{9B4DEE67-3283-4C5B-B204-D94ACA9BE51C}");

    CLSID byProgId;
    ASSERT_EQ(CLSIDFromProgID(u"Cenrick.CoAppInfo.1", &byProgId), S_OK);
    EXPECT_TRUE(byProgId == CLSID_CoAppInfo);
    ICoAppInfo* a = nullptr;
    ICoAppInfo* b = nullptr;
    ASSERT_EQ(CoCreateInstance(byProgId, nullptr, CLSCTX_INPROC_SERVER, IID_ICoAppInfo, reinterpret_cast<void**>(&a)), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_CoAppInfo, nullptr, CLSCTX_ALL, IID_ICoAppInfo, reinterpret_cast<void**>(&b)), S_OK);
    EXPECT_EQ(a, b); // one object per process
    BSTR user = com::AllocBstrFromAnsi("Shared");
    a->SetCurrentUser(user);
    SysFreeString(user);
    BSTR back = nullptr;
    b->GetCurrentUser(&back);
    EXPECT_EQ(com::AnsiFromBstr(back), "Shared");
    SysFreeString(back);
    EXPECT_EQ(testsupport::CallModuleEntry(CORVANE_MODULE_FILE, "DllCanUnloadNow"), S_FALSE);
    a->Release();
    b->Release();
    EXPECT_EQ(testsupport::CallModuleEntry(CORVANE_MODULE_FILE, "DllCanUnloadNow"), S_OK);

    // Refusals: aggregation, another interface, a class not served here.
    IClassFactory* factory = nullptr;
    ASSERT_EQ(DllGetClassObject(CLSID_CoAppInfo, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    void* p = nullptr;
    EXPECT_EQ(factory->CreateInstance(reinterpret_cast<IUnknown*>(factory), IID_IUnknown, &p), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &p), E_NOINTERFACE);
    factory->Release();
    EXPECT_EQ(DllGetClassObject(IID_IUnknown, IID_IClassFactory, &p), CLASS_E_CLASSNOTAVAILABLE);

    ASSERT_EQ(DllUnregisterServer(), S_OK);
    EXPECT_EQ(Default(cls), "(none)");
    EXPECT_EQ(Default("Cenrick.CoAppInfo"), "(none)");
    HKEY clsidKey;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ, &clsidKey), ERROR_SUCCESS);
    RegCloseKey(clsidKey);
    EXPECT_EQ(CLSIDFromProgIDA("Cenrick.CoAppInfo", &byProgId), CO_E_CLASSSTRING);
}

TEST_F(CenrickTest, VersionRecord)
{
    EXPECT_EQ(DllGetVersionInfo(nullptr), E_POINTER);
    ModuleVersionInfo* info = nullptr;
    ASSERT_EQ(DllGetVersionInfo(&info), S_OK);
    EXPECT_EQ(info->dwSize, sizeof(ModuleVersionInfo));
    EXPECT_STREQ(info->szFileName, "Cenrick.dll");
    EXPECT_STREQ(info->szInternalName, "Cenrick.dll");
    EXPECT_STREQ(info->szFileVersion, "1.0.0.5");
    EXPECT_STREQ(info->szDescription, "No description");
    EXPECT_EQ(info->dwBuildCounter, 1u);
    EXPECT_EQ(info->pszExtendedInfo, nullptr);
    DllReleaseVersionInfo(info);
}

TEST_F(CenrickTest, ComponentTextsFallBackToEnglish)
{
    std::string folder = home_ + "/";
    std::ofstream(folder + "Cenrick_english.xml")
        << "<languagefile><enumlang><lang code=\"en\">english</lang></enumlang><stringtable>"
           "<section id=\"Finder\"><entry id=\"Title\"><en>Game finder</en></entry></section></stringtable></languagefile>";
    auto reads = [](const char* language) {
        return [language](std::string& out) {
            if (!language) return false;
            out = language;
            return true;
        };
    };
    EXPECT_EQ(cenrick::LoadComponentTexts(folder, reads("german")), "english"); // its file is missing
    EXPECT_EQ(cenrick::ComponentTexts().GetLanguage(), "english");
    EXPECT_EQ(cenrick::ComponentTexts().Lookup("Finder.Title"), "Game finder");
    EXPECT_EQ(cenrick::LoadComponentTexts(folder, reads(nullptr)), "english"); // no configuration
    EXPECT_EQ(cenrick::LoadComponentTexts(folder, reads("..\\..\\x")), "english");
    EXPECT_EQ(cenrick::ComponentTexts().Lookup("Finder.Title"), "Game finder");
    // Without the configuration class registered the real reader fails too.
    std::string language;
    EXPECT_FALSE(cenrick::ReadConfiguredLanguage(language));
    cenrick::LoadComponentTexts(home_ + "/missing/", reads("english"));
    EXPECT_EQ(cenrick::ComponentTexts().Lookup("Finder.Title"), "!!Finder.Title!!()");
    cenrick::ReleaseComponentTexts();
}

} // namespace

namespace {

// The class objects are statics of the library: their release hooks run among
// the static destructors at exit, after whatever the objects made on first use.
[[noreturn]] void MakeEveryClassThenExit()
{
    if (testsupport::CallModuleEntry(CORVANE_MODULE_FILE, "DllRegisterServer") != S_OK) std::_Exit(3);
    const std::pair<const CLSID*, const IID*> classes[] = {
        {&CLSID_CoGameConfig, &IID_ICoGameConfig},
        {&CLSID_CoSupportedGames, &IID_ICoSupportedGames},
        {&CLSID_CoGameFinder, &IID_ICoGameFinder},
    };
    for (const auto& [cls, iid] : classes) {
        IUnknown* object = nullptr;
        if (CoCreateInstance(*cls, nullptr, CLSCTX_INPROC_SERVER, *iid, reinterpret_cast<void**>(&object)) != S_OK)
            std::_Exit(4);
        object->Release();
    }
    std::exit(0);
}

} // namespace

TEST_F(CenrickTest, AProcessThatMadeEveryClassExitsCleanly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(MakeEveryClassThenExit(), ::testing::ExitedWithCode(0), "");
}
