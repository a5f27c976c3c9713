/*
 * Exercises CMessageQueue in memory and through the ".q" files that named queues load and save.
 * The fixture redirects the environment variables that decide where those files go, so each test
 * starts with an empty queue folder. Most file tests follow one path: a queue in an inner scope
 * writes its file by the end of that scope, then the bytes are compared with a hand-built form or
 * loaded into a second queue. The damage tests go the other way, writing the bytes first and
 * checking what a new queue keeps and reports. Environment and debug sink are process-wide, so
 * whatever changes them has to put them back.
 */
#include "Ossary/CMessageQueue.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "ByteFixture.h"
#include "Cenrick/ICoAppInfo.h"
#include "Ossary/Messages.h"
#include "core/DebugOutput.h"
#include "core/PathMapper.h"
#include "CorvaneBuildPaths.h"
#include "testsupport/KilledSave.h"
#include "testsupport/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Points the queue folder into a fresh temporary folder for each test.
class CMessageQueueTest : public ::testing::Test {
protected:
    // Runs before the test body makes a queue, because the variables must be in place when a queue
    // works out its folder.
    void SetUp() override
    {
        const char* old = std::getenv("TMPDIR");
        // The flag records that the variable existed, which an empty saved text alone could not
        // tell; TearDown uses it to choose between setting and unsetting.
        if (old) oldTmp_ = old, hadTmp_ = true;
        fs::create_directories(root_);
        setenv("TMPDIR", root_.c_str(), 1);
        // An empty per-user store: no configuration component is registered,
        // so the queues fall back to the temporary folder.
        const char* home = std::getenv("CORVANE_HOME");
        if (home) oldHome_ = home, hadHome_ = true;
        setenv("CORVANE_HOME", (folder_.path + "/home").c_str(), 1);
    }
    void TearDown() override
    {
        if (hadTmp_)
            setenv("TMPDIR", oldTmp_.c_str(), 1);
        else
            unsetenv("TMPDIR");
        if (hadHome_)
            setenv("CORVANE_HOME", oldHome_.c_str(), 1);
        else
            unsetenv("CORVANE_HOME");
    }
    // Only names the folder. The fixture does not create it, so tests also cover the queue
    // creating it on demand.
    fs::path QueueFolder() const { return fs::path(root_) / "q"; }
    // A missing file reads as an empty vector, just like an empty file. Tests that need to tell
    // the two apart ask the file system.
    std::vector<uint8_t> ReadFile(const fs::path& p) const
    {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void WriteFile(const fs::path& p, const std::vector<uint8_t>& bytes) const
    {
        // An output stream does not create folders, and a test may write its file before any queue
        // has made this one.
        fs::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // The queues' temporary folder and the per-user store, side by side.
    testsupport::TempFolder folder_{"ossary-queue"};
    // Initialised from folder_, so it must stay declared after it.
    std::string root_ = folder_.path + "/tmp";
    std::string oldTmp_, oldHome_;
    bool hadTmp_ = false, hadHome_ = false;
};

// A message of the class whose byte form `fields` continues, with a chosen time stamp.
template <class T>
T* WithTime(uint32_t type, uint32_t seconds, const ByteFixture& fields)
{
    // The shown constructors take no time stamp, so the message is read from a built byte form:
    // type, seconds, then the class's own fields. The type has to be the one that T expects, as
    // the reader refuses another class's type. The caller owns the returned message, usually
    // passing it straight to AddMessage.
    ByteFixture f;
    f.U32(type).U32(seconds);
    for (uint8_t b : fields.Data()) f.U8(b);
    CByteArray in = f.Array();
    auto* m = static_cast<T*>(T::CreateObject());
    m->SerializeFromByteArray(in);
    return m;
}

CMessage* Pager(const char* from, const char* text, uint32_t t = 100)
{
    // The fields are the sender, the text and an empty third text, after type 31.
    return WithTime<CMessageTqNetInPager>(31, t, ByteFixture().Text(from).Text(text).Text(""));
}
CMessage* XFer(const char* from, const char* file)
{
    // The sender is the third argument, which the lookups by sender compare; "me" stands in the
    // second and must not match.
    return new CMessagePeerReqXFer("guid", "me", from, file, "", 1);
}

// Sets the rules for an empty queue: type 0 and null pointers instead of an error, dropping does
// nothing, and adding null leaves the count at 0.
TEST_F(CMessageQueueTest, EmptyQueue)
{
    CMessageQueue q;
    EXPECT_EQ(q.GetNextMessageType(), 0);
    EXPECT_EQ(q.GetNextMessage(), nullptr);
    EXPECT_EQ(q.PeekNextMessage(), nullptr);
    q.DropNextMessage();
    EXPECT_TRUE(q.IsEmpty());
    q.AddMessage(nullptr);
    EXPECT_EQ(q.GetCount(), 0);
}

// The login is added at the tail and the download message before it, so type 125 is next. Two
// peeks give two separate objects and leave the count at 2; dropping then removes the download
// message, and the login comes out last.
TEST_F(CMessageQueueTest, HeadOperationsHandOverOwnershipAndPeekCopies)
{
    CMessageQueue q;
    q.AddMessage(new CMessageTqNetInLogin(38, 1));
    q.AddMessageHead(new CMessageTqAUEndOfDownload(5));
    EXPECT_EQ(q.GetNextMessageType(), 125);
    // Each peek returns a copy the caller must free. If both returned the queued object, these two
    // owners and the queue would delete it several times.
    std::unique_ptr<CMessage> a(q.PeekNextMessage()), b(q.PeekNextMessage());
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(static_cast<CMessageTqAUEndOfDownload&>(*b).getId(), 5);
    EXPECT_EQ(q.GetCount(), 2);
    q.DropNextMessage();
    std::unique_ptr<CMessage> head(q.GetNextMessage());
    EXPECT_TRUE(head->IsKindOf(RUNTIME_CLASS(CMessageTqNetInLogin)));
    EXPECT_TRUE(q.IsEmpty());
}

TEST_F(CMessageQueueTest, SenderLookupsMatchOnlyTransferRequestsAndPages)
{
    CMessageQueue q;
    q.AddMessage(new CMessagePeerAnsXFer("guid", "me", "bob", 1)); // type 9: never matched
    q.AddMessage(XFer("bob", "first"));
    q.AddMessage(XFer("Bob", "other case"));
    q.AddMessage(XFer("bob", "second"));
    q.AddMessage(Pager("bob", "hi"));
    q.AddMessage(new CMessage(8));  // type 8 but not a transfer request
    q.AddMessage(new CMessage(31)); // type 31 but not a page

    // Bob's answer of type 9 is in the queue, yet the lookup supports only types 8 and 31 and so
    // finds nothing.
    EXPECT_FALSE(q.IsNextMessageFromAndType("bob", 9));
    EXPECT_EQ(q.GetNextMessageFromAndType("bob", 9), nullptr);
    EXPECT_FALSE(q.IsNextMessageFromAndType("nobody", 8));

    // Finds the first match in queue order and copies it, so all 7 messages stay; the Get call
    // below removes the same one and leaves 6.
    std::unique_ptr<CMessage> peek(q.PeekNextMessageFromAndType("bob", 8));
    ASSERT_TRUE(peek);
    EXPECT_EQ(static_cast<CMessagePeerReqXFer&>(*peek).GetFilename(), CString("first"));
    EXPECT_EQ(q.GetCount(), 7);

    std::unique_ptr<CMessage> got(q.GetNextMessageFromAndType("bob", 8));
    ASSERT_TRUE(got);
    EXPECT_EQ(static_cast<CMessagePeerReqXFer&>(*got).GetFilename(), CString("first"));
    EXPECT_EQ(q.GetCount(), 6);
    // Passes over the request from "Bob", since sender names are compared with case.
    std::unique_ptr<CMessage> next(q.GetNextMessageFromAndType("bob", 8));
    EXPECT_EQ(static_cast<CMessagePeerReqXFer&>(*next).GetFilename(), CString("second"));
    // A request from "Bob" and a bare CMessage of type 8 are still queued. Neither matches: the
    // type number alone is not enough, the object must also be of the transfer request class.
    EXPECT_EQ(q.GetNextMessageFromAndType("bob", 8), nullptr);

    std::unique_ptr<CMessage> page(q.GetNextMessageFromAndType("bob", 31));
    ASSERT_TRUE(page);
    EXPECT_EQ(static_cast<CMessageTqNetInPager&>(*page).GetMessage(), CString("hi"));
    EXPECT_EQ(q.GetNextMessageFromAndType("bob", 31), nullptr);
}

TEST_F(CMessageQueueTest, RemoveMessagesOfTypeAndSortByTime)
{
    CMessageQueue q;
    q.AddMessage(Pager("a", "10", 10));
    q.AddMessage(Pager("a", "30", 30));
    q.AddMessage(new CMessageTqNetOutLoginSleep);
    q.AddMessage(Pager("a", "20", 20));
    q.AddMessage(Pager("b", "20 second", 20));
    // Takes out the one message of type 48, so 5 becomes 4. It also leaves only pages in the
    // queue, which the static_cast in the loop below relies on.
    q.RemoveMessagesOfType(48);
    EXPECT_EQ(q.GetCount(), 4);
    q.SortMessagesByTime();
    std::vector<std::string> order;
    // GetNextMessage gives up ownership, so each message is deleted here; the null from the empty
    // queue ends the loop.
    while (CMessage* m = q.GetNextMessage()) {
        order.push_back(static_cast<CMessageTqNetInPager*>(m)->GetMessage().Str());
        delete m;
    }
    // Newest first, and equal times keep the order in which they were added: "20" stays ahead of
    // "20 second".
    EXPECT_EQ(order, (std::vector<std::string>{"30", "20", "20 second", "10"}));
}

// The archive form: id, count, then object references; a class is written in
// full the first time and referred to by index after.
ByteFixture QueueFixture()
{
    ByteFixture f;
    // The id takes 6 bytes, one for its length and five letters, and the count takes 2, so the
    // first object starts at offset 8.
    f.Text("alice").U16(3);
    const std::string pager = "CMessageTqNetInPager";
    // 0xFFFF announces a class not seen before, followed by its schema number, the length of its
    // name and the name without a terminator.
    f.U16(0xFFFF).U16(1).U16(uint32_t(pager.size()));
    for (char c : pager) f.U8(uint8_t(c));
    f.U32(31).U32(100).Text("bob").Text("one").Text(""); // class index 1, object 2
    // The high bit marks a reference to a known class and the rest is its index, so 0x8001 is
    // class 1. Classes and objects draw on one shared numbering, which is why the next class gets
    // index 4 and not 2.
    f.U16(0x8001).U32(31).U32(200).Text("bob").Text("two").Text(""); // object 3
    const std::string login = "CMessageTqNetInLogin";
    f.U16(0xFFFF).U16(1).U16(uint32_t(login.size()));
    for (char c : login) f.U8(uint8_t(c));
    f.U32(25).U32(300).U8(38).U32(7); // class index 4, object 5
    return f;
}

// A client killed while it saves a friend's queue (at its end) leaves the
// queue it had or the new one, never a torn file.
TEST_F(CMessageQueueTest, AQueueSaveKilledAtAnyMomentLeavesTheOldOrTheNewFile)
{
    const fs::path file = QueueFolder() / "kim.q";
    // A missing file gives an empty text here, which the comparison sees as a state of its own
    // content, not as an error.
    const auto read = [&] {
        const std::vector<uint8_t> bytes = ReadFile(file);
        return std::string(bytes.begin(), bytes.end());
    };
    killedsave::ExpectOldOrNewNeverTorn("kim.q", read, [](int v) {
        // The constructor loads what an earlier save left, so the queue is emptied before it is
        // filled again. With v at 0 it gets 300 pages, with v at 1 it gets 600 with another text,
        // so the two complete files differ in both length and content.
        CMessageQueue q("kim");
        while (!q.IsEmpty()) q.DropNextMessage();
        for (int i = 0; i < 300 + 300 * v; ++i) q.AddMessage(Pager("kim", v ? "a later page" : "a page", 100 + i));
        return true; // the queue is saved as it goes
    });
}

TEST_F(CMessageQueueTest, SaveFileFormMatchesTheHandBuiltFixture)
{
    const ByteFixture want = QueueFixture();
    {
        // The scope matters: the file is compared only after the queue has ended and finished its
        // save, while the in-memory form is checked inside.
        CMessageQueue q("alice");
        EXPECT_EQ(ReadFile(QueueFolder() / "alice.q").size(), 0u); // created empty
        q.AddMessage(Pager("bob", "one", 100));
        q.AddMessage(Pager("bob", "two", 200));
        q.AddMessage(WithTime<CMessageTqNetInLogin>(25, 300, ByteFixture().U8(38).U32(7)));
        CByteArray bytes;
        q.SerializeToByteArray(bytes);
        EXPECT_EQ(bytes.Vector(), want.Data());
    }
    EXPECT_EQ(ReadFile(QueueFolder() / "alice.q"), want.Data());

    CMessageQueue again("alice");
    ASSERT_EQ(again.GetCount(), 3);
    std::unique_ptr<CMessage> first(again.GetNextMessage());
    EXPECT_EQ(first->GetTimestamp().GetTime(), 100u);
    EXPECT_EQ(static_cast<CMessageTqNetInPager&>(*first).GetMessage(), CString("one"));
    // Skips the second page, so the message taken next is the login, whose reason 7 proves that
    // the last field of the file was read.
    again.DropNextMessage();
    std::unique_ptr<CMessage> last(again.GetNextMessage());
    EXPECT_TRUE(last->IsKindOf(RUNTIME_CLASS(CMessageTqNetInLogin)));
    EXPECT_EQ(static_cast<CMessageTqNetInLogin&>(*last).GetReason(), 7);
}

TEST_F(CMessageQueueTest, AnonymousQueuesAndCopiesWriteNoFile)
{
    {
        CMessageQueue anonymous;
        anonymous.AddMessage(Pager("a", "b"));
        CMessageQueue named("carol");
        named.AddMessage(Pager("a", "b"));
        // The copy keeps the id but has no save path, so ending it cannot write over the file of
        // the queue it came from.
        std::unique_ptr<CMessageQueue> copy(named.CreateCopy());
        EXPECT_EQ(copy->GetQueueId(), CString("carol"));
        EXPECT_EQ(copy->GetCount(), 1);
        EXPECT_TRUE(copy->GetSaveFilePath().IsEmpty());
        CMessageQueue copied(named);
        EXPECT_EQ(copied.GetCount(), 1);
        // Removes the empty file made by the constructor. The carol.q found after the scope must
        // therefore have been written when the queue ended.
        fs::remove(QueueFolder() / "carol.q");
    }
    // Only the named queue wrote its file.
    std::vector<std::string> files;
    for (auto& e : fs::directory_iterator(QueueFolder())) files.push_back(e.path().filename());
    EXPECT_EQ(files, std::vector<std::string>{"carol.q"});
}

TEST_F(CMessageQueueTest, DamagedSaveFilesKeepWhatWasReadBeforeTheDamage)
{
    const auto good = QueueFixture().Data();
    struct Row {
        const char* what;
        std::vector<uint8_t> bytes;
        // How many messages must survive the load.
        int kept;
    };
    std::vector<Row> rows;
    // Every prefix: the messages wholly inside it are kept.
    const size_t ends[] = {51, 70, 109}; // where each message's byte form ends
    // Cuts the file at each length short of the whole and counts the messages that end at or
    // before the cut: 50 bytes keep none, 60 keep one, 108 keep two.
    for (size_t n = 0; n < good.size(); ++n) {
        int whole = 0;
        for (size_t e : ends) whole += n >= e;
        rows.push_back({"prefix", std::vector<uint8_t>(good.begin(), good.begin() + n), whole});
    }
    // Changes one byte in a fresh copy, so each row carries a single fault.
    auto patched = [&](size_t at, uint8_t v) {
        auto b = good;
        b[at] = v;
        return b;
    };
    // Offset 14 is the first letter of the first class name and offset 10 the low byte of its
    // schema, so both stop the read before any message is complete.
    rows.push_back({"unknown class name", patched(14, 'X'), 0});
    rows.push_back({"foreign schema", patched(10, 2), 0});
    // Offset 51 starts the second object. The patch turns its class reference from 0x8001 into
    // 0x8009, and the next row changes its type from 31 to 32; either way only the first page is
    // kept.
    rows.push_back({"class index never written", patched(51, 0x09), 1});
    rows.push_back({"type of another class", patched(53, 32), 1});
    // Raises the count from 3 to 255. All three messages are read before the data runs out, so
    // they are kept although the file is damaged.
    rows.push_back({"huge count", patched(6, 0xFF), 3});
    auto trailing = good;
    trailing.push_back(0);
    rows.push_back({"bytes after its end", trailing, 3});
    ASSERT_EQ(good.size(), 109u);
    // Static because the sink is a plain function pointer, and a lambda that captured a local
    // could not convert to one.
    static std::string reported;
    auto sink = [](const char* text, void*) { reported += text; };
    auto previous = core::SetDebugOutputSink(sink, nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.what) + " " + std::to_string(row.bytes.size()));
        // Written anew for each row, since loading a damaged file moves it aside to the ".damaged"
        // name.
        WriteFile(QueueFolder() / "alice.q", row.bytes);
        reported.clear();
        CMessageQueue q("alice");
        EXPECT_EQ(q.GetCount(), row.kept);
        // An empty file is a new queue; anything else short of whole is reported.
        EXPECT_EQ(reported.find("is damaged") != std::string::npos, !row.bytes.empty());
        // Named as it lies on disk; its bytes kept aside, never overwritten.
        if (!row.bytes.empty()) {
            const fs::path file = QueueFolder() / "alice.q";
            EXPECT_NE(reported.find("save file " + file.string() + " is damaged"), std::string::npos) << reported;
            EXPECT_EQ(ReadFile(fs::path(file.string() + ".damaged")), row.bytes);
            EXPECT_FALSE(fs::exists(file));
        }
        EXPECT_EQ(q.GetQueueId(), CString("alice"));
        q.SetQueueId(""); // keep the damaged file as it is for the next row
    }
    // The sink is shared by the whole process, so the former one goes back for later tests.
    core::SetDebugOutputSink(previous, nullptr);
}

