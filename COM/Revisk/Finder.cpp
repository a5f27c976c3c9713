/*
 * Implements a COM object that reads an XML list of known versions, hashes installed files and
 * reports which version they make up. Load comes first: it clears the earlier state, takes the
 * product's defaults and version list from the XML, then calls Detect, which overwrites those
 * defaults when a version matches. The getters copy out what Load left behind, so before a first
 * Load they give empty texts. Late-bound callers enter through Invoke, which ends in the same
 * methods that direct callers use.
 */
#include "Revisk/Finder.h"

#include <openssl/evp.h>
#include <strings.h>
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <new>

#include "Revisk/ReviskModule.h"
#include "core/PathMapper.h"
#include "markwell/Markwell.h"

namespace {

HRESULT Out(BSTR* out, const std::string& text)
{
    if (!out) return E_POINTER;
    *out = com::AllocBstrFromAnsi(text.c_str());
    return S_OK;
}

// A missing attribute and an empty one look the same to callers, and a null element counts as
// having no attributes.
std::string Attr(CXMLElement* e, const char* name)
{
    CXMLAttribute* a = e ? e->GetAttribute(name) : nullptr;
    return a ? a->GetValue() : std::string();
}

using com::DispArg;
// The ids must stay in step with the cases in Invoke, and the argument kinds with the accessors
// used there: for id 8, positions 0 and 1 are read with In and position 2 with OutBstr.
const com::DispatchMember kMembers[] = {
    {1, "GetProductName", 1, {DispArg::OutBstr}},
    {2, "GetVersionsFilePath", 1, {DispArg::OutBstr}},
    {3, "GetProductVersion", 1, {DispArg::OutBstr}},
    {4, "GetTessaryVersion", 1, {DispArg::OutBstr}},
    {5, "Load", 3, {DispArg::InBstr, DispArg::InBstr, DispArg::InBstr}},
    {6, "GetPatchURL", 1, {DispArg::OutBstr}},
    {7, "IsVersionDetected", 1, {DispArg::OutLong}},
    {8, "FindPatchURL", 3, {DispArg::InBstr, DispArg::InBstr, DispArg::OutBstr}},
};

// realpath fails for a path that does not exist, so an empty result also means that the file or
// folder is missing.
std::string Canonical(const std::string& hostPath)
{
    char buf[PATH_MAX];
    return realpath(hostPath.c_str(), buf) ? std::string(buf) : std::string();
}

} // namespace

Finder::Finder() { revisk::Module().Lock(); }

HRESULT Finder::GetTypeInfoCount(UINT* count)
{
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT Finder::GetTypeInfo(UINT, LCID, ITypeInfo** info)
{
    if (info) *info = nullptr;
    return DISP_E_BADINDEX;
}

HRESULT Finder::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids)
{
    return com::DispatchIdsOfNames(kMembers, std::size(kMembers), riid, names, count, ids);
}

HRESULT Finder::Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                       EXCEPINFO* excepInfo, UINT* argErr)
{
    const com::DispatchMember* m = nullptr;
    com::DispatchArgs a;
    HRESULT hr = com::PrepareDispatch(kMembers, std::size(kMembers), id, riid, flags, params, result, argErr, &m, &a);
    if (FAILED(hr)) return hr;
    // The member found comes from kMembers, and each id in that table has a case here, so no
    // default is needed. Argument positions follow the declared order, not the reversed order in
    // DISPPARAMS.
    switch (m->id) {
    case 1: hr = GetProductName(a.OutBstr(0)); break;
    case 2: hr = GetVersionsFilePath(a.OutBstr(0)); break;
    case 3: hr = GetProductVersion(a.OutBstr(0)); break;
    case 4: hr = GetTessaryVersion(a.OutBstr(0)); break;
    case 5: hr = Load(a.In(0), a.In(1), a.In(2)); break;
    case 6: hr = GetPatchURL(a.OutBstr(0)); break;
    case 7: hr = IsVersionDetected(a.OutLong(0)); break;
    case 8: hr = FindPatchURL(a.In(0), a.In(1), a.OutBstr(2)); break;
    }
    return com::DispatchResult(hr, excepInfo);
}
Finder::~Finder() { revisk::Module().Unlock(); }

