// The patch layer against a web folder on loopback: a product installed at
// version 1 in a temporary folder, signed steps served over HTTP.
#include "patch/DadeVAZuzud.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "patch/PatchManifest.h"
#include "patch/Sha256.h"
#include "testsupport/LoopbackHttp.h"
#include "testsupport/Signing.h"
#include "testsupport/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::LoopbackHttp;

// The one registry key of these tests: SetValue writes it, Value reads it and Run hands it to the
// patcher. SetUp puts CurrentVersion and PublicKey there and Serve adds UpdateURL, so a test calls
// Serve before Run.
constexpr const char* kKeyPath = "SOFTWARE\\pocketsoft\\rtpatch\\DadeVAZuzud\\client\\{TEST-PRODUCT}";

// A file that cannot be opened reads as an empty string, the same as an empty file. Where a
// missing file matters, Snapshot tells the two apart, because it lists names as well.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& text)
{
    // An ofstream does not create folders, so the parents are made first. The stream is a
    // temporary and closes at the end of its statement, so the bytes are written out before the
    // caller goes on.
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Every file below a folder (symbolic links as "-> target") with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& folder)
{
    std::map<std::string, std::string> all;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const std::string rel = fs::relative(e.path(), folder).string();
        // The link test comes first because is_directory follows links and would list a link to a
        // folder as a plain folder. The iterator does not enter linked folders by default, so
        // files outside the tree stay out of the result.
        if (e.is_symlink()) all[rel] = "-> " + fs::read_symlink(e.path()).string();
        else if (e.is_directory()) all[rel + "/"] = "";
        else all[rel] = ReadAll(e.path());
    }
    return all;
}

// Works from the plain texts, so hash and size cannot drift from the content: "version two\n" as
// the new text gives size 12 and its own SHA-256. Without a before text oldHash stays unset, which
// marks a file the step adds.
patch::ManifestEntry Entry(const std::string& path, const std::string& now, std::optional<std::string> before,
                           const std::string& payload)
{
    patch::ManifestEntry e;
    e.path = path;
    if (before) e.oldHash = patch::Sha256::Of(*before);
    e.newHash = patch::Sha256::Of(now);
    e.size = now.size();
    e.payload = payload;
    return e;
}

// Serves one signed step and its payloads below /<prefix>/.
void Publish(LoopbackHttp& http, const std::string& prefix, const testsign::Publisher& publisher,
             const patch::PatchManifest& m, const std::map<std::string, std::string>& payloads)
{
    // The manifest is written once, and the same string is both served and signed, since the
    // signature covers these exact bytes. The name comes from the version the step starts at:
    // prefix "apply" and version 1 give /apply/1.manifest and /apply/1.manifest.sig.
    const std::string bytes = patch::WriteManifest(m);
    http.Set("/" + prefix + "/" + m.fromVersion + ".manifest", {200, "", bytes});
    http.Set("/" + prefix + "/" + m.fromVersion + ".manifest.sig", {200, "", publisher.Sign(bytes)});
    for (const auto& [name, body] : payloads) http.Set("/" + prefix + "/" + name, {200, "", body});
}

// Returns void because ASSERT_EQ needs that. A failed assertion leaves only this function; the
// calling test runs on and is marked as failed.
void SetValue(const char* name, const std::string& value)
{
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKeyPath, 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    // The size counts the closing NUL, as REG_SZ data should. An empty string is therefore stored
    // as a value that exists and holds one byte, not as a missing one.
    RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(k);
}

// A missing key and a missing value give texts of their own, so neither can pass for a value that
// is there but empty, which the NoCurrentVersion case expects to find.
std::string Value(const char* name)
{
    HKEY k = nullptr;
    std::string v;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKeyPath, 0, KEY_READ, &k) != ERROR_SUCCESS) return "(no key)";
    if (!registry::ReadString(k, name, v)) v = "(none)";
    RegCloseKey(k);
    return v;
}

// The caller's side: records what it is told, answers 4108 and 4109.
struct Recorder {
    // Any answer but 0 lets the update go on; 0 ends the run with kPatchCancelled before a payload
    // is fetched.
    uintptr_t startAnswer = 1;
    // The callback hands out a pointer into this string, so it must not be changed or destroyed
    // while a run is under way.
    std::string folder;
    std::vector<std::pair<UINT, std::string>> calls;
    // Stays at -1 until the patcher reports its count, so a run that never got that far differs
    // from one with 0 steps.
    int32_t steps = -1;
    int killAtApply = 0; // in a child process: die at this 4104

