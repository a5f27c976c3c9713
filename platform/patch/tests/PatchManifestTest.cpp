/*
 * Checks the manifest reader and writer against bytes put together by hand, so a mistake shared by
 * both cannot hide itself. The small helpers encode numbers and hashes, and Fixture joins them
 * into one valid manifest. The tests read it field by field, cut it at each length and swap in bad
 * fields. Both the status and the error text are compared, and the output must stay untouched when
 * reading fails. The SHA-256 used for the file hashes is checked against known digests.
 */
#include "patch/PatchManifest.h"

#include <gtest/gtest.h>

#include <string>

#include "patch/Sha256.h"

namespace {

using patch::ManifestStatus;

// Low byte first: 10 becomes 0A 00. The wider helpers put the low half first in the same way.
std::string U16(uint16_t v) { return {char(v & 0xFF), char(v >> 8)}; }
std::string U32(uint32_t v) { return U16(uint16_t(v)) + U16(uint16_t(v >> 16)); }
std::string U64(uint64_t v) { return U32(uint32_t(v)) + U32(uint32_t(v >> 32)); }
// 32 bytes is the length of a SHA-256 digest.
std::string Hash(char fill) { return std::string(32, fill); }

// Two entries: "data\\a.txt" (old hash of 0x11, new of 0x22, 5 bytes, payload
// "2/a") and "b.bin" (new file: hash of 0x33, 0 bytes, payload "2/b").
std::string Fixture(uint16_t format = 1)
{
    // The version texts have a one-byte length in front, the paths and payload names a two-byte
    // one. "\x01" and "1" are separate literals because a hex escape would swallow the digit after
    // it. The byte after a path says whether an old hash follows. The zero flag is built as a
    // string of one character, since the literal "\0" would add nothing.
    return std::string("MDPM") + U16(format) + "\x01" "1" + "\x01" "2" + U32(2) +
           U16(10) + "data\\a.txt" + "\x01" + Hash(0x11) + Hash(0x22) + U64(5) + U16(3) + "2/a" +
           U16(5) + "b.bin" + std::string(1, '\0') + Hash(0x33) + U64(0) + U16(3) + "2/b";
}

TEST(PatchManifestTest, ReadsTheFieldsInTheirOrder)
{
    patch::PatchManifest m;
    const std::string bytes = Fixture();
    const auto r = patch::ReadManifest(bytes, &m);
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(r.offset, bytes.size());
    EXPECT_EQ(m.fromVersion, "1");
    EXPECT_EQ(m.toVersion, "2");
    ASSERT_EQ(m.entries.size(), 2u);
    EXPECT_EQ(m.entries[0].path, "data\\a.txt");
    ASSERT_TRUE(m.entries[0].oldHash);
    // The last byte of the old hash and the first of the new one together pin the border between
    // the two.
    EXPECT_EQ((*m.entries[0].oldHash)[31], 0x11);
    EXPECT_EQ(m.entries[0].newHash[0], 0x22);
    EXPECT_EQ(m.entries[0].size, 5u);
    EXPECT_EQ(m.entries[0].payload, "2/a");
    EXPECT_EQ(m.entries[1].path, "b.bin");
    EXPECT_FALSE(m.entries[1].oldHash);
    EXPECT_EQ(m.entries[1].newHash[0], 0x33);
    EXPECT_EQ(m.entries[1].size, 0u);
    EXPECT_EQ(m.entries[1].payload, "2/b");
    // The writer gives back the same bytes.
    EXPECT_EQ(patch::WriteManifest(m), bytes);
}

TEST(PatchManifestTest, EveryShortenedFixtureIsDamaged)
{
    const std::string bytes = Fixture();
    // Tries each proper prefix, from no bytes to one short of the end, so a cut may fall inside a
    // number, a hash or a name.
    for (size_t n = 0; n < bytes.size(); ++n) {
        patch::PatchManifest m;
        // A marker: if the reader filled the output before it knew the whole manifest was good,
        // this text would be gone.
        m.fromVersion = "untouched";
        const auto r = patch::ReadManifest(std::string_view(bytes).substr(0, n), &m);
        EXPECT_EQ(r.status, ManifestStatus::Damaged) << n;
        EXPECT_LE(r.offset, n);
        EXPECT_FALSE(r.error.empty());
        EXPECT_EQ(m.fromVersion, "untouched") << n; // nothing half-read is handed out
    }
}

TEST(PatchManifestTest, RefusedFields)
{
    const std::string head = std::string("MDPM") + U16(1);
    // Builds a step from 1 to 2 with a single entry, valid apart from the arguments, so a refusal
    // points at the path, the payload name or the flag. The default flag 0 means no old hash.
    auto one = [&](const std::string& path, const std::string& payload, const std::string& flags = std::string(1, '\0')) {
        return head + "\x01" "1" "\x01" "2" + U32(1) + U16(uint16_t(path.size())) + path + flags + Hash(1) + U64(1) +
               U16(uint16_t(payload.size())) + payload;
    };
    // Formats above 1 count as newer, but 0 as damaged. The huge entry count comes with no entry
    // bytes behind it, so it must be refused and not believed. The repeated path has different
    // hashes and payloads, so the path alone is the fault. The oversized entry claims 5 << 30,
    // which is 5368709120 bytes.
    const struct {
        const char* name;
        std::string bytes;
        ManifestStatus status;
    } cases[] = {
        {"wrong magic", "MDPX" + Fixture().substr(4), ManifestStatus::Damaged},
        {"format 0", Fixture(0), ManifestStatus::Damaged},
        {"format 2", Fixture(2), ManifestStatus::NewerFormat},
        {"format 0xFFFF", Fixture(0xFFFF), ManifestStatus::NewerFormat},
        {"empty version", head + std::string(1, '\0') + "\x01" "2" + U32(0), ManifestStatus::Damaged},
        {"version with a slash", head + "\x03" "1/2" "\x01" "2" + U32(0), ManifestStatus::Damaged},
        {"step to itself", head + "\x01" "1" "\x01" "1" + U32(0), ManifestStatus::Damaged},
        {"no entries", head + "\x01" "1" "\x01" "2" + U32(0), ManifestStatus::Ok},
        {"count beyond the bytes", head + "\x01" "1" "\x01" "2" + U32(0x7FFFFFFF), ManifestStatus::Damaged},
        {"parent folder", one("..\\x", "p"), ManifestStatus::Damaged},
        {"inner parent folder", one("a/../../x", "p"), ManifestStatus::Damaged},
        {"absolute", one("\\etc\\x", "p"), ManifestStatus::Damaged},
        {"drive", one("C:\\x", "p"), ManifestStatus::Damaged},
        {"dot", one("a\\.\\x", "p"), ManifestStatus::Damaged},
        {"trailing separator", one("a\\", "p"), ManifestStatus::Damaged},
        {"control character", one("a\nb", "p"), ManifestStatus::Damaged},
        {"payload climbs", one("a", "../p"), ManifestStatus::Damaged},
        {"payload absolute", one("a", "/p"), ManifestStatus::Damaged},
        {"payload with a query", one("a", "p?x=1"), ManifestStatus::Damaged},
        {"unknown flag", one("a", "p", "\x02"), ManifestStatus::Damaged},
        {"a plain entry", one("a\\b c.txt", "p/q"), ManifestStatus::Ok},
        {"same path twice", head + "\x01" "1" "\x01" "2" + U32(2) + U16(1) + "a" + std::string(1, '\0') + Hash(1) +
                                U64(1) + U16(1) + "p" + U16(1) + "a" + std::string(1, '\0') + Hash(2) + U64(1) +
                                U16(1) + "q",
         ManifestStatus::Damaged},
        {"size beyond the bound", head + "\x01" "1" "\x01" "2" + U32(1) + U16(1) + "a" + std::string(1, '\0') +
                                      Hash(1) + U64(uint64_t(5) << 30) + U16(1) + "p",
         ManifestStatus::Damaged},
        {"bytes after the end", Fixture() + "x", ManifestStatus::Damaged},
    };
    for (const auto& c : cases) {
        patch::PatchManifest m;
        const auto r = patch::ReadManifest(c.bytes, &m);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.error;
        // An error text is present exactly when the status is not Ok, and that holds for the newer
        // format as well.
        EXPECT_EQ(r.error.empty(), c.status == ManifestStatus::Ok) << c.name;
    }
}

TEST(PatchManifestTest, Sha256OfKnownTexts)
{
    // The empty text counts because a manifest may list a file of 0 bytes. The expected digests
    // also fix ToHex to lower-case digits.
    EXPECT_EQ(patch::ToHex(patch::Sha256::Of("")),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(patch::ToHex(patch::Sha256::Of("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

} // namespace
