/*
 * Keeps a locked list of message pointers that it owns and mirrors a named queue to one file.
 * Loading and saving share Serialize, which takes no lock and appends what it reads to the list.
 * Only LoadQueue sets the folder, and without a folder there is no save path, so a queue that
 * never ran LoadQueue is not written when it is destroyed. The sender lookups share
 * FindFromAndType and hold the lock around both the search and the use of the position it returns.
 */
#include "Ossary/CMessageQueue.h"

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_set>

#include "Brasswick/Utilities.h"
#include "Ossary/CByteArrayFile.h"
#include "Ossary/FriendsMessages.h"
#include "Ossary/PeerMessages.h"
#include "Ossary/QueueFolder.h"
#include "core/DebugOutput.h"
#include "core/PathMapper.h"

IMPLEMENT_SERIAL(CMessageQueue, CObject, 1)

namespace {

void Report(const CString& what)
{
    CString line = "CMessageQueue: " + what + "\n";
    OutputDebugStringA(line);
}

bool IsReservedDeviceName(const CString& id)
{
    // The part before the first dot names the device on Windows ("CON.q").
    CString stem = id;
    int dot = stem.Find('.');
    if (dot >= 0) stem = stem.Left(dot);
    // Spaces before the dot do not hide a device: "con .txt" gives "con ", then "con", then "CON".
    stem.TrimRight();
    stem.MakeUpper();
    static const char* const names[] = {"CON", "PRN", "AUX", "NUL", "CLOCK$", "CONIN$", "CONOUT$"};
    for (const char* n : names)
        if (stem == n) return true;
    // COM1 to COM9 and LPT1 to LPT9 are matched; COM0 and COM10 count as ordinary names.
    if (stem.GetLength() == 4 && (stem.Left(3) == "COM" || stem.Left(3) == "LPT")) {
        char d = stem[3];
        return d >= '1' && d <= '9';
    }
    return false;
}

} // namespace

