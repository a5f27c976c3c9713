/*
 * Exchanges named messages between processes through one shared block of fixed-size records,
 * guarded by a named lock. An operation loads the whole block into m_list, works on that copy and,
 * if it changes something, writes it all back before unlocking. A type 1 record stands for a
 * process's presence, and the window stored in a record tells others whether its sender still
 * lives. The free functions keep one such object per process and use it to pass '@'-separated
 * texts to a game, find its window or ask for its state; a game can also be woken by its title.
 */
#include "clinkc/SharedMemory.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "clinkc/Spawn.h"
#include "registry/Registry.h"
#include "shell/TitleBeacon.h"
#include "win/Win.h"
#include "win/WindowTree.h"
// The window layer's name for FindWindowA would rename the link's own FindWindow.
#undef FindWindow

namespace clinkc {

namespace {

uint32_t Get32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
void Put32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
// A field of at most size bytes; its last byte is taken as NUL whatever it holds.
std::string Forced(const uint8_t* p, size_t size)
{
    const void* end = std::memchr(p, 0, size - 1);
    return std::string(reinterpret_cast<const char*>(p), end ? static_cast<const uint8_t*>(end) - p : size - 1);
}
// Cuts to size - 1 bytes and zeroes the rest, so the field ends with a NUL and keeps nothing of an
// earlier record.
void PutText(uint8_t* p, size_t size, const std::string& s)
{
    const size_t n = std::min(s.size(), size - 1);
    std::memcpy(p, s.data(), n);
    std::memset(p + n, 0, size - n);
}

std::unique_ptr<CSharedMemory>& Global()
{
    static std::unique_ptr<CSharedMemory> object;
    return object;
}

} // namespace

bool ParseBlock(const uint8_t* block, size_t size, std::vector<tdSMMessage>& records)
{
    records.clear();
    if (size < kBlockSize) return false;
    // Signed: FF FF reads as -1 and is refused like a count over the limit.
    const int16_t n = static_cast<int16_t>(block[0] | (block[1] << 8));
    if (n < 0 || n > kMaxRecords) return false;
    for (int i = 0; i < n; ++i) {
        const uint32_t offset = Get32(block + 4 + 4 * i);
        // Added in 64 bits: an offset of 0xFFFFFFF0 would wrap around in 32 and pass.
        if (uint64_t(offset) + kRecordSize > kBlockSize) {
            records.clear();
            return false;
        }
        const uint8_t* r = block + offset;
        tdSMMessage m;
        m.sender = Forced(r, kNameSize);
        m.recipient = Forced(r + 128, kNameSize);
        m.window = Get32(r + 256);
        m.type = r[260];
        m.text = Forced(r + 261, kTextSize);
        records.push_back(std::move(m));
    }
    return true;
}

void WriteBlock(const std::vector<tdSMMessage>& records, uint8_t* block)
{
    const size_t n = std::min<size_t>(records.size(), kMaxRecords);
    block[0] = uint8_t(n);
    block[1] = uint8_t(n >> 8);
    block[2] = block[3] = 0;
    // Four bytes of head, n offsets and a zero word that closes the table: with n = 2 the offsets
    // lie at 4 and 8, the zero at 12 and the first record at 16.
    const size_t first = 8 + 4 * n;
    for (size_t i = 0; i < n; ++i) {
        const size_t offset = first + i * kRecordSize;
        Put32(block + 4 + 4 * i, static_cast<uint32_t>(offset));
        uint8_t* r = block + offset;
        const tdSMMessage& m = records[i];
        PutText(r, kNameSize, m.sender);
        PutText(r + 128, kNameSize, m.recipient);
        Put32(r + 256, m.window);
        r[260] = m.type;
        PutText(r + 261, kTextSize, m.text);
        r[1285] = r[1286] = r[1287] = 0;
    }
    Put32(block + 4 + 4 * n, 0);
}

bool CSharedMemory::OpenLock(NamedLock& lock) { return lock.Open(ScopedName("TessaryShareMemMutex")); }

// The name is cut as the stored field would cut it, or a long m_name would not equal the sender
// read back. A type 1 record already under this name leaves the object closed, which callers learn
// from IsOpen.
CSharedMemory::CSharedMemory(const std::string& name, uint32_t window)
    : m_name(name.substr(0, kNameSize - 1)), m_window(window)
{
    if (!OpenBlock()) return;
    m_open = true;
    if (!Load()) {
        m_open = false;
        return;
    }
    bool taken = false;
    for (const tdSMMessage& m : m_list) taken = taken || (m.type == 1 && m.sender == m_name);
    Finish(false);
    if (taken) {
        // With m_open false the destructor does nothing; otherwise it would remove the type 1
        // record that belongs to the name's present holder.
        m_open = false;
        m_block.Close();
        m_lock.Close();
    }
}

CSharedMemory::~CSharedMemory()
{
    if (!m_open) return;
    std::string scratch;
    Read(1, m_name, scratch, kTextSize, true);
}

bool CSharedMemory::OpenBlock()
{
    if (!OpenLock(m_lock)) return false;
    if (m_lock.Lock(kLockWaitMs) == NamedLock::Result::Failed) return false;
    bool created = false;
    const bool ok = m_block.Open(ScopedName("TessaryShareMemBlock"), kBlockSize, &created);
    // Formatted while the lock is held, so another process can't load a new block before its count
    // is written.
    if (ok && created) WriteBlock({}, m_block.Data());
    m_lock.Unlock();
    return ok;
}

bool CSharedMemory::LockBlock()
{
    // A holder that died mid-store may have left half a block: the load that
    // follows checks it whole either way.
    m_locked = m_lock.Lock(kLockWaitMs) != NamedLock::Result::Failed;
    return m_locked;
}

// On true the lock stays held and the caller must end with Finish on every path; on false it is
// not held. A block that does not parse gives an empty list, which the next store writes over it.
bool CSharedMemory::Load()
{
    m_list.clear();
    if (!m_open || !LockBlock()) return false;
    ParseBlock(m_block.Data(), m_block.Size(), m_list);
    return true;
}

bool CSharedMemory::Store()
{
    if (!m_locked) return false;
    WriteBlock(m_list, m_block.Data());
    return true;
}

bool CSharedMemory::Finish(bool store)
{
    const bool ok = !store || Store();
    if (m_locked) m_lock.Unlock();
    m_locked = false;
    return ok;
}

bool CSharedMemory::Records(std::vector<tdSMMessage>& out)
{
    if (!Load()) return false;
    out = m_list;
    return Finish(false);
}

// Keeps one record per sender, type and recipient: an unread one is replaced by the new, which
// goes to the end. When the list is full, the block stays as it was.
bool CSharedMemory::Post(uint8_t type, const std::string& recipient, const std::string& text)
{
    if (text.size() >= kTextSize || recipient.size() >= kNameSize) return false;
    if (!Load()) return false;
    std::erase_if(m_list, [&](const tdSMMessage& m) {
        return m.sender == m_name && m.type == type && m.recipient == recipient;
    });
    if (m_list.size() >= static_cast<size_t>(kMaxRecords)) {
        Finish(false);
        return false;
    }
    m_list.push_back({m_name, recipient, m_window, type, text});
    return Finish(true);
}

// Takes the first match; an empty recipient lets anyone read it. bufferSize counts the NUL, so a
// 10-byte text needs 11, and a text that does not fit stays in the block and gives false.
bool CSharedMemory::Read(uint8_t type, const std::string& sender, std::string& text, size_t bufferSize, bool remove)
{
    if (!Load()) return false;
    for (auto it = m_list.begin(); it != m_list.end(); ++it) {
        if (it->sender != sender || it->type != type || !(it->recipient.empty() || it->recipient == m_name))
            continue;
        if (it->text.size() + 1 > bufferSize) break;
        text = it->text;
        if (!remove) return Finish(false);
        m_list.erase(it);
        return Finish(true);
    }
    Finish(false);
    return false;
}

// Judges by the first record under the name. If its window is no longer live, all records of that
// sender are removed, unread messages included. 0 also stands for an unknown name or a failed
// load.
uint32_t CSharedMemory::FindWindow(const std::string& name)
{
    if (!Load()) return 0;
    for (const tdSMMessage& m : m_list)
        if (m.sender == name) {
            if (TokenLive(m.window)) {
                const uint32_t w = m.window;
                Finish(false);
                return w;
            }
            break;
        }
    std::erase_if(m_list, [&](const tdSMMessage& m) { return m.sender == name; });
    Finish(true);
    return 0;
}

// Gives the first foreign sender in the block, live or not; a caller that needs a running peer
// checks the name with FindWindow.
bool CSharedMemory::GetPeerName(std::string& out)
{
    if (!Load()) return false;
    for (const tdSMMessage& m : m_list)
        if (m.sender != m_name) {
            out = m.sender;
            return Finish(false);
        }
    Finish(false);
    return false;
}

// User u, config c, address h, port 5000 and no alternate give u@0@5000@h@5000@c. An '@' inside
// user, alternate or address would shift the fields that Field counts. A text too long is still
// left in out, with false returned.
bool HostInfoText(const std::string& user, const std::string& config, const std::string& address, int port,
                  const std::string& alternate, std::string& out)
{
    for (const std::string* s : {&user, &address, &alternate})
        if (s->find('@') != std::string::npos) return false;
    const std::string alt = alternate.empty() ? "0" : alternate;
    out = user + "@" + alt + "@" + std::to_string(port) + "@" + address + "@" + std::to_string(port) + "@" + config;
    return out.size() < kTextSize;
}

bool JoinInfoText(int32_t groupId, const std::string& address, int port, const std::string& game,
                  const std::string& session, std::string& out)
{
    for (const std::string* s : {&address, &game, &session})
        if (s->find('@') != std::string::npos) return false;
    out = std::to_string(groupId) + "@" + address + "@" + std::to_string(port) + "@" + game + "@" + session;
    return out.size() < kTextSize;
}

std::string Field(const std::string& text, int index)
{
    size_t start = 0;
    for (int i = 0; i < index; ++i) {
        const size_t at = text.find('@', start);
        if (at == std::string::npos) return {};
        start = at + 1;
    }
    // For the last field find returns npos, and the count is then larger than what is left, so
    // substr takes the rest. Index 2 of a@b@c gives c, index 3 an empty string.
    return text.substr(start, text.find('@', start) - start);
}

CSharedMemory* ClientLinkObject() { return Global().get(); }

bool ClientLinkRegister(uint32_t window, const std::string& name)
{
    if (Global()) return false;
    auto object = std::make_unique<CSharedMemory>(name, window);
    if (!object->IsOpen()) return false;
    // The constructor only checks that the name is free; this record claims it. The object becomes
    // the global one after that, so a failed post leaves the process unregistered.
    if (!object->Post(1, "", "")) return false;
    Global() = std::move(object);
    return true;
}

bool ClientLinkUnregister()
{
    if (!Global()) return false;
    Global().reset();
    return true;
}

bool ClientLinkGetPeerName(std::string& out) { return Global() && Global()->GetPeerName(out); }

bool ClientLinkFindGameWindow(const std::string& name, uint32_t& window)
{
    window = Global() ? Global()->FindWindow(name) : 0;
    return window != 0;
}

bool ClientLinkActivateGame(const std::string& game)
{
    CSharedMemory* link = Global().get();
    if (!link) return false;
    std::string scratch;
    // A state left unread from before is thrown away, so that ClientLinkQueryGameState does not
    // take it for a new one.
    link->Read(3, game, scratch, kTextSize, true);
    std::string peer;
    if (link->GetPeerName(peer)) {
        if (peer == game) return true;
        // Another live peer is handed to CloseParty first. The wanted game then counts as active
        // if its window lives, and is woken by its title if not.
        if (const uint32_t other = link->FindWindow(peer)) CloseParty(other, peer);
    }
    if (link->FindWindow(game)) return true;
    return WakeGameByTitle(game);
}

namespace {
// The title the game's installation names, empty when none.
std::string InstalledTitle(const std::string& game)
{
    // The key names a registry path: a game key of other characters is no game's.
    if (!IsWord(game)) return {};
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, ("SOFTWARE\\Oberane\\Tessary Games\\" + game).c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return {};
    std::string title;
    if (!registry::ReadString(key, "window", title)) title.clear();
    RegCloseKey(key);
    if (title.size() > kWindowTitleSize) title.resize(kWindowTitleSize);
    return title;
}
} // namespace

bool WakeGameByTitle(const std::string& game)
{
    const std::string title = InstalledTitle(game);
    if (title.empty()) return false;
    // A window of this process's own tree, else one that another process of
    // the user offers under that title (shell::TitleBeacon).
    if (HWND window = FindWindowA(nullptr, title.c_str())) {
        // Posted, not sent: true says nothing of whether the game has acted on it.
        PostMessageA(window, kWakeUpMessage, 0, 0);
        return true;
    }
    return shell::TitleBeacon::Send(title, "wake");
}

bool ShowGameByTitle(const std::string& game, int command)
{
    const std::string title = InstalledTitle(game);
    if (title.empty()) return false;
    if (HWND window = FindWindowA(nullptr, title.c_str())) return ShowWindowAsync(window, command) != FALSE;
    return shell::TitleBeacon::Send(title, "show " + std::to_string(command));
}

bool ClientLinkSendHostInfo(const std::string& user, const std::string& game, const std::string& config,
                            const std::string& address, int port, const std::string& alternate)
{
    std::string text;
    if (!Global() || !HostInfoText(user, config, address, port, alternate, text)) return false;
    // Addressed to the game by name; if the lobby sends again before the game has read it, the
    // newer text takes its place.
    return Global()->Post(2, game, text);
}

bool ClientLinkSendJoinInfo(int32_t groupId, const std::string& address, int port, const std::string& game,
                            const std::string& session)
{
    std::string text;
    if (!Global() || !JoinInfoText(groupId, address, port, game, session, text)) return false;
    return Global()->Post(6, game, text);
}

// False means no link or no new state. True with an empty out means the peer is gone, or its text
// had fewer than three fields. A state is removed as it is read and so reported once: from a@b@5
// the answer is 5.
bool ClientLinkQueryGameState(std::string& out)
{
    out.clear();
    CSharedMemory* link = Global().get();
    if (!link) return false;
    std::string peer;
    if (!link->GetPeerName(peer) || !link->FindWindow(peer)) return true; // the game is gone
    std::string text;
    if (!link->Read(3, peer, text, kTextSize, true)) return false;
    out = Field(text, 2);
    return true;
}

} // namespace clinkc
