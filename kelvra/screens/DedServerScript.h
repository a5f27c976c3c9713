// DedServerScript: the script a dedicated server plays its missions from. An
// ordered tree of entries under a root block: map entries (one mission with
// an optional game type), options entries (a set of game options sent to the
// rules manager when the walk passes them) and nested blocks with their own
// repeat rules. Stored as XML, root element "DedServerScript":
//
//   <DedServerScript NextMapType RepeatCount LoadedScript>
//     <Block RepeatType RepeatCount>   the root block; entries in order:
//       <Block .../>  <Map MapName GameType/>  <Options Password ... />
//
// Rules:
// - An attribute is written only when it differs from its default (an options
//   field only when set; "Password" and "KitRestriction" whenever they hold a
//   text, an empty one included). Numbers are signed decimal text; one-byte
//   fields are written as signed 8-bit numbers and read back by their low 8
//   bits; text that is no number reads as 0. Unknown attributes are ignored.
// - A block child with another name than "Block", "Map" or "Options" is
//   skipped: no entry is made for it, so no slot is left empty.
// - Loading clears the document first; a failed load leaves it cleared with
//   its name set to the file's path. Saving goes through a temporary file that
//   replaces the old one, so a failed save keeps the old file whole; a saved
//   file is made the owner's alone (0600), its passwords being plain text.
// - A block owns its entries. RemoveAt hands the entry back to the caller.
// - Walking (Advance): a block starts its entries in order (RepeatType 0) or
//   at random (1), RepeatCount times in all (-1 without end), and resets its
//   walk state when it runs out. An options entry is applied and passed over
//   in the same call; a map entry asks the rules manager to lock its mission
//   (message 384, the server only). A block with no entry to start, or with
//   options entries only, ends the call without starting one.
//
// Main thread only, like every manager it speaks to.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "data/HvDataFile.h"
#include "display/IOrlDedServerScript.h"
#include "foundation/HvFileName.h"
#include "foundation/HvString.h"

class HvXMLTag;
class DedServerScriptMap;

class DedServerScriptEntry {
public:
    enum Type : int32_t { kMap = 0, kBlock = 1, kOptions = 2 };

    virtual ~DedServerScriptEntry() = default;
    virtual int32_t GetType() const = 0;
    virtual void Read(const HvXMLTag& element) = 0;
    // Adds this entry's element under parent.
    virtual void Write(HvXMLTag& parent) const = 0;
    virtual bool Advance(bool /*apply*/) { return false; }
    virtual const DedServerScriptMap* GetCurrentMap() const { return nullptr; }
    virtual void Apply() const {}
    virtual void SetDefaults() {}
};

class DedServerScriptMap : public DedServerScriptEntry {
public:
    static constexpr int32_t kType = kMap;
    int32_t GetType() const override { return kType; }
    void Read(const HvXMLTag& element) override;
    void Write(HvXMLTag& parent) const override;
    const DedServerScriptMap* GetCurrentMap() const override { return this; }

    HvFileName mapName{""};
    HvFileName gameType{""}; // a game-type name or empty
};

class DedServerScriptOptions : public DedServerScriptEntry {
public:
    static constexpr int32_t kType = kOptions;
    static constexpr uint8_t kUnsetByte = 0xFF;
    static constexpr int32_t kUnset = -1;

    int32_t GetType() const override { return kType; }
    void Read(const HvXMLTag& element) override;
    void Write(HvXMLTag& parent) const override;
    // One rules-manager request per set field, then the password (235) and
    // the active mods (245) always; each posted by the server only.
    void Apply() const override;
    void SetDefaults() override;
    // Every field from the state manager's current game settings; the
    // password is the rules manager's first one when the game requires one.
    void CaptureCurrentSettings();

