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

// E-mail links: percent-encoded, and refused where a header could slip in.
TEST(MailtoTest, AddressesAreEncodedOrRefused)
{
    const std::pair<const char*, const char*> rows[] = {
        {"obra.joe@example.com", "mailto:obra.joe@example.com"},
        {"a b%c@example.com", "mailto:a%20b%25c@example.com"},
        {"x@example.com?subject=hi", ""},
        {"x@example.com&cc=y", ""},
        {"x@example.com\nBcc: y", ""},
        {"", ""},
        {nullptr, ""},
    };
    for (const auto& [email, want] : rows) EXPECT_EQ(shell::MailtoAddress(email), want) << (email ? email : "null");
    std::vector<std::string> calls;
    shell::SetWebLauncher([&](const std::string& program, const std::string& arg) {
        calls.push_back(program + " " + arg);
        return true;
    });
    EXPECT_TRUE(shell::OpenMailAddress("joe@example.com"));
    EXPECT_FALSE(shell::OpenMailAddress("joe@example.com?body=x"));
    shell::SetWebLauncher(nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"xdg-open mailto:joe@example.com"}));
}

} // namespace
