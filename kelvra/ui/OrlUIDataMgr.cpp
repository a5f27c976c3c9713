#include "ui/OrlUIDataMgr.h"

#include "display/OrlDisplayMgr.h"
#include "foundation/HvMemoryLog.h"
#include "scene/rooms/HvSceneCamera.h"
#include "display/HvMapScene.h"
#include "foundation/HvFileName.h"
#include "framework/HvGameMessage.h"
#include "scene/rooms/HvScene.h"
#include "world/MAPLoader.h"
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
    // The soldiers first: their motion managers play from the table, and
    // they stand in the rooms of the models.
    humans_.clear();
    models_.clear();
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
    view_->camera = display ? display->GetInterfaceCamera() : nullptr;
    return result;
}

void OrlUIDataMgr::Shutdown()
{
    HvUIDataMgr::Shutdown();
    humans_.clear();
    if (view_) {
        view_->model = nullptr;
        view_->startRoom = nullptr;
    }
    models_.clear();
}

UIHuman* OrlUIDataMgr::GetUIHuman(int64_t index) const
{
    return index >= 0 && index < int64_t(humans_.size()) ? humans_[size_t(index)].get() : nullptr;
}

UIHuman* OrlUIDataMgr::FindUIHuman(const HvString& name) const
{
    for (const auto& human : humans_)
        if (human->name == name) return human.get();
    return nullptr;
}

UIHuman* OrlUIDataMgr::CreateUIHuman(const HvString& name)
{
    humans_.push_back(std::make_unique<UIHuman>());
    humans_.back()->name = name;
    return humans_.back().get();
}

void OrlUIDataMgr::DestroyUIHuman(UIHuman* human)
{
    for (auto it = humans_.begin(); it != humans_.end(); ++it)
        if (it->get() == human) {
            humans_.erase(it);
            return;
        }
}

// Leaving a joined game (mode 3) gives back every soldier's models.
void OrlUIDataMgr::OnStateChanged(HvGameMessage* message)
{
    HvUIDataMgr::OnStateChanged(message);
    if (!message || message->GetParamCount() < 2) return;
    const uint32_t newMode = (message->GetParamU32(0) >> 16) & 0xFF;
    const uint32_t oldMode = (message->GetParamU32(1) >> 16) & 0xFF;
    if (oldMode == 3 && newMode != 3)
        for (const auto& human : humans_) human->Unload();
}

UIModel* OrlUIDataMgr::AcquireModel(const HvString& fileName)
{
    for (const auto& model : models_)
        if (model->fileName == fileName) {
            ++model->refCount;
            return model.get();
        }
    HvFileName path;
    if (fileName.Length() > 0) path.SetFileNameAndResolve(fileName);
    if (path.Length() == 0 || !path.IsFound()) return nullptr;
    MAPLoader loader;
    std::unique_ptr<HvMapRoot> root(loader.LoadStandalone(path.CStr(), 0, false));
    if (!root) return nullptr;
    auto model = std::make_unique<UIModel>();
    model->scene = new HvScene;
    if (!HvMapScene::Build(*root, *model->scene)) return nullptr;
    model->scene->FinishLoading();
    model->root = std::move(root);
    model->refCount = 1;
    model->fileName = fileName;
    models_.push_back(std::move(model));
    return models_.back().get();
}

void OrlUIDataMgr::ReleaseModel(UIModel* model)
{
    for (auto it = models_.begin(); it != models_.end(); ++it)
        if (it->get() == model) {
            if (--model->refCount > 0) return;
            // The view never draws, nor stands a soldier in, a model that is gone.
            if (view_ && view_->model == model) {
                view_->model = nullptr;
                view_->startRoom = nullptr;
            }
            models_.erase(it);
            return;
        }
}
