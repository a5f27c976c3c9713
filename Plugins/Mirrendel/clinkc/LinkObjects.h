// The kernel objects the game link shares between the lobby and a game: a
// named block of shared memory and a named lock, both private to the user.
//
// Every name carries the user id and the link scope, so two users (or a test
// and a lobby of the same user) never meet. A block is made with O_EXCL and
// mode 0600; one that exists is used only when fstat shows it is the user's,
// not open to others and of the expected size. The lock is a robust,
// process-shared mutex in a small object of its own: a holder that died
// leaves it to the next one, who is told so and revalidates what it guards.
// Every wait runs on the monotonic clock.
#pragma once

#include <pthread.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace clinkc {

// "<base>.<uid><scope>": scope is $CORVANE_LINK_SCOPE when it is made of
// [A-Za-z0-9_] only (at most 32), else empty.
std::string ScopedName(const char* base);
// Made of [A-Za-z0-9_] only and not empty: safe as a part of an object's,
// a file's or a registry key's name.
bool IsWord(const std::string& text);
// A process token: the process id of a party, live while that process runs
// (not a zombie) under the user's id.
uint32_t OwnToken();
// Removes the names of the link's objects of this scope (the block, its
// lock, the pipe's record and lock); mapped objects live on.
void UnlinkScopeObjects();
bool TokenLive(uint32_t token);

class SharedObject {
public:
    SharedObject() = default;
    ~SharedObject() { Close(); }
    SharedObject(const SharedObject&) = delete;
    SharedObject& operator=(const SharedObject&) = delete;

    // Creates or opens "/<name>" of size bytes; created tells which.
    bool Open(const std::string& name, size_t size, bool* created = nullptr);
    void Close();
    uint8_t* Data() const { return m_data; }
    size_t Size() const { return m_size; }
    bool IsOpen() const { return m_data != nullptr; }
    // Removes the name (the mapping stays while mapped).
    static void Unlink(const std::string& name);

private:
    uint8_t* m_data = nullptr;
    size_t m_size = 0;
};

class NamedLock {
public:
    enum class Result { Failed, Locked, Recovered };

    NamedLock() = default;
    bool Open(const std::string& name);
    void Close() { m_object.Close(); m_mutex = nullptr; }
    bool IsOpen() const { return m_mutex != nullptr; }
    // Waits at most ms on the monotonic clock (-1: without a limit).
    // Recovered: the last holder died holding it; the caller owns it now.
    Result Lock(int ms);
    void Unlock();

private:
    SharedObject m_object;
    pthread_mutex_t* m_mutex = nullptr;
};

} // namespace clinkc
