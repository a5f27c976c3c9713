/*
 * Keeps one instance of a program per user and lets later starts pass it a text. Acquire takes a
 * file lock and then listens on a Unix socket beside it; HandOff connects to that socket, writes
 * the text and closes, and Receive collects what has come. Both sides build the socket path from
 * Folder and the name, so they meet only if both get the same folder. The lock decides who is the
 * instance; the socket file alone proves nothing.
 */
#include "shell/SingleInstance.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "core/UserFolders.h"

namespace shell {

namespace {

// Gives false with the reason and errno's text.
bool Fail(std::string* error, const std::string& what)
{
    if (error) *error = what + ": " + std::strerror(errno);
    return false;
}

bool Address(const std::string& path, sockaddr_un* out)
{
    std::memset(out, 0, sizeof *out);
    out->sun_family = AF_UNIX;
    // The closing zero must fit too: with Linux's 108-byte sun_path, 107 characters pass and 108
    // are refused.
    if (path.size() >= sizeof out->sun_path) return false;
    std::memcpy(out->sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Reads one hand-off to its end: at most kMaxHandOff bytes within the time;
// false for a longer one, a slow one or an error.
bool ReadAll(int fd, std::string* text, int timeoutMs)
{
    // The extra byte makes an overlong text show itself, and it keeps the room given to recv above
    // zero, where a result of 0 would look like the end.
    char buffer[SingleInstance::kMaxHandOff + 1];
    size_t got = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // The time left is worked out anew each round, so a sender that trickles bytes cannot
        // stretch the total.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) return false;
        const ssize_t n = recv(fd, buffer + got, sizeof buffer - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        got += static_cast<size_t>(n);
        if (got > SingleInstance::kMaxHandOff) return false;
    }
    text->assign(buffer, got);
    return true;
}

} // namespace

SingleInstance::SingleInstance(std::string name) : name_(std::move(name)) {}

SingleInstance::~SingleInstance()
{
    // The socket file goes while the lock is still held; after the lock is released, the path
    // could already belong to a new instance. The lock file itself stays.
    if (listen_ >= 0) {
        close(listen_);
        unlink(socketPath_.c_str());
    }
    if (lock_ >= 0) close(lock_); // the lock goes with the descriptor
}

std::string SingleInstance::Folder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) {
        struct stat st;
        // Only a folder of this user that no one else may enter.
        if (stat(runtime, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0)
            return runtime;
    }
    std::string state = core::UserStateFolder();
    core::EnsureUserFolder(state);
    return state;
}

bool SingleInstance::Acquire(std::string* error)
{
    if (listen_ >= 0) return true;
    const std::string folder = Folder();
    const std::string lockPath = folder + "/" + name_ + ".lock";
    // O_CLOEXEC keeps a program started from here from inheriting the descriptor and, with it, the
    // lock.
    lock_ = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock_ < 0) return Fail(error, "cannot open " + lockPath);
    if (flock(lock_, LOCK_EX | LOCK_NB) != 0) {
        if (error) *error = "another instance runs";
        close(lock_);
        lock_ = -1;
        return false;
    }
    socketPath_ = folder + "/" + name_ + ".sock";
    sockaddr_un addr;
    if (!Address(socketPath_, &addr)) {
        if (error) *error = "socket path too long: " + socketPath_;
        return false;
    }
    // We hold the lock: a socket file left there is a dead instance's.
    unlink(socketPath_.c_str());
    // Non-blocking, because a peer may vanish between poll and accept4; Receive then gets EAGAIN
    // instead of hanging.
    listen_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listen_ < 0) return Fail(error, "socket");
    // The mode is set before listen, as no connection is accepted until then.
    if (bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || chmod(socketPath_.c_str(), 0600) != 0 ||
        listen(listen_, 8) != 0) {
        // Comes before the clean-up, since close and unlink may change errno.
        Fail(error, "cannot listen on " + socketPath_);
        close(listen_);
        listen_ = -1;
        unlink(socketPath_.c_str());
        return false;
    }
    return true;
}

std::vector<std::string> SingleInstance::Receive(int timeoutMs)
{
    std::vector<std::string> texts;
    if (listen_ < 0) return texts;
    // Texts are gathered until the time is up, not just until the first one. With 0 or less, only
    // the connections already waiting are taken.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        pollfd p{listen_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(std::max<long long>(left, 0))) <= 0) break;
        const int peer = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            break;
        }
        ucred cred{};
        socklen_t len = sizeof cred;
        std::string text;
        // Only a peer of the same user is read. Each may take up to 1000 ms of its own, so with a
        // timeout of 50 one silent peer makes Receive last about a second.
        if (getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid() &&
            ReadAll(peer, &text, 1000))
            texts.push_back(std::move(text));
        close(peer);
    }
    return texts;
}

bool SingleInstance::HandOff(const std::string& name, std::string_view text, std::string* error)
{
    if (text.size() > kMaxHandOff) {
        if (error) *error = "command line longer than 1024 bytes";
        return false;
    }
    sockaddr_un addr;
    if (!Address(Folder() + "/" + name + ".sock", &addr)) {
        if (error) *error = "socket path too long";
        return false;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Fail(error, "socket");
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    if (!ok) Fail(error, "no instance listens");
    size_t sent = 0;
    while (ok && sent < text.size()) {
        // MSG_NOSIGNAL turns a vanished receiver into an error; otherwise SIGPIPE could end the
        // process.
        const ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            Fail(error, "send");
            break;
        }
        sent += static_cast<size_t>(n);
    }
    // The close marks the end of the text for ReadAll. Success means that the bytes were sent, not
    // that the instance has read them; an empty text arrives as an empty string.
    close(fd);
    return ok;
}

} // namespace shell
