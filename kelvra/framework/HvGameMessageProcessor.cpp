/*
 * Registration reports success here, so a derived processor overrides only the operations it
 * needs.
 */
#include "framework/HvGameMessageProcessor.h"

HvGameMessageProcessor::~HvGameMessageProcessor() = default;

void HvGameMessageProcessor::HandleGameMessage(HvGameMessage*) {}

int32_t HvGameMessageProcessor::RegisterHandlers()
{
    return 0;
}

void HvGameMessageProcessor::UnregisterHandlers() {}
