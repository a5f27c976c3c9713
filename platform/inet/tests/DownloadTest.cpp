/*
 * Runs the downloader against small servers on the loopback address, so no outside network is
 * needed. OneShot sends one canned raw answer from its own thread, a server written out in its
 * test stays silent or trickles, and LoopbackHttp serves several paths and records the requests.
 * The first two let the system pick a free port and read it back for the address.
 */
#include "inet/Download.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {
// Answers one request on loopback with the given raw response.
struct OneShot {
    int fd = -1, port = 0;
    std::thread t;
    explicit OneShot(std::string response)
    {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port in the address is still 0, which asks for a free one; getsockname below tells
        // which it became.
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd, 1);
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        // The socket is already listening, so a client that connects before this thread reaches
        // accept just waits in the queue.
        t = std::thread([this, response] {
            pollfd p{fd, POLLIN, 0};
            // Bounded, so that a request that never comes cannot hold up the destructor's join for
            // good.
            if (poll(&p, 1, 5000) <= 0) return;
            int c = accept(fd, nullptr, nullptr);
            if (c < 0) return;
            char buf[2048];
            pollfd q{c, POLLIN, 0};
            // The request is read before answering, because closing a socket with unread data can
            // reset the connection and lose the answer.
            if (poll(&q, 1, 5000) > 0) (void)read(c, buf, sizeof buf);
            (void)send(c, response.data(), response.size(), MSG_NOSIGNAL);
            // For an answer without Content-Length, closing is what marks the end of the body.
            close(c);
        });
    }
    ~OneShot()
    {
        // Wakes the thread if it still waits for a client. The descriptor is closed only after the
        // join, so the thread never uses a number that was given out again.
        shutdown(fd, SHUT_RDWR);
        t.join();
        close(fd);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port) + "/f"; }
};
} // namespace

TEST(Download, OnlyTheFourSchemes)
{
    // Refused by the scheme check before any connection, so no server is needed. The last two have
    // no "://" and so no scheme at all.
    for (const char* url : {"file:///etc/hostname", "gopher://127.0.0.1/", "ldap://127.0.0.1/", "127.0.0.1/x", ""}) {
        std::string body;
        EXPECT_FALSE(inet::Download(url, body).ok) << url;
    }
    EXPECT_TRUE(inet::IsSupportedAddress("HTTPS://x"));
    EXPECT_TRUE(inet::IsSupportedAddress("ftps://x"));
}

TEST(Download, BodyStatusAndLimits)
{
    {
        // Each case has its own block, so its server is joined and closed before the next one
        // starts.
        OneShot s("HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello");
        std::string body;
        auto r = inet::Download(s.Url(), body);
        EXPECT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(body, "hello");
    }
    {
        // No length is announced, so only the running count can notice that 2000 bytes exceed the
        // limit of 1000.
        OneShot s("HTTP/1.0 200 OK\r\n\r\n" + std::string(2000, 'x'));
        std::string body;
        inet::DownloadLimits limits;
        limits.maxBytes = 1000;
        auto r = inet::Download(s.Url(), body, limits);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(body.empty());
    }
    {
        OneShot s("HTTP/1.0 404 Not Found\r\nContent-Length: 3\r\n\r\nno!");
        std::string body;
        auto r = inet::Download(s.Url(), body);
        EXPECT_FALSE(r.ok);
        // The status is kept although the download counts as failed.
        EXPECT_EQ(r.status, 404);
    }
    {
        // A redirect to a scheme outside the four is not followed.
        OneShot s("HTTP/1.0 302 Found\r\nLocation: file:///etc/hostname\r\nContent-Length: 0\r\n\r\n");
        std::string body;
        EXPECT_FALSE(inet::Download(s.Url(), body).ok);
        EXPECT_TRUE(body.empty());
    }
}

