/*
 * Checks the dedicated server's script: its XML form, what failed loads and saves leave behind,
 * the walk from entry to entry, and building a script from a list of missions. The file tests fill
 * a document, save it into a temporary folder and compare the text or load it back. The walk tests
 * call Advance and look at which game messages come out, collected by a recorder that registers
 * with the message manager. That manager must exist first, so each of those tests sets up its
 * environment or game folder before the recorder. The build tests share a fixture with three small
 * missions.
 */
#include "screens/DedServerScript.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "data/tests/DataGameFolder.h"
#include "data/tests/DataTestFolder.h"
#include "testsupport/KilledSave.h"
#include "foundation/HvXMLDocument.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "framework/tests/FrameworkTestEnv.h"

namespace {

// A script with every kind of entry and every options field set.
void FillEverything(DedServerScript& s)
{
    // These document and root values all differ from the cleared state (0, 1, false, 0 and 1), so
    // a test that expects a cleared document would notice any of them left over.
    s.nextMapType = 1;
    s.repeatCount = 3;
    s.loadedScript = true;
    s.root.repeatType = 1;
    s.root.repeatCount = -1;
    auto o = std::make_unique<DedServerScriptOptions>();
    // Defaults first, then the test's own values, so that the defaults cannot overwrite them.
    o->SetDefaults();
    o->password = "secret";
    // The file holds the byte as a signed number: 200 - 256 = -56. Any value above 127 would show
    // this.
    o->maxPlayers = 200; // written as -56
    o->respawnCount = 2;
    s.root.InsertAt(0, std::move(o));
    auto inner = std::make_unique<DedServerScriptBlock>();
    inner->repeatCount = 2;
    auto m = std::make_unique<DedServerScriptMap>();
    m->mapName = HvFileName("m01.mis");
    m->gameType = HvFileName("hunt.gtf");
    inner->InsertAt(0, std::move(m));
    s.root.InsertAt(1, std::move(inner));
    // A map without a name, so saving and loading also meet an entry whose fields are all at their
    // defaults. The root now holds options, block and map, in that order.
    s.root.InsertAt(2, std::make_unique<DedServerScriptMap>());
}

std::string Saved(DedServerScript& s, DataTestFolder& f, const char* name = "s.ass")
{
    // EXPECT and not ASSERT, because a function that returns a value cannot use ASSERT. After a
    // failed save the read still runs, and the caller compares whatever it gives.
    EXPECT_TRUE(s.SaveToFile(f.Index(name)));
    return f.Read(name);
}

TEST(DedServerScript, NewDocumentSavesTheRootWithOneEmptyBlock)
{
    DataTestFolder f;
    DedServerScript s;
    EXPECT_FLOAT_EQ(s.version, 1.0f);
    // Empty and valid are separate questions: a new script may be saved, but it has nothing to
    // play.
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_FALSE(s.IsValid()) << "a script without entries plays nothing";
    HvXMLDocument doc;
    std::istringstream in(Saved(s, f));
    ASSERT_TRUE(doc.Parse(in));
    const HvXMLTag* root = doc.IsRootNamed("DedServerScript");
    ASSERT_NE(root, nullptr);
    // Values at their defaults are not written, so neither the root element nor its block has an
    // attribute. The block element itself is written even when it is empty.
    EXPECT_EQ(root->attributes.Count(), 0);
    ASSERT_EQ(root->GetChildCount(), 1);
    EXPECT_EQ(root->firstChild->name, "Block");
    EXPECT_EQ(root->firstChild->attributes.Count(), 0);
    EXPECT_EQ(root->firstChild->GetChildCount(), 0);
}

// The file form field by field, as another program would write it.
TEST(DedServerScript, HandWrittenFileLoadsFieldByField)
{
    DataTestFolder f;
    // Covers what a saved file would not contain: an unknown attribute, an unknown element between
    // two entries, numbers with trailing letters or with no digits, and an empty password, which
    // is not the same as none.
    const int32_t index = f.Put("hand.ass",
                                "<DedServerScript NextMapType=\"2\" RepeatCount=\"4\" LoadedScript=\"1\" Other=\"x\">\n"
                                " <Block RepeatType=\"1\" RepeatCount=\"-1\">\n"
                                "  <Options MaxPlayers=\"-56\" RespawnCount=\"3\" TimeLimit=\"12abc\" Difficulty=\"x\"\n"
                                "           Password=\"\" PlatoonCompany3=\"7\"/>\n"
                                "  <Block><Map MapName=\"m02.mis\"/></Block>\n"
                                "  <Comment/>\n"
                                "  <Map MapName=\"m01.mis\" GameType=\"hunt.gtf\"/>\n"
                                " </Block>\n"
                                "</DedServerScript>\n");
    DedServerScript s;
    ASSERT_TRUE(s.LoadFromFile(index)) << DataTestFolder::LogText();
    EXPECT_EQ(s.nextMapType, 2);
    EXPECT_EQ(s.repeatCount, 4);
    EXPECT_TRUE(s.IsLoadedScript());
    EXPECT_EQ(s.name, "hand.ass");
    EXPECT_EQ(s.root.repeatType, 1);
    EXPECT_EQ(s.root.repeatCount, -1);
    ASSERT_EQ(s.root.Count(), 3) << "the unknown element makes no entry";
    ASSERT_EQ(s.root.At(0)->GetType(), DedServerScriptEntry::kOptions);
    const auto& o = static_cast<const DedServerScriptOptions&>(*s.root.At(0));
    EXPECT_EQ(o.maxPlayers, 200) << "the low 8 bits of -56";
    EXPECT_EQ(o.respawnCount, 3);
    EXPECT_EQ(o.timeLimit, 12) << "the leading number counts";
    EXPECT_EQ(o.difficulty, 0) << "no number reads as 0";
    EXPECT_TRUE(o.hasPassword);
    EXPECT_EQ(o.password, "");
    EXPECT_FALSE(o.hasKitRestriction);
    // Fields the file does not mention keep their unset marks, which differ for whole numbers and
    // for bytes. Code that reads options must test for these marks and not for 0.
    EXPECT_EQ(o.setupTime, DedServerScriptOptions::kUnset);
    EXPECT_EQ(o.autoStart, DedServerScriptOptions::kUnsetByte);
    // The attribute names count platoons from 1 and the array from 0, so PlatoonCompany3 lands in
    // element 2. A platoon that is not mentioned reads as 0, as there is no unset mark here.
    EXPECT_EQ(o.platoonCompany[2], 7);
    EXPECT_EQ(o.platoonCompany[0], 0);
    ASSERT_EQ(s.root.At(1)->GetType(), DedServerScriptEntry::kBlock);
    const auto& inner = static_cast<const DedServerScriptBlock&>(*s.root.At(1));
    // The nested block has no attributes and so gets the defaults: one start, in order.
    EXPECT_EQ(inner.repeatCount, 1);
    EXPECT_EQ(inner.repeatType, 0);
    ASSERT_EQ(inner.Count(), 1);
    EXPECT_EQ(static_cast<const DedServerScriptMap&>(*inner.At(0)).mapName, "m02.mis");
    // The map is entry 2 although an unknown element stands before it in the file: skipped
    // elements leave no gap in the numbering.
    const auto& map = static_cast<const DedServerScriptMap&>(*s.root.At(2));
    EXPECT_EQ(map.mapName, "m01.mis");
    EXPECT_EQ(map.gameType, "hunt.gtf");
    EXPECT_TRUE(s.IsValid());
}

TEST(DedServerScript, SavedScriptLoadsBackTheSame)
{
    DataTestFolder f;
    DedServerScript s;
    FillEverything(s);
    const std::string text = Saved(s, f);
    DedServerScript back;
    // The saved text is put back as a file and loaded into a fresh document, so nothing can carry
    // over from the first one.
    ASSERT_TRUE(back.LoadFromFile(f.Put("s.ass", text))) << DataTestFolder::LogText();
    EXPECT_EQ(back.nextMapType, 1);
    EXPECT_EQ(back.repeatCount, 3);
    EXPECT_TRUE(back.loadedScript);
    ASSERT_EQ(back.root.Count(), 3);
    const auto& o = static_cast<const DedServerScriptOptions&>(*back.root.At(0));
    EXPECT_EQ(o.maxPlayers, 200);
    EXPECT_EQ(o.password, "secret");
    // This and the platoon company below were never set by the test; they come from SetDefaults
    // and show that defaulted options survive the trip as well.
    EXPECT_EQ(o.kitRestriction, "No Restrictions.kil");
    EXPECT_EQ(o.platoonCompany[3], 5);
    EXPECT_EQ(static_cast<const DedServerScriptBlock&>(*back.root.At(1)).repeatCount, 2);
    // Comparing the whole text also covers the fields that are not checked one by one here.
    EXPECT_EQ(Saved(back, f, "again.ass"), text) << "a second save writes the same file";
    // The attributes in the file form's order, a default one left out.
    EXPECT_NE(text.find("NextMapType"), std::string::npos);
    EXPECT_LT(text.find("NextMapType"), text.find("LoadedScript"));
    EXPECT_LT(text.find("Password"), text.find("KitRestriction"));
    EXPECT_LT(text.find("KitRestriction"), text.find("AutoStart"));
    EXPECT_LT(text.find("ThreatIndicator"), text.find("PlatoonCompany1"));
    EXPECT_NE(text.find("-56"), std::string::npos) << text;
    // Its password is plain: the file is the owner's alone.
    struct stat st{};
    // The mask keeps the permission bits of the mode; 0600 is read and write for the owner and
    // nothing for anybody else.
    ASSERT_EQ(::stat((f.path / "s.ass").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// What an options entry writes, by the fields set.
TEST(DedServerScript, OptionsWriteOnlyTheirSetFields)
{
    // Each case starts from a fresh options entry, changes it through a function without captures,
    // and lists the attributes expected as name=value in the order they are written.
    const struct {
        const char* what;
        void (*set)(DedServerScriptOptions&);
        std::vector<std::string> attributes;
    } cases[] = {
        {"nothing set", [](DedServerScriptOptions&) {}, {}},
        {"only MaxPlayers", [](DedServerScriptOptions& o) { o.maxPlayers = 8; }, {"MaxPlayers=8"}},
        {"RespawnCount 0 is left out", [](DedServerScriptOptions& o) { o.respawnCount = 0; }, {}},
        {"an empty password is written", [](DedServerScriptOptions& o) { o.hasPassword = true; }, {"Password="}},
        {"a platoon company of 0 is left out",
         [](DedServerScriptOptions& o) {
             o.platoonCompany[0] = 0;
             o.platoonCompany[1] = 3;
         },
         {"PlatoonCompany2=3"}},
    };
    for (const auto& c : cases) {
        DedServerScriptOptions o;
        c.set(o);
        // An options entry writes itself as a child of the tag it is given, so the document needs
        // a block root first and the result is that root's first child.
        HvXMLDocument doc("Block");
        o.Write(*doc.GetRoot());
        const HvXMLTag* tag = doc.GetRoot()->firstChild;
        ASSERT_NE(tag, nullptr) << c.what;
        EXPECT_EQ(tag->name, "Options");
        std::vector<std::string> got;
        // An attribute with an empty value may have a null text, and adding null to a std::string
        // is undefined; the check turns it into "Password=" with nothing after it.
        for (int32_t i = 0; i < tag->attributes.Count(); ++i)
            got.push_back(std::string(tag->attributes[i].key.CStr()) + "=" +
                          (tag->attributes[i].value.CStr() ? tag->attributes[i].value.CStr() : ""));
        EXPECT_EQ(got, c.attributes) << c.what;
    }
}

// A damaged or foreign file: false, one log line, the document cleared and
// named after the file, and the file itself left as it was.
TEST(DedServerScript, DamagedFilesFailClearlyAndKeepTheFile)
{
    // The repeat count of 2 is neither the default 1 nor the 3 from FillEverything, so a
    // half-finished load and a document that was not cleared would both show.
    const std::string good = "<DedServerScript RepeatCount=\"2\"><Block><Map MapName=\"m01.mis\"/></Block>"
                             "</DedServerScript>";
    // The last text is the part the log must contain. Only the wrong root has a full sentence to
    // match; the others just need the prefix, as the rest depends on where parsing stopped.
    struct Case {
        std::string what, text, line;
    };
    std::vector<Case> cases = {
        {"another root", "<Script><Block/></Script>", "DedServerScript: Invalid XML root node"},
        {"not XML", "this is no script", "DedServerScript: "},
        {"empty", "", "DedServerScript: "},
    };
    // Every cut of a good file that breaks an element.
    for (size_t n : {size_t(1), size_t(10), size_t(40), good.size() - 1})
        cases.push_back({"cut at " + std::to_string(n), good.substr(0, n), "DedServerScript: "});
    for (const Case& c : cases) {
        DataTestFolder f;
        DedServerScript s;
        // Filled before loading, because a document that was empty all along could not show that a
        // failed load clears it.
        FillEverything(s);
        const int32_t index = f.Put("bad.ass", c.text);
        // Cleared after the file is in place, so that only messages from the load itself can
        // satisfy the check.
        DataTestFolder::LogText().clear();
        EXPECT_FALSE(s.LoadFromFile(index)) << c.what;
        EXPECT_NE(DataTestFolder::LogText().find(c.line), std::string::npos) << c.what << ": "
                                                                            << DataTestFolder::LogText();
        EXPECT_TRUE(s.IsEmpty()) << c.what;
        EXPECT_EQ(s.repeatCount, 1) << c.what;
        EXPECT_FALSE(s.loadedScript) << c.what;
        EXPECT_EQ(s.name, "bad.ass") << c.what;
        EXPECT_EQ(f.Read("bad.ass"), c.text) << c.what << ": loading never writes";
    }
    DataTestFolder f;
    DedServerScript s;
    DataTestFolder::LogText().clear();
    // Index gives a number for a name without creating the file, so this load meets a file that
    // does not exist, not an empty one.
    EXPECT_FALSE(s.LoadFromFile(f.Index("missing.ass")));
    // Named by its host path, as it lies on this machine.
    EXPECT_NE(DataTestFolder::LogText().find("DedServerScript: Could not find/parse " + (f.path / "missing.ass").string()),
              std::string::npos)
        << DataTestFolder::LogText();
}

TEST(DedServerScript, FailedSaveKeepsTheDocumentAndTheOldFile)
{
    DataTestFolder f;
    DedServerScript s;
    FillEverything(s);
    DataTestFolder::LogText().clear();
    // A name that would leave the game folder is refused.
    EXPECT_FALSE(s.SaveToFile(HvFileData::Get()->Open(HvString("..\\outside.ass"))));
    EXPECT_NE(DataTestFolder::LogText().find("DedServerScript: Could not open "), std::string::npos)
        << DataTestFolder::LogText();
    // Unlike a failed load, a failed save must not clear anything: the user's script is still
    // there to be saved under another name.
    EXPECT_EQ(s.root.Count(), 3);
    EXPECT_EQ(s.repeatCount, 3);
}

// The server script the host's screen saves: killed while saving, it is the
// old file or the new whole, and its password stays the owner's alone.
TEST(KilledSave, AServerScriptIsOldOrNewNeverTorn)
{
    DataTestFolder f;
    DedServerScript versions[2];
    for (int v = 0; v < 2; ++v) {
        // The two versions end up with 43 and 83 entries: the three from FillEverything and 40 or
        // 80 more maps. Their files differ clearly in length, so a cut or mixed one matches
        // neither.
        FillEverything(versions[v]);
        for (int m = 0; m < 40 + 40 * v; ++m) versions[v].root.InsertAt(0, std::make_unique<DedServerScriptMap>());
    }
    const int32_t index = f.Put("default.ass", "");
    // The first function reads the file, the second saves version 0 or 1 over it, and the third
    // checks the permissions for a given run, so the owner-only mode has to hold after an
    // interrupted save too.
    killedsave::ExpectOldOrNewNeverTorn(
        "default.ass", [&] { return f.Read("default.ass"); }, [&](int v) { return versions[v].SaveToFile(index); },
        [&](int run) {
            struct stat st{};
            ASSERT_EQ(::stat((f.path / "default.ass").c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u) << "run " << run;
        });
}

TEST(DedServerScript, BlockEditingAndValidity)
{
    DedServerScriptBlock b;
    EXPECT_FALSE(b.IsValid()) << "no entries";
    EXPECT_FALSE(b.InsertAt(1, std::make_unique<DedServerScriptMap>())) << "past the end";
    // Inserting at the count appends: index 0 is accepted in an empty block, where index 1 was
    // refused just before.
    ASSERT_TRUE(b.InsertAt(0, std::make_unique<DedServerScriptOptions>()));
    EXPECT_FALSE(b.IsValid()) << "options entries only";
    // Goes in front and moves the options to index 1. A nested block without entries does not make
    // its parent valid, so validity looks inside nested blocks.
    ASSERT_TRUE(b.InsertAt(0, std::make_unique<DedServerScriptBlock>()));
    EXPECT_FALSE(b.IsValid()) << "an empty nested block";
    // The caller owns the removed entry from here on. The block goes from block, options back to
    // options alone, which makes index 1 the end again for the next insert.
    std::unique_ptr<DedServerScriptEntry> taken = b.RemoveAt(0);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->GetType(), DedServerScriptEntry::kBlock) << "handed back, not destroyed";
    ASSERT_TRUE(b.InsertAt(1, std::make_unique<DedServerScriptMap>()));
    EXPECT_TRUE(b.IsValid());
    EXPECT_EQ(b.At(1)->GetType(), DedServerScriptEntry::kMap);
    // With two entries left, 2 is the first index past the end; a bad index gives null and changes
    // nothing.
    EXPECT_EQ(b.RemoveAt(2), nullptr);
    EXPECT_EQ(b.RemoveAt(-1), nullptr);

    DedServerScript s;
    FillEverything(s);
    // Reset also restores the repeat settings of the root block, which are separate from the
    // document's own repeat count.
    s.Reset();
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s.nextMapType, 0);
    EXPECT_EQ(s.repeatCount, 1);
    EXPECT_FALSE(s.loadedScript);
    EXPECT_EQ(s.root.repeatCount, 1);
    EXPECT_EQ(s.root.repeatType, 0);
}

// ---- walking the script --------------------------------------------------------

// The requests as delivered: id and the parameters' 32-bit values.
class Requests {
public:
    // The message manager must already exist, as its pointer is used here without a check. The
    // same method is registered for each listed id, so messages are recorded in the order they are
    // delivered.
    Requests()
    {
        for (uint16_t id : kIds)
            HvGameMessageMgr::Existing()->RegisterProcessor(id, new HvGameMessageHandler<Requests>(this, &Requests::Note),
                                                            -10, true);
    }
    ~Requests()
    {
        // The manager may be gone by now, hence the check here. Unregistering matters because the
        // handlers point at this object.
        if (HvGameMessageMgr* r = HvGameMessageMgr::Existing())
            for (uint16_t id : kIds) r->UnregisterProcessor(id, this);
    }
    // Each parameter is kept twice, as a number and as text, because a message can mix both; the
    // test picks the form that fits. One entry is added to seen and one to texts for each message,
    // so equal positions belong together as long as both lists are cleared together.
    void Note(HvGameMessage* m)
    {
        std::vector<uint32_t> values;
        std::vector<std::string> strings;
        for (int i = 0; i < m->GetParamCount(); ++i) {
            values.push_back(m->GetParamU32(i));
            strings.push_back(m->GetParam(i) ? m->GetParam(i)->AsStr() : "");
        }
        seen.push_back({m->GetId(), values});
        texts.push_back(strings);
    }
    // Ids repeat when a request was sent more than once, so comparing this list checks the number
    // and order of requests as well as their kind.
    std::vector<uint16_t> Ids() const
    {
        std::vector<uint16_t> out;
        for (const auto& p : seen) out.push_back(p.first);
        return out;
    }
    std::vector<std::pair<uint16_t, std::vector<uint32_t>>> seen;
    // Each parameter's text (empty for values that are not strings).
    std::vector<std::vector<std::string>> texts;

private:
    // Only these ids are recorded. A new request has to be added here, or the tests that expect
    // silence would pass without noticing it.
    static constexpr uint16_t kIds[] = {233, 235, 237, 243, 245, 247, 249, 251, 260, 262, 264,
                                        266, 268, 270, 272, 274, 276, 288, 290, 308, 324, 384};
};

// The game type stays empty; tests that need one set it on the result before inserting it.
std::unique_ptr<DedServerScriptMap> Map(const char* name)
{
    auto m = std::make_unique<DedServerScriptMap>();
    m->mapName = HvFileName(name);
    return m;
}

TEST(DedServerScriptWalk, OptionsWithOnlyMaxPlayersSendTheirRequestThenPasswordAndMods)
{
    // Must come before the recorder, which registers on construction; being destroyed in reverse
    // order, the recorder also unregisters while the environment still exists.
    FrameworkTestEnv env;
    Requests r;
    DedServerScriptOptions o;
    o.maxPlayers = 12;
    o.respawnCount = 0;
    o.Apply();
    // Only 233 stems from a field that was set. 235 and 245 follow even though neither a password
    // nor mods were given, and a respawn count of 0 adds nothing.
    EXPECT_EQ(r.Ids(), (std::vector<uint16_t>{233, 235, 245}));
    ASSERT_EQ(r.seen.size(), 3u);
    EXPECT_EQ(r.seen[0].second, (std::vector<uint32_t>{12}));
    EXPECT_EQ(r.seen[1].second, (std::vector<uint32_t>{0})) << "no password: false alone";

    r.seen.clear();
    DedServerScriptOptions d;
    d.SetDefaults();
    d.password = "pw";
    d.Apply();
    // With the defaults set, 251 comes four times, once per platoon. Position 2 is therefore the
    // first platoon's request and position 11 is 235, the password, which the next checks rely on.
    EXPECT_EQ(r.Ids(), (std::vector<uint16_t>{243, 249, 251, 251, 251, 251, 268, 274, 276, 264, 233, 235, 247, 260,
                                              262, 324, 270, 272, 290, 237, 288, 245}));
    ASSERT_EQ(r.seen.size(), 22u);
    EXPECT_EQ(r.seen[2].second, (std::vector<uint32_t>{2, 1})) << "value, then the platoon's number";
    EXPECT_EQ(r.seen[11].second.size(), 2u) << "true and the password";
}

TEST(DedServerScriptWalk, BlockRepeatsItsEntriesThenRunsOutAndStartsAgain)
{
    FrameworkTestEnv env;
    Requests r;
    DedServerScriptBlock b;
    // One map and two starts: the first two calls start it and the third returns false. Running
    // out puts steps back to 0 and the index to -1, and that is why the fourth call can begin
    // afresh.
    b.repeatCount = 2;
    b.InsertAt(0, Map("m01.mis"));
    EXPECT_TRUE(b.Advance(true));
    EXPECT_TRUE(b.Advance(true));
    EXPECT_FALSE(b.Advance(true)) << "two starts, then out";
    EXPECT_EQ(b.steps, 0);
    EXPECT_EQ(b.index, -1);
    EXPECT_EQ(b.Current(), nullptr);
    EXPECT_TRUE(b.Advance(true)) << "a block that ran out starts again";
    EXPECT_TRUE(r.Ids().empty()) << "a mission the data manager does not know is not locked";
}

TEST(DedServerScriptWalk, OptionsArePassedOverInTheSameCall)
{
    FrameworkTestEnv env;
    Requests r;
    DedServerScript s;
    s.nextMapType = 1;
    s.repeatCount = 5;
    auto o = std::make_unique<DedServerScriptOptions>();
    o->maxPlayers = 4;
    s.root.InsertAt(0, std::move(o));
    s.root.InsertAt(1, Map("m01.mis"));
    // A single call announces the script mode with 308, applies the options on the way and stops
    // at the map. If options counted as a stop, the server would be left without a mission to
    // load.
    EXPECT_TRUE(s.Advance(true));
    EXPECT_EQ(r.Ids(), (std::vector<uint16_t>{308, 233, 235, 245}));
    EXPECT_EQ(r.seen[0].second, (std::vector<uint32_t>{1, 5})) << "the script mode: next-map type, repeat count";
    ASSERT_NE(s.root.GetCurrentMap(), nullptr);
    EXPECT_EQ(s.root.GetCurrentMap()->mapName, "m01.mis");
    EXPECT_EQ(s.root.steps, 1) << "the options entry counts no step";

    // Without apply the options send nothing; a random block applies anyway.
    r.seen.clear();
    s.root.Clear();
    auto o2 = std::make_unique<DedServerScriptOptions>();
    o2->maxPlayers = 4;
    s.root.InsertAt(0, std::move(o2));
    s.root.InsertAt(1, Map("m01.mis"));
    // Called on the root block and not on the script, so no 308 is expected either.
    EXPECT_TRUE(s.root.Advance(false));
    EXPECT_TRUE(r.Ids().empty());
    s.root.Clear();
    s.root.repeatType = 1;
    auto o3 = std::make_unique<DedServerScriptOptions>();
    o3->maxPlayers = 4;
    s.root.InsertAt(0, std::move(o3));
    s.root.InsertAt(1, Map("m01.mis"));
    // A random block may pick the map straight away, so one call proves nothing. The loop stops at
    // the first request; if both entries were equally likely, twenty picks without the options
    // would happen about once in a million runs.
    for (int i = 0; i < 20 && r.seen.empty(); ++i) s.root.Advance(false);
    EXPECT_FALSE(r.seen.empty()) << "a random block sends its options even without apply";
}

TEST(DedServerScriptWalk, BlocksWithNothingToStartEndTheCall)
{
    FrameworkTestEnv env;
    Requests r;
    // The repeat count is -1, endless, in each case. A walk that just kept looking for something
    // to start would never return, so the block itself has to notice that it holds nothing
    // startable.
    const struct {
        const char* what;
        int32_t repeatType;
        int32_t options;
    } cases[] = {
        {"empty, in order", 0, 0},
        {"empty, random", 1, 0},
        {"options only, in order", 0, 2},
        {"options only, random", 1, 2},
        {"options only, another repeat type", 5, 1},
    };
    for (const auto& c : cases) {
        DedServerScriptBlock b;
        b.repeatType = c.repeatType;
        b.repeatCount = -1;
        for (int32_t i = 0; i < c.options; ++i) b.InsertAt(0, std::make_unique<DedServerScriptOptions>());
        EXPECT_FALSE(b.Advance(true)) << c.what;
        EXPECT_EQ(b.steps, 0) << c.what;
    }
    // Not even the options entries may send their requests, although the walk was asked to apply
    // them.
    EXPECT_TRUE(r.Ids().empty());
}

TEST(DedServerScriptWalk, MapEntryOfAKnownMissionAsksToLockIt)
{
    DataGameFolder g;
    // The smallest files that the data manager accepts as a mission and a game type, so that the
    // names below are known to it.
    g.Write("data/mission/m01.mis", "<MissionFile><VersionNumber>2.0</VersionNumber><Engine/></MissionFile>");
    g.Write("data/mission/hunt.gtf", "<GameTypeFile><Name>Hunt</Name></GameTypeFile>");
    g.Write("data/equip/CmbtModl.xml", "<CombatModelFile><VersionNumber>1.1</VersionNumber></CombatModelFile>");
    OrlDataMgr& d = g.Start();
    d.Initialize();
    // Checked first, because a mission that failed to load would make the cases that expect no
    // request pass for the wrong reason.
    ASSERT_NE(d.GetMission(HvFileName("m01.mis")), nullptr) << DataGameFolder::LogText();
    ASSERT_NE(d.GetGameType(HvString("hunt.gtf")), nullptr) << DataGameFolder::LogText();
    // Only now, after the game folder has been started, as the recorder needs the message manager.
    Requests r;
    const struct {
        const char* what;
        const char* mission;
        const char* gameType;
        bool sent;
        std::vector<uint32_t> values;    // the boolean is the second parameter
        std::vector<std::string> texts;  // mission, then the game type
    } cases[] = {
        {"known mission, no game type", "m01.mis", "", true, {0, 0}, {"m01.mis", ""}},
        {"known mission and game type", "m01.mis", "hunt.gtf", true, {0, 1, 0}, {"m01.mis", "", "hunt.gtf"}},
        {"a folder before the mission's name", "data\\mission\\m01.mis", "", true, {0, 0},
         {"data\\mission\\m01.mis", ""}},
        {"unknown game type", "m01.mis", "none.gtf", false, {}, {}},
        {"unknown mission", "none.mis", "", false, {}, {}},
    };
    for (const auto& c : cases) {
        r.seen.clear();
        r.texts.clear();
        DedServerScriptBlock b;
        auto m = Map(c.mission);
        m->gameType = HvFileName(c.gameType);
        b.InsertAt(0, std::move(m));
        // The walk succeeds even for an unknown mission or game type; only the request is held
        // back. A true result therefore does not mean that a lock was asked for.
        ASSERT_TRUE(b.Advance(true)) << c.what;
        if (!c.sent) {
            EXPECT_TRUE(r.seen.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(r.Ids(), (std::vector<uint16_t>{384})) << c.what;
        // Only the boolean in the middle is compared as a number; the zeros beside it in the table
        // are fillers for parameters that are texts and are compared below.
        EXPECT_EQ(r.seen[0].second[1], c.values[1]) << c.what;
        EXPECT_EQ(r.texts[0], c.texts) << c.what;
    }

    // Walked without apply, a map entry asks for nothing.
    r.seen.clear();
    // The mission is known and would be locked with apply set, so the silence can only come from
    // passing false.
    DedServerScriptBlock quiet;
    quiet.InsertAt(0, Map("m01.mis"));
    ASSERT_TRUE(quiet.Advance(false));
    EXPECT_TRUE(r.seen.empty());
}

TEST(DedServerScriptWalk, NestedBlockStartsItsFirstEntryAndKeepsItsPlace)
{
    FrameworkTestEnv env;
    DedServerScriptBlock root;
    // The root goes on for ever while the nested block has two starts. A repeat count counts
    // started entries, not full rounds: a and b use up both starts, then comes c, then the root
    // wraps and the nested block begins again with a. Counting rounds would give a, b, a, b, c.
    root.repeatCount = -1;
    auto inner = std::make_unique<DedServerScriptBlock>();
    inner->repeatCount = 2;
    inner->InsertAt(0, Map("a.mis"));
    inner->InsertAt(1, Map("b.mis"));
    root.InsertAt(0, std::move(inner));
    root.InsertAt(1, Map("c.mis"));
    std::vector<std::string> played;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(root.Advance(true));
        played.push_back(root.GetCurrentMap()->mapName.CStr());
    }
    EXPECT_EQ(played, (std::vector<std::string>{"a.mis", "b.mis", "c.mis", "a.mis", "b.mis"}));
}

// ---- building a script from the game ---------------------------------------------

class Build : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* m : {"m01.mis", "m02.mis", "m03.mis"})
            g.Write(std::string("data/mission/") + m,
                    "<MissionFile><VersionNumber>2.0</VersionNumber><Engine/></MissionFile>");
        // The data manager's tables load only with a combat model.
        g.Write("data/equip/CmbtModl.xml", "<CombatModelFile><VersionNumber>1.1</VersionNumber></CombatModelFile>");
        OrlDataMgr& d = g.Start();
        d.Initialize();
        // A failed ASSERT in SetUp makes the test framework skip the test body, so no test runs on
        // a half-loaded table.
        ASSERT_EQ(d.GetMissionCount(), 3) << DataGameFolder::LogText();
        for (int32_t i = 0; i < 3; ++i) {
            // The positions are looked up by name, so missions lists m01, m02 and m03 in that
            // order whatever order the data manager keeps them in.
            const uint16_t at = d.FindMissionIndex(("m0" + std::to_string(i + 1) + ".mis").c_str());
            ASSERT_NE(at, OrlDataMgr::kNoIndex);
            missions.Append(at);
        }
    }
    // Writes a plain map as its name and a nested block as its repeat count and first map, such as
    // "[3]m03.mis". Anything that is not a block is cast to a map without a check, so pass only
    // the block of missions and not the root, whose first entry is the options.
    static std::vector<std::string> MapNames(const DedServerScriptBlock& b)
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < b.Count(); ++i) {
            const DedServerScriptEntry* e = b.At(i);
            if (e->GetType() == DedServerScriptEntry::kBlock) {
                const auto& inner = static_cast<const DedServerScriptBlock&>(*e);
                out.push_back("[" + std::to_string(inner.repeatCount) + "]" +
                              static_cast<const DedServerScriptMap&>(*inner.At(0)).mapName.CStr());
            } else {
                out.push_back(static_cast<const DedServerScriptMap&>(*e).mapName.CStr());
            }
        }
        return out;
    }

    DataGameFolder g;
    HvArray<uint16_t> missions;
};

