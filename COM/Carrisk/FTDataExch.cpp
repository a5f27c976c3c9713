#include "Carrisk/FTDataExch.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "core/PathMapper.h"
#include "time/Time.h"

CFTDataExch::CFTDataExch(Kind kind, UINT localPort, const std::string& remoteIp, UINT remotePort)
    : kind_(kind), remotePort_(static_cast<uint16_t>(remotePort)), localPort_(static_cast<uint16_t>(localPort)),
      remoteAddress_(remoteIp)
{
    InitializeCriticalSection(&lock_);
}

// The derived destructors stop the worker, which runs their Exchange.
CFTDataExch::~CFTDataExch()
{
    if (socket_ != INVALID_SOCKET) closesocket(socket_);
    if (fd_ >= 0) ::close(fd_);
    if (stop_) CloseHandle(stop_);
    if (done_) CloseHandle(done_);
    DeleteCriticalSection(&lock_);
}

void CFTDataExch::Stop()
{
    EnterCriticalSection(&lock_);
    SetEvent(stop_);
    WaitForSingleObject(done_, INFINITE);
    Sleep(50);
    LeaveCriticalSection(&lock_);
}

void CFTDataExch::SetCallback(myCBFunction cb)
{
    std::lock_guard lk(notifyLock_);
    useCallback_ = true;
    callback_ = cb;
}

void CFTDataExch::SetTarget(HWND window, UINT message)
{
    std::lock_guard lk(notifyLock_);
    window_ = window;
    message_ = message;
}

void CFTDataExch::Notify(DWORD status, DWORD param)
{
    std::lock_guard lk(notifyLock_);
    if (useCallback_) {
        if (callback_) callback_(status, param, window_);
    } else if (IsWindow(window_)) {
        PostMessageA(window_, message_, status, static_cast<LPARAM>(param));
    }
}

int CFTDataExch::WaitReadable(int ms)
{
    pollfd p{socket_, POLLIN, 0};
    int r = ::poll(&p, 1, ms);
    if (r < 0) return errno == EINTR ? 0 : -1;
    if (r == 0) return 0;
    return (p.revents & (POLLIN | POLLERR)) ? 1 : -1;
}

void CFTDataExch::Run(const std::function<void()>& completed)
{
    CoInitialize(nullptr);
    DWORD status = Exchange();
    Notify(status, 0);
    completed();
    SetEvent(done_);
    CoUninitialize();
}

namespace {

// Between resends to a peer that refuses them.
constexpr DWORD kRefusedPauseMs = 100;

// Steps 3 to 5 of building a transfer, shared by both kinds.
SOCKET OpenSocket(uint16_t localPort, const std::string& remote, uint16_t remotePort, int* code)
{
    SOCKET s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s == INVALID_SOCKET) {
        *code = 2;
        return INVALID_SOCKET;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(localPort);
    if (::bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        closesocket(s);
        *code = 2;
        return INVALID_SOCKET;
    }
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(remotePort);
    u_long nonBlocking = 1;
    if (inet_pton(AF_INET, remote.c_str(), &peer.sin_addr) != 1 ||
        ::connect(s, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0 ||
        ioctlsocket(s, FIONBIO, &nonBlocking) != 0) {
        closesocket(s);
        *code = 3;
        return INVALID_SOCKET;
    }
    return s;
}

} // namespace

CFTSender::CFTSender(UINT localPort, const std::string& remoteIp, UINT remotePort, const std::string& file)
    : CFTDataExch(kSender, localPort, remoteIp, remotePort)
{
    fileName_ = file;
    mode_ = "rb";
    fd_ = ::open(core::ToHostPath(file).c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st{};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > 0xFFFFFFFFll) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        throw CFTDataExchError(1);
    }
    fileSize_ = static_cast<uint32_t>(st.st_size);
    int code = 0;
    socket_ = OpenSocket(localPort_, remoteAddress_, remotePort_, &code);
    if (socket_ == INVALID_SOCKET) {
        ::close(fd_);
        fd_ = -1;
        throw CFTDataExchError(code);
    }
    done_ = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    stop_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    window_.socket = socket_;
}

