/*
 * Turns stored action and key names into numeric bindings, hands those bindings to an input
 * device, and writes them back out as names. BuildNameTables has to run before a load or a save,
 * because both translate through the four maps: with empty maps a load drops its bindings as
 * unknown and a save skips them. Both load paths reset, obtain an XML root and pass it to
 * ReadRoot; both save paths build the same document in BuildDocument. ApplyBinding then looks an
 * action up in the binding table and calls Bind on the device for the keys it finds.
 */
#include "data/KeyMapping.h"

#include "data/HvXMLDataFile.h"
#include "foundation/HvLog.h"
#include "foundation/HvXMLDocument.h"
#include "foundation/HvXMLTag.h"
#include "framework/HvInputImpl.h"

#include <istream>
#include <ostream>
#include <vector>

// The names are the stored form, so renaming one makes bindings saved under the old name load as
// unknown. The order carries no meaning for lookups, which go through the maps. The array size is
// fixed by kActionCount: a missing entry would leave a null name for BuildNameTables to convert.
const KeyMapping::ActionName KeyMapping::kActions[kActionCount] = {
    {"use_item", 11}, {"run", 12}, {"change_magazine", 205}, {"forward", 1}, {"backward", 2},
    {"sidestep_left", 3}, {"sidestep_right", 4}, {"toggle_stance", 20}, {"peek_left", 14}, {"peek_right", 15},
    {"select_0", 198}, {"select_1", 199}, {"select_2", 200}, {"select_3", 201}, {"select_4", 202},
    {"select_next_item", 203}, {"toggle_night_vision", 211}, {"weapon_zoom_in", 206}, {"weapon_zoom_out", 207},
    {"analog_zoom_in", 208}, {"analog_zoom_out", 215}, {"perform_action", 18}, {"shuffle", 13},
    {"next_selective", 204}, {"map_zoom_in", 470}, {"map_zoom_out", 471}, {"chat", 169}, {"team_chat", 195},
    {"toggle_console", 174}, {"toggle_debug", 476}, {"toggle_camera", 104}, {"quick_save", 61},
    {"quick_load", 62}, {"toggle_minimap", 509}, {"toggle_soldier_panel", 474}, {"toggle_weapon_panel", 475},
    {"toggle_action_interface", 112}, {"leaderboard", 506}, {"command_mode", 467}, {"map_fullscreen", 468},
    {"screenshot", 111}, {"escape", 466}, {"chat_msg_00", 479}, {"chat_msg_01", 480}, {"chat_msg_02", 481},
    {"chat_msg_03", 482}, {"chat_msg_04", 483}, {"chat_msg_05", 484}, {"chat_msg_06", 485}, {"chat_msg_07", 486},
    {"chat_msg_08", 487}, {"chat_msg_09", 488}, {"follow_team_alpha", 227}, {"follow_team_bravo", 228},
    {"follow_team_charlie", 229}, {"all_teams_hold", 221}, {"all_teams_advance", 222},
    {"all_teams_advance_at_all_costs", 223}, {"all_teams_recon", 224}, {"all_teams_engage", 225},
    {"all_teams_suppress", 226}, {"toggle_movement_ROE", 510}, {"toggle_combat_ROE", 511},
    {"toggle_formation", 512}, {"toggle_ambient", 108}, {"obstacle_map", 469}, {"follow_next_team_member", 27},
    {"follow_last_team_member", 28}, {"toggle_renderer_fill_mode", 107},
};

KeyMapping::KeyMapping(HvInputImpl* device) : device_(device ? device : HvInputImpl::GetInstance()) {}

// The base is default-constructed, so its version and name arrive only through CopyFrom.
KeyMapping::KeyMapping(const KeyMapping& other) : HvDataFile(), device_(other.device_)
{
    CopyFrom(other);
}

// The target keeps its own device while taking over the other object's key names. The self test
// matters because CopyFrom clears the target's maps before reading the source's.
KeyMapping& KeyMapping::operator=(const KeyMapping& other)
{
    if (this != &other) CopyFrom(other);
    return *this;
}

