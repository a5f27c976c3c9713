// The replicated message family: twelve game messages that are sent often or
// in bulk travel in a compact layout of their own instead of the generic
// carrier (3002), each as a class with a network message id (3012-3023) and an
// object type code under which the class utilities create it:
//
//   class              net id  type  game message  time stamp
//   OrlNetMessage327   3012    63    327 human state    yes
//   OrlNetMessage332   3013    69    332 vehicle state  yes
//   OrlNetMessage386   3014    96    386
//   OrlNetMessage414   3015    97    414
//   OrlNetMessage415   3016    98    415
//   OrlNetMessage416   3017    99    416
//   OrlNetMessage408   3018    100   408
//   OrlNetMessage407   3019    101   407
//   OrlNetMessage409   3020    102   409
//   OrlNetMessage411   3021    103   411
//   OrlNetMessage410   3022    104   410
//   OrlNetMessage362   3023    140   362 bulk data      yes
//
// The frame is the carrier's: the id, then the payload as one byte block of at
// most 16384 bytes, through the shared scratch streams. Payloads carry no type
// codes: positions at 1/64 and vectors at 1/512 as three signed 16-bit numbers
// (truncated, low 16 bits kept), unit directions as two floats, angles in one
// byte, object ids packed (net/HvPackedValues.h); the layouts are in the
// source. Numbers are written from the parameters' accessors at the layout's
// widths, so a parameter of a neighbouring class (or a missing one, as 0)
// never shifts the fields after it.
//
// Rules:
// - Received messages are delivered as the generic carrier's are: through the
//   origin table, on the server only from an admitted user.
// - 327 and 332 take their alternate-send flag from parameter 1 (which is not
//   sent; it arrives false); the flag asks for the connection's unreliable
//   form. Every other class uses the reliable one.
// - A bulk message (362) rebuilds a message of any id from values of one type
//   code, any the class utilities can make (records, short values alike); one
//   whose code has no creator (or is the pointer value), with more values than
//   a message holds (255), nested in bulk values too deep, or that ends early
//   is refused (not delivered). A count of 0 or less gives no values. A short
//   payload of any class is refused the same way.
#pragma once

#include <cstdint>

#include "net/HvGameNetMessages.h"

class OrlNetMessage : public HvNetGameMessage {
public:
    // The carried game message id of a network message id of the family, 0
    // for an id outside it.
    static uint16_t GameMessageIdOf(uint16_t netId);

    using HvNetGameMessage::Write;
    void Read(std::istream& in) override;
    void Write(std::ostream& out) const override { WritePayload(out); }
    void SetGameMessage(HvGameMessage* message) override;
    bool SendsUnreliably() const override { return mAlternate != 0; }
    void Handle(HvNetMessageFactory* receiver) override { DeliverReceived(receiver); }

protected:
    OrlNetMessage(uint16_t netId) : HvNetGameMessage(netId, nullptr) {}
    OrlNetMessage(uint8_t sender, HvCommBuffer* buffer) : HvNetGameMessage(sender, buffer) {}
    OrlNetMessage(const OrlNetMessage& other) = default;

    void WritePayload(std::ostream& out) const override;
    bool ReadPayload(std::istream& in) override;

    uint8_t mAlternate = 0;
};

template <uint16_t NetId, uint16_t TypeCode>
class OrlNetMessageOf final : public OrlNetMessage {
public:
    static constexpr uint16_t kId = NetId;
    static constexpr uint16_t kTypeId = TypeCode;

    OrlNetMessageOf() : OrlNetMessage(NetId) {}
    OrlNetMessageOf(uint8_t sender, HvCommBuffer* buffer) : OrlNetMessage(sender, buffer)
    {
        if (buffer) ReadBlock(*buffer);
    }
    // The network creator: sender 253 (no peer) builds nothing.
    static HvNetMessage* Create(uint8_t sender, HvAddress* source, HvCommBuffer* buffer)
    {
        delete source;
        return sender == HvSender::kAddress ? nullptr : new OrlNetMessageOf(sender, buffer);
    }
    // The class utilities' creator, for sending.
    static HvObject* CreateObject() { return new OrlNetMessageOf(); }

    uint16_t GetTypeId() const override { return TypeCode; }
    HvNetMessage* Clone() const override { return new OrlNetMessageOf(*this); }
};

using OrlNetMessage327 = OrlNetMessageOf<3012, 63>;
using OrlNetMessage332 = OrlNetMessageOf<3013, 69>;
using OrlNetMessage386 = OrlNetMessageOf<3014, 96>;
using OrlNetMessage414 = OrlNetMessageOf<3015, 97>;
using OrlNetMessage415 = OrlNetMessageOf<3016, 98>;
using OrlNetMessage416 = OrlNetMessageOf<3017, 99>;
using OrlNetMessage408 = OrlNetMessageOf<3018, 100>;
using OrlNetMessage407 = OrlNetMessageOf<3019, 101>;
using OrlNetMessage409 = OrlNetMessageOf<3020, 102>;
using OrlNetMessage411 = OrlNetMessageOf<3021, 103>;
using OrlNetMessage410 = OrlNetMessageOf<3022, 104>;
using OrlNetMessage362 = OrlNetMessageOf<3023, 140>;

namespace OrlNetMessages {

struct Identity {
    uint16_t gameMessageId;
    uint16_t typeCode;
    uint16_t netId;
    HvObject* (*createObject)();
    HvNetMessage* (*createNet)(uint8_t, HvAddress*, HvCommBuffer*);
};

// The twelve, in the order the network manager registers their creators.
const Identity* Table(int32_t& count);

// Position at 1/64 and vector at 1/512 of an HvFloat3 parameter, and the
// readers that append a new HvFloat3.
void WriteVectorParam(std::ostream& out, const HvGameMessage& message, int32_t n, float scale);
bool ReadVectorParam(std::istream& in, HvGameMessage& message, float scale);
// One coordinate as those carry it: truncated toward zero at the scale, the
// low 16 bits kept.
int16_t QuantiseCoordinate(float value, float scale);

} // namespace OrlNetMessages
