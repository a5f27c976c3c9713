/*
 * Turns received packets into message objects and runs them, and writes messages back to bytes.
 * Dispatch takes a packet from the connection, Decode peeks at its 16-bit id, finds the creator
 * and hands it the payload, and the new message reads the id again, then its own fields. A message
 * found invalid is deleted before Handle can run. Handle casts the factory to the class it needs
 * and does nothing on another kind of receiver.
 */
#include "net/HvNetMessage.h"

#include "foundation/HvLog.h"
#include "net/HvClient.h"
#include "net/HvConnection.h"
#include "net/HvSocketPort.h"

HvNetMessage::HvNetMessage(uint16_t id, uint8_t sender) : mValid(1), mId(id), mSender(sender) {}

HvNetMessage::HvNetMessage(uint8_t sender, HvCommBuffer* buffer)
{
    // An address sender is refused because this constructor has no address to store; the message
    // then keeps the default mValid of 0.
    if (sender == HvSender::kAddress || !buffer) return;
    mSender = sender;
    buffer->Rewind();
    mValid = buffer->ReadU16(&mId) ? 1 : 0;
}

HvNetMessage::HvNetMessage(HvAddress* address, HvCommBuffer* buffer)
{
    // The address belongs to the message even when construction fails, so it is deleted here
    // rather than leaked.
    if (!address || !buffer) {
        delete address;
        return;
    }
    mSender = HvSender::kAddress;
    mSenderAddress = address;
    buffer->Rewind();
    mValid = buffer->ReadU16(&mId) ? 1 : 0;
}

HvNetMessage::HvNetMessage(const HvNetMessage& other)
{
    // Copying an invalid message gives a default one: invalid, id 0, sender kUnknown.
    if (!other.mValid) return;
    mValid = 1;
    mId = other.mId;
    mSender = other.mSender;
    // The address is duplicated because each message deletes its own; a shared pointer would be
    // freed twice.
    if (other.mSenderAddress) mSenderAddress = new HvAddress(*other.mSenderAddress);
}

HvNetMessage::~HvNetMessage() { delete mSenderAddress; }

bool HvNetMessage::Write(HvCommBuffer& buffer) const
{
    // The buffer is emptied first, so a derived Write has to call this one before it adds its own
    // fields.
    if (buffer.IsValid()) buffer.Clear();
    return mValid && buffer.WriteU16(mId);
}

HvNetMessageFactory::HvNetMessageFactory(uint32_t tag) : mTag(tag) {}

void HvNetMessageFactory::Register(uint16_t id, Creator creator)
{
    // The first creator of an id stays: nothing registers an id twice.
    mCreators.emplace(id, creator);
}

HvNetMessage* HvNetMessageFactory::Decode(HvReceivedPacket& record)
{
    if (!record.mNotDecoded) {
        HvLog::Line("Farrow: Attempt to decode a packet twice");
        return nullptr;
    }
    // Cleared before anything can fail, so a packet with an unknown id or a short payload cannot
    // be decoded a second time either.
    record.mNotDecoded = 0;
    uint16_t id = 0;
    record.mPayload->Rewind();
    const bool haveId = record.mPayload->ReadU16(&id);
    record.mPayload->Rewind();
    if (!haveId) {
        HvLog::Line("Farrow: Unable to determine packet type");
        return nullptr;
    }
    auto it = mCreators.find(id);
    if (it == mCreators.end() || !it->second) return nullptr;
    HvAddress* source = record.mSourceAddress;
    // The creator takes over the address, so the record lets go of it before the call. On the
    // earlier returns it stays with the record.
    record.mSourceAddress = nullptr;
    HvNetMessage* message = it->second(record.mSender, source, record.mPayload);
    if (!message) return nullptr;
    if (!message->IsValid()) {
        delete message;
        return nullptr;
    }
    return message;
}

