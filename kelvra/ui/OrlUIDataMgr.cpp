#include "ui/OrlUIDataMgr.h"

#include "display/OrlDisplayMgr.h"
#include "foundation/HvMemoryLog.h"
#include "scene/animation/HvMotion.h"
#include "sim/human/HumanMotion.h"

OrlUIDataMgr* OrlUIDataMgr::GetInstance()
{
    if (!s_instance) s_instance = new OrlUIDataMgr();
    return s_instance;
}

OrlUIDataMgr::OrlUIDataMgr() = default;

OrlUIDataMgr::~OrlUIDataMgr()
{
    if (motions_) {
        if (HumanMotion::GetSharedMotionTable() == motions_.get()) HumanMotion::SetSharedMotionTable(nullptr);
        if (OrlDisplayMgr::GetMotionTable() == motions_.get()) OrlDisplayMgr::SetMotionTable(nullptr);
        for (int32_t i = 0; i < motions_->SlotCount(); ++i) delete motions_->ValueAt(i);
        motions_.reset();
    }
    if (s_instance == this) s_instance = nullptr;
}

int32_t OrlUIDataMgr::Initialize()
{
    const int32_t result = HvUIDataMgr::Initialize();
    // A second start-up keeps the table and the motions already loaded.
    if (!motions_) {
        motions_ = std::make_unique<HvMotionTable>(HvString(""), nullptr, kMotionSlots);
        HvMemoryLog::WriteLine("OrlUIDataMgr::Startup: motion hash table created");
    }
    HumanMotion::SetSharedMotionTable(motions_.get());
    OrlDisplayMgr::SetMotionTable(motions_.get());
    if (!view_) {
        view_ = std::make_unique<UIView3D>();
        view_->fieldOfView = UIView3D::kPi / 4.0f;
    }
    OrlDisplayMgr* display = OrlDisplayMgr::Existing();
    view_->camera = display ? display->GetOverlayCamera() : nullptr;
    return result;
}
