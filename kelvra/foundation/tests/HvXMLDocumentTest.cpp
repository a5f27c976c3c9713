#include "foundation/HvXMLDocument.h"

#include "com/Com.h"
#include "core/MemoryStream.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string S(const HvString& s) { return s.CStr(); }

struct Parsed {
    bool ok;
    std::string error;
};

Parsed ParseText(HvXMLDocument& doc, const std::string& text, const char* stop = nullptr)
{
    std::istringstream in(text);
    bool ok = doc.Parse(in, stop);
    return {ok, S(doc.GetError())};
}

const char* const kSyntax = "XML Parse Error - syntax error";
const char* const kEof = "XML Parse Error - unexpected end of file";

TEST(HvXMLDocument, AcceptsAndRefuses)
{
    struct Case {
        const char* text;
        const char* error; // "" when the parse succeeds
    } cases[] = {
        {"<a/>", ""},
        {"<a b=\"1\" c='2' d=three/>", ""},
        {"<a><!-- note --><b/></a>", ""},
        {"<a></wrong>", ""}, // end tags are not compared
        {"<a/> trailing <junk", ""},
        {"<?xml version=\"1.0\"?><a/>", kSyntax},
        {"<!-- first --><a/>", kSyntax},
        {"<a><b>text", kEof},
        {"<a>", kEof},
        {"<a b=\"never closed/>", kEof},
        {"<a><!-- never closed", kSyntax}, // the end of input inside a comment
        {"<a><!--", kSyntax},
        {"<a><!-- x --", kSyntax},
        {"<a><!-- x -", kSyntax},
        {"<a><!-- bad -- comment --></a>", kSyntax},
        {"<a><!-- a < inside --></a>", kSyntax},
        {"<a / >", kSyntax},
        {"<a b></a>", kSyntax},
        {"", kSyntax},
        {"<a>'", kEof},
        {"<a><b></a", kSyntax}, // an end tag cut short
    };
    for (const Case& c : cases) {
        HvXMLDocument doc;
        Parsed p = ParseText(doc, c.text);
        EXPECT_EQ(p.ok, *c.error == '\0') << c.text;
        EXPECT_EQ(p.error, c.error) << c.text;
    }
}

TEST(HvXMLDocument, TreeAttributesAndText)
{
    HvXMLDocument doc;
    ASSERT_TRUE(ParseText(doc,
                          "<Gun name=\"M16\" kind='rifle' mag=30>\n"
                          "  <Caliber>5.56 mm  </Caliber>\n"
                          "  <Note>&quot;A&quot; &amp; b &lt;c&gt; &apos;</Note>\n"
                          "  <Quoted>\"first part\" rest</Quoted>\n"
                          "  first run <Empty/> last run \n"
                          "</Gun>")
                    .ok);
    HvXMLTag* gun = doc.IsRootNamed("Gun");
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(doc.IsRootNamed("gun"), nullptr);
    ASSERT_EQ(gun->attributes.Count(), 3);
    EXPECT_EQ(S(gun->attributes[0].key), "name");
    EXPECT_EQ(S(gun->attributes[0].value), "M16");
    EXPECT_EQ(S(gun->attributes[1].value), "rifle");
    EXPECT_EQ(S(gun->attributes[2].value), "30");
    EXPECT_EQ(gun->GetChildCount(), 4);
    HvXMLTag* caliber = gun->firstChild;
    EXPECT_EQ(S(caliber->text), "5.56 mm  "); // trailing blanks kept
    EXPECT_EQ(S(caliber->nextSibling->text), "\"A\" & b <c> &apos;");
    EXPECT_EQ(S(caliber->nextSibling->nextSibling->text), "first part rest");
    EXPECT_EQ(S(gun->text), "last run \n"); // only the last run of text
}

