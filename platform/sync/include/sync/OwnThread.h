// A thread that only the process which started it joins, and an object that
// only the process which made it destroys.
//
// A forked child holds a copy of every std::thread of its parent, but not the
// threads: joining such a copy waits for ever (the child may even have reused
// its descriptor for a thread of its own). `Join` in any other process than
// the starting one sets the copy aside, reachable and never joined.
//
// Likewise a condition variable that the parent's threads wait on still
// counts them as waiters in the child, and destroying it there waits for them
// for ever: `ProcessOwned` leaves its object to a forked child's exit.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <thread>
#include <utility>
#include <vector>

#include "sync/ProcessSingleton.h"

struct OwnThreadOrphans {
    std::vector<std::thread>* kept = new std::vector<std::thread>;
};

template <class T>
class ProcessOwned {
public:
    ProcessOwned() : object_(new T), owner_(getpid()) {}
    ProcessOwned(const ProcessOwned&) = delete;
    ProcessOwned& operator=(const ProcessOwned&) = delete;
    ~ProcessOwned()
    {
        if (owner_ == getpid()) delete object_;
    }
    T& operator*() const { return *object_; }
    T* operator->() const { return object_; }

private:
    T* object_;
    pid_t owner_;
};

class OwnThread {
public:
    OwnThread() = default;
    OwnThread(const OwnThread&) = delete;
    OwnThread& operator=(const OwnThread&) = delete;
    ~OwnThread() { Join(); }

    template <class F>
    void Start(F&& f)
    {
        Join();
        thread_ = std::thread(std::forward<F>(f));
        owner_ = getpid();
    }
    bool Joinable() const { return thread_.joinable(); }
    void Join()
    {
        if (!thread_.joinable()) return;
        if (owner_ == getpid())
            thread_.join();
        else
            ProcessSingleton<OwnThreadOrphans>().kept->push_back(std::move(thread_));
    }

private:
    std::thread thread_;
    pid_t owner_ = 0;
};
