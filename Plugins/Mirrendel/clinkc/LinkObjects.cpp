#include "clinkc/LinkObjects.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

namespace clinkc {

namespace {
constexpr uint32_t kLockReady = 0x4B434F4C; // "LOCK"

struct LockObject {
    std::atomic<uint32_t> ready;
    pthread_mutex_t mutex;
};

bool ScopeChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}
} // namespace

std::string ScopedName(const char* base)
{
    std::string scope;
    if (const char* s = std::getenv("CORVANE_LINK_SCOPE")) {
        scope = s;
        bool good = scope.size() <= 32;
        for (char c : scope) good = good && ScopeChar(c);
        if (!good) scope.clear();
    }
    return std::string(base) + "." + std::to_string(getuid()) + scope;
}

bool IsWord(const std::string& text)
{
    for (char c : text)
        if (!ScopeChar(c)) return false;
    return !text.empty();
}

uint32_t OwnToken() { return static_cast<uint32_t>(getpid()); }

void UnlinkScopeObjects()
{
    for (const char* base : {"TessaryShareMemBlock", "TessaryShareMemMutex", "TqPIPE", "TqPipeProtection"})
        shm_unlink(("/" + ScopedName(base)).c_str());
}

bool TokenLive(uint32_t token)
{
    if (token == 0 || token > 0x3FFFFFFF) return false;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%u/stat", token);
    struct stat st{};
    if (stat(path, &st) != 0 || st.st_uid != getuid()) return false;
    FILE* f = std::fopen(path, "r");
    if (!f) return false;
    char buf[512];
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = 0;
    // "pid (name) S ...": the state follows the last ')'.
    const char* close = std::strrchr(buf, ')');
    if (!close || close[1] != ' ') return false;
    const char state = close[2];
    return state != 'Z' && state != 'X' && state != 'x';
}

bool SharedObject::Open(const std::string& name, size_t size, bool* created)
{
    Close();
    const std::string path = "/" + name;
    bool made = true;
    int fd = shm_open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0 && errno == EEXIST) {
        made = false;
        fd = shm_open(path.c_str(), O_RDWR | O_NOFOLLOW, 0);
    }
    if (fd < 0) return false;
    struct stat st{};
    bool good = fstat(fd, &st) == 0;
    if (good && !made) {
        // Another user's object, or one others may write, is never used.
        good = st.st_uid == getuid() && (st.st_mode & 077) == 0 &&
               (st.st_size == 0 || static_cast<size_t>(st.st_size) == size);
    }
    // The maker may not have sized it yet: sizing to the same length is harmless.
    if (good && static_cast<size_t>(st.st_size) != size) good = ftruncate(fd, static_cast<off_t>(size)) == 0;
    void* p = good ? mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
    close(fd);
    if (p == MAP_FAILED) return false;
    m_data = static_cast<uint8_t*>(p);
    m_size = size;
    if (created) *created = made;
    return true;
}

void SharedObject::Close()
{
    if (m_data) munmap(m_data, m_size);
    m_data = nullptr;
    m_size = 0;
}

void SharedObject::Unlink(const std::string& name) { shm_unlink(("/" + name).c_str()); }

bool NamedLock::Open(const std::string& name)
{
    Close();
    bool created = false;
    if (!m_object.Open(name, sizeof(LockObject), &created)) return false;
    auto* object = reinterpret_cast<LockObject*>(m_object.Data());
    if (created) {
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
        pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
        pthread_mutex_init(&object->mutex, &attr);
        pthread_mutexattr_destroy(&attr);
        object->ready.store(kLockReady, std::memory_order_release);
    } else {
        // The maker sets it up right after making it: a short wait at most.
        for (int i = 0; i < 200 && object->ready.load(std::memory_order_acquire) != kLockReady; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (object->ready.load(std::memory_order_acquire) != kLockReady) {
            m_object.Close();
            return false;
        }
    }
    m_mutex = &object->mutex;
    return true;
}

NamedLock::Result NamedLock::Lock(int ms)
{
    if (!m_mutex) return Result::Failed;
    int rc;
    if (ms < 0) {
        rc = pthread_mutex_lock(m_mutex);
    } else {
        timespec until{};
        clock_gettime(CLOCK_MONOTONIC, &until);
        until.tv_sec += ms / 1000;
        until.tv_nsec += (ms % 1000) * 1000000L;
        if (until.tv_nsec >= 1000000000L) {
            ++until.tv_sec;
            until.tv_nsec -= 1000000000L;
        }
        rc = pthread_mutex_clocklock(m_mutex, CLOCK_MONOTONIC, &until);
    }
    if (rc == 0) return Result::Locked;
    if (rc == EOWNERDEAD) {
        pthread_mutex_consistent(m_mutex);
        return Result::Recovered;
    }
    return Result::Failed;
}

void NamedLock::Unlock()
{
    if (m_mutex) pthread_mutex_unlock(m_mutex);
}

} // namespace clinkc
