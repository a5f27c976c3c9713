// Finder: detects the installed version of a product by digesting its files
// with MD5 and comparing with the known versions of its versions file; the
// first version whose every file matches wins. State lives until the next
// Load, which starts from scratch except for the default patch address of the
// last product found. Apartment-threaded: no locks.
//
// Files are digested only when they are regular files inside the product
// folder (after links and ".." are resolved) and no larger than
// kMaxDigestBytes; anything else counts as a file that cannot be opened, so a
// versions file cannot make the finder read outside the installation.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Revisk/IFinder.h"

class Finder final : public IFinder {
public:
    // Largest file digested: the products' executables and data packs are far below it.
    static constexpr uint64_t kMaxDigestBytes = 1ull << 30;

    static HRESULT Create(IUnknown* outer, REFIID iid, void** out);

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override;

    // IDispatch: the members of IFinder by their dispatch ids; no type information.
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
    HRESULT Invoke(DISPID id, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excepInfo, UINT* argErr) override;

    HRESULT GetProductName(BSTR* out) override;
    HRESULT GetVersionsFilePath(BSTR* out) override;
    HRESULT GetProductVersion(BSTR* out) override;
    HRESULT GetTessaryVersion(BSTR* out) override;
    HRESULT Load(BSTR product, BSTR versionsFile, BSTR productFolder) override;
    HRESULT GetPatchURL(BSTR* out) override;
    HRESULT IsVersionDetected(LONG* detected) override;
    HRESULT FindPatchURL(BSTR tqVersion, BSTR productVersion, BSTR* out) override;

    // MD5 of a file as 32 lower-case hex digits; empty when it cannot be
    // read, is not a regular file inside folder, or is too large.
    static std::string DigestText(const std::string& windowsPath, const std::string& windowsFolder);
    // Digests computed during the last Load (a test hook for the cache).
    int DigestsComputed() const { return digestsComputed_; }

private:
    struct KnownVersion {
        std::string productVersion, tqVersion, patchUrl;
        std::vector<std::pair<std::string, std::string>> files; // name, checksum
    };
    Finder();
    ~Finder();
    void Detect();

    ULONG refs_ = 1;
    std::string productName_, productFolder_, productVersion_, tqVersion_, patchUrl_, defaultPatchUrl_;
    std::vector<KnownVersion> versions_;
    std::map<std::string, std::string> digestCache_;
    int digestsComputed_ = 0;
};
