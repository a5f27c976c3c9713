/*
 * Drives the chat component through its COM interface against an in-process chat server, with a
 * second engine playing the other chatter. The component reports events as window messages;
 * RecordingProc files them per window in g_received, and the tests wait for them with PumpUntil,
 * which dispatches messages and pumps the peers. Before each fixture test the configuration
 * classes are registered, then the user is set and the server entry written, since a chat object
 * reads these when it is used. The engine is shared by the whole process, so a test has to give
 * back its chat objects before the next one starts.
 */
#include "Chattock/CoIrc.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "Cenrick/ICoAppInfo.h"
#include "Cenrick/ICoExtendedConfig.h"
#include "com/ComServer.h"
#include "Chattock/ChattockModule.h"
#include "Chattock/IrcDispatcher.h"
#include "IrcServerFake.h"
#include "registry/Registry.h"
#include "testsupport/TempFolder.h"
#include "CorvaneBuildPaths.h"
#include "testsupport/ModuleEntry.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The numbers must differ from each other, because RecordingProc tells the events apart by message
// number alone.
constexpr UINT kError = WM_APP + 1, kWelcome = WM_APP + 2, kPublic = WM_APP + 3, kPrivate = WM_APP + 4,
               kJoined = WM_APP + 5, kLeft = WM_APP + 6, kFont = WM_APP + 7;

// What a window received, the records taken over and freed.
struct Received {
    int welcomes = 0, fontChanges = 0;
    std::vector<IrcChatMessage> publics, privates;
    std::vector<IrcErrorNotice> errors;
    std::vector<std::pair<std::string, LPARAM>> joined, left;
};
// Indexing with a new window creates an empty record, so a test can ask for counts before the
// first event arrives.
std::map<HWND, Received> g_received;

// For chat lines, errors and nicks, wp is a pointer to a heap record that the receiver owns. Each
// case wraps it in a unique_ptr first and then stores a copy, so it is freed exactly once. A
// message that is never dispatched never gets its record freed here.
LRESULT RecordingProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    Received& r = g_received[w];
    switch (m) {
    case kWelcome: ++r.welcomes; break;
    case kFont: ++r.fontChanges; break;
    case kPublic:
    case kPrivate: {
        std::unique_ptr<IrcChatMessage> msg(reinterpret_cast<IrcChatMessage*>(wp));
        (m == kPublic ? r.publics : r.privates).push_back(*msg);
        break;
    }
    case kError: {
        std::unique_ptr<IrcErrorNotice> n(reinterpret_cast<IrcErrorNotice*>(wp));
        r.errors.push_back(*n);
        break;
    }
    case kJoined:
    case kLeft: {
        // The nick is a character array, so it needs the array form of unique_ptr, which frees it
        // with delete[]. lp carries the group number and is stored beside the nick.
        std::unique_ptr<char[]> nick(reinterpret_cast<char*>(wp));
        (m == kJoined ? r.joined : r.left).emplace_back(nick.get(), lp);
        break;
    }
    default: break;
    }
    return 0;
}

