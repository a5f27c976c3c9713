#include "com/ComponentCategories.h"
#include "com/ConnectionPoint.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "testsupport/TempFolder.h"

namespace {

struct Counted : IUnknown {
    long refs = 1;
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IUnknown) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++refs); }
    ULONG Release() override { return static_cast<ULONG>(--refs); }
};

TEST(SinkTable, SlotsGrowInPlaceThenFourThenDoubleAndCookiesAreSlotNumbers)
{
    com::SinkTable t;
    Counted s[6];
    DWORD c[6] = {};
    ASSERT_TRUE(t.Add(&s[0], &c[0]));
    EXPECT_EQ(t.SlotCount(), 1u);
    ASSERT_TRUE(t.Add(&s[1], &c[1]));
    EXPECT_EQ(t.SlotCount(), 4u);
    for (int i = 2; i < 5; ++i) ASSERT_TRUE(t.Add(&s[i], &c[i]));
    EXPECT_EQ(t.SlotCount(), 8u);
    EXPECT_EQ(c[0], 1u);
    EXPECT_EQ(c[4], 5u);
    EXPECT_TRUE(t.Remove(c[1]));
    EXPECT_FALSE(t.Remove(c[1]));
    EXPECT_FALSE(t.Remove(0));
    EXPECT_FALSE(t.Remove(99));
    ASSERT_TRUE(t.Add(&s[5], &c[5]));
    EXPECT_EQ(c[5], 2u); // the freed slot first
    auto snap = t.Snapshot();
    EXPECT_EQ(snap.size(), 5u);
    EXPECT_EQ(s[0].refs, 2);
    for (auto& d : snap) d.pUnk->Release();
    EXPECT_EQ(s[0].refs, 1);
    t.Clear();
    EXPECT_EQ(s[0].refs, 0);
}

TEST(Enumerator, NextSkipResetClone)
{
    IEnumGUID* e = nullptr;
    std::vector<GUID> items(3);
    for (DWORD i = 0; i < 3; ++i) items[i].Data1 = i + 1;
    ASSERT_EQ(com::GuidEnumerator::Make(items, &e), S_OK);
    GUID got[4];
    ULONG n = 0;
    EXPECT_EQ(e->Next(2, got, &n), S_OK);
    EXPECT_EQ(n, 2u);
    IEnumGUID* c = nullptr;
    ASSERT_EQ(e->Clone(&c), S_OK);
    EXPECT_EQ(e->Next(4, got, &n), S_FALSE);
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(got[0].Data1, 3u);
    EXPECT_EQ(c->Next(1, got, nullptr), S_OK);
    EXPECT_EQ(got[0].Data1, 3u);
    EXPECT_EQ(e->Skip(1), S_FALSE);
    e->Reset();
    EXPECT_EQ(e->Skip(3), S_OK);
    e->Release();
    c->Release();
}

TEST(ComponentCategories, ClassesOfACategoryFromTheRegistryStore)
{
    const testsupport::TempHome home{"corvane-com-cat"};
    ICatRegister* reg = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER, IID_ICatRegister,
                               reinterpret_cast<void**>(&reg)),
              S_OK);
    CATID cat{0x1234, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}};
    CATID other{0x9999, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}};
    CLSID a{0xA, 0, 0, {}}, b{0xB, 0, 0, {}}, c{0xC, 0, 0, {}};
    EXPECT_EQ(reg->RegisterClassImplCategories(a, 1, &cat), S_OK);
    EXPECT_EQ(reg->RegisterClassImplCategories(b, 1, &other), S_OK);
    EXPECT_EQ(reg->RegisterClassImplCategories(c, 1, &cat), S_OK);
    ICatInformation* info = nullptr;
    ASSERT_EQ(reg->QueryInterface(IID_ICatInformation, reinterpret_cast<void**>(&info)), S_OK);
    IEnumGUID* e = nullptr;
    ASSERT_EQ(info->EnumClassesOfCategories(1, &cat, 0, nullptr, &e), S_OK);
    GUID got[8];
    ULONG n = 0;
    e->Next(8, got, &n);
    e->Release();
    ASSERT_EQ(n, 2u);
    EXPECT_TRUE((got[0] == a && got[1] == c) || (got[0] == c && got[1] == a));
    EXPECT_EQ(info->IsClassOfCategories(b, 1, &cat, 0, nullptr), S_FALSE);
    EXPECT_EQ(reg->UnRegisterClassImplCategories(a, 1, &cat), S_OK);
    ASSERT_EQ(info->EnumClassesOfCategories(1, &cat, 0, nullptr, &e), S_OK);
    e->Next(8, got, &n);
    e->Release();
    EXPECT_EQ(n, 1u);
    info->Release();
    reg->Release();
}

} // namespace
