#include "shell/WebOpener.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct AddressCase {
    const char* address;
    bool opened;
};

class WebOpenerTest : public ::testing::TestWithParam<AddressCase> {
protected:
    void SetUp() override
    {
        shell::SetWebLauncher([this](const std::string& program, const std::string& argument) {
            calls.push_back({program, argument});
            return true;
        });
    }
    void TearDown() override { shell::SetWebLauncher(nullptr); }
    std::vector<std::pair<std::string, std::string>> calls;
};

TEST_P(WebOpenerTest, OpensOnlyWebAddressesAsOneArgument)
{
    const AddressCase& c = GetParam();
    EXPECT_EQ(shell::OpenWebAddress(c.address), c.opened) << (c.address ? c.address : "(null)");
    if (c.opened) {
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].first, "xdg-open");
        EXPECT_EQ(calls[0].second, c.address); // unchanged, not split at blanks or ';'
    } else {
        EXPECT_TRUE(calls.empty());
    }
}

const AddressCase kAddresses[] = {
    {"http://play.example/now?u=a&game=kelvra", true},
    {"HTTPS://play.example/", true},
    {"https://play.example/a b;rm -rf x", true},
    {"http:/play.example", false},
    {"ftp://play.example/", false},
    {"file:///etc/passwd", false},
    {"javascript:alert(1)", false},
    {"/usr/bin/xterm", false},
    {"--help", false},
    {"https://play.example/\nsecond", false},
    {"https://play.example/\x7f", false},
    {"", false},
    {nullptr, false},
};

INSTANTIATE_TEST_SUITE_P(Addresses, WebOpenerTest, ::testing::ValuesIn(kAddresses));

TEST(WebOpenerFailureTest, AnOpenerThatCannotStartIsReported)
{
    shell::SetWebLauncher([](const std::string&, const std::string&) { return false; });
    EXPECT_FALSE(shell::OpenWebAddress("https://play.example/"));
    shell::SetWebLauncher(nullptr);
}

} // namespace
