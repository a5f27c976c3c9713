/*
 * Exercises the patch signature functions from text to disk: a publisher key parsed from hex text,
 * a detached signature checked over bytes in memory, then the same check over two files. The
 * signing tests sign with a testsign::Publisher and first verify a case that must pass, so each
 * later refusal comes from the one thing changed.
 */
#include "patch/Signature.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testsupport/Signing.h"
#include "testsupport/TempFolder.h"

namespace {

TEST(PatchSignatureTest, PublisherKeyTexts)
{
    // A key is 64 hex digits, two for each byte. Blanks around it are accepted, but one inside is
    // not, even where the length still comes to 64 (62 + " a").
    const std::string good(64, 'a');
    const struct {
        std::string text;
        bool ok;
    } cases[] = {
        {good, true},
        {"  " + std::string(64, 'F') + "\t", true},
        {std::string(63, 'a'), false},
        {std::string(65, 'a'), false},
        {std::string(62, 'a') + "g0", false},
        {std::string(62, 'a') + " a", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(patch::ParsePublisherKey(c.text).has_value(), c.ok) << c.text;
    const auto key = patch::ParsePublisherKey("00ff10" + std::string(58, '0'));
    ASSERT_TRUE(key);
    EXPECT_EQ((*key)[0], 0x00);
    EXPECT_EQ((*key)[1], 0xff);
    EXPECT_EQ((*key)[2], 0x10);
}

TEST(PatchSignatureTest, OnlyTheUntouchedArchiveUnderThePublishersKeyVerifies)
{
    testsign::Publisher publisher, stranger;
    const std::string data = "PK\x03\x04 the patcher archive";
    const std::string signature = publisher.Sign(data);
    EXPECT_TRUE(patch::VerifyDetachedSignature(data, signature, publisher.publicKey));

    std::string changedData = data;
    // Flipping one bit keeps the length, so a size check alone cannot explain the refusal.
    changedData.back() ^= 1;
    std::string changedSignature = signature;
    changedSignature[10] ^= 1;
    EXPECT_FALSE(patch::VerifyDetachedSignature(changedData, signature, publisher.publicKey));
    EXPECT_FALSE(patch::VerifyDetachedSignature(data, changedSignature, publisher.publicKey));
    EXPECT_FALSE(patch::VerifyDetachedSignature(data, signature, stranger.publicKey));
    EXPECT_FALSE(patch::VerifyDetachedSignature(data, signature.substr(0, 63), publisher.publicKey));
    EXPECT_FALSE(patch::VerifyDetachedSignature(data, signature + "x", publisher.publicKey));
    EXPECT_FALSE(patch::VerifyDetachedSignature(data, "", publisher.publicKey));
}

TEST(PatchSignatureTest, SignedFiles)
{
    testsupport::TempFolder folder;
    testsign::Publisher publisher;
    const std::string archive = folder.path + "/a.zip", sig = folder.path + "/a.zip.sig";
    const std::string data(200000, 'z'); // more than one read block
    // Each temporary stream is flushed and closed at the end of its statement, before the files
    // are read back.
    std::ofstream(archive, std::ios::binary) << data;
    std::ofstream(sig, std::ios::binary) << publisher.Sign(data);
    EXPECT_TRUE(patch::VerifySignedFile(archive, sig, publisher.publicKey));
    // The signature is good here; 200000 bytes against a limit of 1000 is what refuses it.
    EXPECT_FALSE(patch::VerifySignedFile(archive, sig, publisher.publicKey, 1000)); // larger than allowed
    EXPECT_FALSE(patch::VerifySignedFile(archive, folder.path + "/missing.sig", publisher.publicKey));
    EXPECT_FALSE(patch::VerifySignedFile(folder.path + "/missing.zip", sig, publisher.publicKey));
}

} // namespace
