#include "com/Com.h"

#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "registry/Registry.h"
#include "testsupport/TempFolder.h"

TEST(Com, GuidTexts)
{
    GUID g;
    ASSERT_TRUE(GuidFromString("{9b4dee67-3283-4C5B-B204-D94ACA9BE51C}", &g));
    EXPECT_EQ(g.Data1, 0x9B4DEE67u);
    EXPECT_EQ(g.Data2, 0x3283);
    EXPECT_EQ(g.Data4[0], 0xB2);
    EXPECT_EQ(g.Data4[7], 0x1C);
    EXPECT_EQ(GuidToString(g), "{9B4DEE67-3283-4C5B-B204-D94ACA9BE51C}");
    const char* bad[] = {"", "9B4DEE67-3283-4C5B-B204-D94ACA9BE51C", "{9B4DEE67-3283-4C5B-B204-D94ACA9BE51}",
                         "{9B4DEE67-3283-4C5B-B204+D94ACA9BE51C}", "{9B4DEE6G-3283-4C5B-B204-D94ACA9BE51C}"};
    for (const char* b : bad) EXPECT_FALSE(GuidFromString(b, &g)) << b;
    char16_t wide[39];
    EXPECT_EQ(StringFromGUID2(IID_IUnknown, wide, 39), 39);
    EXPECT_EQ(StringFromGUID2(IID_IUnknown, wide, 38), 0);
    CLSID back;
    EXPECT_EQ(CLSIDFromString(wide, &back), S_OK);
    EXPECT_TRUE(back == IID_IUnknown);
    GUID a, b;
    CoCreateGuid(&a);
    CoCreateGuid(&b);
    EXPECT_FALSE(a == b);
}

TEST(Com, BstrCarriesItsByteLength)
{
    BSTR s = SysAllocString(u"h\u00e9llo");
    EXPECT_EQ(SysStringLen(s), 5u);
    EXPECT_EQ(SysStringByteLen(s), 10u);
    EXPECT_EQ(com::AnsiFromBstr(s), "h\xe9llo");
    SysFreeString(s);
    BSTR a = com::AllocBstrFromAnsi("caf\xe9 \x80");
    EXPECT_EQ(std::u16string(a), u"caf\u00e9 \u20ac");
    SysFreeString(a);
    SysFreeString(nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
}

TEST(Com, UnknownClassesAndProgIdsFail)
{
    const testsupport::TempHome home{"corvane-com-test-empty"};
    CLSID c;
    EXPECT_EQ(CLSIDFromProgIDA("No.Such.1", &c), CO_E_CLASSSTRING);
    EXPECT_EQ(CLSIDFromProgIDA("..\\x", &c), CO_E_CLASSSTRING);
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(IID_IUnknown, nullptr, CLSCTX_ALL, IID_IUnknown, &p), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(CoCreateInstance(IID_IUnknown, nullptr, CLSCTX_ALL, IID_IUnknown, nullptr), E_POINTER);
}

namespace {
bool KeyExists(const std::string& path)
{
    HKEY k;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    RegCloseKey(k);
    return true;
}
std::string ReadValue(const std::string& path, const char* name)
{
    HKEY k;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return "<no key>";
    std::string out;
    if (!registry::ReadString(k, name, out)) out = "<no value>";
    RegCloseKey(k);
    return out;
}
ino_t StoreInode()
{
    struct stat st {};
    return stat(registry::StorePath().c_str(), &st) == 0 ? st.st_ino : 0;
}
} // namespace

TEST(Com, RegisteringAgainLeavesAFreshClassKeyAndWritesNothingWhenItIsOne)
{
    testsupport::TempHome home("corvane-com-register");
    // {0C0A1B2C-3D4E-4F50-8172-93A4B5C6D7E8}
    static const CLSID kClass = {0x0C0A1B2C, 0x3D4E, 0x4F50, {0x81, 0x72, 0x93, 0xA4, 0xB5, 0xC6, 0xD7, 0xE8}};
    const com::ClassRegistration reg{&kClass, "Test.Thing.1", "Test.Thing", "A thing", nullptr};
    const std::string key = "CLSID\\" + GuidToString(kClass);
    ASSERT_EQ(com::RegisterServerClass(reg, "/lib/one.so"), S_OK);
    const ino_t first = StoreInode();
    ASSERT_NE(first, 0u);
    // The same registration again: the store (written beside and renamed) keeps its inode.
    ASSERT_EQ(com::RegisterServerClass(reg, "/lib/one.so"), S_OK);
    EXPECT_EQ(StoreInode(), first);
    // What an older registration left below the class key goes; a new path is written.
    HKEY k;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, (key + "\\Stale\\Deeper").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &k, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(k);
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, (key + "\\InprocServer32").c_str(), 0, KEY_ALL_ACCESS, &k),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(k, "Old", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2), ERROR_SUCCESS);
    RegCloseKey(k);
    ASSERT_EQ(com::RegisterServerClass(reg, "/lib/two.so"), S_OK);
    EXPECT_FALSE(KeyExists(key + "\\Stale"));
    EXPECT_EQ(ReadValue(key + "\\InprocServer32", "Old"), "<no value>");
    EXPECT_EQ(ReadValue(key + "\\InprocServer32", ""), "/lib/two.so");
    EXPECT_EQ(ReadValue(key + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(ReadValue(key + "\\ProgID", ""), "Test.Thing.1");
    EXPECT_EQ(ReadValue(key, ""), "A thing");
    CLSID found;
    EXPECT_EQ(CLSIDFromProgIDA("Test.Thing", &found), S_OK);
    EXPECT_TRUE(found == kClass);
}
