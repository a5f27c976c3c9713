// OrlGameDirectories: the game's folder table, the engine's folders plus six
// data folders of the game, each the root followed by a fixed suffix:
// "\data\equip", "\data\temp", "\data\kits", "\data\save\script",
// "\data\shell" and "\data\outfits". The state manager makes it at start-up
// and sets its root from the working folder.
#pragma once

#include "framework/HvGameDirectories.h"

class OrlGameDirectories : public HvGameDirectories {
public:
    void SetRoot(const HvString& path) override;

    const HvString& GetEquipFolder() const { return equipFolder_; }
    const HvString& GetTempFolder() const { return tempFolder_; }
    const HvString& GetKitsFolder() const { return kitsFolder_; }
    const HvString& GetScriptSaveFolder() const { return scriptSaveFolder_; }
    const HvString& GetShellFolder() const { return shellFolder_; }
    const HvString& GetOutfitsFolder() const { return outfitsFolder_; }

private:
    HvString equipFolder_;
    HvString tempFolder_;
    HvString kitsFolder_;
    HvString scriptSaveFolder_;
    HvString shellFolder_;
    HvString outfitsFolder_;
};
