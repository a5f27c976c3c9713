// The publisher's signature over downloaded data (the client's patcher archive,
// the patch layer's manifests): a detached Ed25519
// signature (64 bytes, as written by the publisher's signing tool) checked
// against the publisher's public key (32 bytes, written as 64 hexadecimal
// digits in the client's settings). Downloaded code runs only from an archive
// that verifies.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace patch {

using PublisherKey = std::array<uint8_t, 32>;

// The key from its 64 hexadecimal digits (either case, blanks around it
// allowed); nothing for any other text.
std::optional<PublisherKey> ParsePublisherKey(std::string_view hex);

// True only when `signature` is exactly 64 bytes and signs `data` under `key`.
bool VerifyDetachedSignature(std::string_view data, std::string_view signature, const PublisherKey& key);

// The same for two host files (the archive and its signature); false when
// either cannot be read or the archive is larger than `maxBytes`.
bool VerifySignedFile(const std::string& archive, const std::string& signatureFile, const PublisherKey& key,
                      uint64_t maxBytes = uint64_t(256) << 20);

} // namespace patch
