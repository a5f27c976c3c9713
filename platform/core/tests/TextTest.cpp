/*
 * Pins down conversion between UTF-8, UTF-16 and Windows-1252, then number formatting and parsing.
 * Most tests run a table of cases or single expectations with exact bytes, including what comes
 * out for input that cannot be converted. The locale test differs, as it changes process-wide
 * state: it finds or builds a decimal-comma locale, switches to it, collects its results and
 * switches back before checking them.
 */
#include "core/Text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#include <locale.h>

using namespace core;

TEST(Text, Utf8AndUtf16)
{
    struct Case {
        const char* utf8;
        std::u16string utf16;
    };
    const Case cases[] = {
        {"plain", u"plain"},
        {"caf\xC3\xA9", u"caf\u00E9"},
        {"\xE2\x82\xAC 5", u"\u20AC 5"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"}, // a surrogate pair
        {"", u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8) << c.utf8;
    }
    // Both strings get an explicit length of 3, since building them from the bare literal would
    // stop at the zero and compare only "a".
    EXPECT_EQ(Utf8ToUtf16(std::string("a\0b", 3)), std::u16string(u"a\0b", 3));
}

TEST(Text, InvalidSequencesBecomeReplacementCharacters)
{
    struct Case {
        const char* name;
        std::string utf8;
        std::u16string utf16;
    };
    // Here each rejected byte gives its own U+FFFD, not each sequence: the cut-off E2 82 gives two
    // and F4 90 80 80 gives four.
    const Case cases[] = {
        {"lone continuation byte", "a\x80z", u"a\uFFFDz"},
        {"truncated at the end", "a\xE2\x82", u"a\uFFFD\uFFFD"},
        {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"invalid lead byte", "\xFF", u"\uFFFD"},
    };
    for (const Case& c : cases) EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.name;

    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
    // The literal is split because a hex escape takes in every hex digit after it, so "\xBDa"
    // would be read as one escape.
    EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t(0xDC00), u'a'}), "\xEF\xBF\xBD" "a");
}

TEST(Text, Windows1252)
{
    // Byte 81 has no character assigned in Windows-1252; it maps to U+0081 and back, so it
    // survives a round trip.
    EXPECT_EQ(Cp1252ToUtf16("\x80\x92\x9F\xE9\x81"), u"\u20AC\u2019\u0178\u00E9\u0081");
    EXPECT_EQ(Utf16ToCp1252(u"\u20AC\u2019\u0178\u00E9\u0081"), "\x80\x92\x9F\xE9\x81");
    EXPECT_EQ(Utf16ToCp1252(u"a\u4E00b"), "a?b");
    EXPECT_EQ(Utf16ToCp1252(u"a\u4E00b", '_'), "a_b");
    EXPECT_EQ(Utf16ToCp1252(u"\u0080"), "?"); // U+0080 has no Windows-1252 byte
    EXPECT_EQ(Cp1252ToUtf8("\x80"), "\xE2\x82\xAC");
    // E4 B8 80 is one character, so a single ? stands for its three bytes.
    EXPECT_EQ(Utf8ToCp1252("\xE2\x82\xAC\xC3\xA9\xE4\xB8\x80"), "\x80\xE9?");
    EXPECT_EQ(Utf16ToCp1252Char(u'\u2122'), 0x99);
    // The single-character form reports an unmappable character as 0 instead of substituting a ?.
    EXPECT_EQ(Utf16ToCp1252Char(u'\u4E00'), 0);
}

TEST(Text, Formatting)
{
    EXPECT_EQ(FormatInt(-2147483648LL), "-2147483648");
    EXPECT_EQ(FormatUInt(18446744073709551615ULL), "18446744073709551615");
    EXPECT_EQ(FormatFixed(3.14159, 0, 2), "3.14");
    EXPECT_EQ(FormatFixed(-0.5, 6, 1), "  -0.5");
    // A negative width pads on the right: one digit and four spaces make five.
    EXPECT_EQ(FormatFixed(2.0, -5, 0), "2    ");
    // The double nearest 1.005 lies slightly below it, so two decimals give 1.00 and not 1.01.
    EXPECT_EQ(FormatC("%s=%.2f;%d", "x", 1.005, 7), "x=1.00;7");
    // Output must not be cut at some fixed buffer size: 399 spaces, the digit and the bar make 401
    // characters.
    const std::string big = FormatC("%400d|", 1);
    EXPECT_EQ(big.size(), 401u);
    EXPECT_EQ(big.substr(399), "1|");
    // 1e300 has 301 digits before the point; the point and one decimal make 303.
    EXPECT_EQ(FormatFixed(1e300, 0, 1).size(), 303u);
}