// Runs the calling thread's message loop and the peers' engines until the condition holds, and
// returns false after the limit, five seconds by default. The condition is tested after a round of
// pumping, so even one that is already true costs one round. Waiting by sleeping alone would
// record nothing: window messages are dispatched here, and a peer reads its socket only in Pump.
bool PumpUntil(const std::function<bool()>& done, std::initializer_list<irc::clChattockLib*> peers = {},
               std::chrono::milliseconds limit = 5s)
{
    auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        // The null window filter takes messages for every window of this thread, so tests with
        // several windows need just one loop.
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        for (auto* p : peers) p->Pump();
        if (done()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

// The caller owns the string and frees it with SysFreeString once the call that takes it has
// returned.
BSTR B(const std::string& s) { return com::AllocBstrFromAnsi(s.c_str()); }

// The configuration component, registered in a per-process store, as its
// installer would; its application-information object reads the profile
// root once, so one folder serves the whole test program.
class ChatEnvironment : public ::testing::Environment {
public:
    // Runs once, before the first test. If the library cannot be opened, library_ stays null and
    // nothing fails here; Register then returns false and the tests that call it report the
    // failure.
    void SetUp() override
    {
        home_ = std::make_unique<testsupport::TempHome>("corvane-chattock");
        setenv("APPDATA", home_->path.c_str(), 1);
        library_ = dlopen(CHATTOCK_TEST_CENRICK_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    }
    void TearDown() override
    {
        // Idle component libraries are given the chance to unload before the temporary home is let
        // go.
        CoFreeUnusedLibraries();
        home_.reset();
    }
    // The classes are entered by hand, with the library's own path: this test
    // program links the chat server, whose exported entry points would stand
    // in for the configuration library's own in its self-registration.
    static bool Register()
    {
        // Needs SetUp to have run. It is called again before each fixture test, so the entries are
        // simply written anew; the second class is not attempted when the first one fails.
        if (!Instance().library_) return false;
        setenv("CORVANE_HOME", Instance().home_->path.c_str(), 1);
        const com::ClassRegistration app = {&CLSID_CoAppInfo, "Cenrick.CoAppInfo.1", "Cenrick.CoAppInfo",
                                            "CoAppInfo Class", "Apartment"};
        const com::ClassRegistration config = {&CLSID_CoExtendedConfig, "Cenrick.CoExtendedConfig.1",
                                               "Cenrick.CoExtendedConfig", "CoExtendedConfig Class", "Apartment"};
        return SUCCEEDED(com::RegisterServerClass(app, CHATTOCK_TEST_CENRICK_LIBRARY)) &&
               SUCCEEDED(com::RegisterServerClass(config, CHATTOCK_TEST_CENRICK_LIBRARY));
    }
    static std::string Home() { return Instance().home_->path; }
    // googletest owns the environment and deletes it after the run; the static pointer makes sure
    // it is added only once, however often this is called.
    static ChatEnvironment& Instance()
    {
        static ChatEnvironment* env = static_cast<ChatEnvironment*>(
            ::testing::AddGlobalTestEnvironment(new ChatEnvironment));
        return *env;
    }

private:
    std::unique_ptr<testsupport::TempHome> home_;
    void* library_ = nullptr;
};
// Forces the environment to be added during static initialisation. If the first call to Instance
// came from inside a test, googletest would already have set up its environments, SetUp would not
// run for this one and library_ would stay null.
[[maybe_unused]] ChatEnvironment& g_env = ChatEnvironment::Instance();

class CoIrcTest : public ::testing::Test {
protected:
    // The order matters: SetUser creates a configuration object and so needs the classes
    // registered. A failed registration is fatal here, which keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(ChatEnvironment::Register()) << CHATTOCK_TEST_CENRICK_LIBRARY;
        SetUser("alice", "alice");
        WriteServer("127.0.0.1", server_.port);
    }
    // Chat objects go before the windows they report to. The records are cleared last, since a
    // message reaching RecordingProc before that would create an entry again.
    void TearDown() override
    {
        for (ICoIrc* c : chats_) c->Release(); // a failed test leaves no connection behind
        for (HWND w : windows_) DestroyWindow(w);
        g_received.clear();
    }
    // Sets the names through a configuration object that is released at once, so the values have
    // to outlive it: the chat objects created later log in with them. A fatal assertion here
    // leaves only this helper, not the calling test.
    static void SetUser(const std::string& user, const std::string& nick)
    {
        ICoAppInfo* app = nullptr;
        ASSERT_EQ(CoCreateInstance(CLSID_CoAppInfo, nullptr, CLSCTX_INPROC_SERVER, IID_ICoAppInfo,
                                   reinterpret_cast<void**>(&app)),
                  S_OK);
        BSTR u = B(user), n = B(nick);
        app->SetCurrentUser(u);
        app->SetCurrentIRCNick(n);
        SysFreeString(u);
        SysFreeString(n);
        app->Release();
    }
    // Opening the stream truncates the file, so each call replaces the former entry. The stream is
    // a temporary that closes at the end of the statement, which puts the text on disk before a
    // chat object looks for it. An empty address with port 0 gives "IRCIP0=" and "IRCPort0=0", the
    // case of no usable server.
    static void WriteServer(const std::string& address, int port)
    {
        fs::path core = fs::path(ChatEnvironment::Home()) / "Obranet" / "Core";
        fs::create_directories(core);
        std::ofstream(core / "Tq.ini") << "[Servers]\r\nIRCIP0=" << address << "\r\nIRCPort0=" << port << "\r\n";
    }
    // Takes the class factory from the entry point linked into this program, so the chat class
    // itself needs no registration. The fixture keeps the reference in chats_ and releases it in
    // TearDown, unless the test calls Release first.
    ICoIrc* NewChat()
    {
        ICoIrc* chat = nullptr;
        IClassFactory* factory = nullptr;
        EXPECT_EQ(DllGetClassObject(CLSID_CoIrc, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
        EXPECT_EQ(factory->CreateInstance(nullptr, IID_ICoIrc, reinterpret_cast<void**>(&chat)), S_OK);
        factory->Release();
        EXPECT_EQ(chat->Initialize(), S_OK);
        chats_.push_back(chat);
        return chat;
    }
    // Registers the window for all seven events but does not connect it; a window can thus be
    // known to the component and still be refused when it sends.
    HWND NewWindow(ICoIrc* chat)
    {
        HWND w = CreateHeadlessWindow(&RecordingProc);
        windows_.push_back(w);
        chat->Fix_OnError(w, kError);
        chat->Fix_Welcome(w, kWelcome);
        chat->Fix_PublicMessage(w, kPublic);
        chat->Fix_PrivateMessage(w, kPrivate);
        chat->Fix_PlayerJoinChannel(w, kJoined);
        chat->Fix_PlayerLeaveChannel(w, kLeft);
        chat->Fix_OnFontChanged(w, kFont);
        return w;
    }
    // Returns true once the window has been welcomed. The count is not reset here, so on a
    // reconnect the caller must zero it first, or the old welcome satisfies the wait at once. Mode
    // 0 is public and 1 is private.
    bool ConnectAndWelcome(ICoIrc* chat, HWND w, LONG mode = 0)
    {
        if (chat->ConnectToIrc(w, mode) != S_OK) return false;
        return PumpUntil([&] { return g_received[w].welcomes > 0; });
    }
    // The other chatter: an engine of its own on a second connection.
    struct Peer {
        // This engine has no thread of its own: until the peer is passed to PumpUntil or pumped by
        // hand, it reads nothing, not even its login replies.
        irc::clChattockLib lib{"bob"};
        std::vector<std::string> group, direct;
        explicit Peer(uint16_t port)
        {
            auto& cb = lib.Events();
            // The callbacks reach the peer through this pointer, so a Peer must stay where it was
            // constructed and not be copied or moved.
            cb.context = this;
            cb.groupMessage = [](void* c, const char*, const char*, int32_t g, const char* t, const irc::Font&) {
                static_cast<Peer*>(c)->group.push_back(std::to_string(g) + ":" + t);
            };
            cb.privateMessage = [](void* c, const char* nick, const char*, const char* t, const irc::Font&) {
                static_cast<Peer*>(c)->direct.push_back(std::string(nick) + ":" + t);
            };
            lib.SetUserName("bob");
            // A failed connect is not reported here; it shows up when the test's next call on the
            // engine returns false.
            if (lib.Connect("127.0.0.1", port)) lib.Login("bob", "id", "bob");
        }
    };
    // Released by the test when it checks what a release does, else at its end.
    void Release(ICoIrc* chat)
    {
        // Taken off the list first, so that TearDown does not release it a second time. The object
        // must come from NewChat, because erasing needs a found element.
        chats_.erase(std::find(chats_.begin(), chats_.end(), chat));
        chat->Release();
    }
    // Counts the NICK lines of every client over the server's lifetime, so a Peer in the same test
    // would add one to it.
    int Logins()
    {
        auto lines = server_.Lines();
        return static_cast<int>(
            std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("NICK", 0) == 0; }));
    }
    // Each test gets its own server, constructed before SetUp runs, so its port is known when the
    // entry is written.
    IrcServerFake server_;
    std::vector<ICoIrc*> chats_;
    std::vector<HWND> windows_;
};

// This program links the chat server: the configuration library, loaded
// beside it, still registers its own file through its own entry point.
TEST(ComponentModules, ALibraryBesideAnotherRegistersItsOwnFile)
{
    ASSERT_TRUE(ChatEnvironment::Register());
    // RTLD_NOLOAD gives a handle only if the library is already loaded, which the environment saw
    // to. It still adds a reference; the dlclose at the end takes back that one and leaves the
    // environment's in place.
    void* cenrick = dlopen(CHATTOCK_TEST_CENRICK_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(cenrick, nullptr);
    // Looking the symbol up through the library's handle yields its own function; a plain call by
    // name would reach the one linked into this program.
    auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(cenrick, "DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK);
    HKEY key = nullptr;
    const std::string clsKey = "CLSID\\" + GuidToString(CLSID_CoAppInfo) + "\\InprocServer32";
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, clsKey.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    char path[4096] = {};
    DWORD size = sizeof path;
    DWORD type = 0;
    EXPECT_EQ(RegQueryValueExA(key, "", nullptr, &type, reinterpret_cast<BYTE*>(path), &size), ERROR_SUCCESS);
    RegCloseKey(key);
    // Canonical paths are compared, so a symbolic link or a different spelling of the same file
    // does not count as a difference.
    EXPECT_EQ(fs::canonical(path), fs::canonical(CHATTOCK_TEST_CENRICK_LIBRARY));
    dlclose(cenrick);
}

TEST_F(CoIrcTest, ChatInARoomBetweenTwoClients)
{
    ICoIrc* chat = NewChat();
    HWND w = NewWindow(chat);
    ASSERT_TRUE(ConnectAndWelcome(chat, w));
    EXPECT_TRUE(server_.Saw("NICK :alice"));
    EXPECT_TRUE(server_.Saw("USER VantorIRC +i 0 :alice"));
    BSTR name = nullptr;
    chat->GetDmUserName(&name);
    EXPECT_EQ(com::AnsiFromBstr(name), "alice");
    SysFreeString(name);

    BSTR games = B("G1"), allowed = B("G1 G2");
    ASSERT_EQ(chat->JoinChannel(w, 5, games, allowed), S_OK);
    SysFreeString(games);
    SysFreeString(allowed);
    Peer bob(server_.port);
    // The NICK line was already seen at the welcome, so the line count decides this wait while
    // bob's engine is being pumped.
    ASSERT_TRUE(PumpUntil([&] { return server_.Saw("NICK :alice") && server_.Lines().size() >= 5; }, {&bob.lib}));
    ASSERT_TRUE(bob.lib.JoinGroup(5, "G1", "G1 G2"));
    // Looks at the latest join rather than the first, since joins other than bob's may have been
    // recorded before it.
    ASSERT_TRUE(PumpUntil([&] { return !g_received[w].joined.empty() && g_received[w].joined.back().first == "bob"; },
                          {&bob.lib}));
    EXPECT_EQ(g_received[w].joined.back().second, 5);

    ASSERT_TRUE(bob.lib.SayGroup(5, "hello alice"));
    ASSERT_TRUE(PumpUntil([&] { return !g_received[w].publics.empty(); }, {&bob.lib}));
    // A reference into the recorded vector: it holds only while no further message is dispatched,
    // because a new chat line could move the elements.
    const IrcChatMessage& m = g_received[w].publics[0];
    EXPECT_EQ(m.group, 5);
    EXPECT_EQ(m.senderNick, "bob");
    EXPECT_EQ(m.senderName, "bob");
    EXPECT_EQ(m.text, "hello alice");
    EXPECT_EQ(m.fontFamily, "Arial");

    BSTR hi = B("hi bob");
    EXPECT_EQ(chat->SendMessageA(w, 5, hi), S_OK);
    SysFreeString(hi);
    ASSERT_TRUE(PumpUntil([&] { return !bob.group.empty(); }, {&bob.lib}));
    EXPECT_EQ(bob.group[0], "5:hi bob");

    // 512 bytes go, 513 are refused; an unconnected window sends nothing.
    BSTR longest = B(std::string(512, 'x')), tooLong = B(std::string(513, 'x'));
    EXPECT_EQ(chat->SendMessageA(w, 5, longest), S_OK);
    EXPECT_EQ(chat->SendMessageA(w, 5, tooLong), E_FAIL);
    // This window is registered for the events but never connected, so the refusal comes from the
    // window's state and not from the text, which was accepted just before.
    HWND stranger = NewWindow(chat);
    EXPECT_EQ(chat->SendMessageA(stranger, 5, longest), E_FAIL);
    SysFreeString(longest);
    SysFreeString(tooLong);

    ASSERT_TRUE(bob.lib.LeaveGroup(5, "bye"));
    ASSERT_TRUE(PumpUntil([&] { return !g_received[w].left.empty(); }, {&bob.lib}));
    EXPECT_EQ(g_received[w].left[0], (std::pair<std::string, LPARAM>{"bob", 5}));

    // The only connected window leaves, so the shared connection is closed with a QUIT.
    EXPECT_EQ(chat->DisconnectFromIrc(w), S_OK);
    EXPECT_TRUE(PumpUntil([&] { return server_.Saw("QUIT :"); }));
}

TEST_F(CoIrcTest, ChatPrivatelyBetweenTwoClients)
{
    ICoIrc* chat = NewChat();
    HWND w = NewWindow(chat);
    ASSERT_TRUE(ConnectAndWelcome(chat, w, 1));
    BSTR pw = B("secret"), none = B("");
    // In private mode the first text is the group's password, where public mode takes the games;
    // the second is left empty.
    ASSERT_EQ(chat->JoinChannel(w, 77, pw, none), S_OK);
    SysFreeString(pw);
    SysFreeString(none);
    ASSERT_TRUE(PumpUntil([&] { return server_.Saw("JOIN #PrvGroup77 :secret"); }));

    Peer bob(server_.port);
    ASSERT_TRUE(bob.lib.JoinPrivate(77, "secret"));
    // Alice's own JOIN already satisfies the first condition, so bob's join event is what ends the
    // wait.
    ASSERT_TRUE(PumpUntil([&] { return server_.Saw("JOIN #PrvGroup77 :secret") && !g_received[w].joined.empty() &&
                                       g_received[w].joined.back().first == "bob"; },
                          {&bob.lib}));
    BSTR text = B("just us");
    EXPECT_EQ(chat->SendMessageA(w, 77, text), S_OK); // private mode: the private group's channel
    SysFreeString(text);
    ASSERT_TRUE(PumpUntil([&] { return !bob.group.empty(); }, {&bob.lib}));
    EXPECT_EQ(bob.group[0], "77:just us");
    // The untouched default font in the chat encoding: 0xFFFFFF is written in decimal as 16777215,
    // followed by size 9, style 0, set 0 and Arial.
    EXPECT_TRUE(server_.Saw("PRIVMSG #PrvGroup77 :alice%16777215%9%0%0%Arial%just us"));

    // A line to the own nick is a private message, group -1.
    ASSERT_TRUE(bob.lib.SayUser("alice", "psst"));
    ASSERT_TRUE(PumpUntil([&] { return !g_received[w].privates.empty(); }, {&bob.lib}));
    EXPECT_EQ(g_received[w].privates[0].group, -1);
    EXPECT_EQ(g_received[w].privates[0].senderNick, "bob");
    EXPECT_EQ(g_received[w].privates[0].text, "psst");

    BSTR pwLeave = nullptr;
    (void)pwLeave;
    EXPECT_EQ(chat->LeaveChannel(w, 77), S_OK);
    // Either form is accepted, as the colon before a last parameter without blanks is optional in
    // IRC.
    ASSERT_TRUE(PumpUntil([&] { return server_.Saw("PART :#PrvGroup77") || server_.Saw("PART #PrvGroup77"); }));
    chat->DisconnectFromIrc(w);
}

TEST_F(CoIrcTest, WindowsShareOneConnectionUntilTheLastDisconnects)
{
    ICoIrc* chat = NewChat();
    HWND first = NewWindow(chat), second = NewWindow(chat);
    BSTR x = B("x");
    EXPECT_EQ(chat->SendMessageA(first, 1, x), E_FAIL); // not connected, not logged in
    ASSERT_TRUE(ConnectAndWelcome(chat, first));
    EXPECT_EQ(chat->ConnectToIrc(first, 0), E_FAIL); // twice while logged in
    ASSERT_TRUE(ConnectAndWelcome(chat, second, -1)); // -1 is public mode
    // Two windows were welcomed but the server saw one NICK, so the second joined the open
    // connection instead of making its own.
    EXPECT_EQ(Logins(),
              1);
    EXPECT_EQ(chat->DisconnectFromIrc(first), S_OK);
    EXPECT_EQ(chat->SendMessageA(second, 1, x), S_OK); // still open for the second window
    // Being connected is tracked per window: the first is refused although the connection it used
    // is still open.
    EXPECT_EQ(chat->SendMessageA(first, 1, x), E_FAIL);
    EXPECT_FALSE(server_.Saw("QUIT :"));
    EXPECT_EQ(chat->DisconnectFromIrc(second), S_OK);
    EXPECT_TRUE(PumpUntil([&] { return server_.Saw("QUIT :"); }));
    EXPECT_EQ(chat->SendMessageA(second, 1, x), E_FAIL);
    SysFreeString(x);
}

// A second chat object in the process shares the engine: it does not close
// the first one's connection, and the engine goes with the last object.
TEST_F(CoIrcTest, ASecondChatObjectDoesNotReplaceTheFirstOnesEngine)
{
    ICoIrc* lobby = NewChat();
    HWND room = NewWindow(lobby);
    ASSERT_TRUE(ConnectAndWelcome(lobby, room));
    irc::clChattockLib* engine = irc::ircInstance();
    ICoIrc* friends = NewChat();
    // Initialising the second object must find the existing engine; a replaced one would have a
    // different address and would have dropped the first object's connection.
    EXPECT_EQ(irc::ircInstance(), engine);
    HWND pm = NewWindow(friends);
    ASSERT_TRUE(ConnectAndWelcome(friends, pm, 1));
    BSTR x = B("still here");
    // The room's window still sends to the group channel although the other window connected in
    // private mode, so the mode belongs to the window and not to the shared engine.
    EXPECT_EQ(lobby->SendMessageA(room, 3, x), S_OK);
    EXPECT_TRUE(PumpUntil([&] { return server_.Saw("PRIVMSG #GrpChnId3 :alice%16777215%9%0%0%Arial%still here"); }));
    friends->DisconnectFromIrc(pm);
    Release(friends);
    EXPECT_EQ(irc::ircInstance(), engine);
    EXPECT_EQ(lobby->SendMessageA(room, 3, x), S_OK);
    SysFreeString(x);
    lobby->DisconnectFromIrc(room);
    Release(lobby);
    // Both objects were released by hand, because the engine's end can be checked only after the
    // last one is gone and before TearDown.
    EXPECT_EQ(irc::ircInstance(), nullptr);
}

// The network thread has events to post while the disconnecting thread
// holds the table lock and waits for it: it must drop them and end.
TEST_F(CoIrcTest, DisconnectWhileTheNetworkThreadPostsDoesNotDeadlock)
{
    ICoIrc* chat = NewChat();
    HWND w = NewWindow(chat);
    ASSERT_TRUE(ConnectAndWelcome(chat, w));
    BSTR none = B("");
    ASSERT_EQ(chat->JoinChannel(w, 9, none, none), S_OK);
    SysFreeString(none);
    Peer bob(server_.port);
    ASSERT_TRUE(bob.lib.JoinGroup(9, "", ""));
    ASSERT_TRUE(PumpUntil([&] { return !g_received[w].joined.empty() && g_received[w].joined.back().first == "bob"; },
                          {&bob.lib}));

    std::atomic<bool> finished{false};
    // Gives the disconnect about ten seconds, 1000 steps of 10 ms. A deadlocked main thread could
    // never report a failure itself, so the watchdog ends the whole process instead.
    std::thread watchdog([&] {
        for (int i = 0; i < 1000 && !finished; ++i) std::this_thread::sleep_for(10ms);
        if (!finished) {
            std::fprintf(stderr, "DisconnectFromIrc deadlocked against the network thread\n");
            std::_Exit(1);
        }
    });
    // Held by this thread so that the network thread cannot get through to post. A critical
    // section may be entered again by its owner, so the disconnect below can take it on this same
    // thread.
    EnterCriticalSection(CIrcDispatcher::TableLockForTests());
    ASSERT_TRUE(bob.lib.SayGroup(9, "while you leave"));
    // 40 rounds of 20 ms, about 0.8 seconds, give the line time to travel through the server and
    // bring the network thread to the point of posting.
    for (int i = 0; i < 40; ++i) {
        bob.lib.Pump();
        std::this_thread::sleep_for(20ms); // the network thread reads it and wants to post
    }
    EXPECT_EQ(chat->DisconnectFromIrc(w), S_OK);
    LeaveCriticalSection(CIrcDispatcher::TableLockForTests());
    // Set before the join; otherwise the watchdog would count to its end and kill a run that had
    // passed.
    finished = true;
    watchdog.join();
    EXPECT_TRUE(PumpUntil([&] { return server_.Saw("QUIT :"); }));
}

TEST_F(CoIrcTest, ALostConnectionIsReportedOnceAndAReconnectOpensANewOne)
{
    ICoIrc* chat = NewChat();
    HWND w = NewWindow(chat);
    ASSERT_TRUE(ConnectAndWelcome(chat, w));
    server_.Broadcast("ERROR :Closing link\r\n");
    ASSERT_TRUE(PumpUntil([&] { return !g_received[w].errors.empty(); }));
    EXPECT_EQ(g_received[w].errors[0].text, "Closing link");
    // An ERROR line from the server is only passed on, with lost at 0; it is the closed socket
    // that produces the second notice, with lost at 1 and no text.
    EXPECT_EQ(g_received[w].errors[0].lost, 0);
    server_.CloseClients();
    ASSERT_TRUE(PumpUntil([&] { return g_received[w].errors.size() >= 2; }));
    EXPECT_EQ(g_received[w].errors[1].lost, 1);
    EXPECT_EQ(g_received[w].errors[1].text, "");
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(g_received[w].errors.size(), 2u);

    // Count still 1, not logged in: a new connection opens (once the
    // engine's 20 seconds between connects to the same server are over).
    g_received[w].welcomes = 0;
    // Moves the engine's clock 30 seconds ahead, past the 20-second limit, so the test need not
    // wait. The clock belongs to the shared engine and goes with it.
    irc::ircInstance()->SetClock([] { return std::time(nullptr) + 30; });
    ASSERT_TRUE(ConnectAndWelcome(chat, w));
    // One NICK from the first connection and one from the second: the window kept its place and
    // the reconnect logged in anew.
    EXPECT_EQ(Logins(),
              2);
    chat->DisconnectFromIrc(w);
}

TEST_F(CoIrcTest, FontPropertiesAndTheirEvent)
{
    ICoIrc* chat = NewChat();
    HWND w = NewWindow(chat);
    HWND gone = NewWindow(chat);
    DestroyWindow(gone); // registered, then destroyed: skipped
    BSTR family = B("Verdana");
    EXPECT_EQ(chat->SetFontProperties(0x00FF00, 12, 1, 0, family), S_OK);
    SysFreeString(family);
    // The starting values differ from the expected ones, -1 for the set in particular, so a result
    // that was never written cannot pass as the expected 0.
    LONG colour = 0, style = 0;
    int size = 0, set = -1;
    BSTR back = nullptr;
    EXPECT_EQ(chat->GetFontProperties(&colour, &size, &style, &set, &back), S_OK);
    EXPECT_EQ(colour, 0x00FF00);
    EXPECT_EQ(size, 12);
    EXPECT_EQ(style, 1);
    EXPECT_EQ(set, 0);
    EXPECT_EQ(com::AnsiFromBstr(back), "Verdana");
    SysFreeString(back);
    EXPECT_TRUE(PumpUntil([&] { return g_received[w].fontChanges == 1; }));
    EXPECT_EQ(irc::ircInstance()->FontProperties().family, "Verdana"); // shapes what is sent
}

TEST_F(CoIrcTest, WithoutAServerEntryConnectingFails)
{
    // Replaces the entry written by SetUp, and does so before NewChat so that Initialize already
    // meets the unusable one.
    WriteServer("", 0);
    ICoIrc* chat = NewChat(); // Initialize succeeds all the same
    HWND w = NewWindow(chat);
    EXPECT_EQ(chat->ConnectToIrc(w, 0), E_FAIL);
    // The failed connect must not leave the window counted as connected, so there is nothing to
    // disconnect.
    EXPECT_EQ(chat->DisconnectFromIrc(w), E_FAIL);
    WriteServer("127.0.0.1", server_.port); // retried by the next connect
    EXPECT_TRUE(ConnectAndWelcome(chat, w));
    chat->DisconnectFromIrc(w);
}

TEST_F(CoIrcTest, RegistrationAndVersionRecord)
{
    ASSERT_EQ(testsupport::CallModuleEntry(CORVANE_MODULE_FILE, "DllRegisterServer"), S_OK);
    CLSID byProgId;
    ASSERT_EQ(CLSIDFromProgID(u"Chattock.CoIrc.1", &byProgId), S_OK);
    EXPECT_TRUE(byProgId == CLSID_CoIrc);
    ASSERT_EQ(CLSIDFromProgID(u"Chattock.CoIrc", &byProgId), S_OK);
    EXPECT_EQ(DllUnregisterServer(), S_OK);
    // After unregistering, the name without a version must no longer resolve, which shows that the
    // entries found above are really removed.
    EXPECT_NE(CLSIDFromProgID(u"Chattock.CoIrc", &byProgId), S_OK);

    // The module allocates the record and its texts; it goes back through DllReleaseVersionInfo,
    // after the last comparison that reads it.
    ModuleVersionInfo* info = nullptr;
    ASSERT_EQ(DllGetVersionInfo(&info), S_OK);
    EXPECT_STREQ(info->szFileName, "Chattock.dll");
    EXPECT_STREQ(info->szFileVersion, "1.0.0.3");
    ASSERT_NE(info->pszExtendedInfo, nullptr);
    EXPECT_STREQ(info->pszExtendedInfo, "\r\n\r\n--- Begin Module Version Output ---\r\n\r\n"
                                        " - library: libtqchat  -> version: 1026\r\n"
                                        " - library: libtqconnect  -> version: 1023\r\n"
                                        " - library: libtqsocket  -> version: 1023\r\n"
                                        " - library: libtqutility  -> version: 1022\r\n"
                                        "\r\n--- End Module Version Output ---\r\n");
    DllReleaseVersionInfo(info);
    // S_OK means that no object of the module is alive, so a chat object leaked earlier in the run
    // would show here.
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

} // namespace