CFTSender::~CFTSender()
{
    if (stop_) Stop();
}

DWORD CFTSender::Exchange()
{
    Notify(kFtStarted, 0);
    Sleep(50);
    DWORD activity = GetTickCount(), progress = activity;
    bool more = true;
    uint32_t bytesRead = 0;
    uint8_t buffer[ft::kMaxData];
    for (;;) {
        SwitchToThread();
        if (Stopping()) return kFtStopped;
        if (paused_) {
            Sleep(40);
            activity = GetTickCount();
            continue;
        }
        if (GetTickCount() - activity > ft::InactivityLimitMs()) return kFtTimedOut;
        while (window_.inFlight < static_cast<int>(windowSize_) && more) {
            // Acknowledgements already waiting are read first: one of them may
            // carry the id the new frame takes and would pass for its own.
            // With nothing in flight every one of them is late.
            if (WaitReadable(0) > 0) {
                if (window_.inFlight > 0) break;
                uint8_t late = 0;
                (void)::recv(socket_, &late, 1, MSG_DONTWAIT);
                continue;
            }
            uint32_t want = frameSize_;
            ssize_t n;
            do n = ::read(fd_, buffer, want);
            while (n < 0 && errno == EINTR);
            if (n < 0) return kFtReadError;
            bytesRead += static_cast<uint32_t>(n);
            bool last = bytesRead >= fileSize_ || n == 0; // a file that shrank ends early
            if (n > 1 && window_.RepeatsLastUnderItsId(buffer, static_cast<uint16_t>(n), last)) {
                // The receiver would take it for a late copy: one byte less.
                if (::lseek(fd_, -1, SEEK_CUR) < 0) return kFtReadError;
                --n;
                --bytesRead;
                last = bytesRead >= fileSize_;
            }
            if (last) more = false;
            int sent = window_.SendFrame(buffer, static_cast<uint16_t>(n), last);
            if (sent <= 0) return kFtSocketError;
        }
        int w = WaitReadable(1500);
        if (w < 0) return kFtSocketError;
        if (w == 0) {
            window_.Adapt(false, &frameSize_);
            window_.Resend();
            continue;
        }
        uint8_t ack = 0;
        ssize_t r = ::recv(socket_, &ack, 1, 0);
        if (r != 1) {
            // The peer's port not (yet) open. A refusal is no answer: taken
            // as the previous acknowledgement it passed for the first
            // frame's, and each resend, refused at once, renewed the
            // activity, so the sender neither finished nor timed out. Now
            // the frames go again after a pause while the inactivity clock
            // runs on: a receiver that opens in time gets the file whole,
            // one that never does ends the sender with a time-out.
            if (r < 0 && (errno == ECONNREFUSED || errno == ECONNRESET)) {
                ++refusals_;
                if (WaitForSingleObject(stop_, kRefusedPauseMs) == WAIT_OBJECT_0) return kFtStopped;
                window_.Resend();
                continue;
            }
            if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
            return kFtSocketError;
        }
        if (!window_.TakeAck(ack)) {
            window_.Adapt(false, &frameSize_);
            window_.Resend();
            activity = GetTickCount();
            continue;
        }
        if (GetTickCount() - progress > 74) {
            Notify(kFtProgress, window_.bytesAcknowledged);
            progress = GetTickCount();
        }
        if (window_.finalFlag) return kFtDone;
        window_.Adapt(true, &frameSize_);
        activity = GetTickCount();
    }
}

CFTReceiver::CFTReceiver(UINT localPort, const std::string& remoteIp, UINT remotePort, const std::string& file)
    : CFTDataExch(kReceiver, localPort, remoteIp, remotePort)
{
    fileName_ = file;
    mode_ = "wb+";
    hostFinal_ = core::HostPathForWrite(file);
    struct stat st{};
    if (hostFinal_.empty() || ::lstat(hostFinal_.c_str(), &st) == 0) throw CFTDataExchError(1);
    std::string pattern = hostFinal_ + ".partXXXXXX";
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) throw CFTDataExchError(1);
    ::fchmod(fd_, 0644);
    hostTemp_ = pattern;
    int code = 0;
    socket_ = OpenSocket(localPort_, remoteAddress_, remotePort_, &code);
    if (socket_ == INVALID_SOCKET) {
        Discard();
        throw CFTDataExchError(code);
    }
    done_ = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    stop_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    window_.socket = socket_;
}