KeyMapping::~KeyMapping() = default;

// When the binding table cannot be sized it becomes empty, and the loop below then copies nothing;
// the name tables are still copied.
void KeyMapping::CopyFrom(const KeyMapping& other)
{
    version = other.version;
    name = other.name;
    // Sized once: appending one by one would copy the table at every step.
    if (!bindings_.SetSizeNoCopy(other.bindings_.Count())) bindings_.SetSize(0);
    for (int32_t i = 0; i < bindings_.Count(); ++i) bindings_[i] = other.bindings_[i];
    // Cleared first because an insert does not replace an existing key: old entries would
    // otherwise survive and win over the copied ones.
    actionNames_.Clear();
    actionIds_.Clear();
    keyNames_.Clear();
    keyCodes_.Clear();
    for (auto* n = other.actionNames_.Begin(); n; n = other.actionNames_.Next(n))
        actionNames_.Insert(n->pair.key, n->pair.value);
    for (auto* n = other.actionIds_.Begin(); n; n = other.actionIds_.Next(n))
        actionIds_.Insert(n->pair.key, n->pair.value);
    // Both directions are copied instead of deriving one from the other, since they need not
    // mirror each other: two codes may share one name, which leads back to only one of them.
    for (auto* n = other.keyNames_.Begin(); n; n = other.keyNames_.Next(n)) keyNames_.Insert(n->pair.key, n->pair.value);
    for (auto* n = other.keyCodes_.Begin(); n; n = other.keyCodes_.Next(n)) keyCodes_.Insert(n->pair.key, n->pair.value);
}

void KeyMapping::BuildNameTables()
{
    for (const ActionName& a : kActions) {
        actionNames_.Insert(a.id, HvString(a.name));
        actionIds_.Insert(HvString(a.name), a.id);
    }
    // Both ends are included, 127 codes in all. If the device gave codes 70 and 90 the same name,
    // keyNames_ would hold both but keyCodes_ only 70, so a binding on 90 would be saved by name
    // and load back as 70.
    for (int32_t c = HvInputImpl::kFirstKeyboardKey; c <= HvInputImpl::kLastKeyboardKey; ++c) {
        HvString keyName(device_->GetKeyName(c));
        keyNames_.Insert(c, keyName);
        keyCodes_.Insert(keyName, c);
    }
    static const char* const kMouse[8] = {"key_mouse1", "key_mouse2", "key_mouse3", "key_mouse4",
                                          "key_mouse5", "key_mouse6", "key_mouse7", "key_mouse8"};
    // Relies on the eight button codes being consecutive: key_mouse8 becomes kMouseButton1 + 7.
    for (int32_t i = 0; i < 8; ++i) {
        keyNames_.Insert(HvInputImpl::kMouseButton1 + i, HvString(kMouse[i]));
        keyCodes_.Insert(HvString(kMouse[i]), HvInputImpl::kMouseButton1 + i);
    }
    keyNames_.Insert(HvInputImpl::kWheelForward, HvString("key_mwheelup"));
    keyCodes_.Insert(HvString("key_mwheelup"), HvInputImpl::kWheelForward);
    keyNames_.Insert(HvInputImpl::kWheelBackward, HvString("key_mwheeldown"));
    keyCodes_.Insert(HvString("key_mwheeldown"), HvInputImpl::kWheelBackward);
}

void KeyMapping::Reset()
{
    version = 1.0f;
    bindings_.SetSize(0);
}

int32_t KeyMapping::ActionIdOf(const HvString& text) const
{
    // Get yields a pointer, so a stored id of 0 stays distinct from a missing name.
    const int32_t* id = actionIds_.Get(text);
    return id ? *id : -1;
}

int32_t KeyMapping::KeyCodeOf(const HvString& text) const
{
    const int32_t* code = keyCodes_.Get(text);
    return code ? *code : -1;
}

