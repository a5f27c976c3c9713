// IHvUserConnection: the operations through which the network manager drives
// the handshake machine of a multiplayer game (the client's or the server's
// user connection, built by the network transport above this layer).
// Users are indices 0 to 35 on the server (0: the server's own player); the
// client ignores its user argument. Values travel as typed values or none.
#pragma once

#include <cstdint>

class HvObject;

class IHvUserConnection {
public:
    virtual ~IHvUserConnection() = default;
    virtual void Start() = 0;
    virtual void Update() = 0;
    virtual void Shutdown() = 0;
    virtual bool IsStopping() const = 0;
    virtual void SetTransport(uint32_t code) = 0;
    virtual bool IsConnected(int32_t user) const = 0;
    virtual bool IsConnecting(int32_t user) const = 0;
    virtual bool IsDisconnecting(int32_t user) const = 0;
    virtual float GetStateTime(int32_t user) const = 0;
    virtual int16_t GetState(int32_t user) const = 0;
    virtual void SetState(int32_t user, int16_t state, HvObject* value) = 0;
    virtual void Disconnect(int32_t user, int16_t reason) = 0;
    // Sends a carrier (an HvObject that is a network message): on a client to
    // the server; on the server to each player of the recipient mask 1 to 35,
    // reliably unless asked otherwise. Nothing while stopping.
    virtual void SendCarrier(HvObject* carrier, uint64_t recipients, bool reliable) = 0;
    // Lets queued output leave now, without handling received messages.
    virtual void Flush() = 0;
};
