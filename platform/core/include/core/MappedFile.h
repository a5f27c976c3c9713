// HvMappedFile: a file's bytes in memory, read-only, with a memory input stream
// over them. The data-file finder reads every file through it.
//
// Rules: the path is in Windows form and goes through the path mapper. The file
// is opened without blocking, so a named pipe or a device among the data files
// cannot hang the caller, and anything that is not a regular file is refused.
// Missing, unreadable, non-regular and empty files, and files over the size
// limit (at most 4 GiB - 1, as the size is 32 bits), give a null view and no
// stream; GetError then says why ("not a regular file", "empty file", the
// system's text). Small files are read into a buffer the object keeps and
// reuses for the next small file; larger ones are mapped. The object owns the
// bytes and the stream; Close (and the destructor) releases the stream and any
// mapping. The stream object itself is kept and made new again for the next
// file (MemoryInputStream::Reset), so opening costs no stream set-up.
#pragma once

#include "core/MemoryStream.h"
#include "core/Types.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

class HvMappedFile {
public:
    // Files up to this size are read into the object's buffer: a read costs less
    // than a mapping, its page faults and its unmapping.
    static constexpr uint32_t kReadLimit = 64 * 1024;
    static constexpr uint64_t kNoSizeLimit = 0xFFFFFFFFull;

    HvMappedFile() = default;
    explicit HvMappedFile(const char* path);
    virtual ~HvMappedFile();
    HvMappedFile(const HvMappedFile&) = delete;
    HvMappedFile& operator=(const HvMappedFile&) = delete;

    // Opens the file; the bytes, or null on failure (see GetError). makeStream
    // builds the stream. A file over maxSize bytes is refused.
    const void* Open(const char* path, bool makeStream, uint64_t maxSize = kNoSizeLimit);
    // A new stream over the whole view, positioned at the start.
    void ResetStream();
    void DeleteStream();
    void Close();

    std::istream* GetStream() const { return stream_.get(); }
    DWORD GetSize() const { return size_; }
    const void* GetView() const { return view_; }
    // Why the last Open failed ("" after a success).
    const std::string& GetError() const { return error_; }

private:
    const void* Fail(std::string reason);

    std::unique_ptr<core::MemoryInputStream> stream_;
    std::unique_ptr<core::MemoryInputStream> spareStream_; // the last stream, reused by the next
    DWORD size_ = 0;
    const void* view_ = nullptr;
    bool mapped_ = false;
    std::vector<char> buffer_; // kept across opens for the next small file
    std::string error_;
};
