/*
 * Checks path lookup, child walking and load failures of the XML library through CMyXML, using
 * documents held in strings, a missing file and an address that must be refused.
 */
#include "markwell/Markwell.h"

#include <gtest/gtest.h>

#include <string>

TEST(Markwell, ElementPathsAndIndexes)
{
    // The byte E9 stands in a separate ordinary literal, since a raw string would keep \xe9 as
    // four characters. It is read as ISO-8859-1 and must come back as the same byte.
    const std::string xml = R"(<?xml version="1.0" encoding="ISO-8859-1"?>
<DmPluginsFile><plugins><plugin name="a">one</plugin><other/><plugin name="b">caf)"
                            "\xe9"
                            R"(</plugin></plugins></DmPluginsFile>)";
    CMyXML doc;
    ASSERT_TRUE(doc.LoadText(xml.data(), xml.size())) << doc.GetLastError();
    struct Row { const char* path; const char* text; };
    // Empty text here means that the path found no element. plugin(1) passes over other, because
    // an index counts only siblings of the same name.
    const Row rows[] = {
        {"DmPluginsFile.plugins.plugin(0)", "one"},
        {"DmPluginsFile.plugins.plugin", "one"},
        {"DmPluginsFile.plugins.plugin(1)", "caf\xe9"},
        {"DmPluginsFile.plugins.plugin(2)", ""},
        {"DmPluginsFile.plugins.plugin()", ""},
        {"DmPluginsFile.plugins.plugin(-1)", ""},
        {"DmPluginsFile.plugins.plugin(x)", ""},
        {"plugins.plugin", ""},
        {"DmPluginsFile..plugins", ""},
        {"", ""},
    };
    for (const Row& r : rows) EXPECT_EQ(doc.GetElementText(r.path), r.text) << r.path;
    EXPECT_EQ(doc.GetAttributeText("DmPluginsFile.plugins.plugin(1)", "name"), "b");
    EXPECT_EQ(doc.GetAttributeText("DmPluginsFile.plugins.plugin(1)", "none"), "");
    CXMLElement* plugins = doc.GetElement("DmPluginsFile.plugins");
    ASSERT_NE(plugins, nullptr);
    EXPECT_EQ(plugins->CountChildren("plugin"), 2);
    int pos = 0;
    CXMLElement* child = nullptr;
    std::string tags;
    while (plugins->GetNextChild(pos, &child)) tags += child->GetTagName() + ",";
    EXPECT_EQ(tags, "plugin,other,plugin,");
    // Applies from the next lookup on, without loading again.
    doc.SetPathSeparator('/');
    EXPECT_EQ(doc.GetElementText("DmPluginsFile/plugins/plugin(1)"), "caf\xe9");
}

TEST(Markwell, BadDocumentsSayWhereTheyStopped)
{
    CMyXML doc;
    // The closing a meets the open b, so parsing stops midway and a must not be found afterwards.
    const std::string bad = "<a><b></a>";
    EXPECT_FALSE(doc.LoadText(bad.data(), bad.size()));
    EXPECT_NE(doc.GetLastError().find("offset"), std::string::npos);
    EXPECT_EQ(doc.GetElement("a"), nullptr);
    EXPECT_FALSE(doc.LoadLocal("/no/such/file.xml"));
    EXPECT_FALSE(doc.LoadURL("file:///etc/hostname"));
}
