/*
 * Checks how key bindings are read from and written to key map files, looked up by action, and
 * applied to an input device. Mapping makes a KeyMapping with its name tables built,
 * DataTestFolder supplies files and their indices, and the tests then load, save or apply bindings
 * and inspect the result. The device and the log text outlive a single test, so tests clear them
 * around the steps they check. A large part of the checks concerns the log: which lines a refused
 * or partly understood file produces and which path they name.
 */
#include "data/KeyMapping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "DataTestFolder.h"
#include "core/PathMapper.h"
#include "framework/HvInputImpl.h"

namespace {

// A device layer of its own, for its key names and its binding records.
HvInputImpl& Device()
{
    // Created on the first call and kept for the rest of the run. Bindings put on it would carry
    // over into other tests, so whoever applies some has to clear them.
    static HvInputImpl* device = [] {
        auto* d = new HvInputImpl();
        d->Initialize(nullptr);
        return d;
    }();
    return *device;
}

// Builds the tables before handing the mapping out, so names can be looked up at once. Returning
// by value is fine because a copy carries its tables.
KeyMapping Mapping()
{
    KeyMapping m(&Device());
    m.BuildNameTables();
    return m;
}

TEST(KeyMapping, LoadsBindsInFileOrderFromEveryActionKeysElement)
{
    DataTestFolder f;
    // The two ActionKeys elements hold seven bind elements, of which two are dropped. The bind
    // under Unrelated and the element named other are passed over even though their action names
    // look ordinary.
    const int32_t index = f.Put("player.keys",
                                "<KeyMapping>\n"
                                " <ActionKeys>\n"
                                "  <bind action=\"forward\" key1=\"W\"/>\n"
                                "  <bind action=\"Forward\" key1=\"S\"/>\n"          // letter case differs: dropped
                                "  <bind action=\"no_such_action\" key1=\"A\"/>\n"   // dropped
                                "  <bind action=\"run\" key1=\"NOKEY\" key2=\"key_mouse2\"/>\n"
                                "  <other action=\"backward\" key1=\"S\"/>\n"
                                " </ActionKeys>\n"
                                " <Unrelated><bind action=\"chat\" key1=\"T\"/></Unrelated>\n"
                                " <ActionKeys>\n"
                                "  <bind action=\"analog_zoom_in\" key1=\"key_mwheelup\" key2=\"key_mwheeldown\"/>\n"
                                "  <bind action=\"use_item\" key1=\"key_mouse8\" key2=\"key_mouse9\"/>\n"
                                "  <bind action=\"forward\" key1=\"UP\"/>\n"
                                " </ActionKeys>\n"
                                "</KeyMapping>\n");
    KeyMapping m = Mapping();
    m.AddBinding(1, 2, 3); // replaced by the load
    ASSERT_TRUE(m.LoadFromFile(index)) << DataTestFolder::LogText();
    // The expected bindings in file order. An unknown or absent key name becomes -1 and the
    // binding stays, as with run, whose NOKEY gives -1 beside key_mouse2 as 55. Action 1 appears
    // twice, since repeated actions are kept.
    struct Row {
        int32_t action, key1, key2;
    } rows[] = {{1, 79, -1}, {12, -1, 55}, {208, 52, 53}, {11, 61, -1}, {1, 181, -1}};
    ASSERT_EQ(m.GetBindingCount(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(m.GetBinding(i).action, rows[i].action) << i;
        EXPECT_EQ(m.GetBinding(i).key1, rows[i].key1) << i;
        EXPECT_EQ(m.GetBinding(i).key2, rows[i].key2) << i;
    }
    int32_t k1 = 0, k2 = 0;
    // Action 1 is bound to 79 and later to 181; the search stops at the first.
    ASSERT_TRUE(m.FindBinding(1, k1, k2));
    EXPECT_EQ(k1, 79) << "the first binding of an action counts";
    k1 = k2 = 7;
    EXPECT_FALSE(m.FindBinding(470, k1, k2));
    EXPECT_EQ(k1, 7) << "untouched when not found";
}

TEST(KeyMapping, SavesActionThenKeyNamesWithEmptyValuesForNoKey)
{
    DataTestFolder f;
    KeyMapping m = Mapping();
    // The arguments are key1, key2 and then the action, unlike the rows of the load test, which
    // put the action first. This line binds key 79 to action 1, forward, with no second key.
    m.AddBinding(79, -1, 1);
    m.AddBinding(-1, 54, 11);
    m.AddBinding(79, -1, 9999); // an action without a name is left out
    // The empty file exists to provide an index that SaveToFile can write to.
    const int32_t index = f.Put("out.keys", "");
    ASSERT_TRUE(m.SaveToFile(index)) << DataTestFolder::LogText();
    const std::string text = f.Read("out.keys");
    EXPECT_NE(text.find("KeyMapping"), std::string::npos) << text;
    EXPECT_NE(text.find("ActionKeys"), std::string::npos) << text;
    const size_t forward = text.find("action = \"forward\" key1 = \"W\" key2 = \"\"");
    const size_t useItem = text.find("action = \"use_item\" key1 = \"\" key2 = \"key_mouse1\"");
    EXPECT_NE(forward, std::string::npos) << text;
    EXPECT_NE(useItem, std::string::npos) << text;
    EXPECT_LT(forward, useItem) << "array order";
    EXPECT_EQ(text.find("9999"), std::string::npos);

    // Reading the file back gives two of the three bindings, as the one without an action name was
    // not written.
    KeyMapping back = Mapping();
    ASSERT_TRUE(back.LoadFromFile(f.Index("out.keys")));
    EXPECT_EQ(back.GetBindingCount(), 2);

    // A mapping without bindings still saves its ActionKeys element, with nothing inside.
    KeyMapping none = Mapping();
    const int32_t emptyIndex = f.Put("none.keys", "");
    ASSERT_TRUE(none.SaveToFile(emptyIndex));
    const std::string emptyText = f.Read("none.keys");
    EXPECT_NE(emptyText.find("ActionKeys"), std::string::npos) << emptyText;
    EXPECT_EQ(emptyText.find("bind"), std::string::npos) << emptyText;
}

TEST(KeyMapping, DamagedFilesLeaveNoBindingsAndSayWhy)
{
    DataTestFolder f;
    // A file cut off in mid-element, one with a wrong root and an empty one: three ways to fail,
    // each of which must leave a line in the log.
    struct Row {
        const char* text;
        const char* logged;
    } rows[] = {{"<KeyMapping><ActionKeys><bind action=", "KeyMapping: "},
                {"<Other><ActionKeys/></Other>", "KeyMapping: Invalid XML root node"},
                {"", "KeyMapping: "}};
    for (const Row& r : rows) {
        KeyMapping m = Mapping();
        // Gives the mapping something to lose, so that a count of zero afterwards shows the failed
        // load emptied it.
        m.AddBinding(79, -1, 1);
        DataTestFolder::LogText().clear();
        EXPECT_FALSE(m.LoadFromFile(f.Put("bad.keys", r.text))) << r.text;
        EXPECT_EQ(m.GetBindingCount(), 0) << r.text;
        EXPECT_NE(DataTestFolder::LogText().find(r.logged), std::string::npos) << DataTestFolder::LogText();
    }
    KeyMapping m = Mapping();
    DataTestFolder::LogText().clear();
    // An index that stands for no file is refused with its own message.
    EXPECT_FALSE(m.LoadFromFile(-1));
    EXPECT_NE(DataTestFolder::LogText().find("KeyMapping: Could not open file"), std::string::npos)
        << DataTestFolder::LogText();
}

TEST(KeyMapping, ApplyBindingBindsTheFirstBindingsKeys)
{
    HvInputImpl& d = Device();
    KeyMapping m = Mapping();
    m.AddBinding(-1, 55, 12);
    m.AddBinding(79, 93, 1);
    m.AddBinding(80, -1, 1);
    // The device is shared, so earlier bindings are removed before the checks.
    d.ClearBindings();
    // The arguments after the device are the action, the flags and the release message. The action
    // itself becomes the key's message, and a key of -1 is skipped.
    m.ApplyBinding(d, 12, 0x320, -1);
    m.ApplyBinding(d, 1, 0x120, 77);
    EXPECT_EQ(d.GetBinding(55).message, 12) << "only the mouse button";
    EXPECT_EQ(d.GetBinding(55).flags, 0x320u);
    EXPECT_EQ(d.GetBinding(79).message, 1);
    EXPECT_EQ(d.GetBinding(93).message, 1);
    EXPECT_EQ(d.GetBinding(93).releaseMessage, 77);
    // Key 80 belongs to a later binding of action 1 and keeps -1, the message of an unbound key.
    EXPECT_EQ(d.GetBinding(80).message, -1) << "the second binding of an action is not applied";
    d.ClearBindings();

    // Names: first insert wins; copies carry the tables and the bindings.
    EXPECT_EQ(m.KeyCodeOf("W"), 79);
    EXPECT_EQ(m.KeyCodeOf("key_mwheeldown"), 53);
    // An unknown name gives -1, the same value that stands for no key in a binding.
    EXPECT_EQ(m.KeyCodeOf("key_mouse9"), -1);
    EXPECT_EQ(m.ActionIdOf("escape"), 466);
    // Constructed without building its name tables, so the lookups that follow succeed only if the
    // assignment brought them along.
    KeyMapping copy(&d);
    copy = m;
    EXPECT_EQ(copy.GetBindingCount(), 3);
    EXPECT_EQ(copy.KeyCodeOf("NUMPADENTER"), 167);
    copy.Reset();
    EXPECT_EQ(copy.GetBindingCount(), 0);
    EXPECT_EQ(copy.ActionIdOf("run"), 12) << "Reset keeps the name tables";
}

// The log's lines from the key map (the finder's own lines left out).
std::string KeyMapLines()
{
    std::string lines, line;
    std::istringstream in(DataTestFolder::LogText());
    // Keeps a line only if the prefix stands at its very start. Each kept line ends in one
    // newline, so counting newlines in the result counts messages.
    while (std::getline(in, line))
        if (line.rfind(KeyMapping::kLogPrefix, 0) == 0) lines += line + "\n";
    return lines;
}

// Repeats one action, which works because duplicates are kept: the number of bindings loaded
// equals the count asked for.
std::string Binds(int32_t count)
{
    std::string text = "<KeyMapping>\n <ActionKeys>\n";
    for (int32_t i = 0; i < count; ++i) text += "  <bind action=\"forward\" key1=\"W\" key2=\"\"/>\n";
    return text + " </ActionKeys>\n</KeyMapping>\n";
}

TEST(KeyMapping, AKeyMapPastItsBoundsIsRefusedByItsHostPathAndLeavesNoBindings)
{
    DataTestFolder f;
    // Each row passes one bound and leaves the other case out. The second has just two bindings,
    // so its refusal comes from the size of the comment that follows them.
    struct Row {
        const char* what;
        std::string text;
        const char* logged;
    } rows[] = {
        {"one binding too many", Binds(KeyMapping::kMaxBindings + 1), "bindings; it is not read"},
        {"bytes past the size bound",
         Binds(2) + "<!--" + std::string(KeyMapping::kMaxFileBytes, 'x') + "-->\n", "such a file can be; it is not read"},
    };
    for (const Row& r : rows) {
        KeyMapping m = Mapping();
        m.AddBinding(79, -1, 1);
        const int32_t index = f.Put("big.keys", r.text);
        DataTestFolder::LogText().clear();
        EXPECT_FALSE(m.LoadFromFile(index)) << r.what;
        EXPECT_EQ(m.GetBindingCount(), 0) << r.what;
        const std::string log = KeyMapLines();
        EXPECT_NE(log.find(r.logged), std::string::npos) << r.what << ": " << log;
        // The message has to give the file's full path on disk, not the name used inside the game.
        EXPECT_NE(log.find((f.path / "big.keys").string()), std::string::npos) << r.what << ": " << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << r.what << ": " << log;
    }
    KeyMapping m = Mapping();
    // The bound is inclusive: exactly kMaxBindings loads, one more is refused.
    ASSERT_TRUE(m.LoadFromFile(f.Put("full.keys", Binds(KeyMapping::kMaxBindings))));
    EXPECT_EQ(m.GetBindingCount(), KeyMapping::kMaxBindings) << "the bound itself loads";
}

TEST(KeyMapping, UnknownActionAndKeyNamesAreNamedInOneLineEach)
{
    DataTestFolder f;
    KeyMapping m = Mapping();
    // Two actions are unknown, jump_high and Run, the latter because case matters. Two key names
    // are unknown, NOKEY and key_mouse9. That leaves two bindings, forward and run, the second
    // without any key.
    const int32_t odd = f.Put("odd.keys", "<KeyMapping><ActionKeys>"
                                                 "<bind action=\"forward\" key1=\"W\" key2=\"\"/>"
                                                 "<bind action=\"jump_high\" key1=\"S\"/>"
                                                 "<bind action=\"Run\" key1=\"S\"/>"
                                                 "<bind action=\"run\" key1=\"NOKEY\" key2=\"key_mouse9\"/>"
                                                 "</ActionKeys></KeyMapping>");
    DataTestFolder::LogText().clear();
    ASSERT_TRUE(m.LoadFromFile(odd));
    EXPECT_EQ(m.GetBindingCount(), 2);
    const std::string log = KeyMapLines();
    const std::string path = (f.path / "odd.keys").string();
    EXPECT_NE(log.find("KeyMapping: " + path + ": 2 binding(s) with an unknown action dropped (the first \"jump_high\")"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("KeyMapping: " + path + ": 2 unknown key name(s) read as no key (the first \"NOKEY\")"),
              std::string::npos)
        << log;
    // Names are gathered into one line for each kind, so four unknown names give two lines.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << "the empty key2 is no key, not an unknown name: " << log;

    const int32_t clean = f.Put("clean.keys", Binds(3));
    DataTestFolder::LogText().clear();
    ASSERT_TRUE(m.LoadFromFile(clean));
    EXPECT_EQ(KeyMapLines(), "") << "a clean file says nothing";
}

TEST(KeyMapping, APerUserKeyMapIsNamedWhereItLies)
{
    DataTestFolder f;
    const std::filesystem::path user = f.path / "user-data";
    std::filesystem::create_directories(user / "save");
    core::MapToUserFolder("data\\save", (user / "save").string(), true);
    std::ofstream(user / "save" / "player.keys", std::ios::binary) << "<KeyMapping><ActionKeys><bind action=";
    // The global file data is rebuilt after the folder has been mapped and the file written, so
    // the new one starts with both in place.
    HvFileData::DestroyGlobal();
    HvFileData::CreateGlobal();
    KeyMapping m = Mapping();
    const int32_t index = f.Index("data\\save\\player.keys");
    DataTestFolder::LogText().clear();
    // The file is cut short on purpose: the failure is what produces a log line with a path in it.
    EXPECT_FALSE(m.LoadFromFile(index));
    const std::string log = KeyMapLines();
    // The folder mapping is global, so it is removed as soon as the log has been taken and before
    // the checks, leaving none behind for later tests.
    core::ClearUserFolders();
    EXPECT_NE(log.find((user / "save" / "player.keys").string()), std::string::npos) << log;
    EXPECT_EQ(log.find("data\\save"), std::string::npos) << log;
}

} // namespace