    // Static, so that it fits a plain function pointer; the recorder itself comes back through
    // context, which Run fills with its address.
    static uintptr_t Callback(UINT id, void* data, void* context)
    {
        auto* self = static_cast<Recorder*>(context);
        std::string text;
        // For the step count, data points at a 4-byte number and not at text, so that call is
        // recorded with an empty string.
        if (data && id != kPatchCbProgressSteps) text = static_cast<const char*>(data);
        self->calls.push_back({id, text});
        switch (id) {
        case kPatchCbProgressSteps:
            // The count is copied out before the next line overwrites it. That write takes 8
            // bytes, seven letters and the NUL, so the buffer behind data has to be larger than
            // the 4 bytes of the number.
            std::memcpy(&self->steps, data, 4);
            std::memcpy(data, "COMBINE", 8); // the patcher writes this much over the count
            return reinterpret_cast<uintptr_t>(data);
        case kPatchCbApplying:
            // Counts down before it compares: with 2 the first call leaves 1 and goes on, the
            // second reaches 0 and kills the process before the second file is applied. At 0 the
            // left side is false and nothing happens. SIGKILL cannot be caught, so no cleanup
            // runs.
            if (self->killAtApply && --self->killAtApply == 0) raise(SIGKILL);
            return reinterpret_cast<uintptr_t>(data);
        case kPatchCbUpdateStarting: return self->startAnswer;
        case kPatchCbApplyFolder: return reinterpret_cast<uintptr_t>(self->folder.c_str());
        default: return 4100;
        }
    }
    // Keeps the order of the calls, so a test can compare a whole run with one expected sequence.
    std::vector<UINT> Ids() const
    {
        std::vector<UINT> ids;
        for (const auto& c : calls) ids.push_back(c.first);
        return ids;
    }
    bool Saw(UINT id) const
    {
        for (const auto& c : calls)
            if (c.first == id) return true;
        return false;
    }
};

// The test framework builds a new object for each test, so folder, server, keys and recorder are
// not carried over. Members are built in the order they are declared and destroyed in reverse, so
// home exists before the others and outlives them.
class PatchLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteAll(install.path + "/readme.txt", "version one\n");
        WriteAll(install.path + "/data/table.dat", "old table");
        SetValue("CurrentVersion", "1");
        SetValue("PublicKey", publisher.Hex());
        // The patcher gets the folder with a drive letter in front, while the tests read the same
        // files through the plain path.
        recorder.folder = "C:" + install.path;
    }
    void Serve(const std::string& prefix)
    {
        // The URL ends in a slash, and the names the patcher asks for follow it directly:
        // 1.manifest is requested as /apply/1.manifest.
        SetValue("UpdateURL", http.Url("/" + prefix + "/"));
        prefix_ = prefix;
    }
    // The sample step: readme changes, the table changes, a new file comes.
    patch::PatchManifest StepOneToTwo() const
    {
        patch::PatchManifest m;
        m.fromVersion = "1";
        m.toVersion = "2";
        // Manifest paths use backslashes although the files on disk are checked with slashes. The
        // folder data/maps does not exist yet, so the third entry also needs its folder made. Each
        // payload name must match a key in PayloadsOneToTwo.
        m.entries = {Entry("readme.txt", "version two\n", "version one\n", "2/readme.txt"),
                     Entry("data\\table.dat", "new table", "old table", "2/table.dat"),
                     Entry("data\\maps\\new.map", "a new map", std::nullopt, "2/new.map")};
        return m;
    }
    std::map<std::string, std::string> PayloadsOneToTwo() const
    {
        return {{"2/readme.txt", "version two\n"}, {"2/table.dat", "new table"}, {"2/new.map", "a new map"}};
    }
    // May be called more than once in a test. The recorder keeps adding to its calls, so a test
    // that looks at the second run alone clears them first.
    int Run() { return DadeVAZuzud32(HKEY_LOCAL_MACHINE, kKeyPath, 0, &Recorder::Callback, &recorder); }
    size_t PayloadRequests()
    {
        size_t n = 0;
        // Signature requests contain ".manifest" too and are left out with the manifests. The
        // count covers the server's whole life, so a later run is measured as a difference.
        for (const std::string& r : http.Requests()) n += r.find(".manifest") == std::string::npos;
        return n;
    }

    testsupport::TempHome home;
    testsupport::TempFolder install;
    LoopbackHttp http;
    testsign::Publisher publisher;
    Recorder recorder;
    std::string prefix_;
};

