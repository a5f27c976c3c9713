// HvLog: the game's one debug log.
//
// A text stream (std::iostream) over a growing in-memory buffer. Callers insert
// the pieces of a message with operator<< (text, numbers, HvString, HvWString),
// end a line themselves ('\n' or std::endl) and call Flush. Flush hands the text
// inserted since the previous flush to the log file, to the debugger output
// (core OutputDebugStringA: standard error when no debugger is attached) or to
// standard output, and to an optional callback, then rewinds. No time stamp,
// level or line break is added. A failed insertion (a null C string, say)
// loses only the rest of that message: Flush clears the stream's state.
//
// The one global log is created and destroyed by the foundation set-up and
// reached through HvLog::Get(), null before CreateGlobal and after
// DestroyGlobal. The convention everywhere:
//   if (HvLog* log = HvLog::Get()) { *log << "text " << n << std::endl; log->Flush(); }
// which HvLog::Line(pieces...) does in one call.
// No lock: one caller builds and flushes a message at a time, on the main thread.
#pragma once

#include <fstream>
#include <iostream>
#include <sstream>

class HvLog : public std::iostream {
public:
    using Callback = void (*)(const char* text);

    HvLog();
    ~HvLog() override;
    HvLog(const HvLog&) = delete;
    HvLog& operator=(const HvLog&) = delete;

    static HvLog* CreateGlobal();
    static void DestroyGlobal();
    static HvLog* Get();

    // Opens (truncating) the log file; a file already there (the previous run's
    // log) is first renamed to "<name>.1", so a killed session's log survives the
    // next start. Fails when a file is already open or the file cannot be
    // created: the file stream's failbit is set and
    // "Unable to open the file [<name>]: <reason>" is written and flushed through
    // the log.
    bool Open(const char* fileName);

    // The system's text for an errno value, for log lines that give the reason a
    // file could not be used ("unknown error" for 0).
    static const char* SystemError(int error);
    bool IsOpen() const { return fileOpen_; }

    // Sends the pending text to the file, the echo and the callback, then rewinds.
    void Flush();

    void SetEcho(bool on) { echo_ = on; }
    void SetEchoToStdout(bool on) { echoToStdout_ = on; }
    void SetCallback(Callback callback) { callback_ = callback; }

    // One line through the global log when there is one: the pieces, a line
    // end unless the text already ends in one, then Flush. A null C string
    // inserts nothing.
    template <class... Pieces>
    static void Line(const Pieces&... pieces)
    {
        HvLog* log = Get();
        if (!log) return;
        (log->Put(pieces), ...);
        if (!log->EndsInLineEnd()) *log << '\n';
        log->Flush();
    }

private:
    // Whether the text inserted since the last flush ends in '\n'.
    bool EndsInLineEnd();

    template <class T>
    void Put(const T& piece)
    {
        *this << piece;
    }
    void Put(const char* text)
    {
        if (text) *this << text;
    }

    std::stringbuf buffer_;
    std::ofstream file_;
    bool fileOpen_ = false;
    bool echo_ = true;
    bool echoToStdout_ = false;
    Callback callback_ = nullptr;
};
