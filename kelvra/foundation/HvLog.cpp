#include "foundation/HvLog.h"

#include "core/DebugOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <locale>
#include <string>
#include <string_view>

namespace {

HvLog* g_log = nullptr;

} // namespace

HvLog::HvLog() : std::iostream(nullptr), buffer_(std::ios::in | std::ios::out)
{
    rdbuf(&buffer_);
    // Numbers in the log read the same whatever locale the process runs in.
    imbue(std::locale::classic());
}

HvLog::~HvLog()
{
    if (file_.is_open()) file_.close();
}

HvLog* HvLog::CreateGlobal()
{
    if (!g_log) g_log = new HvLog;
    return g_log;
}

void HvLog::DestroyGlobal()
{
    delete g_log;
    g_log = nullptr;
}

HvLog* HvLog::Get()
{
    return g_log;
}

const char* HvLog::SystemError(int error) { return error ? std::strerror(error) : "unknown error"; }

bool HvLog::Open(const char* fileName)
{
    // A second Open must not break the file already being written: it is
    // refused and reported, and the first file keeps logging.
    const char* reason = "a log file is already open";
    std::string keepError;
    if (!fileOpen_ && fileName && *fileName) {
        // The name is a host path; the game opens the bare "Game.log", which lands
        // in the working folder that program entry set.
        const std::string previous = std::string(fileName) + ".1";
        if (std::rename(fileName, previous.c_str()) != 0 && errno != ENOENT) keepError = SystemError(errno);
        errno = 0;
        file_.open(fileName, std::ios::out | std::ios::trunc | std::ios::binary);
        if (file_.is_open()) {
            fileOpen_ = true;
            if (!keepError.empty()) {
                *this << "Could not keep the previous log as [" << previous << "]: " << keepError << std::endl;
                Flush();
            }
            return true;
        }
        reason = SystemError(errno);
        file_.setstate(std::ios::failbit);
    } else if (!fileName || !*fileName) {
        reason = "no file name";
    }
    *this << "Unable to open the file [" << (fileName ? fileName : "") << "]: " << reason << std::endl;
    Flush();
    return false;
}

bool HvLog::EndsInLineEnd()
{
    const std::streamoff end = buffer_.pubseekoff(0, std::ios::cur, std::ios::out);
    const std::string_view text = buffer_.view();
    return end > 0 && size_t(end) <= text.size() && text[size_t(end) - 1] == '\n';
}

void HvLog::Flush()
{
    // The zero ends this message, so old text behind it from a longer earlier
    // message is never shown. The text is taken up to the write position from the
    // buffer itself, so it is bounded even when the insertion failed.
    put('\0');
    const std::streamoff end = buffer_.pubseekoff(0, std::ios::cur, std::ios::out);
    std::string_view pending = buffer_.view();
    if (end >= 0 && size_t(end) < pending.size()) pending = pending.substr(0, size_t(end));
    const std::string message(pending.substr(0, pending.find('\0')));
    const char* text = message.c_str();

    if (fileOpen_) {
        file_ << text;
        file_.flush();
    }
    if (echo_) {
        if (echoToStdout_) {
            std::printf("%s", text);
            std::fflush(stdout);
        } else if (*text) {
            OutputDebugStringA(text);
        }
    }
    if (callback_) callback_(text);
    // A failed insertion (a null C string, say) must not silence the log for
    // the rest of the run: the state is cleared and the buffer rewound.
    if (!good()) clear();
    seekp(0);
}