CFTReceiver::~CFTReceiver()
{
    if (stop_) Stop();
    if (!finished_) Discard();
}

void CFTReceiver::Discard()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!hostTemp_.empty()) ::unlink(hostTemp_.c_str());
    hostTemp_.clear();
}

bool CFTReceiver::Finish()
{
    int fd = fd_;
    fd_ = -1;
    if (::fsync(fd) != 0 || ::close(fd) != 0) return false;
    // Never over a file that appeared during the transfer.
    if (::renameat2(AT_FDCWD, hostTemp_.c_str(), AT_FDCWD, hostFinal_.c_str(), RENAME_NOREPLACE) != 0) return false;
    hostTemp_.clear();
    finished_ = true;
    return true;
}

DWORD CFTReceiver::Exchange()
{
    Notify(kFtStarted, 0);
    DWORD activity = GetTickCount(), progress = activity;
    uint8_t datagram[ft::kMaxDatagram];
    DWORD status = 0;
    for (;;) {
        if (Stopping()) {
            status = kFtStopped;
            break;
        }
        if (paused_) {
            Sleep(40);
            activity = GetTickCount();
            continue;
        }
        if (GetTickCount() - activity > ft::InactivityLimitMs()) {
            status = kFtTimedOut;
            break;
        }
        int w = WaitReadable(1500);
        if (w < 0) {
            status = kFtSocketError;
            break;
        }
        if (w == 0) continue;
        ssize_t n = ::recv(socket_, datagram, sizeof datagram, 0);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNREFUSED)) continue;
        if (n <= 0) {
            status = kFtSocketError;
            break;
        }
        auto result = window_.Take(datagram, static_cast<size_t>(n));
        // Dropped, unanswered: an answer to a late copy would pass for the
        // awaited frame's acknowledgement.
        if (result == ft::CFTReceiveWindow::kMalformed || result == ft::CFTReceiveWindow::kLateCopy) continue;
        activity = GetTickCount();
        if (result == ft::CFTReceiveWindow::kValid) {
            // Short of the offered size at the last frame, or past it: not
            // the file offered. Nothing of it is kept and no final
            // acknowledgement tells the sender it arrived.
            const int64_t offered = offered_;
            if (offered >= 0 && (int64_t(window_.bytesAccepted) > offered ||
                                 (window_.SlotIsLast() && int64_t(window_.bytesAccepted) != offered))) {
                status = kFtWriteError;
                break;
            }
            if (GetTickCount() - progress > 74) {
                Notify(kFtProgress, window_.bytesAccepted);
                progress = GetTickCount();
            }
            const uint8_t* p = window_.slot.Data();
            size_t left = window_.slot.length;
            while (left > 0) {
                ssize_t wr = ::write(fd_, p, left);
                if (wr < 0 && errno == EINTR) continue;
                if (wr <= 0) break;
                p += wr;
                left -= static_cast<size_t>(wr);
            }
            if (left > 0) {
                status = kFtWriteError;
                break;
            }
            if (window_.SlotIsLast()) {
                // The destination appears only when it is complete.
                status = Finish() ? kFtDone : kFtWriteError;
                break;
            }
        }
        uint8_t ack = window_.AckId();
        (void)::send(socket_, &ack, 1, MSG_NOSIGNAL);
    }
    if (status == kFtDone) {
        uint8_t ack = static_cast<uint8_t>(window_.lastId | 0x80);
        for (int i = 0; i < 6; ++i) {
            (void)::send(socket_, &ack, 1, MSG_NOSIGNAL);
            SwitchToThread();
        }
    } else {
        Discard();
    }
    return status;
}
