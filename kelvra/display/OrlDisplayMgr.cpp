#include "display/OrlDisplayMgr.h"

#include "foundation/HvFileName.h"
#include "foundation/HvLog.h"

OrlDisplayMgr* OrlDisplayMgr::GetInstance(int32_t gameArg)
{
    if (!s_instance) s_instance = new OrlDisplayMgr(gameArg);
    return s_instance;
}

OrlDisplayMgr::OrlDisplayMgr(int32_t gameArg) : gameArg_(gameArg)
{
    HvDisplayMgr::Publish(this);
    IOrlDisplayMgr::Publish(this);
}

OrlDisplayMgr::~OrlDisplayMgr()
{
    if (s_instance == this) s_instance = nullptr;
    if (IOrlDisplayMgr::Existing() == this) IOrlDisplayMgr::Publish(nullptr);
}

void OrlDisplayMgr::AddMessageLine(const HvWString& text, const HvColor& color)
{
    if (lineCount_ == kMaxLines) {
        for (int32_t i = 1; i < kMaxLines; ++i) lines_[i - 1] = lines_[i];
        --lineCount_;
    }
    lines_[lineCount_].text = text;
    lines_[lineCount_].color = color;
    ++lineCount_;
}

// ---- models of inventory items ----

HvGeometryNode* OrlDisplayMgr::LoadItemModel(const HvFileName& modelFileName, bool, int32_t)
{
    HvLog::Line("InventoryItem: Could not load model ", modelFileName);
    return nullptr;
}

void OrlDisplayMgr::ReleaseItemModel(HvGeometryNode*) {}
