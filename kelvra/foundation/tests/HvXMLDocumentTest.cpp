#include "foundation/HvXMLDocument.h"

#include "com/Com.h"
#include "core/MemoryStream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <cstring>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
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

// Documents read on several threads at once, large (tags in runs) and small
// (tags one by one), some dropped on another thread: every tag comes back and
// every tree reads as parsed.
TEST(HvXMLDocument, ThreadsParseAtOnceAndShareTheTagPool)
{
    std::string big = "<list>";
    for (int i = 0; i < 600; ++i) big += "<item n='" + std::to_string(i) + "'>text</item>";
    big += "</list>";
    const int32_t freeBefore = HvXMLTag::FreeTagCount();
    std::vector<std::unique_ptr<HvXMLDocument>> handedOver[4];
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 300; ++round) {
                auto doc = std::make_unique<HvXMLDocument>();
                const bool large = round % 10 == 0;
                std::istringstream in(large ? big : "<a><b>1</b><c x='2'/></a>");
                if (!doc->Parse(in) || !doc->GetParsedRoot()) {
                    ++bad;
                    continue;
                }
                const HvXMLTag* root = doc->GetParsedRoot();
                if (S(root->name) != (large ? "list" : "a") || root->GetChildCount() != (large ? 600 : 2)) ++bad;
                if (round % 7 == 0) handedOver[t].push_back(std::move(doc)); // dropped by the main thread
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(bad.load(), 0);
    for (auto& list : handedOver) list.clear();
    EXPECT_GE(HvXMLTag::FreeTagCount(), freeBefore);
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

// The text form of a parse, for comparing parses: the tree in document order,
// or the error with the offset where the parser stood.
std::string Dump(const HvXMLTag* t)
{
    std::string out;
    for (; t; t = t->nextSibling) {
        out.append("<").append(S(t->name));
        for (const HvXMLTag::Attribute& a : t->attributes)
            out.append(" ").append(S(a.key)).append("=").append(S(a.value));
        out.append(">").append(S(t->text)).append("[").append(Dump(t->firstChild)).append("]");
    }
    return out;
}

std::string ParseOnce(HvXMLDocument& doc, const std::string& text, const char* stop, bool inMemory)
{
    bool ok;
    if (inMemory) {
        core::MemoryInputStream in(text.data(), text.size());
        ok = doc.Parse(in, stop);
    } else {
        std::istringstream in(text);
        ok = doc.Parse(in, stop);
    }
    return (ok ? "ok " : "failed ") + S(doc.GetError()) + " " + Dump(doc.GetParsedRoot());
}

// A parser goes on from document to document (kept by the thread, or by a
// document that parses again): every parse must give what a parser made for
// it gives, whatever came before: a stop name before none, an error before a
// good file, a copied stream before one read in place, a large file before a
// small one, entities and odd attribute forms, documents alive at once.
TEST(HvXMLDocument, ParsersGoingOnFromDocumentToDocumentGiveFreshResults)
{
    std::string large = "<Big>";
    for (int i = 0; i < 3000; ++i) large += "<I n = \"" + std::to_string(i) + "\">t&amp;" + std::to_string(i) + "</I>";
    large += "</Big>";
    const struct {
        std::string text;
        const char* stop;
    } inputs[] = {
        {"<Mission><Shell><Name>M</Name></Shell><Engine><Actor/></Engine></Mission>", "Engine"},
        {"<Mission><Shell><Name>M</Name></Shell><Engine><Actor/></Engine></Mission>", nullptr},
        {"<a b=\"1\" c=\"&amp;\"", nullptr},
        {"<a x = 'y' z=\"&lt;w&gt;\">text &quot;q&quot;<b/> more</a>", nullptr},
        {large, nullptr},
        {"<Gun><Name>G</Name></Gun>", nullptr},
        {"<r><!-- x --- ></r>", nullptr},
        {"<Engine/>", "Engine"},
        {"<k a=1 b = two/>", nullptr},
        {"", nullptr},
    };
    std::vector<std::string> fresh;
    for (const auto& in : inputs) {
        std::istringstream stream(in.text);
        HvXMLParser p(stream, in.stop); // a parser made for this input
        const bool ok = p.Parse();
        fresh.push_back((ok ? "ok " : "failed ") + S(p.GetError()) + " " + Dump(p.GetRoot()));
    }
    for (bool inMemory : {false, true}) {
        // One document parsing again and again, and a new document for each.
        HvXMLDocument again;
        for (int round = 0; round < 2; ++round)
            for (size_t i = 0; i < std::size(inputs); ++i) {
                EXPECT_EQ(ParseOnce(again, inputs[i].text, inputs[i].stop, inMemory), fresh[i]) << i;
                HvXMLDocument each;
                EXPECT_EQ(ParseOnce(each, inputs[i].text, inputs[i].stop, inMemory), fresh[i]) << i;
            }
        // Documents alive at once keep their own trees; freed in any order.
        auto a = std::make_unique<HvXMLDocument>(), b = std::make_unique<HvXMLDocument>();
        ParseOnce(*a, inputs[3].text, nullptr, inMemory);
        ParseOnce(*b, inputs[4].text, nullptr, inMemory);
        a.reset();
        auto c = std::make_unique<HvXMLDocument>();
        EXPECT_EQ(ParseOnce(*c, inputs[5].text, nullptr, inMemory), fresh[5]);
        EXPECT_EQ("ok  " + Dump(b->GetParsedRoot()), fresh[4]);
    }
}

// A parse without a stop name reads its strings in place from its own copy of
// the input, a zero written over the character that ends each; a stop name
// that never matches gives the copying parse of the same input. Both, and a
// parse of a plain stream, must give the same tree, error and offset for the
// shapes where the in-place reading takes a character's place: each way a
// name ends, texts before an end tag, a child or the end of input, texts
// decoded in place (runs longer than a copy step, nothing decoded), and
// the forms left to copying.
TEST(HvXMLParser, StringsReadInPlaceMatchCopiedOnes)
{
    const std::string longRun(40, 'x');
    const std::string texts[] = {
        "<a>t</a>", "<a>t", "<a>t<", "<a>t<b/>u</a>", "<a>t<!-- c -->u</a>", "<a>t</", "<a>  lead and trail  </a>",
        "<a>x &amp; y</a>", "<a>x & y</a>", "<a>x & y<b/></a>", "<a>x &lt;</a>", "<a>x&amp;", "<a>x&am",
        "<a>" + longRun + "&amp;" + longRun + "&quot;" + longRun + "</a>", "<a>" + longRun + "&" + longRun + "</a>",
        "<a/>", "<a>", "<a", "<a/", "<a/ >", "<a\tb='1'/>", "<a\r\nb='1'>t</a>", "<a'x'='y'/>", "<a=1/>",
        "<abc", "<a b=\"1\"c='2'/>", "<a b = \"v&amp;\"/>", "<a b=1 c = two/>", "<a b='1'", "<a b='1", "<a b",
        "<r><x a = \"1\" b = \"2\"><y>7</y><z/></x>\r\n\t<x>end</x ></r>", "<a></a b>", "< a>t</a>", "<r><x>2</x><stop><y/\xc2\xc3\xd0\x92tOp></rF",
    };
    for (const std::string& text : texts) {
        std::vector<std::string> seen;
        for (int way = 0; way < 3; ++way) {
            core::MemoryInputStream memory(text.data(), text.size());
            std::istringstream plain(text);
            HvXMLParser parser(way == 2 ? static_cast<std::istream&>(plain) : memory, way == 1 ? "<" : nullptr);
            const bool ok = parser.Parse();
            seen.push_back((ok ? "ok " : "failed ") + S(parser.GetError()) + " @" + std::to_string(parser.GetOffset()) +
                           " " + Dump(parser.GetRoot()));
        }
        EXPECT_EQ(seen[0], seen[1]) << text;
        EXPECT_EQ(seen[2], seen[1]) << text;
    }
    // The memory stream's bytes are left as they were.
    const std::string text = "<a b = \"1\">t &amp; u</a>";
    const std::string before = text;
    core::MemoryInputStream in(text.data(), text.size());
    HvXMLDocument doc;
    ASSERT_TRUE(doc.Parse(in));
    EXPECT_EQ(S(doc.GetParsedRoot()->text), "t & u");
    EXPECT_EQ(text, before);
}

// Texts whatever their first character: UTF-8 and punctuation are read as one
// run like text starting with a letter; a quote still opens a string (its
// quotes dropped) and a lone '/' is still refused. Each is read in place,
// copied (a stop name) and from a plain stream, with the same result.
TEST(HvXMLParser, TextsOfEveryFirstCharacter)
{
    struct Case {
        std::string xml;
        bool ok;
        std::string text; // the root's, when ok
    };
    const Case cases[] = {
        {"<a>\xd0\x9f\xd1\x80\xd0\xb8 x</a>", true, "\xd0\x9f\xd1\x80\xd0\xb8 x"},
        {"<a>\n\t\xc3\xa9t\xc3\xa9 &lt; z<b/></a>", true, "\xc3\xa9t\xc3\xa9 < z"},
        {"<a>(note) y</a>", true, "(note) y"},
        {"<a>> x</a>", true, "> x"},
        {"<a>= x</a>", true, "= x"},
        {"<a>/> x</a>", true, "/> x"},
        {"<a>&amp;&lt;</a>", true, "&<"},
        {"<a>&bogus;</a>", true, "&bogus;"},
        {"<a>#1 <!-- c --> 2</a>", true, "2"},
        {"<a>'q' r</a>", true, "q r"},
        {"<a>\"q &amp; s\" r</a>", true, "q & s r"},
        {"<a>-1.5;2</a >", true, "-1.5;2"},
        {"<a>/x</a>", false, ""},
        {"<a>\xc3\xa9", false, ""},
        {"<a>\xc3\xa9<", false, ""},
    };
    for (const Case& c : cases) {
        for (int way = 0; way < 3; ++way) {
            core::MemoryInputStream memory(c.xml.data(), c.xml.size());
            std::istringstream plain(c.xml);
            HvXMLParser parser(way == 2 ? static_cast<std::istream&>(plain) : memory, way == 1 ? "stop" : nullptr);
            EXPECT_EQ(parser.Parse(), c.ok) << c.xml << " way " << way;
            if (c.ok && parser.GetRoot()) {
                EXPECT_EQ(S(parser.GetRoot()->text), c.text) << c.xml << " way " << way;
            }
        }
    }
}

// An attribute the parse stops in (no '=' after its name) has an empty value,
// never the value its slot held when the tag was used before.
TEST(HvXMLParser, AnAttributeCutShortShowsNoEarlierValue)
{
    {
        HvXMLDocument written("w");
        written.GetRoot()->AddAttribute("k", "stale value of an earlier document");
    } // the tag goes back to the pool with its attribute storage
    HvXMLDocument doc;
    EXPECT_FALSE(ParseText(doc, "<y/ x>").ok);
    HvXMLTag* root = doc.GetParsedRoot();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->attributes.Count(), 1);
    EXPECT_EQ(S(root->attributes[0].key), "/");
    EXPECT_EQ(S(root->attributes[0].value), "");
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
        EXPECT_EQ(S(m->attributes[i].key), std::string("k").append(std::to_string(i)));
        EXPECT_EQ(S(m->attributes[i].value), std::string("v").append(std::to_string(i)));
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

namespace {

// Documents large enough that a parse takes its tags in whole pool blocks, in
// three shapes: attributes on every item, many attributes with long values and
// texts on few items, and a crowd of tiny elements without any.
struct Shape {
    int items, attributes, textLength;
};
const Shape kShapes[] = {{400, 3, 8}, {60, 12, 300}, {2500, 0, 1}};

std::string Value(int item, int a, int length) { return std::string(size_t(length), char('a' + (item + a) % 26)) + std::to_string(item); }

std::string Large(const Shape& s)
{
    std::string x = "<Root>\r\n";
    for (int i = 0; i < s.items; ++i) {
        x += "\t<I" + std::to_string(i % 7);
        for (int a = 0; a < s.attributes; ++a) x += " k" + std::to_string(a) + " = \"" + Value(i, a, s.textLength) + "\"";
        x.append(">").append(Value(i, -1, s.textLength)).append("</I").append(std::to_string(i % 7)).append(">\r\n");
    }
    return x + "</Root>\r\n";
}

// The tree holds exactly what Large wrote.
void CheckLarge(const HvXMLDocument& doc, const Shape& s)
{
    const HvXMLTag* root = doc.GetParsedRoot();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(S(root->name), "Root");
    int i = 0;
    for (const HvXMLTag* t = root->firstChild; t; t = t->nextSibling, ++i) {
        ASSERT_LT(i, s.items);
        ASSERT_EQ(S(t->name), std::string("I").append(std::to_string(i % 7))) << i;
        ASSERT_EQ(t->attributes.Count(), s.attributes) << i;
        for (int a = 0; a < s.attributes; ++a) {
            ASSERT_EQ(S(t->attributes[a].key), std::string("k").append(std::to_string(a))) << i;
            ASSERT_EQ(S(t->attributes[a].value), Value(i, a, s.textLength)) << i;
        }
        ASSERT_EQ(S(t->text), Value(i, -1, s.textLength)) << i;
        ASSERT_EQ(t->firstChild, nullptr) << i;
    }
    EXPECT_EQ(i, s.items);
}

Parsed ParseInPlace(HvXMLDocument& doc, const std::string& text)
{
    core::MemoryInputStream in(text.data(), text.size());
    bool ok = doc.Parse(in);
    return {ok, S(doc.GetError())};
}

} // namespace

// Large documents of different shapes open together, freed in any order and
// parsed again on one thread, between small ones: each keeps its own tree
// whatever the tags it gets held before (the sanitizer build sees any use of a
// gone parse's strings). The same sequence again neither grows the pool nor
// keeps a tag: every tag went back.
TEST(HvXMLDocument, LargeDocumentsFreedAndReparsedOnOneThread)
{
    std::vector<std::string> texts;
    for (const Shape& s : kShapes) {
        texts.push_back(Large(s));
        ASSERT_GE(texts.back().size(), 16u * 1024);
    }
    auto sequence = [&] {
        auto a = std::make_unique<HvXMLDocument>();
        HvXMLDocument b, small;
        ASSERT_TRUE(ParseInPlace(*a, texts[0]).ok);
        ASSERT_TRUE(ParseInPlace(b, texts[1]).ok);
        ASSERT_TRUE(ParseText(small, "<s a = \"1\">t</s>").ok);
        CheckLarge(*a, kShapes[0]);
        CheckLarge(b, kShapes[1]);
        a.reset();
        HvXMLDocument c;
        ASSERT_TRUE(ParseInPlace(c, texts[2]).ok); // in the tags a held, and more
        CheckLarge(b, kShapes[1]);
        CheckLarge(c, kShapes[2]);
        for (int round = 0; round < 3; ++round) { // each shape again in the tags of another
            ASSERT_TRUE(ParseInPlace(b, texts[round]).ok);
            ASSERT_TRUE(ParseInPlace(c, texts[(round + 1) % 3]).ok);
            CheckLarge(b, kShapes[round]);
            CheckLarge(c, kShapes[(round + 1) % 3]);
            EXPECT_EQ(S(small.GetParsedRoot()->text), "t");
        }
        ASSERT_TRUE(ParseText(c, "<tiny/>").ok); // a small parse after a large one in the same document
        EXPECT_EQ(S(c.GetParsedRoot()->name), "tiny");
        EXPECT_EQ(c.GetParsedRoot()->attributes.Count(), 0);
        EXPECT_EQ(S(c.GetParsedRoot()->text), "");
    };
    sequence();
    const int32_t freeAfterFirst = HvXMLTag::FreeTagCount();
    sequence();
    EXPECT_EQ(HvXMLTag::FreeTagCount(), freeAfterFirst);
    HvXMLDocument d;
    ASSERT_TRUE(ParseInPlace(d, texts[1]).ok);
    CheckLarge(d, kShapes[1]);
}

// Tags that live outside a parsed document: one made by hand and kept while
// large documents come and go, every free tag taken afterwards (spare blocks
// included), and a parsed tag linked under a tree built by hand. None is
// handed out twice, and the tree built by hand gives back only its own tags.
TEST(HvXMLDocument, TagsOutsideADocumentSurviveTheDocumentsAroundThem)
{
    HvXMLTag* kept = HvXMLTag::CreateWithText("kept", "own text");
    kept->AddAttribute("k", "v");
    for (int round = 0; round < 2; ++round) {
        HvXMLDocument doc;
        ASSERT_TRUE(ParseInPlace(doc, Large(kShapes[round])).ok);
    }
    const int32_t freeNow = HvXMLTag::FreeTagCount();
    std::set<HvXMLTag*> taken{kept};
    {
        HvXMLDocument built("out"); // its root is the first tag taken
        auto add = [&] {
            HvXMLTag* t = HvXMLTag::CreateWithText("n", "x");
            ASSERT_NE(t, nullptr);
            ASSERT_TRUE(taken.insert(t).second);
            built.GetRoot()->AddChild(t);
        };
        for (int32_t i = 1; i < freeNow; ++i) add();
        EXPECT_EQ(HvXMLTag::FreeTagCount(), 0);
        add(); // a new block
        EXPECT_EQ(HvXMLTag::FreeTagCount(), 255);
    }
    EXPECT_EQ(S(kept->name), "kept");
    EXPECT_EQ(S(kept->text), "own text");
    ASSERT_EQ(kept->attributes.Count(), 1);
    EXPECT_EQ(S(kept->attributes[0].value), "v");
    EXPECT_EQ(HvXMLTag::FreeTagCount(), freeNow + 256);

    HvXMLDocument parsed;
    ASSERT_TRUE(ParseInPlace(parsed, Large(kShapes[0])).ok);
    const int32_t freeWhileParsed = HvXMLTag::FreeTagCount();
    {
        HvXMLDocument built("out");
        built.GetRoot()->AddChild(kept);
        HvXMLTag* lent = parsed.GetParsedRoot()->firstChild->nextSibling;
        HvXMLTag* after = lent->nextSibling;
        built.GetRoot()->AddChild(lent); // unlinks the rest of the parsed list: put back below
        lent->nextSibling = after;
    }
    // The parsed tree lost nothing; kept and the built root went back.
    CheckLarge(parsed, kShapes[0]);
    EXPECT_EQ(HvXMLTag::FreeTagCount(), freeWhileParsed + 1);
}

// Damaged large documents: each fails with its error, keeps the tree read up
// to the damage, and gives back every tag it took (a second pass over the
// cases finds the pool as the first left it); the same document then reads a
// sound file.
TEST(HvXMLDocument, DamagedLargeDocumentsFailCleanly)
{
    std::string head = Large(kShapes[0]);
    head.resize(head.rfind("</Root>")); // every item, no end of the root
    std::string deep;
    for (int i = 0; i < 1100; ++i) deep += "<d>";
    struct Case {
        std::string tail;
        const char* error;
    } cases[] = {
        {"", kEof},
        {"<x a = \"never closed", kEof},
        {"<x a = \"1\" b", kSyntax},
        {"<!-- never closed", kSyntax},
        {"<!-- a -- b -->", kSyntax},
        {"<x = \"1\"/>", kSyntax},
        {"<x a = 'v' / >", kSyntax},
        {"</>", kSyntax},
        {"/x", kSyntax},
        {deep, kSyntax},
    };
    int32_t freeAfterFirst = -1;
    for (int pass = 0; pass < 2; ++pass)
    for (const Case& c : cases) {
        const std::string text = head + c.tail;
        {
            HvXMLDocument doc;
            Parsed p = ParseInPlace(doc, text);
            EXPECT_FALSE(p.ok) << c.tail.substr(0, 20);
            EXPECT_EQ(p.error, c.error) << c.tail.substr(0, 20);
            ASSERT_NE(doc.GetParsedRoot(), nullptr);
            int items = 0;
            for (const HvXMLTag* t = doc.GetParsedRoot()->firstChild; t && items < kShapes[0].items; t = t->nextSibling)
                ++items;
            EXPECT_EQ(items, kShapes[0].items) << c.tail.substr(0, 20);
            ASSERT_TRUE(ParseInPlace(doc, Large(kShapes[1])).ok);
            CheckLarge(doc, kShapes[1]);
        }
        if (pass == 0) freeAfterFirst = HvXMLTag::FreeTagCount();
        else EXPECT_EQ(HvXMLTag::FreeTagCount(), freeAfterFirst) << c.tail.substr(0, 20);
    }
}
