/*
 * Checks HvFileName as a path string that splits into parts, is changed part by part, and is
 * linked to a file entry once it has been resolved. The first three tests work on text alone. The
 * last two write files through a GameFolder, and the final one also creates and scans the global
 * mods system before it resolves names, then destroys it. Expected paths are mostly lower case
 * because the constructor and the part setters lower-case the whole path, while SetPath keeps the
 * text as given.
 */
#include "foundation/HvFileName.h"

#include "foundation/HvModsSystem.h"

#include "GameFolder.h"

#include <gtest/gtest.h>

#include <utility>

#include <thread>

namespace {

// Gives a std::string so that EXPECT_EQ compares the characters, not two pointers, and prints both
// texts on a failure.
std::string S(const HvString& s) { return s.CStr(); }

TEST(HvFileName, PartsOfAPath)
{
    // In the last row the only dot is in the folder name. The extension is still cut at that dot,
    // so it comes out as "2\readme" and the base as "ver1", while GetFileName goes by the last
    // backslash and gives "readme".
    struct Case {
        const char* text;
        const char* drive;
        const char* dir;
        const char* file;
        const char* base;
        const char* ext;
    } cases[] = {
        {"Data\\Guns\\M16.GUN", "", "data\\guns\\", "m16.gun", "m16", "gun"},
        {"c:\\game\\save\\a.sav", "c:", "\\game\\save\\", "a.sav", "a", "sav"},
        {"readme", "", "", "readme", "readme", ""},
        {"data\\ver1.2\\readme", "", "data\\ver1.2\\", "readme", "ver1", "2\\readme"},
    };
    for (const Case& c : cases) {
        HvFileName f(c.text);
        EXPECT_EQ(S(f.GetDrive()), c.drive) << c.text;
        EXPECT_EQ(S(f.GetDirectory()), c.dir) << c.text;
        EXPECT_EQ(S(f.GetFileName()), c.file) << c.text;
        EXPECT_EQ(S(f.GetBaseName()), c.base) << c.text;
        EXPECT_EQ(S(f.GetExtension()), c.ext) << c.text;
    }
    EXPECT_EQ(S(HvFileName("Data\\Guns\\M16.GUN")), "data\\guns\\m16.gun");
}

TEST(HvFileName, Setters)
{
    // Empty arguments and the bare drive "c:" leave the path as it was. A folder with its own
    // drive replaces the old drive too, and gets its closing backslash if it lacks one. A folder
    // without a drive keeps the old one: "Other\" gives "c:other\a.sav", with no backslash added
    // after the colon.
    struct Case {
        void (*op)(HvFileName&);
        const char* result;
    } cases[] = {
        {[](HvFileName& f) { f.SetExtension("bak"); }, "c:\\game\\save\\a.bak"},
        {[](HvFileName& f) { f.SetFileName("b.sav"); }, "c:\\game\\save\\b.sav"},
        {[](HvFileName& f) { f.SetDirectory("d:\\tmp"); }, "d:\\tmp\\a.sav"},
        {[](HvFileName& f) { f.SetDirectory("c:"); }, "c:\\game\\save\\a.sav"},
        {[](HvFileName& f) { f.SetDirectory("Other\\"); }, "c:other\\a.sav"},
        {[](HvFileName& f) { f.SetDrive("E:"); }, "e:\\game\\save\\a.sav"},
        {[](HvFileName& f) { f.SetDrive(""); }, "c:\\game\\save\\a.sav"},
        {[](HvFileName& f) { f.SetExtension(""); }, "c:\\game\\save\\a.sav"},
        {[](HvFileName& f) { f.SetFileName(""); }, "c:\\game\\save\\a.sav"},
    };
    for (const Case& c : cases) {
        HvFileName f("c:\\game\\save\\a.sav");
        c.op(f);
        EXPECT_EQ(S(f), c.result);
    }
    HvFileName f("x");
    f.SetPath("C:\\X");
    EXPECT_EQ(S(f), "C:\\X"); // kept as given
    f.SetExtension("Y");
    EXPECT_EQ(S(f), "c:\\x.y"); // a setter lower-cases the whole path
}

// SetFileName keeps the drive (through the first ':') and the folder (through
// the last '\', less any drive in it), whatever odd places the separators
// take, and gives what GetDrive() + GetDirectory() + the name give.
TEST(HvFileName, SetFileNameKeepsDriveAndFolderAsTheGettersSplitThem)
{
    // The odd rows put separators where a simple split goes astray. "x\y:z" has its last backslash
    // inside the drive part "x\y:", so the folder is empty and the result is "x\y:b.sav".
    // "a:b:c\d" has the drive "a:" and the folder "b:c\".
    const char* const paths[] = {"c:\\game\\save\\a.sav", "a.sav", "", "c:a.sav", "ab:c", "x\\y:z", "x\\y:z\\w",
                                 "\\lead\\a", "folder\\", "c:\\", "a:b:c\\d", "UPPER\\Case.TXT"};
    for (const char* p : paths) {
        for (const char* name : {"b.sav", "New.GUN", "x"}) {
            HvFileName f;
            // Set through SetPath because the constructor would lower-case the text, and the
            // setter must also cope with a path that still has capitals.
            f.SetPath(p);
            // Taken before SetFileName runs, since the getters read the path that the call is
            // about to change.
            const HvString expected = f.GetDrive() + f.GetDirectory() + name;
            f.SetFileName(name);
            HvString lower = expected;
            lower.ToLower();
            EXPECT_EQ(S(f), S(lower)) << p << " + " << name;
        }
    }
    HvFileName null;
    null.SetFileName("A.B");
    EXPECT_EQ(S(null), "a.b");
    HvFileName self("c:\\d\\e.f");
    // The argument is the object being changed, so its text must be used before it is overwritten.
    // Drive "c:", folder "\d\" and the whole old path are joined.
    self.SetFileName(self); // the name may be the path itself
    EXPECT_EQ(S(self), "c:\\d\\c:\\d\\e.f");
}

TEST(HvFileName, ExistsAndIsOlderThan)
{
    GameFolder game("fn");
    game.Write("data/old.txt", "o");
    // The time is set back an hour so that the order doesn't hang on how finely the file system
    // records times for two writes in quick succession.
    std::filesystem::last_write_time(game.Root() / "data/old.txt",
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    game.Write("data/new.txt", "n");
    HvFileName oldFile("data\\old.txt"), newFile("DATA\\NEW.TXT"), missing("data\\none.txt");
    EXPECT_TRUE(oldFile.Exists());
    EXPECT_FALSE(missing.Exists());
    EXPECT_TRUE(oldFile.IsOlderThan(newFile));
    EXPECT_FALSE(newFile.IsOlderThan(oldFile));
    // A missing file is neither older nor newer: the answer is false whichever side it stands on.
    EXPECT_FALSE(oldFile.IsOlderThan(missing));
    EXPECT_FALSE(missing.IsOlderThan(newFile));
}

TEST(HvFileName, ResolveAndShareTheEntry)
{
    GameFolder game("fnres");
    game.Write("data/guns/M16.gun", "m16");
    CreateModsSystem(nullptr);
    GetModsSystem()->ScanMods();
    HvFileName f("m16.gun");
    f.Resolve();
    EXPECT_EQ(S(f), "c:\\data\\guns\\m16.gun");
    EXPECT_TRUE(f.IsFound());
    HvFileName copy(f);
    // The same pointer is expected, not an equal entry: copies share one entry, so the copy counts
    // as found without a Resolve of its own.
    EXPECT_EQ(copy.GetEntry(), f.GetEntry());
    EXPECT_TRUE(copy.IsFound());
    // A move takes the text and the entry, and leaves the source empty.
    HvFileName moved(std::move(copy));
    EXPECT_EQ(S(moved), "c:\\data\\guns\\m16.gun");
    EXPECT_EQ(moved.GetEntry(), f.GetEntry());
    // Reading the moved-from object is intended. The test holds the move to leaving null text and
    // no entry behind, for construction here and for assignment below.
    EXPECT_TRUE(copy.IsNull());
    EXPECT_EQ(copy.GetEntry(), nullptr);
    HvFileName target("old\\name.gun");
    target = std::move(moved);
    EXPECT_EQ(S(target), "c:\\data\\guns\\m16.gun");
    EXPECT_EQ(target.GetEntry(), f.GetEntry());
    EXPECT_TRUE(moved.IsNull());
    EXPECT_EQ(moved.GetEntry(), nullptr);
    HvFileName none("none.gun");
    none.Resolve();
    EXPECT_EQ(S(none), "none.gun"); // the name itself when no source holds it
    EXPECT_FALSE(none.IsFound());
    // EXPECT failures don't leave the test body, so this line is still reached after one and the
    // global system doesn't stay behind for the next test.
    DestroyModsSystem();
}

} // namespace
