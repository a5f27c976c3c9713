/*
 * Exercises the version finder against a small product tree and XML files written to a temporary
 * folder, and the module's registration and version record. The fixture gets its finder through
 * the class factory, as a client would, and lays down two files whose MD5 values are known
 * constants. Each finder test writes a versions file, loads it and reads the outcome back through
 * the interface, so tests depend on the order of their own Load calls but not on one another. The
 * last test works without the fixture and goes through registration instead.
 */
#include "Revisk/Finder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Revisk/ReviskModule.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ModuleEntry.h"

namespace {

// md5("abc") and md5("hello")
const char* kAbc = "900150983cd24fb0d6963f7d28e17f72";
const char* kHello = "5d41402abc4b2a76b9719d911017c592";

// Holds one reference to a finder from SetUp to TearDown, with helpers that turn strings into
// BSTRs and back and free them, so that the tests can work with std::string.
class FinderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        IClassFactory* f = nullptr;
        ASSERT_EQ(DllGetClassObject(CLSID_Finder, IID_IClassFactory, reinterpret_cast<void**>(&f)), S_OK);
        ASSERT_EQ(f->CreateInstance(nullptr, IID_IFinder, reinterpret_cast<void**>(&finder_)), S_OK);
        f->Release();
        // The trailing slash matters, because the finder joins folder and file name without adding
        // one.
        product_ = tmp_.path + "/Game/";
        std::filesystem::create_directories(product_ + "bin");
        Write(product_ + "bin/game.exe", "abc");
        Write(product_ + "data.pak", "hello");
    }
    void TearDown() override { finder_->Release(); }
    static void Write(const std::string& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
    // Each call overwrites the same versions.xml, so a path returned earlier refers to the newest
    // content.
    std::string Versions(const std::string& body)
    {
        std::string p = tmp_.path + "/versions.xml";
        Write(p, "<root><products>" + body + "</products></root>");
        return p;
    }
    HRESULT Load(const std::string& product, const std::string& file, const std::string& folder)
    {
        // The arguments stay the caller's property across the call, so they are freed here
        // whatever Load returns.
        BSTR a = com::AllocBstrFromAnsi(product.c_str()), b = com::AllocBstrFromAnsi(file.c_str()),
             c = com::AllocBstrFromAnsi(folder.c_str());
        HRESULT hr = finder_->Load(a, b, c);
        SysFreeString(a);
        SysFreeString(b);
        SysFreeString(c);
        return hr;
    }
    // Takes a pointer to an interface member, so one helper serves the getters that return a
    // single text and frees the BSTR they hand out.
    std::string Get(HRESULT (IFinder::*getter)(BSTR*))
    {
        BSTR s = nullptr;
        EXPECT_EQ((finder_->*getter)(&s), S_OK);
        std::string out = com::AnsiFromBstr(s);
        SysFreeString(s);
        return out;
    }
    std::string FindPatch(const char* tq, const char* pv)
    {
        BSTR a = com::AllocBstrFromAnsi(tq), b = com::AllocBstrFromAnsi(pv), out = nullptr;
        EXPECT_EQ(finder_->FindPatchURL(a, b, &out), S_OK);
        std::string r = com::AnsiFromBstr(out);
        SysFreeString(a);
        SysFreeString(b);
        SysFreeString(out);
        return r;
    }
    LONG Detected()
    {
        // Neither 0 nor 1, so an output that was never written shows up in the comparison.
        LONG d = -1;
        finder_->IsVersionDetected(&d);
        return d;
    }
    testsupport::TempFolder tmp_{"corvane-revisk"};
    std::string product_;
    IFinder* finder_ = nullptr;
};

// The defaults are pasted in as raw attributes of the versions element, and the versions as its
// children. The tags p, v and f used in these tests are arbitrary, since the finder looks only at
// their attributes.
std::string Product(const std::string& name, const std::string& defaults, const std::string& versions)
{
    return "<p name=\"" + name + "\"><versions " + defaults + ">" + versions + "</versions></p>";
}

