/*
 * Carries length-prefixed messages between one server and one client over a Unix socket, while a
 * small shared record tells clients whether the server is free. The reader thread accepts,
 * receives and ends connections; the writer thread sends what the owner hands it. Another thread
 * that wants an end sets m_state to kDisconnecting and shuts the socket down, and the reader then
 * closes it, resets the record and counts the end. m_mutex and m_changed coordinate that handover.
 */
#include "clinkc/NamedPipe.h"

#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "shell/SingleInstance.h"

namespace clinkc {

namespace {
// The record is five 32-bit fields, 5 * 4 = 20 bytes, copied just as they lie in PipeRecord, so a
// change to that struct must keep this number in step.
constexpr int kRecordBytes = 20, kRecordObject = 40;
constexpr int kPollMs = 100, kLockMs = 1000, kStallMs = 5000, kAckMs = 2000, kDisconnectMs = 2000;
constexpr uint8_t kAck = 'A';

bool PeerIsUser(int fd)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

// The path needs room for its NUL: with the 108-byte sun_path of Linux, 107 characters fit and 108
// are refused rather than cut.
bool FillAddress(sockaddr_un& addr, const std::string& path)
{
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

int ConnectTo(const std::string& path)
{
    sockaddr_un addr;
    if (!FillAddress(addr, path)) return -1;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

TqNamedPipe::TqNamedPipe(bool server) : m_server(server) { m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

// Close joins the threads before m_wake goes, since the reader polls that descriptor until it
// ends.
TqNamedPipe::~TqNamedPipe()
{
    Close();
    if (m_wake >= 0) close(m_wake);
}

std::string TqNamedPipe::SocketPath() { return shell::SingleInstance::Folder() + "/" + ScopedName("TqPipe") + ".sock"; }

bool TqNamedPipe::OpenShared()
{
    return m_lock.IsOpen() || (m_lock.Open(ScopedName("TqPipeProtection")) &&
                               m_record.Open(ScopedName("TqPIPE"), kRecordObject));
}

bool TqNamedPipe::LockRecord() { return m_lock.Lock(kLockMs) != NamedLock::Result::Failed; }
void TqNamedPipe::UnlockRecord() { m_lock.Unlock(); }

bool TqNamedPipe::ReadRecord(PipeRecord& out)
{
    if (!m_record.IsOpen()) return false;
    std::memcpy(&out, m_record.Data(), kRecordBytes);
    return true;
}

bool TqNamedPipe::WriteRecord(const PipeRecord& r)
{
    if (!m_record.IsOpen()) return false;
    std::memcpy(m_record.Data(), &r, kRecordBytes);
    return true;
}

bool TqNamedPipe::Open()
{
    if (!m_server) return true;
    if (m_listen >= 0) return true;
    if (!OpenShared()) return false;
    const std::string path = SocketPath();
    // A live server answers: this one is not a second.
    if (const int other = ConnectTo(path); other >= 0) {
        close(other);
        return false;
    }
    struct stat st{};
    // lstat does not follow a link, so only a socket of this user at the path itself is removed.
    // Nobody answered the probe above, and bind would fail with the leftover in place.
    if (lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode) || st.st_uid != getuid()) return false;
        unlink(path.c_str());
    }
    sockaddr_un addr;
    if (!FillAddress(addr, path)) return false;
    m_listen = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listen < 0) return false;
    // The mode is set between bind and listen: until listen runs, connects are refused, so no
    // client gets in under a wider mode.
    if (bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || chmod(path.c_str(), 0600) != 0 ||
        listen(m_listen, 4) != 0) {
        close(m_listen);
        m_listen = -1;
        return false;
    }
    if (!LockRecord()) {
        Close();
        return false;
    }
    WriteRecord({0, 0, static_cast<uint32_t>(getpid()), 0, 0});
    UnlockRecord();
    m_ends = 0;
    StartThreads();
    return true;
}

// StopThreads leaves the eventfd readable, and later polls on it would return at once. One read
// takes the count back to 0; the next fails with EAGAIN and ends the drain.
void TqNamedPipe::StartThreads()
{
    m_stop = false;
    uint64_t drain;
    while (read(m_wake, &drain, sizeof drain) > 0) {}
    m_reader.Start([this] { ReaderLoop(); });
    m_writer.Start([this] { WriterLoop(); });
}

// The flag is set before the wakes, so a woken thread finds it. The loops never read m_wake, which
// keeps it readable for each poll until the join.
void TqNamedPipe::StopThreads()
{
    m_stop = true;
    const uint64_t one = 1;
    ssize_t w = write(m_wake, &one, sizeof one);
    (void)w;
    m_changed.notify_all();
    m_reader.Join();
    m_writer.Join();
}

// Disconnect comes first so that the reader, still running, ends the connection in the normal way.
// Only a listening server unlinks the path and zeroes the record.
void TqNamedPipe::Close()
{
    Disconnect();
    StopThreads();
    if (m_conn >= 0) {
        close(m_conn);
        m_conn = -1;
    }
    m_state = kIdle;
    if (m_listen >= 0) {
        close(m_listen);
        m_listen = -1;
        unlink(SocketPath().c_str());
        if (LockRecord()) {
            WriteRecord({});
            UnlockRecord();
        }
    }
}

// On a server this only reports. A client claims the record under the lock: state 0 becomes 2 with
// its pid, and the server's AcceptOne makes it 3.
bool TqNamedPipe::ConnectOrConnected()
{
    if (m_server || Connected()) return Connected();
    if (!OpenShared() || !LockRecord()) return false;
    PipeRecord r;
    ReadRecord(r);
    if (r.state != 0) {
        UnlockRecord();
        return false; // another client holds the server
    }
    const int fd = ConnectTo(SocketPath());
    if (fd < 0 || !PeerIsUser(fd)) {
        if (fd >= 0) close(fd);
        UnlockRecord();
        return false;
    }
    r.state = 2;
    r.clientPid = static_cast<uint32_t>(getpid());
    WriteRecord(r);
    // Released before the wait: AcceptOne needs the same lock to write its state before it
    // acknowledges, so holding it here would stall both sides.
    UnlockRecord();
    // The server's acknowledgement; a refused client sees the end instead.
    pollfd p{fd, POLLIN, 0};
    uint8_t ack = 0;
    if (poll(&p, 1, kAckMs) != 1 || recv(fd, &ack, 1, 0) != 1 || ack != kAck) {
        close(fd);
        return false;
    }
    // Threads of an earlier connection leave their loops at kIdle. They are joined before the
    // state becomes kConnected, or an old loop could carry on with the new socket. The state in
    // turn precedes StartThreads, because a client's reader quits when not connected.
    m_reader.Join();
    m_writer.Join();
    m_conn = fd;
    m_state = kConnected;
    StartThreads();
    return true;
}

// Runs on the reader thread. The acknowledgement goes out before the state becomes kConnected: the
// writer sends nothing until then, so the client's first byte can't be part of a message header.
bool TqNamedPipe::AcceptOne()
{
    const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return false;
    if (!PeerIsUser(fd) || !LockRecord()) {
        close(fd);
        return false;
    }
    ucred cred{};
    socklen_t len = sizeof cred;
    getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len);
    WriteRecord({3, 0, static_cast<uint32_t>(getpid()), 0, static_cast<uint32_t>(cred.pid)});
    UnlockRecord();
    if (send(fd, &kAck, 1, MSG_NOSIGNAL) != 1) {
        // The client ended before its acknowledgement: the record says the
        // server waits again, or it would refuse every later client.
        if (LockRecord()) {
            WriteRecord({0, 0, static_cast<uint32_t>(getpid()), 0, 0});
            UnlockRecord();
        }
        close(fd);
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_conn = fd;
        m_state = kConnected;
    }
    m_changed.notify_all();
    return true;
}

void TqNamedPipe::RefuseExtra()
{
    const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) close(fd);
}

