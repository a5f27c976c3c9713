// What the stationary gun's two source files share: the debug log, the clock
// and the posts to the server group's relations.
#pragma once

#include <cstdint>
#include <string>

class HvGameMessage;

namespace gun {

// Writes and flushes a line on the debug log, when there is one.
void Log(const std::string& text);
float Now();
float FrameTime();
// This peer holds the server role (the player of group 1).
bool IsServer();
// Posts to relation 0, 1 or 2 of the server group, or (255) to the local
// player only; roleGated posts only where this peer holds the server role,
// flush sends the remote copies at once. The caller's reference is dropped.
void Send(HvGameMessage* message, uint8_t relation, bool roleGated = false, bool flush = false);

} // namespace gun