TEST_F(CMessageQueueTest, ARepeatedObjectReferenceBecomesItsOwnCopy)
{
    ByteFixture f;
    f.Text("dave").U16(2);
    const std::string name = "CMessageTqNetInPager";
    f.U16(0xFFFF).U16(1).U16(uint32_t(name.size()));
    for (char c : name) f.U8(uint8_t(c));
    f.U32(31).U32(5).Text("x").Text("y").Text("");
    // No high bit this time, so the number refers to an object already read, and no class or field
    // bytes follow. Index 1 went to the class, so 2 is the page.
    f.U16(2); // the object with index 2 again
    WriteFile(QueueFolder() / "dave.q", f.Data());
    CMessageQueue q("dave");
    ASSERT_EQ(q.GetCount(), 2);
    // Both pointers are owned and deleted separately, which would free one object twice if the
    // queue had stored the same pointer for both references.
    std::unique_ptr<CMessage> a(q.GetNextMessage()), b(q.GetNextMessage());
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(static_cast<CMessageTqNetInPager&>(*b).GetFriend(), CString("x"));
}

TEST_F(CMessageQueueTest, AnObjectThatIsNotAMessageEndsTheRead)
{
    ByteFixture f;
    f.Text("frank").U16(2);
    const std::string name = "CMessageQueue"; // serialisable, but not a message
    // The nested queue is well formed, with its own id and a count of 0, so it is the kind of
    // object that makes the read stop.
    f.U16(0xFFFF).U16(1).U16(uint32_t(name.size()));
    for (char c : name) f.U8(uint8_t(c));
    f.Text("inner").U16(0);
    WriteFile(QueueFolder() / "frank.q", f.Data());
    static std::string reported;
    auto previous = core::SetDebugOutputSink([](const char* text, void*) { reported += text; }, nullptr);
    CMessageQueue q("frank");
    core::SetDebugOutputSink(previous, nullptr);
    EXPECT_EQ(q.GetCount(), 0);
    EXPECT_NE(reported.find("frank.q is damaged"), std::string::npos);
    q.SetQueueId("");
}

