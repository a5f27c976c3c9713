#include "Ossary/CSubjectQueued.h"

#include "Ossary/OssaryModule.h"
#include "mfc/CWinThread.h"
#include "sync/Sync.h"

namespace {
thread_local CSubjectQueued::Batch* t_batch = nullptr; // this thread's innermost
} // namespace

CSubjectQueued::CSubjectQueued() = default;

CSubjectQueued::Batch::Batch(CSubjectQueued* subject) : subject_(subject), outer_(t_batch) { t_batch = this; }

CSubjectQueued::Batch::~Batch()
{
    t_batch = outer_;
    if (!filed_) return;
    for (Batch* b = outer_; b; b = b->outer_)
        if (b->subject_ == subject_) {
            b->filed_ = true; // the outer batch wakes for it
            return;
        }
    subject_->m_posted.SetEvent();
}

CSubjectQueued::~CSubjectQueued()
{
    while (true) {
        CObserverEx* first = nullptr;
        {
            CSingleLock lock(&m_lock, TRUE);
            if (m_observers.IsEmpty()) break;
            first = m_observers.GetHead();
        }
        DetachObserver(first);
    }
}

bool CSubjectQueued::NothingQueued() const
{
    for (const auto& entry : m_queues)
        if (!entry.second->IsEmpty()) return false;
    return true;
}

CMessageQueue* CSubjectQueued::QueueOf(CObserverEx* observer) const
{
    auto it = m_queues.find(observer);
    return it == m_queues.end() ? nullptr : it->second;
}

void CSubjectQueued::AttachObserver(CObserverEx* observer)
{
    if (!observer) return;
    CSingleLock lock(&m_lock, TRUE);
    // A second attach would leave a queue behind and make one detach not enough.
    if (m_observers.Find(observer)) return;
    if (m_observers.IsEmpty()) {
        m_stop.ResetEvent();
        m_done.ResetEvent();
        if (!AfxBeginThread(&CSubjectQueued::DispatchThread, this, THREAD_PRIORITY_LOWEST)) m_done.SetEvent();
    }
    m_observers.AddTail(observer);
    m_queues[observer] = new CMessageQueue;
}

void CSubjectQueued::DetachObserver(CObserverEx* observer)
{
    CSingleLock lock(&m_lock, TRUE);
    if (POSITION at = m_observers.Find(observer)) m_observers.RemoveAt(at);
    if (CMessageQueue* queue = QueueOf(observer)) {
        m_queues.erase(observer);
        delete queue;
    }
    if (m_observers.IsEmpty() && WaitForSingleObject(m_done, 0) != WAIT_OBJECT_0) {
        m_stop.SetEvent();
        // The thread gives up on the lock held here within 10 ms, sees the
        // stop event and ends.
        WaitForSingleObject(m_done, INFINITE);
        SwitchToThread();
    }
}

void CSubjectQueued::AddMessage(CMessage& message)
{
    {
        CSingleLock lock(&m_lock, TRUE);
        if (m_queues.empty()) return;
        for (const auto& entry : m_queues) entry.second->AddMessage(message.CreateCopy());
    }
    for (Batch* b = t_batch; b; b = b->outer_)
        if (b->subject_ == this) {
            b->filed_ = true;
            return;
        }
    m_posted.SetEvent();
}

int CSubjectQueued::GetNextMessageType(CObserverEx* observer)
{
    CSingleLock lock(&m_lock, TRUE);
    CMessageQueue* queue = QueueOf(observer);
    return queue ? queue->GetNextMessageType() : 0;
}

CMessage* CSubjectQueued::GetNextMessage(CObserverEx* observer)
{
    CSingleLock lock(&m_lock, TRUE);
    CMessageQueue* queue = QueueOf(observer);
    return queue ? queue->GetNextMessage() : nullptr;
}

void CSubjectQueued::DropNextMessage(CObserverEx* observer)
{
    CSingleLock lock(&m_lock, TRUE);
    if (CMessageQueue* queue = QueueOf(observer)) queue->DropNextMessage();
}

void CSubjectQueued::DispatchPass()
{
    const UINT windowMessage = OssaryWindowMessage();
    for (POSITION pos = m_observers.GetHeadPosition(); pos;) {
        CObserverEx* observer = m_observers.GetNext(pos);
        const HWND window = observer->GetObsWindow();
        if (!window || !IsWindow(window)) continue; // stays queued
        CMessageQueue* queue = QueueOf(observer);
        if (!queue) continue;
        while (!queue->IsEmpty()) {
            const int type = queue->GetNextMessageType();
            CMessage* message = queue->GetNextMessage();
            if (!PostMessageA(window, windowMessage, static_cast<WPARAM>(type), reinterpret_cast<LPARAM>(message)))
                delete message; // the window went away: nobody else would free it
        }
    }
}

UINT CSubjectQueued::DispatchThread(void* param)
{
    auto* subject = static_cast<CSubjectQueued*>(param);
    SetCurrentThreadName("Ossary dispatch");
    // A posted message wakes the thread at once; the pass every 20 ms
    // otherwise hands on what waited for its window to exist. The stop event
    // comes first, so a stop is never missed behind a stream of messages.
    // While every queue is empty a pass has nothing to hand on, so the thread
    // then sleeps until a message is filed (or a batch that filed one ends)
    // or it is stopped: an idle client does not wake 50 times a second.
    // Whenever a message waits, the 20 ms passes run as before, so no message
    // waits longer for its window.
    const HANDLE wakes[2] = {subject->m_stop, subject->m_posted};
    DWORD woken;
    DWORD wait = 20;
    while ((woken = WaitForMultipleObjects(2, wakes, FALSE, wait)) != WAIT_OBJECT_0) {
        if (woken == WAIT_OBJECT_0 + 1) ++subject->m_postedWakes;
        wait = 20;
        CSingleLock lock(&subject->m_lock);
        if (!lock.Lock(10)) continue;
        subject->DispatchPass();
        // A message filed after this look sets the posted event, which wakes the thread.
        if (subject->NothingQueued()) wait = INFINITE;
    }
    // Last touch of the subject: a detach may destroy it as soon as this is set.
    subject->m_done.SetEvent();
    return 0;
}
