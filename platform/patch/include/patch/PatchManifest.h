// One version step of a product's update: which files change from one
// version to the next, and where their new contents are.
//
// The byte form (little-endian, nothing after the last entry):
//   "MDPM"                       4 bytes
//   u16 format                   1; a larger number is a newer form (NewerFormat)
//   u8 n, n bytes                the version it applies to
//   u8 n, n bytes                the version it makes
//   u32 count                    entries, at most kMaxEntries
//   count times:
//     u16 n, n bytes             relative path, '\' or '/' between components
//     u8 flags                   bit 0: an old hash follows; other bits 0
//     [32 bytes]                 SHA-256 the file must have before (else any or none)
//     32 bytes                   SHA-256 of the new file
//     u64 size                   bytes of the new file, at most kMaxFileSize
//     u16 n, n bytes             payload name, relative to the web folder
// Versions are 1 to 64 of [A-Za-z0-9._-]; payload names 1 to 255 of those and
// '/', without empty, "." or ".." components; paths 1 to 1024 bytes without
// empty, "." or ".." components, ':' or control characters, each path once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace patch {

using Sha256Digest = std::array<uint8_t, 32>;

struct ManifestEntry {
    std::string path;
    std::optional<Sha256Digest> oldHash;
    Sha256Digest newHash{};
    uint64_t size = 0;
    std::string payload;
};

struct PatchManifest {
    static constexpr uint16_t kFormat = 1;
    static constexpr uint32_t kMaxEntries = 65536;
    static constexpr uint64_t kMaxFileSize = uint64_t(4) << 30;
    static constexpr size_t kMaxBytes = size_t(16) << 20;

    std::string fromVersion, toVersion;
    std::vector<ManifestEntry> entries;
};

enum class ManifestStatus { Ok, Damaged, NewerFormat };

struct ManifestReadResult {
    ManifestStatus status = ManifestStatus::Damaged;
    size_t offset = 0;   // where reading stopped
    std::string error;   // empty when Ok
    explicit operator bool() const { return status == ManifestStatus::Ok; }
};

ManifestReadResult ReadManifest(std::string_view bytes, PatchManifest* out);
// The byte form of a manifest (for the publisher's tools and tests); the
// fields are written as they are, checked by nobody.
std::string WriteManifest(const PatchManifest& manifest);

bool IsValidVersion(std::string_view version);
// The components of a manifest path, or nothing when it is not one.
std::optional<std::vector<std::string>> SplitEntryPath(std::string_view path);

} // namespace patch
