// The simulation manager's posts that only the server sends: to group 1 with
// relation 0, 1 or (any other value) 2; the poster's reference is dropped.
#pragma once

#include <cstdint>

class HvGameMessage;

void SendFromServer(HvGameMessage* message, uint8_t relation);

// Request 69 (class id, object id, owner, the initialisation message), posted
// by the server to relation 1; takes over init.
void RequestObject(uint16_t classId, int32_t id, uint8_t owner, HvGameMessage* init);