// The deadline counts from the call and is looked at when a poll brings no data. With first set
// and nothing read it does not apply, so an idle connection may last; 2 of 4 header bytes followed
// by silence fail after 5000 ms.
bool TqNamedPipe::ReadFull(uint8_t* to, size_t n, bool first)
{
    size_t got = 0;
    const int64_t deadline = NowMs() + kStallMs;
    while (got < n) {
        if (m_stop || m_state.load() != kConnected) return false;
        pollfd p[2] = {{m_conn, POLLIN, 0}, {m_wake, POLLIN, 0}};
        const int rc = poll(p, 2, kPollMs);
        if (rc < 0 && errno != EINTR) return false;
        if (rc <= 0 || !(p[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            // Waiting for a message is endless; a message begun must go on.
            if ((got > 0 || !first) && NowMs() > deadline) return false;
            continue;
        }
        const ssize_t k = recv(m_conn, to + got, n - got, 0);
        if (k == 0) return false;
        if (k < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return false;
        }
        got += static_cast<size_t>(k);
    }
    return true;
}

// The socket is a blocking one, so MSG_DONTWAIT keeps a peer that stops reading from holding the
// writer inside send, past the deadline. MSG_NOSIGNAL turns a closed peer into an error instead of
// SIGPIPE.
bool TqNamedPipe::WriteFull(const uint8_t* from, size_t n)
{
    size_t sent = 0;
    const int64_t deadline = NowMs() + kStallMs;
    while (sent < n) {
        if (m_stop) return false;
        const ssize_t k = send(m_conn, from + sent, n - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (k > 0) {
            sent += static_cast<size_t>(k);
            continue;
        }
        if (k < 0 && errno != EAGAIN && errno != EINTR) return false;
        if (NowMs() > deadline) return false;
        pollfd p{m_conn, POLLOUT, 0};
        poll(&p, 1, kPollMs);
    }
    return true;
}

// Called from the reader thread alone. The shutdown makes a send under way fail, and the wait lets
// the writer leave WriteFull before close: a descriptor closed earlier could be reused by another
// open and receive the rest of the message. State and count change under one lock, so Disconnect
// sees both together.
void TqNamedPipe::EndConnection()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_conn < 0) return;
    m_state = kDisconnecting;
    shutdown(m_conn, SHUT_RDWR);
    m_changed.wait(lock, [this] { return !m_writerBusy; });
    close(m_conn);
    m_conn = -1;
    if (m_server && LockRecord()) {
        WriteRecord({0, 0, static_cast<uint32_t>(getpid()), 0, 0});
        UnlockRecord();
    }
    m_state = kIdle;
    ++m_ends;
    lock.unlock();
    m_changed.notify_all();
}

void TqNamedPipe::ReaderLoop()
{
    while (!m_stop) {
        if (m_state.load() != kConnected) {
            if (!m_server) break;
            if (m_state.load() == kDisconnecting) EndConnection();
            pollfd p[2] = {{m_listen, POLLIN, 0}, {m_wake, POLLIN, 0}};
            if (poll(p, 2, kPollMs) > 0 && (p[0].revents & POLLIN)) AcceptOne();
            continue;
        }
        pollfd p[3] = {{m_conn, POLLIN, 0}, {m_wake, POLLIN, 0}, {m_listen, POLLIN, 0}};
        const int rc = poll(p, m_server ? 3 : 2, kPollMs);
        if (rc <= 0) continue;
        if (m_server && (p[2].revents & POLLIN)) RefuseExtra(); // one client at a time
        if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        uint8_t header[4] = {};
        bool ok = ReadFull(header, 4, true);
        // Lowest byte first: 05 01 00 00 is 5 + 256 = 261. The limit is checked before the resize,
        // so a bad header can't ask for a huge buffer.
        const uint32_t length = header[0] | (header[1] << 8) | (header[2] << 16) | (uint32_t(header[3]) << 24);
        ok = ok && length != 0 && length <= kMaxPipeMessage;
        std::vector<uint8_t> body;
        if (ok) {
            body.resize(length);
            ok = ReadFull(body.data(), length, false);
        }
        if (!ok) {
            EndConnection();
            continue;
        }
        if (m_owner) m_owner->Deliver(body.data(), length);
    }
    if (m_state.load() != kIdle) EndConnection();
}

void TqNamedPipe::WriterLoop()
{
    std::vector<uint8_t> bytes;
    while (!m_stop) {
        if (m_state.load() != kConnected || !m_owner) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait_for(lock, std::chrono::milliseconds(kPollMs));
            if (!m_server && m_state.load() == kIdle) break;
            continue;
        }
        if (!m_owner->TakeNext(bytes, kPollMs)) continue;
        {
            // State check and busy flag share one lock: either EndConnection sees the writer busy
            // and waits, or the writer sees the new state and sends nothing. The message already
            // taken is then dropped.
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_state.load() != kConnected) continue;
            m_writerBusy = true;
        }
        uint8_t header[4];
        const uint32_t n = static_cast<uint32_t>(bytes.size());
        for (int i = 0; i < 4; ++i) header[i] = uint8_t(n >> (8 * i));
        const bool ok = WriteFull(header, 4) && WriteFull(bytes.data(), bytes.size());
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_writerBusy = false;
            if (!ok && m_conn >= 0) {
                // The reader closes the connection; it sees the shutdown.
                m_state = kDisconnecting;
                shutdown(m_conn, SHUT_RDWR);
            }
        }
        m_changed.notify_all();
    }
}

// Waits up to 2000 ms for the reader to end the connection, and returns true even if that time
// runs out; false means there was none. Calling it from Deliver, on the reader itself, would wait
// out the full time.
bool TqNamedPipe::Disconnect()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // An end already under way (a failed write, the peer gone) is waited
        // for like one begun here: a caller that counts the ends next must
        // see it, or the next client's connection would pass for ended.
        if (m_state.load() == kDisconnecting) {
        } else if (m_state.load() != kConnected || m_conn < 0) {
            return false;
        } else {
            m_state = kDisconnecting;
            shutdown(m_conn, SHUT_RDWR);
        }
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::milliseconds(kDisconnectMs), [this] { return m_state.load() == kIdle; });
    return true;
}

} // namespace clinkc
