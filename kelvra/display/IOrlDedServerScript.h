// IOrlDedServerScript: the dedicated-server script document as the game
// display keeps it for the multiplayer screens (display operations 72 to 79).
// The document itself is the front-end screens' (above the display): the game
// makes one and hands it to the display manager, which owns it from then on
// and destroys it with itself. Without one the script operations do nothing
// and answer false.
//
// The document is a data file: it loads from and saves to a finder index of
// the data-file finder; the display resolves the name in the script folder.
#pragma once

#include <cstdint>

#include "foundation/HvArray.h"

class IOrlDedServerScript {
public:
    virtual ~IOrlDedServerScript() = default;

    virtual bool LoadFromFile(int32_t fileIndex) = 0;
    virtual bool SaveToFile(int32_t fileIndex) = 0;
    // Next-map type 0, repeat count 1, the loaded flag cleared, no entries.
    virtual void Reset() = 0;
    // Sends the script mode (message 308 with the next-map type and the
    // repeat count) and moves the script on to its next mission; false when
    // the script has run out.
    virtual bool Advance(bool apply) = 0;
    // Replaces the script by one made from the current game settings and the
    // data manager's missions of the list, beginning at start.
    virtual void Build(int32_t nextMapType, int32_t repeatCount, const HvArray<uint16_t>& missions,
                       int32_t start) = 0;
    // Build with the current settings' next-map type and repeat count.
    virtual void BuildFromCurrentGame(const HvArray<uint16_t>& missions, int32_t start) = 0;
    // The flag that marks the script as loaded (stored in the file).
    virtual bool IsLoadedScript() const = 0;
    virtual void SetLoadedScript(bool loaded) = 0;
};
