// CMessageQueue: an ordered, lockable queue of message objects that it owns.
//
// The subject keeps one anonymous queue per observer; the friends plug-in keeps
// named queues of pages and peer messages per contact, whose save file
// "<profile root>Core\q\<file name>.q" outlives the program: the id
// constructor (or LoadQueue) reads it, the destructor rewrites it with what is
// still queued. The file name is the queue id with every character that could
// leave the queue folder escaped as %XX (separators, ':', wildcards, control
// characters, '%' itself, and the first letter of a reserved device name), so
// an ordinary alias is its own file name and no id reaches another folder.
//
// Ownership: a message added belongs to the queue until a Get operation hands
// it to the caller; Drop and Remove delete; Peek hands out copies the caller
// owns. The lock (a thread may take it again) guards the list for every
// operation except IsEmpty, GetCount, Serialize and the load and save steps.
// A damaged save file (or one with bytes after the queue's end) keeps the
// messages read before the damage; the debug output names it by its path on
// disk and its bytes are moved to "<file>.damaged", so the next save does not
// overwrite them. Nothing reads past the end of the file.
#pragma once

#include "Ossary/CMessage.h"
#include "mfc/CMutex.h"

class CMessageQueue : public CObject {
    DECLARE_SERIAL(CMessageQueue)
public:
    CMessageQueue();
    // Sets the id, works out the folder and loads the save file at once.
    explicit CMessageQueue(const CString& queueId);
    // Takes the source's id (not its folder) and a copy of each of its messages.
    CMessageQueue(const CMessageQueue& other);
    CMessageQueue& operator=(const CMessageQueue&) = delete;
    ~CMessageQueue() override;

    void SetQueueId(const CString& queueId);
    const CString& GetQueueId() const { return m_strQueueId; }
    // Works out the folder and appends the save file's messages (a second call
    // appends them again).
    void LoadQueue();
    // The save file: folder + file name of the id + ".q"; empty without a folder or id.
    CString GetSaveFilePath() const;

    void AddMessage(CMessage* message); // null is ignored
    void AddMessageHead(CMessage* message);
    int GetNextMessageType();            // 0 when empty
    CMessage* GetNextMessage();          // null when empty; the caller owns it
    CMessage* PeekNextMessage();         // a copy of the head, or null
    void DropNextMessage();
    // Sender lookups match only type 8 (a file-transfer request, by its
    // sender) and type 31 (a page, by its friend); any other type never matches.
    CMessage* GetNextMessageFromAndType(CString sender, int type);
    CMessage* PeekNextMessageFromAndType(CString sender, int type);
    bool IsNextMessageFromAndType(CString sender, int type);
    void RemoveMessagesOfType(int type);
    void SortMessagesByTime(); // newest first; equal time stamps keep their order
    int IsEmpty() const { return m_messages.IsEmpty() ? 1 : 0; }
    int GetCount() const { return static_cast<int>(m_messages.GetCount()); }

    void Serialize(CArchive& ar) override;
    void SerializeToByteArray(CByteArray& out);
    void SerializeFromByteArray(CByteArray& in);
    // A new queue with the source's id, no folder and a copy of every message.
    CMessageQueue* CreateCopy();

    // The file name (without ".q") that a queue id is saved under.
    static CString FileNameOfId(const CString& queueId);

private:
    POSITION FindFromAndType(const CString& sender, int type) const;
    void WorkOutFolder();
    void Save();
    void DeleteAll();

    CMutex m_lock;
    CString m_strFolder;
    CString m_strQueueId;
    CObList m_messages{10};
};
