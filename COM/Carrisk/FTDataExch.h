// A transfer: CFTSender reads its file and sends it, CFTReceiver writes what
// it receives. Each is built on one UDP socket bound to the local port and
// connected to the peer, and runs its exchange on a worker thread of its own.
//
// The receiver never writes the destination directly: it writes to a new
// temporary file beside it and renames that to the destination only when the
// whole file has arrived (never over a file that appeared meanwhile); on any
// other end, and when the transfer is deleted unfinished, the temporary file
// is deleted. A destination that exists already is refused at creation (code
// 1): a transfer never replaces a file unasked.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "Carrisk/FTProtocol.h"
#include "Carrisk/ITransfer.h"
#include "sync/Sync.h"

class CFTDataExchError {
public:
    explicit CFTDataExchError(int code) : code_(code) {}
    int Code() const { return code_; } // 1 file, 2 socket or bind, 3 connect

private:
    int code_;
};

class CFTDataExch {
public:
    enum Kind { kReceiver = 1, kSender = 2 };
    virtual ~CFTDataExch();
    // Asks the worker to end and waits for it.
    virtual void Stop();

    Kind GetKind() const { return kind_; }
    HANDLE DoneEvent() const { return done_; }
    void SetPaused(bool p) { paused_ = p; }
    void SetCallback(myCBFunction cb);
    void SetTarget(HWND window, UINT message);
    // Runs the exchange; the manager's completion is called last, before the
    // done event is set.
    void Run(const std::function<void()>& completed);

protected:
    CFTDataExch(Kind kind, UINT localPort, const std::string& remoteIp, UINT remotePort);
    void Notify(DWORD status, DWORD param);
    virtual DWORD Exchange() = 0; // the end status
    bool Stopping() const { return WaitForSingleObject(stop_, 0) == WAIT_OBJECT_0; }
    // Waits up to ms for the socket to become readable: 1 readable, 0 time-out, -1 error.
    int WaitReadable(int ms);

    HANDLE stop_ = nullptr;
    HANDLE done_ = nullptr;
    Kind kind_;
    SOCKET socket_ = INVALID_SOCKET;
    std::atomic<bool> paused_{false};
    uint32_t frameSize_ = ft::kStartFrameSize;
    uint32_t windowSize_ = ft::kWindowSize;
    uint16_t remotePort_, localPort_;
    std::string remoteAddress_;
    std::string fileName_;
    std::string mode_;
    int fd_ = -1;

private:
    std::mutex notifyLock_;
    HWND window_ = nullptr;
    UINT message_ = 0;
    bool useCallback_ = false;
    myCBFunction callback_ = nullptr;
    CRITICAL_SECTION lock_; // serialises Stop
};

class CFTSender final : public CFTDataExch {
public:
    CFTSender(UINT localPort, const std::string& remoteIp, UINT remotePort, const std::string& file);
    ~CFTSender() override;
    uint32_t FileSize() const { return fileSize_; }
    const ft::CFTSendWindow& Window() const { return window_; }
    // Frames the peer's closed port refused so far (tests wait on it).
    uint32_t Refusals() const { return refusals_.load(); }

protected:
    DWORD Exchange() override;

private:
    ft::CFTSendWindow window_;
    uint32_t fileSize_ = 0;
    std::atomic<uint32_t> refusals_{0};
};

class CFTReceiver final : public CFTDataExch {
public:
    CFTReceiver(UINT localPort, const std::string& remoteIp, UINT remotePort, const std::string& file);
    ~CFTReceiver() override;
    // The size the sender offered (ITransferOffer): the file is done only
    // with exactly these bytes.
    void SetOfferedSize(uint32_t bytes) { offered_ = bytes; }

protected:
    DWORD Exchange() override;

private:
    bool Finish(); // closes the temporary file and renames it to the destination
    void Discard();

    ft::CFTReceiveWindow window_;
    std::atomic<int64_t> offered_{-1}; // -1: none offered
    std::string hostFinal_, hostTemp_;
    bool finished_ = false;
};
