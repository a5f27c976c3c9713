// IHvNetGameCarrier: a network message that carries one game message (the
// session's 3002 and 3010, built by the network transport above this layer,
// created through the class utilities by their type codes 39 and 40). The
// network manager fills one for each send, and the journal recorder and player
// write and read its payload (the streamable part) and deliver it again.
#pragma once

class HvGameMessage;

class IHvNetGameCarrier {
public:
    virtual ~IHvNetGameCarrier() = default;
    // Takes a reference to the game message.
    virtual void SetGameMessage(HvGameMessage* message) = 0;
    virtual HvGameMessage* GetGameMessage() const = 0;
    // The game message's time stamp.
    virtual float GetTime() const = 0;
    virtual bool SendsUnreliably() const = 0;
    // Delivers the game message here, as a message played back from a journal.
    virtual void DeliverLocally() = 0;
};