// Characters with a meaning in paths become a percent sign and two hex digits, and the percent
// sign itself becomes %25 so that encoded names stay distinct. Reserved device names get their
// first letter encoded, as C in CON becomes %43, even with an extension after them. COM10 is no
// such name and stays as it is, and ".." needs no encoding because the suffix makes it "...q".
TEST_F(CMessageQueueTest, SaveFileOfAnyIdStaysInTheQueueFolder)
{
    struct Row {
        const char* id;
        const char* file;
    } rows[] = {
        {"alice", "alice.q"},
        {"Bob Smith-1", "Bob Smith-1.q"},
        {"..", "...q"},
        {"../../escape", "..%2F..%2Fescape.q"},
        {"..\\..\\escape", "..%5C..%5Cescape.q"},
        {"C:\\Windows\\x", "C%3A%5CWindows%5Cx.q"},
        {"CON", "%43ON.q"},
        {"lpt1.txt", "%6Cpt1.txt.q"},
        {"COM10", "COM10.q"},
        {"100%", "100%25.q"},
        {"a\tb*?<>|\"", "a%09b%2A%3F%3C%3E%7C%22.q"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(CMessageQueue::FileNameOfId(row.id) + ".q", CString(row.file));
        // Clears the previous row's file, so the listing below shows what this id alone created.
        fs::remove_all(QueueFolder());
        {
            CMessageQueue q(row.id);
            q.AddMessage(Pager("a", "b"));
        }
        std::vector<std::string> files;
        // Lists everything under the temporary root, not just the queue folder, and expects
        // exactly the folder and one file. A file placed elsewhere would make the list too long or
        // too short.
        for (auto& e : fs::recursive_directory_iterator(root_)) files.push_back(e.path().lexically_relative(root_));
        EXPECT_EQ(files, (std::vector<std::string>{"q", std::string("q/") + row.file}));
        CMessageQueue back(row.id);
        EXPECT_EQ(back.GetCount(), 1);
        back.SetQueueId("");
    }
}

// SetQueueId only names the queue; nothing is read until LoadQueue. Loading does not clear the
// queue first, so the single saved page counts 1 and then 2.
TEST_F(CMessageQueueTest, LoadingTwiceAppendsTheFileAgain)
{
    {
        CMessageQueue q("erin");
        q.AddMessage(Pager("a", "b"));
    }
    CMessageQueue q;
    q.SetQueueId("erin");
    q.LoadQueue();
    EXPECT_EQ(q.GetCount(), 1);
    q.LoadQueue();
    EXPECT_EQ(q.GetCount(), 2);
}

// The configuration component, registered in the test's own per-user store by
// its own registration entry point, as its installer does.
class RegisteredConfigurationComponent {
public:
    // A failed dlopen or a missing entry point leaves registered_ false without an error here, so
    // callers must check Registered() before relying on the component.
    RegisteredConfigurationComponent()
    {
        library_ = dlopen(OSSARY_TEST_CENRICK_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!library_) return;
        auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(library_, "DllRegisterServer"));
        registered_ = reg && reg() == S_OK;
    }
    ~RegisteredConfigurationComponent()
    {
        // Unregistering calls into the library, so it comes before dlclose, and COM gets the
        // chance to unload unused servers in between.
        Unregister();
        CoFreeUnusedLibraries();
        if (library_) dlclose(library_);
    }
    bool Registered() const { return registered_; }
    void Unregister()
    {
        // Makes a second call harmless: the test unregisters midway and the destructor calls this
        // again.
        if (!registered_) return;
        auto unreg = reinterpret_cast<HRESULT (*)()>(dlsym(library_, "DllUnregisterServer"));
        if (unreg) unreg();
        registered_ = false;
    }
    // The profile root as the application-information object reports it.
    static std::string ReportedProfileRoot()
    {
        // Goes through COM as a client would, so it also proves that registration worked. A failed
        // creation returns an empty text, which the caller's comparison then rejects.
        ICoAppInfo* info = nullptr;
        if (FAILED(CoCreateInstance(CLSID_CoAppInfo, nullptr, CLSCTX_INPROC_SERVER, IID_ICoAppInfo,
                                    reinterpret_cast<void**>(&info))))
            return {};
        BSTR path = nullptr;
        info->GetAppUserProfilePath(&path);
        // The text is copied out before the BSTR is freed, as the caller owns the string it was
        // given.
        std::string root = com::AnsiFromBstr(path);
        SysFreeString(path);
        info->Release();
        return root;
    }

private:
    void* library_ = nullptr;
    bool registered_ = false;
};