// Bindings from several ActionKeys elements are gathered into one list in document order, which
// decides the one FindBinding returns for a repeated action. bindings_ is touched only after the
// whole document has passed, and the counts of unknown names are logged only on success.
bool KeyMapping::ReadRoot(const HvXMLTag& root, const HvString& shownName)
{
    // Read into a plain vector, then into the table in one step: the table's
    // grow step of 1 would copy it whole at every append.
    std::vector<KeyBinding> read;
    int32_t unknownActions = 0, unknownKeys = 0;
    HvString firstUnknownAction, firstUnknownKey;
    const auto keyOf = [&](const HvString& keyName) {
        // The increment sits last in the condition, so it runs only for a non-empty unknown name.
        // With "foo" then "bar" unknown, the count ends at 2 and "foo" is the name kept for the
        // log.
        const int32_t code = KeyCodeOf(keyName);
        // An empty value is how a save writes "no key".
        if (code == -1 && keyName.Length() > 0 && unknownKeys++ == 0) firstUnknownKey = keyName;
        return code;
    };
    for (const HvXMLTag* group = root.firstChild; group; group = group->nextSibling) {
        if (!(group->name == "ActionKeys")) continue;
        for (const HvXMLTag* bind = group->firstChild; bind; bind = bind->nextSibling) {
            if (!(bind->name == "bind")) continue;
            // Only kept bindings count towards the limit, but the test comes before the action is
            // read: once 1024 are kept, one more bind element refuses the document even if its
            // action is unknown.
            if (read.size() >= size_t(kMaxBindings)) {
                HvLog::Line(kLogPrefix, shownName, " holds more than ", kMaxBindings,
                            " bindings; it is not read");
                return false;
            }
            KeyBinding b;
            bool known = false;
            HvString actionName;
            // Attributes may come in any order. A missing key stays -1, and a missing action
            // leaves known false, so the element is counted as an unknown action. Unknown key
            // names are counted even when the binding itself is dropped.
            for (int32_t i = 0; i < bind->attributes.Count(); ++i) {
                const auto& attr = bind->attributes[i];
                if (attr.key == "action") {
                    b.action = ActionIdOf(attr.value);
                    known = b.action != -1;
                    actionName = attr.value;
                } else if (attr.key == "key1") {
                    b.key1 = keyOf(attr.value);
                } else if (attr.key == "key2") {
                    b.key2 = keyOf(attr.value);
                }
            }
            if (known) read.push_back(b);
            else if (unknownActions++ == 0) firstUnknownAction = actionName;
        }
    }
    if (!bindings_.SetSizeNoCopy(int32_t(read.size()))) {
        bindings_.SetSize(0);
        HvLog::Line(kLogPrefix, shownName, ": no memory for ", read.size(), " bindings; it is not read");
        return false;
    }
    for (size_t i = 0; i < read.size(); ++i) bindings_[int32_t(i)] = read[i];
    if (unknownActions > 0)
        HvLog::Line(kLogPrefix, shownName, ": ", unknownActions, " binding(s) with an unknown action dropped (the first \"",
                    firstUnknownAction, "\")");
    if (unknownKeys > 0)
        HvLog::Line(kLogPrefix, shownName, ": ", unknownKeys, " unknown key name(s) read as no key (the first \"",
                    firstUnknownKey, "\")");
    return true;
}

bool KeyMapping::LoadFromFile(int32_t fileIndex)
{
    Reset();
    HvXMLDocument doc;
    HvXMLTag* root = LoadXMLDataFile(fileIndex, kLogPrefix, kRootName, doc, nullptr, "Could not open file ", kMaxFileBytes);
    if (!root) return false;
    // The shown path serves only the log lines of ReadRoot.
    if (ReadRoot(*root, DataFileShownPath(fileIndex))) return true;
    Reset();
    return false;
}