void HvNetMessageFactory::Dispatch(HvConnection** connection, uint8_t handleAll)
{
    if (!connection || !*connection || !(*connection)->IsOpen()) return;
    (*connection)->Update();
    while (IsOpen()) {
        // While paused, or with handleAll 0, no packet is taken: the connection has been updated,
        // and what is pending waits for a later call.
        if (!*connection || !(*connection)->HasPending() || mPaused || !handleAll) return;
        HvReceivedPacket* record = nullptr;
        if (!(*connection)->Receive(&record)) return;
        HvNetMessage* message = Decode(*record);
        // The record goes before Handle runs, so a message must hold its own copies of the
        // payload's fields. A packet that gave no message is skipped and the loop goes on.
        delete record;
        if (message) {
            // The receiver must survive Handle, since the next round calls IsOpen on it.
            if (message->GetSender() != HvSender::kOutputOnly) message->Handle(this);
            delete message;
        }
    }
}

// ---- 14

HvClientIdMessage::HvClientIdMessage(uint8_t clientId, bool unreliable)
    : HvNetMessage(kId, HvSender::kLocal), mClientId(static_cast<int8_t>(clientId)), mUnreliable(unreliable ? 1 : 0)
{
}

HvClientIdMessage::HvClientIdMessage(uint8_t sender, HvCommBuffer* buffer) : HvNetMessage(sender, buffer)
{
    if (!mValid) return;
    buffer->ReadI8(&mClientId);
    if (!buffer->ReadBool(&mUnreliable)) mValid = 0;
}

HvNetMessage* HvClientIdMessage::Create(uint8_t sender, HvAddress* source, HvCommBuffer* buffer)
{
    if (sender == HvSender::kAddress) {
        delete source;
        return nullptr;
    }
    delete source;
    return new HvClientIdMessage(sender, buffer);
}

bool HvClientIdMessage::Write(HvCommBuffer& buffer) const
{
    return HvNetMessage::Write(buffer) && buffer.WriteU8(static_cast<uint8_t>(mClientId)) &&
           buffer.WriteU8(mUnreliable ? 1 : 0);
}

void HvClientIdMessage::Handle(HvNetMessageFactory* receiver)
{
    // The id passes through int8_t and back unchanged: 200 is held as -56 and handed on as 200.
    if (auto* client = dynamic_cast<HvClient*>(receiver))
        client->OnClientId(static_cast<uint8_t>(mClientId), mUnreliable != 0);
}

// ---- 13

HvUdpHelloMessage::HvUdpHelloMessage(uint8_t clientId)
    : HvNetMessage(kId, HvSender::kLocal), mClientId(static_cast<int8_t>(clientId))
{
}

HvUdpHelloMessage::HvUdpHelloMessage(HvAddress* address, HvCommBuffer* buffer) : HvNetMessage(address, buffer)
{
    if (mValid && !buffer->ReadI8(&mClientId)) mValid = 0;
}

HvNetMessage* HvUdpHelloMessage::Create(uint8_t sender, HvAddress* source, HvCommBuffer* buffer)
{
    if (sender != HvSender::kAddress || !source) {
        delete source;
        return nullptr;
    }
    // The message now owns source. With too short a payload it comes out invalid, and Decode
    // deletes it together with the address.
    return new HvUdpHelloMessage(source, buffer);
}

bool HvUdpHelloMessage::Write(HvCommBuffer& buffer) const
{
    return HvNetMessage::Write(buffer) && buffer.WriteU8(static_cast<uint8_t>(mClientId));
}

void HvUdpHelloMessage::Handle(HvNetMessageFactory* receiver)
{
    if (auto* peer = dynamic_cast<HvNetPeer*>(receiver)) {
        // A locally built hello has no address, so the peer gets null. Otherwise the address dies
        // with the message, and OnHello must copy it to keep it.
        const bool fromAddress = mValid && mSender == HvSender::kAddress;
        peer->OnHello(static_cast<uint8_t>(mClientId), fromAddress ? mSenderAddress : nullptr);
    }
}
