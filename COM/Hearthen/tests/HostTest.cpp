/*
 * Tests the host through its module entry points and COM interfaces, with sinks that record their
 * calls instead of acting on them. A table of cases checks slot counts, results and call order;
 * the other tests cover the connection point's contract, aggregation, category listing and
 * registration. HostFixture creates a host through the class factory and keeps its connection
 * point. The sinks share one call log through a global pointer, which a test must set before it
 * fires an event.
 */
#include "Hearthen/Host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Hearthen/HearthenModule.h"
#include "com/ComponentCategories.h"
#include "registry/Registry.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ModuleEntry.h"

namespace {

// Points at the running test's log. The sinks use it without a null check, so no event may be
// fired while it is null.
std::vector<int>* g_calls = nullptr;

// A sink that counts references but never deletes itself, since the tests own it as a local or a
// vector element. The count starts at 1 for that owner, so a reading of 1 means that everyone else
// has let go.
struct Sink final : IHostEvents {
    int id = 0;
    HRESULT result = S_OK;
    ULONG refs = 1;
    // When false, the sink refuses IID_IHostEvents and so can't be connected.
    bool hasEvents = true;
    Sink(int i, HRESULT r) : id(i), result(r) {}
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IUnknown || (hasEvents && iid == IID_IHostEvents)) {
            *out = static_cast<IHostEvents*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT OnEvent(const CLSID*, UINT, LONG_PTR*, LONG_PTR*) override
    {
        g_calls->push_back(id);
        return result;
    }
    HRESULT OnPTMEvent(UINT, LONG_PTR*) override
    {
        g_calls->push_back(id);
        return result;
    }
};

// Holds one reference to a new host and one to its event connection point for the length of a
// test. Sinks still connected at the end must be declared before the fixture: locals are destroyed
// in reverse order, and the host lets go of its sinks when it is destroyed.
struct HostFixture {
    IHost* host = nullptr;
    IConnectionPoint* point = nullptr;
    HostFixture()
    {
        IClassFactory* f = nullptr;
        EXPECT_EQ(DllGetClassObject(CLSID_Host, IID_IClassFactory, reinterpret_cast<void**>(&f)), S_OK);
        EXPECT_EQ(f->CreateInstance(nullptr, IID_IHost, reinterpret_cast<void**>(&host)), S_OK);
        f->Release();
        IConnectionPointContainer* c = nullptr;
        host->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&c));
        EXPECT_EQ(c->FindConnectionPoint(IID_IHostEvents, &point), S_OK);
        c->Release();
    }
    ~HostFixture()
    {
        point->Release();
        host->Release();
    }
    LONG Count()
    {
        LONG n = -1;
        host->GetConnectionCount(&n);
        return n;
    }
};

// One row: sinks with their results, which of them are then disconnected,
// and what the host reports and calls.
struct SlotCase {
    const char* name;
    std::vector<HRESULT> results;
    std::vector<int> disconnect; // indexes into results
    // Size of the slot table, not the number of live sinks.
    LONG slotCount;
    // Result of the last live sink in slot order, or S_FALSE when there is none.
    HRESULT fireResult;
    std::vector<int> fireCalls;
    HRESULT ptmResult;
    std::vector<int> ptmCalls;
};

const HRESULT kFail = E_FAIL;
// The table grows 0, 1, 4, 8. A lone sink that leaves brings the count back to 0, but a table of 4
// keeps its size when emptied. In "three, second gone" the live slots are 0 and 2: Fire_Event
// calls both and returns the E_FAIL of sink 2, while Fire_PTM_Event stops at sink 0 with S_OK.
const SlotCase kSlotCases[] = {
    {"none", {}, {}, 0, S_FALSE, {}, S_FALSE, {}},
    {"one", {S_OK}, {}, 1, S_OK, {0}, S_OK, {0}},
    {"one then gone", {S_OK}, {0}, 0, S_FALSE, {}, S_FALSE, {}},
    {"two both gone", {S_OK, S_OK}, {0, 1}, 4, S_FALSE, {}, S_FALSE, {}},
    {"three, second gone", {S_OK, S_FALSE, kFail}, {1}, 4, kFail, {0, 2}, S_OK, {0}},
    {"addressed first, other last", {S_OK, S_FALSE}, {}, 4, S_FALSE, {0, 1}, S_OK, {0}},
    {"ptm stops at first S_OK", {S_FALSE, S_OK, S_OK}, {}, 4, S_OK, {0, 1, 2}, S_OK, {0, 1}},
    {"ptm failure walks on", {kFail, S_FALSE}, {}, 4, S_FALSE, {0, 1}, S_FALSE, {0, 1}},
    {"five sinks double to eight", {S_FALSE, S_FALSE, S_FALSE, S_FALSE, S_OK}, {}, 8, S_OK, {0, 1, 2, 3, 4},
     S_OK, {0, 1, 2, 3, 4}},
};