bool KeyMapping::LoadFromStream(std::istream& in)
{
    Reset();
    HvXMLDocument doc;
    if (!doc.Parse(in)) {
        if (HvLog* log = HvLog::Get()) {
            *log << kLogPrefix << doc.GetError() << "\n";
            log->Flush();
        }
        return false;
    }
    HvXMLTag* root = doc.GetParsedRoot();
    // The root name is checked here because this path parses the stream itself; LoadFromFile
    // passes kRootName to LoadXMLDataFile instead.
    if (!root || !(root->name == kRootName)) {
        if (HvLog* log = HvLog::Get()) {
            *log << kLogPrefix << "Invalid XML root node\n";
            log->Flush();
        }
        return false;
    }
    if (ReadRoot(*root, HvString("the key map"))) return true;
    Reset();
    return false;
}

// Expects a document constructed with kRootName, as both savers do. The ActionKeys element is
// added even when there are no bindings.
void KeyMapping::BuildDocument(HvXMLDocument& doc) const
{
    HvXMLTag* group = HvXMLTag::Create("ActionKeys");
    doc.GetRoot()->AddChild(group);
    for (int32_t i = 0; i < bindings_.Count(); ++i) {
        const KeyBinding& b = bindings_[i];
        const HvString* actionName = actionNames_.Get(b.action);
        if (!actionName) continue;
        HvXMLTag* bind = HvXMLTag::Create("bind");
        bind->AddAttribute(HvString("action"), *actionName);
        // Key names are looked up separately, so one unnamed key does not cost the binding its
        // other key; both attributes are written in either case.
        const HvString* k1 = b.key1 == -1 ? nullptr : keyNames_.Get(b.key1);
        const HvString* k2 = b.key2 == -1 ? nullptr : keyNames_.Get(b.key2);
        bind->AddAttribute(HvString("key1"), k1 ? *k1 : HvString(""));
        bind->AddAttribute(HvString("key2"), k2 ? *k2 : HvString(""));
        group->AddChild(bind);
    }
}

bool KeyMapping::SaveToFile(int32_t fileIndex)
{
    HvXMLDocument doc(kRootName);
    BuildDocument(doc);
    return SaveXMLDataFile(fileIndex, kLogPrefix, doc);
}

void KeyMapping::SaveToStream(std::ostream& out) const
{
    HvXMLDocument doc(kRootName);
    BuildDocument(doc);
    doc.Write(out);
}

// Takes the keys before the action, the reverse of the field order in KeyBinding. Duplicates are
// not checked: a second binding for an action is stored and saved, but FindBinding keeps answering
// the first.
void KeyMapping::AddBinding(int32_t key1, int32_t key2, int32_t action)
{
    KeyBinding b;
    b.action = action;
    b.key1 = key1;
    b.key2 = key2;
    bindings_.Append(b);
}

// key1 and key2 are written only on success; otherwise the caller's values stay.
bool KeyMapping::FindBinding(int32_t action, int32_t& key1, int32_t& key2) const
{
    for (int32_t i = 0; i < bindings_.Count(); ++i) {
        if (bindings_[i].action != action) continue;
        key1 = bindings_[i].key1;
        key2 = bindings_[i].key2;
        return true;
    }
    return false;
}

// Binds nothing for an action without a binding, and skips a key of -1: keys 70 and -1 give a
// single Bind call for 70. Both calls carry the same flags and release message.
void KeyMapping::ApplyBinding(HvInputImpl& device, int32_t action, uint32_t flags, int32_t releaseMessage) const
{
    int32_t key1 = -1, key2 = -1;
    if (!FindBinding(action, key1, key2)) return;
    if (key1 != -1) device.Bind(key1, action, flags, releaseMessage);
    if (key2 != -1) device.Bind(key2, action, flags, releaseMessage);
}

void KeyMapping::ApplyBinding(int32_t action, uint32_t flags, int32_t releaseMessage) const
{
    ApplyBinding(*device_, action, flags, releaseMessage);
}
