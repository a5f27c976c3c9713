// TSingleton<T>: one instance of T, made on first use and deleted by a
// process-exit handler (or earlier by DestroyInstance, after which the next
// Instance makes a new one). Instance takes no lock: the first call is made by
// the program's start-up before other threads use the library. The pointer is
// atomic because listener threads read it while the program's thread may be
// tearing the instance down.
#pragma once

#include <atomic>
#include <cstdlib>

template <class T>
class TSingleton {
public:
    virtual ~TSingleton() = default;

    static T* Instance()
    {
        T* p = s_instance.load();
        if (!p) {
            p = new T;
            s_instance.store(p);
            std::atexit(&DestroyInstance);
        }
        return p;
    }
    // Null while no instance lives.
    static T* Current() { return s_instance.load(); }
    static void DestroyInstance()
    {
        if (T* p = s_instance.load()) {
            delete static_cast<TSingleton*>(p);
            s_instance.store(nullptr);
        }
    }

private:
    static inline std::atomic<T*> s_instance{nullptr};
};