TEST_F(FinderTest, FirstFullyMatchingVersionWinsAndEachFileIsDigestedOnce)
{
    // Version 1.0 carries a wrong checksum for game.exe, 1.1 matches both files, and 1.2 would
    // match too but stands later in the list.
    std::string file = Versions(Product(
        "Corvane", R"(productversion="0.0" tqversion="undetected" patchurl="http://p/default")",
        std::string(R"(<v productversion="1.0" tqversion="1" patchurl="http://p/1"><f name="bin/game.exe" checksum="ffff0983cd24fb0d6963f7d28e17f72a"/></v>)") +
            R"(<v productversion="1.1" tqversion="2" patchurl=""><f name="bin/game.exe" checksum=")" + kAbc +
            R"("/><f name="data.pak" checksum=")" + kHello + R"("/></v>)" +
            R"(<v productversion="1.2" tqversion="3" patchurl="http://p/3"><f name="data.pak" checksum=")" + kHello +
            R"("/></v>)"));
    ASSERT_EQ(Load("Corvane", file, product_), S_OK);
    EXPECT_EQ(Get(&IFinder::GetProductVersion), "1.1");
    EXPECT_EQ(Get(&IFinder::GetTessaryVersion), "2");
    EXPECT_EQ(Get(&IFinder::GetPatchURL), "http://p/default"); // its patchurl is empty
    EXPECT_EQ(Get(&IFinder::GetVersionsFilePath), product_);
    EXPECT_EQ(Get(&IFinder::GetProductName), "Corvane");
    // Version 1.0 digests game.exe and fails; 1.1 takes that digest from the cache and computes
    // only data.pak, which makes two. Version 1.2 is never examined.
    EXPECT_EQ(static_cast<Finder*>(finder_)->DigestsComputed(), 2); // game.exe once, though listed twice
    EXPECT_EQ(Detected(), 1);
    // The lookup searches the whole list, so it also answers for versions that were not detected.
    // Version 1.1 has an empty address and the pair 9 and 9 is unknown, so both of those get the
    // default.
    EXPECT_EQ(FindPatch("3", "1.2"), "http://p/3");
    EXPECT_EQ(FindPatch("1", "1.0"), "http://p/1");
    EXPECT_EQ(FindPatch("2", "1.1"), "http://p/default");
    EXPECT_EQ(FindPatch("9", "9"), "http://p/default");
}

TEST_F(FinderTest, NothingMatchesKeepsTheDefaults)
{
    // Upper-case checksums never match; a missing file rejects its version.
    std::string upper = kAbc;
    // toupper is defined only for values of unsigned char and EOF, hence the inner cast.
    for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // Three ways to miss: the right digest in the wrong case, a file that does not exist, and a
    // version with no files, which must not pass as a match.
    std::string file = Versions(Product(
        "Corvane", R"(productversion="0.9" tqversion="UNDETECTED" patchurl="http://d")",
        R"(<v productversion="1" tqversion="1" patchurl="u"><f name="bin/game.exe" checksum=")" + upper +
            R"("/></v><v productversion="2" tqversion="2" patchurl="u"><f name="gone.exe" checksum=")" + kAbc +
            R"("/></v><v productversion="3" tqversion="3" patchurl="u"></v>)"));
    ASSERT_EQ(Load("Corvane", file, product_), S_OK);
    EXPECT_EQ(Get(&IFinder::GetProductVersion), "0.9");
    EXPECT_EQ(Get(&IFinder::GetTessaryVersion), "UNDETECTED");
    EXPECT_EQ(Detected(), 0);
}