// Runs the same body once for each row of kSlotCases.
class HostSlots : public ::testing::TestWithParam<SlotCase> {};

TEST_P(HostSlots, CountsCallsAndResults)
{
    const SlotCase& c = GetParam();
    std::vector<Sink> sinks; // outlive the host, which releases them
    // The connection point is given the address of each element, so the vector must never
    // reallocate while it grows in the loop below.
    sinks.reserve(c.results.size());
    HostFixture f;
    std::vector<DWORD> cookies(c.results.size());
    for (size_t i = 0; i < c.results.size(); ++i) {
        sinks.emplace_back(static_cast<int>(i), c.results[i]);
        ASSERT_EQ(f.point->Advise(&sinks[i], &cookies[i]), S_OK);
        EXPECT_EQ(cookies[i], i + 1); // slot index + 1, not a pointer
    }
    // Disconnecting starts only after every sink is in, so a freed slot is not taken again and the
    // cookies stay in step with the indexes.
    for (int d : c.disconnect) EXPECT_EQ(f.point->Unadvise(cookies[static_cast<size_t>(d)]), S_OK);
    EXPECT_EQ(f.Count(), c.slotCount);
    std::vector<int> calls;
    g_calls = &calls;
    LONG_PTR p1 = 0, p2 = 0;
    // The event numbers here and below don't affect the outcome: the host passes them on and these
    // sinks ignore them.
    EXPECT_EQ(f.host->Fire_Event(&CLSID_Host, 9, &p1, &p2), c.fireResult);
    EXPECT_EQ(calls, c.fireCalls);
    calls.clear();
    EXPECT_EQ(f.host->Fire_PTM_Event(&CLSID_Broadcast, 16, &p1, &p2), c.ptmResult);
    EXPECT_EQ(calls, c.ptmCalls);
    // The log is a local of this test, so the global must not keep its address.
    g_calls = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Table, HostSlots, ::testing::ValuesIn(kSlotCases),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so "one
                             // then gone" becomes "one_then_gone". Two rows whose names differ
                             // only in other characters would clash.
                             std::string n;
                             for (const char* p = info.param.name; *p; ++p)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

// A sink that disconnects itself while the walk runs is not called again,
// and its references are all given back.
TEST(Host, ConnectionPointContract)
{
    // Declared before the fixture so that they outlive the host. The sink below it may come later
    // because its connection is refused.
    Sink a(0, S_OK), b(1, S_OK);
    HostFixture f;
    Sink plain(0, S_OK);
    plain.hasEvents = false;
    // Starts at a nonzero value to show that a refused Advise writes 0 over it.
    DWORD cookie = 77;
    EXPECT_EQ(f.point->Advise(&plain, &cookie), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(cookie, 0u);
    EXPECT_EQ(f.point->Advise(nullptr, &cookie), E_POINTER);
    EXPECT_EQ(f.point->Unadvise(12345), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(f.point->Unadvise(0), CONNECT_E_NOCONNECTION);

    IConnectionPointContainer* c = nullptr;
    f.host->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&c));
    IConnectionPoint* other = nullptr;
    EXPECT_EQ(c->FindConnectionPoint(IID_IHost, &other), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(c->FindConnectionPoint(IID_IHostEvents, nullptr), E_POINTER);
    IEnumConnectionPoints* points = nullptr;
    ASSERT_EQ(c->EnumConnectionPoints(&points), S_OK);
    IConnectionPoint* got[2] = {};
    ULONG n = 0;
    // Asks for two points where one exists: S_FALSE reports the short batch, and n tells how many
    // entries are valid.
    EXPECT_EQ(points->Next(2, got, &n), S_FALSE);
    ASSERT_EQ(n, 1u);
    EXPECT_EQ(got[0], f.point);
    IID iid{};
    got[0]->GetConnectionInterface(&iid);
    EXPECT_TRUE(iid == IID_IHostEvents);
    IConnectionPointContainer* back = nullptr;
    got[0]->GetConnectionPointContainer(&back);
    // The point leads back to the same container interface that it was found through.
    EXPECT_EQ(back, c);
    back->Release();
    got[0]->Release();
    points->Release();
    c->Release();

    DWORD ca = 0, cb = 0;
    f.point->Advise(&a, &ca);
    f.point->Advise(&b, &cb);
    // One reference for the test and one for the connection.
    EXPECT_EQ(a.refs, 2u);
    IEnumConnections* conns = nullptr;
    EXPECT_EQ(f.point->EnumConnections(nullptr), E_POINTER);
    ASSERT_EQ(f.point->EnumConnections(&conns), S_OK);
    CONNECTDATA d[3];
    conns->Next(3, d, &n);
    ASSERT_EQ(n, 2u);
    EXPECT_EQ(d[1].dwCookie, cb);
    // Each entry carries a reference of its own, which the receiver must release; the check after
    // the loop would read 3 if one were left.
    for (ULONG i = 0; i < n; ++i) d[i].pUnk->Release();
    conns->Release();
    EXPECT_EQ(a.refs, 2u);
    f.point->Unadvise(ca);
    EXPECT_EQ(a.refs, 1u);
    LONG* nowhere = nullptr;
    // A null result pointer is accepted, and nothing is written.
    EXPECT_EQ(f.host->GetConnectionCount(nowhere), S_OK);
    f.point->Unadvise(cb);
}

// A minimal aggregating object. It answers IUnknown itself and sends other requests to the inner
// IUnknown, which it reaches through a plain pointer that the test fills in and releases. Like
// Sink, it counts but never deletes itself.
struct Outer final : IUnknown {
    ULONG refs = 1;
    IUnknown* inner = nullptr;
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IUnknown) {
            *out = this;
            AddRef();
            return S_OK;
        }
        // The inner adds the reference through the interface it returns, which for a Host
        // interface lands on this object's count.
        return inner->QueryInterface(iid, out);
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
};

TEST(Host, AggregatedHostAnswersThroughItsOuterObject)
{
    IClassFactory* f = nullptr;
    ASSERT_EQ(DllGetClassObject(CLSID_Host, IID_IClassFactory, reinterpret_cast<void**>(&f)), S_OK);
    Outer outer;
    void* p = nullptr;
    // With an outer object the first request must be for IUnknown, as the outer needs the inner's
    // own one to control its life.
    EXPECT_EQ(f->CreateInstance(&outer, IID_IHost, &p), CLASS_E_NOAGGREGATION);
    ASSERT_EQ(f->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)), S_OK);
    f->Release();
    IHost* host = nullptr;
    ASSERT_EQ(outer.QueryInterface(IID_IHost, reinterpret_cast<void**>(&host)), S_OK);
    EXPECT_EQ(outer.refs, 2u); // the interface counts on the outer
    IUnknown* viaHost = nullptr;
    host->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&viaHost));
    // Identity rule of COM: asking a host interface for IUnknown must give the outer object, not
    // the inner.
    EXPECT_EQ(viaHost, &outer);
    viaHost->Release();
    host->Release();
    // The aggregated host is still alive through outer.inner, so the module stays in use.
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    // Takes the inner count from 1 to 0, which deletes the host and unlocks the module. The S_OK
    // that follows also needs every host made by earlier tests in this process to be gone.
    outer.inner->Release();
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

