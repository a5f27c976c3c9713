// The plug-in module: start-up in a folder built by each case, the
// registration keys, the version record and the one plug-in object.
#include <optional>

#include "FriendsPlugin/CoFriendsPlugin.h"
#include "FriendsPlugin/FriendsIds.h"
#include "FriendsPlugin/FriendsModule.h"
#include "FriendsTestSupport.h"
#include "DmCore/IPluginLink.h"
#include "Hearthen/IHost.h"
#include "Limner/Limner.h"
#include "com/ComServer.h"
#include "registry/Registry.h"
#include "ui/Strings.h"

namespace {

using friendstest::Bstr;

// Builds the smallest language file these tests need: one language and one string,
// General.AppName. The code serves both as an attribute value and as the element name around the
// text, so it must be a valid XML name. Nothing is escaped, so an argument holding & or < would
// make the file unreadable.
std::string LanguageFile(const char* code, const char* name, const char* appName)
{
    return std::string("<?xml version=\"1.0\"?><languagefile><enumlang><lang code=\"") + code + "\">" + name +
           "</lang></enumlang><stringtable><section id=\"General\"><entry id=\"AppName\"><" + code + ">" + appName +
           "</" + code + "></entry></section></stringtable></languagefile>";
}

// Puts the stored language into the state a case starts from. No value means the key is deleted,
// which differs from storing an empty string. The delete's result is not checked because the key
// may already be absent. A failed ASSERT here leaves only this helper, and the calling test goes
// on.
void SetPreference(ICoExtendedConfig* config, const std::optional<std::string>& language)
{
    Bstr section("Preferences"), key("language");
    if (language) {
        Bstr value(*language);
        ASSERT_EQ(config->SetConfigString(section.b, key.b, value.b), S_OK);
    } else {
        config->DeleteConfigKey(section.b, key.b);
    }
}

// Reads the choice back as nullopt when the read fails, so "nothing stored" and "stored but empty"
// stay apart in the comparison with storedAfter. The BSTR belongs to the caller and is freed here;
// SysFreeString accepts null.
std::optional<std::string> Preference(ICoExtendedConfig* config)
{
    Bstr section("Preferences"), key("language");
    BSTR value = nullptr;
    if (FAILED(config->GetConfigString(section.b, key.b, &value))) return std::nullopt;
    std::string s = value ? com::AnsiFromBstr(value) : std::string();
    SysFreeString(value);
    return s;
}

struct StartCase {
    const char* name;
    std::optional<std::string> stored;
    bool english, german; // files present
    bool loads;
    // Must be "" and not null when no alert is expected, because the test dereferences the pointer
    // to decide which check to make.
    const char* alert; // "" none
    std::optional<std::string> storedAfter;
    const char* appName; // the looked-up text after a load
};

class StartUpTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartUpTest, ChoosesTheLanguageFileAndStoresTheChoice)
{
    const StartCase& c = GetParam();
    friendstest::Config cfg;
    testsupport::TempFolder folder("cordeline-start");
    const std::string dir = folder.path + "/";
    if (c.english) friendstest::WriteAll(dir + "friends_english.xml", LanguageFile("en", "English", "Friends List"));
    if (c.german) friendstest::WriteAll(dir + "friends_german.xml", LanguageFile("de", "Deutsch", "Freundesliste"));
    SetPreference(cfg.config, c.stored);

    std::vector<std::string> alerts;
    // The hook is in place before InitInstance because the alerts are raised during the start. It
    // holds a reference to the local vector, so it is taken out again right after the call.
    cordeline::SetAlertHook([&](const std::string& text) { alerts.push_back(text); });
    const bool loaded = cordeline::InitInstance(dir);
    cordeline::SetAlertHook({});

    EXPECT_EQ(loaded, c.loads);
    if (*c.alert) EXPECT_EQ(alerts, std::vector<std::string>{c.alert});
    else EXPECT_TRUE(alerts.empty());
    // Read after failed starts too: the row with "ENGLISH" and no file must still hold "ENGLISH",
    // so a failed start does not rewrite the choice.
    EXPECT_EQ(Preference(cfg.config), c.storedAfter);
    // Only a successful start is paired with ExitInstance, and the text is looked up before it,
    // while the module is still set up.
    if (loaded) {
        EXPECT_STREQ(GetTranslator(cordeline::ResourceModule())->Lookup("General.AppName").GetString(), c.appName);
        cordeline::ExitInstance();
    }
}

