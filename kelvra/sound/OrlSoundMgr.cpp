#include "sound/OrlSoundMgr.h"

OrlSoundMgr* OrlSoundMgr::GetInstance()
{
    if (!s_instance) s_instance = new OrlSoundMgr();
    return s_instance;
}

OrlSoundMgr::OrlSoundMgr()
{
    HvSoundMgr::Publish(this);
}

OrlSoundMgr::~OrlSoundMgr()
{
    if (s_instance == this) s_instance = nullptr;
}

void OrlSoundMgr::SetStartSwitch(bool on)
{
    if (startSwitch_) return;
    startSwitch_ = on;
}
