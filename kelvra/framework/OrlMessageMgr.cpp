/*
 * Creates the game's message router on first request and posts each message handed to it.
 */
#include "framework/OrlMessageMgr.h"

namespace {
OrlMessageMgr* g_messageMgr = nullptr;
}

OrlMessageMgr* OrlMessageMgr::GetInstance()
{
    if (!g_messageMgr) {
        g_messageMgr = new OrlMessageMgr;
        // Runs only on creation, so later calls leave the global router unchanged.
        Publish(g_messageMgr);
    }
    return g_messageMgr;
}

OrlMessageMgr::OrlMessageMgr() : HvGameMessageMgr(kMaxMessageId) {}

OrlMessageMgr::~OrlMessageMgr()
{
    if (g_messageMgr == this) g_messageMgr = nullptr;
}

void OrlMessageMgr::HandleGameMessage(HvGameMessage* message)
{
    Post(message, false);
}
