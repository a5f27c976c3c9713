// HvScreen: the base of the full-screen pages of the front end. A container
// with the confirm and back actions (Accept, Back; messages 188 and 189), a
// default handler for a clicked child (180: only "PDA_CENTER", which posts
// the menu-key request 466 with false), the UI manager's cursor flag set
// while shown, and an optional PDA map view: the screen record names a map
// ("<name>.map", room part "<name>room0"); while shown the screen holds the
// shared map, selects its room and loads the route of the points "<name>0",
// "<name>1", ... into the one map view.
//
// The screen record, ahead of the container record (little-endian): u32 text
// id of the PDA map name (0xFFFFFFFF: none; any other id replaces the stored
// name by that localised text), u32 count n, n 8-bit characters.
//
// Every screen class follows one pattern: Activate calls this Activate first
// and then, when ControlsDue, finds its children by name (FindChild,
// FindNestedChild: a child the layout lacks is logged once, here, and the
// screen leaves what it drives through it alone); SetVisible calls this
// SetVisible first and fills itself when shown; its handler compares the
// clicked child's name and hands everything else to
// HvScreen::HandleGameMessage. Pages change the game only by posting game
// messages and other pages only by name (181, 182, 183).
//
// Decisions:
// - Back acts only when the opener is there and still has a parent (a
//   detached opener is not opened by name again).
// - A route takes at most kMaxRoutePoints points: the names are looked up
//   until the first gap or that many.
// - A route of no length (every point at one place, or speed 0) gives every
//   key the time 0 rather than a division by zero.
// - The same name is the screen's model: "<name>.map" is taken from the UI
//   data manager's model cache while the screen has surfaces or is shown, and
//   given back with its surfaces or when the screen goes. A screen that shows
//   the menus' 3-D view draws it after its first child (its backdrop) and
//   before the others, from the model's object holding "<name>room0", else
//   its first object.
// Main thread only.
#pragma once

#include <cstdint>

#include "foundation/HvString.h"
#include "foundation/HvWString.h"
#include "screens/HvScreenMap.h"
#include "ui/components/HvContainer.h"

class UIModel;

class HvScreen : public HvContainer {
public:
    static constexpr uint16_t kMsgClicked = 180;
    static constexpr uint16_t kMsgAccept = 188;
    static constexpr uint16_t kMsgBack = 189;
    static constexpr uint16_t kMsgMenuKey = 466;
    static constexpr uint32_t kNoTextId = 0xFFFFFFFFu;
    static constexpr int32_t kMaxRoutePoints = 256;
    // The longest PDA map name a record may hold.
    static constexpr uint32_t kMaxNameBytes = 4096;

    HvScreen();
    ~HvScreen() override;

    void Activate() override;
    void ReleaseSurface() override;
    void RestoreSurface() override;
    void Update() override;
    void Render() override;
    void SetVisible(bool visible) override;
    bool Load(HvUILoad& load) override;
    void HandleGameMessage(HvGameMessage* message) override;

    virtual HvScreen* AsScreen() { return this; }
    virtual void Accept() {}
    virtual void Back();

    // The screen a component is, or null.
    static HvScreen* From(HvComponent* component) { return dynamic_cast<HvScreen*>(component); }

    void AcquireMap();
    void SelectMapRoom();
    void ReleaseMap();
    void ShowRoute(const HvString& name, float duration, float startOffset, bool persistent, bool reverse,
                   bool bySpeed);

    // The source of PDA maps (not owned; null for none: no screen shows a map).
    static void InstallMaps(IHvScreenMaps* maps);
    static IHvScreenMaps* GetMaps();

    // The name of the component a message 180 carries first ("" for none).
    static HvWString ClickedName(HvGameMessage* message);
    static HvComponent* ClickedComponent(HvGameMessage* message);
    // The start of a page's handler: for message 180 the clicked child and its
    // name, true; any other message (but `ignored`, which is dropped) goes to
    // HvScreen::HandleGameMessage, false.
    bool TakeClick(HvGameMessage* message, HvComponent*& child, HvWString& name, uint16_t ignored = 0);
    // Posts a message to the local player (and drops the caller's reference).
    static void PostToLocal(HvGameMessage* message);
    // Posts a request to the server (player group 1 under relation 2) and
    // drops the caller's reference.
    static void PostToServer(HvGameMessage* message);
    // Sets the UI manager's cursor flag, when there is one.
    static void SetCursorVisible(bool visible);

    // The screen's model in the UI data manager's cache (null when none).
    UIModel* GetViewModel() const { return viewModel_; }
    void AcquireViewModel();
    void ReleaseViewModel();
    // Puts the screen's model and its start room into the menus' 3-D view;
    // false when the screen has no model.
    bool SetUpView();

    UIMap* GetMap() const { return pdaMap_; }
    const HvString& GetMapFile() const { return pdaMapFile_; }
    const HvString& GetRoomPart() const { return pdaRoomPart_; }
    uint32_t GetMapTextId() const { return pdaTextId_; }
    const HvWString& GetMapName() const { return pdaName_; }

protected:
    // A direct child by name; a missing one is logged (screen and child) and
    // null comes back.
    HvComponent* FindChild(const char* childName) const;
    // A child of a direct child, logged the same way.
    HvComponent* FindNestedChild(const char* boxName, const char* childName) const;
    // True once per built tree: the first activation, and the first after any
    // tree gained or lost children (HvContainer::TreeGeneration). A screen's
    // Activate finds its controls by name only then and keeps the pointers,
    // since every open activates the screen again to restore its surfaces.
    bool ControlsDue();
    // Draws the visible children in z order with the menus' 3-D view after the
    // first of them when showView holds and the screen has a model.
    void UpdateChildrenAroundView(bool showView);

private:
    UIMap* pdaMap_ = nullptr;
    UIModel* viewModel_ = nullptr;
    HvString pdaMapFile_;
    HvString pdaRoomPart_;
    uint32_t pdaTextId_ = kNoTextId;
    HvWString pdaName_;
    uint64_t controlsGeneration_ = 0;
};
