// The patcher's sample, and its registration:
//   mendrel_write_sample write FOLDER
//     FOLDER/install   a product at version 1 (the client's stand-in "Vantor",
//                      a shell script that prints how it was started, and two
//                      data files);
//     FOLDER/update    the web folder: a signed step from 1 to 2 that changes
//                      the two data files, with their new contents;
//     FOLDER/publisher.txt  the public key, 64 hexadecimal digits.
//   mendrel_write_sample register INSTALL URL
//     registers the install folder (Windows form "C:" + host path) as the
//     client's product for automatic patching from the web folder URL, and
//     as the client the patcher restarts.
// The signing key is a test-only key, fixed here so that the sample's bytes
// stay the same from run to run; it signs nothing but this sample.
#include <sys/stat.h>

#include <openssl/evp.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "patch/PatchManifest.h"
#include "patch/Sha256.h"
#include "registry/Registry.h"

namespace {

namespace fs = std::filesystem;

constexpr unsigned char kTestOnlySeed[32] = {'M', 'e', 'n', 'd', 'r', 'e', 'l', ' ', 's', 'a', 'm', 'p', 'l', 'e', ' ', 't',
                                             'e', 's', 't', '-', 'o', 'n', 'l', 'y', ' ', 'k', 'e', 'y', ' ', '0', '0', '1'};

const char* const kClientProduct = "{AEDDF5A3-29CE-11D5-A8C2-000102246AAE}";

using Key = std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)>;

Key TestKey()
{
    return Key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, kTestOnlySeed, sizeof kTestOnlySeed),
               &EVP_PKEY_free);
}

std::string PublicHex(EVP_PKEY* key)
{
    unsigned char raw[32];
    size_t n = sizeof raw;
    EVP_PKEY_get_raw_public_key(key, raw, &n);
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (unsigned char b : raw) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

std::string Sign(EVP_PKEY* key, const std::string& data)
{
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    std::string signature(64, '\0');
    size_t n = signature.size();
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key) != 1 ||
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &n,
                       reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1)
        return {};
    return signature;
}

bool Write(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return bool(out);
}

int WriteSample(const fs::path& folder)
{
    const Key key = TestKey();
    if (!key) return 1;
    struct File {
        const char* path;    // in the install
        const char* payload; // in the web folder
        const char* before;
        const char* after;
    } files[] = {
        {"readme.txt", "2/readme.txt", "The sample product, version 1.\n", "The sample product, version 2.\n"},
        {"data\\table.dat", "2/table.dat", "table 1: red green blue\n", "table 2: red green blue yellow\n"},
    };
    patch::PatchManifest step;
    step.fromVersion = "1";
    step.toVersion = "2";
    bool ok = true;
    for (const File& f : files) {
        std::string host = f.path;
        for (char& c : host)
            if (c == '\\') c = '/';
        ok &= Write(folder / "install" / host, f.before);
        ok &= Write(folder / "update" / f.payload, f.after);
        patch::ManifestEntry e;
        e.path = f.path;
        e.oldHash = patch::Sha256::Of(f.before);
        e.newHash = patch::Sha256::Of(f.after);
        e.size = std::string(f.after).size();
        e.payload = f.payload;
        step.entries.push_back(e);
    }
    const std::string client = "#!/bin/sh\n# The sample's stand-in for the client: says how it was started.\n"
                               "echo \"Vantor started with: $*\"\n";
    ok &= Write(folder / "install" / "Vantor", client);
    fs::permissions(folder / "install" / "Vantor", fs::perms::owner_all | fs::perms::group_read |
                                                       fs::perms::group_exec | fs::perms::others_read |
                                                       fs::perms::others_exec);
    const std::string manifest = patch::WriteManifest(step);
    const std::string signature = Sign(key.get(), manifest);
    ok &= !signature.empty();
    ok &= Write(folder / "update" / "1.manifest", manifest);
    ok &= Write(folder / "update" / "1.manifest.sig", signature);
    ok &= Write(folder / "publisher.txt", PublicHex(key.get()) + "\n");
    return ok ? 0 : 1;
}

bool Set(const std::string& key, const char* name, const std::string& value)
{
    HKEY k = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const bool ok = RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                   static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
    RegCloseKey(k);
    return ok;
}

int Register(const std::string& install, const std::string& url)
{
    const Key key = TestKey();
    if (!key) return 1;
    std::string windows = "C:" + fs::absolute(install).lexically_normal().string();
    for (char& c : windows)
        if (c == '/') c = '\\';
    while (windows.size() > 3 && windows.back() == '\\') windows.pop_back();
    const std::string product = std::string("SOFTWARE\\Oberane\\DadeVAZuzud\\") + kClientProduct;
    const std::string library = std::string("SOFTWARE\\pocketsoft\\rtpatch\\DadeVAZuzud\\client\\") + kClientProduct;
    bool ok = Set(product, "ApplyDir", windows) && Set(product, "", "Vantor (sample)");
    ok = ok && Set(library, "UpdateURL", url) && Set(library, "CurrentVersion", "1") &&
         Set(library, "PublicKey", PublicHex(key.get()));
    ok = ok && Set("SOFTWARE\\Oberane\\Tessary\\", "Directory", windows) &&
         Set("SOFTWARE\\Oberane\\Tessary\\", "Exe", "Vantor");
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "write" && argc == 3) return WriteSample(argv[2]);
    if (mode == "register" && argc == 4) return Register(argv[2], argv[3]);
    std::fprintf(stderr, "usage: mendrel_write_sample write FOLDER | register INSTALL URL\n");
    return 2;
}
