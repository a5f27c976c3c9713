/*
 * Checks the translator from outside: a test writes or serves an XML language file, loads it with
 * VoInit and compares what Lookup returns. The fixture puts a small two-language file into a
 * temporary folder before each test, which a test may overwrite or leave unused. The address tests
 * run a one-thread loopback server, so they need no outside network. Accented letters are single
 * ISO-8859-1 bytes, both in the file and in the expected texts.
 */
#include "Polyvar/VoTranslator.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include "testsupport/TempFolder.h"
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "core/DebugOutput.h"
#include "win/Win.h"

namespace {

// The literal is cut around the accented bytes, as a raw string takes no escapes. The data holds
// the special cases the tests rely on: a language without a code, an entry lacking French, a
// repeated id and a child that is neither section nor entry.
const char* const kLanguageFile = R"(<?xml version="1.0" encoding="ISO-8859-1"?>
<languagefile>
  <enumlang>
    <lang code="en">English</lang>
    <lang code="fr">Fran)"
                                  "\xe7"
                                  R"(ais</lang>
    <lang>NoCode</lang>
  </enumlang>
  <stringtable>
    <section id="DialogSession">
      <entry id="Title"><en>Session</en><fr>S)"
                                  "\xe9"
                                  R"(ance</fr></entry>
      <section id="Messages">
        <entry id="GameStartingSeconds"><en>Starting in %d seconds</en></entry>
        <entry id="Twice"><en>first</en></entry>
        <entry id="Twice"><en>second</en></entry>
      </section>
    </section>
    <other id="x"/>
  </stringtable>
</languagefile>
)";

class TranslatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        file_ = dir_ + "/lang.xml";
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a test loads it.
        std::ofstream(file_) << kLanguageFile;
    }
    testsupport::TempFolder temp_{"corvane-polyvar"};
    // dir_ copies temp_.path, so temp_ has to be declared first.
    std::string dir_ = temp_.path, file_;
};

TEST_F(TranslatorTest, LooksUpTextsAndTheTextsOfMissingKeys)
{
    VoTranslator t;
    ASSERT_EQ(t.VoInit(file_.c_str(), '.'), 1);
    CStringList names;
    EXPECT_EQ(t.EnumLanguages(names), 2);
    EXPECT_EQ(names.GetHead(), "English");
    // The literal is split because the hex escape would otherwise swallow the "a" of "ais" as
    // another digit.
    EXPECT_EQ(names.GetTail(), "Fran\xe7" "ais");
    EXPECT_EQ(t.GetLanguage(), "");
    ASSERT_EQ(t.SetLanguage("English"), 1);
    EXPECT_EQ(t.GetLanguageCode(), "en");
    EXPECT_EQ(t.Lookup("DialogSession.Messages.GameStartingSeconds"), "Starting in %d seconds");
    EXPECT_EQ(t.Lookup("DialogSession.Title", nullptr, "Fran\xe7" "ais"), "S\xe9" "ance");
    EXPECT_EQ(t.Lookup("DialogSession.Title", nullptr, "Klingon"), "Session"); // unknown name: current language
    EXPECT_EQ(t.Lookup("DialogSession.Messages.Twice"), "first");              // the first definition wins
    EXPECT_EQ(t.Lookup("No.Such.Key"), "!!No.Such.Key!!(en)");
    ASSERT_EQ(t.SetLanguage("Fran\xe7" "ais"), 1);
    EXPECT_EQ(t.Lookup("DialogSession.Messages.GameStartingSeconds"), "?def_nf?_DialogSession.Messages.GameStartingSeconds");
    EXPECT_EQ(t.SetLanguage("Klingon"), 0);
    EXPECT_EQ(t.SetLanguage(""), 0);
    EXPECT_EQ(t.GetLanguageCode(), "fr");
}

TEST_F(TranslatorTest, RememberedWindowsFollowTheLanguage)
{
    VoTranslator t;
    ASSERT_EQ(t.VoInit(file_.c_str(), '.'), 1);
    t.SetLanguage("English");
    CWnd alive, gone;
    ASSERT_TRUE(alive.CreateHeadless());
    ASSERT_TRUE(gone.CreateHeadless());
    alive.SetWindowText(t.Lookup("DialogSession.Title", &alive));
    t.Lookup("DialogSession.Messages.Twice", &alive); // keeps its first key
    t.Lookup("DialogSession.Title", &gone);
    ::DestroyWindow(gone.m_hWnd);
    // The refresh started here finds the second window's handle gone and drops its entry. The CWnd
    // object itself must still live, as the translator reads its m_hWnd.
    ASSERT_EQ(t.SetLanguage("Fran\xe7" "ais"), 1);
    CString text;
    alive.GetWindowText(text);
    EXPECT_EQ(text, "S\xe9" "ance");
    VoTranslatorWindowMap saved;
    t.SaveMap(&saved);
    EXPECT_EQ(saved.GetCount(), 1); // the destroyed window was forgotten
    EXPECT_EQ(t.SetLanguage("Klingon"), 0);
    alive.GetWindowText(text);
    EXPECT_EQ(text, "S\xe9" "ance");
    alive.DestroyWindow();
}