    // A field is unset while it holds kUnset / kUnsetByte (PlatoonCompany: 0;
    // the texts: none).
    bool hasPassword = false;
    HvString password{""};
    bool hasKitRestriction = false;
    HvString kitRestriction{""};
    uint8_t autoStart = kUnsetByte;
    int32_t timeLimit = kUnset;
    int32_t setupTime = kUnset;
    int32_t afterActionTime = kUnset;
    uint8_t difficulty = kUnsetByte;
    uint8_t maxPlayers = kUnsetByte;
    int32_t respawnMode = kUnset;
    int8_t respawnCount = -1;
    uint8_t randomZones = kUnsetByte;
    uint8_t allowObservers = kUnsetByte;
    uint8_t arcadeMode = kUnsetByte;
    uint8_t aiBackup = kUnsetByte;
    uint8_t randomTeams = kUnsetByte;
    uint8_t lobbyConfig = kUnsetByte;
    uint8_t iff = kUnsetByte;
    uint8_t threatIndicator = kUnsetByte;
    int32_t platoonCompany[4] = {0, 0, 0, 0};
};

class DedServerScriptBlock : public DedServerScriptEntry {
public:
    static constexpr int32_t kType = kBlock;

    int32_t GetType() const override { return kType; }
    void Read(const HvXMLTag& element) override;
    void Write(HvXMLTag& parent) const override;
    bool Advance(bool apply) override;
    const DedServerScriptMap* GetCurrentMap() const override { return current ? current->GetCurrentMap() : nullptr; }

    // Destroys every entry and resets the walk (the fields keep their values).
    void Clear();
    // False without entries, with an invalid nested block, or with options
    // entries only.
    bool IsValid() const;
    // At index 0 to Count (others refused: false, entry destroyed); the later
    // entries shift up.
    bool InsertAt(int32_t index, std::unique_ptr<DedServerScriptEntry> entry);
    // Takes the slot out without destroying the entry; null outside the list.
    std::unique_ptr<DedServerScriptEntry> RemoveAt(int32_t index);
    int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
    DedServerScriptEntry* At(int32_t index) const
    {
        return index >= 0 && index < Count() ? entries_[static_cast<size_t>(index)].get() : nullptr;
    }
    DedServerScriptEntry* Current() const { return current; }

    int32_t repeatCount = 1; // -1: without end
    int32_t repeatType = 0;  // 0 in order, 1 random
    int32_t steps = 0;       // entries started since the block last began
    DedServerScriptEntry* current = nullptr;
    int32_t index = -1;

private:
    void ReadChildren(const HvXMLTag& element);
    void WriteFields(HvXMLTag& element) const;
    bool Walk(bool apply, int32_t optionsLeft);

    std::vector<std::unique_ptr<DedServerScriptEntry>> entries_;

    friend class DedServerScript;
};

class DedServerScript : public HvDataFile, public IOrlDedServerScript {
public:
    static constexpr uint16_t kMsgScriptMode = 308, kMsgMissionLock = 384;
    static constexpr const char* kRootName = "DedServerScript";

    DedServerScript();
    ~DedServerScript() override;

    bool LoadFromFile(int32_t fileIndex) override;
    bool SaveToFile(int32_t fileIndex) override;
    void Reset() override;
    bool Advance(bool apply) override;
    void Build(int32_t nextMapType, int32_t repeatCount, const HvArray<uint16_t>& missions, int32_t start) override;
    void BuildFromCurrentGame(const HvArray<uint16_t>& missions, int32_t start) override;
    bool IsLoadedScript() const override { return loadedScript; }
    void SetLoadedScript(bool loaded) override { loadedScript = loaded; }
    // The root block's IsValid.
    bool IsValid() const { return root.IsValid(); }
    bool IsEmpty() const { return root.Count() == 0; }

    DedServerScriptBlock root;
    // Kept apart from the file: neither read nor written.
    DedServerScriptOptions options;
    int32_t nextMapType = 0; // 0 list order, 1 random order, 2 one mission again and again
    int32_t repeatCount = 1;
    bool loadedScript = false;
};