TEST_F(PatchLayerTest, AppliesTheSignedStep)
{
    Serve("apply");
    Publish(http, "apply", publisher, StepOneToTwo(), PayloadsOneToTwo());
    EXPECT_EQ(Run(), kPatchApplied);
    EXPECT_EQ(ReadAll(install.path + "/readme.txt"), "version two\n");
    EXPECT_EQ(ReadAll(install.path + "/data/table.dat"), "new table");
    EXPECT_EQ(ReadAll(install.path + "/data/maps/new.map"), "a new map");
    EXPECT_EQ(Value("CurrentVersion"), "2");
    // One step for each entry of the manifest, so 3 here.
    EXPECT_EQ(recorder.steps, 3);
    // No temporary file stays.
    EXPECT_EQ(Snapshot(install.path).size(), 5u);
    // The three downloads stand before the first kPatchCbApplying: the installed files are not
    // touched until every payload has arrived.
    const std::vector<UINT> ids = {kPatchCbStatus,      kPatchCbUpdateStarting, kPatchCbApplyFolder,
                                   kPatchCbProgressSteps, kPatchCbMessage,      kPatchCbDownloading,
                                   kPatchCbDownloading, kPatchCbDownloading,    kPatchCbApplying,
                                   kPatchCbProgressStep, kPatchCbApplying,      kPatchCbProgressStep,
                                   kPatchCbApplying,    kPatchCbProgressStep,   kPatchCbStatus};
    EXPECT_EQ(recorder.Ids(), ids);
    EXPECT_EQ(recorder.calls[1].second, "Updating from version 1 to 2...");
    EXPECT_EQ(recorder.calls[5].second, "Downloading readme.txt");
    // Current now: a second run finds nothing waiting.
    recorder.calls.clear();
    // CurrentVersion is 2 by now and no 2.manifest is served; a manifest that is not found means
    // there is nothing newer. Without the clear above, Saw would still find the call from the
    // first run.
    EXPECT_EQ(Run(), kPatchAlreadyCurrent);
    EXPECT_FALSE(recorder.Saw(kPatchCbUpdateStarting));
}

TEST_F(PatchLayerTest, WalksTheChainToTheNewest)
{
    Serve("chain");
    Publish(http, "chain", publisher, StepOneToTwo(), PayloadsOneToTwo());
    patch::PatchManifest two;
    two.fromVersion = "2";
    two.toVersion = "3.0";
    // The old text here is what the first step leaves behind, not what is installed at the start,
    // so the two steps have to be checked as a chain.
    two.entries = {Entry("readme.txt", "version three\n", "version two\n", "3/readme.txt")};
    Publish(http, "chain", publisher, two, {{"3/readme.txt", "version three\n"}});
    EXPECT_EQ(Run(), kPatchApplied);
    EXPECT_EQ(ReadAll(install.path + "/readme.txt"), "version three\n");
    EXPECT_EQ(ReadAll(install.path + "/data/table.dat"), "new table");
    EXPECT_EQ(Value("CurrentVersion"), "3.0");
    // The entries of both steps are counted, 3 and 1, although readme.txt appears in each.
    EXPECT_EQ(recorder.steps, 4);
}

// A server that makes versions up without end is stopped at 256 steps with a
// result of its own, not a damaged manifest's; nothing is fetched but
// manifests and nothing changes.
TEST_F(PatchLayerTest, AChainPastItsCapSaysItIsTooLong)
{
    Serve("long");
    const auto before = Snapshot(install.path);
    // Makes the steps 1 to 2 up to 257 to 258, one more than the cap. They carry no entries, which
    // the reader accepts, so the length is the only reason to refuse them.
    for (int v = 1; v <= 257; ++v) {
        patch::PatchManifest m;
        m.fromVersion = std::to_string(v);
        m.toVersion = std::to_string(v + 1);
        const std::string bytes = patch::WriteManifest(m);
        http.Set("/long/" + m.fromVersion + ".manifest", {200, "", bytes});
        http.Set("/long/" + m.fromVersion + ".manifest.sig", {200, "", publisher.Sign(bytes)});
    }
    EXPECT_EQ(Run(), kPatchChainTooLong);
    EXPECT_EQ(PayloadRequests(), 0u);
    EXPECT_EQ(Snapshot(install.path), before);
    EXPECT_EQ(Value("CurrentVersion"), "1");
    // 256 steps are within the cap: the run goes on to ask to start.
    http.Set("/long/257.manifest", {404, "", ""});
    // With 257.manifest gone the chain ends at version 257, after exactly 256 steps. Answering 0
    // makes kPatchCancelled the proof that the cap was passed, without applying anything.
    recorder.startAnswer = 0;
    EXPECT_EQ(Run(), kPatchCancelled);
}