// The application-information object reads its profile root once, when it
// is first made, and a loaded component library may stay loaded for the rest
// of the process: so the folder it is given is one for the whole process.
// Made at start-up, before a test points TMPDIR into its own folder, and
// removed after the test's objects are gone.
const testsupport::TempFolder g_processAppData{"ossary-appdata"};
const std::string& ProcessAppData()
{
    return g_processAppData.path;
}

TEST_F(CMessageQueueTest, QueuesLiveInTheProfileRootThatTheConfigurationComponentReports)
{
    const std::string appData = ProcessAppData();
    setenv("APPDATA", appData.c_str(), 1); // read when the object is made
    // Unsets the variable through a destructor because a failed ASSERT returns from the test
    // early. Declared before the component's scope, it runs after the component is gone.
    struct Unset {
        ~Unset() { unsetenv("APPDATA"); }
    } unsetAtEnd;
    fs::remove_all(appData + "/Obranet");
    {
        RegisteredConfigurationComponent component;
        ASSERT_TRUE(component.Registered()) << OSSARY_TEST_CENRICK_LIBRARY;
        const std::string reported = component.ReportedProfileRoot();
        // The reported path joins a host folder with backslash parts. GetSaveFilePath uses that
        // same form, and core::ToHostPath turns it into the real file name checked on disk.
        ASSERT_EQ(reported, appData + "\\Obranet\\");
        const std::string folder = reported + "Core\\q\\";
        const fs::path hostFile = appData + "/Obranet/Core/q/alice.q";
        EXPECT_EQ(core::ToHostPath(folder + "alice.q"), hostFile.string());
        {
            CMessageQueue q("alice");
            EXPECT_EQ(q.GetSaveFilePath(), CString(folder + "alice.q"));
            EXPECT_TRUE(fs::is_regular_file(hostFile)); // the folders made, the file created empty
            EXPECT_EQ(fs::file_size(hostFile), 0u);
            q.AddMessage(Pager("bob", "one", 100));
            q.AddMessage(Pager("bob", "two", 200));
        }
        EXPECT_GT(fs::file_size(hostFile), 0u);
        {
            CMessageQueue back("alice");
            ASSERT_EQ(back.GetCount(), 2);
            std::unique_ptr<CMessage> first(back.GetNextMessage());
            EXPECT_EQ(static_cast<CMessageTqNetInPager&>(*first).GetMessage(), CString("one"));
            back.SetQueueId("");
        }
        // Rules out that the queue also wrote to the fallback folder while the component was
        // registered.
        EXPECT_FALSE(fs::exists(QueueFolder())); // the temporary folder was not used

        // Once the component is no longer registered (even though it is still
        // loaded), queues fall back to the temporary folder.
        component.Unregister();
        {
            CMessageQueue q("alice");
            // The count of 0 shows that the queue did not load the alice.q in the profile folder;
            // the new page is then saved under the temporary folder, where the last queue finds
            // it.
            EXPECT_EQ(q.GetCount(), 0);
            q.AddMessage(Pager("carol", "three", 300));
        }
        EXPECT_TRUE(fs::is_regular_file(QueueFolder() / "alice.q"));
        CMessageQueue again("alice");
        EXPECT_EQ(again.GetCount(), 1);
    }
    fs::remove_all(appData + "/Obranet");
}

} // namespace
