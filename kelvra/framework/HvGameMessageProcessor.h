// HvGameMessageProcessor: base of everything that receives game messages.
//
// A processor registers its handlers (HvGameMessageHandler.h) with the router in
// RegisterHandlers and takes them off in UnregisterHandlers; all three
// operations are empty here.
#pragma once

#include <cstdint>

class HvGameMessage;

class HvGameMessageProcessor {
public:
    virtual ~HvGameMessageProcessor();

    virtual void HandleGameMessage(HvGameMessage* message);
    // 0 on success.
    virtual int32_t RegisterHandlers();
    virtual void UnregisterHandlers();
};
