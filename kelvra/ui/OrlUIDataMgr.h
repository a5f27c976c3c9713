// OrlUIDataMgr: the game's user-interface data manager (manager id 52).
// Derived from HvUIDataMgr. Created by the game manager, initialised by the UI manager and updated as its
// child. It owns the motion table that every motion manager shares: the
// soldiers' and the menu figures' motions are loaded once for the whole game.
//
// Rules:
// - Initialize makes the table (700 slots; the empty name marks a free slot)
//   once and publishes it to the soldiers' motion code
//   (HumanMotion::SetSharedMotionTable) and to the display's motion managers
//   (OrlDisplayMgr::SetMotionTable).
// - The end of the manager takes the table back from the motion code, when
//   it is still the published one, and deletes every motion in it.
// - Initialize also makes the one UIView3D (once) with the display's
//   interface camera and a field of view of pi/4; screens take it from here.
// - The menu soldiers are kept by name in the order made: FindUIHuman gives
//   the first of a name (exact letters: "Vask" and "vask" are two soldiers),
//   GetUIHuman an index outside the list none. On message 39 from a state of
//   mode 3 (joining) to another mode every soldier unloads.
// - The model cache holds each model file once by its name as given (exact
//   letters: two spellings of one file are two entries), counted by its
//   users: AcquireModel raises the count or loads the file (none, and
//   nothing cached, when the data-file search finds no file or the load
//   reads nothing); ReleaseModel lowers it and destroys the entry at zero
//   (the view lets go of it first when it shows it).
// - Shutdown gives back the soldiers and the models while the scene and the
//   display they were built with still stand (the screens that held a model
//   find it gone and give back nothing).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/HvUIDataMgr.h"
#include "scene/animation/HvMotionPlayInfo.h"
#include "ui/game/UIHuman.h"
#include "ui/game/UIView3D.h"

class OrlUIDataMgr : public HvUIDataMgr {
public:
    static constexpr uint16_t kTypeId = 52;

    // The single instance, made on the first call.
    static OrlUIDataMgr* GetInstance();
    // The instance, or null.
    static OrlUIDataMgr* Existing() { return s_instance; }

    ~OrlUIDataMgr() override;

    // The same display name as the sim data manager's.
    const char* GetName() const override { return "Sim Data Manager"; }
    // 0 on success.
    int32_t Initialize() override;
    void Shutdown() override;
    // The shared motion table; null before Initialize.
    HvMotionTable* GetMotionTable() const { return motions_.get(); }
    static constexpr int32_t kMotionSlots = 700;
    // The menus' 3-D view; null before Initialize.
    UIView3D* GetUIView() const { return view_.get(); }

    // ---- the models of the screens' 3-D views
    UIModel* AcquireModel(const HvString& fileName);
    // An entry not in the cache (none among them) is left alone.
    void ReleaseModel(UIModel* model);
    int32_t GetModelCount() const { return int32_t(models_.size()); }

    // ---- the menu soldiers
    // The soldier at that index; none outside the list.
    UIHuman* GetUIHuman(int64_t index) const;
    int32_t GetUIHumanCount() const { return int32_t(humans_.size()); }
    UIHuman* FindUIHuman(const HvString& name) const;
    // A new soldier of that name at the end of the list.
    UIHuman* CreateUIHuman(const HvString& name);
    // Takes the soldier off the list and deletes it; nothing when not listed.
    void DestroyUIHuman(UIHuman* human);

    void OnStateChanged(HvGameMessage* message) override;

    // Same as GetInstance.
    static OrlUIDataMgr* Create() { return GetInstance(); }

private:
    OrlUIDataMgr();

    std::unique_ptr<HvMotionTable> motions_;
    std::unique_ptr<UIView3D> view_;
    std::vector<std::unique_ptr<UIModel>> models_;
    std::vector<std::unique_ptr<UIHuman>> humans_;

    static inline OrlUIDataMgr* s_instance = nullptr;
};
