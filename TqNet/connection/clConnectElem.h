// clConnectElem: one connection of the connection layer to a service server.
//
// A TCP stream carrying whole wire messages both ways, an optional UDP side
// for game messages, a send and a receive queue, a keep-alive (STILLALIVE after
// more than the interval without output) and a receive time-out. The owner
// pumps it with Engine from one thread; Engine never waits, and false means
// the connection is broken (the owner decides what to do). One pump decodes at
// most MaxMessagesPerPump messages and reads a bounded number of bytes.
// Input is held to a bound (clTCPProtocol::InputBound, or the length of the
// frame at the front when longer), and a frame whose header arrived must be
// complete within FrameDeadlineMs or the connection is given up: the stream
// cannot be resynchronised past a dropped frame, and a peer that announces a
// long frame and trickles it would otherwise hold it for the whole receive
// time-out.
// The UDP side: each end sends its connect id over TCP (a type-6 message),
// the other answers EVENT_UDPCONNECT by datagram, and a datagram is accepted
// only when it carries the receiver's own id; the server's UDP port is its TCP
// port plus one.
#pragma once

#include "connection/clMsgQueue.h"
#include "connection/clPointerList.h"
#include "connection/clSocket.h"
#include "connection/clTCPProtocol.h"
#include "connection/clTrace.h"

#include <cstdint>

constexpr uint8_t clConnectFlagTCP = 0x02;
constexpr uint8_t clConnectFlagUDP = 0x08;
constexpr uint8_t clConnectIdType = 6;
constexpr uint8_t clStillAliveType = 58;
constexpr uint8_t clEventUdpConnect = 237;
constexpr int clChannelTCP = 2;
constexpr int clChannelUDP = 8;

// Seeds the runtime random generator with the time once per process.
void clSeedRandomOnce();
constexpr int32_t clMaxConnectId = 32767;
// A connect id from the random generator, 1 to clMaxConnectId.
int32_t clDrawConnectId();
// Decodes a datagram: a game message whose payload starts with the receiver's
// connect id (4 bytes, least significant first), taken off into connectId.
// Changes bytes (the payload is unscrambled in place); none when it is no such message.
clGameMessage* clDecodeDatagram(uint8_t* bytes, uint32_t length, int32_t& connectId);

class clConnectElem : public virtual ExtAlloc::OverrideAllocOperators {
public:
    static constexpr int MaxMessagesPerPump = 4096;
    // Decided here: one write carries up to 64 KiB of whole messages (a
    // 100-byte stream then costs one send per 650 messages, not per 9); the
    // stream's bytes are the same as with smaller writes. Reads: see
    // clTCPProtocol::Read.
    static constexpr uint32_t GatherSize = 64 * 1024;
    // Decided here: 30 s carries a 3,000,000-byte frame at 100 kB/s.
    static constexpr int64_t FrameDeadlineMs = 30000;
    // A frame buffer longer than this is given back once its frame is taken.
    static constexpr size_t FrameKeepBytes = 64 * 1024;

    clConnectElem(uint8_t flags, int32_t keepAlive, uint8_t source, uint8_t destination, int32_t timeout);
    // An accepted connection (server side); takes ownership of client.
    clConnectElem(clTCPClient* client, clUDPProtocol* sharedUdp, int32_t keepAlive, uint8_t source,
                  uint8_t destination, int32_t timeout);
    ~clConnectElem();
    clConnectElem(const clConnectElem&) = delete;
    clConnectElem& operator=(const clConnectElem&) = delete;

    bool Connect(const char* host, unsigned port, unsigned localUdpPort);
    bool Disconnect();
    bool Engine();
    // Encoded straight from the caller's list: the message a copy of it would
    // make is only ever encoded and deleted.
    bool SendMessage(uint8_t type, uint8_t source, uint8_t destination, const clDataList& payload)
    {
        m_send.PushFields(0, type, 0, source, destination, &payload);
        return true;
    }
    bool QueueMessage(const clMessage& message);
    bool SendGameMessage(uint8_t type, uint16_t sender, uint8_t flags, const void* payload, uint32_t length);
    bool SendGameMessage(const clGameMessage& message);
    clMessage* GetMessage();
    clMessage* ReadUDPMessage();
    clMessage* GetAnyMessage(int& channel);
    bool IsUDPReady();
    bool GetLocalAddress(char* out);
    // Sends the own connect id over TCP.
    void SendConnectId();

    int32_t m_keepAlive;
    uint8_t m_source;
    uint8_t m_destination;
    int32_t m_timeout;
    clTCPClient* m_tcp = nullptr;
    clUDPProtocol* m_udp = nullptr;
    clUDPProtocol* m_sharedUdp = nullptr;
    clPointerList<clGameMessage*> m_pendingUdp;
    clSendMsgQueue m_send;
    clRcvMsgQueue m_rcv;
    int32_t m_peerConnectId = 0;
    int32_t m_ownConnectId = 0;
    int32_t m_instanceId;
    uint32_t m_peerAddress = 0;
    uint16_t m_peerUdpPort = 0;

private:
    // Decodes the frames lying whole at the front of bytes onto the receive
    // queue, within the pump's share (taken counts them); how many bytes they
    // took. failed: a bad header (left in place) or an undecodable frame
    // (taken), both traced.
    uint32_t TakeFrames(uint8_t* bytes, uint32_t length, int& taken, bool& failed);
    // The frames waiting in the input, after taken of this pump's share.
    bool ReadInput(int taken);
    void WriteOutput();
    void SendPendingDatagrams();
    ExtAlloc::vector<uint8_t> m_frame;  // one whole message taken off the input
    bool m_framePending = false;       // a header is waiting for the rest of its frame
    int64_t m_frameStartMs = 0;        // when that header was first seen
};
