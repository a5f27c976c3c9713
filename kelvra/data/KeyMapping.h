// KeyMapping: the player's key bindings: one or two key codes per input action,
// with the name tables that store them as readable XML (root "KeyMapping",
// "ActionKeys" elements of "bind" elements with the attributes "action",
// "key1" and "key2").
//
// Rules:
// - The four name tables (action ids <-> names, key codes <-> names) are filled
//   once by BuildNameTables from the 69 actions, the input device's names of
//   the keyboard keys (63 to 189) and the fixed mouse names; the first insert of
//   a name wins. Reset and loading leave them alone.
// - Loading resets first, so a loaded file replaces every binding; a "bind"
//   without a known action adds nothing, an unknown key name reads -1; each
//   load names the dropped actions and unknown keys in one log line apiece. A
//   file that cannot be read, or holds more than kMaxFileBytes or kMaxBindings,
//   leaves no bindings (the caller decides what then).
// - FindBinding answers the first binding of the action in array order.
// - Saving leaves out bindings whose action has no name and writes an empty
//   value for a key that is -1 or has no name.
#pragma once

#include <cstdint>

#include "foundation/HvArray.h"
#include "foundation/HvMap.h"
#include "foundation/HvString.h"
#include "data/HvDataFile.h"

class HvInputImpl;

class KeyMapping : public HvDataFile {
public:
    struct KeyBinding {
        int32_t action = -1;
        int32_t key1 = -1;
        int32_t key2 = -1;
    };
    struct ActionName {
        const char* name;
        int32_t id;
    };
    static constexpr int32_t kActionCount = 69;
    static const ActionName kActions[kActionCount];
    static constexpr const char* kRootName = "KeyMapping";
    static constexpr const char* kLogPrefix = "KeyMapping: ";
    // A full key map is 69 bindings of about 60 bytes; a file past either
    // bound is refused whole (the input manager then uses its defaults), so a
    // damaged or hostile file cannot stall the game's start.
    static constexpr int32_t kMaxBindings = 1024;
    static constexpr uint64_t kMaxFileBytes = 256 * 1024;

    // The device whose key names fill the tables and whose Bind ApplyBinding
    // calls; the program's device layer when null.
    explicit KeyMapping(HvInputImpl* device = nullptr);
    KeyMapping(const KeyMapping& other);
    KeyMapping& operator=(const KeyMapping& other);
    ~KeyMapping() override;

    void BuildNameTables();
    void Reset() override;
    bool LoadFromFile(int32_t fileIndex) override;
    bool SaveToFile(int32_t fileIndex) override;
    // Loading's reading step on a stream (the document is parsed from it).
    bool LoadFromStream(std::istream& in);
    void SaveToStream(std::ostream& out) const;

    void AddBinding(int32_t key1, int32_t key2, int32_t action);
    bool FindBinding(int32_t action, int32_t& key1, int32_t& key2) const;
    void ApplyBinding(HvInputImpl& device, int32_t action, uint32_t flags, int32_t releaseMessage) const;
    void ApplyBinding(int32_t action, uint32_t flags, int32_t releaseMessage) const;

    int32_t GetBindingCount() const { return bindings_.Count(); }
    const KeyBinding& GetBinding(int32_t i) const { return bindings_[i]; }
    // The keys of binding i (an index outside the table changes nothing).
    void SetBindingKeys(int32_t i, int32_t key1, int32_t key2)
    {
        if (i < 0 || i >= bindings_.Count()) return;
        bindings_[i].key1 = key1;
        bindings_[i].key2 = key2;
    }
    // -1 / null when the table does not hold the name or the id.
    int32_t ActionIdOf(const HvString& name) const;
    int32_t KeyCodeOf(const HvString& name) const;
    const HvString* ActionNameOf(int32_t id) const { return actionNames_.Get(id); }
    const HvString* KeyNameOf(int32_t key) const { return keyNames_.Get(key); }
    int32_t GetKeyNameCount() const { return keyNames_.Count(); }

private:
    // False (logged with shownName) when the document holds too many bindings.
    bool ReadRoot(const class HvXMLTag& root, const HvString& shownName);
    void BuildDocument(class HvXMLDocument& doc) const;
    void CopyFrom(const KeyMapping& other);

    HvInputImpl* device_;
    HvArray<KeyBinding> bindings_{1};
    HvMap<int32_t, HvString> actionNames_;
    HvMap<HvString, int32_t> actionIds_;
    HvMap<int32_t, HvString> keyNames_;
    HvMap<HvString, int32_t> keyCodes_;
};