namespace {

#if defined(__SANITIZE_ADDRESS__)
// glibc keeps the LOCPATH search list it builds for a locale switch; that is
// not our leak, so the leak check is off while the test switches locales.
struct LeakCheckOff {
    LeakCheckOff() { __lsan_disable(); }
    ~LeakCheckOff() { __lsan_enable(); }
};
#else
// The written-out empty bodies keep compilers from reporting the test's otherwise untouched local
// as unused.
struct LeakCheckOff {
    LeakCheckOff() {}
    ~LeakCheckOff() {}
};
#endif

// A locale whose decimal point is a comma: an installed one, or one compiled
// into a temporary folder when the host has the locale sources.
class CommaLocale {
public:
    CommaLocale()
    {
        // When an installed locale is found folder_ stays empty, which tells the destructor there
        // is nothing to undo.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
            if (Usable(name)) {
                name_ = name;
                return;
            }
        // The process id keeps test processes running at the same time out of each other's folder.
        folder_ = std::filesystem::temp_directory_path() / ("corvane_locale_" + std::to_string(getpid()));
        std::error_code ignored;
        std::filesystem::create_directories(folder_, ignored);
        const std::string command =
            "localedef -i de_DE -f UTF-8 '" + (folder_ / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
        // Only a failure to start the command shows as -1. If localedef itself fails, the Usable
        // call below finds no locale and name_ stays null.
        if (std::system(command.c_str()) == -1) return;
        // Must come before Usable, and stays set until the destructor because the test's own
        // setlocale call needs it as well.
        setenv("LOCPATH", folder_.c_str(), 1);
        if (Usable("de_DE.UTF-8")) name_ = "de_DE.UTF-8";
    }
    ~CommaLocale()
    {
        if (!folder_.empty()) {
            unsetenv("LOCPATH");
            std::filesystem::remove_all(folder_);
        }
    }
    const char* Name() const { return name_; }

private:
    static bool Usable(const char* name)
    {
        // Loads the locale as a separate object, so probing a name leaves the process locale
        // unchanged.
        locale_t l = newlocale(LC_NUMERIC_MASK, name, nullptr);
        if (!l) return false;
        freelocale(l);
        return true;
    }
    // Points at a string literal, so it needs no freeing; null means no such locale could be had.
    const char* name_ = nullptr;
    std::filesystem::path folder_;
};

} // namespace

TEST(Text, FormattingIgnoresTheProcessLocale)
{
    // Declared before the locale so that it is destroyed after it, keeping the leak check off
    // throughout.
    LeakCheckOff leakCheckOff;
    CommaLocale comma;
    if (!comma.Name() || !std::setlocale(LC_NUMERIC, comma.Name())) GTEST_SKIP() << "no decimal-comma locale";
    char check[16];
    std::snprintf(check, sizeof check, "%.1f", 2.5);
    const std::string fixed = FormatFixed(2.5, 0, 1);
    const std::string formatted = FormatC("%.2f", 0.25);
    size_t used = 0;
    const double parsed = ParseDouble("2.5", &used);
    // Switched back before the first expectation, so a failing check cannot leave the comma in
    // force for later tests.
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_STREQ(check, "2,5"); // the process locale really is in force
    EXPECT_EQ(fixed, "2.5");
    EXPECT_EQ(formatted, "0.25");
    EXPECT_EQ(parsed, 2.5);
    EXPECT_EQ(used, 3u);
}

TEST(Text, Parsing)
{
    struct IntCase {
        const char* text;
        int32_t value;
        size_t consumed;
    };
    // The count includes leading blanks and the sign: "  -17x" consumes 2 + 3 = 5. Out-of-range
    // numbers clamp to the limit but still consume all their digits, and a lone sign consumes
    // nothing.
    const IntCase ints[] = {
        {"42", 42, 2},          {"  -17x", -17, 5},        {"+8", 8, 2},
        {"\t\n 3", 3, 4},       {"abc", 0, 0},             {"-", 0, 0},
        {"", 0, 0},             {"2147483647", INT32_MAX, 10},
        {"2147483648", INT32_MAX, 10}, {"-2147483648", INT32_MIN, 11},
        {"-99999999999999999999", INT32_MIN, 21},
    };
    for (const IntCase& c : ints) {
        // No case expects 99, so a parser that fails to write the count is caught.
        size_t used = 99;
        EXPECT_EQ(ParseInt(std::string_view(c.text), &used), c.value) << c.text;
        EXPECT_EQ(used, c.consumed) << c.text;
    }
    EXPECT_EQ(ParseInt(std::u16string_view(u" 12\u00E9")), 12);

    struct DoubleCase {
        const char* text;
        double value;
        size_t consumed;
    };
    const DoubleCase doubles[] = {
        {"3.5", 3.5, 3},   {"  -2e3z", -2000.0, 6}, {"+.25", 0.25, 4},
        {"x1", 0.0, 0},    {"", 0.0, 0},            {"1,5", 1.0, 1},
    };
    for (const DoubleCase& c : doubles) {
        size_t used = 99;
        EXPECT_EQ(ParseDouble(c.text, &used), c.value) << c.text;
        EXPECT_EQ(used, c.consumed) << c.text;
    }
    EXPECT_TRUE(std::isinf(ParseDouble("inf")));
    EXPECT_TRUE(std::isinf(ParseDouble("1e999")));
}
