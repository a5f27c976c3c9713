// HvGameRulesMgr: the engine's rules manager: which player this peer is, which
// player leads each of the six player groups, the recipient masks (one bit per
// player 0 to 63) by group and relation, and the two password slots. The game's
// rules manager derives from it; every recipient mask comes from here.
//
// Relations: 0 the local player's own bit, 1 every member, 2 the lead, 3 the
// ordinary members. After ResetPlayers the peer is player 0, lead and only
// member of every group (the single-player situation). Group 1 is the game:
// its lead is the server.
//
// The operations call each other through the virtual interface, so a subclass
// that overrides one changes every operation built on it.
//
// Indices out of range (player above 63, group above 5, relation above 3,
// password slot above 1) change nothing and read as 0 / no player; the four
// group-table messages 137-140 drop such a message with a log line, since their
// values come from the network.
#pragma once

#include <cstdint>

#include "foundation/HvString.h"
#include "framework/HvManager.h"

class HvGameRulesMgr : public HvManager {
public:
    static constexpr uint8_t kGroupCount = 6;
    static constexpr uint8_t kRelationCount = 4;
    static constexpr uint8_t kPlayerCount = 64;
    static constexpr uint8_t kPasswordSlots = 2;

    enum Relation : uint8_t { kRelationLocal = 0, kRelationMembers = 1, kRelationLead = 2, kRelationOthers = 3 };

    // The group-table messages.
    static constexpr uint16_t kMsgPlayerJoinedGroup = 137;
    static constexpr uint16_t kMsgPlayerLeftGroup = 138;
    static constexpr uint16_t kMsgPlayerConnected = 139;
    static constexpr uint16_t kMsgPlayerDisconnected = 140;
    // Kind byte of 137 and 138: joined (or led) as the group's lead.
    static constexpr uint8_t kKindLead = 2;
    static constexpr uint8_t kKindMember = 3;

    // The published rules manager, or null.
    static HvGameRulesMgr* Existing() { return s_instance; }
    // Publishes the game's rules manager (its GetInstance does this).
    static void Publish(HvGameRulesMgr* manager) { s_instance = manager; }

    HvGameRulesMgr();
    ~HvGameRulesMgr() override;

    using HvManager::Initialize;
    // Initialises the manager part (its non-zero result is returned, the rules
    // manager left uninitialised), keeps the four values, writes the version
    // line to the game log and resets the player table.
    virtual int32_t Initialize(const char* name, int8_t mode, uint32_t version, uint32_t extra);
    // Whether the four-value Initialize succeeded.
    bool IsRulesInitialized() const { return initialised_; }

    virtual HvManager* GetManager() { return this; }
    // The name given to Initialize ("<unnamed>" before). GetName stays the
    // manager's display name, which the subclass gives.
    virtual const HvString& GetTitle() const { return name_; }
    virtual int8_t GetMode() const { return mode_; }
    virtual uint32_t GetVersion() const { return version_; }
    virtual uint32_t GetExtra() const { return extra_; }
    virtual uint32_t SetUserValue(uint32_t value) { return userValue_ = value; }
    virtual uint32_t GetUserValue() const { return userValue_; }

    // Slot 0 is the player (join) password, slot 1 the server-access password.
    // The texts are never logged.
    virtual uint8_t IsPasswordRequired(uint8_t slot) const;
    virtual void SetPasswordRequired(uint8_t slot, uint8_t required);
    virtual uint8_t IsPasswordSet(uint8_t slot) const;
    // ValidatePassword decides; a result of 0 or more marks the slot set and
    // stores the text. Returns the validation's result (-1 for a bad slot).
    virtual int8_t SetPassword(uint8_t slot, const HvString& text);
    virtual const HvString& GetPassword(uint8_t slot) const;
    // Equality with the slot's text. Every byte is compared whatever the first
    // difference, so the time taken tells nothing about the password.
    virtual bool PasswordEquals(uint8_t slot, const HvString& text) const;