CString CMessageQueue::FileNameOfId(const CString& queueId)
{
    static const char hex[] = "0123456789ABCDEF";
    CString out;
    const bool reserved = IsReservedDeviceName(queueId);
    for (int i = 0; i < queueId.GetLength(); ++i) {
        // Where char is signed, a byte above 0x7F would be negative: it would pass the `< 0x20`
        // test and index `hex` out of range.
        const auto c = static_cast<unsigned char>(queueId[i]);
        // Escaping '%' keeps ids apart: "a:b" becomes "a%3Ab", while an id that is literally
        // "a%3Ab" becomes "a%253Ab". For a reserved name, changing the first letter is enough:
        // "con.x" becomes "%63on.x".
        const bool unsafe = c < 0x20 || c == 0x7F || c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' ||
                            c == '"' || c == '<' || c == '>' || c == '|' || c == '%' || (reserved && i == 0);
        if (unsafe) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

CMessageQueue::CMessageQueue() = default;

CMessageQueue::CMessageQueue(const CString& queueId) : m_strQueueId(queueId)
{
    LoadQueue();
}

// The folder stays empty, so destroying the copy does not write over the source's save file.
CMessageQueue::CMessageQueue(const CMessageQueue& other) : CObject(), m_strQueueId(other.m_strQueueId)
{
    auto& source = const_cast<CMessageQueue&>(other);
    CSingleLock lock(&source.m_lock, TRUE);
    for (POSITION pos = source.m_messages.GetHeadPosition(); pos;)
        m_messages.AddTail(static_cast<CMessage*>(source.m_messages.GetNext(pos))->CreateCopy());
}

CMessageQueue::~CMessageQueue()
{
    // Must come before DeleteAll, or the file would be rewritten with an empty queue.
    Save();
    CSingleLock lock(&m_lock, TRUE);
    DeleteAll();
}

void CMessageQueue::DeleteAll()
{
    while (!m_messages.IsEmpty()) delete m_messages.RemoveHead();
}

// Changes the id alone: nothing is loaded or renamed. If the folder is already set, the next save
// goes to the new id's file.
void CMessageQueue::SetQueueId(const CString& queueId) { m_strQueueId = queueId; }

CString CMessageQueue::GetSaveFilePath() const
{
    if (m_strFolder.IsEmpty() || m_strQueueId.IsEmpty()) return CString();
    return m_strFolder + FileNameOfId(m_strQueueId) + ".q";
}

void CMessageQueue::WorkOutFolder()
{
    CString folder = OssaryProfileRoot();
    if (!folder.IsEmpty())
        folder += "Core\\";
    else
        folder = OssaryTempFolder();
    folder += "q\\";
    // A folder that cannot be made shows up as the file errors that follow.
    CreateAllDirectories(folder);
    m_strFolder = folder;
}

void CMessageQueue::LoadQueue()
{
    // Runs even for an empty id, so a queue that gets its id later through SetQueueId has a save
    // path from then on.
    WorkOutFolder();
    if (m_strQueueId.IsEmpty()) return;
    const CString path = GetSaveFilePath();
    // Serialize replaces m_strQueueId with the id stored in the file, so the present one is kept
    // for restoring.
    const CString openedAs = m_strQueueId;
    CFile file;
    // Without modeCreate a missing file makes Open fail, and control falls through to the step
    // that creates it.
    if (file.Open(path, CFile::modeReadWrite | CFile::typeBinary)) {
        // Loading appends, so the report must subtract what was queued already: 2 before and 5
        // after means 3 messages kept from the file.
        const int before = GetCount();
        // The empty file that a first run creates holds no queue yet.
        if (file.GetLength() == 0) {
            file.Abort();
            return;
        }
        CString damage;
        // Serialize adds messages one at a time, so an exception halfway leaves those already read
        // in the list.
        try {
            CArchive ar(&file, CArchive::load, 4096);
            Serialize(ar);
            // A queue is written whole every time: bytes after its end are damage.
            if (ar.BytesLeft() > 0) damage = "bytes after its end";
            ar.Close();
        } catch (const CException& e) {
            damage = e.what();
        }
        // The file belongs to the id it was opened by, whatever id it holds.
        m_strQueueId = openedAs;
        // Closes the file before the rename below moves it.
        file.Abort();
        if (!damage.IsEmpty()) {
            // The damaged bytes are kept aside, not overwritten by the next
            // save: a person (or a later reader) may still want them.
            const CString aside = path + ".damaged";
            const std::string shown = core::ToHostPath(path.GetString());
            CString what = CString("save file ") + shown.c_str() + " is damaged (" + damage + "); kept ";
            what.AppendFormat("%d of its messages", GetCount() - before);
            if (core::RenameFile(path.GetString(), aside.GetString()))
                what += CString("; its bytes are kept in ") + core::ToHostPath(aside.GetString()).c_str();
            Report(what);
        }
        return;
    }
    try {
        CFile created;
        if (!created.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary))
            Report(CString("cannot create save file ") + core::ToHostPath(path.GetString()).c_str());
        created.Abort();
    } catch (const CException&) {
        Report(CString("cannot create save file ") + core::ToHostPath(path.GetString()).c_str());
    }
}

void CMessageQueue::Save()
{
    // Anonymous queues and copies (which have no folder) write nothing.
    const CString path = GetSaveFilePath();
    if (path.IsEmpty()) return;
    // The destructor calls Save, and an exception escaping from there would end the program, so a
    // CException ends as a report.
    try {
        // The queue is written whole beside the file, flushed and then given
        // its name, so that a kill during the save leaves the old queue or
        // the new one.
        CMemFile memory;
        CArchive ar(&memory, CArchive::store, 4096);
        Serialize(ar);
        // Closing flushes the archive's 4096-byte buffer into `memory`; before that, GetLength
        // could miss the last bytes.
        ar.Close();
        std::string bytes(size_t(memory.GetLength()), '\0');
        // Storing left the position at the end, where Read would return nothing.
        memory.SeekToBegin();
        if (!bytes.empty()) memory.Read(bytes.data(), UINT(bytes.size()));
        const auto write = [&bytes](std::ostream& out) {
            out.write(bytes.data(), std::streamsize(bytes.size()));
            return bool(out);
        };
        if (core::WriteFileReplacing(path.GetString(), write) != core::ReplaceResult::Written)
            Report(CString("cannot write save file ") + core::ToHostPath(path.GetString()).c_str());
    } catch (const CException& e) {
        Report(CString("cannot write save file ") + core::ToHostPath(path.GetString()).c_str() + " (" + e.what() + ")");
    }
}

void CMessageQueue::AddMessage(CMessage* message)
{
    if (!message) return;
    CSingleLock lock(&m_lock, TRUE);
    // The pointer itself is stored, so the caller must not delete the message or add it to a
    // second queue: it would be deleted twice.
    m_messages.AddTail(message);
}

void CMessageQueue::AddMessageHead(CMessage* message)
{
    if (!message) return;
    CSingleLock lock(&m_lock, TRUE);
    m_messages.AddHead(message);
}

// The lock ends with the call, so the type fits a following GetNextMessage only if no other thread
// changes the head in between. CSubjectQueued::DispatchPass makes both calls under its subject's
// lock.
int CMessageQueue::GetNextMessageType()
{
    CSingleLock lock(&m_lock, TRUE);
    if (m_messages.IsEmpty()) return 0;
    return static_cast<CMessage*>(m_messages.GetHead())->GetMessageType();
}

CMessage* CMessageQueue::GetNextMessage()
{
    CSingleLock lock(&m_lock, TRUE);
    if (m_messages.IsEmpty()) return nullptr;
    return static_cast<CMessage*>(m_messages.RemoveHead());
}

CMessage* CMessageQueue::PeekNextMessage()
{
    CSingleLock lock(&m_lock, TRUE);
    if (m_messages.IsEmpty()) return nullptr;
    // Copied while locked, so another thread cannot take and delete the head during the copy.
    return static_cast<CMessage*>(m_messages.GetHead())->CreateCopy();
}

void CMessageQueue::DropNextMessage()
{
    CSingleLock lock(&m_lock, TRUE);
    if (!m_messages.IsEmpty()) delete m_messages.RemoveHead();
}

// Returns the first match from the head. The caller must hold the lock for as long as it uses the
// position, since a removal by another thread would invalidate it.
POSITION CMessageQueue::FindFromAndType(const CString& sender, int type) const
{
    for (POSITION pos = m_messages.GetHeadPosition(); pos;) {
        POSITION at = pos;
        auto* m = static_cast<CMessage*>(m_messages.GetNext(pos));
        if (m->GetMessageType() != type) continue;
        // The class is checked, not only the type: a byte form may name a type
        // that a factory-made object of another class then reports.
        if (type == 8 && m->IsKindOf(RUNTIME_CLASS(CMessagePeerReqXFer))) {
            if (static_cast<CMessagePeerReqXFer*>(m)->GetFriendFrom() == sender) return at;
        } else if (type == 31 && m->IsKindOf(RUNTIME_CLASS(CMessageTqNetInPager))) {
            if (static_cast<CMessageTqNetInPager*>(m)->GetFriend() == sender) return at;
        }
    }
    return nullptr;
}

CMessage* CMessageQueue::GetNextMessageFromAndType(CString sender, int type)
{
    CSingleLock lock(&m_lock, TRUE);
    POSITION at = FindFromAndType(sender, type);
    if (!at) return nullptr;
    // Fetched first because RemoveAt frees the list node, though not the message it points to.
    auto* m = static_cast<CMessage*>(m_messages.GetAt(at));
    m_messages.RemoveAt(at);
    return m;
}

CMessage* CMessageQueue::PeekNextMessageFromAndType(CString sender, int type)
{
    CSingleLock lock(&m_lock, TRUE);
    POSITION at = FindFromAndType(sender, type);
    return at ? static_cast<CMessage*>(m_messages.GetAt(at))->CreateCopy() : nullptr;
}

// The match may stand anywhere in the queue, not just at the head.
bool CMessageQueue::IsNextMessageFromAndType(CString sender, int type)
{
    CSingleLock lock(&m_lock, TRUE);
    return FindFromAndType(sender, type) != nullptr;
}

void CMessageQueue::RemoveMessagesOfType(int type)
{
    CSingleLock lock(&m_lock, TRUE);
    for (POSITION pos = m_messages.GetHeadPosition(); pos;) {
        // GetNext moves `pos` on before the node at `at` is removed, so the walk never continues
        // from a freed node.
        POSITION at = pos;
        auto* m = static_cast<CMessage*>(m_messages.GetNext(pos));
        if (m->GetMessageType() == type) {
            m_messages.RemoveAt(at);
            delete m;
        }
    }
}

void CMessageQueue::SortMessagesByTime()
{
    CSingleLock lock(&m_lock, TRUE);
    const INT_PTR n = m_messages.GetCount();
    // Bubble sort that swaps the pointers and leaves the nodes in place. Time stamps 1, 3, 2
    // become 3, 1, 2 and then 3, 2, 1 in the first pass, which puts the oldest last; each later
    // pass stops one pair earlier. With no or one message the loop does not run.
    for (INT_PTR k = 0; k + 1 < n; ++k) {
        POSITION a = m_messages.GetHeadPosition();
        for (INT_PTR j = 0; j + k + 1 < n; ++j) {
            POSITION b = a;
            m_messages.GetNext(b);
            auto* left = static_cast<CMessage*>(m_messages.GetAt(a));
            auto* right = static_cast<CMessage*>(m_messages.GetAt(b));
            // The strict comparison is what keeps equal time stamps in their order.
            if (left->GetTimestamp() < right->GetTimestamp()) {
                m_messages.SetAt(a, right);
                m_messages.SetAt(b, left);
            }
            a = b;
        }
    }
}

void CMessageQueue::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_strQueueId;
        ar.WriteCount(static_cast<DWORD>(m_messages.GetCount()));
        for (POSITION pos = m_messages.GetHeadPosition(); pos;) ar.WriteObject(m_messages.GetNext(pos));
        return;
    }
    ar >> m_strQueueId;
    // Nothing is allocated from this number, so a count larger than the data ends in an exception
    // from ReadObject.
    const DWORD count = ar.ReadCount();
    // An object reference back to a message read before names the same
    // object; the queue owns each entry once, so a repeat becomes a copy.
    std::unordered_set<const CObject*> seen;
    for (DWORD i = 0; i < count; ++i) {
        // Naming the class makes ReadObject refuse an object that is not a CMessage, which the
        // cast below relies on.
        CObject* object = ar.ReadObject(RUNTIME_CLASS(CMessage));
        if (!object) continue; // a null reference holds no message
        auto* message = static_cast<CMessage*>(object);
        // For the entries A, reference to A, B the list gets A, a copy of A, and B; adding A twice
        // would delete it twice.
        if (!seen.insert(object).second) message = message->CreateCopy();
        m_messages.AddTail(message);
    }
}

void CMessageQueue::SerializeToByteArray(CByteArray& out)
{
    CByteArrayFile::StoreObject(*this, out);
}

void CMessageQueue::SerializeFromByteArray(CByteArray& in)
{
    CByteArrayFile::LoadObject(*this, in);
}

CMessageQueue* CMessageQueue::CreateCopy()
{
    CByteArray bytes;
    // Creates an object of the actual runtime class. The unique_ptr frees it if storing or loading
    // throws, until release hands it to the caller.
    std::unique_ptr<CObject> made(GetRuntimeClass()->CreateObject());
    auto* copy = static_cast<CMessageQueue*>(made.get());
    {
        // Serialize does not lock, so the list is held here while it is stored. Loading needs no
        // lock, as no other thread knows the copy yet.
        CSingleLock lock(&m_lock, TRUE);
        SerializeToByteArray(bytes);
    }
    copy->SerializeFromByteArray(bytes);
    made.release();
    return copy;
}