TEST_F(FinderTest, ProductLookupFailuresAndTheRememberedDefault)
{
    // Version 7 lists no files, so it can never be detected but can still be looked up. Bare has
    // no versions element, which gives the same error as an unknown product.
    std::string file = Versions(Product("Corvane", R"(productversion="1" tqversion="1" patchurl="http://a")",
                                        R"(<v productversion="7" tqversion="7" patchurl="http://x"/>)") +
                                "<p name=\"Bare\"/>");
    ASSERT_EQ(Load("Corvane", file, product_), S_OK);
    EXPECT_EQ(Load("corvane", file, product_), REVISK_E_PRODUCT); // case matters here
    // The failed Load cleared the current patch address; only the default used by FindPatchURL
    // survives.
    EXPECT_EQ(Get(&IFinder::GetPatchURL), "");
    EXPECT_EQ(Get(&IFinder::GetProductName), "corvane");
    EXPECT_EQ(FindPatch("7", "7"), "http://a"); // the earlier product's default, the list is empty
    EXPECT_EQ(Load("Bare", file, product_), REVISK_E_PRODUCT);
    // An unreadable file fails before the name is stored, so the name is empty here, whereas the
    // unknown product above left "corvane" behind.
    EXPECT_EQ(Load("Corvane", tmp_.path + "/none.xml", product_), REVISK_E_VERSIONS_FILE);
    EXPECT_EQ(Get(&IFinder::GetProductName), "");
    Write(tmp_.path + "/bad.xml", "<products><p");
    EXPECT_EQ(Load("Corvane", tmp_.path + "/bad.xml", product_), REVISK_E_VERSIONS_FILE);
    Write(tmp_.path + "/other.xml", "<root><things/></root>");
    EXPECT_EQ(Load("Corvane", tmp_.path + "/other.xml", product_), REVISK_E_VERSIONS_FILE);
    // None of the five failed loads got as far as replacing the default, so the one from the first
    // Load still answers.
    EXPECT_EQ(FindPatch("1", "1"), "http://a");
    // FindPatchURL compares without regard to case.
    ASSERT_EQ(Load("Corvane", file, product_), S_OK);
    // A successful Load has filled the list again, so the entry's own address replaces the
    // remembered default.
    std::string x = FindPatch("7", "7");
    EXPECT_EQ(x, "http://x");
}

TEST_F(FinderTest, OnlyRegularFilesInsideTheFolderAreDigested)
{
    std::string outside = tmp_.path + "/secret.txt";
    // The content equals that of game.exe, so the digest would match if the file were read; a
    // mismatch can therefore come only from where the file lies.
    Write(outside, "abc");
    std::filesystem::create_symlink(outside, product_ + "link.exe");
    struct Row {
        const char* name;
        bool matches;
    } rows[] = {
        {"bin/game.exe", true},   {"bin\\GAME.EXE", true}, // mapped case-insensitively
        {"../secret.txt", false}, {"link.exe", false},     {"bin", false},
    };
    for (const auto& r : rows) {
        std::string file = Versions(Product("C", R"(productversion="0" tqversion="0" patchurl="")",
                                            std::string(R"(<v productversion="1" tqversion="1" patchurl=""><f name=")") +
                                                r.name + R"(" checksum=")" + kAbc + R"("/></v>)"));
        ASSERT_EQ(Load("C", file, product_), S_OK);
        // The defaults say "0" and the single version says "1", so the product version shows
        // directly whether the file was accepted. The entry "bin" lies inside the folder but is a
        // directory.
        EXPECT_EQ(Get(&IFinder::GetProductVersion), r.matches ? "1" : "0") << r.name;
    }
    // No separator is added between folder and name.
    std::string noSlash = product_.substr(0, product_.size() - 1);
    std::string file = Versions(Product("C", R"(productversion="0" tqversion="0" patchurl="")",
                                        std::string(R"(<v productversion="1" tqversion="1" patchurl=""><f name="data.pak" checksum=")") +
                                            kHello + R"("/></v>)"));
    // The joined path ends in "Gamedata.pak", which does not exist, so the defaults remain.
    ASSERT_EQ(Load("C", file, noSlash), S_OK);
    EXPECT_EQ(Get(&IFinder::GetProductVersion), "0");
}

// Late-bound calls through IDispatch reach the same members as the table of functions.
TEST_F(FinderTest, IDispatchCallsTheMembersByTheirIds)
{
    IDispatch* d = nullptr;
    ASSERT_EQ(finder_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d)), S_OK);
    // A value other than 0, to prove that the call writes its output.
    UINT infos = 9;
    EXPECT_EQ(d->GetTypeInfoCount(&infos), S_OK);
    EXPECT_EQ(infos, 0u);

    // "load" and "ISVERSIONDETECTED" differ in case from the declared names and must still
    // resolve. An unknown name must also overwrite id with DISPID_UNKNOWN.
    struct Name {
        const char* name;
        DISPID id;
    } names[] = {{"GetProductName", 1}, {"GetVersionsFilePath", 2}, {"GetProductVersion", 3},
                 {"GetTessaryVersion", 4}, {"load", 5}, {"GetPatchURL", 6}, {"ISVERSIONDETECTED", 7},
                 {"FindPatchURL", 8}, {"Unknown", DISPID_UNKNOWN}};
    for (const auto& n : names) {
        std::u16string w = com::Utf16(n.name);
        // GetIDsOfNames takes pointers to writable text, so the list points into w, which has to
        // outlive the call.
        LPOLESTR list[] = {w.data()};
        DISPID id = 0;
        EXPECT_EQ(d->GetIDsOfNames(IID_NULL, list, 1, 0, &id), n.id == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK);
        EXPECT_EQ(id, n.id) << n.name;
    }

    std::string file = Versions(Product("Game", R"(productversion="0.9" tqversion="undetected" patchurl="http://p/def")",
                                        std::string(R"(<v productversion="1.1" tqversion="7" patchurl="http://p/11">)") +
                                            R"(<f name="data.pak" checksum=")" + kHello + R"("/></v>)"));
    // Load: the arguments travel last first.
    BSTR product = com::AllocBstrFromAnsi("Game"), path = com::AllocBstrFromAnsi(file.c_str()),
         folder = com::AllocBstrFromAnsi(product_.c_str());
    VARIANT load[3];
    load[2].vt = VT_BSTR, load[2].bstrVal = product;
    load[1].vt = VT_BSTR | VT_BYREF, load[1].pbstrVal = &path; // a reference is taken as well
    load[0].vt = VT_BSTR, load[0].bstrVal = folder;
    DISPPARAMS lp{load, nullptr, 3, 0};
    VARIANT result;
    // Preset to another type so that the check below shows Invoke resetting it: Load has no value
    // to return.
    result.vt = VT_I4;
    EXPECT_EQ(d->Invoke(5, IID_NULL, 0, DISPATCH_METHOD, &lp, &result, nullptr, nullptr), S_OK);
    EXPECT_EQ(result.vt, VT_EMPTY);

    // Calls a member whose one argument is a text output, passed as a BSTR by reference; the
    // member fills out and the lambda frees it.
    auto text = [&](DISPID id) {
        BSTR out = nullptr;
        VARIANT v;
        v.vt = VT_BSTR | VT_BYREF, v.pbstrVal = &out;
        DISPPARAMS p{&v, nullptr, 1, 0};
        EXPECT_EQ(d->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &p, nullptr, nullptr, nullptr), S_OK) << id;
        std::string r = com::AnsiFromBstr(out);
        SysFreeString(out);
        return r;
    };
    EXPECT_EQ(text(1), "Game");
    EXPECT_EQ(text(2), product_);
    EXPECT_EQ(text(3), "1.1");
    EXPECT_EQ(text(4), "7");
    EXPECT_EQ(text(6), "http://p/11");
    LONG detected = 5;
    VARIANT dv;
    dv.vt = VT_I4 | VT_BYREF, dv.plVal = &detected;
    DISPPARAMS dp{&dv, nullptr, 1, 0};
    // Callers that cannot tell a method from a property send both flags together, and the call
    // must still go through.
    EXPECT_EQ(d->Invoke(7, IID_NULL, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &dp, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(detected, 1);

    BSTR tq = com::AllocBstrFromAnsi("7"), pv = com::AllocBstrFromAnsi("1.1"), patch = nullptr;
    // Filled backwards like the arguments of Load: index 2 is the service version, 1 the product
    // version and 0 the output.
    VARIANT find[3];
    find[2].vt = VT_BSTR, find[2].bstrVal = tq;
    find[1].vt = VT_BSTR, find[1].bstrVal = pv;
    find[0].vt = VT_BSTR | VT_BYREF, find[0].pbstrVal = &patch;
    DISPPARAMS fp{find, nullptr, 3, 0};
    EXPECT_EQ(d->Invoke(8, IID_NULL, 0, DISPATCH_METHOD, &fp, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(com::AnsiFromBstr(patch), "http://p/11");
    SysFreeString(patch);

    // Wrong calls are refused before the member runs.
    UINT argErr = 99;
    // This overwrites the pointer in the variant, but pv still holds the string, so it can be
    // freed at the end.
    find[1].vt = VT_I4, find[1].lVal = 3;
    EXPECT_EQ(d->Invoke(8, IID_NULL, 0, DISPATCH_METHOD, &fp, nullptr, nullptr, &argErr), DISP_E_TYPEMISMATCH);
    // The index counts positions in the reversed array, so 1 means find[1], the product version.
    EXPECT_EQ(argErr, 1u);
    // find[1] still has the wrong type here, so this also shows that a wrong count is reported
    // ahead of a type mismatch.
    DISPPARAMS two{find, nullptr, 2, 0};
    EXPECT_EQ(d->Invoke(8, IID_NULL, 0, DISPATCH_METHOD, &two, nullptr, nullptr, nullptr), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(d->Invoke(9, IID_NULL, 0, DISPATCH_METHOD, &dp, nullptr, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);

    // A failing member comes back as an exception carrying its code; the state follows the failed Load.
    BSTR missing = com::AllocBstrFromAnsi((tmp_.path + "/none.xml").c_str());
    load[1].vt = VT_BSTR, load[1].bstrVal = missing;
    EXCEPINFO ex;
    EXPECT_EQ(d->Invoke(5, IID_NULL, 0, DISPATCH_METHOD, &lp, nullptr, &ex, nullptr), DISP_E_EXCEPTION);
    EXPECT_EQ(ex.scode, REVISK_E_VERSIONS_FILE);
    // Load clears the product name before it opens the file, so the earlier "Game" is gone.
    EXPECT_EQ(text(1), "");
    for (BSTR b : {product, path, folder, tq, pv, missing}) SysFreeString(b);
    d->Release();
}

TEST(ReviskModule, RegistrationAndVersionRecord)
{
    testsupport::TempHome home("corvane-revisk-reg");
    ASSERT_EQ(testsupport::CallModuleEntry(CORVANE_MODULE_FILE, "DllRegisterServer"), S_OK);
    CLSID c;
    ASSERT_EQ(CLSIDFromProgIDA("Revisk.Finder.1", &c), S_OK);
    IFinder* f = nullptr;
    ASSERT_EQ(CoCreateInstance(c, nullptr, CLSCTX_INPROC_SERVER, IID_IFinder, reinterpret_cast<void**>(&f)), S_OK);
    LONG d = 5;
    f->IsVersionDetected(&d);
    // A finder that has never loaded anything has an empty service version, which counts as
    // undetected.
    EXPECT_EQ(d, 0);
    f->Release();
    // The check has to follow the Release, because a living finder keeps a lock on its module.
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
    DllUnregisterServer();
    EXPECT_EQ(CLSIDFromProgIDA("Revisk.Finder.1", &c), CO_E_CLASSSTRING);
    ModuleVersionInfo* v = nullptr;
    ASSERT_EQ(DllGetVersionInfo(&v), S_OK);
    EXPECT_STREQ(v->szFileName, "Revisk.dll");
    EXPECT_STREQ(v->szFileVersion, "1.0.0.5");
    DllReleaseVersionInfo(v);
}

} // namespace