TEST(HvXMLDocument, CarriageReturnLineFeedGivesTheSameTree)
{
    std::string lf = "<Root a=\"1\">\n\t<Item>one</Item>\n\t<Item>two\nlines</Item>\n</Root>\n";
    std::string crlf;
    for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    HvXMLDocument a, b;
    ASSERT_TRUE(ParseText(a, lf).ok);
    ASSERT_TRUE(ParseText(b, crlf).ok);
    HvXMLTag* x = a.GetParsedRoot()->firstChild;
    HvXMLTag* y = b.GetParsedRoot()->firstChild;
    EXPECT_EQ(S(x->text), S(y->text));
    EXPECT_EQ(S(x->nextSibling->text), "two\nlines");
    EXPECT_EQ(S(y->nextSibling->text), "two\r\nlines"); // text keeps its own line ends
}

TEST(HvXMLDocument, StopName)
{
    HvXMLDocument doc;
    ASSERT_TRUE(ParseText(doc, "<a><b>1</b><stop><c/></stop><d/></a>", "stop").ok);
    HvXMLTag* a = doc.GetParsedRoot();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetChildCount(), 1); // only what came before the stop element
    EXPECT_EQ(S(a->firstChild->name), "b");
    ASSERT_TRUE(ParseText(doc, "<stop/>", "stop").ok);
    EXPECT_EQ(doc.GetParsedRoot(), nullptr);
}

TEST(HvXMLDocument, DocumentsOwnTheirTagsWhileTheyLive)
{
    HvXMLDocument first;
    ASSERT_TRUE(ParseText(first, "<first><x>1</x></first>").ok);
    int32_t freeBefore = HvXMLTag::FreeTagCount();
    {
        HvXMLDocument second; // constructing a document reclaims nothing
        ASSERT_TRUE(ParseText(second, "<second><y>2</y><z/></second>").ok);
        EXPECT_EQ(S(first.GetParsedRoot()->name), "first");
        EXPECT_EQ(S(first.GetParsedRoot()->firstChild->text), "1");
        EXPECT_EQ(S(second.GetParsedRoot()->name), "second");
        EXPECT_EQ(HvXMLTag::FreeTagCount(), freeBefore - 3);
    }
    EXPECT_EQ(HvXMLTag::FreeTagCount(), freeBefore); // the second's tags went back
    EXPECT_EQ(S(first.GetParsedRoot()->firstChild->name), "x");
    ASSERT_TRUE(ParseText(first, "<again/>").ok); // a new parse releases the old tree
    EXPECT_EQ(HvXMLTag::FreeTagCount(), freeBefore + 1);
}

// The string storage of a parse that is gone serves the next one: documents
// open at once keep their own texts, whichever storage each got, and texts
// larger than the kept storage take new storage.
TEST(HvXMLDocument, StringStorageOfGoneParsesServesLaterOnes)
{
    auto text = [](const std::string& tag, size_t n, char fill) {
        return "<" + tag + " a = \"" + std::string(n, fill) + "\">" + std::string(n, char(fill + 1)) + "</" + tag + ">";
    };
    auto check = [](const HvXMLDocument& doc, const std::string& tag, size_t n, char fill) {
        const HvXMLTag* root = doc.GetParsedRoot();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(S(root->name), tag);
        ASSERT_EQ(root->attributes.Count(), 1);
        EXPECT_EQ(S(root->attributes[0].value), std::string(n, fill));
        EXPECT_EQ(S(root->text), std::string(n, char(fill + 1)));
    };
    auto a = std::make_unique<HvXMLDocument>();
    ASSERT_TRUE(ParseText(*a, text("a", 300, 'a')).ok);
    {
        HvXMLDocument b;
        ASSERT_TRUE(ParseText(b, text("b", 100, 'c')).ok);
        a.reset(); // its storage is kept for the next parse
        HvXMLDocument c, d;
        ASSERT_TRUE(ParseText(c, text("c", 50, 'e')).ok);
        ASSERT_TRUE(ParseText(d, text("d", 5000, 'g')).ok);
        check(b, "b", 100, 'c');
        check(c, "c", 50, 'e');
        check(d, "d", 5000, 'g');
        ASSERT_TRUE(ParseText(c, text("c2", 20, 'i')).ok); // again, in its own storage
        check(c, "c2", 20, 'i');
        check(b, "b", 100, 'c');
        check(d, "d", 5000, 'g');
    }
    HvXMLDocument e;
    ASSERT_TRUE(ParseText(e, text("e", 4000, 'k')).ok);
    check(e, "e", 4000, 'k');
}

