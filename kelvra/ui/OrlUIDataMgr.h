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
// The model cache and the menu figures are not kept yet.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/HvUIDataMgr.h"
#include "scene/animation/HvMotionPlayInfo.h"
#include "ui/UIView3D.h"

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
    // The shared motion table; null before Initialize.
    HvMotionTable* GetMotionTable() const { return motions_.get(); }
    static constexpr int32_t kMotionSlots = 700;
    // The menus' 3-D view; null before Initialize.
    UIView3D* GetUIView() const { return view_.get(); }

    // Same as GetInstance.
    static OrlUIDataMgr* Create() { return GetInstance(); }

private:
    OrlUIDataMgr();

    std::unique_ptr<HvMotionTable> motions_;
    std::unique_ptr<UIView3D> view_;

    static inline OrlUIDataMgr* s_instance = nullptr;
};