// A server that takes the connection and then says nothing, or trickles a
// byte a second: the low-speed limit ends the transfer in its seconds, with
// words that say so (the total limit would say it timed out).
TEST(Download, ASilentOrTricklingServerIsLeftAtTheLowSpeedLimit)
{
    for (const bool trickle : {false, true}) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The asserts stand before the thread starts: one that returned later would destroy a
        // thread not yet joined, which ends the program.
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ASSERT_EQ(listen(fd, 1), 0);
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/f";
        std::atomic<bool> done{false};
        std::thread server([&] {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 5000) <= 0) return;
            const int c = accept(fd, nullptr, nullptr);
            if (c < 0) return;
            // Promises 100 bytes that will not come in time, so the client goes on waiting for the
            // rest.
            const std::string head = "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n";
            // MSG_NOSIGNAL turns sending to a client that has left into an error instead of a
            // signal that would end the test program.
            if (trickle) (void)send(c, head.data(), head.size(), MSG_NOSIGNAL);
            while (!done) {
                if (trickle) (void)send(c, "x", 1, MSG_NOSIGNAL);
                // One byte per 700 ms is about 1.4 a second, well under the 16 asked for. The
                // silent server sleeps briefly so that it notices the end soon.
                std::this_thread::sleep_for(std::chrono::milliseconds(trickle ? 700 : 50));
            }
            close(c);
        });
        inet::DownloadLimits limits;
        // Far beyond the 2 s below, so the total limit cannot be what ends the transfer.
        limits.totalTimeoutMs = 60000;
        limits.lowSpeedBytesPerSecond = 16;
        limits.lowSpeedSeconds = 2;
        std::string body;
        const auto r = inet::Download(url, body, limits);
        // Must be set before the join, since the server loops until it sees it.
        done = true;
        server.join();
        close(fd);
        EXPECT_FALSE(r.ok) << trickle;
        // The exact words show that the low-speed branch was taken and not the general time-out
        // text.
        EXPECT_EQ(r.error, "the server sent less than 16 bytes a second for 2 s") << trickle;
        EXPECT_TRUE(body.empty());
    }
}

#include "testsupport/LoopbackHttp.h"

TEST(Download, DatesHeadsAndStreamedBodies)
{
    testsupport::LoopbackHttp server;
    server.Set("/dated", {200, "Last-Modified: Thu, 01 Jan 2009 00:00:10 GMT\r\n", "0123456789"});
    server.Set("/undated", {200, "", "abc"});
    std::string body;
    auto r = inet::Download(server.Url("/dated"), body);
    ASSERT_TRUE(r.ok) << r.error;
    // Ten seconds past midnight in the header: 1230768000 + 10.
    EXPECT_EQ(r.lastModified, 1230768010);
    EXPECT_EQ(inet::Download(server.Url("/undated"), body).lastModified, -1);

    auto head = inet::QueryHead(server.Url("/dated"));
    EXPECT_TRUE(head.ok);
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.lastModified, 1230768010);
    // rfind with position 0 only matches at the start, so this checks that the last request was a
    // HEAD.
    EXPECT_EQ(server.Requests().back().rfind("HEAD /dated", 0), 0u);
    EXPECT_FALSE(inet::QueryHead(server.Url("/missing")).ok);

    std::string streamed;
    auto s = inet::DownloadTo(server.Url("/dated"), [&](const char* d, size_t n) {
        streamed.append(d, n);
        return true;
    });
    EXPECT_TRUE(s.ok);
    EXPECT_EQ(streamed, "0123456789");
    // The sink refuses its first block, which must come back as a failure with a reason.
    auto refused = inet::DownloadTo(server.Url("/dated"), [](const char*, size_t) { return false; });
    EXPECT_FALSE(refused.ok);
    EXPECT_FALSE(refused.error.empty());
    inet::DownloadLimits small;
    // The body has 10 bytes. The sink accepts everything, so only the size limit can fail this
    // transfer.
    small.maxBytes = 4;
    EXPECT_FALSE(inet::DownloadTo(server.Url("/dated"), [](const char*, size_t) { return true; }, small).ok);
}