TEST(HvXMLDocument, WritesEscapedIndentedTrees)
{
    HvXMLDocument doc("Options");
    HvXMLTag* root = doc.GetRoot();
    root->AddAttribute("version", "1");
    root->AddChild(HvXMLTag::CreateWithText("Name", "A & <B> \"c\" 'd'"));
    HvXMLTag* group = HvXMLTag::Create("Group");
    group->AddChild(HvXMLTag::CreateBool("On", true));
    group->AddChild(HvXMLTag::Create("Empty"));
    root->AddChild(group);
    std::ostringstream out;
    doc.Write(out);
    EXPECT_EQ(out.str(), "<Options version = \"1\">\n"
                         "\t<Name>A &amp; &lt;B&gt; &quot;c&quot; 'd'</Name>\n"
                         "\t<Group>\n"
                         "\t\t<On>TRUE</On>\n"
                         "\t\t<Empty/>\n"
                         "\t</Group>\n"
                         "</Options>\n");
    HvXMLDocument back;
    std::istringstream in(out.str());
    ASSERT_TRUE(back.Parse(in));
    EXPECT_EQ(S(back.GetParsedRoot()->firstChild->text), "A & <B> \"c\" 'd'");
    std::ostringstream none;
    HvXMLDocument().Write(none);
    EXPECT_EQ(none.str(), "");
}

// Texts and attribute values beginning with what the parser would misread.
TEST(HvXMLDocument, WritesTextsThatReadBackAsTheyWere)
{
    HvXMLDocument doc("Options");
    doc.GetRoot()->AddChild(HvXMLTag::CreateWithText("PlayerName", "/Rook"));
    doc.GetRoot()->AddChild(HvXMLTag::CreateWithText("Quote", "'s \"q\"'"));
    doc.GetRoot()->AddChild(HvXMLTag::CreateWithText("Blank", " two  "));
    doc.GetRoot()->AddChild(HvXMLTag::CreateWithText("Plain", "Rook/2 "));
    std::ostringstream out;
    doc.Write(out);
    EXPECT_EQ(out.str(), "<Options>\n"
                         "\t<PlayerName>\"/Rook\"</PlayerName>\n"
                         "\t<Quote>\"'s &quot;q&quot;'\"</Quote>\n"
                         "\t<Blank>\" two  \"</Blank>\n"
                         "\t<Plain>Rook/2 </Plain>\n"
                         "</Options>\n");

    // Every short string over the characters that matter, as a text and as an
    // attribute value.
    const std::string alphabet = "a /'\"<>&=!-;?\t\n\r\x01\x7f\xe9";
    std::string value;
    for (size_t n = 1; n <= 3; ++n) {
        size_t total = 1;
        for (size_t i = 0; i < n; ++i) total *= alphabet.size();
        for (size_t k = 0; k < total; ++k) {
            value.clear();
            for (size_t i = 0, r = k; i < n; ++i, r /= alphabet.size()) value += alphabet[r % alphabet.size()];
            HvXMLDocument w("r");
            w.GetRoot()->AddAttribute("v", value.c_str());
            w.GetRoot()->AddChild(HvXMLTag::CreateWithText("t", value.c_str()));
            std::ostringstream text;
            w.Write(text);
            HvXMLDocument back;
            Parsed p = ParseText(back, text.str());
            ASSERT_TRUE(p.ok) << text.str() << p.error;
            HvXMLTag* r = back.GetParsedRoot();
            ASSERT_TRUE(r && r->firstChild) << text.str();
            ASSERT_NE(r->FindAttribute("v"), nullptr) << text.str();
            EXPECT_EQ(S(*r->FindAttribute("v")), value) << text.str();
            EXPECT_EQ(S(r->firstChild->text), value) << text.str();
        }
    }
}