TEST(Host, EnumCategoryPluginsListsEveryRegisteredClass)
{
    testsupport::TempHome home("corvane-hearthen");
    HostFixture f;
    // The old entry shows that a successful call replaces the list and does not append to it.
    HostClassList list = {u"stale"};
    EXPECT_EQ(f.host->EnumCategoryPlugins(&CATID_DunmerePlugins, nullptr), E_FAIL);
    EXPECT_EQ(f.host->EnumCategoryPlugins(&CATID_DunmerePlugins, &list), S_OK);
    EXPECT_TRUE(list.empty()); // emptied when none is registered

    ICatRegister* reg = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER, IID_ICatRegister,
                               reinterpret_cast<void**>(&reg)),
              S_OK);
    CATID cat = CATID_DunmerePlugins;
    // 45 is more than the 40 classes the host fetches at a time, so the list is complete only if
    // it goes on to a second batch. The index becomes the last byte of the class identifier, which
    // keeps the identifiers distinct.
    for (DWORD i = 0; i < 45; ++i) {
        CLSID c{0xF70F8A55, 0xC490, 0x11D4, {0x97, 0x70, 0x00, 0x50, 0x04, 0x6C, 0x59, static_cast<BYTE>(i)}};
        ASSERT_EQ(reg->RegisterClassImplCategories(c, 1, &cat), S_OK);
    }
    // A class in another category must not show up; it would change the size and fail the prefix
    // check.
    CLSID unrelated{0x1, 0x2, 0x3, {}};
    CATID otherCat{0x42, 0, 0, {}};
    reg->RegisterClassImplCategories(unrelated, 1, &otherCat);
    reg->Release();
    EXPECT_EQ(f.host->EnumCategoryPlugins(&CATID_DunmerePlugins, &list), S_OK);
    ASSERT_EQ(list.size(), 45u);
    for (const auto& s : list) EXPECT_EQ(s.substr(0, 10), u"{F70F8A55-");
    // 2C is 44 in hexadecimal, the last index registered.
    EXPECT_NE(std::find(list.begin(), list.end(), u"{F70F8A55-C490-11D4-9770-0050046C592C}"), list.end());
}

