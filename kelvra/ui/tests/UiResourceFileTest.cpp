// The UI resource file: byte fixtures for each record kind beside the
// writer, the colour tables, and the refusal table (a refused file changes
// nothing and names its offset and type in one log line).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

#include "UiTestEnv.h"
#include "UiBytes.h"
#include "ui/components/HvComponentFactory.h"

namespace {

using uires::Node;

using uibytes::Put32;
using uibytes::PutF;

// Loads UI resource files from byte vectors into a root container and checks what was read or
// refused. The first test pins uires::Write to bytes laid out by hand; the later ones use that
// writer and damage its output or its input tree. A file holds colour tables, a selection group
// count, the root byte, then the root record with its children nested inside. The colour tables
// live in a shared manager outside the root, so the fixture destroys it after each test, and a
// test that loads in a loop does so itself.
class UiResourceFileTest : public ::testing::Test {
protected:
    void TearDown() override { HvColorTableMgr::Destroy(); }
    UiRouter router;
    LogCapture log;
};

// A component record written by hand, field by field, as the reader takes it.
TEST_F(UiResourceFileTest, ComponentRecordFixtureMatchesTheWriterAndLoads)
{
    std::vector<uint8_t> b;
    Put32(b, 0);          // table count
    Put32(b, 0);          // selection groups
    // The root has this byte where its children have their type. A screen file's tree starts right
    // after it.
    b.push_back(7);       // root byte
    Put32(b, 0x1B);       // root flags
    Put32(b, 0);          // state
    Put32(b, 0);          // style
    Put32(b, 4);          // name "ROOT"
    b.insert(b.end(), {'R', 'O', 'O', 'T'});
    for (int i = 0; i < 5; ++i) Put32(b, 0); // frame, x, y, w, h
    Put32(b, 0xFFFFFFFF);                    // colour id
    b.insert(b.end(), {0xFF, 0xFF, 0xFF, 0xFF});
    PutF(b, 0);
    PutF(b, 0);
    // The text id 0xFFFF means that the text itself follows as a length and its characters; the
    // child below reads back as textId 0xFFFF.
    b.insert(b.end(), {0xFF, 0xFF}); // text inline
    Put32(b, 0);                     // text ""
    Put32(b, 0);                     // rectangles
    Put32(b, 0);                     // colour ids
    b.insert(b.end(), {0, 1});       // draws surface, blend
    b.insert(b.end(), {0, 0, 0, 0}); // spare, transition, pass to parent, pass to opener
    Put32(b, 0xFFFFFFFF);            // spare word
    // The children's records are nested here, between the root's container fields and its closing
    // render byte.
    Put32(b, 1);                     // one child
    b.push_back(0);                  // type 0
    Put32(b, 0x1F);
    Put32(b, 3);
    Put32(b, 0x13);
    Put32(b, 3);
    b.insert(b.end(), {'B', 'T', 'N'});
    // Each field from here on has a value of its own where it can, so two swapped fields would not
    // go unnoticed.
    Put32(b, 9);  // frame index
    Put32(b, 10); // x
    Put32(b, 20); // y
    Put32(b, 30); // w
    Put32(b, 40); // h
    // A colour id holds the table from bit 20 up and the index in the low bits: table 2, colour 3
    // is 0x200003.
    Put32(b, (2u << 20) | 3);
    // Four neighbour indices, one byte each; 0xFF stands for no neighbour and reads back as -1
    // below.
    b.insert(b.end(), {1, 0xFF, 2, 3});
    PutF(b, 256);
    PutF(b, 128);
    b.insert(b.end(), {0xFF, 0xFF});
    Put32(b, 5);
    b.insert(b.end(), {'a', '.', 't', 'g', 'a'});
    Put32(b, 1);
    // A source rectangle is four floats, here 0, 64, 128, 128.
    PutF(b, 0);
    PutF(b, 64);
    PutF(b, 128);
    PutF(b, 128);
    Put32(b, 2);
    Put32(b, 0x11);
    Put32(b, 0x22);
    b.insert(b.end(), {1, 0}); // draws surface, blend 0
    // Written after the children, so a reader gets to it only if it has used up each child's
    // record exactly.
    b.push_back(1);            // root: render after children

    uires::File f;
    f.rootByte = 7;
    f.root.flags = 0x1B;
    f.root.name = "ROOT";
    Node btn = uires::Component("BTN", 10, 20, 30, 40);
    btn.flags = 0x1F;
    btn.state = 3;
    btn.style = 0x13;
    btn.frameIndex = 9;
    btn.colourId = (2u << 20) | 3;
    btn.neighbours = {1, 0xFF, 2, 3};
    btn.textureWidth = 256;
    btn.textureHeight = 128;
    btn.text = "a.tga";
    btn.rects = {{0, 64, 128, 128}};
    btn.colourIds = {0x11, 0x22};
    btn.drawsSurface = 1;
    btn.blendMode = 0;
    f.root.Add(btn);
    f.root.renderAfterChildren = 1;
    // ASSERT, because the other tests build their files with this writer; loading means little if
    // the two disagree.
    ASSERT_EQ(uires::Write(f), b);

    HvRootContainer root;
    // With false as the last argument the component tree is read too; true stops after the tables
    // and groups.
    ASSERT_TRUE(root.LoadFromBytes(b.data(), b.size(), false));
    EXPECT_EQ(root.rootByte, 7);
    EXPECT_EQ(root.flags, 0x1Bu);
    EXPECT_EQ(root.name, HvWString("ROOT"));
    EXPECT_EQ(root.renderAfterChildren, 1);
    ASSERT_EQ(root.GetChildCount(), 1);
    HvComponent* c = root.GetComponentAt(0);
    EXPECT_EQ(c->flags, 0x1Fu);
    EXPECT_EQ(c->state, 3u);
    EXPECT_EQ(c->style, 0x13u);
    EXPECT_EQ(c->frameIndex, 9u);
    EXPECT_EQ(c->x, 10);
    EXPECT_EQ(c->height, 40);
    EXPECT_EQ(c->screenX, 10); // positioned after the load
    EXPECT_EQ(c->colourId, (2u << 20) | 3);
    EXPECT_EQ(c->GetNeighbour(0), 1);
    EXPECT_EQ(c->GetNeighbour(1), -1);
    EXPECT_EQ(c->text, HvWString("a.tga"));
    EXPECT_EQ(c->textId, 0xFFFF);
    ASSERT_EQ(c->sourceRects.size(), 1u);
    EXPECT_EQ(c->sourceRects[0], (HvUIRect{0, 64, 128, 128}));
    EXPECT_EQ(c->colourIds, (std::vector<uint32_t>{0x11, 0x22}));
    EXPECT_EQ(c->blendMode, 0);
    ASSERT_NE(c->GetSurface(), nullptr); // activated after the load
    EXPECT_EQ(c->parent, &root);
}

TEST_F(UiResourceFileTest, ColourTablesPackToEightBitsAndClamp)
{
    std::vector<uint8_t> b;
    // The two empty tables still take up numbers 0 and 1, so the filled one is table 2.
    Put32(b, 3);
    Put32(b, 0); // table 0: empty
    Put32(b, 0); // table 1: empty
    Put32(b, 4); // table 2
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float colours[4][4] = {{0, 0, 0, 1}, {1, 1, 1, 1}, {0, 0, 1, 0}, {1, 0.5f, 0, 1}};
    for (auto& c : colours)
        for (float v : c) PutF(b, v);
    Put32(b, 0);
    b.push_back(0);
    uires::File tail;
    const std::vector<uint8_t> root = uires::Write(tail);
    // The writer's empty file starts with two four-byte counts and the root byte. Those 9 bytes
    // are dropped because the lines above have written their own.
    b.insert(b.end(), root.begin() + 9, root.end()); // the root record alone

    HvRootContainer r;
    ASSERT_TRUE(r.LoadFromBytes(b.data(), b.size(), false));
    HvColorTableMgr* mgr = HvColorTableMgr::Existing();
    ASSERT_EQ(mgr->GetTableCount(), 3);
    // The stored 0.5 comes back as 128/255: 0.5 times 255 is 127.5, which rounds up to 128 when
    // packed into eight bits.
    const HvColor half = mgr->GetColor(HvUIColors::Id(2, 3));
    EXPECT_EQ(half, (HvColor{1, 128.0f / 255.0f, 0, 1}));
    // Bits 16 to 19 are ignored.
    EXPECT_EQ(mgr->GetColor(HvUIColors::Id(2, 3) | 0xF0000), half);

    // Out of range and NaN channels clamp, none spills into its neighbour.
    EXPECT_EQ(HvUIColors::Pack({2.0f, -1.0f, nan, 1.5f}), 0xFFFF0000u);
    // The smallest green step sets bit 8 alone, so green sits in bits 8 to 15.
    EXPECT_EQ(HvUIColors::Pack({0, 1.0f / 255.0f, 0, 0}), 0x00000100u);
}

TEST_F(UiResourceFileTest, AnIdNamingNoColourGivesTheFallbackAndOneLogLine)
{
    HvColorTableMgr* mgr = HvColorTableMgr::Create();
    // The manager has just been created and holds no tables, so table 5 cannot be found and the
    // default fallback comes back.
    EXPECT_EQ(mgr->GetColor(HvUIColors::Id(5, 1)), HvUIColors::kClear);
    EXPECT_EQ(mgr->GetColor(HvUIColors::Id(5, 1), HvUIColors::kWhite), HvUIColors::kWhite);
    EXPECT_EQ(HvUIColor(HvUIColors::kNone, HvUIColors::kWhite), HvUIColors::kWhite);
    size_t lines = 0;
    // Three lookups have failed by now, two of them with the same id, yet the message may appear
    // once only. The search restarts one character past each hit.
    for (size_t at = 0; (at = LogCapture::Text().find("no colour for id", at)) != std::string::npos; ++at) ++lines;
    EXPECT_EQ(lines, 1u);
}

// ---- the refusal table

// A good file: one colour table, two groups, and a screen with two children,
// one of them a container with a child of its own.
uires::File GoodFile()
{
    uires::File f;
    f.tables = {{{1, 0, 0, 1}, {0, 1, 0, 1}}};
    f.groups = 2;
    Node screen = uires::Container("SCREEN", 0, 0, 640, 480);
    // Add returns the node as stored in the parent, so its fields can be set in the same
    // statement.
    screen.Add(uires::Component("A", 10, 10, 50, 20)).text = "a.tga";
    Node panel = uires::Container("PANEL", 100, 100, 200, 100);
    panel.Add(uires::Component("B", 5, 5, 10, 10)).rects = {{0, 0, 1, 1}};
    panel.children[0].colourIds = {1, 2, 3};
    // The panel is added once it is complete, with B and B's lists already in it.
    screen.Add(panel);
    f.root.Add(screen);
    return f;
}

// Wraps a leaf in the given number of containers, innermost first: 0 gives the leaf alone, 2 gives
// C, C, LEAF. Under the root the leaf sits one level deeper than the number, so Chain(32) reaches
// level 33.
Node Chain(int depth)
{
    Node n = uires::Component("LEAF", 0, 0, 1, 1);
    for (int i = 0; i < depth; ++i) {
        Node c = uires::Container("C", 0, 0, 1, 1);
        c.Add(n);
        n = c;
    }
    return n;
}

// One damaged file and what its refusal must report. The bytes come from a plain function pointer,
// so the lambdas in the table capture nothing and the file is built only when its test runs.
struct Refusal {
    const char* what;
    std::vector<uint8_t> (*bytes)();
    // It is -1 where the fault comes before any record is read, as in the tables, the groups or an
    // empty file; the root's own record counts as type 2.
    int32_t type; // the type the log line names
};

// Overwrites four bytes in place, low byte first, so 100 becomes 64 00 00 00 in hex. The vector
// does not grow: at + 4 may not go past its end.
void SetU32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// Offsets in GoodFile's bytes.
constexpr size_t kTableCount = 0, kColourCount = 4, kGroups = 4 + 4 + 32;
// The groups start at byte 40, after two counts and two colours of 16 bytes; four bytes of group
// count and the root byte put the record at 45. Its name length lies 12 bytes further on, behind
// flags, state and style. A change to GoodFile's table or to the record's layout moves these
// offsets.
constexpr size_t kRootRecord = kGroups + 5;
// The root's record with an empty name and text is 68 bytes, then 8 container bytes.
constexpr size_t kRootChildCount = kRootRecord + 76;

const Refusal kRefusals[] = {
    {"table count past the end", [] { auto b = uires::Write(GoodFile()); SetU32(b, kTableCount, 0x40000000); return b; }, -1},
    {"colour count past the end", [] { auto b = uires::Write(GoodFile()); SetU32(b, kColourCount, 0x10000000); return b; }, -1},
    {"too many selection groups", [] { auto b = uires::Write(GoodFile()); SetU32(b, kGroups, 0xFFFFFFFF); return b; }, -1},
    {"root name length past the end", [] { auto b = uires::Write(GoodFile()); SetU32(b, kRootRecord + 12, 0xFFFFFFF0); return b; }, 2},
    {"type 62", [] { uires::File f = GoodFile(); f.root.children[0].children[0].type = 62; return uires::Write(f); }, 62},
    {"type 255", [] { uires::File f = GoodFile(); f.root.children[0].children[0].type = 255; return uires::Write(f); }, 255},
    {"unregistered screen type", [] { uires::File f = GoodFile(); f.root.children[0].type = 44; return uires::Write(f); }, 44},
    {"unregistered type in a screen", [] { uires::File f = GoodFile(); f.root.children[0].children[0].type = 40; return uires::Write(f); }, 40},
    {"rectangle count past the end", [] {
         // B is the last record in the file. Emptying its lists gives the tail a known length: two
         // counts of 4, two bytes and three render bytes make 13, so the rectangle count starts 13
         // bytes from the end.
         uires::File f = GoodFile();
         f.root.children[0].children[1].children[0].rects.clear();
         f.root.children[0].children[1].children[0].colourIds.clear();
         auto b = uires::Write(f);
         // The last child record ends in its two counts and two bytes, then
         // come the render bytes of the panel, the screen and the root.
         SetU32(b, b.size() - 13, 0x0FFFFFFF);
         return b; }, 0},
    {"colour id count past the end", [] {
         // The same tail as above, but the colour id count starts 9 bytes from the end: 4 for
         // itself, two bytes and three render bytes.
         uires::File f = GoodFile();
         f.root.children[0].children[1].children[0].rects.clear();
         f.root.children[0].children[1].children[0].colourIds.clear();
         auto b = uires::Write(f);
         SetU32(b, b.size() - 9, 0x0FFFFFFF);
         return b; }, 0},
    {"child count past the end", [] {
         // The root really has one child, so the reader would need records for 99 more than the
         // file holds.
         auto b = uires::Write(GoodFile());
         SetU32(b, kRootChildCount, 100);
         return b; }, 2},
    {"257 children", [] {
         // Here the count is true and all the records are present; it is the number of children
         // that gets the file refused, and the log names the container's type, 1.
         uires::File f;
         Node big = uires::Container("BIG", 0, 0, 1, 1);
         for (int i = 0; i < 257; ++i) big.Add(uires::Component("X", 0, 0, 1, 1));
         f.root.Add(big);
         return uires::Write(f); }, 1},
    {"depth 33", [] { uires::File f; f.root.Add(Chain(32)); return uires::Write(f); }, 1},
    {"trailing root byte missing", [] { auto b = uires::Write(GoodFile()); b.pop_back(); return b; }, 2},
    {"empty file", [] { return std::vector<uint8_t>{}; }, -1},
    {"one byte after the end", [] { auto b = uires::Write(GoodFile()); b.push_back(0); return b; }, 2},
    {"20 MB after the end", [] { auto b = uires::Write(GoodFile()); b.resize(b.size() + 20u * 1024 * 1024, 0xAB); return b; }, 2},
};

// Takes over the fixture's log capture and its clean-up of the colour tables, and adds the
// parameter.
class UiRefusalTest : public UiResourceFileTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(UiRefusalTest, RefusesTheWholeFileAndKeepsTheRoot)
{
    HvRootContainer root;
    const auto good = uires::Write(GoodFile());
    // A good file goes in first, so the checks below can tell a refusal that leaves things alone
    // from one that empties or adds to them.
    ASSERT_TRUE(root.LoadFromBytes(good.data(), good.size(), false));
    const int32_t children = root.GetChildCount();
    const int32_t groups = root.GetSelectionGroupCount();
    const int32_t tables = HvColorTableMgr::Existing()->GetTableCount();
    // Drops what the good load may have logged, so the line count below covers the refused load
    // only.
    LogCapture::Text().clear();