TEST(HvXMLTag, BooleansVectorsAndGuids)
{
    HvXMLDocument doc("r"); // gives the tags below an owner
    struct BoolCase {
        const char* text;
        bool value;
    } bools[] = {{"TRUE", true}, {"FALSE", false}, {"true", false}, {"TRUE ", false}, {"1", false}, {"", false}};
    for (const BoolCase& c : bools) {
        HvXMLTag* t = HvXMLTag::CreateWithText("b", c.text);
        doc.GetRoot()->AddChild(t);
        EXPECT_EQ(t->ReadBool(), c.value) << c.text;
    }
    HvXMLTag* f = HvXMLTag::CreateBool("f", false);
    doc.GetRoot()->AddChild(f);
    EXPECT_EQ(S(f->text), "FALSE");

    const char* before = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = before ? before : "C";
    bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr; // a comma locale when installed
    char buf[64];
    HvXMLTag::FormatVector3(1.0f, -2.5f, 1234.567f, buf, sizeof buf);
    EXPECT_STREQ(buf, "1.00;-2.50;1234.57;") << (comma ? "under a comma locale" : "");
    float x, y, z;
    EXPECT_TRUE(HvXMLTag::ParseVector3("1.5;-2;3.25;", x, y, z));
    EXPECT_FLOAT_EQ(x, 1.5f);
    EXPECT_FLOAT_EQ(y, -2.0f);
    EXPECT_FLOAT_EQ(z, 3.25f);
    EXPECT_FALSE(HvXMLTag::ParseVector3("1;2", x, y, z));
    EXPECT_FLOAT_EQ(x, 1.0f);
    EXPECT_FLOAT_EQ(z, 0.0f);
    std::setlocale(LC_NUMERIC, saved.c_str());

    GUID g{};
    g.Data1 = 0x0123abcd;
    g.Data2 = 0x4567;
    g.Data3 = 0x89ef;
    const BYTE d4[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
    for (int i = 0; i < 8; ++i) g.Data4[i] = d4[i];
    HvXMLTag* t = HvXMLTag::CreateGuid("g", g);
    doc.GetRoot()->AddChild(t);
    EXPECT_EQ(S(t->text), "{0123abcd-4567-89ef-0123-456789abcdef}");
    t->text = "{0123ABCD-4567-89EF-0123-456789ABCDEF}";
    GUID back = t->ReadGuid();
    EXPECT_EQ(back.Data1, g.Data1);
    EXPECT_EQ(back.Data2, g.Data2);
    EXPECT_EQ(back.Data3, g.Data3);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(back.Data4[i], g.Data4[i]);
    for (const char* bad : {"", "{short}"}) {
        t->text = bad;
        GUID zero = t->ReadGuid();
        EXPECT_EQ(zero.Data1, 0u);
        EXPECT_EQ(zero.Data4[7], 0);
    }
}

TEST(HvXMLDocument, ScansMemoryStreamsInPlaceFromTheirPosition)
{
    const std::string text = "skip<r><v>7</v></r>";
    core::MemoryInputStream in(text.data(), text.size());
    in.seekg(4);
    HvXMLDocument doc;
    ASSERT_TRUE(doc.Parse(in));
    EXPECT_EQ(S(doc.GetParsedRoot()->firstChild->text), "7");
    // Cut anywhere, the document never reads past its end.
    for (size_t n = 0; n < text.size() - 4; ++n) {
        core::MemoryInputStream part(text.data() + 4, n);
        HvXMLDocument d;
        EXPECT_FALSE(d.Parse(part)) << n;
    }
}

// The parser where it stops: the error and the offset after the token it met.
TEST(HvXMLParser, ErrorsAndOffsets)
{
    struct Case {
        const char* text;
        const char* error;
        size_t offset;
    } cases[] = {
        {"<a></a b>", kSyntax, 8},               // an end tag's name must be followed by '>'
        {"<a x=\"1\"y='2'/>", "", 15},            // no blank needed between attributes
        {"<a><!-- x - y --></a>", "", 21},        // single dashes inside a comment
        {"<a><!-- x --- ></a>", kSyntax, 10},     // "--" not followed by '>'
        {"<a><!-- x -->", kEof, 13},
        {"<a b=\"1\" c=\"&amp;\"", kSyntax, 18},  // the end of input after an attribute
        {"<Item></It>", "", 11},
        {"<a x = \"v\" / >", kSyntax, 14},
        {"<r>\r\n\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t<x/></r> tail", "", 38}, // the token after the root is read
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        HvXMLParser parser(in, nullptr);
        EXPECT_EQ(parser.Parse(), *c.error == '\0') << c.text;
        EXPECT_EQ(S(parser.GetError()), c.error) << c.text;
        EXPECT_EQ(parser.GetOffset(), c.offset) << c.text;
    }
}

TEST(HvXMLDocument, EndTagsAttributeFormsAndEntities)
{
    HvXMLDocument doc;
    ASSERT_TRUE(ParseText(doc, "<Root>"
                               "<Item a\t=\r\n'1'  b =\"2\"c= \"3\"></It>"        // end tag shorter than the name
                               "<It></Item  >"                                 // longer, with blanks before '>'
                               "<e>word &lt;b&gt; &amp;&amp; &quot;q&quot; &unknown; &</e>"
                               "<f>&amp;first</f>"
                               "</Root>")
                    .ok);
    HvXMLTag* item = doc.GetParsedRoot()->firstChild;
    ASSERT_EQ(item->attributes.Count(), 3);
    EXPECT_EQ(S(item->attributes[0].key), "a");
    EXPECT_EQ(S(item->attributes[0].value), "1");
    EXPECT_EQ(S(item->attributes[1].key), "b");
    EXPECT_EQ(S(item->attributes[2].value), "3");
    EXPECT_EQ(S(item->nextSibling->name), "It");
    HvXMLTag* e = item->nextSibling->nextSibling;
    EXPECT_EQ(S(e->text), "word <b> && \"q\" &unknown; &");
    EXPECT_EQ(S(e->nextSibling->text), "&first");

    // More attributes than the first storage holds keep their order.
    std::string many = "<m";
    for (int i = 0; i < 25; ++i) many += " k" + std::to_string(i) + "=\"v" + std::to_string(i) + "\"";
    many += "/>";
    ASSERT_TRUE(ParseText(doc, many).ok);
    HvXMLTag* m = doc.GetParsedRoot();
    ASSERT_EQ(m->attributes.Count(), 25);
    for (int i = 0; i < 25; ++i) {
        EXPECT_EQ(S(m->attributes[i].key), "k" + std::to_string(i));
        EXPECT_EQ(S(m->attributes[i].value), "v" + std::to_string(i));
    }
}

// Runs of every length around the sixteen-byte steps of the scans, in a buffer
// that ends where the document ends (the sanitizer build sees any read past it).
TEST(HvXMLDocument, RunsOfEveryLengthInAnExactBuffer)
{
    const char spaces[] = " \t\r\n";
    for (size_t n = 0; n <= 40; ++n) {
        std::string value, word, gap, comment;
        for (size_t i = 0; i < n; ++i) {
            value += char('a' + i % 26);
            word += char('A' + i % 26);
            gap += spaces[i % 4];
            comment += i % 3 == 2 ? '-' : 'c';
        }
        if (!comment.empty() && comment.back() == '-') comment.back() = 'c';
        std::string text = "<r " + gap + "v" + gap + "=" + gap + "'" + value + "'" + gap + ">" + gap + "<!--" + comment +
                           "-->" + gap + "<t>" + (n ? "w" : "") + word + "&amp;" + value + "</t" + gap + ">" + gap +
                           "<" + (n ? word : "N") + "/></r" + gap + ">";
        std::unique_ptr<char[]> exact(new char[text.size()]);
        std::memcpy(exact.get(), text.data(), text.size());
        core::MemoryInputStream in(exact.get(), text.size());
        HvXMLDocument doc;
        ASSERT_TRUE(doc.Parse(in)) << n << ": " << S(doc.GetError());
        HvXMLTag* r = doc.GetParsedRoot();
        ASSERT_EQ(r->attributes.Count(), 1) << n;
        EXPECT_EQ(S(r->attributes[0].value), value) << n;
        ASSERT_EQ(r->GetChildCount(), 2) << n;
        EXPECT_EQ(S(r->firstChild->text), (n ? "w" : "") + word + "&" + value) << n;
        EXPECT_EQ(S(r->firstChild->nextSibling->name), n ? word : "N") << n;
        for (size_t cut = 0; cut < text.size(); ++cut) {
            std::unique_ptr<char[]> part(new char[cut ? cut : 1]);
            std::memcpy(part.get(), text.data(), cut);
            core::MemoryInputStream partIn(part.get(), cut);
            HvXMLDocument d;
            EXPECT_FALSE(d.Parse(partIn)) << n << " cut at " << cut;
        }
    }
}

TEST(HvXMLDocument, DeepNestingFailsCleanly)
{
    std::string deep;
    for (int i = 0; i < 5000; ++i) deep += "<a>";
    HvXMLDocument doc;
    Parsed p = ParseText(doc, deep);
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.error, kSyntax);
}

} // namespace


