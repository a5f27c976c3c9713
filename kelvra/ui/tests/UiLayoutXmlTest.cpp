// The layout sources' compiler: an XML screen gives the same records as the
// writer built by hand, and a faulty source names its line and its fault.
#include <gtest/gtest.h>

#include "testing/UiLayoutXml.h"

namespace {

// Runs XML layout sources through uilayout::Compile and checks both outcomes. A good source must
// give a node tree that serialises to the same bytes as a tree built by hand; a table of faulty
// sources must each return false with a message holding the expected words. Compile takes the
// source and a map of colour names, and fills either the node or the error.
TEST(UiLayoutXml, CompilesToTheWritersRecords)
{
    const std::string xml = R"(<?xml version="1.0"?>
<!-- a screen -->
<container name="S" w="640" h="480" flags="0x92" colour="panel" transition="4" pass-parent="1">
  <component name="P" x="1" y="2" w="3" h="4" texture="a.hvb" rects="0,0,8,8;1,1,2,2" colour-ids="panel,7"
             neighbours="1,255,2,3" draws="1" blend="0"/>
  <text type="27" name="T" x="5" font="2" text="Hi &amp; &quot;bye&quot;" colours="panel,1,2,3,4" group="0"/>
  <box type="6" name="E" w="50" font="1" text="x" left="2" normal="0.5,0.25,0,1" password="1"/>
</container>)";
    uires::Node got;
    std::string error;
    // The map lets names and numbers mix in one list: with panel as 6, "panel,7" becomes the ids 6
    // and 7.
    ASSERT_TRUE(uilayout::Compile(xml, {{"panel", 6}}, got, error)) << error;

    uires::Node want = uires::Container("S", 0, 0, 640, 480);
    want.flags = 0x92;
    want.colourId = 6;
    want.transition = 4;
    want.passToParent = 1;
    uires::Node p = uires::Component("P", 1, 2, 3, 4);
    p.text = "a.hvb";
    p.rects = {{0, 0, 8, 8}, {1, 1, 2, 2}};
    p.colourIds = {6, 7};
    p.neighbours = {1, 255, 2, 3};
    p.drawsSurface = 1;
    p.blendMode = 0;
    want.Add(p);
    uires::TextFields t;
    t.font = 2;
    t.text = "Hi & \"bye\"";
    t.stateColours = {6, 1, 2, 3, 4};
    t.group = 0;
    // Attributes left out of the XML, such as y, w and h here, must come out as the zeros passed
    // by hand.
    want.Add(uires::Text(27, "T", 5, 0, 0, 0, t));
    uires::BoxFields b;
    b.font = 1;
    b.text = "x";
    b.leftMargin = 2;
    b.normal = {0.5f, 0.25f, 0, 1};
    b.password = 1;
    want.Add(uires::Box(6, "E", 0, 0, 50, 0, b));

    // Both nodes go under equal, fresh roots and are compared as written bytes, so any difference
    // comes from the nodes themselves.
    uires::File a, c;
    a.root.Add(got);
    c.root.Add(want);
    EXPECT_EQ(uires::Write(a), uires::Write(c));
}

TEST(UiLayoutXml, FaultsNameTheirLine)
{
    struct Case {
        const char* xml;
        const char* error;
    };
    const Case cases[] = {
        {"<container name=\"S\">\n  <widget/>\n</container>", "line 2: unknown element <widget>"},
        {"<container name=\"S\">\n  <text nmae=\"T\"/>\n</container>", "line 2: unknown attribute nmae of <text>"},
        {"<component x=\"1x\"/>", "line 1: not a number: 1x"},
        {"<container name=\"S\">\n<component/>", "line 2: the file ends inside"},
        {"<component>\n<component/>\n</component>", "line 1: <component> holds no children"},
        {"<container name=\"S\"></box>", "</container> expected"},
        {"<component neighbours=\"1,2\"/>", "neighbours takes four indices"},
        {"<text colours=\"1,2\"/>", "colours takes five colour ids"},
        {"<component/><component/>", "text after the screen"},
        {"<component x=\"1\" x=\"2\"/>", "attribute x given twice"},
        {"", "an element expected"},
    };
    for (const Case& k : cases) {
        // A fresh node and error for each case, so no message is left over from the one before.
        uires::Node n;
        std::string error;
        EXPECT_FALSE(uilayout::Compile(k.xml, {}, n, error)) << k.xml;
        EXPECT_NE(error.find(k.error), std::string::npos) << k.xml << " gave " << error;
    }
}

} // namespace