    const auto bad = GetParam().bytes();
    EXPECT_FALSE(root.LoadFromBytes(bad.data(), bad.size(), false, "bad.res"));
    EXPECT_EQ(root.GetChildCount(), children);
    EXPECT_EQ(root.GetSelectionGroupCount(), groups);
    EXPECT_EQ(HvColorTableMgr::Existing()->GetTableCount(), tables);
    EXPECT_EQ(root.name, HvWString(""));
    const std::string& text = LogCapture::Text();
    EXPECT_NE(text.find("refused [bad.res] at offset "), std::string::npos) << text;
    // Exactly one line, however deep in the nested records the fault was met.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    // The comma and the colon are part of the search, so an expected type 2 is not satisfied by a
    // line that says 255.
    EXPECT_NE(text.find(", type " + std::to_string(GetParam().type) + ":"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Cases, UiRefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so "type
                             // 62" becomes "type_62". Two descriptions that turn into the same
                             // name would clash.
                             std::string n;
                             for (const char* c = info.param.what; *c; ++c) n += std::isalnum(*c) ? *c : '_';
                             return n;
                         });

TEST_F(UiResourceFileTest, EveryShortPrefixIsRefused)
{
    const auto good = uires::Write(GoodFile());
    // Cuts the file at each length from 0 up to one byte short of the whole, so a cut falls inside
    // every field.
    for (size_t n = 0; n < good.size(); ++n) {
        HvRootContainer root;
        ASSERT_FALSE(root.LoadFromBytes(good.data(), n, false)) << n;
        EXPECT_EQ(root.GetChildCount(), 0) << n;
        EXPECT_EQ(root.GetSelectionGroupCount(), 0) << n;
        // The manager is not part of the root, so it is destroyed on each pass and every prefix
        // starts without colour tables.
        HvColorTableMgr::Destroy();
    }
}

TEST_F(UiResourceFileTest, DepthThirtyTwoIsRead)
{
    uires::File f;
    f.root.Add(Chain(31)); // the chain's leaf sits 32 levels below the root
    const auto b = uires::Write(f);
    HvRootContainer root;
    ASSERT_TRUE(root.LoadFromBytes(b.data(), b.size(), false)) << root.LastError();
    HvComponent* c = root.GetComponentAt(0);
    // Starts at 1 for the root's child and follows the first child down. The leaf is no container,
    // which ends the loop: 31 containers and the leaf make 32.
    int levels = 1;
    while (c->AsContainer() && c->AsContainer()->GetChildCount()) {
        c = c->AsContainer()->GetComponentAt(0);
        ++levels;
    }
    EXPECT_EQ(levels, 32);
    EXPECT_EQ(c->name, HvWString("LEAF"));
}

TEST_F(UiResourceFileTest, FarPositionsAndSizesAreHeldSoNoSumOverflows)
{
    uires::File f;
    // The extreme 32-bit values would overflow as soon as a parent's position was added or a sign
    // turned.
    Node screen = uires::Container("S", INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN);
    screen.flags = 0x13;
    screen.Add(uires::Component("C", INT32_MIN, INT32_MIN, 10, 10));
    f.root.Add(screen);
    const auto b = uires::Write(f);
    HvRootContainer root;
    ASSERT_TRUE(root.LoadFromBytes(b.data(), b.size(), false));
    HvComponent* s = root.GetComponentAt(0);
    // Each value is held to the limit and keeps its sign, sizes included: the height stays
    // negative.
    EXPECT_EQ(s->x, -HvComponent::kMaxCoordinate);
    EXPECT_EQ(s->y, HvComponent::kMaxCoordinate);
    EXPECT_EQ(s->width, HvComponent::kMaxCoordinate);
    EXPECT_EQ(s->height, -HvComponent::kMaxCoordinate);
    // The parent's and the child's x are both at the negative limit, and their sum still fits the
    // integer.
    EXPECT_EQ(s->AsContainer()->GetComponentAt(0)->screenX, -2 * HvComponent::kMaxCoordinate);
    EXPECT_EQ(root.Pick(100, 100), nullptr);
    // Picking at the extreme corners exercises the same sums and must find nothing.
    EXPECT_EQ(s->Pick(INT32_MAX, INT32_MIN), nullptr);
}

TEST_F(UiResourceFileTest, SkipTreeReadsTablesAndGroupsOnly)
{
    const auto b = uires::Write(GoodFile());
    HvRootContainer root;
    // With true the records behind the groups are not turned into components: the load succeeds
    // and the root stays without children.
    ASSERT_TRUE(root.LoadFromBytes(b.data(), b.size(), true));
    EXPECT_EQ(root.GetChildCount(), 0);
    EXPECT_EQ(root.GetSelectionGroupCount(), 2);
    EXPECT_EQ(HvColorTableMgr::Existing()->GetTableCount(), 1);
}

TEST_F(UiResourceFileTest, ASecondLoadAppends)
{
    const auto b = uires::Write(GoodFile());
    HvRootContainer root;
    ASSERT_TRUE(root.LoadFromBytes(b.data(), b.size(), false));
    ASSERT_TRUE(root.LoadFromBytes(b.data(), b.size(), false));
    // One screen, two groups and one table for each load, so each number below is twice that of a
    // single file.
    EXPECT_EQ(root.GetChildCount(), 2);
    EXPECT_EQ(root.GetSelectionGroupCount(), 4);
    // The second file's groups are numbered on from the first's, so its last one has index 3 and
    // not 1.
    EXPECT_EQ(root.GetSelectionGroup(3)->index, 3);
    EXPECT_EQ(HvColorTableMgr::Existing()->GetTableCount(), 2);
    // The appended screen is entered in the drawing order as well, after the first.
    EXPECT_EQ(root.ZOrder(), (std::vector<uint8_t>{0, 1}));
}

TEST_F(UiResourceFileTest, AFileThatCannotBeOpenedReadsNothingAndLogsNothing)
{
    HvRootContainer root;
    LogCapture::Text().clear();
    // Unlike a refused file, a missing one returns false without a log line.
    EXPECT_FALSE(root.LoadFromFile("/nonexistent/orl.res", false));
    EXPECT_EQ(root.GetChildCount(), 0);
    EXPECT_EQ(LogCapture::Text(), "");
}

// ---- the factory

HvComponent* MakeProbe() { return new UiProbe(); }

TEST_F(UiResourceFileTest, FactoryFillsItsOwnTypesAndTakesScreensFrom32To61)
{
    struct Case {
        int32_t type;
        bool made;
        bool container;
    };
    // Covers both edges of the screen range: 31 is made by the factory itself, 32 and 61 give null
    // while unregistered, and 62, 255 and -1 lie outside.
    const Case cases[] = {{0, true, false}, {1, true, true},   {2, true, true},  {4, true, false},
                          {9, true, true},   {20, true, true},   {26, true, true}, {28, true, false},
                          {31, true, false}, {32, false, false}, {61, false, false},
                          {62, false, false}, {255, false, false}, {-1, false, false}};
    for (const Case& c : cases) {
        HvComponent* made = HvComponentFactory::Create(c.type);
        EXPECT_EQ(made != nullptr, c.made) << c.type;
        if (made) {
            EXPECT_EQ(made->IsContainer(), c.container) << c.type;
            EXPECT_EQ(made->GetTypeId(), 54);
            made->Release();
        }
    }
    // The types on either side of the range, 31 and 62, are turned down; 40 lies inside it and is
    // taken.
    EXPECT_FALSE(HvComponentFactory::Register(31, &MakeProbe));
    EXPECT_FALSE(HvComponentFactory::Register(62, &MakeProbe));
    ASSERT_TRUE(HvComponentFactory::Register(40, &MakeProbe));
    HvComponent* probe = HvComponentFactory::Create(40);
    ASSERT_NE(dynamic_cast<UiProbe*>(probe), nullptr);
    probe->Release();

    // A registered screen type is read like any other.
    uires::File f = GoodFile();
    // The same change that the refusal table expects to fail with type 40; here it loads because
    // the type is registered.
    f.root.children[0].children[0].type = 40;
    const auto b = uires::Write(f);
    HvRootContainer root;
    EXPECT_TRUE(root.LoadFromBytes(b.data(), b.size(), false));
    // Registering null takes the type out again. The registration does not belong to this test's
    // objects, so leaving it in would let the refusal case for type 40 load if it ran later in the
    // same process.
    HvComponentFactory::Register(40, nullptr);
    EXPECT_EQ(HvComponentFactory::Create(40), nullptr);
}

} // namespace