// Entries that share one payload (the same bytes) fetch it once.
TEST_F(PatchLayerTest, ASharedPayloadIsFetchedOnce)
{
    Serve("shared");
    patch::PatchManifest m;
    m.fromVersion = "1";
    m.toVersion = "2";
    // The paths have to differ, since a manifest that names one path twice is refused; only the
    // payload name repeats.
    for (int i = 0; i < 40; ++i)
        m.entries.push_back(Entry("data\\copy" + std::to_string(i) + ".dat", "the same bytes", std::nullopt, "2/same.bin"));
    Publish(http, "shared", publisher, m, {{"2/same.bin", "the same bytes"}});
    EXPECT_EQ(Run(), kPatchApplied);
    EXPECT_EQ(PayloadRequests(), 1u);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(ReadAll(install.path + "/data/copy" + std::to_string(i) + ".dat"), "the same bytes");
    EXPECT_EQ(Value("CurrentVersion"), "2");
}

TEST_F(PatchLayerTest, APeekTouchesNothingAndFetchesManifestsOnly)
{
    Serve("peek");
    Publish(http, "peek", publisher, StepOneToTwo(), PayloadsOneToTwo());
    const auto before = Snapshot(install.path);
    // A caller that only wants to know whether an update waits answers 0. By then the manifests
    // have been fetched, but the folder has not been asked for.
    recorder.startAnswer = 0;
    EXPECT_EQ(Run(), kPatchCancelled);
    EXPECT_EQ(Snapshot(install.path), before);
    EXPECT_EQ(Value("CurrentVersion"), "1");
    EXPECT_EQ(PayloadRequests(), 0u);
    EXPECT_TRUE(recorder.Saw(kPatchCbUpdateStarting));
    EXPECT_FALSE(recorder.Saw(kPatchCbApplyFolder));
}

TEST_F(PatchLayerTest, NothingWaitingNeverAsksToStart)
{
    Serve("current");
    const auto before = Snapshot(install.path);
    EXPECT_EQ(Run(), kPatchAlreadyCurrent);
    EXPECT_FALSE(recorder.Saw(kPatchCbUpdateStarting));
    EXPECT_EQ(Snapshot(install.path), before);
    // Exactly one request: when the manifest is not found, its signature is not asked for.
    EXPECT_EQ(http.Requests(), std::vector<std::string>{"GET /current/1.manifest HTTP/1.1"});
}

// A run stopped between two files (the process killed) completes next time,
// without fetching again what it had put in place.
TEST_F(PatchLayerTest, AStoppedRunCompletesNextTime)
{
    Serve("stopped");
    Publish(http, "stopped", publisher, StepOneToTwo(), PayloadsOneToTwo());
    // The child works on a copy of the recorder, but on the same folder and the parent's server,
    // so the parent can check the files and count the requests the child made.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        recorder.killAtApply = 2; // after the first file is in place
        Run();
        // Reached only if the kill did not happen. _exit skips destructors and the rest of the
        // test program, so the child does not remove what the parent still uses, and WIFSIGNALED
        // then fails the test.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(ReadAll(install.path + "/readme.txt"), "version two\n");
    EXPECT_EQ(ReadAll(install.path + "/data/table.dat"), "old table");
    // The version is written after the files, so a run that stops half way still starts from
    // version 1 next time.
    EXPECT_EQ(Value("CurrentVersion"), "1");
    const size_t fetched = PayloadRequests();
    EXPECT_EQ(fetched, 3u);

    EXPECT_EQ(Run(), kPatchApplied);
    EXPECT_EQ(ReadAll(install.path + "/readme.txt"), "version two\n");
    EXPECT_EQ(ReadAll(install.path + "/data/table.dat"), "new table");
    EXPECT_EQ(ReadAll(install.path + "/data/maps/new.map"), "a new map");
    EXPECT_EQ(Value("CurrentVersion"), "2");
    // The server has now seen 5 payload requests, 3 of them from the stopped run. The file already
    // at its new content is recognised and skipped.
    EXPECT_EQ(PayloadRequests() - fetched, 2u); // readme.txt was in place already
    // What the stopped run left behind is gone.
    EXPECT_EQ(Snapshot(install.path).size(), 5u);
}