// Row two, traced: "german" is stored but only the English file exists, so the module loads
// "Friends List" and the stored value becomes "english". In the last row the German file does
// exist, so ending in English shows that the name itself was refused, not that a file was missing.
const StartCase kStartCases[] = {
    {"LanguageAbsent", std::nullopt, true, false, true, "", "english", "Friends List"},
    {"AnotherLanguageMissing", "german", true, false, true, "", "english", "Friends List"},
    {"AnotherLanguagePresent", "german", true, true, true, "", "german", "Freundesliste"},
    {"EnglishInCapitalsMissing", "ENGLISH", false, false, false, "No valid string table was found!", "ENGLISH", ""},
    {"NoFileAtAll", std::nullopt, false, false, false, "No valid string table was found!", std::nullopt, ""},
    // A name that is not plain never becomes part of a file name.
    {"PathInTheName", "../german", true, true, true, "", "english", "Friends List"},
};
// GoogleTest takes only letters, digits and underscores in these names and needs them to be
// unique, so the name field of a new row must follow that.
INSTANTIATE_TEST_SUITE_P(Cases, StartUpTest, ::testing::ValuesIn(kStartCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StartUp, WithoutTheConfigurationComponentTheModuleDoesNotLoad)
{
    friendstest::Config cfg;
    testsupport::TempFolder folder("cordeline-start");
    // The language file is present, which leaves the missing configuration class as the one reason
    // for the start to fail.
    friendstest::WriteAll(folder.path + "/friends_english.xml", LanguageFile("en", "English", "Friends List"));
    const std::string key = "CLSID\\" + GuidToString(CLSID_CoExtendedConfig);
    ASSERT_TRUE(com::DeleteKeyTree(HKEY_CLASSES_ROOT, key));
    std::vector<std::string> alerts;
    cordeline::SetAlertHook([&](const std::string& text) { alerts.push_back(text); });
    const bool loaded = cordeline::InitInstance(folder.path + "/");
    cordeline::SetAlertHook({});
    // Puts the deleted class registration back before the checks, so that tests running later in
    // the same process find it again.
    friendstest::RegisterServer(CORDELINE_CENRICK);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(alerts, std::vector<std::string>{"Extended configuration initialization failed in friends plugin!"});
}

TEST(StartUp, OnlyPlainNamesAreLanguages)
{
    // Letters, digits, hyphen and underscore pass. The refused names each show one cause: nothing
    // at all, a slash, a backslash, a space, a dot, a percent sign.
    const std::pair<const char*, bool> cases[] = {{"english", true}, {"pt-BR", true}, {"lang_2", true},
                                                  {"", false},       {"../x", false},  {"a\\b", false},
                                                  {"a b", false},    {"fr.xml", false}, {"d%41", false}};
    for (const auto& [name, plain] : cases) EXPECT_EQ(cordeline::IsPlainLanguage(name), plain) << name;
}

// Reads one text value below HKEY_CLASSES_ROOT; a null name means the key's default value. The two
// markers tell a missing key from a key without that value, so comparing with "<no key>" asks only
// whether the key exists.
std::string ClassesValue(const std::string& path, const char* name = nullptr)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "<no key>";
    // The zeroed buffer supplies the end of the string, which the registry does not promise. A
    // value longer than 512 bytes fails the read and comes back as "<no value>".
    char value[512] = {};
    DWORD size = sizeof value, type = 0;
    const LONG read = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    return read == ERROR_SUCCESS ? std::string(value) : "<no value>";
}

