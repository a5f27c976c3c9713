// CSubjectQueued: hands every message added to it to each attached observer
// window, in the window's own thread.
//
// AddMessage (from any thread) puts a copy of the message, made by CreateCopy,
// into one queue per attached observer and wakes the dispatch thread; the
// caller keeps its own message. The dispatch thread, running while at least
// one observer is attached, posts each queued copy to its observer's window as
// the registered window message (OssaryWindowMessage: wParam the type,
// lParam the message, which the window then owns). Observers whose window
// does not exist keep their messages queued until the window exists or they
// detach; a copy whose post fails (the window went away after the check) is
// deleted.
//
// A Batch held by a filing thread (the network listener around one pump of
// its sockets) holds the wake back: everything that thread files on the
// subject meanwhile is handed on in one wake when the outermost batch ends,
// in the order filed. Other threads' messages wake the thread at once, and
// the pass every 20 ms still runs while any message is queued (with every
// queue empty the thread sleeps until a wake: a batch's messages filed then
// go at its end). The wake comes after the subject's lock is let go, so the
// woken thread does not wait on the filer's lock.
//
// Locks: an observer's lock, then the subject's, then a queue's. The dispatch
// thread takes only the subject's lock, for at most 10 ms per pass (on each
// wake, else 20 ms apart while a message is queued), so a detach that holds the lock while it
// waits for the thread to end never deadlocks with it. The subject's lock may
// be taken again by its holder.
#pragma once

#include <atomic>
#include <map>

#include "Ossary/CMessage.h"
#include "Ossary/CMessageQueue.h"
#include "Ossary/CObserverEx.h"
#include "mfc/CMutex.h"
#include "mfc/Collections.h"

class CSubjectQueued {
public:
    CSubjectQueued();
    // Detaches every observer still attached (which stops the dispatch thread).
    virtual ~CSubjectQueued();
    CSubjectQueued(const CSubjectQueued&) = delete;
    CSubjectQueued& operator=(const CSubjectQueued&) = delete;

    // The first observer starts the dispatch thread. An observer already
    // attached stays attached once, with its queue.
    virtual void AttachObserver(CObserverEx* observer);
    // Deletes the observer's queue with its messages; the last observer's
    // detach returns only after the dispatch thread has ended.
    virtual void DetachObserver(CObserverEx* observer);

    void AddMessage(CMessage& message);

    // Holds the dispatch wake of this thread's messages until it ends (see
    // above); batches nest. The subject must outlive the batch; null is no
    // batch.
    class Batch {
    public:
        explicit Batch(CSubjectQueued* subject);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        friend class CSubjectQueued;
        CSubjectQueued* subject_;
        Batch* outer_;
        bool filed_ = false;
    };

    // Dispatch passes run because a message was filed (not the 20 ms ones):
    // how often the thread was woken, for tests and benchmarks.
    long PostedWakes() const { return m_postedWakes.load(); }

    // The queue operations on one observer's queue; 0 or null (and no change)
    // for an observer that is not attached.
    int GetNextMessageType(CObserverEx* observer);
    CMessage* GetNextMessage(CObserverEx* observer);
    void DropNextMessage(CObserverEx* observer);

private:
    static UINT DispatchThread(void* subject);
    void DispatchPass();
    CMessageQueue* QueueOf(CObserverEx* observer) const;
    bool NothingQueued() const; // under the subject's lock

    CList<CObserverEx*, CObserverEx*> m_observers;  // in order of attachment; not owned
    std::map<CObserverEx*, CMessageQueue*> m_queues; // one owned queue per observer
    CMutex m_lock;
    CEvent m_stop{FALSE, TRUE}; // manual reset, clear
    CEvent m_done{TRUE, TRUE};  // manual reset, set while no dispatch thread runs
    CEvent m_posted{FALSE, FALSE}; // auto reset: a message was added
    std::atomic<long> m_postedWakes{0};
};
