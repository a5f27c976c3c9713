// The client-link pipe: the byte transport of the newer game link between
// the lobby (server) and one game (client).
//
// A Unix-domain socket in the user's runtime folder, mode 0600, stands for
// the two anonymous pipes; every connection is checked with SO_PEERCRED and
// only a process of the user is heard. The 20-byte handshake record (state,
// process ids; the handle fields stay 0) lives in a 40-byte 0600 object
// "TqPIPE" under the lock "TqPipeProtection": a client that finds its state
// other than 0 is refused, so one client at a time holds, and the server
// closes any further connection at once.
//
// On the wire each message is a 4-byte little-endian length and that many
// bytes. The header is read whole; a length of 0 or over 64 KB ends the
// connection. Every wait is bounded and wakes on close, so close never hangs.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "clinkc/LinkObjects.h"
#include "sync/OwnThread.h"

namespace clinkc {

inline constexpr uint32_t kMaxPipeMessage = 64 * 1024;

// What the pipe hands its bytes to and takes them from (the queued pipe).
class PipeOwner {
public:
    virtual ~PipeOwner() = default;
    virtual void Deliver(const uint8_t* bytes, uint32_t size) = 0;
    // The next message's bytes; false when none comes within ms.
    virtual bool TakeNext(std::vector<uint8_t>& bytes, int ms) = 0;
};

struct PipeRecord {
    uint32_t state = 0; // 0 server waiting, 2 client published, 3 connected
    uint32_t serverHandle = 0, serverPid = 0, clientHandle = 0, clientPid = 0;
};

class TqNamedPipe {
public:
    enum State { kIdle = 0, kDisconnecting = 1, kConnected = 3, kShuttingDown = 4 };

    explicit TqNamedPipe(bool server);
    virtual ~TqNamedPipe();
    TqNamedPipe(const TqNamedPipe&) = delete;
    TqNamedPipe& operator=(const TqNamedPipe&) = delete;

    void SetOwner(PipeOwner* owner) { m_owner = owner; }
    // Server: the socket, the record and both threads; client: nothing.
    bool Open();
    void Close();
    // Server: true when connected; client: connects (one try, bounded).
    bool ConnectOrConnected();
    bool Disconnect();
    bool Active() const { return m_state.load() != kIdle; }
    bool Connected() const { return m_state.load() == kConnected; }
    // How many connections ended since the last open (the listener's sign).
    int Ends() const { return m_ends.load(); }
    bool IsServer() const { return m_server; }

    bool ReadRecord(PipeRecord& out);
    static std::string SocketPath();

private:
    bool LockRecord();
    void UnlockRecord();
    bool WriteRecord(const PipeRecord& r);
    bool OpenShared();
    void StartThreads();
    void StopThreads();
    void ReaderLoop();
    void WriterLoop();
    bool AcceptOne();
    void RefuseExtra();
    // Reads n bytes or fails (end, error, close or a stalled peer).
    bool ReadFull(uint8_t* to, size_t n, bool first);
    bool WriteFull(const uint8_t* from, size_t n);
    void EndConnection();

    const bool m_server;
    PipeOwner* m_owner = nullptr;
    std::atomic<int> m_state{kIdle};
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_ends{0};
    int m_listen = -1, m_conn = -1, m_wake = -1;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_writerBusy = false;
    SharedObject m_record;
    NamedLock m_lock;
    OwnThread m_reader, m_writer;
};

} // namespace clinkc
