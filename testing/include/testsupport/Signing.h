// The publisher's side for tests: an Ed25519 key pair and detached
// signatures (OpenSSL's libcrypto; the test links it).
#pragma once

#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace testsign {

// Generates a fresh Ed25519 key pair when constructed and keeps it for the object's life, so a
// signature from one instance verifies only against that instance's public key. The raw public
// half is copied out once, and Hex renders that copy while Sign works from the key object.
class Publisher {
public:
    Publisher() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free)
    {
        // Goes in as the buffer's capacity and comes back as the length written, so the last test
        // below insists on exactly 32 bytes.
        size_t n = publicKey.size();
        if (!key_ || EVP_PKEY_get_raw_public_key(key_.get(), publicKey.data(), &n) != 1 || n != publicKey.size())
            throw std::runtime_error("no Ed25519 key");
    }
    std::string Sign(const std::string& data) const
    {
        std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        std::string signature(64, '\0');
        size_t n = signature.size();
        // The digest stays null because Ed25519 does its own hashing, and the message goes in
        // whole, in one call.
        if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
            EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &n,
                           reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1)
            throw std::runtime_error("cannot sign");
        return signature;
    }
    std::string Hex() const
    {
        static const char* digits = "0123456789abcdef";
        std::string s;
        for (uint8_t b : publicKey) {
            // High half first: 0x3A gives "3a".
            s += digits[b >> 4];
            s += digits[b & 15];
        }
        return s;
    }

    std::array<uint8_t, 32> publicKey{};

private:
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key_;
};

} // namespace testsign
