// The shared-memory link (link version "1.0"): one 64 KB block of records
// that every party of the user reads and rewrites whole under the block's
// lock. A party registers under a name with a type-1 record that carries its
// process token in the window field; "TqClient" is the lobby.
//
// Any process of the user may write the block, so a load checks it: at most
// 50 records, every offset + 1,288 within the block, names and texts forced
// to end in NUL. A block that fails is taken as empty and rebuilt by the next
// store; a post that would make a 51st record fails.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "clinkc/LinkObjects.h"

namespace clinkc {

inline constexpr size_t kBlockSize = 0x10000;
inline constexpr size_t kRecordSize = 1288;
inline constexpr int kMaxRecords = 50;
inline constexpr size_t kNameSize = 128, kTextSize = 1024;
inline constexpr int kLockWaitMs = 1000;
inline constexpr const char* kLobbyName = "TqClient";

struct tdSMMessage {
    std::string sender, recipient;
    uint32_t window = 0; // the sender's process token
    uint8_t type = 0;
    std::string text;
};

// The records of a block as a load reads them; false when the block is not
// one a party may trust (then records is empty).
bool ParseBlock(const uint8_t* block, size_t size, std::vector<tdSMMessage>& records);
// The block's bytes for the records (at most kMaxRecords).
void WriteBlock(const std::vector<tdSMMessage>& records, uint8_t* block);

class CSharedMemory {
public:
    // Opens the block and stays closed when the name is registered already.
    CSharedMemory(const std::string& name, uint32_t window);
    // Removes its own type-1 record, then closes.
    ~CSharedMemory();
    CSharedMemory(const CSharedMemory&) = delete;
    CSharedMemory& operator=(const CSharedMemory&) = delete;

    bool IsOpen() const { return m_open; }
    const std::string& Name() const { return m_name; }

    bool Post(uint8_t type, const std::string& recipient, const std::string& text);
    // The first record from sender of the type for this party (or everyone).
    bool Read(uint8_t type, const std::string& sender, std::string& text, size_t bufferSize, bool remove);
    // The live token registered under name, 0 when none; a dead party's
    // records are purged.
    uint32_t FindWindow(const std::string& name);
    bool GetPeerName(std::string& out);
    // What a load sees (tests).
    bool Records(std::vector<tdSMMessage>& out);

    // The block's lock (a test holds it from another process).
    static bool OpenLock(NamedLock& lock);

private:
    bool OpenBlock();
    bool Load();
    bool Store();
    // Load done, lock held: the change is stored and the lock released.
    bool Finish(bool store);
    bool LockBlock();

    std::string m_name;
    uint32_t m_window = 0;
    bool m_open = false;
    bool m_locked = false;
    SharedObject m_block;
    NamedLock m_lock;
    std::vector<tdSMMessage> m_list;
};

// Texts of the records: nullopt-like empty result when a field holds '@'
// (it separates fields) or the text would pass 1,023 bytes.
bool HostInfoText(const std::string& user, const std::string& config, const std::string& address, int port,
                  const std::string& alternate, std::string& out);
bool JoinInfoText(int32_t groupId, const std::string& address, int port, const std::string& game,
                  const std::string& session, std::string& out);
// The '@'-separated field (0-based), empty when there are fewer.
std::string Field(const std::string& text, int index);

// The client-link functions over the process-wide CSharedMemory.
bool ClientLinkRegister(uint32_t window, const std::string& name = kLobbyName);
bool ClientLinkUnregister();
bool ClientLinkGetPeerName(std::string& out);
bool ClientLinkFindGameWindow(const std::string& name, uint32_t& window);
bool ClientLinkActivateGame(const std::string& game);
// The last step of the activation: the title under HKEY_LOCAL_MACHINE
// "SOFTWARE\Oberane\Tessary Games\<game>" value "window" (at most 255
// bytes) names an open top-level window, of this process or offered by
// another process of the user (shell::TitleBeacon); it is posted the wake-up
// message (number 0: the lobby never gave it one) and true returned.
inline constexpr unsigned kWakeUpMessage = 0;
inline constexpr size_t kWindowTitleSize = 255;
bool WakeGameByTitle(const std::string& game);
// The same window found by the same title is shown with `command` (SW_...)
// on its own thread: true when the request went to a window.
bool ShowGameByTitle(const std::string& game, int command);
bool ClientLinkSendHostInfo(const std::string& user, const std::string& game, const std::string& config,
                            const std::string& address, int port, const std::string& alternate);
bool ClientLinkSendJoinInfo(int32_t groupId, const std::string& address, int port, const std::string& game,
                            const std::string& session);
bool ClientLinkQueryGameState(std::string& out);
// The process-wide object, null when not registered (the fake game reads through it).
CSharedMemory* ClientLinkObject();

} // namespace clinkc