TEST(HvXMLDocument, StringsTakenFromAParsedTreeOutliveIt)
{
    HvString name, value, text, moved;
    {
        HvXMLDocument doc;
        // A tag whose text is replaced by a longer one, and one by a shorter one.
        ASSERT_TRUE(ParseText(doc, "<root a = \"1\" bb = 'two'><k x = \"y\">kid</k>t<!--c-->longer text"
                                   "<k>abcdef<!--c-->xy</k></root>")
                        .ok);
        HvXMLTag* root = doc.GetParsedRoot();
        EXPECT_EQ(S(root->text), "longer text");
        EXPECT_EQ(S(root->firstChild->nextSibling->text), "xy");
        name = root->name;
        value = *root->FindAttribute("bb");
        text = root->text;
        moved = std::move(root->firstChild->text);
        EXPECT_TRUE(root->firstChild->text.IsNull());
        root->firstChild->name = "a much longer name than before"; // outgrows: its own buffer
        EXPECT_FALSE(root->firstChild->name.IsBorrowed());
    }
    // The document and its string block are gone; what was taken from it stays.
    EXPECT_EQ(S(name), "root");
    EXPECT_EQ(S(value), "two");
    EXPECT_EQ(S(text), "longer text");
    EXPECT_EQ(S(moved), "kid");
    for (const HvString* s : {&name, &value, &text, &moved}) EXPECT_FALSE(s->IsBorrowed());

    // Tags that held borrowed strings go back to the pool and serve documents
    // built by hand and later parses (ASan finds any use of the old block).
    HvXMLDocument built("out");
    for (int i = 0; i < 8; ++i) {
        HvXMLTag* t = HvXMLTag::CreateWithText("item", "text");
        t->AddAttribute("key", "value");
        built.GetRoot()->AddChild(t);
    }
    std::ostringstream out;
    built.Write(out);
    EXPECT_NE(out.str().find("\t<item key = \"value\">text</item>\n"), std::string::npos);
    HvXMLDocument again;
    ASSERT_TRUE(ParseText(again, "<r><s z = \"1\">q</s></r>").ok);
    EXPECT_EQ(S(*again.GetParsedRoot()->firstChild->FindAttribute("z")), "1");
}
