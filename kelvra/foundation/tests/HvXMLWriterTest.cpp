/*
 * Checks number and GUID formatting through HvXMLWriter's static Append functions, then the
 * element calls that build a whole document in a caller's string. Number results are compared with
 * the C library's output, GUID and document results with literals. The document test builds one
 * tree twice, as HvXMLTag objects and as a sequence of Open, Attribute, Body, Text and Close
 * calls, and holds both outputs to the same literal.
 */
#include "foundation/HvXMLWriter.h"

#include "com/Com.h"
#include "foundation/HvXMLDocument.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>

namespace {

std::string Printf(const char* format, double v)
{
    // The longest "%f" text of a finite double has a sign, 309 digits, a point and six decimals,
    // so 512 bytes hold it.
    char buf[512];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

// The writer's numbers are the C library's "%f" and "%ld" in the C locale,
// ties at the sixth decimal included, in any process locale.
TEST(HvXMLWriter, NumbersAreTheCLibrarysInTheCLocale)
{
    // 0.0234375 and 0.0078125 are exact in binary and end in a 5 at the seventh decimal, so they
    // are true ties. Rounding to even gives 0.023438 and 0.007812, where rounding half up would
    // give 0.007813.
    const float floats[] = {0.0f,       -0.0f,    1.0f,     0.5f,        -0.5f,     0.008727f,
                            0.0234375f, 0.0078125f, 600.0f, 0.1f,        0.9f,      1e-7f,
                            123456.78f, -3.25e9f, std::numeric_limits<float>::max(),
                            -std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    for (float f : floats) {
        std::string text;
        HvXMLWriter::AppendFloat(text, f);
        EXPECT_EQ(text, Printf("%f", double(f))) << f;
    }
    std::string nan;
    HvXMLWriter::AppendFloat(nan, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(nan, Printf("%f", double(std::numeric_limits<float>::quiet_NaN())));
    // The smallest long has no positive counterpart, so an implementation that negates first would
    // overflow on it.
    for (long v : {0L, 7L, -1L, 65535L, std::numeric_limits<long>::min(), std::numeric_limits<long>::max()}) {
        std::string text;
        HvXMLWriter::AppendInt(text, v);
        EXPECT_EQ(text, std::to_string(v));
    }
    const char* before = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the string that the pointer refers to.
    const std::string saved = before ? before : "C";
    // Both locales use a decimal comma. If neither is installed, this check is passed over.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8")) {
        std::string text;
        HvXMLWriter::AppendFloat(text, 0.5f);
        // Compared with a literal, since Printf would itself give "0,500000" here.
        EXPECT_EQ(text, "0.500000");
    }
    // The locale belongs to the process, so it is put back for the tests that follow.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(HvXMLWriter, AGuidIsWrittenInLowerCaseWithItsDashes)
{
    // The leading zeros in 0x0a1b2c3d and 0x00ef show that fields keep their full width. The eight
    // final bytes split into two and six: 0001-fedcba987605.
    const GUID g{0x0a1b2c3d, 0x00ef, 0xabcd, {0x00, 0x01, 0xfe, 0xdc, 0xba, 0x98, 0x76, 0x05}};
    std::string text;
    HvXMLWriter::AppendGuid(text, g);
    EXPECT_EQ(text, "{0a1b2c3d-00ef-abcd-0001-fedcba987605}");
}

// Written element by element, a document has the bytes HvXMLDocument writes
// for the same tree: indentation, empty elements, attributes, escapes and
// quoted texts, attributes with a text.
TEST(HvXMLWriter, WritesTheBytesTheDocumentWritesForTheSameTree)
{
    HvXMLDocument doc("Root");
    HvXMLTag* root = doc.GetRoot();
    root->AddChild(HvXMLTag::CreateWithText("Plain", "text"));
    root->AddChild(HvXMLTag::Create("Empty"));
    HvXMLTag* group = HvXMLTag::Create("Group");
    HvXMLTag* inner = HvXMLTag::Create("Inner");
    // A leading space, a leading apostrophe and a leading slash each cause the text to be put in
    // quotes; "text" stays bare.
    inner->AddChild(HvXMLTag::CreateWithText("Deep", " leading space"));
    group->AddChild(inner);
    HvXMLTag* attributes = HvXMLTag::Create("Attributes");
    attributes->AddAttribute("a", "1 & <2> \"3\"");
    attributes->AddAttribute("b", "");
    group->AddChild(attributes);
    HvXMLTag* both = HvXMLTag::CreateWithText("Both", "'quoted");
    both->AddAttribute("k", "v");
    group->AddChild(both);
    root->AddChild(group);
    root->AddChild(HvXMLTag::CreateWithText("Slash", "/x"));
    std::ostringstream tree;
    doc.Write(tree);

    std::string text;
    HvXMLWriter out(text);
    out.Open("Root");
    out.Text("Plain", "text");
    // Empty text must give the same <Empty/> as a tag created without text.
    out.Text("Empty", "");
    out.Open("Group");
    out.Open("Inner");
    out.Text("Deep", " leading space");
    out.Close();
    out.Open("Attributes");
    out.Attribute("a", "1 & <2> \"3\"");
    out.Attribute("b", "");
    out.Close();
    out.Open("Both");
    // Attributes follow Open directly, before the element gets its body or a child.
    out.Attribute("k", "v");
    out.Body("'quoted");
    out.Close();
    out.Close();
    out.Text("Slash", "/x");
    // Root is still open here, and Finish writes its end tag.
    out.Finish();
    const char* const expected = "<Root>\n"
                                 "\t<Plain>text</Plain>\n"
                                 "\t<Empty/>\n"
                                 "\t<Group>\n"
                                 "\t\t<Inner>\n"
                                 "\t\t\t<Deep>\" leading space\"</Deep>\n"
                                 "\t\t</Inner>\n"
                                 "\t\t<Attributes a = \"1 &amp; &lt;2&gt; &quot;3&quot;\" b = \"\"/>\n"
                                 "\t\t<Both k = \"v\">\"'quoted\"</Both>\n"
                                 "\t</Group>\n"
                                 "\t<Slash>\"/x\"</Slash>\n"
                                 "</Root>\n";
    EXPECT_EQ(text, expected);
    EXPECT_EQ(tree.str(), expected);

    std::string lone;
    HvXMLWriter single(lone);
    // An element without content must collapse to <Alone/> even when Finish ends it instead of
    // Close.
    single.Open("Alone");
    single.Finish();
    EXPECT_EQ(lone, "<Alone/>\n");
}

} // namespace
