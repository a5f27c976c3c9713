/*
 * Parses the binary manifest into a PatchManifest and writes one back. ReadManifest drives a small
 * bounds-checking cursor over the bytes, asks for room before it reads and stops at the first
 * thing it does not accept, so the caller gets either a whole manifest or a status, an offset and
 * a text. Versions, paths and payload names are checked while reading, since the updater later
 * builds web addresses and file names from them. WriteManifest is the mirror image without checks
 * and must keep the same field order.
 */
#include "patch/PatchManifest.h"

#include <set>

#include "core/ByteStream.h"

namespace patch {

namespace {

bool IsNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

// Walks the name one '/'-separated part at a time; "a//b" and "a/" both yield an empty part and
// are refused.
bool IsValidPayload(std::string_view name)
{
    if (name.empty() || name.size() > 255) return false;
    size_t start = 0;
    for (;;) {
        const size_t end = name.find('/', start);
        const std::string_view part = name.substr(start, end == std::string_view::npos ? end : end - start);
        if (part.empty() || part == "." || part == "..") return false;
        for (char c : part)
            if (!IsNameChar(c)) return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

// A cursor over the manifest's bytes that records a failure in the caller's result, which must
// outlive it.
class Reader {
public:
    Reader(std::string_view bytes, ManifestReadResult& result)
        : in_(bytes.data(), bytes.size()), result_(result)
    {
    }

    bool Fail(const std::string& what, ManifestStatus status = ManifestStatus::Damaged)
    {
        // Only the first failure is kept: when Text has already named the cause, a later call
        // cannot overwrite it or its offset.
        if (result_.error.empty()) {
            result_.status = status;
            result_.offset = in_.Position();
            result_.error = what;
        }
        return false;
    }
    // A text after its length; false at the end of the bytes.
    bool Text(size_t length, std::string& out, const char* what)
    {
        // Need comes before Current and Skip so that a length taken from the bytes cannot reach
        // past their end.
        if (!in_.Need(length)) return Fail(std::string("the bytes end inside ") + what);
        out.assign(reinterpret_cast<const char*>(in_.Current()), length);
        in_.Skip(length);
        return true;
    }
    bool Digest(Sha256Digest& out)
    {
        if (!in_.Need(out.size())) return Fail("the bytes end inside a hash");
        in_.ReadBytes(out.data(), out.size());
        return true;
    }
    core::ByteReader& In() { return in_; }

private:
    core::ByteReader in_;
    ManifestReadResult& result_;
};

} // namespace

// '/' is not a name character, so a version stays one component when RunUpdate appends ".manifest"
// to it.
bool IsValidVersion(std::string_view version)
{
    if (version.empty() || version.size() > 64) return false;
    for (char c : version)
        if (!IsNameChar(c)) return false;
    return true;
}

std::optional<std::vector<std::string>> SplitEntryPath(std::string_view path)
{
    if (path.empty() || path.size() > 1024) return std::nullopt;
    std::vector<std::string> parts;
    std::string part;
    // The loop runs one past the end and treats that position as a separator, which closes the
    // last component: "a/b" pushes "a" at index 1 and "b" at index 3, while "a/" fails at index 2
    // on an empty one.
    for (size_t i = 0; i <= path.size(); ++i) {
        const char c = i < path.size() ? path[i] : '\\';
        if (c == '\\' || c == '/') {
            if (part.empty() || part == "." || part == "..") return std::nullopt;
            parts.push_back(std::move(part));
            part.clear();
            continue;
        }
        // The cast keeps bytes from 0x80 up, such as UTF-8 text, from comparing as negative and
        // being refused as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == ':' || c == 0x7F) return std::nullopt;
        part += c;
    }
    return parts;
}

ManifestReadResult ReadManifest(std::string_view bytes, PatchManifest* out)
{
    ManifestReadResult result;
    PatchManifest m;
    Reader r(bytes, result);
    core::ByteReader& in = r.In();
    if (bytes.size() > PatchManifest::kMaxBytes) {
        r.Fail("larger than a manifest may be");
        return result;
    }
    // Six bytes cover the mark and the format number, so the U16 below needs no check of its own.
    if (!in.Need(6) || std::string_view(bytes.data(), 4) != "MDPM") {
        r.Fail("not a manifest");
        return result;
    }
    in.Skip(4);
    const uint16_t format = in.U16();
    // Decided before anything else is read, because a newer format may lay out the rest
    // differently.
    if (format > PatchManifest::kFormat) {
        r.Fail("manifest format " + std::to_string(format) + " is newer than this reader's",
               ManifestStatus::NewerFormat);
        return result;
    }
    if (format == 0) {
        r.Fail("manifest format 0");
        return result;
    }
    for (std::string* version : {&m.fromVersion, &m.toVersion}) {
        if (!in.Need(1)) {
            r.Fail("the bytes end before a version");
            return result;
        }
        if (!r.Text(in.U8(), *version, "a version")) return result;
        if (!IsValidVersion(*version)) {
            r.Fail("a version of other characters than letters, digits, '.', '_' and '-'");
            return result;
        }
    }
    if (m.fromVersion == m.toVersion) {
        r.Fail("a step from a version to itself");
        return result;
    }
    if (!in.Need(4)) {
        r.Fail("the bytes end before the entry count");
        return result;
    }
    const uint32_t count = in.U32();
    if (count > PatchManifest::kMaxEntries) {
        r.Fail("more entries than a manifest may hold");
        return result;
    }
    // Each entry needs at least 2 + 1 + 1 + 32 + 8 + 2 + 1 bytes: a count
    // the bytes cannot hold is refused before anything is reserved.
    if (uint64_t(count) * 47 > in.Remaining()) {
        r.Fail("the bytes cannot hold that many entries");
        return result;
    }
    // The reserve is bounded by the bytes at hand: with 100 left, a count of two (94 bytes) gets
    // here and a count of three (141) does not.
    m.entries.reserve(count);
    std::set<std::string> seen;
    for (uint32_t i = 0; i < count; ++i) {
        ManifestEntry e;
        if (!in.Need(2)) {
            r.Fail("the bytes end before an entry");
            return result;
        }
        if (!r.Text(in.U16(), e.path, "a path")) return result;
        const auto parts = SplitEntryPath(e.path);
        if (!parts) {
            r.Fail("the path \"" + e.path + "\" does not stay inside the target folder");
            return result;
        }
        // Rebuilt from the components so that "a/b" and "a\b" give the same key and count as one
        // path.
        std::string key;
        for (const std::string& p : *parts) key += p + '\\';
        if (!seen.insert(key).second) {
            r.Fail("the path \"" + e.path + "\" comes twice");
            return result;
        }
        if (!in.Need(1)) {
            r.Fail("the bytes end before an entry's flags");
            return result;
        }
        const uint8_t flags = in.U8();
        if (flags & ~1u) {
            r.Fail("unknown entry flags");
            return result;
        }
        if (flags & 1u) {
            Sha256Digest old{};
            if (!r.Digest(old)) return result;
            e.oldHash = old;
        }
        if (!r.Digest(e.newHash)) return result;
        if (!in.Need(8)) {
            r.Fail("the bytes end before an entry's size");
            return result;
        }
        e.size = in.U64();
        if (e.size > PatchManifest::kMaxFileSize) {
            r.Fail("a file larger than an update may bring");
            return result;
        }
        if (!in.Need(2)) {
            r.Fail("the bytes end before a payload name");
            return result;
        }
        if (!r.Text(in.U16(), e.payload, "a payload name")) return result;
        if (!IsValidPayload(e.payload)) {
            r.Fail("the payload name \"" + e.payload + "\" is not a name inside the web folder");
            return result;
        }
        m.entries.push_back(std::move(e));
    }
    if (in.Remaining() != 0) {
        r.Fail("bytes after the last entry");
        return result;
    }
    result.status = ManifestStatus::Ok;
    result.offset = in.Position();
    // The caller's manifest is filled only after every check has passed; a null out just checks
    // the bytes.
    if (out) *out = std::move(m);
    return result;
}

std::string WriteManifest(const PatchManifest& m)
{
    core::ByteWriter w;
    w.Bytes("MDPM", 4);
    w.U16(PatchManifest::kFormat);
    for (const std::string* version : {&m.fromVersion, &m.toVersion}) {
        // The casts cut lengths to the field's width: a version of 300 bytes would be written with
        // length 44, so callers must pass fields that ReadManifest would accept.
        w.U8(static_cast<uint8_t>(version->size()));
        w.Bytes(version->data(), version->size());
    }
    w.U32(static_cast<uint32_t>(m.entries.size()));
    for (const ManifestEntry& e : m.entries) {
        w.U16(static_cast<uint16_t>(e.path.size()));
        w.Bytes(e.path.data(), e.path.size());
        w.U8(e.oldHash ? 1 : 0);
        if (e.oldHash) w.Bytes(e.oldHash->data(), e.oldHash->size());
        w.Bytes(e.newHash.data(), e.newHash.size());
        w.U64(e.size);
        w.U16(static_cast<uint16_t>(e.payload.size()));
        w.Bytes(e.payload.data(), e.payload.size());
    }
    return std::string(w.Data().begin(), w.Data().end());
}

} // namespace patch
