// Class objects of in-process servers.
//
// ModuleCount counts what keeps a server library loaded: references held by
// clients on its objects and class objects, and LockServer locks;
// DllCanUnloadNow answers S_OK when it is 0.
//
// SingletonClassFactory serves a class that has one object per process: the
// object is made, through its creation hook, the first time the class object
// is asked for, and every creation returns that same object, from any thread.
// Creation inside an outer object is refused (CLASS_E_NOAGGREGATION); a failed
// creation hook is returned by every later creation. The class object holds
// one reference of its own, which client releases never reach: the object
// lives until the class object is destroyed (when the library unloads), which
// runs the release hook first.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>

#include "com/Com.h"

namespace com {

class ModuleCount {
public:
    void Lock() { ++count_; }
    void Unlock() { --count_; }
    long Get() const { return count_; }

private:
    std::atomic<long> count_{0};
};

// Reference counting for a singleton object: the class object's own reference
// does not count towards the module, client references do.
class SingletonRefCount {
public:
    explicit SingletonRefCount(ModuleCount& module) : module_(module) {}
    ULONG AddRef()
    {
        module_.Lock();
        return static_cast<ULONG>(++refs_);
    }
    ULONG Release()
    {
        module_.Unlock();
        long r = --refs_;
        return static_cast<ULONG>(r < 1 ? 1 : r);
    }

private:
    ModuleCount& module_;
    std::atomic<long> refs_{1}; // the class object's own
};

class SingletonClassFactory final : public IClassFactory {
public:
    // make: builds the object (and runs its creation hook); returns S_OK with
    // the object's IUnknown (its reference is the class object's own), or the
    // failure. release: the release hook, given the object, which it frees.
    SingletonClassFactory(ModuleCount& module, std::function<HRESULT(IUnknown**)> make,
                          std::function<void(IUnknown*)> release = {})
        : module_(module), make_(std::move(make)), release_(std::move(release))
    {
    }
    ~SingletonClassFactory() { Shutdown(); }
    SingletonClassFactory(const SingletonClassFactory&) = delete;
    SingletonClassFactory& operator=(const SingletonClassFactory&) = delete;

    // Makes the object once; later calls return the first result.
    HRESULT EnsureObject()
    {
        std::lock_guard lk(lock_);
        if (!made_) {
            made_ = true;
            IUnknown* o = nullptr;
            result_ = make_ ? make_(&o) : E_UNEXPECTED;
            if (SUCCEEDED(result_) && !o) result_ = E_UNEXPECTED;
            object_ = SUCCEEDED(result_) ? o : nullptr;
        }
        return result_;
    }

    // Runs the release hook and drops the object; called on unload.
    void Shutdown()
    {
        std::lock_guard lk(lock_);
        if (object_) {
            if (release_) release_(object_);
            object_ = nullptr;
        }
    }

    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (!out) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *out = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override
    {
        module_.Lock();
        return 2;
    }
    ULONG Release() override
    {
        module_.Unlock();
        return 1; // lives as long as its library
    }
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        HRESULT hr = EnsureObject();
        if (FAILED(hr)) return hr;
        return object_->QueryInterface(iid, out);
    }
    HRESULT LockServer(BOOL lock) override
    {
        if (lock) module_.Lock();
        else module_.Unlock();
        return S_OK;
    }

private:
    ModuleCount& module_;
    std::function<HRESULT(IUnknown**)> make_;
    std::function<void(IUnknown*)> release_;
    std::mutex lock_;
    bool made_ = false;
    HRESULT result_ = E_UNEXPECTED;
    IUnknown* object_ = nullptr;
};

// InstanceClassFactory serves a class with one new object per creation. The
// creation function receives the outer object (null when not aggregated) and
// must follow the rules for inner objects itself: with an outer object only
// IUnknown may be asked for, and the outer gets the inner's own IUnknown.
class InstanceClassFactory final : public IClassFactory {
public:
    using Create = HRESULT (*)(IUnknown* outer, REFIID iid, void** out);
    InstanceClassFactory(ModuleCount& module, Create create) : module_(module), create_(create) {}

    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (!out) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *out = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override
    {
        module_.Lock();
        return 2;
    }
    ULONG Release() override
    {
        module_.Unlock();
        return 1; // lives as long as its library
    }
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (outer && !(iid == IID_IUnknown)) return CLASS_E_NOAGGREGATION;
        return create_(outer, iid, out);
    }
    HRESULT LockServer(BOOL lock) override
    {
        if (lock) module_.Lock();
        else module_.Unlock();
        return S_OK;
    }

private:
    ModuleCount& module_;
    Create create_;
};

} // namespace com