    virtual bool IsServer() const;
    virtual bool IsNotServer() const;
    // Whether a multiplayer game is being played: the game's rules manager
    // answers; this base knows no game type and answers false.
    virtual bool IsMultiplayer() const { return false; }
    // Whether the selected game type's record is filed under that name; this
    // base knows no game type and answers false.
    virtual bool IsGameTypeNamed(const char* /*name*/) const { return false; }
    virtual bool IsLocalPlayerOfGroup(uint8_t group) const;
    virtual bool IsNotLocalPlayerOfGroup(uint8_t group) const;
    virtual uint8_t GetLocalPlayer() const;
    virtual uint8_t GetGroupPlayer(uint8_t group) const;
    virtual uint64_t GetLocalMask(uint8_t group) const;
    virtual uint64_t GetLocalPlayerBit() const;
    virtual uint64_t GetLeadMask(uint8_t group) const;
    virtual uint64_t GetOthersMask(uint8_t group) const;
    virtual uint64_t GetMembersMask(uint8_t group) const;
    virtual uint64_t GetMembersExceptLocalMask(uint8_t group) const;
    virtual uint64_t GetPlayerMask(uint8_t group, uint8_t relation) const;
    virtual void SetLocalPlayer(uint8_t player);
    virtual void SetGroupPlayer(uint8_t player, uint8_t group);
    virtual void AddToMask(uint8_t player, uint8_t group, uint8_t relation);
    virtual void RemoveFromMask(uint8_t player, uint8_t group, uint8_t relation);
    virtual void RemovePlayer(uint8_t player);
    virtual void ResetPlayers();

    // What the data manager sets or empties of the game's rules (the engine
    // keeps neither): the game-type file a selected mission is played as ("" for
    // none), and the objectives the rules built from the current mission, which
    // a new current mission from the server makes stale.
    virtual void SetGameTypeFile(const HvString&) {}
    virtual void ClearMissionObjectives() {}
    // Who receives a message of a player to a target in group g: target -1 or
    // 1..3 is nobody, any other target every member of g.
    virtual uint64_t GetRecipientsFor(uint8_t player, int8_t target, uint8_t group) const;
    virtual uint64_t GetRecipientsForGroup3(uint8_t player, int8_t target, uint8_t ignored) const;
    // Who hears a chat line of the speaker on a channel (the game's rules
    // know teams and observers); here, the group-3 recipients.
    virtual uint64_t GetChatRecipientMask(int8_t speaker, int8_t channel, int8_t origin) const;
    // Accepts every text (0); a subclass may refuse with a negative result.
    virtual int8_t ValidatePassword(const HvString& text) const;

    virtual void HandlePlayerJoinedGroup(HvGameMessage* message);
    virtual void HandlePlayerLeftGroup(HvGameMessage* message);
    virtual void HandlePlayerConnected(HvGameMessage* message);
    virtual void HandlePlayerDisconnected(HvGameMessage* message);

    HvRunnable* GetRunnable() override { return this; }
    int32_t RegisterHandlers() override;
    // Message 125: the game went back to the front end.
    void OnGameCleared(HvGameMessage* message) override;

private:
    struct PasswordSlot {
        uint8_t required = 0;
        uint8_t set = 1;
        HvString text{""};
    };

    // Reads the player (and the group when wanted) of a group-table message;
    // false, with a log line, when either is out of range.
    static bool ReadPlayerAndGroup(HvGameMessage* message, const char* what, uint8_t& player, uint8_t* group);

    static inline HvGameRulesMgr* s_instance = nullptr;

    bool initialised_ = false;
    HvString name_{"<unnamed>"};
    uint32_t version_ = 0;
    uint32_t extra_ = 0;
    uint32_t userValue_ = 0;
    int8_t mode_ = -1;
    PasswordSlot passwords_[kPasswordSlots];
    uint8_t localPlayer_ = 0;
    uint8_t groupPlayers_[kGroupCount] = {};
    uint64_t masks_[kGroupCount][kRelationCount] = {};
};