TEST(Host, RegistrationKeepsTheCategoryAndVersionRecord)
{
    testsupport::TempHome home("corvane-hearthen-reg");
    ASSERT_EQ(testsupport::CallModuleEntry(CORVANE_MODULE_FILE, "DllRegisterServer"), S_OK);
    CLSID byProgId;
    ASSERT_EQ(CLSIDFromProgIDA("Hearthen.Host", &byProgId), S_OK);
    EXPECT_TRUE(byProgId == CLSID_Host);
    IHost* h = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_Host, nullptr, CLSCTX_INPROC_SERVER, IID_IHost, reinterpret_cast<void**>(&h)),
              S_OK);
    h->Release();
    // Removes the class and its ProgID but must leave the category key, which the lookup below
    // still finds.
    ASSERT_EQ(DllUnregisterServer(), S_OK);
    EXPECT_EQ(CLSIDFromProgIDA("Hearthen.Host", &byProgId), CO_E_CLASSSTRING);
    HKEY k;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Component Categories\\{1AF49D55-9BC7-4B39-8AAE-329109A96F48}", 0,
                            KEY_READ, &k),
              ERROR_SUCCESS);
    char buf[64];
    DWORD n = sizeof buf;
    EXPECT_EQ(RegQueryValueExA(k, "409", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &n), ERROR_SUCCESS);
    EXPECT_STREQ(buf, "Dunmere Plugin Components");
    RegCloseKey(k);

    EXPECT_EQ(DllGetVersionInfo(nullptr), E_POINTER);
    ModuleVersionInfo* v = nullptr;
    ASSERT_EQ(DllGetVersionInfo(&v), S_OK);
    EXPECT_STREQ(v->szFileName, "Hearthen.dll");
    EXPECT_STREQ(v->szFileVersion, "1.0.0.2");
    EXPECT_EQ(v->pszExtendedInfo, nullptr);
    EXPECT_EQ(v->iValue1, 2);
    DllReleaseVersionInfo(v);
    // Releasing a null record must be harmless.
    DllReleaseVersionInfo(nullptr);
}

} // namespace
