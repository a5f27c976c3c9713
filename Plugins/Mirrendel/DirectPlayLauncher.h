// The DirectPlay lobby as the DirectPlay room window uses it: one prepared
// connection record per lobby group, which the session's master sends to the
// members as the session's group data and every member stores under the same
// group id; at the start each side runs the registered application with it,
// the one who prepared it creating the DirectPlay session, the others joining.
//
// The record (416 bytes) is a peer format, all numbers little-endian:
//   0  80  session description: size 80, flags 0, instance GUID, application
//          GUID, maximum players, current players, then pointer fields and
//          reserved words, zero on the wire
//   80 40  lobby connection: size 40, flags 0, two pointer fields, the service
//          provider's GUID, the address pointer, the address size
//   120 4  the compound address's size (at most 256)
//   124 256 the compound address (platform/dplay's byte form)
//   380 33 the short name of the player who prepared it, NUL-terminated
//   413 3  zero
// Pointer fields are zero on the wire and filled here at the run.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "dplay/DPlayLobby.h"

namespace mirrendel {

inline constexpr DWORD kDirectPlayRecordSize = 416;

class DirectPlayLauncher {
public:
    enum Result {
        kOk = 0,
        kNoLobby = 1,
        kAddressFailed = 2,
        kNoPlayerName = 4,
        kAddressTooLarge = 5,
        kBufferTooSmall = 6,
        kNoRecord = 7,
        kBadRecord = 8,
        kRunFailed = 9,
        kNoEvent = 10,
        kReceiveFailed = 12,
    };
    // Makes the lobby object; the default asks platform/dplay for it.
    using LobbyMaker = std::function<IDirectPlayLobby3A*()>;

    explicit DirectPlayLauncher(LobbyMaker maker = {});
    ~DirectPlayLauncher();
    DirectPlayLauncher(const DirectPlayLauncher&) = delete;
    DirectPlayLauncher& operator=(const DirectPlayLauncher&) = delete;

    // 0 on success (no caller reads a 1 there).
    int SetPlayerName(const std::string& shortName, const std::string& longName = {});
    int PrepareRecord(int32_t groupId, const GUID* application, DWORD maxPlayers, DWORD currentPlayers,
                      const std::string& sessionName, const std::string& hostAddress);
    // Without a buffer *size becomes 416.
    int GetRecord(int32_t groupId, uint8_t* buffer, DWORD* size) const;
    // A peer's bytes: 416 of them, the address size at most 256 with its
    // elements within it, the short name NUL-terminated; else 8.
    int StoreRecord(int32_t groupId, const std::string& sessionName, const uint8_t* bytes, DWORD size,
                    GUID* application);
    int RemoveRecord(int32_t groupId);
    // A joiner waits for the creator first (SetJoinWaitMs; 1 s unless set).
    int Run(int32_t groupId, HANDLE receiveEvent, DWORD* appId);
    int ReceiveLobbyMessage(DWORD appId, DWORD* messageFlags, void* buffer, DWORD* size);
    void SetJoinWaitMs(int ms) { joinWaitMs_ = ms; }
    // True when running the group's record would join (another prepared it).
    bool Joins(int32_t groupId) const;

private:
    struct Record {
        std::array<uint8_t, kDirectPlayRecordSize> bytes{};
        std::string sessionName; // the session-name pointer's text, as long as the record lives
    };

    IDirectPlayLobby3A* lobby_ = nullptr;
    std::string shortName_, longName_;
    std::map<int32_t, Record> records_;
    int joinWaitMs_ = 1000;
};

} // namespace mirrendel