TEST_F(Build, OneMissionAgainAndAgain)
{
    DedServerScript s;
    // Type 2 keeps to the mission at the start position: index 2 is m03.mis, the only map in the
    // block. Both the root and that block repeat without end.
    s.Build(2, 1, missions, 2);
    EXPECT_EQ(s.nextMapType, 2);
    ASSERT_EQ(s.root.Count(), 2);
    EXPECT_EQ(s.root.repeatCount, -1);
    EXPECT_EQ(s.root.At(0)->GetType(), DedServerScriptEntry::kOptions);
    ASSERT_EQ(s.root.At(1)->GetType(), DedServerScriptEntry::kBlock);
    const auto& b = static_cast<const DedServerScriptBlock&>(*s.root.At(1));
    EXPECT_EQ(b.repeatCount, -1);
    EXPECT_EQ(MapNames(b), (std::vector<std::string>{"m03.mis"}));
    EXPECT_TRUE(s.IsValid());
}

TEST_F(Build, MissionsFromTheStartWrappingAround)
{
    // From start 1 the order is 1, 2, 0, so m02, m03, m01. A repeat of 3 wraps each map in its own
    // block with that count, and type 1 makes the block random while the list keeps its order.
    const struct {
        int32_t type, repeat, start;
        int32_t repeatType;
        std::vector<std::string> maps;
    } cases[] = {
        {0, 1, 1, 0, {"m02.mis", "m03.mis", "m01.mis"}},
        {1, 1, 0, 1, {"m01.mis", "m02.mis", "m03.mis"}},
        {0, 3, 2, 0, {"[3]m03.mis", "[3]m01.mis", "[3]m02.mis"}},
        {0, 1, 3, 0, {}}, // a start outside the list
    };
    for (const auto& c : cases) {
        DedServerScript s;
        s.Build(c.type, c.repeat, missions, c.start);
        EXPECT_EQ(s.repeatCount, c.repeat);
        // Holds for a start outside the list too: the options and the block are still created, the
        // block just has no maps in it.
        ASSERT_EQ(s.root.Count(), 2);
        const auto& b = static_cast<const DedServerScriptBlock&>(*s.root.At(1));
        EXPECT_EQ(b.repeatType, c.repeatType);
        EXPECT_EQ(MapNames(b), c.maps) << "type " << c.type << " repeat " << c.repeat << " start " << c.start;
    }
}

} // namespace
