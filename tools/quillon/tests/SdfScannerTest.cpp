// The definition language's tokens: longest match, the earlier rule on a tie,
// the fallback to the longest prefix that matched, and line counting.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "quillon/DefinitionLoader.h"

using namespace quillon;

namespace {

// The expected listing has one line per token: its kind, its value if it has one, and the line
// number after an @. Skipped characters leave no trace in it.
struct ScanCase {
    const char* what;
    std::string text;
    std::string tokens;
};

// Runs the scanner alone, without parsing, so a text need not form valid definitions.
std::string Scan(const std::string& text)
{
    std::istringstream in(text);
    std::string listing;
    DefinitionLoader::ScanOnly(in, &listing);
    return listing;
}

class SdfScannerTest : public ::testing::TestWithParam<ScanCase> {};

} // namespace

TEST_P(SdfScannerTest, Tokens)
{
    EXPECT_EQ(Scan(GetParam().text), GetParam().tokens) << GetParam().what;
}

// In "1e" the exponent has no digits, so the scanner falls back to INTEGER 1 and reads e as an
// identifier; "1.5.3" splits into 1.5 and .3. A string over two lines is listed with the line it
// ends on. The NUL case passes a length of 3, since a plain literal would stop at the NUL, and the
// split literal before "b" keeps the hex escape from taking b as another digit.
INSTANTIATE_TEST_SUITE_P(
    Table, SdfScannerTest,
    ::testing::Values(
        ScanCase{"keywords beside identifiers", "int integer int2 true_x Bool TRUE Event bool enum_x",
                 "int @1\nIDENTIFIER integer @1\nIDENTIFIER int2 @1\nIDENTIFIER true_x @1\nIDENTIFIER Bool @1\n"
                 "IDENTIFIER TRUE @1\nIDENTIFIER Event @1\nbool @1\nIDENTIFIER enum_x @1\n"},
        ScanCase{"every keyword", "bool enum event float int query string tag void",
                 "bool @1\nenum @1\nevent @1\nfloat @1\nint @1\nquery @1\nstring @1\ntag @1\nvoid @1\n"},
        ScanCase{"booleans", "true false", "BOOLEAN 1 @1\nBOOLEAN 0 @1\n"},
        ScanCase{"the number forms", "1e 1.5.3 3. .5 2E-3 3.e2 1e+2 007",
                 "INTEGER 1 @1\nIDENTIFIER e @1\nNUMBER 1.5 @1\nNUMBER 0.3 @1\nNUMBER 3 @1\nNUMBER 0.5 @1\n"
                 "NUMBER 0.002 @1\nNUMBER 300 @1\nNUMBER 100 @1\nINTEGER 7 @1\n"},
        ScanCase{"signs are skipped", "-5 +3 -.5", "INTEGER 5 @1\nINTEGER 3 @1\nNUMBER 0.5 @1\n"},
        ScanCase{"a huge integer saturates", "99999999999 2147483647 2147483648",
                 "INTEGER 2147483647 @1\nINTEGER 2147483647 @1\nINTEGER 2147483647 @1\n"},
        ScanCase{"a string over lines", "\"a\nb\" x", "STRING a\nb @2\nIDENTIFIER x @2\n"},
        ScanCase{"backslashes stay as written", "\"say \\\"hi\\\" \\n\"", "STRING say \\\"hi\\\" \\n @1\n"},
        ScanCase{"an unclosed quote is one skipped character", "\"abc d", "IDENTIFIER abc @1\nIDENTIFIER d @1\n"},
        ScanCase{"comments", "/* a\n b */ x // c /* d\n y",
                 "IDENTIFIER x @2\nIDENTIFIER y @3\n"},
        ScanCase{"a comment never closed ends the file", "x /* never\n closed y", "IDENTIFIER x @1\n"},
        ScanCase{"comments do not nest", "/* /* */ x */", "IDENTIFIER x @1\n"},
        ScanCase{"carriage returns", "a\r\nb\r\n", "IDENTIFIER a @1\nIDENTIFIER b @2\n"},
        ScanCase{"bytes of 128 and above", "a\xC3\xA9" "b \xFF", "IDENTIFIER a @1\nIDENTIFIER b @1\n"},
        ScanCase{"punctuation, a lone dot and slash", ";{},=():./", "; @1\n{ @1\n} @1\n, @1\n= @1\n( @1\n) @1\n: @1\n"},
        ScanCase{"a NUL byte is skipped", std::string("a\0b", 3), "IDENTIFIER a @1\nIDENTIFIER b @1\n"},
        ScanCase{"vertical tab and form feed", "a\v\fb", "IDENTIFIER a @1\nIDENTIFIER b @1\n"}));

// A name, a string and an unclosed comment, each far longer than a usual fixed buffer. The comment
// runs to the end of the text and adds nothing to the listing.
TEST(SdfScannerLongText, NoLimitOnLengths)
{
    const std::string name(100000, 'n');
    const std::string text = "\"" + std::string(200000, 's') + "\" " + name + " /*" + std::string(300000, '*');
    EXPECT_EQ(Scan(text), "STRING " + std::string(200000, 's') + " @1\nIDENTIFIER " + name + " @1\n");
}
