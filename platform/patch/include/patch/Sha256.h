// SHA-256 over OpenSSL's libcrypto: all at once, block by block, or of a file.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "patch/PatchManifest.h"

namespace patch {

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void Add(const void* data, size_t size);
    // The digest of everything added; the object starts over afterwards.
    Sha256Digest Finish();

    static Sha256Digest Of(std::string_view data);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The digest of an open file read from its start; nothing when it cannot be read.
std::optional<Sha256Digest> HashFile(int fd);

std::string ToHex(const Sha256Digest& digest);

} // namespace patch
