// The dedicated-server start a server's first lobby or client-join screen
// runs once: the settings script (the state manager's script file with
// start flag 0x1000, else "current.but") loaded, 305, the script applied,
// then "default.ass" and 317 when the settings hold no mission (else, with 0x1000,
// the script marked as loaded), and 304. Each screen keeps its own
// once-per-program flag.
#pragma once

namespace DedicatedStart {
void Run();
} // namespace DedicatedStart
