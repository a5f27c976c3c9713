/*
 * Wraps OpenSSL's EVP digest interface so that callers feed bytes with Add and take the digest
 * with Finish, while HashFile streams a descriptor through it in blocks.
 */
#include "patch/Sha256.h"

#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include <openssl/evp.h>

namespace patch {

struct Sha256::State {
    EVP_MD_CTX* ctx = nullptr;
};

Sha256::Sha256() : state_(std::make_unique<State>())
{
    state_->ctx = EVP_MD_CTX_new();
    if (!state_->ctx || EVP_DigestInit_ex(state_->ctx, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available");
}

Sha256::~Sha256() { EVP_MD_CTX_free(state_->ctx); }

void Sha256::Add(const void* data, size_t size)
{
    if (size) EVP_DigestUpdate(state_->ctx, data, size);
}

Sha256Digest Sha256::Finish()
{
    Sha256Digest d{};
    unsigned int n = 0;
    EVP_DigestFinal_ex(state_->ctx, d.data(), &n);
    // A finished context takes no more data until it is initialised again.
    EVP_DigestInit_ex(state_->ctx, EVP_sha256(), nullptr);
    return d;
}

Sha256Digest Sha256::Of(std::string_view data)
{
    Sha256 h;
    h.Add(data.data(), data.size());
    return h.Finish();
}

std::optional<Sha256Digest> HashFile(int fd)
{
    // Rewinding makes the digest independent of the descriptor's position; one that cannot seek,
    // such as a pipe, gives nothing.
    if (lseek(fd, 0, SEEK_SET) != 0) return std::nullopt;
    Sha256 h;
    // One 64 KiB block per thread keeps it off the stack without sharing it between threads.
    static thread_local char block[1 << 16];
    for (;;) {
        const ssize_t n = read(fd, block, sizeof block);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        h.Add(block, static_cast<size_t>(n));
    }
    return h.Finish();
}

std::string ToHex(const Sha256Digest& digest)
{
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (uint8_t b : digest) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

} // namespace patch