enum class Fault {
    BadSignature,
    StrangersKey,
    NoSignature,
    NoKey,
    BadKeyText,
    NoServer,
    ServerError,
    DamagedManifest,
    WrongFromVersion,
    EscapingPath,
    AbsolutePath,
    LinkOnTheWay,
    LinkedFile,
    HashMismatch,
    TooLongPayload,
    ChangedOldFile,
    FailedDownload,
    Cycle,
    NewerFormat,
    NoUpdateUrl,
    NoCurrentVersion,
    NoTargetFolder,
};

// The name is also the folder on the server and the name of the generated test, so it must be
// unique and made of letters, digits or underscores.
struct FailureCase {
    const char* name;
    Fault fault;
    int result;
    bool asked; // whether 4108 came
};

class PatchFailureTest : public PatchLayerTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PatchFailureTest, LeavesTheFolderAsItWas)
{
    const FailureCase& c = GetParam();
    testsupport::TempFolder outside;
    WriteAll(outside.path + "/victim.txt", "outside");
    Serve(c.name);
    patch::PatchManifest m = StepOneToTwo();
    auto payloads = PayloadsOneToTwo();
    std::string bytes;
    std::string signature;
    // A second key pair: its signature is well formed but does not belong to the PublicKey value
    // that SetUp stored.
    testsign::Publisher stranger;
    switch (c.fault) {
    // The first ".." leads from data back to the install folder, the second one above it.
    case Fault::EscapingPath: m.entries.back().path = "data\\..\\..\\victim.txt"; break;
    case Fault::AbsolutePath: m.entries.back().path = "\\" + outside.path + "\\victim.txt"; break;
    case Fault::LinkOnTheWay:
        // The link is real and the path text is harmless, so this shows only when the folder on
        // disk is looked at. That is why the link cases expect the start question, while the two
        // cases above do not.
        fs::create_directory_symlink(outside.path, install.path + "/linked");
        m.entries.back().path = "linked\\victim.txt";
        break;
    case Fault::LinkedFile:
        fs::create_symlink(outside.path + "/victim.txt", install.path + "/data/link.txt");
        m.entries.back().path = "data\\link.txt";
        break;
    // Same length as the real payload, 9 bytes, so only the hash can tell. The next case has 17
    // bytes and breaks the size.
    case Fault::HashMismatch: payloads["2/new.map"] = "a new mop"; break;
    case Fault::TooLongPayload: payloads["2/new.map"] = "a new map, longer"; break;
    case Fault::ChangedOldFile: WriteAll(install.path + "/data/table.dat", "edited table"); break;
    case Fault::FailedDownload: payloads.erase("2/new.map"); break;
    case Fault::WrongFromVersion: m.fromVersion = "0"; break;
    default: break;
    }
    bytes = patch::WriteManifest(m);
    // These two changes come before signing, so the signature is valid and the refusal has to come
    // from reading the manifest. Byte 4 is the low byte of the format number, right after the four
    // magic letters.
    if (c.fault == Fault::DamagedManifest) bytes.resize(bytes.size() - 3);
    if (c.fault == Fault::NewerFormat) bytes[4] = 2;
    signature = (c.fault == Fault::StrangersKey ? stranger : publisher).Sign(bytes);
    // Done after signing. Only the last letter of the last payload name changes, from "2/new.map"
    // to "2/new.maq", so the manifest still reads well and the signature alone gives it away.
    if (c.fault == Fault::BadSignature) bytes[bytes.size() - 1] ^= 1;
    const std::string prefix = std::string("/") + c.name + "/";
    http.Set(prefix + "1.manifest", {200, "", bytes});
    if (c.fault != Fault::NoSignature) http.Set(prefix + "1.manifest.sig", {200, "", signature});
    for (const auto& [name, body] : payloads) http.Set(prefix + name, {200, "", body});
    // A second, properly signed step leads from 2 back to 1, so following the chain returns to the
    // version it began with.
    if (c.fault == Fault::Cycle) {
        patch::PatchManifest back;
        back.fromVersion = "2";
        back.toVersion = "1";
        const std::string b = patch::WriteManifest(back);
        http.Set(prefix + "2.manifest", {200, "", b});
        http.Set(prefix + "2.manifest.sig", {200, "", publisher.Sign(b)});
    }
    // Replaces the answer set above, so it has to come after it.
    if (c.fault == Fault::ServerError) http.Set(prefix + "1.manifest", {500, "", "busy"});
    if (c.fault == Fault::NoKey) SetValue("PublicKey", "");
    // Drops the first digit and adds an "x": the length is still right, but the text is no longer
    // hexadecimal.
    if (c.fault == Fault::BadKeyText) SetValue("PublicKey", publisher.Hex().substr(1) + "x");
    if (c.fault == Fault::NoUpdateUrl) SetValue("UpdateURL", "");
    if (c.fault == Fault::NoCurrentVersion) SetValue("CurrentVersion", "");
    if (c.fault == Fault::NoTargetFolder) recorder.folder.clear();
    if (c.fault == Fault::NoServer) {
        // A port that was just free: nobody listens there.
        int port = 0;
        {
            LoopbackHttp gone;
            port = std::stoi(gone.Url("").substr(17));
        }
        SetValue("UpdateURL", "http://127.0.0.1:" + std::to_string(port) + "/x/");
    }
    // Taken after the faults are in place, since some of them add a link or edit a file; an
    // earlier picture would differ even if the patcher did nothing.
    const auto before = Snapshot(install.path);