// The rows fail at different stages of VoInit: loading, the string table and the language list.
// None of them puts a key into the table, and no language was set, which is why the brackets are
// empty.
TEST_F(TranslatorTest, BadFilesLeaveMissingKeyTexts)
{
    struct Row { const char* what; const char* content; };
    const Row rows[] = {
        {"not xml", "<languagefile><enumlang>"},
        {"no string table", "<languagefile><enumlang><lang code=\"en\">English</lang></enumlang></languagefile>"},
        {"no language list", "<languagefile><stringtable/></languagefile>"},
    };
    for (const Row& r : rows) {
        std::ofstream(file_, std::ios::trunc) << r.content;
        VoTranslator t;
        EXPECT_EQ(t.VoInit(file_.c_str(), '.'), 0) << r.what;
        EXPECT_FALSE(t.IsInitialised()) << r.what;
        EXPECT_EQ(t.Lookup("A.B"), "!!A.B!!()") << r.what;
    }
    VoTranslator missing;
    EXPECT_EQ(missing.VoInit((dir_ + "/none.xml").c_str(), '.'), 0);
}

TEST_F(TranslatorTest, CopiesShareTheDocument)
{
    auto* t = new VoTranslator;
    ASSERT_EQ(t->VoInit(file_.c_str(), '.'), 1);
    t->SetLanguage("English");
    VoTranslator copy(*t);
    // Deleting the original first shows that the copy's reference alone keeps the document alive.
    delete t;
    EXPECT_EQ(copy.Lookup("DialogSession.Title"), "Session");
}

TEST_F(TranslatorTest, OtherSeparatorsFindTextsToo)
{
    VoTranslator t;
    ASSERT_EQ(t.VoInit(file_.c_str(), '/'), 1);
    t.SetLanguage("English");
    EXPECT_EQ(t.GetSeparator(), '/');
    // The key keeps its dots; only the stored path is written with slashes, here
    // "/section(0)/entry(0)".
    EXPECT_EQ(t.Lookup("DialogSession.Title"), "Session");
}

// A loopback server that answers every request with one body, for a bounded
// number of connections and time.
class OneBodyServer {
public:
    explicit OneBodyServer(std::string body, int connections = 4) : body_(std::move(body))
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd_, 4);
        socklen_t len = sizeof a;
        // Port 0 in the zeroed address lets the system choose a free port, which is read back here
        // for Url().
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        // Started only after listen(), so a client can connect as soon as the constructor returns.
        thread_ = std::thread([this, connections] {
            for (int i = 0; i < connections && !stop_; ++i) {
                pollfd p{fd_, POLLIN, 0};
                if (poll(&p, 1, 5000) <= 0) break;
                int c = accept(fd_, nullptr, nullptr);
                if (c < 0) break;
                char buf[4096];
                pollfd q{c, POLLIN, 0};
                if (poll(&q, 1, 5000) > 0) (void)read(c, buf, sizeof buf);
                std::string answer = "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
                                     std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_;
                size_t done = 0;
                while (done < answer.size()) {
                    // May send only a part, hence the loop. MSG_NOSIGNAL turns a client that hangs
                    // up early into an error return instead of a SIGPIPE that would end the test
                    // program.
                    ssize_t n = send(c, answer.data() + done, answer.size() - done, MSG_NOSIGNAL);
                    if (n <= 0) break;
                    done += static_cast<size_t>(n);
                }
                close(c);
            }
        });
    }
    ~OneBodyServer()
    {
        stop_ = true;
        // Wakes a thread still waiting for a connection, so join() need not wait out the five
        // seconds. The descriptor is closed after the join, when the thread no longer uses it.
        shutdown(fd_, SHUT_RDWR);
        thread_.join();
        close(fd_);
    }
    std::string Url(const char* scheme = "http") const
    {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + "/lang.xml";
    }

private:
    std::string body_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST_F(TranslatorTest, LoadsAnAddressWrittenInAnyCase)
{
    OneBodyServer server(kLanguageFile);
    VoTranslator t;
    // An upper-case scheme must reach LoadURL; taken as a local path it would name no file.
    ASSERT_EQ(t.VoInit(server.Url("HTTP").c_str(), '.'), 1);
    t.SetLanguage("English");
    EXPECT_EQ(t.Lookup("DialogSession.Title"), "Session");
}

TEST_F(TranslatorTest, OversizedAnswerIsRefused)
{
    // The body is 16 * 1048576 + 10 spaces plus 29 characters of tags, 16777255 bytes in all.
    std::string huge = std::string("<languagefile>").append((16u << 20) + 10, ' ').append("</languagefile>");
    OneBodyServer server(huge, 1);
    VoTranslator t;
    EXPECT_EQ(t.VoInit(server.Url().c_str(), '.'), 0);
    EXPECT_EQ(t.Lookup("A"), "!!A!!()");
}

} // namespace
