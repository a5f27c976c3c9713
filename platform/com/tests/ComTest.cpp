#include "com/Com.h"

#include <gtest/gtest.h>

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
    setenv("CORVANE_HOME", "/tmp/corvane-com-test-empty", 1);
    CLSID c;
    EXPECT_EQ(CLSIDFromProgIDA("No.Such.1", &c), CO_E_CLASSSTRING);
    EXPECT_EQ(CLSIDFromProgIDA("..\\x", &c), CO_E_CLASSSTRING);
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(IID_IUnknown, nullptr, CLSCTX_ALL, IID_IUnknown, &p), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(CoCreateInstance(IID_IUnknown, nullptr, CLSCTX_ALL, IID_IUnknown, nullptr), E_POINTER);
    (void)std::system("rm -rf /tmp/corvane-com-test-empty");
}
