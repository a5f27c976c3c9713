/*
 * Decodes the publisher's key from text and checks Ed25519 signatures through OpenSSL. A malformed
 * key gives nothing, and failed reads, setups or checks all give false, so a caller cannot tell a
 * bad signature from an error that kept it from being checked.
 */
#include "patch/Signature.h"

#include <cstdio>
#include <memory>

#include <openssl/evp.h>

namespace patch {

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads the whole file; one of exactly maxBytes passes, and the limit is tested before each append
// so that out never grows beyond it.
bool ReadFile(const std::string& path, uint64_t maxBytes, std::string& out)
{
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f) return false;
    out.clear();
    char block[65536];
    size_t n = 0;
    while ((n = std::fread(block, 1, sizeof block, f.get())) > 0) {
        if (out.size() + n > maxBytes) return false;
        out.append(block, n);
    }
    // fread returns 0 both at the end and on an error; only ferror tells them apart.
    return !std::ferror(f.get());
}

} // namespace

std::optional<PublisherKey> ParsePublisherKey(std::string_view hex)
{
    while (!hex.empty() && (hex.front() == ' ' || hex.front() == '\t')) hex.remove_prefix(1);
    while (!hex.empty() && (hex.back() == ' ' || hex.back() == '\t')) hex.remove_suffix(1);
    if (hex.size() != 64) return std::nullopt;
    PublisherKey key{};
    for (size_t i = 0; i < key.size(); ++i) {
        const int hi = HexDigit(hex[2 * i]), lo = HexDigit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // The digits "7f" give 7 * 16 + 15 = 127.
        key[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return key;
}

bool VerifyDetachedSignature(std::string_view data, std::string_view signature, const PublisherKey& key)
{
    if (signature.size() != 64) return false;
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()), &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 hashes internally, so no digest type is given and the data goes in whole.
    if (!pkey || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
    // A negative result means an error, so it is compared with 1 rather than used as a truth
    // value.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                            reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
}

bool VerifySignedFile(const std::string& archive, const std::string& signatureFile, const PublisherKey& key,
                      uint64_t maxBytes)
{
    std::string data, signature;
    if (!ReadFile(archive, maxBytes, data) || !ReadFile(signatureFile, 1024, signature)) return false;
    return VerifyDetachedSignature(data, signature, key);
}

} // namespace patch
