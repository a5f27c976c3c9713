// The client's sound events. Sounds are started without waiting and play to
// their end, so at exit there is nothing to stop: StopPlayingSoundEvent is
// the place the program calls for it, and does nothing.
#pragma once

void StopPlayingSoundEvent();