    EXPECT_EQ(Run(), c.result);
    EXPECT_EQ(Snapshot(install.path), before);
    // The snapshot covers the install folder only, so the file beyond the links is checked by
    // itself.
    EXPECT_EQ(ReadAll(outside.path + "/victim.txt"), "outside");
    EXPECT_EQ(Value("CurrentVersion"), c.fault == Fault::NoCurrentVersion ? "" : "1");
    EXPECT_EQ(recorder.Saw(kPatchCbUpdateStarting), c.asked);
}

// The last column follows the order of the checks: settings, signature, manifest and chain are
// settled before the user is asked, while faults in the folder or the payloads come to light
// after.
INSTANTIATE_TEST_SUITE_P(
    Cases, PatchFailureTest,
    ::testing::Values(FailureCase{"BadSignature", Fault::BadSignature, kPatchNotTrusted, false},
                      FailureCase{"StrangersKey", Fault::StrangersKey, kPatchNotTrusted, false},
                      FailureCase{"NoSignature", Fault::NoSignature, kPatchNotTrusted, false},
                      FailureCase{"NoKey", Fault::NoKey, kPatchNotTrusted, false},
                      FailureCase{"BadKeyText", Fault::BadKeyText, kPatchNotTrusted, false},
                      FailureCase{"NoServer", Fault::NoServer, kPatchNoConnection, false},
                      FailureCase{"ServerError", Fault::ServerError, kPatchDownload, false},
                      FailureCase{"DamagedManifest", Fault::DamagedManifest, kPatchManifestCheck, false},
                      FailureCase{"WrongFromVersion", Fault::WrongFromVersion, kPatchManifestCheck, false},
                      FailureCase{"EscapingPath", Fault::EscapingPath, kPatchManifestCheck, false},
                      FailureCase{"AbsolutePath", Fault::AbsolutePath, kPatchManifestCheck, false},
                      FailureCase{"LinkOnTheWay", Fault::LinkOnTheWay, kPatchManifestCheck, true},
                      FailureCase{"LinkedFile", Fault::LinkedFile, kPatchManifestCheck, true},
                      FailureCase{"HashMismatch", Fault::HashMismatch, kPatchFileCheck, true},
                      FailureCase{"TooLongPayload", Fault::TooLongPayload, kPatchFileCheck, true},
                      FailureCase{"ChangedOldFile", Fault::ChangedOldFile, kPatchFileCheck, true},
                      FailureCase{"FailedDownload", Fault::FailedDownload, kPatchDownload, true},
                      FailureCase{"Cycle", Fault::Cycle, kPatchCycle, false},
                      FailureCase{"NewerFormat", Fault::NewerFormat, kPatchNewerFormat, false},
                      FailureCase{"NoUpdateUrl", Fault::NoUpdateUrl, kPatchNoUpdateUrl, false},
                      FailureCase{"NoCurrentVersion", Fault::NoCurrentVersion, kPatchNoCurrentVersion, false},
                      FailureCase{"NoTargetFolder", Fault::NoTargetFolder, kPatchInternal, true}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

} // namespace