TEST(Registration, WritesTheClassKeysTheCategoriesAndTheTypeLibrary)
{
    friendstest::Config cfg;
    // The path is only written to the registry and read back below; no library needs to exist
    // there.
    ASSERT_EQ(cordeline::RegisterServer("/plugins/libCordeline.so"), S_OK);
    const std::string clsid = "CLSID\\{3FB50047-738F-11D4-A39E-0001023B4289}";
    const std::pair<std::string, std::string> keys[] = {
        {"Cordeline.CoFriendsPlugin.1", "Friends List"},
        {"Cordeline.CoFriendsPlugin.1\\CLSID", "{3FB50047-738F-11D4-A39E-0001023B4289}"},
        {"Cordeline.CoFriendsPlugin", "Friends List"},
        {"Cordeline.CoFriendsPlugin\\CLSID", "{3FB50047-738F-11D4-A39E-0001023B4289}"},
        {"Cordeline.CoFriendsPlugin\\CurVer", "Cordeline.CoFriendsPlugin.1"},
        {clsid, "Friends list plugin"},
        {clsid + "\\ProgID", "Cordeline.CoFriendsPlugin.1"},
        {clsid + "\\VersionIndependentProgID", "Cordeline.CoFriendsPlugin"},
        {clsid + "\\InprocServer32", "/plugins/libCordeline.so"},
        {clsid + "\\TypeLib", "{3FB50037-738F-11D4-A39E-0001023B4289}"},
    };
    for (const auto& [path, value] : keys) EXPECT_EQ(ClassesValue(path), value) << path;
    // ThreadingModel is a named value on the same key whose default value holds the server's path,
    // hence the second argument.
    EXPECT_EQ(ClassesValue(clsid + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(ClassesValue("Component Categories\\{AD9E7004-F137-4210-A9EA-6A172CB497D3}", "409"),
              "Dunmere Base Plugins");
    // Only the presence of the key is checked here, since a key may exist without a default value.
    EXPECT_NE(ClassesValue(clsid + "\\Implemented Categories\\{1AF49D55-9BC7-4B39-8AAE-329109A96F48}"), "<no key>");
    EXPECT_NE(ClassesValue("TypeLib\\{3FB50037-738F-11D4-A39E-0001023B4289}\\1.0"), "<no key>");

    // Works on the keys written above, so both halves have to stay in one test and in this order.
    ASSERT_EQ(cordeline::UnregisterServer(), S_OK);
    EXPECT_EQ(ClassesValue(clsid), "<no key>");
    EXPECT_EQ(ClassesValue("Cordeline.CoFriendsPlugin"), "<no key>");
    EXPECT_EQ(ClassesValue("TypeLib\\{3FB50037-738F-11D4-A39E-0001023B4289}\\1.0"), "<no key>");
    // The shared category stays for the other plug-ins.
    EXPECT_EQ(ClassesValue("Component Categories\\{AD9E7004-F137-4210-A9EA-6A172CB497D3}", "409"),
              "Dunmere Base Plugins");
}

TEST(VersionRecord, CarriesTheModulesNamesAndVersions)
{
    EXPECT_EQ(cordeline::GetVersionInfo(nullptr), E_POINTER);
    ModuleVersionInfo* info = nullptr;
    ASSERT_EQ(cordeline::GetVersionInfo(&info), S_OK);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->dwSize, sizeof(ModuleVersionInfo));
    EXPECT_STREQ(info->szFileName, "Cordeline.dll");
    EXPECT_STREQ(info->szInternalName, "Cordeline.dll");
    EXPECT_STREQ(info->szProductName, "Cordeline.dll");
    EXPECT_STREQ(info->szComment, "No comment");
    EXPECT_STREQ(info->szDescription, "No description");
    EXPECT_STREQ(info->szFileVersion, "1.0.0.7");
    EXPECT_STREQ(info->szProductVersion, "4.3.0.9");
    EXPECT_STREQ(info->szCompanyName, "Oberane Inc.");
    EXPECT_NE(info->szLegalCopyright[0], '\0');
    EXPECT_EQ(info->pszExtendedInfo, nullptr);
    EXPECT_EQ(info->iValue1, 2);
    EXPECT_EQ(info->dwBuildCounter, 1u);
    EXPECT_EQ(info->iValue3, 0);
    EXPECT_EQ(info->iValue4, 0);
    // The filled record is the caller's to release through this function. The second call has no
    // check after it: returning normally on null is what it shows.
    client::FreeModuleVersionInfo(info);
    client::FreeModuleVersionInfo(nullptr);
    // String resource 100: the project's name.
    char name[32] = {};
    // LoadStringA returns the number of characters copied without the terminator, and "Cordeline"
    // has nine.
    EXPECT_EQ(LoadStringA(cordeline::ResourceModule(), 100, name, sizeof name), 9);
    EXPECT_STREQ(name, "Cordeline");
}

TEST(ClassObject, ServesOneObjectAndRefusesAnOuterObject)
{
    friendstest::Config cfg;
    auto factory = cordeline::MakeClassFactory();
    IUnknown* first = nullptr;
    IHostEvents* second = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&first)), S_OK);
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IHostEvents, reinterpret_cast<void**>(&second)), S_OK);
    IUnknown* secondIdentity = nullptr;
    // COM promises a stable pointer only for IUnknown, so the second object is asked for that
    // interface before the two are compared. Comparing first with second directly would prove
    // nothing.
    ASSERT_EQ(second->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&secondIdentity)), S_OK);
    EXPECT_EQ(first, secondIdentity);
    // The plug-in link is the inner object's.
    IUnknown* link = nullptr;
    EXPECT_EQ(first->QueryInterface(IID_IPluginLink, reinterpret_cast<void**>(&link)), S_OK);
    if (link) link->Release();

    IUnknown* outer = first;
    // A non-null start value that is never dereferenced; it lets the check below see that the
    // refused call wrote null itself.
    IUnknown* aggregated = reinterpret_cast<IUnknown*>(0x1);
    EXPECT_EQ(factory->CreateInstance(outer, IID_ICoFriendsPlugin, reinterpret_cast<void**>(&aggregated)),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(aggregated, nullptr);
    // Every reference taken must be gone before CanUnloadNow is asked. It answers S_OK although
    // the factory is still in scope.
    secondIdentity->Release();
    second->Release();
    first->Release();
    EXPECT_EQ(cordeline::CanUnloadNow(), S_OK);
}

TEST(ClassObject, AFailedConstructionIsEveryRequestsAnswer)
{
    friendstest::Config cfg;
    // Without the link class the object's construction fails.
    const std::string key = "CLSID\\" + GuidToString(cordeline::CLSID_PluginLink);
    ASSERT_TRUE(com::DeleteKeyTree(HKEY_CLASSES_ROOT, key));
    auto factory = cordeline::MakeClassFactory();
    IUnknown* object = nullptr;
    // The exact failure code is kept, because the later request must return this same code and not
    // just some failure.
    const HRESULT first = factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&object));
    // Registering the class again serves two ends: later tests need it, and the second request
    // below runs when construction could succeed, so its failure has to come from the remembered
    // result.
    friendstest::RegisterServer(CORDELINE_DMPLUGIN);
    EXPECT_TRUE(FAILED(first));
    EXPECT_EQ(object, nullptr);
    // The class is back, yet the kept result answers.
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&object)), first);
    EXPECT_EQ(object, nullptr);
}

} // namespace