HRESULT Finder::Create(IUnknown* outer, REFIID iid, void** out)
{
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* f = new (std::nothrow) Finder;
    if (!f) return E_OUTOFMEMORY;
    HRESULT hr = f->QueryInterface(iid, out);
    // A new object starts with one reference and a successful QueryInterface adds a second. This
    // Release drops the first, leaving the caller's; if the interface was refused, it destroys the
    // object.
    f->Release();
    return hr;
}

HRESULT Finder::QueryInterface(REFIID iid, void** out)
{
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IFinder || iid == IID_IDispatch) {
        *out = static_cast<IFinder*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG Finder::Release()
{
    // The count is kept in a local because refs_ no longer exists after the delete.
    ULONG r = --refs_;
    if (r == 0) delete this;
    return r;
}

HRESULT Finder::GetProductName(BSTR* out) { return Out(out, productName_); }
HRESULT Finder::GetVersionsFilePath(BSTR* out) { return Out(out, productFolder_); }
HRESULT Finder::GetProductVersion(BSTR* out) { return Out(out, productVersion_); }
HRESULT Finder::GetTessaryVersion(BSTR* out) { return Out(out, tqVersion_); }
HRESULT Finder::GetPatchURL(BSTR* out) { return Out(out, patchUrl_); }

// The answer rests on the service version text alone, not on whether Detect found a match.
// Defaults with tqversion="1" therefore give 1 even when no file matched, so a versions file has
// to say "undetected" (in any case) or leave the attribute empty to get 0.
HRESULT Finder::IsVersionDetected(LONG* detected)
{
    if (!detected) return E_POINTER;
    *detected = !tqVersion_.empty() && strcasecmp(tqVersion_.c_str(), "undetected") != 0 ? 1 : 0;
    return S_OK;
}

HRESULT Finder::FindPatchURL(BSTR tqVersion, BSTR productVersion, BSTR* out)
{
    std::string tq = com::AnsiFromBstr(tqVersion), pv = com::AnsiFromBstr(productVersion);
    // The default stands both when no entry matches and when the matching entry has an empty patch
    // address. The search stops at the first match, so a later duplicate is not consulted.
    std::string answer = defaultPatchUrl_;
    for (const auto& v : versions_) {
        if (strcasecmp(v.productVersion.c_str(), pv.c_str()) == 0 && strcasecmp(v.tqVersion.c_str(), tq.c_str()) == 0) {
            if (!v.patchUrl.empty()) answer = v.patchUrl;
            break;
        }
    }
    return Out(out, answer);
}

HRESULT Finder::Load(BSTR product, BSTR versionsFile, BSTR productFolder)
{
    productName_.clear();
    productFolder_.clear();
    productVersion_.clear();
    tqVersion_.clear();
    patchUrl_.clear();
    versions_.clear();
    digestCache_.clear();
    digestsComputed_ = 0;

    CXMLDocument doc;
    if (!doc.LoadLocal(com::AnsiFromBstr(versionsFile).c_str())) return REVISK_E_VERSIONS_FILE;
    // Name and folder are stored only once the document has loaded. After a failed read both are
    // empty, while after an unknown product they hold what the caller passed.
    productName_ = com::AnsiFromBstr(product);
    productFolder_ = com::AnsiFromBstr(productFolder);

    // "products" is the root element or one of its children (the game files
    // keep it under a root of their own).
    CXMLElement* products = nullptr;
    if (CXMLElement* root = doc.GetRoot()) {
        if (root->GetTagName() == "products") products = root;
        else products = root->GetChild("products");
    }
    if (!products) return REVISK_E_VERSIONS_FILE;

    CXMLElement* found = nullptr;
    int pos = 0;
    CXMLElement* child = nullptr;
    while (products->GetNextChild(pos, &child)) {
        // The comparison is case-sensitive and ignores the element's tag; of two products with the
        // same name the first is taken.
        if (Attr(child, "name") == productName_) {
            found = child;
            break;
        }
    }
    if (!found) return REVISK_E_PRODUCT;
    CXMLElement* versions = found->GetChild("versions");
    if (!versions) return REVISK_E_PRODUCT;

    productVersion_ = Attr(versions, "productversion");
    tqVersion_ = Attr(versions, "tqversion");
    // Two copies are kept because Detect may replace patchUrl_, while FindPatchURL still needs the
    // product's own default.
    patchUrl_ = defaultPatchUrl_ = Attr(versions, "patchurl");

    pos = 0;
    CXMLElement* ve = nullptr;
    while (versions->GetNextChild(pos, &ve)) {
        KnownVersion v{Attr(ve, "productversion"), Attr(ve, "tqversion"), Attr(ve, "patchurl"), {}};
        int fpos = 0;
        CXMLElement* fe = nullptr;
        while (ve->GetNextChild(fpos, &fe)) v.files.emplace_back(Attr(fe, "name"), Attr(fe, "checksum"));
        versions_.push_back(std::move(v));
    }
    Detect();
    return S_OK;
}

void Finder::Detect()
{
    for (const auto& v : versions_) {
        // Without this skip a version that lists no files would count as a full match, since
        // nothing could set all to false.
        if (v.files.empty()) continue;
        bool all = true;
        for (const auto& [name, checksum] : v.files) {
            // The folder has to end in its own separator: "C:\Game" and "data.pak" would give
            // "C:\Gamedata.pak".
            std::string path = productFolder_ + name; // no separator added
            std::string digest;
            auto it = digestCache_.find(path);
            if (it != digestCache_.end()) digest = it->second;
            else {
                digest = DigestText(path, productFolder_);
                ++digestsComputed_;
                // Failures are not cached, so an unreadable file named by three versions can be
                // tried, and counted, three times.
                if (!digest.empty()) digestCache_[path] = digest;
            }
            // The test for an empty digest keeps an unreadable file from matching an entry whose
            // checksum is empty. The comparison is exact, so checksums must be in lower case.
            if (digest.empty() || digest != checksum) {
                all = false;
                break;
            }
        }
        if (all) {
            productVersion_ = v.productVersion;
            tqVersion_ = v.tqVersion;
            if (!v.patchUrl.empty()) patchUrl_ = v.patchUrl;
            return;
        }
    }
}

std::string Finder::DigestText(const std::string& windowsPath, const std::string& windowsFolder)
{
    std::string file = Canonical(core::ToHostPath(windowsPath));
    std::string folder = Canonical(core::ToHostPath(windowsFolder.empty() ? "." : windowsFolder));
    if (file.empty() || folder.empty()) return {};
    // Comparing one character past the folder name keeps siblings out: for folder "/g/Game", the
    // file "/g/Game2/x" differs at the "2", where "/" is expected. The root is exempt because
    // appending "/" would give "//", which no resolved path starts with.
    if (folder != "/" && file.compare(0, folder.size() + 1, folder + "/") != 0) return {};
    struct stat st{};
    if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > kMaxDigestBytes)
        return {};
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(file.c_str(), "rb"), &std::fclose);
    if (!f) return {};
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) return {};
    unsigned char buf[1024];
    uint64_t total = 0;
    for (;;) {
        size_t n = std::fread(buf, 1, sizeof buf, f.get());
        if (n == 0) break;
        total += n;
        if (total > kMaxDigestBytes) return {}; // grew while being read
        EVP_DigestUpdate(ctx.get(), buf, n);
    }
    // fread returns 0 at the end of the file and on an error alike; without this check a partly
    // read file would yield a digest.
    if (std::ferror(f.get())) return {};
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(ctx.get(), md, &len) != 1 || len != 16) return {};
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < len; ++i) {
        // The high half of the byte goes first, so 0x90 becomes "90".
        out += hex[md[i] >> 4];
        out += hex[md[i] & 15];
    }
    return out;
}
