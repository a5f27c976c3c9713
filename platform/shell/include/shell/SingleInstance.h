// One running instance of a program per user, and the hand-off of a later
// instance's command line to it.
//
// The first instance takes an exclusive lock on "<name>.lock" and listens on
// the Unix socket "<name>.sock", both in $XDG_RUNTIME_DIR (the user's private
// runtime folder; the state folder when it is not set). The socket is made
// mode 0600 before it listens, and every connection is checked with
// SO_PEERCRED: only a process of the same user is heard. A hand-off is one
// text of at most kMaxHandOff bytes, sent and then the connection closed; a
// longer one, or one that does not arrive within a second, is dropped whole.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace shell {

class SingleInstance {
public:
    static constexpr size_t kMaxHandOff = 1024;

    explicit SingleInstance(std::string name);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this process is the first: it holds the lock and listens.
    // False when another instance holds the lock, or on an error (in *error).
    bool Acquire(std::string* error = nullptr);
    // The listening socket, for a loop that polls it; -1 before Acquire.
    int Socket() const { return listen_; }
    // Accepts the hand-offs waiting now or arriving within the time, and
    // gives their texts in order of arrival.
    std::vector<std::string> Receive(int timeoutMs);

    // A later instance: sends the text to the first. False (with the reason)
    // when the text is too long or no instance listens.
    static bool HandOff(const std::string& name, std::string_view text, std::string* error = nullptr);
    // The folder the lock and the socket live in.
    static std::string Folder();

private:
    std::string name_;
    int lock_ = -1;
    int listen_ = -1;
    std::string socketPath_;
};

} // namespace shell
